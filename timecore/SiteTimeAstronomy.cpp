// The astronomy of a place: rise, set, transit and twilight on its local
// date, and the moon data of its instant.
#include "timecore/SiteTime.h"

CTimePoint CSiteTime::ComputeRiseSet(int kind, int event, DWORD* flags) const
{
    return ComputeRiseSetAt(GetLocalTime(), GetUTCOffset(), m_dLatitude, m_dLongitude, kind, event, flags);
}

void CSiteTime::ComputeSunTimes(DWORD flags[4], CRiseSetTimes times[4]) const
{
    ComputeSunTimesAt(GetLocalTime(), GetUTCOffset(), m_dLatitude, m_dLongitude, flags, times);
}

CMoonInfo CSiteTime::GetMoonInfo() const
{
    CMoonInfo info;
    info.julianDay = m_Time.GetJulianDay();
    info.phase = ComputeMoonPhase(info.julianDay, &info.illuminatedFraction, &info.age, &info.distance,
                                  &info.angularDiameter, &info.sunDistance, &info.sunAngularDiameter);
    FindMoonPhases(info.julianDay + 0.5, info.phaseDates);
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
