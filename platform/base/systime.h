// The system clock. Instants are 100-ns counts since 1601-01-01 00:00 UTC.
#pragma once

#include <cstdint>
#include <functional>

namespace plat {

constexpr int64_t kCountsPerMillisecond = 10000;
constexpr int64_t kCountsPerSecond = 10000000;
// 1970-01-01 00:00 UTC as a count.
constexpr int64_t kCountAtUnixEpoch = 116444736000000000;

// Now, in whole milliseconds.
int64_t NowUtc();
// Now as local wall-clock time: NowUtc plus the offset from UTC that
// localtime_r gives at that instant (TZ honoured).
int64_t NowLocal();

// The one "now" seam: while set, NowUtc returns fn() (and NowLocal is
// derived from it). An empty function restores the real clock. Returns the
// previous override.
using NowFunction = std::function<int64_t()>;
NowFunction SetNowOverride(NowFunction fn);

// The local wall-clock time of a UTC instant (localtime_r, TZ honoured).
int64_t LocalFromUtc(int64_t utc);

// How an attempt to set the system clock ended.
enum class ClockSetResult {
    kSet,
    kRefused,        // not allowed: no privilege, or the user said no
    kAutomaticSync,  // the system sets its clock from the network itself
    kUnavailable,    // this way of setting the clock is not there
    kFailed,         // anything else
};

// Sets the system clock directly with clock_settime, which needs
// CAP_SYS_TIME (a desktop user has it not): kRefused without it, kFailed
// for an instant before 1970.
ClockSetResult SetSystemTimeUtc(int64_t count);

// Test seam: while set, SetSystemTimeUtc, and every other way the program
// sets the clock, call fn instead of touching the system clock. Returns the
// previous override.
using SetTimeFunction = std::function<ClockSetResult(int64_t count)>;
SetTimeFunction SetSystemTimeOverride(SetTimeFunction fn);
const SetTimeFunction& SystemTimeOverride();

}  // namespace plat
