// The moon as seen from a place, drawn into a rectangle: a picture of the
// moon with its unlit part blacked out for the phase, the phase in words
// with the lit share and the moon's age, and the dates of the lunation's
// new moon, quarters, full moon and the next new moon in local time, each
// with its small phase icon.
//
// Everything is computed again at each paint from the site time the panel
// holds; the picture is blacked out in place, so every panel loads its own.
#pragma once

#include <string>

#include "app/moreinfo/StripIcons.h"
#include "platform/base/wintypes.h"
#include "platform/ui/gdi/gdiobjects.h"
#include "timecore/SiteTime.h"

class CDC;

constexpr int IDB_MOON_PICTURE = 201;

// Styles of CLunarPanel::FormatEventDate.
constexpr int EVENT_DATE_WEEKDAY_SHORT = 1;  // "Sat, 3/7/2026 at 3:04 PM"
constexpr int EVENT_DATE_LONG = 2;           // "Saturday, March 7, 2026 at 3:04 PM"

class CLunarPanel {
public:
    CLunarPanel() = default;
    virtual ~CLunarPanel() = default;

    // Stores the area and loads the moon picture; whether it loaded.
    BOOL SetRect(const RECT& rc);
    void Draw(CDC* dc);

    // A Julian day (UTC) on the place's clock, with the place's UTC offset
    // in force at that instant, as every event date is shown.
    static SYSTEMTIME EventLocalTime(const CSiteTime& site, double julianDay);
    // The same for an instant: no Julian day in between, whose round trip
    // would put a change at 02:00 at 01:59:59.999.
    static SYSTEMTIME EventLocalTime(const CSiteTime& site, const CTimePoint& utc);
    // A change of the place's clock at an instant, on the clock in force
    // just before it: daylight saving time begins at 2:00, not at 3:00.
    static SYSTEMTIME ChangeLocalTime(const CSiteTime& site, const CTimePoint& utc);
    // Those dates and times as text. Give out.
    static std::string& FormatEventDate(std::string& out, const CSiteTime& site, double julianDay, int style);
    static std::string& FormatEventDate(std::string& out, const CSiteTime& site, const CTimePoint& utc, int style);
    static std::string& FormatChangeDate(std::string& out, const CSiteTime& site, const CTimePoint& utc, int style);
    static std::string& FormatLocalDate(std::string& out, const SYSTEMTIME& local, int style);
    // Blacks out the unlit part of the size x size picture (disc centre cx,
    // cy and radius) for the lunation phase 0..1 and copies it to (x, y).
    // Near a new moon (below 0.01 or above 0.99) nothing is drawn.
    void DrawMoonPhase(CDC* dc, int size, int cx, int radius, int cy, int x, int y, double phase);

    // The two lines under the picture: the phase with its adjective and the
    // lit share, and the moon's age.
    static std::string PhaseText(const CMoonInfo& moon, const CSiteTime& site);
    // "crescent", "gibbous" or, on the local date of a quarter, "quarter".
    static std::string PhaseAdjective(const CMoonInfo& moon, const CSiteTime& site);
    // The five dates, one a line, with their tabbed labels.
    static std::string EventList(const CMoonInfo& moon, const CSiteTime& site);

    RECT m_rcPanel{};
    CBitmap m_bmMoon;
    CSiteTime m_SiteTime;

private:
    // The list's labels at the left, its dates in one column after them,
    // one line each.
    static void DrawEventList(CDC* dc, const std::string& list, const RECT& rc, int lineHeight);

    CBitmap m_bmStrip;
};
