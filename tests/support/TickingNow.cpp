/*
 * Installs a clock that adds the monotonic time since construction to start, and hands the
 * previous one back on destruction, so nested instances must end in reverse order.
 */
#include "tests/support/TickingNow.h"

#include <ctime>

namespace testsupport {

namespace {
int64_t MonotonicCounts()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * plat::kCountsPerSecond + ts.tv_nsec / 100;
}
}  // namespace

TickingNow::TickingNow(int64_t start)
{
    const int64_t base = MonotonicCounts();
    // Whole milliseconds, as the real clock reads.
    m_previous = plat::SetNowOverride([start, base] {
        const int64_t elapsed = MonotonicCounts() - base;
        // Only the elapsed part is cut to milliseconds; start keeps any finer part.
        return start + elapsed / plat::kCountsPerMillisecond * plat::kCountsPerMillisecond;
    });
}

TickingNow::~TickingNow() { plat::SetNowOverride(std::move(m_previous)); }

}  // namespace testsupport
