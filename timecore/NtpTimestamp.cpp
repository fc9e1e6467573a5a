/*
 * Converts between 100-ns counts since 1601 and the 32.32-bit seconds of NTP. Setting a time drops
 * the upper bits of the seconds, and reading it back restores them from an era start, by default
 * the build day. The fields stay in network order, so WriteTo and ReadFrom merely copy bytes.
 */
#include "timecore/NtpTimestamp.h"

#include <arpa/inet.h>

#include <cstring>

#ifndef CHRONOVISTA_BUILD_DAY
#error "CHRONOVISTA_BUILD_DAY (days since 1970 of the build) must be defined"
#endif

namespace {

constexpr int64_t kCountsPerSecond = 10000000;

// Plain division rounds toward zero; for an instant before 1900 that would leave a negative rest.
// One unit before 1900 must give second -1 and rest 9999999.
int64_t FloorDiv(int64_t a, int64_t b)
{
    const int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

}  // namespace

CNtpTimestamp::CNtpTimestamp(uint32_t seconds, uint32_t fraction)
    : m_dwSeconds(htonl(seconds)), m_dwFraction(htonl(fraction))
{
}

uint32_t CNtpTimestamp::GetSeconds() const { return ntohl(m_dwSeconds); }
uint32_t CNtpTimestamp::GetFraction() const { return ntohl(m_dwFraction); }

void CNtpTimestamp::SetFromCount(int64_t count)
{
    const int64_t n = count - kCountAt1900;
    const int64_t seconds = FloorDiv(n, kCountsPerSecond);
    const int64_t rest = n - seconds * kCountsPerSecond;  // 0 .. 10^7 - 1
    // The rest is below 2^24, so the shift cannot overflow 64 bits. The division rounds down,
    // which GetCountFrom makes up for.
    const uint64_t fraction = (static_cast<uint64_t>(rest) << 32) / kCountsPerSecond;
    m_dwSeconds = htonl(static_cast<uint32_t>(static_cast<uint64_t>(seconds) & 0xFFFFFFFFu));
    m_dwFraction = htonl(static_cast<uint32_t>(fraction));
}

int64_t NtpEraStart()
{
    constexpr int64_t kCountAtUnixEpoch = 116444736000000000;
    return kCountAtUnixEpoch + int64_t{CHRONOVISTA_BUILD_DAY} * 86400 * kCountsPerSecond;
}

int64_t CNtpTimestamp::GetCount() const { return GetCountFrom(NtpEraStart()); }

int64_t CNtpTimestamp::GetCountFrom(int64_t eraStart) const
{
    const int64_t startSeconds = FloorDiv(eraStart - kCountAt1900, kCountsPerSecond);
    // Unsigned subtraction wraps, giving the distance from the era start even across a rollover:
    // with a start of 2^32 - 10 and 5 on the wire it is 15, so the second is 2^32 + 5.
    const uint32_t sinceStart = GetSeconds() - static_cast<uint32_t>(static_cast<uint64_t>(startSeconds));
    const int64_t seconds = startSeconds + sinceStart;
    int64_t units = static_cast<int64_t>((static_cast<uint64_t>(GetFraction()) * kCountsPerSecond) >> 32);
    // One millisecond, 10000 units, is stored as fraction 4294967 and comes back as 9999, which
    // this restores. 9999999 becomes a full second, which the sum below carries.
    if (units % 1000 == 999)
        ++units;
    return kCountAt1900 + seconds * kCountsPerSecond + units;
}

void CNtpTimestamp::SetFromFileTime(const FILETIME& ft)
{
    SetFromCount(static_cast<int64_t>((static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime));
}

void CNtpTimestamp::GetAsFileTime(FILETIME& out) const
{
    const uint64_t v = static_cast<uint64_t>(GetCount());
    out.dwLowDateTime = static_cast<DWORD>(v & 0xFFFFFFFFu);
    out.dwHighDateTime = static_cast<DWORD>(v >> 32);
}

void CNtpTimestamp::WriteTo(uint8_t* bytes) const
{
    std::memcpy(bytes, &m_dwSeconds, 4);
    std::memcpy(bytes + 4, &m_dwFraction, 4);
}

CNtpTimestamp CNtpTimestamp::ReadFrom(const uint8_t* bytes)
{
    CNtpTimestamp t;
    std::memcpy(&t.m_dwSeconds, bytes, 4);
    std::memcpy(&t.m_dwFraction, bytes + 4, 4);
    return t;
}
