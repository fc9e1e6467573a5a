#include "timecore/SiteTime.h"

int CSiteTime::GetUTCOffset() const { return GetUTCOffsetAt(m_Time); }

int CSiteTime::GetUTCOffsetAt(const CTimePoint& utc) const
{
    return m_pTimeZone ? m_pTimeZone->GetUTCOffset(utc) : 0;
}

CTimePoint CSiteTime::LocalTimeOf(const CTimePoint& utc) const
{
    return utc + CTimeInterval(0, 0, GetUTCOffsetAt(utc), 0, 0);
}

CTimePoint CSiteTime::GetLocalTime() const { return LocalTimeOf(m_Time); }

CTimePoint CSiteTime::GetCurrentLocalTime(bool refresh)
{
    if (refresh)
        m_Time = CTimePoint::GetCurrentTime();
    return GetLocalTime();
}

void CSiteTime::SetLocalTime(const CTimePoint& local)
{
    m_Time = local;
    if (!m_pTimeZone)
        return;
    // The offset at the wall-clock value read as UTC can be the wrong side
    // of a change; check it at the instant it gives. When that instant's
    // offset leads to an instant with yet another offset, the wall-clock
    // time falls in a gap and the first estimate stands.
    const int first = m_pTimeZone->GetUTCOffset(local);
    const CTimePoint estimate = local - CTimeInterval(0, 0, first, 0, 0);
    const int second = m_pTimeZone->GetUTCOffset(estimate);
    m_Time = estimate;
    if (second == first)
        return;
    const CTimePoint corrected = local - CTimeInterval(0, 0, second, 0, 0);
    if (m_pTimeZone->GetUTCOffset(corrected) == second)
        m_Time = corrected;
}

void CSiteTime::SetTimeZone(CTimeZone* zone)
{
    m_pTimeZone = zone;
    if (zone && m_dLatitude == 0.0 && m_dLongitude == 0.0) {
        m_dLatitude = zone->m_dLatitude;
        m_dLongitude = zone->m_dLongitude;
    }
}

void CSiteTime::Set(const CTimePoint& utc, CTimeZone* zone, double latitude, double longitude)
{
    SetUTCTime(utc);
    SetTimeZone(zone);
    SetPosition(latitude, longitude);
}
