// The astronomy of a place: rise, set, transit and twilight on its local
// date, and the moon data of its instant.
#include "timecore/SiteTime.h"

#include <cmath>
#include <cstdint>

#include "timecore/CivilCalendar.h"

namespace {

// The site's local date at 00:00 and the offset in force then: the day's
// events are found from that instant on.
int OffsetAtMidnight(const CSiteTime& site, CTimePoint* midnight)
{
    *midnight = site.GetLocalTime();
    midnight->SetTime(0, 0, 0, 0);
    CSiteTime start(site);
    start.SetLocalTime(*midnight);
    return start.GetUTCOffset();
}

bool SameDate(const CTimePoint& a, const CTimePoint& b)
{
    const SYSTEMTIME x = a.GetAsSystemTime(), y = b.GetAsSystemTime();
    return x.wYear == y.wYear && x.wMonth == y.wMonth && x.wDay == y.wDay;
}

}  // namespace

CTimePoint CSiteTime::ComputeRiseSet(int kind, int event, DWORD* flags) const
{
    CTimePoint midnight;
    const int offset = OffsetAtMidnight(*this, &midnight);
    double days = 0.0;
    const CTimePoint t =
        ComputeRiseSetAt(GetLocalTime(), offset, m_dLatitude, m_dLongitude, kind, event, flags, &days);
    if (*flags & (RISESET_ALWAYS_ABOVE | RISESET_ALWAYS_BELOW))
        return t;
    // A change of clock during the day moves the events after it, and makes
    // the day 23 or 25 hours long: a moon event is placed by its instant.
    CTimePoint utc = t - CTimeInterval(0, 0, offset, 0, 0);
    if (kind == RISESET_MOON && event != RISESET_TRANSIT && std::isfinite(days) && std::fabs(days) < 2.0) {
        *flags &= ~RISESET_NOT_ON_DATE;
        utc = midnight - CTimeInterval(0, 0, offset, 0, 0)
              + CTimeInterval(static_cast<int64_t>(std::llround(days * 864000000000.0)));
    }
    const CTimePoint local = LocalTimeOf(utc);
    if (!SameDate(local, midnight)) {
        *flags |= RISESET_NOT_ON_DATE;
        return midnight;
    }
    return local;
}

void CSiteTime::ComputeSunTimes(DWORD flags[4], CRiseSetTimes times[4]) const
{
    CTimePoint midnight;
    const int offset = OffsetAtMidnight(*this, &midnight);
    ComputeSunTimesAt(GetLocalTime(), offset, m_dLatitude, m_dLongitude, flags, times);
    if (!m_pTimeZone)
        return;
    const CTimeInterval utcOffset(0, 0, offset, 0, 0);
    for (int k = 0; k < 4; ++k) {
        if (flags[k] & RISESET_ALWAYS_BELOW)
            continue;
        for (CTimePoint* p : {&times[k].rise, &times[k].set}) {
            // Only the time of day is set: move it by the change, if any,
            // keeping the point's date.
            const SYSTEMTIME st = p->GetAsSystemTime();
            CTimePoint at = midnight;
            at.SetTime(st.wHour, st.wMinute, st.wSecond, st.wMilliseconds);
            const int shift = GetUTCOffsetAt(at - utcOffset) - offset;
            if (shift == 0)
                continue;
            const SYSTEMTIME moved = (at + CTimeInterval(0, 0, shift, 0, 0)).GetAsSystemTime();
            p->SetTime(moved.wHour, moved.wMinute, moved.wSecond, moved.wMilliseconds);
        }
    }
}

CMoonInfo CSiteTime::GetMoonInfo() const
{
    CMoonInfo info;
    info.julianDay = m_Time.GetJulianDay();
    info.phase = ComputeMoonPhase(info.julianDay, &info.illuminatedFraction, &info.age, &info.distance,
                                  &info.angularDiameter, &info.sunDistance, &info.sunAngularDiameter);
    FindMoonPhases(info.julianDay + 0.5, info.phaseDates);
    // The lunation is picked by its mean new moon, which can stand hours from
    // the true one: keep the lunation whose true dates hold the instant, so
    // that the last new moon shown has passed and the next is to come.
    for (int round = 0; round < 2 && info.phaseDates[0] > info.julianDay; ++round)
        FindMoonPhases(info.phaseDates[0] - 2.0, info.phaseDates);
    for (int round = 0; round < 2 && info.phaseDates[4] <= info.julianDay; ++round)
        FindMoonPhases(info.phaseDates[4] + 2.0, info.phaseDates);
    // The age is the time since that new moon in whole minutes, from the
    // minute of each as a clock shows them, so the two never disagree.
    if (info.phaseDates[0] <= info.julianDay) {
        CTimePoint newMoon;
        newMoon.SetJulianDay(info.phaseDates[0]);
        const int64_t minutes = m_Time.m_nTime / civil::TICKS_PER_MINUTE - newMoon.m_nTime / civil::TICKS_PER_MINUTE;
        info.age = static_cast<double>(minutes) / 1440.0;
    }
    info.valid = 1;
    return info;
}

double CSiteTime::ComputeMoonPhase(double jd, double* illuminatedFraction, double* age, double* distance,
                                   double* angularDiameter, double* sunDistance, double* sunAngularDiameter)
{
    return ComputeMoonPhaseAt(jd, illuminatedFraction, age, distance, angularDiameter, sunDistance,
                              sunAngularDiameter);
}

void CSiteTime::FindMoonPhases(double jd, double dates[5])
{
    FindMoonPhasesAt(jd, dates);
}
