#include "timecore/RiseSet.h"

#include <cmath>
#include <limits>

#include "timecore/AstroConstants.h"
#include "timecore/AstroFoundations.h"
#include "timecore/MoonPosition.h"

namespace {

const double kSunAltitudes[4] = {
    SUN_RISE_ALTITUDE, -6.0 * DEG_TO_RAD, -12.0 * DEG_TO_RAD, -18.0 * DEG_TO_RAD};

// Seconds to Julian centuries.
constexpr double kSecondsToCenturies = 3.168808781402895e-10;
// Sidereal rate in radians per day.
constexpr double kSiderealPerDay = 360.985647 * DEG_TO_RAD;

struct Prepared {
    CTimePoint midnight;  // the local date at 00:00
    double Tut = 0.0;
    double dT = 0.0;
    double ra[3] = {};
    double dec[3] = {};
    double moonDistance = 0.0;
};

Prepared Prepare(const CTimePoint& localTime, int offsetMinutes, bool moon)
{
    Prepared p;
    p.midnight = localTime;
    p.midnight.SetTime(0, 0, 0, 0);
    const double Tloc = p.midnight.GetJ2000Centuries();
    p.Tut = Tloc - offsetMinutes / (60.0 * 24.0 * 36525.0);
    p.dT = DeltaT(Tloc);
    const double Tdyn = p.Tut + p.dT * kSecondsToCenturies;
    const double eps = MeanObliquity(Tdyn);
    if (!moon) {
        // The day before, the day and the day after.
        ComputeSunPositions3(Tdyn, 1.0 / 36525.0, eps, p.ra, p.dec);
        return p;
    }
    for (int i = 0; i < 3; ++i) {
        double lon, lat, dist;
        ComputeMoonPosition(Tdyn + (i - 1) / 36525.0, &lon, &lat, &dist);
        EclipticToEquatorial(lon, lat, eps, &p.ra[i], &p.dec[i]);
        if (i == 1)
            p.moonDistance = dist;
    }
    return p;
}

constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

// Somewhat more than the correction at which an event counts as settled.
constexpr double kReach = 5e-4;

struct Iteration {
    double Theta0, dT, L, h0;
    double sinPhi, cosPhi;
    double a1, a2, a3;
    const double* dec;

    // Corrects m until a correction is at most 0.0002 day, for at most
    // RISESET_MAX_ROUNDS rounds; a non-finite correction keeps the last m.
    // settled, when given, tells whether a correction got that small.
    double Refine(double m, bool transit, bool* settled = nullptr) const
    {
        if (settled)
            *settled = false;
        for (int round = 0; round < RISESET_MAX_ROUNDS; ++round) {
            const double theta = Theta0 + kSiderealPerDay * m;
            const double n = m + dT / 86400.0;
            const double alpha = Interpolate3(a1, a2, a3, n);
            const double H = ReduceAngleSigned(theta - L - alpha);
            double dm;
            if (transit) {
                dm = -H / TWO_PI;
            } else {
                const double delta = Interpolate3(dec[0], dec[1], dec[2], n);
                const double cosDelta = std::cos(delta);
                const double sinAlt = sinPhi * std::sin(delta) + cosPhi * cosDelta * std::cos(H);
                const double h = std::asin(sinAlt);
                // cos h from sin h: h lies in -90..90 degrees.
                const double cosAlt = std::sqrt(std::fmax(0.0, 1.0 - sinAlt * sinAlt));
                dm = (h - h0) * cosAlt / (TWO_PI * cosDelta * cosPhi * std::sin(H));
            }
            if (!std::isfinite(dm))
                break;
            m += dm;
            if (std::fabs(dm) <= 2e-4) {
                if (settled)
                    *settled = true;
                break;
            }
        }
        return m;
    }

    // A rise or set from its first estimate; false when the corrections do
    // not settle, or settle on a crossing a day or more away, which belongs
    // to another day.
    bool RefineEvent(double* m) const
    {
        bool settled = false;
        const double refined = Refine(*m, false, &settled);
        if (!settled || !(std::fabs(refined - *m) < 1.0))
            return false;
        *m = refined;
        return true;
    }

    // Sine of the altitude at m, with the body's place of that instant.
    double SinAltitude(double m) const
    {
        const double n = m + dT / 86400.0;
        const double alpha = Interpolate3(a1, a2, a3, n);
        const double delta = Interpolate3(dec[0], dec[1], dec[2], n);
        const double H = Theta0 + kSiderealPerDay * m - L - alpha;
        return sinPhi * std::sin(delta) + cosPhi * std::cos(delta) * std::cos(H);
    }

    // The lower culmination nearest m, where the hour angle is half a turn.
    double LowerCulmination(double m) const
    {
        for (int round = 0; round < RISESET_MAX_ROUNDS; ++round) {
            const double alpha = Interpolate3(a1, a2, a3, m + dT / 86400.0);
            const double dm = -ReduceAngleSigned(Theta0 + kSiderealPerDay * m - L - alpha - TWO_PI / 2.0) / TWO_PI;
            if (!std::isfinite(dm))
                break;
            m += dm;
            if (std::fabs(dm) <= 2e-4)
                break;
        }
        return m;
    }

    bool Above(double m) const { return SinAltitude(m) > std::sin(h0); }
    // Whether the body crosses h0 upward, or downward, within a correction's
    // reach of m.
    bool RisesAt(double m) const { return !Above(m - kReach) && Above(m + kReach); }
    bool SetsAt(double m) const { return Above(m - kReach) && !Above(m + kReach); }

    // The crossing of h0 between a and b, the body being on one side of it
    // at a and on the other at b.
    double Crossing(double a, double b) const
    {
        const bool aboveAtA = Above(a);
        for (int i = 0; i < 40; ++i) {
            const double mid = 0.5 * (a + b);
            if (Above(mid) == aboveAtA)
                a = mid;
            else
                b = mid;
        }
        return 0.5 * (a + b);
    }

    // The events of the day (0 to 1) around the transit m0, where the
    // corrections from the day's estimates do not both settle on a crossing.
    // The estimate takes the declination of the day's start for the whole
    // day: near the polar circles it misses the first set after days of
    // light and a last short rise before days of dark, and where the body
    // only grazes the altitude the corrections swing round the turning
    // point, wander off to a crossing days away, or settle where nothing
    // crosses. Whether the body crosses between two culminations is told by
    // its altitudes there, each with its place of its own instant, and the
    // crossing is halved down to between them. The day's rise is the one
    // after the lower culmination before m0 or, when that falls before the
    // day's start, the one after the next lower culmination; its set is the
    // one before the lower culmination after m0 or, past the day's end, the
    // one before the lower culmination before it.
    void FindOnTheDay(double m0, DWORD* flags, double* m1, double* m2) const
    {
        const double before = LowerCulmination(m0 - 0.5);
        const double after = LowerCulmination(m0 + 0.5);
        const auto find = [this](double from, double to) {
            return Above(from) == Above(to) ? kNone : Crossing(from, to);
        };
        double rise = find(before, m0);
        if (!(rise >= 0.0)) {
            rise = find(after, Refine(m0 + 1.0, true));
            rise = rise < 1.0 ? rise : kNone;
        }
        double set = find(m0, after);
        if (!(set <= 1.0)) {
            set = find(Refine(m0 - 1.0, true), before);
            set = set >= 0.0 ? set : kNone;
        }
        const DWORD always = Above(m0) ? RISESET_ALWAYS_ABOVE : RISESET_ALWAYS_BELOW;
        if (!std::isfinite(rise) && !std::isfinite(set)) {
            // An estimate that said so already keeps its rise and set.
            if (*flags != always)
                *m1 = *m2 = m0;
            *flags = always;
            return;
        }
        *flags = !std::isfinite(rise) ? RISESET_NO_RISE : !std::isfinite(set) ? RISESET_NO_SET : 0;
        *m1 = std::isfinite(rise) ? rise : *m1;
        *m2 = std::isfinite(set) ? set : *m2;
    }
};

Iteration MakeIteration(double T, double deltaT, const double ra[3], const double dec[3], double L, double phi)
{
    Iteration it{};
    it.a2 = ra[1];
    it.a1 = ra[1] + ReduceAngleSigned(ra[0] - ra[1]);
    it.a3 = ra[1] + ReduceAngleSigned(ra[2] - ra[1]);
    it.Theta0 = GreenwichSiderealTime(T);
    it.dT = deltaT;
    it.L = L;
    it.sinPhi = std::sin(phi);
    it.cosPhi = std::cos(phi);
    it.dec = dec;
    return it;
}

// The set that ends the light of the transit m0: the one before the next
// lower culmination, past midnight where the sun sets late. found, the
// day's set as the corrections gave it, is kept when it is that one. Not a
// number when the body stays up through that culmination, or is down at m0.
double SetEndingTheDay(const Iteration& it, double m0, double found)
{
    const double after = it.LowerCulmination(m0 + 0.5);
    if (!it.Above(m0) || it.Above(after))
        return kNone;
    if (found > m0 && found < after && it.SetsAt(found))
        return found;
    return it.Crossing(m0, after);
}

// The last millisecond of a day, in hours.
constexpr double kLastMoment = 24.0 - 1.0 / 3600000.0;

// Sets the time of day of p from hours; false, leaving p as it was, when
// the hours are no time of day.
bool SetTimeOfDay(CTimePoint& p, double hours)
{
    if (!std::isfinite(hours) || std::floor(hours) < 0.0 || hours >= 24.0)
        return false;
    const int hour = static_cast<int>(std::floor(hours));
    double rest = (hours - hour) * 60.0;
    int minute = static_cast<int>(std::floor(rest));
    rest = (rest - minute) * 60.0;
    int second = static_cast<int>(std::floor(rest));
    rest = (rest - second) * 1000.0;
    int ms = static_cast<int>(std::floor(rest));
    // Rounding at the top of a unit must not produce an invalid field.
    minute = minute > 59 ? 59 : minute;
    second = second > 59 ? 59 : second;
    ms = ms > 999 ? 999 : ms;
    p.SetTime(hour, minute, second, ms);
    return true;
}

}  // namespace

void IterateRiseTransitSet(double T, double deltaT, const double ra[3], const double dec[3],
                           const double* h0, int count, double L, double phi,
                           double* rise, double* transit, double* set, DWORD* flags, double* unwrapped)
{
    Iteration it = MakeIteration(T, deltaT, ra, dec, L, phi);
    double m0 = (it.a2 + L - it.Theta0) / TWO_PI;
    for (int k = 0; k < count; ++k) {
        flags[k] = 0;
        WrapToRange(&m0, 0.0, 1.0);
        const double cosH0 = (std::sin(h0[k]) - std::sin(phi) * std::sin(dec[1]))
                             / (std::cos(phi) * std::cos(dec[1]));
        double m1, m2;
        if (std::fabs(cosH0) <= 1.0) {
            const double H0 = std::acos(cosH0) / TWO_PI;
            m1 = m0 - H0;
            m2 = m0 + H0;
        } else if (cosH0 < -1.0) {
            flags[k] = RISESET_ALWAYS_ABOVE;
            m1 = m0 - 0.5;
            m2 = m0 + 0.5;
        } else {
            // Above 1, or not a number: the altitude is never reached.
            flags[k] = RISESET_ALWAYS_BELOW;
            m1 = m2 = m0;
        }
        WrapToRange(&m1, 0.0, 1.0);
        WrapToRange(&m2, 0.0, 1.0);

        it.h0 = h0[k];
        m0 = it.Refine(m0, true);
        const bool estimated = flags[k] == 0;
        const bool rises = estimated && it.RefineEvent(&m1) && it.RisesAt(m1);
        const bool sets = estimated && it.RefineEvent(&m2) && it.SetsAt(m2);
        if (!(rises && sets))
            it.FindOnTheDay(m0, &flags[k], &m1, &m2);
        if (!(flags[k] & (RISESET_ALWAYS_ABOVE | RISESET_ALWAYS_BELOW))) {
            if (unwrapped) {
                unwrapped[2 * k] = flags[k] & RISESET_NO_RISE ? kNone : m1;
                unwrapped[2 * k + 1] = flags[k] & RISESET_NO_SET ? kNone : m2;
            }
            if (m1 < 0.0)
                m1 += 1.0;
            else if (m1 > 1.0)
                m1 -= 1.0;
            if (m2 < 0.0)
                m2 += 1.0;
            else if (m2 > 1.0)
                m2 -= 1.0;
        } else if (unwrapped) {
            unwrapped[2 * k] = unwrapped[2 * k + 1] = m0;
        }
        rise[k] = TWO_PI * m1;
        transit[k] = TWO_PI * m0;
        set[k] = TWO_PI * m2;
    }
}

CTimePoint ComputeRiseSetAt(const CTimePoint& localTime, int offsetMinutes, double latitude,
                            double longitude, int kind, int event, DWORD* flags, double* dayFraction)
{
    if (dayFraction)
        *dayFraction = 0.0;
    if (kind < RISESET_SUN || kind > RISESET_MOON) {
        // An unknown kind has no altitude: report it as never reached.
        *flags = RISESET_ALWAYS_BELOW;
        CTimePoint midnight = localTime;
        return midnight.SetTime(0, 0, 0, 0);
    }
    const bool moon = kind == RISESET_MOON;
    const Prepared p = Prepare(localTime, offsetMinutes, moon);
    const double h0 = moon ? MoonRiseAltitude(p.moonDistance) : kSunAltitudes[kind];
    double rise, transit, set, unwrapped[2] = {};
    IterateRiseTransitSet(p.Tut, p.dT, p.ra, p.dec, &h0, 1, -longitude * DEG_TO_RAD,
                          latitude * DEG_TO_RAD, &rise, &transit, &set, flags, unwrapped);
    if (kind == RISESET_SUN && event == RISESET_SET_AFTER_RISE && !(*flags & RISESET_ALWAYS_BELOW)) {
        // The sunset paired with a sunrise ends that sunrise's light, also
        // where it falls after midnight; the date's own set after midnight
        // ended the day before's. Near the midnight sun a date has none of
        // its own, or two, and the day that begins it has no set at all.
        Iteration it = MakeIteration(p.Tut, p.dT, p.ra, p.dec, -longitude * DEG_TO_RAD, latitude * DEG_TO_RAD);
        it.h0 = h0;
        const double m = SetEndingTheDay(it, transit / TWO_PI, unwrapped[1]);
        if (std::isfinite(m)) {
            // A day up from its start has no rise of its own.
            *flags = *flags & RISESET_ALWAYS_ABOVE ? RISESET_NO_RISE : *flags & ~RISESET_NO_SET;
            unwrapped[1] = m;
            set = TWO_PI * (m >= 1.0 ? m - 1.0 : m);
        } else if (!(*flags & RISESET_ALWAYS_ABOVE)) {
            *flags |= RISESET_NO_SET;
            unwrapped[1] = kNone;
        }
    }
    if (event == RISESET_SET_AFTER_RISE)
        event = RISESET_SET;
    CTimePoint result = p.midnight;
    if (dayFraction)
        *dayFraction = event == RISESET_RISE ? unwrapped[0] : event == RISESET_SET ? unwrapped[1] : transit / TWO_PI;
    if (*flags & RISESET_ALWAYS_BELOW)
        return result;
    // The moon rises and sets about 50 minutes later each day, so some days
    // have none of one: the event found lies on the day before or after.
    // (An evening twilight after midnight is meant to wrap round the clock.)
    if ((event == RISESET_RISE && (*flags & RISESET_NO_RISE)) || (event == RISESET_SET && (*flags & RISESET_NO_SET))) {
        *flags |= RISESET_NOT_ON_DATE;
        return result;
    }
    const double m = event == RISESET_RISE ? unwrapped[0] : unwrapped[1];
    if (moon && event != RISESET_TRANSIT && !(*flags & (RISESET_ALWAYS_ABOVE | RISESET_ALWAYS_BELOW)) && (m < 0.0 || m >= 1.0)) {
        *flags |= RISESET_NOT_ON_DATE;
        return result;
    }
    double value = transit;
    if (!(*flags & RISESET_ALWAYS_ABOVE)) {
        if (event == RISESET_RISE)
            value = rise;
        else if (event == RISESET_SET)
            value = set;
    }
    double hours = value * RAD_TO_HOURS;
    if (hours >= 24.0)
        hours -= 24.0;
    // A transit just before the local midnight, or no usable value: 00:00.
    SetTimeOfDay(result, hours);
    return result;
}

void ComputeSunTimesAt(const CTimePoint& localTime, int offsetMinutes, double latitude,
                       double longitude, DWORD flags[4], CRiseSetTimes times[4])
{
    const Prepared p = Prepare(localTime, offsetMinutes, false);
    double rise[4], transit[4], set[4];
    IterateRiseTransitSet(p.Tut, p.dT, p.ra, p.dec, kSunAltitudes, 4, -longitude * DEG_TO_RAD,
                          latitude * DEG_TO_RAD, rise, transit, set, flags);
    for (int k = 0; k < 4; ++k) {
        if (flags[k] & RISESET_ALWAYS_BELOW)
            continue;
        const bool above = (flags[k] & RISESET_ALWAYS_ABOVE) != 0;
        // A rise or set that does not happen: the body stays up from the
        // day's start, or until its end.
        const double riseHours = flags[k] & RISESET_NO_RISE ? 0.0 : (above ? transit[k] : rise[k]) * RAD_TO_HOURS;
        const double setHours =
            flags[k] & RISESET_NO_SET ? kLastMoment : (above ? transit[k] : set[k]) * RAD_TO_HOURS;
        if (!(std::floor(riseHours) >= 0.0))
            continue;
        // A time of 24 hours or more is no time of day: the point keeps its value.
        SetTimeOfDay(times[k].rise, riseHours);
        SetTimeOfDay(times[k].set, setHours);
    }
}
