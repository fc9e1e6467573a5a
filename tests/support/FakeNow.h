// Replaces the system clock for one test: "now" stays where the test puts
// it, and setting the system time moves the fake instead of the real clock.
// A helper thread (a loopback server's hold) may move it while the program
// reads it.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/base/systime.h"

namespace testsupport {

class FakeNow {
public:
    // 2026-06-15 12:00:00 UTC.
    static constexpr int64_t kDefaultInstant = plat::kCountAtUnixEpoch + 1781524800LL * plat::kCountsPerSecond;

    explicit FakeNow(int64_t instant = kDefaultInstant);
    ~FakeNow();  // restores the clock that was there before
    FakeNow(const FakeNow&) = delete;
    FakeNow& operator=(const FakeNow&) = delete;

    int64_t Get() const { return m_now; }
    void Set(int64_t instant) { m_now = instant; }
    void SetUnixSeconds(int64_t seconds) { m_now = plat::kCountAtUnixEpoch + seconds * plat::kCountsPerSecond; }
    void Advance(int64_t counts) { m_now += counts; }
    void AdvanceMs(int64_t ms) { m_now += ms * plat::kCountsPerMillisecond; }
    void AdvanceSeconds(int64_t seconds) { m_now += seconds * plat::kCountsPerSecond; }

    // Whether SetSystemTimeUtc succeeds; a refused set leaves the fake alone
    // and answers with the refusal given.
    void AllowSystemTimeSets(bool allow, plat::ClockSetResult refusal = plat::ClockSetResult::kRefused)
    {
        m_allowSets = allow;
        m_refusal = refusal;
    }
    int SystemTimeSets() const { return m_sets; }
    int64_t LastSystemTimeSet() const { return m_lastSet; }

private:
    std::atomic<int64_t> m_now;
    bool m_allowSets = true;
    plat::ClockSetResult m_refusal = plat::ClockSetResult::kRefused;
    int m_sets = 0;
    int64_t m_lastSet = 0;
    plat::NowFunction m_previousNow;
    plat::SetTimeFunction m_previousSet;
};

}  // namespace testsupport
