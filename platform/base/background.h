// Work done on a helper thread beside the thread that starts it: the one
// way the program starts threads. Every helper keeps off the processor of
// the thread that starts it (see processor.h), which it would otherwise
// share with it at first, the two taking turns rather than running side by
// side.
//
// Without a thread to be had nothing is started and the handle is empty:
// the caller does the work itself where it needs its result, as it would
// without the helper.
#pragma once

#include <cstddef>
#include <functional>
#include <future>
#include <memory>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>

#include "platform/base/processor.h"

namespace plat {

// For tests of work a helper has not begun: while set, helpers of work
// started ahead wait before they look at it.
void HoldHelpersBeforeTheyBegin(bool hold);
// For tests of the caller's own way: while set, no thread is started.
void StartNoThreads(bool none);
bool ThreadsWithheld();

// Work under way, waited for on Wait() and at the latest when the handle
// goes or is given other work.
class BackgroundTask {
public:
    BackgroundTask() = default;
    ~BackgroundTask() { Wait(); }
    BackgroundTask(BackgroundTask&&) = default;
    BackgroundTask& operator=(BackgroundTask&& other) noexcept
    {
        Wait();
        m_thread = std::move(other.m_thread);
        return *this;
    }

    // False when no thread could be started for the work.
    bool Started() const { return m_thread.joinable(); }
    void Wait()
    {
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    template <class Work>
    friend BackgroundTask StartInBackground(Work&& work);
    template <class Work>
    friend bool LetGoInBackground(Work&& work);

    // A thread for work that keeps off the starter's processor, or none.
    template <class Work>
    static std::thread Thread(Work&& work)
    {
        if (ThreadsWithheld())
            return std::thread();
        try {
            return std::thread([beside = CurrentProcessor(), work = std::forward<Work>(work)]() mutable {
                KeepOffProcessor(beside);
                work();
            });
        } catch (const std::system_error&) {
            return std::thread();
        }
    }

    std::thread m_thread;
};

// Starts work (a callable, which may be move-only) on a helper thread.
template <class Work>
BackgroundTask StartInBackground(Work&& work)
{
    BackgroundTask task;
    task.m_thread = BackgroundTask::Thread(std::forward<Work>(work));
    return task;
}

// Starts work that nobody waits for (letting go of memory off the caller's
// way); false when no thread could be started, and the work is then not
// done: what it holds is let go here.
template <class Work>
bool LetGoInBackground(Work&& work)
{
    std::thread thread = BackgroundTask::Thread(std::forward<Work>(work));
    if (!thread.joinable())
        return false;
    thread.detach();
    return true;
}

// Start-up work a helper begins at once, even on a busy machine, where it
// still runs beside the caller, for the one caller that needs it done:
// Take() returns once it is done, doing it on the calling thread when the
// helper has not begun it (the helper then does nothing), else waiting for
// the helper. Without a thread to be had Take does it. What the work threw
// is thrown by Take. Going without a Take waits for work begun and drops
// work not begun.
class StartedAhead {
public:
    explicit StartedAhead(std::function<void()> work);
    ~StartedAhead();
    StartedAhead(const StartedAhead&) = delete;
    StartedAhead& operator=(const StartedAhead&) = delete;

    // False when no thread could be started for the work.
    bool Started() const { return m_started; }
    // Once; later calls return at once.
    void Take();

private:
    struct State;
    std::shared_ptr<State> m_state;
    bool m_started = false;
};

// A value being made on a helper thread. get() gives it, or throws what the
// work threw, making it on the calling thread when the helper has not begun
// it, else waiting for the helper; going waits for work begun and drops
// work not begun.
template <class T>
class BackgroundValue {
public:
    BackgroundValue() = default;
    // False when empty: never started, or already taken.
    bool valid() const { return m_ahead != nullptr; }
    T get()
    {
        if (!m_ahead)
            throw std::future_error(std::future_errc::no_state);
        std::unique_ptr<StartedAhead> ahead = std::move(m_ahead);
        ahead->Take();
        return m_result.get();
    }

private:
    template <class Work>
    friend auto ComputeInBackground(Work&& work) -> BackgroundValue<std::invoke_result_t<std::decay_t<Work>&>>;

    std::future<T> m_result;
    // Destroyed first: the work ends before its result goes.
    std::unique_ptr<StartedAhead> m_ahead;
};

// Starts making a value on a helper thread; an empty (not valid) result
// when no thread could be started.
template <class Work>
auto ComputeInBackground(Work&& work) -> BackgroundValue<std::invoke_result_t<std::decay_t<Work>&>>
{
    using T = std::invoke_result_t<std::decay_t<Work>&>;
    // Shared, as the work may be done by either thread.
    auto job = std::make_shared<std::packaged_task<T()>>(std::forward<Work>(work));
    BackgroundValue<T> value;
    std::future<T> result = job->get_future();
    auto ahead = std::make_unique<StartedAhead>([job] { (*job)(); });
    if (ahead->Started()) {
        value.m_result = std::move(result);
        value.m_ahead = std::move(ahead);
    }
    return value;
}

// Work on items 0 to count - 1, each done once, by up to `helpers` helpers
// (no more than the processors idle now) that take them in order from the
// first, while the caller uses them in the same order: Ensure(i) returns
// once item i is done, doing it there if nobody has taken it yet, else
// waiting for it. So the caller never waits for a helper that has not
// started (a busy machine costs no more than doing it all on the caller),
// and uses each item while the helpers work on those after it. Going takes
// no more items and waits for those taken. What an item's work throws on a
// helper is thrown by its Ensure. A caller that has just counted the idle
// processors (ProcessorsIdle) gives the count as idle, else they are
// counted here.
class WorkAhead {
public:
    WorkAhead(size_t count, size_t helpers, std::function<void(size_t)> work, int idle = -1);
    ~WorkAhead();
    WorkAhead(const WorkAhead&) = delete;
    WorkAhead& operator=(const WorkAhead&) = delete;

    void Ensure(size_t i);
    // How many helpers were started.
    size_t Helpers() const { return m_helpers; }

private:
    struct Items;
    size_t m_helpers = 0;
    std::shared_ptr<Items> m_items;
};

}  // namespace plat
