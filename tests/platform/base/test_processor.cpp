// Keeping a helper thread off a processor, and finding the idle ones.
#include <sched.h>

#include <thread>

#include <gtest/gtest.h>

#include "platform/base/processor.h"
#include "tests/platform/base/AllowedProcessors.h"

namespace {

// Runs fn on a thread of its own, so that the test's thread keeps its
// processors.
template <class Fn>
void OnOwnThread(Fn fn)
{
    std::thread(fn).join();
}

}  // namespace

TEST(Processor, KeepsOffTheOneGivenWhileOthersAreAllowed)
{
    EXPECT_GE(plat::CurrentProcessor(), 0);
    OnOwnThread([] {
        const cpu_set_t before = testsupport::AllowedProcessors();
        const int here = plat::CurrentProcessor();
        plat::KeepOffProcessor(here);
        const cpu_set_t after = testsupport::AllowedProcessors();
        if (CPU_COUNT(&before) < 2) {
            EXPECT_TRUE(CPU_EQUAL(&before, &after));  // the only one stays
            return;
        }
        EXPECT_FALSE(CPU_ISSET(here, &after));
        EXPECT_EQ(CPU_COUNT(&after), CPU_COUNT(&before) - 1);
        // Now running elsewhere.
        EXPECT_NE(plat::CurrentProcessor(), here);
    });
}

TEST(Processor, TheIdleAreSomeOfThoseAllowedBesideTheCaller)
{
    const int allowed = plat::ProcessorsAllowed();
    EXPECT_GE(allowed, 1);
    const int idle = plat::ProcessorsIdle();
    EXPECT_GE(idle, 0);
    EXPECT_LT(idle, allowed);
    plat::CountAllProcessorsIdle(true);
    EXPECT_EQ(plat::ProcessorsIdle(), allowed - 1);
    plat::CountAllProcessorsIdle(false);
    // None idle wins over all idle: a benchmark of the busy machine's
    // drawing stays one whatever a test set.
    plat::CountNoProcessorsIdle(true);
    EXPECT_EQ(plat::ProcessorsIdle(), 0);
    plat::CountAllProcessorsIdle(true);
    EXPECT_EQ(plat::ProcessorsIdle(), 0);
    plat::CountAllProcessorsIdle(false);
    plat::CountNoProcessorsIdle(false);
    EXPECT_LT(plat::ProcessorsIdle(), allowed);
}

TEST(Processor, UnknownOrAbsentProcessorsChangeNothing)
{
    OnOwnThread([] {
        const cpu_set_t before = testsupport::AllowedProcessors();
        for (int p : {-1, CPU_SETSIZE, CPU_SETSIZE + 5}) {
            plat::KeepOffProcessor(p);
            const cpu_set_t after = testsupport::AllowedProcessors();
            EXPECT_TRUE(CPU_EQUAL(&before, &after)) << p;
        }
    });
    // Down to one processor: it stays.
    OnOwnThread([] {
        const int here = plat::CurrentProcessor();
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(here, &one);
        ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
        plat::KeepOffProcessor(here);
        const cpu_set_t after = testsupport::AllowedProcessors();
        EXPECT_TRUE(CPU_EQUAL(&one, &after));
    });
}
