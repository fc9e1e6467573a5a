/*
 * Builds a signed span from mixed units and breaks it up again, with one 64-bit count of 100-ns
 * units as its only state. Arithmetic on the way in wraps at 64 bits; the way out divides, which
 * truncates toward zero.
 */
#include "timecore/TimeInterval.h"

#include "timecore/CivilCalendar.h"

namespace {

// Wraps on overflow like the machine arithmetic instead of being undefined.
int64_t WrapMulAdd(int64_t acc, int64_t factor, int64_t add)
{
    const uint64_t r = static_cast<uint64_t>(acc) * static_cast<uint64_t>(factor) +
                       static_cast<uint64_t>(add);
    return static_cast<int64_t>(r);
}

}  // namespace

CTimeInterval::CTimeInterval(int days, int hours, int minutes, int seconds, int milliseconds)
{
    SetInterval(days, hours, minutes, seconds, milliseconds);
}

CTimeInterval& CTimeInterval::SetInterval(int days, int hours, int minutes, int seconds,
                                          int milliseconds)
{
    // Each step scales the sum to the next smaller unit before adding to it, so mixed signs work:
    // -5 hours and 30 minutes become -300 + 30 = -270 minutes.
    int64_t v = days;
    v = WrapMulAdd(v, 24, hours);
    v = WrapMulAdd(v, 60, minutes);
    v = WrapMulAdd(v, 60, seconds);
    v = WrapMulAdd(v, 1000, milliseconds);
    m_nSpan = WrapMulAdd(v, civil::TICKS_PER_MILLISECOND, 0);
    return *this;
}

int64_t CTimeInterval::GetDays() const { return m_nSpan / civil::TICKS_PER_DAY; }
int64_t CTimeInterval::GetTotalHours() const { return m_nSpan / civil::TICKS_PER_HOUR; }
int64_t CTimeInterval::GetTotalMinutes() const { return m_nSpan / civil::TICKS_PER_MINUTE; }
int64_t CTimeInterval::GetTotalMilliseconds() const
{
    return m_nSpan / civil::TICKS_PER_MILLISECOND;
}
int CTimeInterval::GetHours() const { return static_cast<int>(GetTotalHours() - GetDays() * 24); }
int CTimeInterval::GetMinutes() const
{
    // At -270 minutes the whole hours are -4, which leaves -270 + 240 = -30.
    return static_cast<int>(GetTotalMinutes() - GetTotalHours() * 60);
}
