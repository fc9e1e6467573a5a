#include "platform/base/background.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <future>
#include <mutex>
#include <vector>

namespace plat {

namespace {

std::atomic<bool> noThreads{false};
std::atomic<bool> helpersHeld{false};
std::mutex holdLock;
std::condition_variable released;

void WaitWhileHeld()
{
    if (!helpersHeld.load())
        return;
    std::unique_lock<std::mutex> hold(holdLock);
    released.wait(hold, [] { return !helpersHeld.load(); });
}

}  // namespace

void StartNoThreads(bool none) { noThreads = none; }
bool ThreadsWithheld() { return noThreads.load(); }

void HoldHelpersBeforeTheyBegin(bool hold)
{
    {
        std::lock_guard<std::mutex> guard(holdLock);
        helpersHeld = hold;
    }
    released.notify_all();
}

// What the caller and its helpers share. A helper holds it for as long as
// it runs, which may be after the caller has gone: it then finds nothing
// left to take. The work is reached only for an item taken, and the caller
// waits for every item taken.
struct WorkAhead::Items {
    enum : unsigned char { kFree, kTaken, kDone };

    Items(size_t count, std::function<void(size_t)> w) : state(count), failures(count), work(std::move(w)) {}

    std::vector<std::atomic<unsigned char>> state;
    std::vector<std::exception_ptr> failures;  // each written by its taker before done
    std::function<void(size_t)> work;
    std::atomic<size_t> next{0};
    std::atomic<int> waiting{0};
    std::mutex lock;
    std::condition_variable done;

    bool Take(size_t i)
    {
        unsigned char expected = kFree;
        return state[i].compare_exchange_strong(expected, kTaken);
    }
    bool Done(size_t i) const { return state[i].load() == kDone; }
    void Do(size_t i)
    {
        try {
            work(i);
        } catch (...) {
            failures[i] = std::current_exception();
        }
        state[i].store(kDone);
        // A waiter counts itself before it looks under the lock, so either
        // it sees the item done or it is counted here.
        if (waiting.load() > 0) {
            std::lock_guard<std::mutex> hold(lock);
            done.notify_all();
        }
    }
    // Takes and does the next item nobody has taken; false when none is
    // left.
    bool DoNext()
    {
        for (;;) {
            const size_t i = next.fetch_add(1);
            if (i >= state.size())
                return false;
            if (Take(i)) {
                Do(i);
                return true;
            }
        }
    }
    void Help()
    {
        while (DoNext()) {
        }
    }
    // Until item i is done, does others nobody has taken, then sleeps.
    void WaitFor(size_t i)
    {
        while (!Done(i)) {
            if (DoNext())
                continue;
            ++waiting;
            {
                std::unique_lock<std::mutex> hold(lock);
                done.wait(hold, [&] { return Done(i); });
            }
            --waiting;
        }
    }
};

// What the caller and the helper share; the helper holds it for as long as
// it runs.
struct StartedAhead::State {
    std::function<void()> work;
    std::atomic<bool> taken{false};
    std::exception_ptr failure;  // written by the taker before finished is set
    std::promise<void> finished;
    std::future<void> done = finished.get_future();

    // False when the other one had taken it.
    bool DoUnlessTaken()
    {
        if (taken.exchange(true))
            return false;
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        work = nullptr;
        finished.set_value();
        return true;
    }
};

StartedAhead::StartedAhead(std::function<void()> work) : m_state(std::make_shared<State>())
{
    m_state->work = std::move(work);
    m_started = LetGoInBackground([state = m_state] {
        WaitWhileHeld();
        state->DoUnlessTaken();
    });
}

StartedAhead::~StartedAhead()
{
    // Work not begun is not done; work begun may use what the caller holds.
    if (!m_state)
        return;
    if (m_state->taken.exchange(true))
        m_state->done.wait();
    else
        m_state->work = nullptr;
}

void StartedAhead::Take()
{
    if (!m_state)
        return;
    const std::shared_ptr<State> state = std::move(m_state);
    if (!state->DoUnlessTaken())
        state->done.wait();
    if (state->failure)
        std::rethrow_exception(state->failure);
}

WorkAhead::WorkAhead(size_t count, size_t helpers, std::function<void(size_t)> work, int idle)
    : m_items(std::make_shared<Items>(count, std::move(work)))
{
    // Helpers on a machine with no processor to spare would take turns
    // with the caller, which then waits for the one it needs.
    const size_t others =
        count > 0 && helpers > 0 ? static_cast<size_t>(std::max(idle >= 0 ? idle : ProcessorsIdle(), 0)) : 0;
    helpers = std::min({helpers, others, count});
    for (size_t h = 0; h < helpers; ++h) {
        if (!LetGoInBackground([items = m_items] { items->Help(); }))
            break;
        ++m_helpers;
    }
}

WorkAhead::~WorkAhead()
{
    Items& items = *m_items;
    items.next.store(items.state.size());
    for (size_t i = 0; i < items.state.size(); ++i) {
        if (!items.Take(i))
            items.WaitFor(i);
    }
}

void WorkAhead::Ensure(size_t i)
{
    Items& items = *m_items;
    if (i >= items.state.size())
        return;
    if (items.Take(i))
        items.Do(i);
    else
        items.WaitFor(i);
    if (items.failures[i]) {
        std::exception_ptr failure = std::move(items.failures[i]);
        items.failures[i] = nullptr;
        std::rethrow_exception(failure);
    }
}

}  // namespace plat
