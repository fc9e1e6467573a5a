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
    // The lunation is picked by its mean new moon, which can stand hours from
    // the true one: keep the lunation whose true dates hold the instant, so
    // that the last new moon shown has passed and the next is to come.
    for (int round = 0; round < 2 && info.phaseDates[0] > info.julianDay; ++round)
        FindMoonPhases(info.phaseDates[0] - 2.0, info.phaseDates);
    for (int round = 0; round < 2 && info.phaseDates[4] <= info.julianDay; ++round)
        FindMoonPhases(info.phaseDates[4] + 2.0, info.phaseDates);
    // The age is the time since that new moon, so the two never disagree.
    if (info.phaseDates[0] <= info.julianDay)
        info.age = info.julianDay - info.phaseDates[0];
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
