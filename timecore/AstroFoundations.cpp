/*
 * Turns a time T, in centuries from the year 2000, into basic quantities of positional astronomy:
 * Delta T, the obliquity, sidereal time and the sun's right ascension and declination. The sun's
 * place starts from the Earth's heliocentric position in CPlanetSeries, which is turned half a
 * circle and passed through ReduceAngle and EclipticToEquatorial. Angles are in radians, and the
 * caller supplies the obliquity eps. The tables are constant, and the functions keep no state of
 * their own.
 */
#include "timecore/AstroFoundations.h"

#include <cmath>
#include <cstdint>

#include "timecore/AstroConstants.h"
#include "timecore/PlanetSeries.h"

namespace {

// Tenths of a second, 1620 to 2026 every two years.
const int32_t kDeltaTTable[] = {
#include "resources/tables/deltat.inc"
};
constexpr int kDeltaTRows = static_cast<int>(sizeof(kDeltaTTable) / sizeof(kDeltaTTable[0]));
// The last year is derived from the row count, so a lost row would silently move the end of the
// table.
static_assert(kDeltaTRows == 204, "Delta T table size");
constexpr double kDeltaTLastYear = 1620.0 + 2.0 * (kDeltaTRows - 1);
// Past the table the long-term parabola holds, reached gradually by this year
// so that the value runs on from the last observed one without a step.
constexpr double kDeltaTBlendEnd = 2150.0;

// Long-term parabola of the slowing Earth, seconds.
double LongTermDeltaT(double year)
{
    const double u = (year - 1820.0) / 100.0;
    return -20.0 + 32.0 * u * u;
}

const double kObliquityArcsec[] = {
#include "resources/tables/obliquity.inc"
};
static_assert(sizeof(kObliquityArcsec) / sizeof(kObliquityArcsec[0]) == 11, "obliquity terms");

}  // namespace

double DeltaT(double T)
{
    const double y = 2000.0 + 100.0 * T;
    if (y > kDeltaTLastYear) {
        const double last = 0.1 * kDeltaTTable[kDeltaTRows - 1];
        // The parabola gives about 115.8 s for 2026. Its distance from the last table value is
        // taken off in full there, by half in 2088 and not at all from 2150 on.
        const double step = LongTermDeltaT(kDeltaTLastYear) - last;
        const double left = y < kDeltaTBlendEnd ? (kDeltaTBlendEnd - y) / (kDeltaTBlendEnd - kDeltaTLastYear) : 0.0;
        return LongTermDeltaT(y) - step * left;
    }
    if (y >= 1620.0) {
        int i = static_cast<int>((y - 1620.0) / 2.0);
        // Exactly 2026 gives i = 203, which has no next row. With 202 the fraction below becomes 1
        // and yields the last value.
        if (i > kDeltaTRows - 2)
            i = kDeltaTRows - 2;
        const double t0 = kDeltaTTable[i];
        const double t1 = kDeltaTTable[i + 1];
        // The bracket is the fraction of the two-year step: for 2001, i is 190 and 1000.5 - 190 -
        // 810 = 0.5.
        return 0.1 * (t0 + (y / 2.0 - i - 810.0) * (t1 - t0));
    }
    if (y >= 948.0)
        return 50.6 + 67.5 * T + 22.5 * T * T;
    // Also reached by NaN, which then stays NaN.
    return 2715.6 + 573.36 * T + 46.5 * T * T;
}

double EvaluatePolynomial(const double* c, int degree, double x)
{
    if (degree < 0)
        return 0.0;
    double v = c[degree];
    for (int i = degree - 1; i >= 0; --i)
        v = v * x + c[i];
    return v;
}

double MeanObliquity(double T)
{
    return EvaluatePolynomial(kObliquityArcsec, 10, T / 100.0) * ARCSEC_TO_RAD;
}

double GreenwichSiderealTime(double T)
{
    const double deg = 280.46061837 + 13185000.770053742 * T + 0.000387933 * T * T
                       - 2.5833118057349522e-8 * T * T * T;
    return ReduceAngle(deg * DEG_TO_RAD);
}

void EclipticToEquatorial(double lambda, double beta, double eps, double* ra, double* dec)
{
    const double sl = std::sin(lambda), cl = std::cos(lambda);
    const double sb = std::sin(beta), cb = std::cos(beta);
    const double se = std::sin(eps), ce = std::cos(eps);
    // Both arguments carry the factor cos(beta), which avoids a tangent that would grow without
    // limit near the ecliptic poles.
    double a = std::atan2(sl * cb * ce - sb * se, cl * cb);
    if (a < 0.0)
        a += TWO_PI;
    *ra = a;
    *dec = std::asin(sl * cb * se + sb * ce);
}

double ReduceAngle(double x)
{
    // Rounding down, not toward zero, also brings negative angles into 0 to 2 pi: -1 becomes about
    // 5.283.
    return x - std::floor(x / TWO_PI) * TWO_PI;
}

double ReduceAngleSigned(double x)
{
    // The half turn moves the cut to pi, so 4 becomes about -2.283.
    return x - std::floor(x / TWO_PI + 0.5) * TWO_PI;
}

bool WrapToRange(double* x, double low, double high)
{
    const double span = high - low;
    if (!std::isfinite(*x) || !std::isfinite(span) || !(span > 0.0))
        return false;
    double v = *x;
    // Far outside the range the stepping below would take too long.
    if (v < low - 4.0 * span || v > high + 4.0 * span) {
        // fmod keeps the sign of its first argument. In 0 to 360, -2000 leaves -200, and one span
        // more gives 160.
        v = low + std::fmod(v - low, span);
        if (v < low)
            v += span;
    }
    // A few steps suffice now; the cap covers a span lost in rounding.
    for (int i = 0; i < 8 && v < low; ++i)
        v += span;
    for (int i = 0; i < 8 && v > high; ++i)
        v -= span;
    *x = v;
    return v >= low && v <= high;
}

double Interpolate3(double y1, double y2, double y3, double n)
{
    const double a = y2 - y1;
    const double b = y3 - y2;
    const double c = b - a;
    // n counts steps from the middle value: -1, 0 and 1 return y1, y2 and y3. For 1, 4, 9 and n =
    // 0.5 the result is 6.25.
    return y2 + n / 2.0 * (a + b + n * c);
}

void ComputeSunPosition(double T, double eps, double* ra, double* dec)
{
    CPlanetSeries series;
    CHeliocentricPosition earth;
    series.GetHeliocentricPosition(T, earth, -1);
    // Seen from the Earth, the sun stands opposite the Earth's own heliocentric direction:
    // longitude plus pi, latitude with its sign changed.
    EclipticToEquatorial(ReduceAngle(earth.L + 0.5 * TWO_PI), -earth.B, eps, ra, dec);
}

void ComputeSunPositions3(double T, double step, double eps, double ra[3], double dec[3])
{
    CPlanetSeries series;
    CHeliocentricPosition earth[3];
    series.GetHeliocentricPositions3(T, step, earth, -1);
    // One eps serves all three positions.
    for (int i = 0; i < 3; ++i)
        EclipticToEquatorial(ReduceAngle(earth[i].L + 0.5 * TWO_PI), -earth[i].B, eps, &ra[i], &dec[i]);
}
