#include <gtest/gtest.h>

#include "tests/support/FakeNow.h"
#include "timecore/DisplayClock.h"

namespace {

constexpr int64_t kSecond = plat::kCountsPerSecond;

// Fixed, it holds its instant however the system clock runs; released, it
// follows the system clock again. A clock that does not follow a fixed
// display time sees the present throughout.
TEST(DisplayClock, FixedHoldsItsInstantAndReleasedRunsAgain)
{
    testsupport::FakeNow now;
    CDisplayClock clock;
    EXPECT_FALSE(clock.IsFixed());
    EXPECT_EQ(clock.Utc().GetTime(), now.Get());

    const CTimePoint chosen(now.Get() - 400 * 86400 * kSecond);
    clock.Fix(chosen);
    now.AdvanceSeconds(61);
    EXPECT_TRUE(clock.IsFixed());
    EXPECT_EQ(clock.Utc(), chosen);
    EXPECT_EQ(clock.UtcFor(true), chosen);
    EXPECT_EQ(clock.UtcFor(false).GetTime(), now.Get());

    clock.Release();
    now.AdvanceSeconds(5);
    EXPECT_FALSE(clock.IsFixed());
    EXPECT_EQ(clock.Utc().GetTime(), now.Get());
    EXPECT_EQ(clock.UtcFor(true).GetTime(), now.Get());
}

TEST(DisplayClock, PresentIsTheSystemClockAndRunningIsNeverFixed)
{
    testsupport::FakeNow now;
    EXPECT_EQ(CDisplayClock::Present().GetTime(), now.Get());
    EXPECT_EQ(CDisplayClock::PresentLocal().GetTime(), plat::LocalFromUtc(now.Get()));
    EXPECT_FALSE(CDisplayClock::Running().IsFixed());
    now.AdvanceSeconds(3);
    EXPECT_EQ(CDisplayClock::Running().UtcFor(true).GetTime(), now.Get());
}

}  // namespace
