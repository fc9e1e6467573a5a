/*
 * Evaluates the moon's position for one instant as a long sum of sines and cosines.
 * ComputeMoonPosition reduces five fundamental angles, combines them by the integer multiples in
 * each table row, and adds a few extra terms before converting to radians. MoonRiseAltitude is a
 * separate step that needs only a distance such as the one computed there. Nothing is kept between
 * calls; the tables are constant.
 */
#include "timecore/MoonPosition.h"

#include <cmath>

#include "timecore/AstroConstants.h"
#include "timecore/AstroFoundations.h"

namespace {

// The first four fields multiply D, M, Mp and F to form the row's angle; lon goes with its sine
// and dist with its cosine.
struct LonDistTerm {
    int d, m, mp, f;
    int lon;   // 1e-6 degree
    int dist;  // 1e-3 km
};
struct LatTerm {
    int d, m, mp, f;
    int lat;  // 1e-6 degree
};

const LonDistTerm kTable47A[] = {
#include "resources/tables/moon47a.inc"
};
const LatTerm kTable47B[] = {
#include "resources/tables/moon47b.inc"
};
// The rows come from included files, so a lost or extra one stops the build instead of shifting
// the position unnoticed.
static_assert(sizeof(kTable47A) / sizeof(kTable47A[0]) == 60, "table 47.A rows");
static_assert(sizeof(kTable47B) / sizeof(kTable47B[0]) == 60, "table 47.B rows");

// A polynomial in T, in degrees, reduced to 0..2 pi radians.
double Argument(double c0, double c1, double c2, double c3, double c4, double T)
{
    const double deg = c0 + T * (c1 + T * (c2 + T * (c3 + T * c4)));
    return ReduceAngle(deg * DEG_TO_RAD);
}

// The eccentricity factor of a term with the sun's anomaly multiple m.
double EFactor(int m, double E, double E2)
{
    const int a = m < 0 ? -m : m;
    // The sign of m does not matter: -2 gives E2 just as 2 does, and rows without the sun's
    // anomaly stay unscaled.
    return a == 1 ? E : (a == 2 ? E2 : 1.0);
}

}  // namespace

void ComputeMoonPosition(double T, double* longitude, double* latitude, double* distance)
{
    const double Lp = Argument(218.3164591, 481267.88134236, -0.0013268, 1.0 / 538841.0, -1.0 / 65194000.0, T);
    const double D = Argument(297.8502042, 445267.1115168, -0.00163, 1.0 / 545868.0, -1.0 / 113065000.0, T);
    const double M = Argument(357.5291092, 35999.0502909, -0.0001536, 1.0 / 24490000.0, 0.0, T);
    const double Mp = Argument(134.9634114, 477198.8676313, 0.008997, 1.0 / 69699.0, -1.0 / 14712000.0, T);
    const double F = Argument(93.2720993, 483202.0175273, -0.0034029, -1.0 / 3526000.0, 1.0 / 863310000.0, T);

    // These three are left unreduced, since only their sines are used.
    const double A1 = (119.75 + 131.849 * T) * DEG_TO_RAD;
    const double A2 = (53.09 + 479264.29 * T) * DEG_TO_RAD;
    const double A3 = (313.45 + 481266.484 * T) * DEG_TO_RAD;
    const double E = 1.0 - 0.002516 * T - 0.0000074 * T * T;
    const double E2 = E * E;

    double sumL = 0.0, sumR = 0.0, sumB = 0.0;
    for (const auto& t : kTable47A) {
        const double arg = t.d * D + t.m * M + t.mp * Mp + t.f * F;
        const double e = EFactor(t.m, E, E2);
        // Rows with a zero coefficient skip the sine or cosine, which would add nothing.
        if (t.lon)
            sumL += t.lon * 1e-6 * e * std::sin(arg);
        if (t.dist)
            sumR += t.dist * 1e-3 * e * std::cos(arg);
    }
    for (const auto& t : kTable47B) {
        const double arg = t.d * D + t.m * M + t.mp * Mp + t.f * F;
        sumB += t.lat * 1e-6 * EFactor(t.m, E, E2) * std::sin(arg);
    }

    // The sums and the extra terms are in degrees, so Lp goes back to degrees before the total is
    // converted once.
    const double LpDeg = Lp * RAD_TO_DEG;
    double lon = (LpDeg + sumL + 0.003958 * std::sin(A1) + 0.001962 * std::sin(Lp - F)
                  + 0.000318 * std::sin(A2)) * DEG_TO_RAD;
    // Bounded: the periodic part is a few degrees at most.
    for (int i = 0; i < 4 && lon < 0.0; ++i)
        lon += TWO_PI;
    const double lat = (sumB - 0.002235 * std::sin(Lp) + 0.000382 * std::sin(A3)
                        + 0.00035 * std::sin(A1) * std::cos(F) + 0.000127 * std::sin(Lp - Mp)
                        - 0.000115 * std::sin(Lp + Mp)) * DEG_TO_RAD;
    *longitude = lon;
    *latitude = lat;
    *distance = 385000.56 + sumR;
}

double MoonRiseAltitude(double distanceKm)
{
    // The arcsine is the horizontal parallax, and 0.7275 of it is the parallax less the moon's
    // semidiameter. At 384400 km that is 0.951 degrees, giving 0.692 before the refraction part. A
    // distance below 6378.14 would give NaN.
    return 0.7275 * std::asin(6378.14 / distanceKm) + MOON_RISE_ALTITUDE;
}
