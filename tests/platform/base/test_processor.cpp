// Keeping a helper thread off a processor, and the work done ahead on one.
#include <sched.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "platform/base/aheadthread.h"
#include "platform/base/processor.h"

namespace {

cpu_set_t Allowed()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    sched_getaffinity(0, sizeof set, &set);
    return set;
}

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
        const cpu_set_t before = Allowed();
        const int here = plat::CurrentProcessor();
        plat::KeepOffProcessor(here);
        const cpu_set_t after = Allowed();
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

TEST(Processor, UnknownOrAbsentProcessorsChangeNothing)
{
    OnOwnThread([] {
        const cpu_set_t before = Allowed();
        for (int p : {-1, CPU_SETSIZE, CPU_SETSIZE + 5}) {
            plat::KeepOffProcessor(p);
            const cpu_set_t after = Allowed();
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
        const cpu_set_t after = Allowed();
        EXPECT_TRUE(CPU_EQUAL(&one, &after));
    });
}

TEST(AheadThread, RunsTheWorkElsewhereAndIsWaitedFor)
{
    const std::thread::id starter = std::this_thread::get_id();
    std::thread::id ranOn;
    int ranOnProcessor = -1;
    cpu_set_t allowedThere;
    {
        plat::AheadThread ahead([&] {
            ranOn = std::this_thread::get_id();
            ranOnProcessor = plat::CurrentProcessor();
            allowedThere = Allowed();
        });
        ahead.Wait();
        EXPECT_NE(ranOn, starter);
        EXPECT_GE(ranOnProcessor, 0);
        ahead.Wait();  // a second wait is nothing
    }
    const cpu_set_t allowedHere = Allowed();
    if (CPU_COUNT(&allowedHere) > 1) {
        EXPECT_LT(CPU_COUNT(&allowedThere), CPU_COUNT(&allowedHere));
    }

    // Going waits for work still running.
    std::atomic<bool> done{false};
    {
        plat::AheadThread slow([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            done = true;
        });
    }
    EXPECT_TRUE(done);
}
