/*
 * Paints a year of sunrise, sunset and twilight for one place inside a framed black box. Draw
 * fixes the frame's size and hands it to DrawChart, which works from back to front: axes and hour
 * labels, the sun bands day by day, the three-hour grid, and last the markers for today, clock
 * changes, months and moon. SiteOnDay builds a separate site time for a day, so m_SiteTime keeps
 * standing for now while the year is walked. Both m_SiteTime and the corner given to SetRect must
 * be in place before Draw.
 */
#include "app/moreinfo/SunChart.h"

#include <algorithm>

#include "app/moreinfo/LunarPanel.h"
#include "app/moreinfo/StripIcons.h"
#include "app/widgets/TrayFont.h"
#include "platform/base/winmath.h"
#include "platform/ui/gdi/dc.h"
#include "platform/ui/locale/nls.h"

namespace {

constexpr COLORREF kGridGrey = RGB(0xDF, 0xDF, 0xDF);
constexpr COLORREF kTodayRed = RGB(255, 0, 0);
constexpr int kPixelsPerHour = 6;
// A year has at most 366 days; the loop never runs longer.
constexpr int kMaxColumns = 366;
// The frame's raised edge and a pixel of black beside it.
constexpr int kEdge = 3;

LONG Height(const RECT& r) { return r.bottom - r.top; }

// The time of day in hours; an end time of exactly 0:00 is the next
// midnight.
double HoursOfDay(const CTimePoint& t, bool isEnd)
{
    const SYSTEMTIME st = t.GetAsSystemTime();
    // As an end, 0:00:00 gives 24.0 and so row 144, the plot's bottom; as a start it gives row 0.
    if (isEnd && st.wHour == 0 && st.wMinute == 0 && st.wSecond == 0)
        return 24.0;
    return st.wHour + st.wMinute / 60.0 + st.wSecond / 3600.0;
}

// Leaves out the year, which is enough here because the dates compared belong to the year being
// charted.
bool SameMonthDay(const SYSTEMTIME& a, const SYSTEMTIME& b) { return a.wMonth == b.wMonth && a.wDay == b.wDay; }

// LineTo stops short of its end point, so the row at bottom stays unpainted and equal ends draw
// nothing.
void VerticalLine(CDC* dc, int x, int top, int bottom)
{
    dc->MoveTo(x, top);
    dc->LineTo(x, bottom);
}

}  // namespace

// The strip supplies the dots that DrawChart sets at new and full moon.
CSunChart::CSunChart() { m_bmStrip = LoadClockStrip(); }

void CSunChart::SetRect(const RECT& rc) { m_rcChart = RECT{rc.left, rc.top, rc.left + kSunChartWidth, rc.bottom}; }

// Uses only the top-left corner and the constants, so the result holds even before Draw has
// corrected m_rcChart's right and bottom.
RECT CSunChart::PlotRect() const
{
    return RECT{m_rcChart.left + 14, m_rcChart.top + 14, m_rcChart.left + kSunChartWidth - 6,
                m_rcChart.top + kSunChartHeight - 14};
}

int CSunChart::RowOfTime(const RECT& plot, const CTimePoint& timeOfDay, bool isEnd)
{
    // 13:30 is 13.5 hours and lands 81 rows below the top; the fraction of a row is cut off.
    return plot.top + TruncToInt(HoursOfDay(timeOfDay, isEnd) * kPixelsPerHour);
}

// Fails when there is no zone, the zone has no daylight rules, or either date cannot be had. Use
// the two outputs only after a true result, since the first may be written before the second
// fails.
bool CSunChart::GetChangeInstants(const CSiteTime& site, CTimePoint* daylightStart, CTimePoint* standardStart)
{
    const CTimeZone* zone = site.GetTimeZone();
    if (!zone || !zone->HasDaylightRules())
        return false;
    const SYSTEMTIME now = site.GetLocalTime().GetAsSystemTime();
    return zone->GetDaylightDate(now, *daylightStart) && zone->GetStandardDate(now, *standardStart);
}

CSiteTime CSunChart::SiteOnDay(const CTimePoint& localDay) const
{
    CSiteTime site;
    // The blank time only fills the argument; SetLocalTime then puts in the wanted day for this
    // zone and these coordinates.
    site.Set(CTimePoint(), m_SiteTime.GetTimeZone(), m_SiteTime.GetLatitude(), m_SiteTime.GetLongitude());
    site.SetLocalTime(localDay);
    return site;
}

void CSunChart::Draw(CDC* dc)
{
    m_rcChart.right = m_rcChart.left + kSunChartWidth;
    m_rcChart.bottom = m_rcChart.top + kSunChartHeight;
    // This black is the night: it stays visible wherever DrawChart paints no band.
    dc->FillSolidRect(m_rcChart, RGB(0, 0, 0));
    RECT edge = m_rcChart;
    dc->DrawEdge(&edge, EDGE_RAISED, BF_RECT);
    DrawChart(dc, m_rcChart);
}

void CSunChart::DrawDaySegment(CDC* dc, const CTimePoint& from, const CTimePoint& to, const RECT& plot, int column)
{
    // The extra pixel keeps column 0 off the axis at plot.left: 1 February is column 31 and lands
    // at plot.left + 32.
    VerticalLine(dc, plot.left + column + 1, RowOfTime(plot, from, false), RowOfTime(plot, to, true));
}

void CSunChart::DrawChart(CDC* dc, const RECT& frame)
{
    // Equal to PlotRect, because Draw has just given the frame its fixed size.
    const RECT plot{frame.left + 14, frame.top + 14, frame.right - 6, frame.bottom - 14};
    const int h = Height(plot);

    const CFont oldFont = dc->SelectObject(trays::ArialFont(dc, 7));
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    const COLORREF oldColor = dc->SetTextColor(RGB(255, 255, 255));
    const CPen grey(PS_SOLID, 1, kGridGrey);
    const CPen oldPen = dc->SelectObject(grey);

    VerticalLine(dc, plot.left, plot.top, plot.bottom);
    VerticalLine(dc, plot.right - 1, plot.top, plot.bottom);

    const SIZE twelve = dc->GetTextExtent("12");
    const char* const hours[9] = {"12", "3a", "6a", "9a", "12", "3p", "6p", "9p", "12"};
    for (int k = 0; k <= 8; ++k) {
        // Three hours take 144 / 8 = 18 rows, so "6a" at k = 2 sits at row 36, where RowOfTime
        // puts 6:00.
        const int y = plot.top + h * k / 8;
        dc->TextOut(plot.left - twelve.cx - 1, y - twelve.cy / 2, hours[k]);
    }

    dc->MoveTo(plot.left, plot.bottom);
    dc->LineTo(plot.right, plot.bottom);

    const CPen red(PS_SOLID, 1, kTodayRed);
    // Index order of the sun times: daylight, civil, nautical, astronomical.
    const CPen bands[4] = {CPen(PS_SOLID, 1, m_crDaylight), CPen(PS_SOLID, 1, m_crCivil),
                           CPen(PS_SOLID, 1, m_crNautical), CPen(PS_SOLID, 1, m_crAstronomical)};

    const CTimePoint now = m_SiteTime.GetLocalTime();
    const SYSTEMTIME today = now.GetAsSystemTime();
    CTimePoint first = now;
    first.SetDate(today.wYear, 1, 1);
    const CTimeInterval oneDay(1, 0, 0, 0, 0);
    auto isLastDay = [](const CTimePoint& day) {
        const SYSTEMTIME st = day.GetAsSystemTime();
        return st.wMonth == 12 && st.wDay == 31;
    };

    CTimePoint day = first;
    for (int c = 0; c < kMaxColumns && !isLastDay(day); ++c, day += oneDay) {
        DWORD flags[4] = {};
        CRiseSetTimes times[4];
        SiteOnDay(day).ComputeSunTimes(flags, times);
        // The widest band goes first and each narrower one paints over its middle, leaving
        // twilight at both ends. In the other order the astronomical band would hide the rest.
        for (int k = 3; k >= 0; --k) {
            if (flags[k] & RISESET_ALWAYS_BELOW)
                continue;
            dc->SelectObject(bands[k]);
            if (flags[k] & RISESET_ALWAYS_ABOVE) {
                VerticalLine(dc, plot.left + c + 1, plot.top, plot.bottom);
            } else if (HoursOfDay(times[k].set, true) > HoursOfDay(times[k].rise, false)) {
                // Rise 6:00 and set 18:30 paint rows 36 to 111 in one piece. A set time of exactly
                // 0:00 counts as 24 and comes here too.
                DrawDaySegment(dc, times[k].rise, times[k].set, plot, c);
            } else {
                // The band spans midnight: from the day's start to the set
                // time, and from the rise time to the next midnight.
                DrawDaySegment(dc, CTimePoint(), times[k].set, plot, c);
                // With rise 2:00 and set 0:30 the two pieces cover rows 0 to 3 and 12 to 144, and
                // the gap keeps the colour beneath.
                DrawDaySegment(dc, times[k].rise, CTimePoint(), plot, c);
            }
        }
    }

    // The grid follows the bands, which would otherwise cover it.
    dc->SelectObject(grey);
    for (int k = 0; k <= 8; ++k) {
        const int y = plot.top + h * k / 8;
        dc->MoveTo(plot.left, y);
        dc->LineTo(plot.right, y);
    }

    CTimePoint daylightStart, standardStart;
    const bool changes = GetChangeInstants(m_SiteTime, &daylightStart, &standardStart);
    SYSTEMTIME daylightDate{}, standardDate{};
    // May be null; it is used below only when changes is true, which GetChangeInstants grants only
    // if there is a zone.
    const CTimeZone* zone = m_SiteTime.GetTimeZone();
    if (changes) {
        daylightDate = CLunarPanel::ChangeLocalTime(m_SiteTime, daylightStart);
        standardDate = CLunarPanel::ChangeLocalTime(m_SiteTime, standardStart);
    }

    // The days are walked a second time because dates and month names reach across many columns,
    // and bands drawn later would paint over them.
    day = first;
    for (int c = 0; c < kMaxColumns && !isLastDay(day); ++c, day += oneDay) {
        const SYSTEMTIME st = day.GetAsSystemTime();
        const int x = plot.left + c;
        if (SameMonthDay(st, today)) {
            dc->SelectObject(red);
            VerticalLine(dc, x + 1, plot.top, plot.bottom);
            const std::string date = plat::GetDateFormat(LOCALE_USER_DEFAULT, DATE_SHORTDATE, today);
            // For a date 40 pixels wide on 1 January, x is frame.left + 14, so centring would
            // start at frame.left - 6; the clamp moves it to frame.left + 3.
            const SIZE size = dc->GetTextExtent(date);
            // Centred on the line, but kept inside the frame's edge: at the
            // ends of the year a centred date would run off the chart.
            const int left = std::max(frame.left + kEdge, std::min(x - size.cx / 2, frame.right - kEdge - size.cx));
            dc->TextOut(left, plot.top - 1 - size.cy, date);
        }
        if (changes) {
            if (SameMonthDay(st, daylightDate))
                dc->TextOut(x, plot.bottom + 1, zone->m_strDaylightName);
            if (SameMonthDay(st, standardDate))
                dc->TextOut(x, plot.bottom + 1, zone->m_strStandardName);
        }
        if (st.wDay == 1) {
            // January gets its name but no line, as the axis already stands at that edge.
            if (st.wMonth != 1) {
                dc->SelectObject(grey);
                VerticalLine(dc, x + 1, plot.top, plot.bottom);
            }
            // White on a dark halo reads on every band, the pale daylight
            // of a polar summer too; a pixel lower, the halo keeps off the
            // top grid line.
            dc->HaloTextOut(x + 3, plot.top + 1, plat::GetDateFormat(LOCALE_USER_DEFAULT, 0, st, "MMM"),
                            RGB(0, 0, 0));
        }
        const CSiteTime site = SiteOnDay(day);
        const CMoonInfo moon = site.GetMoonInfo();
        if (moon.valid) {
            auto onThisDay = [&](double jd) {
                // The phase is turned into the place's local time first, since one instant can
                // fall on different dates in different zones.
                const SYSTEMTIME at = CLunarPanel::EventLocalTime(m_SiteTime, jd);
                return at.wYear == st.wYear && at.wMonth == st.wMonth && at.wDay == st.wDay;
            };
            const int iconY = plot.top + h / 2 - 8;
            if (onThisDay(moon.phaseDates[0]) || onThisDay(moon.phaseDates[4]))
                DrawStripIcon(dc, m_bmStrip, kStripDarkDotX, x - 7, iconY);
            if (onThisDay(moon.phaseDates[2]))
                DrawStripIcon(dc, m_bmStrip, kStripLightDotX, x - 7, iconY);
        }
    }

    dc->SelectObject(oldPen);
    dc->SetTextColor(oldColor);
    dc->SetBkMode(oldMode);
    dc->SelectObject(oldFont);
}
