// An instant as a 64-bit count of 100-ns units since 1601-01-01 00:00.
// Whether it is UTC or a wall clock is up to the holder.
#pragma once

#include <cstdint>

#include "platform/base/wintypes.h"
#include "timecore/TimeInterval.h"

class CTimePoint {
public:
    CTimePoint() = default;
    explicit CTimePoint(int64_t time) : m_nTime(time) {}

    // The present in UTC, and on this computer's wall clock.
    static CTimePoint GetCurrentTime();
    static CTimePoint GetCurrentLocalTime();

    int64_t GetTime() const { return m_nTime; }

    // Calendar fields with the day of week; valid for counts before 1601 too.
    SYSTEMTIME GetAsSystemTime() const;
    // Leaves the value as it was when the fields are no valid date from 1601.
    CTimePoint& SetFromSystemTime(const SYSTEMTIME& st);
    CTimePoint& SetFromFileTime(const FILETIME& ft);
    FILETIME GetAsFileTime() const;

    // Each replaces some fields; a result that is no valid date changes nothing.
    CTimePoint& SetMonth(int month);
    CTimePoint& SetDay(int day);
    CTimePoint& SetDate(int year, int month, int day);
    CTimePoint& SetTime(int hour, int minute, int second, int millisecond);

    double GetJulianDay() const;
    CTimePoint& SetJulianDay(double jd);
    // 1-366.
    int GetDayOfYear() const;
    // Julian centuries since J2000.0.
    double GetJ2000Centuries() const;

    CTimeInterval operator-(const CTimePoint& other) const;
    CTimePoint operator+(const CTimeInterval& span) const;
    CTimePoint operator-(const CTimeInterval& span) const;
    CTimePoint& operator+=(const CTimeInterval& span);
    CTimePoint& operator-=(const CTimeInterval& span);

    bool operator==(const CTimePoint& o) const { return m_nTime == o.m_nTime; }
    bool operator!=(const CTimePoint& o) const { return m_nTime != o.m_nTime; }
    bool operator<(const CTimePoint& o) const { return m_nTime < o.m_nTime; }
    bool operator<=(const CTimePoint& o) const { return m_nTime <= o.m_nTime; }
    bool operator>(const CTimePoint& o) const { return m_nTime > o.m_nTime; }
    bool operator>=(const CTimePoint& o) const { return m_nTime >= o.m_nTime; }

    int64_t m_nTime = 0;
};
