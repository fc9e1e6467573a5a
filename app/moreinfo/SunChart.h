// The annual sunrise and sunset chart of a place: one pixel column per day
// of the year, one pixel row per ten minutes of the day, night black and
// the astronomical, nautical and civil twilights and daylight as coloured
// bands, with a red line at today, the hours, the months, the days on
// which daylight saving and standard time begin, and the new and full
// moons. Nothing is cached: every Draw computes the year again.
#pragma once

#include "platform/base/wintypes.h"
#include "platform/ui/gdi/gdiobjects.h"
#include "timecore/SiteTime.h"

class CDC;

// The frame's size: 366 days and 24 hours of 6 pixels, with margins of 20
// and 28 pixels.
constexpr int kSunChartWidth = 386;
constexpr int kSunChartHeight = 172;

class CSunChart {
public:
    CSunChart();
    virtual ~CSunChart() = default;

    // Takes the frame's top-left corner; the size is fixed at drawing.
    void SetRect(const RECT& rc);
    void Draw(CDC* dc);

    // The frame less 14 pixels on the left, top and bottom and 6 on the
    // right: 366 x 144 pixels.
    RECT PlotRect() const;
    // The row of a time of day; an end time of exactly 0:00 is the next
    // midnight, the plot's bottom.
    static int RowOfTime(const RECT& plot, const CTimePoint& timeOfDay, bool isEnd);
    // Whether the zone of the site time has daylight saving time, and the
    // instants (UTC) at which it and standard time begin in the year of
    // the site time's local date.
    static bool GetChangeInstants(const CSiteTime& site, CTimePoint* daylightStart, CTimePoint* standardStart);

    RECT m_rcChart{};
    // The place and the "now" the chart is drawn for.
    CSiteTime m_SiteTime;
    // Palette-relative colours (0x02 high byte), so that an 8-bit display
    // maps them through the halftone palette.
    COLORREF m_crAstronomical = 0x02003C3C;
    COLORREF m_crNautical = 0x023C7878;
    COLORREF m_crCivil = 0x0200B4B4;
    COLORREF m_crDaylight = 0x02C6FFFF;

private:
    void DrawChart(CDC* dc, const RECT& frame);
    // The vertical line of one band in the column.
    void DrawDaySegment(CDC* dc, const CTimePoint& from, const CTimePoint& to, const RECT& plot, int column);
    // The working site time for a local day of the chart's place.
    CSiteTime SiteOnDay(const CTimePoint& localDay) const;

    CBitmap m_bmStrip;
};
