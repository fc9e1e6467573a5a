// Work started on helper threads: waited for, giving a value, let go,
// started ahead of the caller that needs it, and items done ahead in turn.
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/background.h"
#include "platform/base/processor.h"
#include "tests/platform/base/AllowedProcessors.h"

TEST(BackgroundTask, RunsTheWorkElsewhereAndIsWaitedFor)
{
    const std::thread::id starter = std::this_thread::get_id();
    std::thread::id ranOn;
    int ranOnProcessor = -1;
    cpu_set_t allowedThere;
    {
        plat::BackgroundTask ahead = plat::StartInBackground([&] {
            ranOn = std::this_thread::get_id();
            ranOnProcessor = plat::CurrentProcessor();
            allowedThere = testsupport::AllowedProcessors();
        });
        ahead.Wait();
        EXPECT_NE(ranOn, starter);
        EXPECT_GE(ranOnProcessor, 0);
        ahead.Wait();  // a second wait is nothing
    }
    const cpu_set_t allowedHere = testsupport::AllowedProcessors();
    if (CPU_COUNT(&allowedHere) > 1) {
        EXPECT_LT(CPU_COUNT(&allowedThere), CPU_COUNT(&allowedHere));
    }

    // Going waits for work still running.
    std::atomic<bool> done{false};
    {
        plat::BackgroundTask slow = plat::StartInBackground([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            done = true;
        });
    }
    EXPECT_TRUE(done);
}

namespace {

TEST(BackgroundValue, GivesTheValueOrWhatTheWorkThrew)
{
    // A move-only result, made by move-only work that waits on another.
    plat::BackgroundValue<std::unique_ptr<int>> first =
        plat::ComputeInBackground([] { return std::make_unique<int>(41); });
    plat::BackgroundValue<std::unique_ptr<int>> second =
        plat::ComputeInBackground([before = std::move(first)]() mutable { return std::make_unique<int>(*before.get() + 1); });
    ASSERT_TRUE(second.valid());
    EXPECT_EQ(*second.get(), 42);
    EXPECT_FALSE(second.valid());  // taken
    EXPECT_THROW(second.get(), std::future_error);
}

// Where the helper has begun the work get() waits for it; where it has not,
// the caller does the work and the helper nothing; without a thread there
// is no value to take. What the work threw comes from get() either way,
// and going waits for work begun and drops work not begun.
TEST(BackgroundValue, TakenByTheCallerUnlessTheHelperHasBegun)
{
    const std::thread::id starter = std::this_thread::get_id();
    for (const bool begun : {false, true}) {
        for (const bool throws : {false, true}) {
            SCOPED_TRACE(testing::Message() << (begun ? "begun" : "not begun") << (throws ? ", throws" : ""));
            std::atomic<int> times{0};
            std::atomic<bool> started{false};
            const auto work = [&]() -> std::thread::id {
                started = true;
                ++times;
                // Long enough for the caller to come while it runs.
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                if (throws)
                    throw std::bad_alloc();
                return std::this_thread::get_id();
            };
            plat::HoldHelpersBeforeTheyBegin(!begun);
            {
                plat::BackgroundValue<std::thread::id> value = plat::ComputeInBackground(work);
                ASSERT_TRUE(value.valid());
                // A loaded machine may start the thread late: wait up to 10 s.
                for (int i = 0; i < 5000 && begun && !started; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                if (throws) {
                    EXPECT_THROW(value.get(), std::bad_alloc);
                } else {
                    const std::thread::id doer = value.get();
                    EXPECT_EQ(doer == starter, !begun);
                }
            }
            plat::HoldHelpersBeforeTheyBegin(false);
            EXPECT_EQ(times, 1);
        }
    }

    for (const bool begun : {false, true}) {
        SCOPED_TRACE(begun ? "going, begun" : "going, not begun");
        std::atomic<bool> started{false}, finished{false};
        plat::HoldHelpersBeforeTheyBegin(!begun);
        {
            plat::BackgroundValue<int> untaken = plat::ComputeInBackground([&] {
                started = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                finished = true;
                return 1;
            });
            for (int i = 0; i < 5000 && begun && !started; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        plat::HoldHelpersBeforeTheyBegin(false);
        // The released helper finds nothing left to do.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(finished.load(), begun);
        EXPECT_EQ(started.load(), begun);
    }

    plat::StartNoThreads(true);
    plat::BackgroundValue<int> none = plat::ComputeInBackground([] { return 1; });
    plat::StartNoThreads(false);
    EXPECT_FALSE(none.valid());
}

TEST(BackgroundTask, WorkLetGoRunsOnItsOwn)
{
    std::atomic<bool> done{false};
    auto owned = std::make_shared<int>(7);
    std::weak_ptr<int> watch = owned;
    ASSERT_TRUE(plat::LetGoInBackground([p = std::move(owned), &done]() mutable {
        p.reset();
        done = true;
    }));
    // A loaded machine may start the thread late: wait up to 10 s.
    for (int i = 0; i < 5000 && !done; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_TRUE(done);
    EXPECT_TRUE(watch.expired());

    // A task given new work first waits for the old.
    std::atomic<int> finished{0};
    plat::BackgroundTask task = plat::StartInBackground([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ++finished;
    });
    task = plat::StartInBackground([&] { ++finished; });
    task.Wait();
    EXPECT_EQ(finished, 2);
    EXPECT_FALSE(plat::BackgroundTask().Started());
}

// Work started ahead is done once, by the helper or by the taker that came
// first, and is done when Take returns, even with no processor idle; what
// it threw comes from Take; going without a Take never leaves it running.
TEST(StartedAhead, DoneOnceByWhoeverComesFirst)
{
    plat::CountNoProcessorsIdle(true);
    for (const int laterMs : {0, 30}) {
        SCOPED_TRACE(laterMs);
        std::atomic<int> times{0};
        std::thread::id doer;
        {
            plat::StartedAhead ahead([&] {
                doer = std::this_thread::get_id();
                ++times;
            });
            std::this_thread::sleep_for(std::chrono::milliseconds(laterMs));
            ahead.Take();
            EXPECT_EQ(times, 1);
            ahead.Take();
        }
        EXPECT_EQ(times, 1);
        EXPECT_NE(doer, std::thread::id());
    }
    plat::CountNoProcessorsIdle(false);

    plat::StartedAhead failing([] { throw std::runtime_error("no tables"); });
    EXPECT_THROW(failing.Take(), std::runtime_error);

    std::atomic<bool> running{false}, finished{false};
    {
        plat::StartedAhead untaken([&] {
            running = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            finished = true;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(running.load(), finished.load());
}

}  // namespace

namespace {

// Helpers start on a busy machine too.
struct AllIdle : testing::Test {
    AllIdle() { plat::CountAllProcessorsIdle(true); }
    ~AllIdle() override { plat::CountAllProcessorsIdle(false); }
};

TEST_F(AllIdle, WorkAheadDoesEachItemOnceByItsTurnWhateverTheHelpers)
{
    struct Case {
        size_t count;
        size_t helpers;
    };
    const Case cases[] = {{0, 4}, {1, 0}, {1, 7}, {5, 0}, {5, 2}, {64, 3}, {300, 7}, {3, 50}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " with " << c.helpers);
        std::vector<std::atomic<int>> times(c.count);
        plat::WorkAhead ahead(c.count, c.helpers, [&](size_t i) { ++times[i]; });
        for (size_t i = 0; i < c.count; ++i) {
            ahead.Ensure(i);
            EXPECT_EQ(times[i].load(), 1) << i;
        }
        ahead.Ensure(c.count);  // past the end: nothing
    }
}

TEST(WorkAhead, NoProcessorIdleStartsNoHelperAndTheCallerDoesAll)
{
    plat::CountNoProcessorsIdle(true);
    std::vector<std::thread::id> doers(16);
    {
        plat::WorkAhead ahead(doers.size(), 7, [&](size_t i) { doers[i] = std::this_thread::get_id(); });
        EXPECT_EQ(ahead.Helpers(), 0u);
        for (size_t i = 0; i < doers.size(); ++i)
            ahead.Ensure(i);
    }
    plat::CountNoProcessorsIdle(false);
    for (const std::thread::id& d : doers)
        EXPECT_EQ(d, std::this_thread::get_id());
}

TEST_F(AllIdle, WorkAheadDoesItemsBesideOneAnother)
{
    // Whoever does the first item waits there until another thread has
    // done a later one: one thread alone would wait it out.
    std::mutex lock;
    std::vector<std::thread::id> doers;
    bool sawOther = false;
    plat::WorkAhead ahead(8, 3, [&](size_t i) {
        const std::thread::id me = std::this_thread::get_id();
        if (i != 0) {
            std::lock_guard<std::mutex> hold(lock);
            doers.push_back(me);
            return;
        }
        for (int k = 0; k < 2500 && !sawOther; ++k) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            std::lock_guard<std::mutex> hold(lock);
            sawOther = std::any_of(doers.begin(), doers.end(), [&](std::thread::id d) { return d != me; });
        }
    });
    if (ahead.Helpers() == 0)
        GTEST_SKIP() << "one processor: the caller does it all";
    ahead.Ensure(0);
    EXPECT_TRUE(sawOther);
}

TEST_F(AllIdle, WorkAheadGoingTakesNoMoreAndWaitsForWhatWasTaken)
{
    std::vector<std::atomic<int>> times(200);
    std::atomic<int> running{0};
    {
        plat::WorkAhead ahead(times.size(), 4, [&](size_t i) {
            ++running;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            ++times[i];
            --running;
        });
        ahead.Ensure(0);
    }
    EXPECT_EQ(running.load(), 0);
    int total = 0;
    for (auto& t : times) {
        EXPECT_LE(t.load(), 1);
        total += t.load();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    int after = 0;
    for (auto& t : times)
        after += t.load();
    EXPECT_EQ(after, total);  // nothing done once gone
    EXPECT_EQ(times[0].load(), 1);
}

TEST_F(AllIdle, WorkAheadThrowsWhatAnItemThrewFromItsEnsure)
{
    std::atomic<int> done{0};
    plat::WorkAhead ahead(40, 3, [&](size_t i) {
        if (i % 10 == 3)
            throw std::bad_alloc();
        ++done;
    });
    for (size_t i = 0; i < 40; ++i) {
        if (i % 10 == 3)
            EXPECT_THROW(ahead.Ensure(i), std::bad_alloc) << i;
        else
            EXPECT_NO_THROW(ahead.Ensure(i)) << i;
    }
    EXPECT_EQ(done.load(), 36);
}

}  // namespace
