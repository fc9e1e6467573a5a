/*
 * Finds the sun's position for a Julian day from mean orbital elements, Kepler's equation and a
 * turn from the ecliptic to the equator. SubSolarLongitude sets the right ascension against
 * sidereal time, so its sun must come from the same jd. Angles are in degrees, sidereal time in
 * hours.
 */
#include "timecore/SolarCoordinates.h"

#include <cmath>

#include "timecore/AstroConstants.h"
#include "timecore/AstroFoundations.h"

namespace {

// Rounding down brings negative angles into range too: -30 becomes 330.
double Reduce360(double x) { return x - std::floor(x / 360.0) * 360.0; }

constexpr double kLaskarConstantDegrees = 23.43929111111111;
constexpr int kKeplerRounds = 50;

}  // namespace

SolarCoordinates ComputeSolarCoordinates(double jd, bool apparent)
{
    SolarCoordinates sun;
    const double T = (jd - 2415020.0) * (1.0 / 36525.0);
    const double L0 = Reduce360(279.69668 + 36000.76892 * T + 0.0003025 * T * T);
    const double M = Reduce360(358.47583 + 35999.04975 * T - 0.00015 * T * T - 0.0000033 * T * T * T);
    const double e = 0.01675104 - 0.0000418 * T - 0.000000126 * T * T;

    // Kepler's equation by Newton's method; capped, the last value stands.
    const double m = M * DEG_TO_RAD;
    double E = m;
    for (int i = 0; i < kKeplerRounds; ++i) {
        const double d = E - e * std::sin(E) - m;
        E -= d / (1.0 - e * std::cos(E));
        // Written as a negation so that a NaN also ends the loop.
        if (!(std::fabs(d) > 1e-6))
            break;
    }
    const double v = Reduce360(2.0 * std::atan(std::sqrt((1.0 + e) / (1.0 - e)) * std::tan(E / 2.0)) *
                               RAD_TO_DEG);
    double lambda = v + L0 - M;
    sun.radiusVector = 1.0000002 * (1.0 - e * e) / (1.0 + e * std::cos(v * DEG_TO_RAD));

    // U counts units of 10000 years from J2000. Beyond one unit either way the constant replaces
    // the polynomial.
    const double U = (jd - 2451545.0) / (36525.0 * 100.0);
    double eps = std::fabs(U) < 1.0 ? MeanObliquity(U * 100.0) * RAD_TO_DEG : kLaskarConstantDegrees;
    if (apparent) {
        const double omega = Reduce360(259.18 - 1934.142 * T) * DEG_TO_RAD;
        lambda = lambda - 0.00569 - 0.00479 * std::sin(omega);
        eps += 0.00256 * std::cos(omega);
    }
    const double l = lambda * DEG_TO_RAD;
    const double ep = eps * DEG_TO_RAD;
    // atan2 keeps the quadrant, which a plain arctangent of the quotient would lose.
    sun.rightAscension = Reduce360(std::atan2(std::cos(ep) * std::sin(l), std::cos(l)) * RAD_TO_DEG);
    sun.declination = std::asin(std::sin(ep) * std::sin(l)) * RAD_TO_DEG;
    sun.trueLongitude = lambda;
    sun.obliquity = eps;
    return sun;
}

double GreenwichSiderealHours1900(double jd)
{
    // J0 is the midnight that begins the UT day: 2451545.0 is a noon, so J0 is 2451544.5 and UT is
    // 12.
    const double J0 = std::floor(jd + 0.5) - 0.5;
    const double T0 = (J0 - 2415020.0) * (1.0 / 36525.0);
    const double UT = 24.0 * (jd + 0.5 - std::floor(jd + 0.5));
    const double gst = 1.002737908 * UT + 6.6460656 + 2400.051262 * T0 + 0.00002581 * T0 * T0;
    return gst - std::floor(gst / 24.0) * 24.0;
}

double SubSolarLongitude(double jd, const SolarCoordinates& sun)
{
    // Both terms lie within one turn, so a single correction suffices: 10 degrees at 20 hours
    // gives -290, then 70.
    double L = sun.rightAscension - 15.0 * GreenwichSiderealHours1900(jd);
    if (L > 180.0)
        L -= 360.0;
    else if (L < -180.0)
        L += 360.0;
    return L;
}
