// A timestamp as an NTP packet carries it: seconds since 1900-01-01 00:00
// UTC and a binary fraction of a second, both kept in network byte order so
// that the object is the packet's eight bytes.
#pragma once

#include <cstdint>

#include "platform/base/wintypes.h"

class CNtpTimestamp {
public:
    // 1900-01-01 00:00 as a 100-ns count since 1601.
    static constexpr int64_t kCountAt1900 = 94354848000000000;

    CNtpTimestamp() = default;
    CNtpTimestamp(uint32_t seconds, uint32_t fraction);

    // The count's seconds are kept to 32 bits, so instants from 2036-02-07
    // 06:28:16 UTC on wrap to small values, as they do on the wire.
    void SetFromFileTime(const FILETIME& ft);
    // The 32-bit seconds are read in the 136 years that start on the day
    // this program was built (NtpEraStart): no server can truthfully send
    // an earlier time. A fraction that is one unit short of a whole 100-us
    // step is rounded up to it, so that millisecond times come back
    // unchanged.
    void GetAsFileTime(FILETIME& out) const;

    int64_t GetCount() const;
    // The same in the 2^32 seconds that start at the instant eraStart.
    int64_t GetCountFrom(int64_t eraStart) const;
    void SetFromCount(int64_t count);

    // In host byte order.
    uint32_t GetSeconds() const;
    uint32_t GetFraction() const;
    bool IsZero() const { return m_dwSeconds == 0 && m_dwFraction == 0; }

    void WriteTo(uint8_t* bytes) const;
    static CNtpTimestamp ReadFrom(const uint8_t* bytes);

    bool operator==(const CNtpTimestamp& o) const
    {
        return m_dwSeconds == o.m_dwSeconds && m_dwFraction == o.m_dwFraction;
    }
    bool operator!=(const CNtpTimestamp& o) const { return !(*this == o); }

    uint32_t m_dwSeconds = 0;   // network byte order
    uint32_t m_dwFraction = 0;  // network byte order, units of 2^-32 s
};
static_assert(sizeof(CNtpTimestamp) == 8, "an NTP timestamp is eight bytes");

// 00:00 UTC of the day this program was built (SOURCE_DATE_EPOCH's day
// when that is set), as a 100-ns count since 1601.
int64_t NtpEraStart();
