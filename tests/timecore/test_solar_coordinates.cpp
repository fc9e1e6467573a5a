#include <cmath>

#include <gtest/gtest.h>

#include "timecore/AstroConstants.h"
#include "timecore/AstroFoundations.h"
#include "timecore/SolarCoordinates.h"

namespace {

TEST(SolarCoordinates, NearTheSolstice)
{
    // 2000-06-21 12:00 UT: the sun near its northern extreme.
    const SolarCoordinates sun = ComputeSolarCoordinates(2451717.0);
    EXPECT_NEAR(sun.declination, 23.44, 0.05);
    EXPECT_NEAR(sun.rightAscension, 90.0, 1.0);
    EXPECT_NEAR(sun.radiusVector, 1.0163, 0.0005);
    // The sun crosses Greenwich about 1.7 minutes after 12:00 UT then, so
    // at noon it still stands about 0.43 degrees east.
    EXPECT_NEAR(SubSolarLongitude(2451717.0, sun), 0.43, 0.1);
    const SolarCoordinates far = ComputeSolarCoordinates(2451545.0 + 36525.0 * 150.0);
    EXPECT_DOUBLE_EQ(far.obliquity, 23.43929111111111);
}

// The shading's sun and sidereal time keep close to the fuller ones the
// rise and set times use, over the years a map is shown for.
TEST(SolarCoordinates, AgreesWithTheFullerSun)
{
    for (double jd = 2415020.0; jd < 2488070.0; jd += 1234.567) {
        SCOPED_TRACE(jd);
        const double T = (jd - 2451545.0) / 36525.0;
        const double Tdyn = T + DeltaT(T) / (86400.0 * 36525.0);
        double ra = 0, dec = 0;
        ComputeSunPosition(Tdyn, MeanObliquity(Tdyn), &ra, &dec);
        const SolarCoordinates sun = ComputeSolarCoordinates(jd);
        EXPECT_NEAR(sun.declination, dec * RAD_TO_DEG, 0.02);
        EXPECT_NEAR(std::remainder(sun.rightAscension - ra * RAD_TO_DEG, 360.0), 0.0, 0.02);
        const double hours = GreenwichSiderealHours1900(jd);
        EXPECT_NEAR(std::remainder(hours - GreenwichSiderealTime(T) * RAD_TO_HOURS, 24.0), 0.0, 1e-4);
        const double overhead = SubSolarLongitude(jd, sun);
        EXPECT_GE(overhead, -180.0);
        EXPECT_LE(overhead, 180.0);
    }
}

}  // namespace
