/*
 * Computes the moon's state at an instant and the dates of a lunation by two separate routes that
 * share the degree helpers and the synodic month but no stored state. ComputeMoonPhaseAt finds the
 * sun's longitude through SolveKepler, corrects the moon's mean longitude against it, and reads
 * phase, age and sizes from the angle between them. FindMoonPhasesAt instead counts lunations: it
 * steps forward until two mean new moons enclose the day, then has TrueLunarPhase refine each date
 * and PhaseInUT convert it.
 */
#include "timecore/MoonPhase.h"

#include <cmath>

#include "timecore/AstroConstants.h"
#include "timecore/AstroFoundations.h"
#include "timecore/TimePoint.h"

namespace {

constexpr double kSynodicMonth = 29.53058868;
constexpr int kMaxRounds = 50;

// Floor, unlike fmod, brings negative angles into range too: -30 gives floor(-0.083) = -1 and so
// 330.
double Reduce360(double x)
{
    return x - std::floor(x / 360.0) * 360.0;
}

double SinDeg(double x)
{
    return std::sin(x * DEG_TO_RAD);
}

double CosDeg(double x)
{
    return std::cos(x * DEG_TO_RAD);
}

// The lunation formulas give dynamical time; the dates are shown in UT.
double PhaseInUT(double jde)
{
    // DeltaT is given centuries from J2000; its result is taken as seconds, hence the division
    // into days.
    return jde - DeltaT((jde - 2451545.0) / 36525.0) / 86400.0;
}

}  // namespace

double SolveKepler(double meanAnomalyDeg, double eccentricity)
{
    const double M = meanAnomalyDeg * DEG_TO_RAD;
    double E = M;
    // Converges in a handful of rounds for any orbit of the program; the cap
    // keeps a non-finite or hostile input from spinning.
    for (int round = 0; round < kMaxRounds; ++round) {
        // Newton's method on E - e sin E = M, started at E = M; d is the residual and the divisor
        // its derivative.
        const double d = E - eccentricity * std::sin(E) - M;
        const double next = E - d / (1.0 - eccentricity * std::cos(E));
        // Leaves E at its last value instead of storing a NaN or infinity.
        if (!std::isfinite(next))
            break;
        E = next;
        // d was measured before this round's step, so the E returned is one correction better than
        // the tolerance says.
        if (std::fabs(d) <= 1e-6)
            break;
    }
    return E;
}

double ComputeMoonPhaseAt(double jd, double* illuminatedFraction, double* age, double* distance,
                          double* angularDiameter, double* sunDistance, double* sunAngularDiameter)
{
    const double day = jd - 2444238.5;

    // The sun.
    const double N = Reduce360(day * 360.0 / 365.2422);
    const double M = Reduce360(N + 278.83354 - 282.596403);
    const double E = SolveKepler(M, 0.016718);
    // The constant is (1 + e) / (1 - e) for e = 0.016718, which turns the eccentric into the true
    // anomaly. The arctangent gives -180 to 180 degrees; the next line's reduction takes care of
    // the sign.
    const double Ec = 2.0 * std::atan(std::sqrt(1.0340044870138985) * std::tan(E / 2.0)) * RAD_TO_DEG;
    const double sunLon = Reduce360(Ec + 282.596403);
    // F is the mean distance over the actual one, with 1 / (1 - e^2) as its last factor, so the
    // distance is divided by it and the apparent size multiplied.
    const double F = (1.0 + 0.016718 * CosDeg(Ec)) * 1.0002795696613507;
    *sunDistance = 149598500.0 / F;
    *sunAngularDiameter = 0.533128 * F;

    // The moon.
    const double ml = Reduce360(13.1763966 * day + 64.975464);
    const double MM = Reduce360(ml - 0.1114041 * day - 349.383063);
    // Evection, the annual equation and A3 correct the anomaly first, because the equation of the
    // centre (mEc) and A4 are computed from the corrected MmP.
    const double Ev = 1.2739 * SinDeg(2.0 * (ml - sunLon) - MM);
    const double Ae = 0.1858 * SinDeg(M);
    const double A3 = 0.37 * SinDeg(M);
    const double MmP = MM + Ev - Ae - A3;
    const double mEc = 6.2886 * SinDeg(MmP);
    const double A4 = 0.214 * SinDeg(2.0 * MmP);
    const double lP = ml + Ev + mEc - Ae + A4;
    // The variation depends on the already corrected longitude lP, so it has to come last.
    const double V = 0.6583 * SinDeg(2.0 * (lP - sunLon));
    const double lPP = lP + V;

    // The moon's angle ahead of the sun. The cosine accepts it unreduced, but age and phase need 0
    // to 360: at 90 degrees half the disc is lit, the age is 7.38 days and the result 0.25.
    const double ageAngle = lPP - sunLon;
    const double reduced = Reduce360(ageAngle);
    *illuminatedFraction = (1.0 - CosDeg(ageAngle)) / 2.0;
    *age = kSynodicMonth * reduced / 360.0;
    *distance = 383242.41154199 / (1.0 + 0.0549 * CosDeg(MmP + mEc));
    *angularDiameter = 0.5181 / (*distance / 384401.0);
    return reduced / 360.0;
}

double MeanLunarPhase(double jd, double k)
{
    const double t = (jd - 2415020.0) / 36525.0;
    return 2415020.75933 + kSynodicMonth * k + 0.0001178 * t * t - 0.000000155 * t * t * t
           + 0.00033 * SinDeg(166.56 + 132.87 * t - 0.009173 * t * t);
}

double TrueLunarPhase(double k, double phase)
{
    // A quarter is a fraction of a lunation, so adding it to k moves the mean date and all the
    // angles below together.
    k += phase;
    // 1236.85 lunations make a century, so t is in centuries from 1900, as in MeanLunarPhase.
    const double t = k / 1236.85;
    const double t2 = t * t, t3 = t2 * t;
    double pt = 2415020.75933 + kSynodicMonth * k + 0.0001178 * t2 - 0.000000155 * t3
                + 0.00033 * SinDeg(166.56 + 132.87 * t - 0.009173 * t2);
    // The sun's mean anomaly, the moon's mean anomaly and the moon's argument of latitude, in
    // degrees.
    const double m = 359.2242 + 29.10535608 * k - 0.0000333 * t2 - 0.00000347 * t3;
    const double mp = 306.0253 + 385.81691806 * k + 0.0107306 * t2 + 0.00001236 * t3;
    const double f = 21.2964 + 390.67050646 * k - 0.0016528 * t2 - 0.00000239 * t3;

    // New and full moon share one set of periodic terms and the quarters another. A phase near
    // none of the four gets the mean date alone.
    if (phase < 0.01 || std::fabs(phase - 0.5) < 0.01) {
        pt += (0.1734 - 0.000393 * t) * SinDeg(m) + 0.0021 * SinDeg(2 * m) - 0.4068 * SinDeg(mp)
              + 0.0161 * SinDeg(2 * mp) - 0.0004 * SinDeg(3 * mp) + 0.0104 * SinDeg(2 * f)
              - 0.0051 * SinDeg(m + mp) - 0.0074 * SinDeg(m - mp) + 0.0004 * SinDeg(2 * f + m)
              - 0.0004 * SinDeg(2 * f - m) - 0.0006 * SinDeg(2 * f + mp) + 0.001 * SinDeg(2 * f - mp)
              + 0.0005 * SinDeg(m + 2 * mp);
    } else if (std::fabs(phase - 0.25) < 0.01 || std::fabs(phase - 0.75) < 0.01) {
        pt += (0.1721 - 0.0004 * t) * SinDeg(m) + 0.0021 * SinDeg(2 * m) - 0.628 * SinDeg(mp)
              + 0.0089 * SinDeg(2 * mp) - 0.0004 * SinDeg(3 * mp) + 0.0079 * SinDeg(2 * f)
              - 0.0119 * SinDeg(m + mp) - 0.0047 * SinDeg(m - mp) + 0.0003 * SinDeg(2 * f + m)
              - 0.0004 * SinDeg(2 * f - m) - 0.0006 * SinDeg(2 * f + mp) + 0.0021 * SinDeg(2 * f - mp)
              + 0.0003 * SinDeg(m + 2 * mp) + 0.0004 * SinDeg(m - 2 * mp) - 0.0003 * SinDeg(2 * m + mp);
        // The two quarters take this last correction, about four minutes, with opposite signs.
        if (phase < 0.5)
            pt += 0.0028 - 0.0004 * CosDeg(m) + 0.0003 * CosDeg(mp);
        else
            pt += -0.0028 + 0.0004 * CosDeg(m) - 0.0003 * CosDeg(mp);
    }
    return pt;
}

void FindMoonPhasesAt(double jd, double dates[5])
{
    // Comparisons with NaN are false, so the search could never find its lunation; the input is
    // handed back in all five dates instead.
    if (!std::isfinite(jd)) {
        for (int i = 0; i < 5; ++i)
            dates[i] = jd;
        return;
    }
    double a = jd - 45.0;
    CTimePoint when;
    when.SetJulianDay(a);
    const SYSTEMTIME st = when.GetAsSystemTime();
    // About 12.3685 lunations pass in a year, so this estimates the lunation number from year and
    // month: January 2000 gives 1236.85, hence 1236. The search only moves forward, so the
    // estimate must not lie after jd.
    double k1 = std::floor((st.wYear + (st.wMonth - 1) / 12.0 - 1900.0) * 12.3685);
    double k2 = k1 + 1.0;
    double nt1 = MeanLunarPhase(a, k1);
    // The start lies about a month and a half back: two or three rounds.
    for (int round = 0; round < kMaxRounds; ++round) {
        a += kSynodicMonth;
        k2 = k1 + 1.0;
        const double nt2 = MeanLunarPhase(a, k2);
        // Half open: a jd exactly on a mean new moon belongs to the lunation that begins there.
        if (nt1 <= jd && jd < nt2)
            break;
        nt1 = nt2;
        k1 = k2;
    }
    // Past the cap (no lunation found) the result is still one lunation.
    k2 = k1 + 1.0;
    // The search compared mean dates, while these are true ones, which can differ by several
    // hours. So dates[0] may fall slightly after jd, or dates[4] slightly before it.
    dates[0] = PhaseInUT(TrueLunarPhase(k1, 0.0));
    dates[1] = PhaseInUT(TrueLunarPhase(k1, 0.25));
    dates[2] = PhaseInUT(TrueLunarPhase(k1, 0.5));
    dates[3] = PhaseInUT(TrueLunarPhase(k1, 0.75));
    dates[4] = PhaseInUT(TrueLunarPhase(k2, 0.0));
}
