/*
 * Reads and sets the real-time clock in 100-ns counts, with a replaceable function in front of
 * each direction. The two replacements live in function-local statics, and an empty one means the
 * real clock. NowLocal goes through NowUtc, so a replaced "now" moves local time as well.
 */
#include "platform/base/systime.h"

#include <cerrno>
#include <ctime>
#include <utility>

namespace {

plat::NowFunction& NowOverride()
{
    static plat::NowFunction fn;
    return fn;
}

plat::SetTimeFunction& SetTimeOverride()
{
    static plat::SetTimeFunction fn;
    return fn;
}

// Rounds down where plain division rounds toward zero: -1 over 10000000 gives -1, not 0, so an
// instant just before 1970 falls in the second that contains it.
int64_t FloorDiv(int64_t a, int64_t b)
{
    const int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

}  // namespace

namespace plat {

int64_t NowUtc()
{
    if (const NowFunction& fn = NowOverride())
        return fn();
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    const int64_t ms = static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
    return kCountAtUnixEpoch + ms * kCountsPerMillisecond;
}

int64_t NowLocal() { return LocalFromUtc(NowUtc()); }

int64_t LocalFromUtc(int64_t utc)
{
    const auto seconds = static_cast<time_t>(FloorDiv(utc - kCountAtUnixEpoch, kCountsPerSecond));
    struct tm fields;
    if (!localtime_r(&seconds, &fields))
        return utc;
    // The offset is added to the full count, so the fraction of a second is kept.
    return utc + static_cast<int64_t>(fields.tm_gmtoff) * kCountsPerSecond;
}

NowFunction SetNowOverride(NowFunction fn) { return std::exchange(NowOverride(), std::move(fn)); }

SetTimeFunction SetSystemTimeOverride(SetTimeFunction fn)
{
    return std::exchange(SetTimeOverride(), std::move(fn));
}

const SetTimeFunction& SystemTimeOverride() { return SetTimeOverride(); }

ClockSetResult SetSystemTimeUtc(int64_t count)
{
    if (const SetTimeFunction& fn = SetTimeOverride())
        return fn(count);
    // Tested after the override, which therefore receives instants before 1970 too.
    if (count < kCountAtUnixEpoch)
        return ClockSetResult::kFailed;
    const int64_t sinceEpoch = count - kCountAtUnixEpoch;
    struct timespec ts;
    ts.tv_sec = static_cast<time_t>(sinceEpoch / kCountsPerSecond);
    // The remainder is in 100-ns units: 9999999 becomes 999999900 ns, still under one second.
    ts.tv_nsec = static_cast<long>((sinceEpoch % kCountsPerSecond) * 100);
    if (clock_settime(CLOCK_REALTIME, &ts) == 0)
        return ClockSetResult::kSet;
    return errno == EPERM ? ClockSetResult::kRefused : ClockSetResult::kFailed;
}

}  // namespace plat
