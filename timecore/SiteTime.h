// An instant at a place: the UTC time, the zone that governs the place and
// the place's position. The astronomy of the place and the time-server
// query are members too; each group is declared in its own section below
// and implemented in its own source file.
#pragma once

#include <cstdint>
#include <string>

#include "timecore/MoonPhase.h"
#include "timecore/RiseSet.h"
#include "timecore/TimePoint.h"
#include "timecore/TimeZone.h"

class CSiteTime {
public:
    CSiteTime() = default;
    CSiteTime(const CSiteTime&) = default;
    CSiteTime& operator=(const CSiteTime&) = default;

    // Minutes east of UTC at the held instant, or at another; 0 without a zone.
    int GetUTCOffset() const;
    int GetUTCOffsetAt(const CTimePoint& utc) const;
    // The wall-clock time of an instant, with the offset in force then.
    CTimePoint LocalTimeOf(const CTimePoint& utc) const;
    CTimePoint GetLocalTime() const;
    // With refresh, first moves the held instant to the present.
    CTimePoint GetCurrentLocalTime(bool refresh);

    const CTimePoint& GetUTCTime() const { return m_Time; }
    void SetUTCTime(const CTimePoint& utc) { m_Time = utc; }
    // Sets the instant from the place's wall clock. A wall-clock time in the
    // gap of a change to daylight saving time reads with the offset found
    // at the wall-clock value taken as UTC.
    void SetLocalTime(const CTimePoint& local);

    CTimeZone* GetTimeZone() const { return m_pTimeZone; }
    // A site still at (0, 0) takes the zone's representative position.
    void SetTimeZone(CTimeZone* zone);

    double GetLatitude() const { return m_dLatitude; }
    double GetLongitude() const { return m_dLongitude; }
    void SetLatitude(double latitude) { m_dLatitude = latitude; }
    void SetLongitude(double longitude) { m_dLongitude = longitude; }
    void SetPosition(double latitude, double longitude)
    {
        m_dLatitude = latitude;
        m_dLongitude = longitude;
    }

    // The given position wins over the zone's, even at (0, 0).
    void Set(const CTimePoint& utc, CTimeZone* zone, double latitude, double longitude);

    // Astronomy of the place and the time-server query go here, each group
    // implemented in its own source file.

    // Astronomy of the place (SiteTimeAstronomy.cpp). Kinds, events and
    // flags as in RiseSet.h; times are local wall-clock times on the site's
    // local date, each on the clock in force at its instant. An event that
    // falls on another local date has RISESET_NOT_ON_DATE and the date at
    // 00:00.
    CTimePoint ComputeRiseSet(int kind, int event, DWORD* flags) const;
    void ComputeSunTimes(DWORD flags[4], CRiseSetTimes times[4]) const;
    CMoonInfo GetMoonInfo() const;
    static double ComputeMoonPhase(double jd, double* illuminatedFraction, double* age,
                                   double* distance, double* angularDiameter,
                                   double* sunDistance, double* sunAngularDiameter);
    static void FindMoonPhases(double jd, double dates[5]);

    // The time-server query (SiteTimeServer.cpp): one SNTP exchange with
    // server ("host" or "host:port"; empty for a public default). On
    // success (0) offset gets what to add to this computer's clock, in
    // 100-ns units, and the held instant becomes the corrected present.
    // Other results are the codes of Sntp.h or a sockets error number.
    int QueryTimeServer(const std::string& server, int64_t* offset, int attempts, int timeoutMs);

    CTimePoint m_Time;                  // UTC
    CTimeZone* m_pTimeZone = nullptr;   // not owned
    double m_dLatitude = 0.0;           // degrees, north positive
    double m_dLongitude = 0.0;          // degrees, east positive
};
