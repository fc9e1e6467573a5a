// Sunrise, sunset, transit, twilight, moonrise and moonset for a place and
// a local date.
#include <gtest/gtest.h>

#include "tests/support/TimeFixtures.h"

#include <cmath>
#include <limits>
#include <string>

#include "timecore/AstroConstants.h"
#include "timecore/AstroFoundations.h"
#include "timecore/MoonPosition.h"
#include "timecore/RiseSet.h"
#include "timecore/SiteTime.h"
#include "timecore/TimeZone.h"

namespace {

struct RiseSetRow {
    const char* city;
    double latitude, longitude;
    int year, month, day, offset;
    double sunrise, transit, sunset, moonrise, moonset;  // minutes, -1 none
};
const RiseSetRow kReference[] = {
#define ASTRO_REFERENCE_RISE_SET
#include "tests/timecore/data/astro_reference.inc"
#undef ASTRO_REFERENCE_RISE_SET
};

// Noon unless a time is given.
CTimePoint LocalDate(int year, int month, int day, int hour = 12, int minute = 0)
{
    return testsupport::At(year, month, day, hour, minute);
}

// Minutes after the local midnight of the point's own date.
double MinutesOfDay(const CTimePoint& p)
{
    const SYSTEMTIME st = p.GetAsSystemTime();
    return st.wHour * 60.0 + st.wMinute + st.wSecond / 60.0 + st.wMilliseconds / 60000.0;
}

bool SameDate(const CTimePoint& a, const CTimePoint& b)
{
    const SYSTEMTIME x = a.GetAsSystemTime(), y = b.GetAsSystemTime();
    return x.wYear == y.wYear && x.wMonth == y.wMonth && x.wDay == y.wDay;
}

std::string PlaceAndDate(const char* place, int year, int month, int day)
{
    return std::string(place) + " " + std::to_string(year) + "-" + std::to_string(month) + "-" + std::to_string(day);
}

std::string Name(const RiseSetRow& r) { return PlaceAndDate(r.city, r.year, r.month, r.day); }

}  // namespace

TEST(RiseSet, SunAgainstTheReference)
{
    for (const auto& r : kReference) {
        const CTimePoint local = LocalDate(r.year, r.month, r.day);
        const double want[3] = {r.sunrise, r.sunset, r.transit};
        for (int event = 0; event < 3; ++event) {
            DWORD flags = 0xFF;
            const CTimePoint t = ComputeRiseSetAt(local, r.offset, r.latitude, r.longitude,
                                                  RISESET_SUN, event, &flags);
            EXPECT_EQ(flags, 0u) << Name(r);
            EXPECT_TRUE(SameDate(t, local)) << Name(r);
            EXPECT_NEAR(MinutesOfDay(t), want[event], 1.0) << Name(r) << " event " << event;
        }
    }
}

TEST(RiseSet, MoonAgainstTheReference)
{
    int compared = 0;
    for (const auto& r : kReference) {
        const CTimePoint local = LocalDate(r.year, r.month, r.day);
        const double want[2] = {r.moonrise, r.moonset};
        for (int event = 0; event < 2; ++event) {
            if (want[event] < 0)
                continue;  // no such event on that date
            DWORD flags = 0xFF;
            const CTimePoint t = ComputeRiseSetAt(local, r.offset, r.latitude, r.longitude,
                                                  RISESET_MOON, event, &flags);
            EXPECT_EQ(flags, 0u) << Name(r);
            EXPECT_NEAR(MinutesOfDay(t), want[event], 3.0) << Name(r) << " event " << event;
            ++compared;
        }
    }
    EXPECT_GT(compared, 90);
}

TEST(RiseSet, SunTimesAgreeWithSingleEvents)
{
    for (const auto& r : kReference) {
        const CTimePoint local = LocalDate(r.year, r.month, r.day, 8, 30);
        DWORD flags[4];
        CRiseSetTimes times[4];  // value 0: only the times are set
        ComputeSunTimesAt(local, r.offset, r.latitude, r.longitude, flags, times);
        for (int kind = 0; kind < 4; ++kind) {
            DWORD single = 0;
            const CTimePoint rise = ComputeRiseSetAt(local, r.offset, r.latitude, r.longitude, kind, 0, &single);
            const CTimePoint set = ComputeRiseSetAt(local, r.offset, r.latitude, r.longitude, kind, 1, &single);
            EXPECT_EQ(flags[kind], single) << Name(r) << " kind " << kind;
            if (flags[kind] & RISESET_ALWAYS_BELOW) {
                EXPECT_EQ(times[kind].rise.m_nTime, 0) << Name(r);
                continue;
            }
            // Same time of day, on the date the points had (1601-01-01).
            EXPECT_EQ(times[kind].rise.GetAsSystemTime().wYear, 1601);
            EXPECT_NEAR(MinutesOfDay(times[kind].rise), MinutesOfDay(rise), 1e-3) << Name(r) << " kind " << kind;
            EXPECT_NEAR(MinutesOfDay(times[kind].set), MinutesOfDay(set), 1e-3) << Name(r) << " kind " << kind;
        }
        EXPECT_NEAR(MinutesOfDay(times[0].rise), r.sunrise, 1.0) << Name(r);
        EXPECT_NEAR(MinutesOfDay(times[0].set), r.sunset, 1.0) << Name(r);
        // Each twilight begins earlier and ends later than the one before,
        // counted round the clock (an evening one may end after midnight).
        for (int kind = 1; kind < 4; ++kind) {
            if (flags[kind] != 0)
                continue;
            const double earlier = std::fmod(MinutesOfDay(times[kind - 1].rise) - MinutesOfDay(times[kind].rise) + 1440.0, 1440.0);
            const double later = std::fmod(MinutesOfDay(times[kind].set) - MinutesOfDay(times[kind - 1].set) + 1440.0, 1440.0);
            EXPECT_GT(earlier, 0.0) << Name(r) << " kind " << kind;
            EXPECT_LT(earlier, 240.0) << Name(r) << " kind " << kind;
            EXPECT_GT(later, 0.0) << Name(r) << " kind " << kind;
            EXPECT_LT(later, 240.0) << Name(r) << " kind " << kind;
        }
    }
}

TEST(RiseSet, PolarDayAndNight)
{
    // 70 degrees north at the June solstice: the sun never sets.
    const CTimePoint june = LocalDate(2024, 6, 21);
    DWORD flags = 0;
    const CTimePoint transit = ComputeRiseSetAt(june, 60, 70.0, 20.0, RISESET_SUN, RISESET_TRANSIT, &flags);
    EXPECT_EQ(flags, RISESET_ALWAYS_ABOVE);
    for (int event : {RISESET_RISE, RISESET_SET}) {
        DWORD f = 0;
        EXPECT_EQ(ComputeRiseSetAt(june, 60, 70.0, 20.0, RISESET_SUN, event, &f), transit);
        EXPECT_EQ(f, RISESET_ALWAYS_ABOVE);
    }
    // Local noon less the longitude's 40 minutes, give or take the equation of time.
    EXPECT_NEAR(MinutesOfDay(transit), 13 * 60 - 20 * 4, 5.0);

    // At the December solstice it never rises: the date at 00:00.
    const CTimePoint december = LocalDate(2024, 12, 21, 15, 45);
    for (int event : {RISESET_RISE, RISESET_SET, RISESET_TRANSIT}) {
        DWORD f = 0;
        const CTimePoint t = ComputeRiseSetAt(december, 60, 70.0, 20.0, RISESET_SUN, event, &f);
        EXPECT_EQ(f, RISESET_ALWAYS_BELOW);
        EXPECT_EQ(t, LocalDate(2024, 12, 21, 0, 0));
    }

    // Points of a kind that never happens are left as they were.
    DWORD four[4];
    CRiseSetTimes times[4];
    const CTimePoint marker = LocalDate(2000, 1, 1, 3, 3);
    for (auto& t : times)
        t.rise = t.set = marker;
    ComputeSunTimesAt(december, 60, 70.0, 20.0, four, times);
    EXPECT_EQ(four[0], RISESET_ALWAYS_BELOW);
    EXPECT_EQ(times[0].rise, marker);
    EXPECT_EQ(times[0].set, marker);
    // In the June day both points of a kind get the transit time.
    for (auto& t : times)
        t.rise = t.set = marker;
    ComputeSunTimesAt(june, 60, 70.0, 20.0, four, times);
    EXPECT_EQ(four[0], RISESET_ALWAYS_ABOVE);
    EXPECT_NEAR(MinutesOfDay(times[0].rise), MinutesOfDay(transit), 1e-3);
    EXPECT_NEAR(MinutesOfDay(times[0].set), MinutesOfDay(transit), 1e-3);
    EXPECT_TRUE(SameDate(times[0].rise, marker));
}

TEST(RiseSet, GrazingDaysGiveNoEventThatDoesNotHappen)
{
    // Days on which the sun only grazes an altitude. Where the estimated
    // event does not happen, its corrections used to swing round the turning
    // point and come out hours or days away (an astronomical twilight of a
    // quarter of an hour at Longyearbyen on 4 March 2026).
    struct Row {
        const char* place;
        double latitude, longitude;
        int offset, year, month, day, kind;
        DWORD flags;
        double riseMinutes;  // -1: not checked
    };
    const Row rows[] = {
        // The sun stays above -18 degrees from the twilight's start on.
        {"Longyearbyen", 78.2167, 15.55, 60, 2026, 3, 4, RISESET_ASTRONOMICAL, RISESET_NO_SET, 60.8},
        {"Grytviken", -54.2806, -36.508, -120, 2026, 11, 12, RISESET_ASTRONOMICAL, RISESET_NO_SET, 23.8},
        // No astronomical night at all, and no sunrise at all.
        {"Kazan", 55.7499, 49.1263, 180, 2026, 5, 5, RISESET_ASTRONOMICAL, RISESET_ALWAYS_ABOVE, -1},
        {"Paris", 48.8667, 2.3333, 120, 2026, 6, 12, RISESET_ASTRONOMICAL, RISESET_ALWAYS_ABOVE, -1},
        {"Longyearbyen", 78.2167, 15.55, 120, 2027, 10, 27, RISESET_SUN, RISESET_ALWAYS_BELOW, -1},
    };
    for (const Row& r : rows) {
        const std::string name = PlaceAndDate(r.place, r.year, r.month, r.day);
        const CTimePoint local = LocalDate(r.year, r.month, r.day);
        DWORD flags[4];
        CRiseSetTimes times[4];
        ComputeSunTimesAt(local, r.offset, r.latitude, r.longitude, flags, times);
        EXPECT_EQ(flags[r.kind], r.flags) << name;
        DWORD riseFlags = 0, setFlags = 0;
        double riseDays = 0.0, setDays = 0.0;
        const CTimePoint rise =
            ComputeRiseSetAt(local, r.offset, r.latitude, r.longitude, r.kind, RISESET_RISE, &riseFlags, &riseDays);
        const CTimePoint set =
            ComputeRiseSetAt(local, r.offset, r.latitude, r.longitude, r.kind, RISESET_SET, &setFlags, &setDays);
        if (r.flags == RISESET_NO_SET) {
            // The day's band runs on to its end; the set is on no time of it.
            EXPECT_EQ(riseFlags, RISESET_NO_SET) << name;
            EXPECT_EQ(setFlags, RISESET_NO_SET | RISESET_NOT_ON_DATE) << name;
            EXPECT_EQ(set, LocalDate(r.year, r.month, r.day, 0, 0)) << name;
            EXPECT_TRUE(std::isnan(setDays)) << name;
            EXPECT_GE(riseDays, -0.5) << name;
            EXPECT_LE(riseDays, 1.5) << name;
            EXPECT_NEAR(MinutesOfDay(times[r.kind].rise), MinutesOfDay(rise), 1e-3) << name;
            EXPECT_GT(MinutesOfDay(times[r.kind].set), 1439.99) << name;
            if (r.riseMinutes >= 0.0) {
                EXPECT_NEAR(MinutesOfDay(rise), r.riseMinutes, 3.0) << name;
            }
        } else {
            EXPECT_EQ(riseFlags, r.flags) << name;
            EXPECT_EQ(setFlags, r.flags) << name;
            EXPECT_EQ(rise, set) << name;
        }
    }
}

TEST(RiseSet, DaysAtThePolarEdgesAgainstAnIndependentEphemeris)
{
    // Days on which the day's first estimate, on the declination of its
    // start, said the wrong thing: the first short sunrise after the polar
    // night (given as none), the first twilight's end after days of
    // twilight (given as twilight all night), a polar night's first day
    // (given as a sun that rises at noon and stays up). Times from the
    // standard solar formulas, sampled minute by minute, and agreeing with
    // a second ephemeris within a minute.
    struct Row {
        const char* place;
        double latitude, longitude;
        int offset, year, month, day, kind;
        DWORD flags;
        double rise, set;  // minutes after the local midnight; -1 none
    };
    const Row rows[] = {
        {"Tromso", 69.6351, 18.9920, 60, 2027, 1, 15, RISESET_SUN, 0, 692.7, 734.7},
        {"Tromso", 69.6351, 18.9920, 60, 2028, 11, 27, RISESET_SUN, RISESET_ALWAYS_BELOW, -1, -1},
        {"McMurdo", -77.7323, 166.8694, 720, 2028, 8, 18, RISESET_SUN, 0, 744.1, 810.7},
        {"Longyearbyen", 78.2167, 15.5500, 120, 2026, 9, 8, RISESET_CIVIL, 0, 62.2, 1438.1},
        {"Longyearbyen", 78.2167, 15.5500, 120, 2026, 10, 9, RISESET_ASTRONOMICAL, RISESET_NO_RISE, -1, 1432.8},
        {"Anchorage", 61.2181, -149.9003, -480, 2027, 8, 25, RISESET_ASTRONOMICAL, 0, 131.1, 113.4},
        // A night's end after midnight stays the day's twilight end.
        {"Reykjavik", 64.1500, -21.9500, 0, 2026, 4, 9, RISESET_ASTRONOMICAL, 0, 125.3, 52.5},
    };
    for (const Row& r : rows) {
        const std::string name = PlaceAndDate(r.place, r.year, r.month, r.day) + " kind " + std::to_string(r.kind);
        const CTimePoint local = LocalDate(r.year, r.month, r.day);
        DWORD flags[4];
        CRiseSetTimes times[4];
        for (auto& t : times)
            t.rise = t.set = local;
        ComputeSunTimesAt(local, r.offset, r.latitude, r.longitude, flags, times);
        EXPECT_EQ(flags[r.kind], r.flags) << name;
        const double want[2] = {r.rise, r.set};
        const CTimePoint got[2] = {times[r.kind].rise, times[r.kind].set};
        for (int event : {RISESET_RISE, RISESET_SET}) {
            DWORD f = 0;
            const CTimePoint t = ComputeRiseSetAt(local, r.offset, r.latitude, r.longitude, r.kind, event, &f);
            if (want[event] < 0.0) {
                EXPECT_EQ(t, LocalDate(r.year, r.month, r.day, 0, 0)) << name << " event " << event;
                continue;
            }
            EXPECT_EQ(f, r.flags) << name << " event " << event;
            EXPECT_NEAR(MinutesOfDay(t), want[event], 2.0) << name << " event " << event;
            EXPECT_NEAR(MinutesOfDay(got[event]), want[event], 2.0) << name << " event " << event;
        }
    }
}

TEST(RiseSet, MoonNearTheCircumpolarEdgeAgainstAnIndependentEphemeris)
{
    // The moon's declination moves by degrees a day, so that the estimate
    // on the declination of the day's start said "up all day" or "down all
    // day" on days the moon rises and sets. Times from a second ephemeris
    // (the upper limb at -0.5667 degrees, seen from the place).
    struct Row {
        const char* place;
        double latitude, longitude;
        int offset, year, month, day;
        double rise, set;  // minutes after the local midnight
    };
    const Row rows[] = {
        {"Tromso", 69.635, 18.992, 60, 2026, 1, 5, 943.0, 741.6},
        {"Tromso", 69.635, 18.992, 60, 2026, 2, 16, 575.8, 784.7},
        {"Murmansk", 68.97, 33.10, 180, 2027, 7, 12, 1181.0, 1210.4},
        {"Reykjavik", 64.15, -21.95, 0, 2027, 6, 20, 133.1, 156.6},
        {"McMurdo", -77.73, 166.87, 720, 2027, 4, 16, 1206.7, 1383.0},
        {"Longyearbyen", 78.2167, 15.55, 60, 2027, 7, 7, 261.2, 1411.4},
        {"Fairbanks", 64.84, -147.72, -540, 2027, 1, 7, 766.1, 806.8},
    };
    for (const Row& r : rows) {
        const std::string name = PlaceAndDate(r.place, r.year, r.month, r.day);
        const double want[2] = {r.rise, r.set};
        for (int event : {RISESET_RISE, RISESET_SET}) {
            DWORD flags = 0xFF;
            const CTimePoint t = ComputeRiseSetAt(LocalDate(r.year, r.month, r.day), r.offset, r.latitude,
                                                  r.longitude, RISESET_MOON, event, &flags);
            EXPECT_EQ(flags, 0u) << name << " event " << event;
            EXPECT_NEAR(MinutesOfDay(t), want[event], 2.0) << name << " event " << event;
        }
    }
}

TEST(RiseSet, SunsetEndsTheLightOfTheDaysSunrise)
{
    // Near the midnight sun the sun sets after midnight: the sunset given
    // with a date's sunrise is the one ending that light, on the next date,
    // not the date's own set after midnight, which ended the day before's.
    // It used to be given on both days (00:03 at Tromso on 16 and 17 May
    // 2026), and the day's own set was taken on the first day of sets
    // after the midnight sun. Times from the standard solar formulas,
    // sampled minute by minute; past 1440 they fall on the next date.
    struct Row {
        const char* place;
        double latitude, longitude;
        int offset, year, month, day;
        DWORD flags;
        double set;  // minutes after the date's midnight; -1 none
    };
    const Row rows[] = {
        {"Tromso", 69.6492, 18.9553, 120, 2026, 5, 15, 0, 1428.0},
        {"Tromso", 69.6492, 18.9553, 120, 2026, 5, 16, 0, 1443.0},
        {"Tromso", 69.6492, 18.9553, 120, 2026, 5, 17, 0, 1469.0},
        // It rises at 00:51 and stays up: no set ends that light.
        {"Tromso", 69.6492, 18.9553, 120, 2026, 5, 18, RISESET_NO_SET | RISESET_NOT_ON_DATE, -1.0},
        // Up all day, down at last at 00:37.
        {"Tromso", 69.6492, 18.9553, 120, 2026, 7, 25, RISESET_NO_RISE, 1477.0},
        {"Tromso", 69.6492, 18.9553, 120, 2026, 7, 26, 0, 1453.0},
        // Two sets on the date (00:13 and 23:59): the second ends its light.
        {"Tromso", 69.6492, 18.9553, 120, 2026, 7, 27, 0, 1439.0},
        {"Longyearbyen", 78.2232, 15.6267, 120, 2026, 4, 17, 0, 1452.0},
        {"Longyearbyen", 78.2232, 15.6267, 120, 2026, 4, 18, RISESET_NO_SET | RISESET_NOT_ON_DATE, -1.0},
        {"Longyearbyen", 78.2232, 15.6267, 120, 2026, 8, 24, RISESET_NO_RISE, 1469.0},
        {"Longyearbyen", 78.2232, 15.6267, 120, 2026, 8, 25, 0, 1436.0},
        {"McMurdo", -77.8419, 166.6863, 780, 2026, 2, 19, RISESET_NO_RISE, 1529.0},
        {"McMurdo", -77.8419, 166.6863, 780, 2026, 2, 20, 0, 1499.0},
        {"McMurdo", -77.8419, 166.6863, 780, 2026, 2, 24, 0, 1433.0},
        {"McMurdo", -77.8419, 166.6863, 780, 2026, 10, 22, 0, 1498.0},
        {"McMurdo", -77.8419, 166.6863, 780, 2026, 10, 23, RISESET_NO_SET | RISESET_NOT_ON_DATE, -1.0},
        {"Anadyr", 64.7337, 177.5089, 720, 2026, 6, 21, 0, 1383.0},
    };
    for (const Row& r : rows) {
        const std::string name = PlaceAndDate(r.place, r.year, r.month, r.day);
        const CTimePoint local = LocalDate(r.year, r.month, r.day);
        DWORD flags = 0xFF;
        double days = 0.0;
        const CTimePoint t =
            ComputeRiseSetAt(local, r.offset, r.latitude, r.longitude, RISESET_SUN, RISESET_SET_AFTER_RISE, &flags, &days);
        EXPECT_EQ(flags, r.flags) << name;
        if (r.set < 0.0) {
            EXPECT_EQ(t, LocalDate(r.year, r.month, r.day, 0, 0)) << name;
            continue;
        }
        EXPECT_TRUE(SameDate(t, local)) << name;
        EXPECT_NEAR(MinutesOfDay(t), std::fmod(r.set, 1440.0), 2.0) << name;
        EXPECT_NEAR(days * 1440.0, r.set, 2.0) << name;
    }

    // The date's own set, which the day-and-night strips draw, stays the
    // one on its clock.
    struct Own {
        int month, day;
        DWORD flags;
        double set;
    };
    const Own own[] = {{5, 17, 0, 3.0}, {5, 18, 0, 29.0}, {7, 25, RISESET_ALWAYS_ABOVE, -1.0}, {7, 26, 0, 37.0}};
    for (const Own& o : own) {
        const std::string name = PlaceAndDate("Tromso", 2026, o.month, o.day);
        DWORD flags = 0xFF;
        const CTimePoint t =
            ComputeRiseSetAt(LocalDate(2026, o.month, o.day), 120, 69.6492, 18.9553, RISESET_SUN, RISESET_SET, &flags);
        EXPECT_EQ(flags, o.flags) << name;
        if (o.set >= 0.0) {
            EXPECT_NEAR(MinutesOfDay(t), o.set, 2.0) << name;
        }
    }

    // Day after day through the first and last sets of the midnight sun,
    // each set is given once, with the sunrise before it.
    struct Span {
        const char* place;
        double latitude, longitude;
        int offset, year, month, day, count;
    };
    const Span spans[] = {
        {"Tromso", 69.6492, 18.9553, 120, 2026, 5, 10, 12},
        {"Tromso", 69.6492, 18.9553, 120, 2026, 7, 20, 17},
        {"McMurdo", -77.8419, 166.6863, 780, 2026, 2, 14, 14},
    };
    for (const Span& s : spans) {
        double last = -1e9;
        for (int i = 0; i < s.count; ++i) {
            const CTimePoint local = LocalDate(s.year, s.month, s.day) + CTimeInterval(i, 0, 0, 0, 0);
            const std::string name = PlaceAndDate(s.place, s.year, s.month, s.day + i);
            DWORD riseFlags = 0, setFlags = 0;
            double riseDays = 0.0, setDays = 0.0;
            ComputeRiseSetAt(local, s.offset, s.latitude, s.longitude, RISESET_SUN, RISESET_RISE, &riseFlags, &riseDays);
            ComputeRiseSetAt(local, s.offset, s.latitude, s.longitude, RISESET_SUN, RISESET_SET_AFTER_RISE, &setFlags, &setDays);
            if (setFlags & (RISESET_NO_SET | RISESET_ALWAYS_ABOVE))
                continue;
            const double at = i + setDays;
            EXPECT_GT(at - last, 0.5) << name;
            last = at;
            if (!(riseFlags & (RISESET_NO_RISE | RISESET_ALWAYS_ABOVE))) {
                EXPECT_LT(riseDays, setDays) << name;
                EXPECT_LT(setDays - riseDays, 1.0) << name;
            }
        }
    }
}

TEST(RiseSet, LondonInLateJuneHasNoAstronomicalNight)
{
    DWORD flags[4];
    CRiseSetTimes times[4];
    ComputeSunTimesAt(LocalDate(2024, 6, 25), 60, 51.5, -0.12, flags, times);
    EXPECT_EQ(flags[0], 0u);
    EXPECT_EQ(flags[1], 0u);
    EXPECT_EQ(flags[2], 0u);
    EXPECT_EQ(flags[3], RISESET_ALWAYS_ABOVE);
}

TEST(RiseSet, TransitsNearMidnight)
{
    // With a twelve-hour offset the sun transits near local midnight; in
    // February (equation of time about -14 minutes) just after it.
    const CTimePoint local = LocalDate(2024, 2, 11);
    DWORD flags = 0;
    const CTimePoint t = ComputeRiseSetAt(local, 720, 0.0, 0.0, RISESET_SUN, RISESET_TRANSIT, &flags);
    EXPECT_EQ(flags, 0u);
    EXPECT_TRUE(SameDate(t, local));
    EXPECT_NEAR(MinutesOfDay(t), 14.2, 1.0);

    // The moon transits about 50 minutes later each day. At longitude 0 on
    // 2024-01-24 it transits at 23:41 UT; the correction for the next one
    // comes out past 24 hours and is given as 00:30 on the same date.
    const CTimePoint before = ComputeRiseSetAt(LocalDate(2024, 1, 24), 0, 0.0, 0.0, RISESET_MOON, RISESET_TRANSIT, &flags);
    EXPECT_NEAR(MinutesOfDay(before), 23 * 60 + 40.8, 1.0);
    const CTimePoint wrapped = ComputeRiseSetAt(LocalDate(2024, 1, 25), 0, 0.0, 0.0, RISESET_MOON, RISESET_TRANSIT, &flags);
    EXPECT_TRUE(SameDate(wrapped, LocalDate(2024, 1, 25)));
    EXPECT_NEAR(MinutesOfDay(wrapped), 30.3, 1.0);
    // Its raw value is past a whole day.
    CTimePoint midnight = LocalDate(2024, 1, 25, 0, 0);
    const double T = midnight.GetJ2000Centuries();
    const double dT = DeltaT(T);
    const double Td = T + dT * 3.168808781402895e-10;
    double ra[3], dec[3], distance = 0.0;
    for (int i = 0; i < 3; ++i) {
        double lon, lat, dist;
        ComputeMoonPosition(Td + (i - 1) / 36525.0, &lon, &lat, &dist);
        EclipticToEquatorial(lon, lat, MeanObliquity(Td), &ra[i], &dec[i]);
        if (i == 1)
            distance = dist;
    }
    const double h0 = MoonRiseAltitude(distance);
    double rise, transit, set;
    IterateRiseTransitSet(T, dT, ra, dec, &h0, 1, 0.0, 0.0, &rise, &transit, &set, &flags);
    EXPECT_GT(transit * RAD_TO_HOURS, 24.0);
    EXPECT_NEAR((transit * RAD_TO_HOURS - 24.0) * 60.0, MinutesOfDay(wrapped), 0.01);
}

TEST(RiseSet, IterationAlwaysEnds)
{
    // Latitudes where the sun only grazes the altitude make sin H nearly 0.
    for (double lat = 60.0; lat <= 75.0; lat += 0.01) {
        DWORD flags[4];
        CRiseSetTimes times[4];
        ComputeSunTimesAt(LocalDate(2024, 6, 21), 120, lat, 25.0, flags, times);
        for (int event = 0; event < 3; ++event) {
            DWORD f = 0;
            const CTimePoint t = ComputeRiseSetAt(LocalDate(2024, 6, 21), 120, lat, 25.0, RISESET_SUN, event, &f);
            EXPECT_TRUE(SameDate(t, LocalDate(2024, 6, 21))) << lat;
        }
    }
    // Positions that are not numbers end at once with no event.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double ra[3] = {nan, nan, nan}, dec[3] = {nan, nan, nan};
    const double h0 = SUN_RISE_ALTITUDE;
    double rise, transit, set;
    DWORD flags = 0;
    IterateRiseTransitSet(0.0, 60.0, ra, dec, &h0, 1, 0.0, 0.5, &rise, &transit, &set, &flags);
    EXPECT_EQ(flags, RISESET_ALWAYS_BELOW);

    // A place that is not a number, or an unknown kind: the date at 00:00.
    const CTimePoint local = LocalDate(2024, 3, 1);
    EXPECT_EQ(ComputeRiseSetAt(local, 0, nan, 10.0, RISESET_SUN, RISESET_RISE, &flags), LocalDate(2024, 3, 1, 0, 0));
    EXPECT_EQ(ComputeRiseSetAt(local, 0, 10.0, nan, RISESET_MOON, RISESET_TRANSIT, &flags), LocalDate(2024, 3, 1, 0, 0));
    EXPECT_EQ(ComputeRiseSetAt(local, 0, 10.0, 10.0, 7, RISESET_RISE, &flags), LocalDate(2024, 3, 1, 0, 0));
    EXPECT_EQ(flags, RISESET_ALWAYS_BELOW);
}

namespace {

// A zone with a fixed offset and no daylight saving time.
CTimeZone FixedZone(int minutesEast)
{
    CTimeZone z;
    z.m_nBias = minutesEast;
    return z;
}

const RiseSetRow& Row(const char* city, int year)
{
    for (const auto& r : kReference) {
        if (std::string(r.city) == city && r.year == year)
            return r;
    }
    ADD_FAILURE() << city;
    return kReference[0];
}

}  // namespace

TEST(SiteTimeAstronomy, EventsOnTheSitesLocalDate)
{
    const RiseSetRow& r = Row("Tokyo", 2010);  // 2010-04-10, UTC+9
    CTimeZone tokyo = FixedZone(r.offset);
    // Early in the local day (still the day before in UTC), midday, and late.
    for (int hour : {1, 12, 23}) {
        CSiteTime site;
        site.Set(LocalDate(r.year, r.month, r.day, hour) - CTimeInterval(0, 0, r.offset, 0, 0), &tokyo,
                 r.latitude, r.longitude);
        DWORD flags = 0xFF;
        const CTimePoint rise = site.ComputeRiseSet(RISESET_SUN, RISESET_RISE, &flags);
        EXPECT_EQ(flags, 0u);
        EXPECT_TRUE(SameDate(rise, LocalDate(r.year, r.month, r.day))) << hour;
        EXPECT_NEAR(MinutesOfDay(rise), r.sunrise, 1.0) << hour;
        EXPECT_NEAR(MinutesOfDay(site.ComputeRiseSet(RISESET_MOON, RISESET_SET, &flags)), r.moonset, 3.0);

        DWORD four[4];
        CRiseSetTimes times[4];
        site.ComputeSunTimes(four, times);
        EXPECT_EQ(four[0], 0u);
        EXPECT_NEAR(MinutesOfDay(times[0].set), r.sunset, 1.0) << hour;
    }
}

TEST(SiteTimeAstronomy, WithoutAZoneTheDateIsUtc)
{
    const RiseSetRow& r = Row("London", 1995);  // winter, UTC
    CSiteTime site;
    site.SetUTCTime(LocalDate(r.year, r.month, r.day, 18));
    site.SetPosition(r.latitude, r.longitude);
    DWORD flags = 0;
    EXPECT_NEAR(MinutesOfDay(site.ComputeRiseSet(RISESET_SUN, RISESET_TRANSIT, &flags)), r.transit, 1.0);
}

TEST(SiteTimeAstronomy, MoonInfo)
{
    // 2000-01-10 12:00 UTC, between the new moon of January 6 and the full
    // moon of January 21.
    CSiteTime site;
    site.SetUTCTime(LocalDate(2000, 1, 10, 12));
    const CMoonInfo info = site.GetMoonInfo();
    EXPECT_EQ(info.valid, 1);
    EXPECT_DOUBLE_EQ(info.julianDay, 2451554.0);
    EXPECT_NEAR(info.phaseDates[0], 2451550.2597, 10.0 / 1440);
    EXPECT_NEAR(info.phaseDates[2], 2451564.6944, 10.0 / 1440);
    EXPECT_LT(info.phaseDates[0], info.phaseDates[1]);
    EXPECT_LT(info.phaseDates[3], info.phaseDates[4]);
    // About three and a half days old, a crescent.
    EXPECT_NEAR(info.age, 3.75, 0.5);
    // The age counts from the new moon shown; the phase, from the moon's
    // place, agrees with it to a few hours.
    EXPECT_NEAR(info.age, info.julianDay - info.phaseDates[0], 1.0 / 1440);
    EXPECT_NEAR(info.phase, info.age / 29.53058868, 0.02);
    EXPECT_GT(info.illuminatedFraction, 0.05);
    EXPECT_LT(info.illuminatedFraction, 0.25);

    double fraction, age, distance, diameter, sunDistance, sunDiameter;
    EXPECT_DOUBLE_EQ(CSiteTime::ComputeMoonPhase(info.julianDay, &fraction, &age, &distance, &diameter,
                                                 &sunDistance, &sunDiameter),
                     info.phase);
    EXPECT_DOUBLE_EQ(distance, info.distance);
    double dates[5];
    CSiteTime::FindMoonPhases(info.julianDay + 0.5, dates);
    EXPECT_DOUBLE_EQ(dates[4], info.phaseDates[4]);
}
