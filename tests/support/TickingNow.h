// A "now" that starts at a chosen instant and then runs with the monotonic
// clock: fixed where a test needs to know the date, moving where a test
// needs time to pass (waits, time-outs, a server's delay).
#pragma once

#include <cstdint>

#include "platform/base/systime.h"

namespace testsupport {

class TickingNow {
public:
    explicit TickingNow(int64_t start);
    ~TickingNow();  // restores the clock that was there before
    TickingNow(const TickingNow&) = delete;
    TickingNow& operator=(const TickingNow&) = delete;

private:
    plat::NowFunction m_previous;
};

}  // namespace testsupport
