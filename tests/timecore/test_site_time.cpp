/*
 * Covers CSiteTime, which keeps a UTC instant, a time zone pointer and a position, and derives
 * local time from the first two. The tests set some of these parts and read the others back:
 * conversions in both directions, including the hours around clock changes, the rule by which a
 * zone lends its position to a site, copying, and the switch to the present time. Zones are local
 * objects passed by address, so they are declared before the sites that use them.
 */
#include <gtest/gtest.h>

#include "tests/support/FakeNow.h"
#include "tests/support/TimeFixtures.h"
#include "timecore/SiteTime.h"

using testsupport::At;
using testsupport::NewYork;

namespace {

CTimeZone London()
{
    CTimeZone z;
    // Biases are minutes added to UTC, so summer time here is UTC+60, the opposite sign from the
    // Windows API.
    z.m_nDaylightBias = 60;
    z.m_bStandardDateInStandardTime = 1;
    z.m_bDaylightDateInStandardTime = 1;
    // The arguments are month, week, weekday and time, where week 5 stands for the last one: in
    // 2001 the changes fall on 25 March and 28 October at 01:00 standard time.
    CTimeZone::SetRule(z.m_StandardDate, 10, 5, 0, 1, 0);
    CTimeZone::SetRule(z.m_DaylightDate, 3, 5, 0, 1, 0);
    z.m_dLatitude = 51.01;
    z.m_dLongitude = -0.13;
    return z;
}

}  // namespace

TEST(SiteTimeTest, DefaultsAndNoZone)
{
    CSiteTime site;
    EXPECT_EQ(site.GetUTCTime().m_nTime, 0);
    EXPECT_EQ(site.GetTimeZone(), nullptr);
    EXPECT_EQ(site.GetLatitude(), 0.0);
    EXPECT_EQ(site.GetLongitude(), 0.0);
    site.SetUTCTime(At(2001, 7, 1, 12));
    // Without a zone, local time and UTC are the same in both directions.
    EXPECT_EQ(site.GetUTCOffset(), 0);
    EXPECT_EQ(site.GetLocalTime(), At(2001, 7, 1, 12));
    site.SetLocalTime(At(2001, 3, 25, 1, 30));
    EXPECT_EQ(site.GetUTCTime(), At(2001, 3, 25, 1, 30));
}

TEST(SiteTimeTest, LocalTimeFollowsTheZone)
{
    CTimeZone ny = NewYork();
    CSiteTime site;
    site.Set(At(2001, 7, 1, 12), &ny, 40.75, -73.98);
    EXPECT_EQ(site.GetUTCOffset(), -240);
    EXPECT_EQ(site.GetLocalTime(), At(2001, 7, 1, 8));
    site.SetUTCTime(At(2001, 1, 15, 12));
    EXPECT_EQ(site.GetLocalTime(), At(2001, 1, 15, 7));
}

TEST(SiteTimeTest, SetLocalTime)
{
    CTimeZone london = London();
    CTimeZone ny = NewYork();
    struct Row {
        const char* what;
        CTimeZone* zone;
        CTimePoint local;
        CTimePoint utc;
    };
    // London's clocks skip 01:30 on 25 March; the expected 00:30 UTC takes the 60-minute summer
    // offset off it. 01:30 on 28 October occurs at 00:30 and at 01:30 UTC, and the later,
    // standard-time one is expected.
    const Row rows[] = {
        {"London summer", &london, At(2001, 7, 1, 12), At(2001, 7, 1, 11)},
        {"London winter", &london, At(2001, 1, 1, 12), At(2001, 1, 1, 12)},
        {"London gap", &london, At(2001, 3, 25, 1, 30), At(2001, 3, 25, 0, 30)},
        {"London twice", &london, At(2001, 10, 28, 1, 30), At(2001, 10, 28, 1, 30)},
        // The lookup at the wall clock read as UTC still sees standard time.
        {"New York after the change", &ny, At(2001, 4, 1, 3, 30), At(2001, 4, 1, 7, 30)},
        {"New York gap", &ny, At(2001, 4, 1, 1, 30), At(2001, 4, 1, 6, 30)},
        {"New York before the change", &ny, At(2001, 4, 1, 0, 30), At(2001, 4, 1, 5, 30)},
        {"New York autumn", &ny, At(2001, 10, 28, 3, 0), At(2001, 10, 28, 8, 0)},
        {"New York summer", &ny, At(2001, 7, 1, 8), At(2001, 7, 1, 12)},
    };
    for (const Row& r : rows) {
        CSiteTime site;
        site.SetTimeZone(r.zone);
        site.SetLocalTime(r.local);
        EXPECT_EQ(site.GetUTCTime(), r.utc) << r.what;
    }
}

TEST(SiteTimeTest, SetLocalTimeNearTheStartOfTheCount)
{
    CTimeZone east;
    east.m_nBias = 60;
    CSiteTime site;
    site.SetTimeZone(&east);
    site.SetLocalTime(CTimePoint(0));
    // This is one hour before count 0: 3600 s times 10000000 counts, negative. Such a count must
    // still convert to calendar fields.
    EXPECT_EQ(site.GetUTCTime().m_nTime, -36000000000);
    const SYSTEMTIME st = site.GetUTCTime().GetAsSystemTime();
    EXPECT_EQ(st.wYear, 1600);
    EXPECT_EQ(st.wMonth, 12);
    EXPECT_EQ(st.wDay, 31);
    EXPECT_EQ(st.wHour, 23);
    EXPECT_EQ(site.GetLocalTime().m_nTime, 0);
}

TEST(SiteTimeTest, ZonePositionFillsOnlyAnEmptySite)
{
    CTimeZone london = London();
    CTimeZone nowhere;
    struct Row {
        double lat, lon;
        CTimeZone* zone;
        double wantLat, wantLon;
    };
    // A site counts as empty only when both coordinates are zero, so {0, 20} keeps its latitude of
    // 0.
    const Row rows[] = {
        {0, 0, &london, 51.01, -0.13},
        {10, 20, &london, 10, 20},
        {0, 20, &london, 0, 20},
        {0, 0, &nowhere, 0, 0},
        {0, 0, nullptr, 0, 0},
    };
    for (const Row& r : rows) {
        CSiteTime site;
        site.SetPosition(r.lat, r.lon);
        site.SetTimeZone(r.zone);
        EXPECT_EQ(site.GetTimeZone(), r.zone);
        EXPECT_EQ(site.GetLatitude(), r.wantLat);
        EXPECT_EQ(site.GetLongitude(), r.wantLon);
    }

    // Set gives the position the last word, even (0, 0).
    CSiteTime site;
    site.Set(At(2001, 1, 1), &london, 0.0, 0.0);
    EXPECT_EQ(site.GetLatitude(), 0.0);
    EXPECT_EQ(site.GetLongitude(), 0.0);
    EXPECT_EQ(site.GetTimeZone(), &london);
}

TEST(SiteTimeTest, CopiesAndThePresent)
{
    CTimeZone ny = NewYork();
    CSiteTime site;
    site.Set(At(2001, 1, 1), &ny, 40.75, -73.98);
    CSiteTime copy(site);
    CSiteTime assigned;
    assigned = site;
    for (const CSiteTime* s : {&copy, &assigned}) {
        EXPECT_EQ(s->GetUTCTime(), site.GetUTCTime());
        // Copies share the zone by address, so the zone must outlive them.
        EXPECT_EQ(s->GetTimeZone(), &ny);
        EXPECT_EQ(s->GetLatitude(), 40.75);
        EXPECT_EQ(s->GetLongitude(), -73.98);
    }

    const CTimePoint now = At(2001, 7, 1, 12);
    testsupport::FakeNow fake(now.m_nTime);
    // With false the stored midnight UTC is converted, giving 19:00 the day before. This call must
    // precede the one with true, which stores the clock's 12:00 UTC in the site and shows it as
    // 08:00.
    EXPECT_EQ(site.GetCurrentLocalTime(false), At(2001, 1, 1) - CTimeInterval(0, 5, 0, 0, 0));
    EXPECT_EQ(site.GetCurrentLocalTime(true), At(2001, 7, 1, 8));
    EXPECT_EQ(site.GetUTCTime(), now);
}
