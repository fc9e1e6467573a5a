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

// Sets the system clock (needs CAP_SYS_TIME). False when refused.
bool SetSystemTimeUtc(int64_t count);

// Test seam: while set, SetSystemTimeUtc calls fn instead of touching the
// system clock. Returns the previous override.
using SetTimeFunction = std::function<bool(int64_t count)>;
SetTimeFunction SetSystemTimeOverride(SetTimeFunction fn);

}  // namespace plat
