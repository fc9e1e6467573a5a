/*
 * Draws two cities' days as a band of two rows on one scale, where 0 is the left city's midnight
 * and the full width is 1440 minutes. The area and the cities must be set first; Draw then moves
 * both cities to one present and works out their difference. DrawStrips renders the band twice, in
 * day and in night colours, and ShadeRow copies pieces of night over the day image, which alone
 * reaches the target. Markers, labels and lines go on top, and m_last carries the results, some of
 * which DrawStrips reads on the way.
 */
#include "app/trays/TimeDifferenceChart.h"

#include <algorithm>
#include <limits>

#include "app/widgets/TrayFont.h"
#include "platform/base/cnum.h"
#include "platform/base/resources.h"
#include "platform/ui/gdi/syscolors.h"
#include "platform/ui/locale/nls.h"
#include "timecore/DisplayClock.h"

namespace {

// Two rows of 20 pixels; the row heights written as 20 in CopyNight, DrawStrips and Draw must
// change with it.
constexpr int kBandHeight = 40;
constexpr int64_t kMinutesPerDay = 1440;

const CTimeInterval kOneDay(1, 0, 0, 0, 0);

// Whole minutes scaled to the band width, both steps truncated.
int Position(int64_t minutes, int width) { return static_cast<int>(minutes * width / kMinutesPerDay); }

// Counts from midnight of t's own date, so 06:00 gives 360 whatever the day.
int64_t MinutesSinceMidnight(const CTimePoint& t)
{
    CTimePoint midnight = t;
    midnight.SetTime(0, 0, 0, 0);
    return (t - midnight).GetTotalMinutes();
}

// Copies the night image over the day image from x0 to x1 in one row.
void CopyNight(CDC* day, CDC* night, int x0, int x1, int top)
{
    if (x1 > x0)
        day->BitBlt(x0, top, x1 - x0, 20, night, x0, top, SRCCOPY);
}

// With the set left of the rise, the night lies between them: set 200 and rise 440 darken 200 to
// 440. Otherwise both ends are dark: rise 120 and set 360 in a width of 480 darken 0 to 120 and
// 360 to 480.
void ShadeRow(CDC* day, CDC* night, int riseX, int setX, DWORD flags, int width, int top)
{
    if (flags & RISESET_ALWAYS_ABOVE)
        return;
    if (setX < riseX) {
        CopyNight(day, night, setX, riseX, top);
    } else if (flags & RISESET_ALWAYS_BELOW) {
        CopyNight(day, night, 0, width, top);
    } else {
        CopyNight(day, night, 0, riseX, top);
        CopyNight(day, night, setX, width, top);
    }
}

}  // namespace

BOOL CTimeDifferenceChart::Create(const RECT& rc, CWnd* owner)
{
    m_rcChart = rc;
    m_pOwner = owner;
    return TRUE;
}

void CTimeDifferenceChart::SetClocks(const CSiteTime& left, const CSiteTime& right)
{
    m_Left = left;
    m_Right = right;
}

// The weekday is part of the text, so Draw has to put an event on the right date even where the
// clock reading stays the same.
std::string CTimeDifferenceChart::FormatEventTime(const CTimePoint& time)
{
    const SYSTEMTIME st = time.GetAsSystemTime();
    return plat::GetTimeFormat(LOCALE_USER_DEFAULT, TIME_NOSECONDS, st) + " " +
           plat::GetDateFormat(LOCALE_USER_DEFAULT, 0, st, "dddd");
}

// Hours wrap into 0 to 23 but minutes keep their sign: a right city 5 h 30 min behind gives 19 and
// -30, and 19 * 60 - 30 = 1110 is its 18:30 at the left midnight.
void CTimeDifferenceChart::Difference(const CTimePoint& nowUtc, int* hours, int* minutes) const
{
    CSiteTime left = m_Left, right = m_Right;
    left.SetUTCTime(nowUtc);
    right.SetUTCTime(nowUtc);
    const CTimeInterval d = right.GetLocalTime() - left.GetLocalTime();
    int h = d.GetHours();
    if (h < 0)
        h += 24;
    *hours = h;
    *minutes = d.GetMinutes();
}

// Calls must go from left to right within a row, as each number is tested against the last one
// drawn. With 14-pixel cells and numbers needing 16, the first box is -1 to 15, the next starts at
// 13 and is skipped, and the one at 27 is drawn.
void CTimeDifferenceChart::DrawHourCell(CDC* dc, const RECT* strip, int x, int offset, int hour, BOOL top)
{
    const int width = strip->right - strip->left;
    const int mid = strip->top + (strip->bottom - strip->top) / 2;
    RECT cell{x - offset, top ? strip->top : mid, x - offset + width / 24, top ? mid : strip->bottom};
    // A number wider than its cell may spill over its neighbours' space, but
    // one that would meet the number drawn before it is left out: a narrow
    // window shows every other hour, never "10111213".
    const std::string number = plat::FormatC("%d", hour);
    const int need = dc->GetTextExtent(number).cx + 2;
    RECT box = cell;
    if (need > cell.right - cell.left) {
        box.left = cell.left + (cell.right - cell.left - need) / 2;
        box.right = box.left + need;
    }
    int& lastRight = m_numberRight[top ? 0 : 1];
    if (box.left >= lastRight) {
        dc->DrawText(number, &box, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
        lastRight = box.right;
    }
    dc->MoveTo(cell.left, cell.top);
    dc->LineTo(cell.left, cell.bottom);
}

// Needs the difference in m_last and m_Left at the present. Both colour passes use the same
// positions, so the night pieces line up with the day image.
int CTimeDifferenceChart::DrawStrips(CDC* dc, RECT* r, BOOL day)
{
    dc->FillSolidRect(*r, day ? RGB(255, 255, 255) : GetSysColor(COLOR_BTNSHADOW));
    RECT edge = *r;
    dc->DrawEdge(&edge, EDGE_RAISED, BF_RECT);
    dc->MoveTo(r->left + 2, r->top + 20);
    dc->LineTo(r->right - 2, r->top + 20);

    const int saved = dc->SaveDC();
    dc->SelectObject(trays::TrayFont(dc));
    dc->SetTextColor(day ? RGB(0, 0, 0) : RGB(255, 255, 255));
    dc->IntersectClipRect(r->left + 2, r->top + 2, r->right - 2, r->bottom - 2);
    dc->SetBkMode(TRANSPARENT);

    const int width = r->right - r->left;
    m_numberRight[0] = m_numberRight[1] = std::numeric_limits<int>::min();
    const int offset = width * m_last.minutes / static_cast<int>(kMinutesPerDay);
    const int h = m_last.hours;
    // Negative minutes shift the lower cells right and open a gap at the left for the hour before.
    // At width 480 and M = -30 the offset is -10, so hour h starts at 10 and this cell covers -10
    // to 10. Drawn first to keep the left-to-right order.
    if (m_last.minutes < 0)
        DrawHourCell(dc, r, -width / 24, offset, h == 0 ? 23 : h - 1, FALSE);
    for (int j = 0; j < 24; ++j) {
        const int x = r->left + width * j / 24;
        DrawHourCell(dc, r, x, 0, j, TRUE);
        DrawHourCell(dc, r, x, offset, (h + j) % 24, FALSE);
    }
    // Positive minutes leave the gap at the right: with offset 10 the last cell ends at 470 and
    // hour h comes round again there.
    if (m_last.minutes > 0)
        DrawHourCell(dc, r, width, offset, h, FALSE);

    CSiteTime left = m_Left;
    const int x = Position(MinutesSinceMidnight(left.GetLocalTime()), width);
    dc->SelectObject(CPen(PS_SOLID, 1, RGB(255, 0, 0)));
    dc->MoveTo(x, r->top + 2);
    dc->LineTo(x, r->bottom - 2);
    // Also lifts the clip, which would otherwise keep CopyNight off the outer two pixels of the
    // day image.
    dc->RestoreDC(saved);
    return x;
}

// x counts from the strip's left, the result is in the DC's coordinates. The 8 makes up for the
// icon drawn 18 left of the text. In a strip starting at 0, x = 10 and a 100-pixel text give -32,
// which becomes 8.
int CTimeDifferenceChart::PlaceLabel(CDC* dc, int x, const std::string& text, const RECT* strip, SIZE* size)
{
    const SIZE s = dc->GetTextExtent(text);
    if (size)
        *size = s;
    int left = strip->left + x + 8 - s.cx / 2;
    if (left < strip->left)
        left = strip->left + 8;
    if (left + s.cx > strip->right)
        left = strip->right - s.cx - 8;
    return left;
}

// Goes by position, as the set may be left of the rise. The 26 leaves room for the second label's
// icon. Labels 90 wide at 100 and 150 become 100 and 216; if the limit is 292, both move back 14
// and keep their gap.
void CTimeDifferenceChart::SeparateLabels(int* a, int* b, SIZE sa, SIZE sb, const RECT* strip)
{
    const bool bFirst = *b < *a;
    int* early = bFirst ? b : a;
    int* late = bFirst ? a : b;
    const SIZE se = bFirst ? sb : sa;
    const SIZE sl = bFirst ? sa : sb;
    if (*early + se.cx >= *late)
        *late = *early + se.cx + 26;
    const int excess = *late + sl.cx - (strip->right - 8);
    if (excess > 0) {
        *late -= excess;
        *early -= excess;
    }
}

void CTimeDifferenceChart::Draw(CDC* dc)
{
    if (!dc)
        return;
    m_last = Geometry{};
    const RECT& c = m_rcChart;
    dc->FillSolidRect(c, GetSysColor(COLOR_BTNSHADOW));
    const int mid = c.top + (c.bottom - c.top) / 2;
    const RECT band{c.left, mid - 20, c.right, mid + 20};
    const int width = band.right - band.left;
    m_last.band = band;
    if (width <= 0)
        return;

    // One present for the whole chart.
    const CTimePoint now = CDisplayClock::Present();
    m_Left.SetUTCTime(now);
    m_Right.SetUTCTime(now);
    const CTimePoint R = m_Right.GetLocalTime();
    Difference(now, &m_last.hours, &m_last.minutes);
    const int H = m_last.hours;
    const int M = m_last.minutes;

    // Declared before the DCs, so they are destroyed after the DCs that have them selected.
    CBitmap dayBits, nightBits;
    dayBits.CreateBitmap(width, kBandHeight);
    nightBits.CreateBitmap(width, kBandHeight);
    CDC day, night;
    day.CreateCompatibleDC(dc);
    night.CreateCompatibleDC(dc);
    day.SelectObject(&dayBits);
    night.SelectObject(&nightBits);
    RECT strip{0, 0, width, kBandHeight};
    DrawStrips(&day, &strip, TRUE);
    strip = RECT{0, 0, width, kBandHeight};
    const int nowX = DrawStrips(&night, &strip, FALSE);
    m_last.nowX = nowX;

    // The left city's row.
    DWORD riseFlags = 0, flags = 0;
    const CTimePoint rise = m_Left.ComputeRiseSet(RISESET_SUN, RISESET_RISE, &riseFlags);
    const CTimePoint set = m_Left.ComputeRiseSet(RISESET_SUN, RISESET_SET, &flags);
    const int riseX = Position(MinutesSinceMidnight(rise), width);
    const int setX = Position(MinutesSinceMidnight(set), width);
    ShadeRow(&day, &night, riseX, setX, flags, width, 0);

    // The right city's row starts at its clock reading at the left midnight.
    CTimePoint s0 = R;
    // The sum can be negative: H = 0 and M = -30 give -30, which the double remainder turns into
    // 1410, or 23:30.
    const int startMinutes = static_cast<int>(((H * 60 + M) % kMinutesPerDay + kMinutesPerDay) % kMinutesPerDay);
    s0.SetTime(startMinutes / 60, startMinutes % 60, 0, 0);
    DWORD rise2Flags = 0, flags2 = 0;
    const CTimePoint rise2 = m_Right.ComputeRiseSet(RISESET_SUN, RISESET_RISE, &rise2Flags);
    const CTimePoint set2 = m_Right.ComputeRiseSet(RISESET_SUN, RISESET_SET, &flags2);
    auto at = [&](const CTimePoint& t) { return (t - s0).GetTotalMinutes(); };
    // An event before the row's start is shown a day later. With H = 8 and width 480, a 06:00 rise
    // is at -120 and moves to 1320, x = 440; an 18:00 set is at 600, x = 200. Exactly at the
    // start, a rise goes to the right edge and a set stays at 0, so ShadeRow still darkens from
    // set to rise.
    int riseX2 = at(rise2) > 0 ? Position(at(rise2), width) : 0;
    int setX2 = at(set2) >= 0 ? Position(at(set2), width) : 0;
    if (riseX2 == 0)
        riseX2 = std::min(width, Position(at(rise2 + kOneDay), width));
    if (setX2 == 0 && Position(at(set2 + kOneDay), width) < width)
        setX2 = Position(at(set2 + kOneDay), width);
    // The right city's midnight: H = 8 gives 480 * 16 / 24 = 320.
    const int midX = width * (24 - H) / 24;

    CTimePoint riseTime = rise2, setTime = set2, laterRise = rise2 + kOneDay;
    bool later = false;
    // The night spans that midnight, so set and rise have different dates. With the present past
    // midnight the set was yesterday's and the rise is today's; before it, the set is today's and
    // the rise tomorrow's.
    if (setX2 < midX && midX <= riseX2) {
        later = true;
        if (midX < nowX) {
            laterRise -= kOneDay;
            setTime -= kOneDay;
        }
    }
    // Both events come after a midnight that is still ahead, so both are tomorrow's.
    if (midX < riseX2 && midX < setX2 && nowX < midX) {
        riseTime += kOneDay;
        setTime += kOneDay;
        later = true;
    }
    ShadeRow(&day, &night, riseX2, setX2, flags2, width, 20);

    m_last.flags = flags;
    m_last.flags2 = flags2;
    m_last.riseX = riseX;
    m_last.setX = setX;
    m_last.riseX2 = riseX2;
    m_last.setX2 = setX2;
    m_last.midX = midX;
    m_last.laterRise = later;

    dc->BitBlt(band.left, band.top, width, kBandHeight, &day, 0, 0, SRCCOPY);

    CBitmap art;
    CDC artDC;
    const bool haveArt = art.LoadBitmap(IDB_CHART_STRIP);
    if (haveArt) {
        artDC.CreateCompatibleDC(dc);
        artDC.SelectObject(&art);
    }
    constexpr DWORD kNoEvents = RISESET_ALWAYS_ABOVE | RISESET_ALWAYS_BELOW;
    if (haveArt && !(flags & kNoEvents)) {
        dc->TransparentBlit(band.left + riseX - 7, band.top - 9, 15, 8, &artDC, 64, 0);
        dc->TransparentBlit(band.left + setX - 7, band.top - 9, 15, 8, &artDC, 64, 0);
    }
    if (haveArt && !(flags2 & kNoEvents)) {
        dc->TransparentBlit(band.left + riseX2 - 7, band.bottom + 1, 15, 8, &artDC, 64, 8);
        dc->TransparentBlit(band.left + setX2 - 7, band.bottom + 1, 15, 8, &artDC, 64, 8);
    }

    const CFont oldFont = dc->SelectObject(trays::TrayFont(dc));
    const COLORREF oldColour = dc->SetTextColor(RGB(255, 255, 255));
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    auto icon = [&](int cellX, int x, int y) {
        if (haveArt)
            dc->TransparentBlit(x, y, 16, 16, &artDC, cellX, 0);
    };
    auto noEvents = [&](DWORD f, int yFor) {
        const std::string text = plat::LoadString(f & RISESET_ALWAYS_ABOVE ? IDS_SUN_DOES_NOT_SET : IDS_SUN_DOES_NOT_RISE);
        const SIZE s = dc->GetTextExtent(text);
        dc->TextOut(band.left + width / 2 - s.cx / 2, yFor < 0 ? band.top - s.cy - 5 : band.bottom + 5, text);
    };

    if (flags & kNoEvents) {
        noEvents(flags, -1);
    } else {
        m_last.riseText = FormatEventTime(rise);
        m_last.setText = FormatEventTime(set);
        SIZE sa{}, sb{};
        int a = PlaceLabel(dc, riseX, m_last.riseText, &band, &sa);
        int b = PlaceLabel(dc, setX, m_last.setText, &band, &sb);
        SeparateLabels(&a, &b, sa, sb, &band);
        dc->TextOut(a, band.top - sa.cy - 9, m_last.riseText);
        dc->TextOut(b, band.top - sb.cy - 9, m_last.setText);
        icon(112, a - 18, band.top - 24);
        icon(128, b - 18, band.top - 24);
        m_last.riseLeft = a;
        m_last.setLeft = b;
    }
    if (flags2 & kNoEvents) {
        noEvents(flags2, 1);
    } else {
        // laterRise serves a rise drawn right of the set; otherwise riseTime already has any
        // change of date.
        m_last.riseText2 = FormatEventTime(later && setX2 < riseX2 ? laterRise : riseTime);
        m_last.setText2 = FormatEventTime(setTime);
        SIZE sa{}, sb{};
        int a = PlaceLabel(dc, riseX2, m_last.riseText2, &band, &sa);
        int b = PlaceLabel(dc, setX2, m_last.setText2, &band, &sb);
        SeparateLabels(&a, &b, sa, sb, &band);
        dc->TextOut(a, band.bottom + 9, m_last.riseText2);
        dc->TextOut(b, band.bottom + 9, m_last.setText2);
        icon(112, a - 18, band.bottom + 9);
        icon(128, b - 18, band.bottom + 9);
        m_last.riseLeft2 = a;
        m_last.setLeft2 = b;
    }
    dc->SetBkMode(oldMode);
    dc->SetTextColor(oldColour);
    dc->SelectObject(oldFont);

    // These verticals stand 20 outside the chart's area, in the gaps the tray's layout leaves, and
    // each joins the middle of its own city's row.
    const CPen oldPen = dc->SelectObject(CPen(PS_SOLID, 1, RGB(0xDF, 0xDF, 0xDF)));
    dc->MoveTo(c.left - 20, c.top);
    dc->LineTo(c.left - 20, c.bottom + 20);
    dc->MoveTo(c.left - 20, band.top + 9);
    dc->LineTo(band.left - 1, band.top + 9);
    dc->MoveTo(c.right + 20, c.top);
    dc->LineTo(c.right + 20, c.bottom + 20);
    dc->MoveTo(c.right + 20, band.bottom - 11);
    dc->LineTo(band.right, band.bottom - 11);
    dc->SelectObject(oldPen);
}
