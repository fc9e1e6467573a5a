/*
 * Checks the clock functions against the real clock and against a fake that takes over for a
 * scope. Expected instants come from Unix seconds through one helper, so they can be compared
 * directly with what the clock functions return. A FakeNow has to be alive before the clock is
 * read or set, and its end brings back whichever clock was in force before it.
 */
#include <cstdlib>
#include <ctime>
#include <string>

#include <gtest/gtest.h>

#include "platform/base/systime.h"
#include "tests/support/FakeNow.h"
#include "tests/support/ScopedEnv.h"

namespace {

constexpr int64_t kHour = 3600 * plat::kCountsPerSecond;

int64_t CountOfUnixSeconds(int64_t seconds) { return plat::kCountAtUnixEpoch + seconds * plat::kCountsPerSecond; }

// Another TZ for a scope; tzset runs after each change.
class ScopedTz {
public:
    explicit ScopedTz(const char* tz) : m_env("TZ", tz) { ::tzset(); }

private:
    // With the two members swapped, tzset would run while the temporary zone was still in the
    // environment, and later tests would keep using it.
    struct Resync {
        ~Resync() { ::tzset(); }
    } m_resync;  // declared first, so it runs after m_env has put TZ back
    testsupport::ScopedEnv m_env;
};

TEST(SysTime, RealClockGivesWholeMillisecondsSince1601)
{
    const int64_t before = CountOfUnixSeconds(std::time(nullptr));
    const int64_t now = plat::NowUtc();
    // time() may read a coarse clock that lags the precise one by a tick,
    // so near a second boundary it can still show the previous second.
    const int64_t after = CountOfUnixSeconds(std::time(nullptr) + 2);
    EXPECT_GE(now, before);
    EXPECT_LT(now, after);
    EXPECT_EQ(now % plat::kCountsPerMillisecond, 0);
}

TEST(SysTime, OverrideReplacesNowAndRestores)
{
    {
        testsupport::FakeNow fake;
        EXPECT_EQ(plat::NowUtc(), testsupport::FakeNow::kDefaultInstant);
        fake.AdvanceMs(1500);
        EXPECT_EQ(plat::NowUtc(), testsupport::FakeNow::kDefaultInstant + 1500 * plat::kCountsPerMillisecond);
        {
            // Fakes nest: the end of the inner one must bring back the outer one with its 1500 ms
            // advance, not the real clock.
            testsupport::FakeNow inner(42);
            EXPECT_EQ(plat::NowUtc(), 42);
        }
        EXPECT_EQ(plat::NowUtc(), fake.Get());
    }
    const int64_t real = CountOfUnixSeconds(std::time(nullptr));
    EXPECT_LT(std::llabs(plat::NowUtc() - real), 5 * plat::kCountsPerSecond);
}

TEST(SysTime, LocalTimeAppliesTheOffsetAtThatInstant)
{
    // POSIX TZ strings count hours west of Greenwich, so the sign is the reverse of the offset:
    // JST-9 gives +9 hours.
    struct Case {
        const char* tz;
        int64_t unixSeconds;
        int64_t offset;
    } const cases[] = {
        {"UTC0", 1781524800, 0},
        {"EST5EDT,M3.2.0,M11.1.0", 1768478400, -5 * kHour},  // 2026-01-15 12:00 UTC
        {"EST5EDT,M3.2.0,M11.1.0", 1781524800, -4 * kHour},  // 2026-06-15, summer time
        {"JST-9", 1781524800, 9 * kHour},
        {"JST-9", -1, 9 * kHour},  // a second before 1970
        {"<+0530>-5:30", 1781524800, 5 * kHour + kHour / 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tz) + " at " + std::to_string(c.unixSeconds));
        ScopedTz tz(c.tz);
        // The 250 ms must cancel out in the difference. For -1 the instant lies 0.75 s before
        // 1970, where rounding towards zero would pick the wrong second.
        testsupport::FakeNow fake(CountOfUnixSeconds(c.unixSeconds) + 250 * plat::kCountsPerMillisecond);
        EXPECT_EQ(plat::NowLocal() - plat::NowUtc(), c.offset);
    }
}

TEST(SysTime, SettingTheTimeUnderAFakeMovesOnlyTheFake)
{
    testsupport::FakeNow fake;
    const int64_t target = CountOfUnixSeconds(1800000000);
    EXPECT_EQ(plat::SetSystemTimeUtc(target), plat::ClockSetResult::kSet);
    EXPECT_EQ(plat::NowUtc(), target);

    fake.AllowSystemTimeSets(false);
    EXPECT_EQ(plat::SetSystemTimeUtc(target + kHour), plat::ClockSetResult::kRefused);
    EXPECT_EQ(plat::NowUtc(), target);
    // A refused attempt is still counted and remembered, although the fake's time stays at the
    // target.
    EXPECT_EQ(fake.SystemTimeSets(), 2);
    EXPECT_EQ(fake.LastSystemTimeSet(), target + kHour);
}

TEST(SysTime, AnInstantBefore1970IsRefusedWithoutTouchingTheClock)
{
    // No fake is in scope here, so the early instant has to be turned down before any request goes
    // to the system.
    EXPECT_EQ(plat::SetSystemTimeUtc(plat::kCountAtUnixEpoch - 1), plat::ClockSetResult::kFailed);
}

}  // namespace
