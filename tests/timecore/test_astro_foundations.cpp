// Delta T, obliquity, sidereal time, coordinate conversion and the angle
// helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "timecore/AstroConstants.h"
#include "timecore/AstroFoundations.h"

namespace {

double CenturiesOfYear(double year)
{
    return (year - 2000.0) / 100.0;
}

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

}  // namespace

TEST(DeltaT, KnownYears)
{
    struct Case {
        double year, seconds;
    };
    const Case cases[] = {
        // The table, at its documented rows.
        {1620, 124.0}, {1640, 62.0}, {1700, 9.0}, {1800, 13.7}, {1880, -5.4}, {1900, -2.7},
        {1920, 21.2}, {1960, 33.1}, {1980, 50.5}, {1990, 56.9}, {1992, 58.0},
        // Linear between two rows; the observed values of the present era.
        {1999, 63.4}, {2000, 63.8}, {2010, 66.1}, {2020, 69.4}, {2025, 69.15}, {2026, 69.1},
        // The polynomial before the table, and the long-term parabola well after it.
        {1000, 1625.6}, {2200, -20.0 + 32.0 * 3.8 * 3.8},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(DeltaT(CenturiesOfYear(c.year)), c.seconds, 1e-9) << c.year;
    }
    // Halfway between 1960 (33.1 s) and 1962 lies the mean of the two rows.
    const double mid = DeltaT(CenturiesOfYear(1961));
    EXPECT_NEAR(mid, 0.5 * (DeltaT(CenturiesOfYear(1960)) + DeltaT(CenturiesOfYear(1962))), 1e-9);
    // Past the table's last row the value runs on without a step, and slowly.
    EXPECT_NEAR(DeltaT(CenturiesOfYear(2026.0001)), 69.1, 0.01);
    for (double y = 2026; y < 2160; y += 0.5) {
        const double step = DeltaT(CenturiesOfYear(y + 0.5)) - DeltaT(CenturiesOfYear(y));
        EXPECT_GT(step, 0.0) << y;
        EXPECT_LT(step, 2.5) << y;
    }
    EXPECT_NEAR(DeltaT(CenturiesOfYear(1619.999)), 50.6 + 67.5 * -3.8 + 22.5 * 3.8 * 3.8, 0.01);
    EXPECT_NEAR(DeltaT(CenturiesOfYear(900)), 2715.6 + 573.36 * -11 + 46.5 * 121, 1e-9);
}

TEST(DeltaT, TableStaysWithinItsExtremes)
{
    for (double y = 1620; y <= 1992; y += 0.25) {
        const double v = DeltaT(CenturiesOfYear(y));
        EXPECT_GE(v, -6.4 - 1e-9) << y;
        EXPECT_LE(v, 124.0 + 1e-9) << y;
    }
}

TEST(EvaluatePolynomial, Horner)
{
    const double c[] = {1.0, 2.0, 3.0};
    EXPECT_DOUBLE_EQ(EvaluatePolynomial(c, 2, 2.0), 17.0);
    EXPECT_DOUBLE_EQ(EvaluatePolynomial(c, 0, 5.0), 1.0);
    EXPECT_DOUBLE_EQ(EvaluatePolynomial(c, 1, -1.0), -1.0);
}

TEST(MeanObliquity, Laskar)
{
    EXPECT_NEAR(MeanObliquity(0.0), 84381.448 * ARCSEC_TO_RAD, 1e-15);
    EXPECT_NEAR(MeanObliquity(0.0) * RAD_TO_DEG, 23.4392911, 1e-7);
    // 1987 April 10: 23 26' 27.407" (Meeus, example 22.a).
    EXPECT_NEAR(MeanObliquity(-0.127296372348) * RAD_TO_DEG * 3600.0, 23 * 3600.0 + 26 * 60.0 + 27.407, 0.001);
}

TEST(GreenwichSiderealTime, KnownInstants)
{
    EXPECT_NEAR(GreenwichSiderealTime(0.0), 280.46061837 * DEG_TO_RAD, 1e-12);
    // 1987 April 10, 0h UT: 13h 10m 46.3668s (Meeus, example 12.a).
    EXPECT_NEAR(GreenwichSiderealTime(-0.127296372348) * RAD_TO_HOURS,
                13.0 + 10.0 / 60.0 + 46.3668 / 3600.0, 1e-6);
    for (double T : {-3.0, -0.5, 0.3, 1.7}) {
        const double v = GreenwichSiderealTime(T);
        EXPECT_GE(v, 0.0);
        EXPECT_LE(v, TWO_PI);
    }
}

TEST(EclipticToEquatorial, Pollux)
{
    // Meeus, example 13.a.
    double ra, dec;
    EclipticToEquatorial(113.215630 * DEG_TO_RAD, 6.684170 * DEG_TO_RAD, 23.4392911 * DEG_TO_RAD, &ra, &dec);
    EXPECT_NEAR(ra * RAD_TO_DEG, 116.328942, 1e-6);
    EXPECT_NEAR(dec * RAD_TO_DEG, 28.026183, 1e-6);
    // A point just below the equinox gets a right ascension near 2 pi, not negative.
    EclipticToEquatorial(-0.01, 0.0, 23.44 * DEG_TO_RAD, &ra, &dec);
    EXPECT_GT(ra, 6.2);
    EXPECT_LT(ra, TWO_PI);
}

TEST(AngleHelpers, Reductions)
{
    const double pi = TWO_PI / 2;
    EXPECT_DOUBLE_EQ(ReduceAngleSigned(pi), -pi);
    EXPECT_DOUBLE_EQ(ReduceAngle(-0.1), TWO_PI - 0.1);
    EXPECT_DOUBLE_EQ(ReduceAngle(TWO_PI + 1.0), 1.0);
    EXPECT_NEAR(ReduceAngleSigned(3 * pi / 2), -pi / 2, 1e-15);
    EXPECT_NEAR(ReduceAngleSigned(-3 * pi / 2), pi / 2, 1e-15);
    // Non-finite input gives NaN and returns (nothing loops).
    EXPECT_TRUE(std::isnan(ReduceAngle(kInf)));
    EXPECT_TRUE(std::isnan(ReduceAngleSigned(kNaN)));
}

TEST(AngleHelpers, WrapToRange)
{
    struct Case {
        double in, low, high, out;
    };
    const Case cases[] = {
        {1.0, 0.0, 1.0, 1.0},   {-0.25, 0.0, 1.0, 0.75}, {0.0, 0.0, 1.0, 0.0},
        {2.5, 0.0, 1.0, 0.5},   {-3.5, 0.0, 1.0, 0.5},   {370.0, 0.0, 360.0, 10.0},
        {-190.0, -180.0, 180.0, 170.0},
    };
    for (const auto& c : cases) {
        double x = c.in;
        EXPECT_TRUE(WrapToRange(&x, c.low, c.high)) << c.in;
        EXPECT_NEAR(x, c.out, 1e-12) << c.in;
    }
    // Huge values come back into the range at once.
    for (double huge : {1e300, -1e300, 4.5e15, -7e20}) {
        double x = huge;
        EXPECT_TRUE(WrapToRange(&x, 0.0, 1.0)) << huge;
        EXPECT_GE(x, 0.0);
        EXPECT_LE(x, 1.0);
    }
    // Refused: non-finite values and empty or reversed ranges.
    const Case refused[] = {
        {kInf, 0.0, 1.0, kInf}, {-kInf, 0.0, 1.0, -kInf}, {0.5, 1.0, 1.0, 0.5}, {0.5, 1.0, 0.0, 0.5},
        {0.5, 0.0, kInf, 0.5},  {0.5, kNaN, 1.0, 0.5},
    };
    for (const auto& c : refused) {
        double x = c.in;
        EXPECT_FALSE(WrapToRange(&x, c.low, c.high)) << c.in << " " << c.low << " " << c.high;
        EXPECT_EQ(x, c.out);
    }
    double x = kNaN;
    EXPECT_FALSE(WrapToRange(&x, 0.0, 1.0));
    EXPECT_TRUE(std::isnan(x));
}

TEST(AngleHelpers, Interpolate3)
{
    EXPECT_DOUBLE_EQ(Interpolate3(1.0, 7.0, -2.0, 0.0), 7.0);
    // On a straight line the value is the linear one.
    EXPECT_NEAR(Interpolate3(1.0, 3.0, 5.0, 0.25), 3.5, 1e-15);
    EXPECT_NEAR(Interpolate3(1.0, 3.0, 5.0, -1.0), 1.0, 1e-15);
    // Meeus, example 3.a.
    EXPECT_NEAR(Interpolate3(0.884226, 0.877366, 0.870531, 0.18125), 0.876125, 1e-6);
}

TEST(SunPosition, Solstices)
{
    // The sun near the June solstice of 2024 (June 20, 20:51 UTC) and the
    // December one (December 21, 09:20 UTC).
    struct Case {
        double T, ra, dec;
    };
    const double june = (2460482.369 - 2451545.0) / 36525.0;
    const double december = (2460665.889 - 2451545.0) / 36525.0;
    const Case cases[] = {{june, 90.0, 23.4362}, {december, 270.0, -23.4362}};
    for (const auto& c : cases) {
        double ra, dec;
        ComputeSunPosition(c.T, MeanObliquity(c.T), &ra, &dec);
        // Without nutation and aberration the true place differs by less than 0.01 deg.
        EXPECT_NEAR(ra * RAD_TO_DEG, c.ra, 0.03);
        EXPECT_NEAR(dec * RAD_TO_DEG, c.dec, 0.003);
    }
}
