// Rise and set on the dates of clock changes, on the clock in force at each
// event, against the independent reference and the shipped zones.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/support/TimeFixtures.h"
#include "timecore/PlaceTables.h"
#include "timecore/RiseSet.h"
#include "timecore/SiteTime.h"

namespace {

struct ZoneRow {
    const char* place;
    const char* zone;
    double latitude, longitude;
    int year, month, day;
    double sunrise, sunset, moonrise, moonset;  // wall-clock minutes, -1 none
};
const ZoneRow kRows[] = {
#define ASTRO_REFERENCE_ZONE_EVENTS
#include "tests/timecore/data/astro_reference.inc"
#undef ASTRO_REFERENCE_ZONE_EVENTS
};

CTimeZone* Zone(const std::string& name)
{
    static const std::unique_ptr<CTimeZoneTable> zones = [] {
        auto t = std::make_unique<CTimeZoneTable>();
        EXPECT_TRUE(t->LoadFromResource("TZDB", 101));
        return t;
    }();
    for (const auto& [id, zone] : zones->GetMap())
        if (zone->m_strName == name)
            return zone.get();
    return nullptr;
}

double MinutesOfDay(const CTimePoint& p)
{
    const SYSTEMTIME st = p.GetAsSystemTime();
    return st.wHour * 60.0 + st.wMinute + st.wSecond / 60.0;
}

}  // namespace

TEST(ZoneEvents, AgainstTheReferenceInEveryView)
{
    int noMoonEvent = 0;
    for (const ZoneRow& r : kRows) {
        CTimeZone* zone = Zone(r.zone);
        ASSERT_NE(zone, nullptr) << r.zone;
        // Viewed just after midnight (before a change at 2:00) and in the
        // evening (after it): the same answers.
        for (int hour : {0, 21}) {
            CSiteTime site;
            site.Set(CTimePoint(), zone, r.latitude, r.longitude);
            site.SetLocalTime(testsupport::At(r.year, r.month, r.day, hour, 30));
            const std::string name = std::string(r.place) + " " + std::to_string(r.month) + "/" + std::to_string(r.day)
                                     + " at " + std::to_string(hour) + ":30";
            const struct {
                int kind, event;
                double want, tolerance;
            } events[] = {{RISESET_SUN, RISESET_RISE, r.sunrise, 1.0},
                          {RISESET_SUN, RISESET_SET, r.sunset, 1.0},
                          {RISESET_MOON, RISESET_RISE, r.moonrise, 3.0},
                          {RISESET_MOON, RISESET_SET, r.moonset, 3.0}};
            for (const auto& e : events) {
                DWORD flags = 0;
                const CTimePoint t = site.ComputeRiseSet(e.kind, e.event, &flags);
                const SYSTEMTIME st = t.GetAsSystemTime();
                EXPECT_EQ(st.wDay, r.day) << name;
                if (e.want < 0) {
                    EXPECT_TRUE(flags & RISESET_NOT_ON_DATE) << name << " kind " << e.kind << " event " << e.event
                                                             << " gave " << MinutesOfDay(t);
                    noMoonEvent += e.kind == RISESET_MOON;
                    continue;
                }
                EXPECT_EQ(flags, 0u) << name << " kind " << e.kind << " event " << e.event;
                EXPECT_NEAR(MinutesOfDay(t), e.want, e.tolerance) << name << " kind " << e.kind << " event " << e.event;
            }
        }
    }
    // Seattle on 8 March 2026 among them: no moonrise that day.
    EXPECT_GE(noMoonEvent, 6);
}

TEST(ZoneEvents, SunTimesFollowTheClockOfTheirInstant)
{
    // Seattle, 8 March 2026, seen at 00:30 PST: sunrise and sunset are on
    // daylight time, as the single events give them.
    CSiteTime site;
    site.Set(CTimePoint(), Zone("America/Los_Angeles"), 47.57, -122.34);
    site.SetLocalTime(testsupport::At(2026, 3, 8, 0, 30));
    ASSERT_EQ(site.GetUTCOffset(), -480);
    DWORD flags[4];
    CRiseSetTimes times[4];
    site.ComputeSunTimes(flags, times);
    DWORD single = 0;
    EXPECT_NEAR(MinutesOfDay(times[0].rise), MinutesOfDay(site.ComputeRiseSet(RISESET_SUN, RISESET_RISE, &single)), 1e-3);
    EXPECT_NEAR(MinutesOfDay(times[0].set), MinutesOfDay(site.ComputeRiseSet(RISESET_SUN, RISESET_SET, &single)), 1e-3);
    EXPECT_GT(MinutesOfDay(times[0].rise), 7 * 60);
}
