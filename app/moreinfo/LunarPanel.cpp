/*
 * Turns one site time into a picture and text of the moon. Draw fetches the moon data once and
 * hands that same result to the shading, the phase text and the event list, so they agree within a
 * paint. Event instants stay UTC Julian days for before/after tests and become local for calendar
 * dates and display. SetRect has to come before Draw, as it supplies the area and both bitmaps.
 * EventList and DrawEventList share a text format: newlines between events, tabs between label and
 * date.
 */
#include "app/moreinfo/LunarPanel.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "app/widgets/TrayFont.h"
#include "platform/base/cnum.h"
#include "platform/base/winmath.h"
#include "platform/ui/gdi/dc.h"
#include "platform/ui/locale/nls.h"
#include "timecore/AstroConstants.h"

namespace {

constexpr int kBoxHeight = 110;
constexpr int kMoonSize = 80;
constexpr COLORREF kBlack = RGB(0, 0, 0);

bool SameDate(const SYSTEMTIME& a, const SYSTEMTIME& b)
{
    return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDay == b.wDay;
}

}  // namespace

SYSTEMTIME CLunarPanel::EventLocalTime(const CSiteTime& site, double julianDay)
{
    CTimePoint t;
    t.SetJulianDay(julianDay);
    return EventLocalTime(site, t);
}

SYSTEMTIME CLunarPanel::EventLocalTime(const CSiteTime& site, const CTimePoint& utc)
{
    return site.LocalTimeOf(utc).GetAsSystemTime();
}

SYSTEMTIME CLunarPanel::ChangeLocalTime(const CSiteTime& site, const CTimePoint& utc)
{
    // Where a place goes from UTC-5 to UTC-4 at 07:00 UTC, the offset from just before gives 2:00;
    // the later one would give 3:00.
    const int before = site.GetUTCOffsetAt(utc - CTimeInterval(0, 0, 0, 1, 0));
    return (utc + CTimeInterval(0, 0, before, 0, 0)).GetAsSystemTime();
}

BOOL CLunarPanel::SetRect(const RECT& rc)
{
    m_rcPanel = rc;
    // The result speaks for the moon picture alone; without the strip the small icons are simply
    // left out.
    m_bmStrip = LoadClockStrip();
    return m_bmMoon.LoadBitmap(IDB_MOON_PICTURE);
}

std::string& CLunarPanel::FormatEventDate(std::string& out, const CSiteTime& site, double julianDay, int style)
{
    CTimePoint t;
    t.SetJulianDay(julianDay);
    return FormatEventDate(out, site, t, style);
}

std::string& CLunarPanel::FormatEventDate(std::string& out, const CSiteTime& site, const CTimePoint& utc, int style)
{
    return FormatLocalDate(out, EventLocalTime(site, utc), style);
}

std::string& CLunarPanel::FormatChangeDate(std::string& out, const CSiteTime& site, const CTimePoint& utc, int style)
{
    return FormatLocalDate(out, ChangeLocalTime(site, utc), style);
}

std::string& CLunarPanel::FormatLocalDate(std::string& out, const SYSTEMTIME& st, int style)
{
    const std::string time = plat::GetTimeFormat(LOCALE_USER_DEFAULT, TIME_NOSECONDS, st);
    // Every style other than the short one gets the long date.
    if (style == EVENT_DATE_WEEKDAY_SHORT)
        out = plat::GetDateFormat(LOCALE_USER_DEFAULT, 0, st, "ddd") + ", " +
              plat::GetDateFormat(LOCALE_USER_DEFAULT, DATE_SHORTDATE, st) + " at " + time;
    else
        out = plat::GetDateFormat(LOCALE_USER_DEFAULT, DATE_LONGDATE, st) + " at " + time;
    return out;
}

std::string CLunarPanel::PhaseAdjective(const CMoonInfo& moon, const CSiteTime& site)
{
    // Quarters last an instant; the word belongs to the day of the place
    // on which the instant falls.
    const SYSTEMTIME today = site.GetLocalTime().GetAsSystemTime();
    // This test must precede the comparison of instants, which would call the quarter's own day
    // crescent or gibbous. With a first quarter at 03:00 UTC and a place at UTC-5, the word falls
    // on the day before the UTC date.
    if (SameDate(today, EventLocalTime(site, moon.phaseDates[1])) ||
        SameDate(today, EventLocalTime(site, moon.phaseDates[3])))
        return "quarter";
    const double now = site.GetUTCTime().GetJulianDay();
    if (now < moon.phaseDates[1] || now > moon.phaseDates[3])
        return "crescent";
    return "gibbous";
}

std::string CLunarPanel::PhaseText(const CMoonInfo& moon, const CSiteTime& site)
{
    std::string text;
    // Truncated, so 0.996 reads 99% and never 100%, while anything below 1% counts as new. Only a
    // full fraction of 1.0 is called full.
    const int percent = TruncToInt(moon.illuminatedFraction * 100.0);
    if (moon.illuminatedFraction >= 1.0)
        text = "Current moon phase: Full";
    else if (percent == 0)
        text = "Current moon phase: New";
    else if (moon.phaseDates[2] < site.GetUTCTime().GetJulianDay())
        text = plat::FormatC("Current moon phase: Waning, %s, %d%%", PhaseAdjective(moon, site).c_str(), percent);
    else
        text = plat::FormatC("Current moon phase: Waxing, %s, %d%%", PhaseAdjective(moon, site).c_str(), percent);

    // Whole minutes first: splitting the fraction of a day in doubles loses
    // a minute to rounding (0.3 days would read 7 hours and 11 minutes).
    const int total = TruncToInt(moon.age * 1440.0 + 1e-6);
    // An age of 10.5 days is 15120 minutes: 10 days, 12 hours and 0 minutes.
    const int days = total / 1440;
    const int hours = total % 1440 / 60;
    const int minutes = total % 60;
    text += plat::FormatC("\nMoon age: %d days, %d hours, and %d minutes", days, hours, minutes);
    return text;
}

std::string CLunarPanel::EventList(const CMoonInfo& moon, const CSiteTime& site)
{
    static const char* const labels[5] = {"Last new moon:\t", "First quarter:\t\t", "Full moon:\t\t\t",
                                          "Last quarter:\t\t", "Next new moon:\t"};
    std::string list;
    for (int i = 0; i < 5; ++i) {
        std::string date;
        if (i > 0)
            list += "\n";
        list += labels[i] + FormatEventDate(date, site, moon.phaseDates[i], EVENT_DATE_LONG);
    }
    return list;
}

void CLunarPanel::DrawMoonPhase(CDC* dc, int size, int cx, int radius, int cy, int x, int y, double phase)
{
    // Written as a negated range so that a phase that is not a number is turned away too.
    if (m_bmMoon.IsNull() || !(phase >= 0.01 && phase <= 0.99))
        return;
    CDC mem;
    mem.CreateCompatibleDC(dc);
    CBitmap* old = mem.SelectObject(&m_bmMoon);
    const double k = std::cos(TWO_PI * phase);
    for (int i = 0; i < radius; ++i) {
        // Half the disc's width i rows from its centre: with radius 40 and i = 24 it is 32.
        // Columns a up to b stay lit. The terminator is this half width scaled by k, so at phase
        // 0.25 (k = 0) the lit part runs from the centre to the right edge, at 0.75 from the left
        // edge to the centre.
        const double l = radius * std::cos(std::asin(static_cast<double>(i) / radius));
        int a, b;
        if (phase >= 0.5) {
            a = TruncToInt(cx - l);
            // On the widest row of a disc that touches the picture's left edge, a is 0 and the
            // test below would skip the row, leaving its unlit right part bright.
            if (a == 0)
                a = 1;
            b = TruncToInt(cx - l * k);
        } else {
            a = TruncToInt(cx + l * k);
            b = TruncToInt(cx + l);
        }
        if (a <= 0)
            continue;
        const int rows[2] = {cy + i, cy - i};
        // The disc is symmetric about its middle row, so one pass shades the rows above and below
        // it; the middle row itself is filled once.
        for (int r = 0; r < (i > 0 ? 2 : 1); ++r) {
            const int row = rows[r];
            mem.FillSolidRect(0, row, a, 1, kBlack);
            if (b < size)
                mem.FillSolidRect(b, row, size - b, 1, kBlack);
        }
    }
    dc->BitBlt(x, y, size, size, &mem, 0, 0, SRCCOPY);
    mem.SelectObject(old);
}

void CLunarPanel::DrawEventList(CDC* dc, const std::string& list, const RECT& rc, int lineHeight)
{
    // The labels' tabs were counted for one font; with any other the dates
    // would stand at different stops. They share one column instead: the
    // first stop of 4 average widths past the widest label.
    std::vector<std::pair<std::string, std::string>> rows;
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find('\n', start);
        if (end == std::string::npos)
            end = list.size();
        const std::string line = list.substr(start, end - start);
        const size_t tab = line.find('\t');
        // A line without a tab becomes a label with an empty date, since a search from npos finds
        // nothing.
        const size_t date = line.find_first_not_of('\t', tab);
        rows.emplace_back(line.substr(0, tab),
                          tab == std::string::npos || date == std::string::npos ? std::string() : line.substr(date));
        start = end + 1;
    }
    TEXTMETRICA tm;
    dc->GetTextMetrics(&tm);
    // At least 1, because the column is found by dividing by it.
    const int stop = std::max<LONG>(1, 4 * tm.tmAveCharWidth);
    int widest = 0;
    for (const auto& row : rows)
        widest = std::max<int>(widest, dc->GetTextExtent(row.first).cx);
    // With a stop of 24 and a widest label of 90 the dates begin 96 past the left edge; a label of
    // exactly 96 moves them to 120, so the two never touch.
    const int column = rc.left + (widest / stop + 1) * stop;
    int y = rc.top;
    for (const auto& [label, date] : rows) {
        RECT labelRc{rc.left, y, column, std::min<LONG>(rc.bottom, y + lineHeight)};
        dc->DrawText(label, &labelRc, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
        RECT dateRc{column, y, rc.right, labelRc.bottom};
        dc->DrawText(date, &dateRc, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
        y += lineHeight;
    }
}

void CLunarPanel::Draw(CDC* dc)
{
    RECT box{m_rcPanel.left, m_rcPanel.top, m_rcPanel.right, m_rcPanel.top + kBoxHeight};
    dc->FillSolidRect(box, kBlack);
    RECT edge = box;
    dc->DrawEdge(&edge, EDGE_RAISED, BF_RECT);

    const CMoonInfo moon = m_SiteTime.GetMoonInfo();
    // The 15 units above the 80 high picture leave 15 below it in the 110 high box. Near a new
    // moon only the black box shows.
    DrawMoonPhase(dc, kMoonSize, kMoonSize / 2, kMoonSize / 2, kMoonSize / 2, box.left + 45, box.top + 15, moon.phase);

    const CFont oldFont = dc->SelectObject(trays::ArialFont(dc, 9));
    const COLORREF oldColor = dc->SetTextColor(kBlack);
    const int oldMode = dc->SetBkMode(TRANSPARENT);

    const std::string phase = PhaseText(moon, m_SiteTime);
    // Serves as the height of one line for the text, the list and the icons alike, which keeps
    // each icon beside its date.
    const int h = dc->GetTextExtent(phase).cy;
    RECT lines{box.left, box.bottom + 4, box.right, box.bottom + 4 + 2 * h};
    dc->DrawText(phase, &lines, DT_CENTER | DT_WORDBREAK);

    // With h = 15 the phase text ends 34 below the box and the list begins at 45.
    RECT list{m_rcPanel.left + 22, box.bottom + 3 * h, m_rcPanel.right, m_rcPanel.bottom};
    DrawEventList(dc, EventList(moon, m_SiteTime), list, h);

    // Same order as the lines of EventList, with the new moon at both ends.
    const int cells[5] = {kStripNewMoonX, kStripFirstQuarterX, kStripFullMoonX, kStripLastQuarterX,
                          kStripNewMoonX};
    for (int i = 0; i < 5; ++i)
        DrawStripIcon(dc, m_bmStrip, cells[i], m_rcPanel.left, list.top + i * h);

    dc->SetBkMode(oldMode);
    dc->SetTextColor(oldColor);
    dc->SelectObject(oldFont);
}
