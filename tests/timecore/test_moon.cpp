// The moon's position, its phase and the dates of its lunations.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "timecore/AstroConstants.h"
#include "timecore/MoonPhase.h"
#include "timecore/MoonPosition.h"
#include "timecore/SiteTime.h"

namespace {

struct PhaseRow {
    double query, dates[5];
};
const PhaseRow kPhaseReference[] = {
#define ASTRO_REFERENCE_PHASES
#include "tests/timecore/data/astro_reference.inc"
#undef ASTRO_REFERENCE_PHASES
};

constexpr double kMinute = 1.0 / 1440.0;  // in days

// Fills the phase quantities of one Julian day.
struct Phase {
    double phase, fraction, age, distance, diameter, sunDistance, sunDiameter;
    explicit Phase(double jd)
    {
        phase = ComputeMoonPhaseAt(jd, &fraction, &age, &distance, &diameter, &sunDistance, &sunDiameter);
    }
};

}  // namespace

TEST(MoonPosition, KnownPosition)
{
    // 1992 April 12, 0h TD (Meeus, example 47.a), without nutation.
    double lon, lat, dist;
    ComputeMoonPosition(-0.077221081451, &lon, &lat, &dist);
    EXPECT_NEAR(lon * RAD_TO_DEG, 133.162655, 1e-4);
    EXPECT_NEAR(lat * RAD_TO_DEG, -3.229126, 1e-4);
    EXPECT_NEAR(dist, 368409.7, 0.5);
}

TEST(MoonPosition, LongitudeIsNeverNegative)
{
    // A month in small steps covers the wrap at longitude 0.
    for (double d = 0; d < 30; d += 0.05) {
        double lon, lat, dist;
        ComputeMoonPosition(d / 36525.0, &lon, &lat, &dist);
        EXPECT_GE(lon, 0.0) << d;
        EXPECT_LT(lon, TWO_PI + 0.2) << d;
        EXPECT_LT(std::fabs(lat), 5.4 * DEG_TO_RAD) << d;
        EXPECT_GT(dist, 356000.0) << d;
        EXPECT_LT(dist, 407000.0) << d;
    }
}

TEST(MoonPosition, RiseAltitudeFromParallax)
{
    // At the mean distance: parallax 0.949238 deg, h0 0.12387 deg by the
    // formula; the worked figure of 0.1238 lies within the same tolerance.
    EXPECT_NEAR(std::asin(6378.14 / 385000.56) * RAD_TO_DEG, 0.949238, 2e-4);
    EXPECT_NEAR(MoonRiseAltitude(385000.56) * RAD_TO_DEG, 0.12387, 2e-4);
    EXPECT_NEAR(MoonRiseAltitude(385000.56) * RAD_TO_DEG, 0.1238, 2e-4);
}

TEST(SolveKepler, Cases)
{
    // Without eccentricity the anomaly comes back in radians after one round.
    EXPECT_DOUBLE_EQ(SolveKepler(57.0, 0.0), 57.0 * DEG_TO_RAD);
    for (double M : {5.0, 90.0, 200.0, 359.0}) {
        for (double e : {0.016718, 0.1, 0.9}) {
            const double E = SolveKepler(M, e);
            EXPECT_NEAR(E - e * std::sin(E), M * DEG_TO_RAD, 1e-6) << M << " " << e;
        }
    }
    // Hostile input ends with a defined value.
    EXPECT_TRUE(std::isnan(SolveKepler(std::numeric_limits<double>::quiet_NaN(), 0.1)));
    EXPECT_TRUE(std::isfinite(SolveKepler(10.0, 1.0)));
    EXPECT_TRUE(std::isfinite(SolveKepler(170.0, 25.0)));
}

TEST(MoonPhase, NewAndFullMoonOfJanuary2000)
{
    // New moon 2000-01-06 18:14 UT, full moon 2000-01-21 04:40 UT.
    const double newMoon = 2451550.2597, fullMoon = 2451564.6944;
    double dates[5];
    FindMoonPhasesAt(2451554.5, dates);  // 2000-01-10
    EXPECT_NEAR(dates[0], newMoon, 10 * kMinute);
    EXPECT_NEAR(dates[2], fullMoon, 10 * kMinute);
    // Asked on the day of the new moon itself (the mean phase picks the lunation).
    FindMoonPhasesAt(2451550.5, dates);
    EXPECT_NEAR(dates[0], newMoon, 10 * kMinute);

    const Phase atNew(newMoon);
    EXPECT_LT(std::min(atNew.phase, 1.0 - atNew.phase), 0.02);
    EXPECT_LT(atNew.fraction, 0.01);
    EXPECT_LT(std::min(atNew.age, 29.53058868 - atNew.age), 0.6);
    const Phase atFull(fullMoon);
    EXPECT_NEAR(atFull.phase, 0.5, 0.02);
    EXPECT_GT(atFull.fraction, 0.99);
    EXPECT_NEAR(atFull.age, 29.53058868 / 2, 0.6);
}

TEST(MoonPhase, QuantitiesStayInTheirRanges)
{
    for (double jd = 2451545.0; jd < 2451545.0 + 400; jd += 1.7) {
        const Phase p(jd);
        EXPECT_GE(p.phase, 0.0);
        EXPECT_LT(p.phase, 1.0);
        EXPECT_GE(p.fraction, 0.0);
        EXPECT_LE(p.fraction, 1.0);
        EXPECT_NEAR(p.age, 29.53058868 * p.phase, 1e-9);
        EXPECT_GT(p.distance, 350000.0);
        EXPECT_LT(p.distance, 410000.0);
        EXPECT_NEAR(p.diameter, 0.5181 * 384401.0 / p.distance, 1e-12);
        EXPECT_GT(p.sunDistance, 147.0e6);
        EXPECT_LT(p.sunDistance, 152.2e6);
        EXPECT_NEAR(p.sunDiameter, 0.533128 * 149598500.0 / p.sunDistance * 1.0, 1e-9);
    }
}

TEST(MoonPhase, PhaseDatesAgainstTheReference)
{
    for (const auto& row : kPhaseReference) {
        double dates[5];
        FindMoonPhasesAt(row.query, dates);
        for (int i = 0; i < 5; ++i) {
            // The lunation series is truncated: a minute and a half in the
            // present years, a little more in others.
            const bool present = row.dates[i] >= 2460676.5 && row.dates[i] < 2461771.5;
            EXPECT_NEAR(dates[i], row.dates[i], (present ? 1.5 : 2.0) * kMinute) << row.query << " phase " << i;
        }
        // The asked instant lies inside the lunation.
        EXPECT_LE(dates[0], row.query);
        EXPECT_LT(row.query, dates[4]);
    }
}

TEST(MoonPhase, MeanAndTruePhasesAgree)
{
    for (double k : {-1200.0, 0.0, 1236.0, 1500.0}) {
        const double mean = MeanLunarPhase(2415020.0 + k * 29.53058868, k);
        EXPECT_NEAR(TrueLunarPhase(k, 0.0), mean, 0.6) << k;
        // A phase between the four named ones gets no correction.
        EXPECT_NEAR(TrueLunarPhase(k, 0.1) - TrueLunarPhase(k, 0.0), 0.1 * 29.53, 0.6) << k;
    }
    double dates[5];
    FindMoonPhasesAt(std::numeric_limits<double>::quiet_NaN(), dates);
    EXPECT_TRUE(std::isnan(dates[0]));
}

TEST(MoonPhase, ReferenceCoversThePresentYears)
{
    int present = 0;
    for (const auto& row : kPhaseReference)
        for (double d : row.dates)
            present += d >= 2460676.5 && d < 2461771.5;  // 2025-01-01 .. 2028-01-01
    EXPECT_GE(present, 25);
}

TEST(MoonInfo, AgeIsTheTimeSinceTheShownNewMoon)
{
    // Every six hours over more than a year, which passes many new moons
    // where the mean and the true lunation part.
    CSiteTime site;
    for (double jd = 2461041.5; jd < 2461041.5 + 420; jd += 0.25) {
        CTimePoint t;
        t.SetJulianDay(jd);
        site.SetUTCTime(t);
        const CMoonInfo info = site.GetMoonInfo();
        ASSERT_LE(info.phaseDates[0], info.julianDay) << jd;
        ASSERT_GT(info.phaseDates[4], info.julianDay) << jd;
        // Whole minutes, from the minute of each instant as shown.
        EXPECT_NEAR(info.age, info.julianDay - info.phaseDates[0], 1.0 / 1440) << jd;
        CTimePoint newMoon;
        newMoon.SetJulianDay(info.phaseDates[0]);
        const SYSTEMTIME shown = newMoon.GetAsSystemTime();
        const int64_t minutes = std::llround(info.age * 1440.0);
        EXPECT_NEAR(info.age * 1440.0, static_cast<double>(minutes), 1e-6) << jd;
        const CTimePoint back = t - CTimeInterval(0, 0, static_cast<int>(minutes), 0, 0);
        const SYSTEMTIME atAge = back.GetAsSystemTime();
        EXPECT_EQ(atAge.wDay, shown.wDay) << jd;
        EXPECT_EQ(atAge.wHour, shown.wHour) << jd;
        EXPECT_EQ(atAge.wMinute, shown.wMinute) << jd;
        EXPECT_LT(info.age, 29.9) << jd;
    }
}
