// Setting the PC clock the way the desktop's own date and time settings do:
// through systemd-timedated on the system bus, whose polkit rule asks the
// user for a password. The direct system call stays for systems without
// timedated, where only a privileged process may set the clock.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/base/systime.h"

class QDBusConnection;

namespace plat {

// How long timedated may take to answer, the user's password typing
// included. Tests, whose stand-in answers at once, give a bound of their
// own, well inside their time limit.
constexpr int kTimedatedTimeoutMs = 120000;

// Asks timedated on bus to move the clock so that it reads count now. The
// set is relative to the clock at the moment timedated makes it, so the
// time spent on the password question is not lost. kUnavailable when no
// timedated answers on the bus; kFailed when it gives no answer within
// timeoutMs.
ClockSetResult SetTimeThroughTimedated(const QDBusConnection& bus, int64_t count,
                                       int timeoutMs = kTimedatedTimeoutMs);

// The program's one way of setting the PC clock: the test override when
// one is set, else timedated on bus, else fallback when timedated is not
// there.
using ClockSetter = std::function<ClockSetResult(int64_t count)>;
ClockSetResult SetPcClockOn(const QDBusConnection& bus, int64_t count, const ClockSetter& fallback,
                            int timeoutMs = kTimedatedTimeoutMs);
// The same on the system bus, falling back on SetSystemTimeUtc.
ClockSetResult SetPcClock(int64_t count);

}  // namespace plat
