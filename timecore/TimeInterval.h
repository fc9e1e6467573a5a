// A signed span of time in 100-ns units.
#pragma once

#include <cstdint>

class CTimeInterval {
public:
    CTimeInterval() = default;
    explicit CTimeInterval(int64_t span) : m_nSpan(span) {}
    // Any argument may be negative or beyond its natural range.
    CTimeInterval(int days, int hours, int minutes, int seconds, int milliseconds);

    CTimeInterval& SetInterval(int days, int hours, int minutes, int seconds, int milliseconds);

    int64_t GetSpan() const { return m_nSpan; }

    // Whole units, each truncated toward zero.
    int64_t GetDays() const;
    int64_t GetTotalHours() const;
    int64_t GetTotalMinutes() const;
    int64_t GetTotalMilliseconds() const;
    // Hours of the day and minutes of the hour, with the sign of the span.
    int GetHours() const;
    int GetMinutes() const;

    bool operator==(const CTimeInterval& o) const { return m_nSpan == o.m_nSpan; }
    bool operator!=(const CTimeInterval& o) const { return m_nSpan != o.m_nSpan; }

    int64_t m_nSpan = 0;
};
