/*
 * Turns a set system clock into WM_TIMECHANGE for a window. A kernel timer on the real-time clock
 * wakes the notifier, and OnReadable tells a clock change from an expiry before arming again. Live
 * watchers share one unlocked list, which RaiseAll walks, so they must stay on one thread.
 */
#include "app/shell/TimeChangeWatcher.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <sys/timerfd.h>
#include <unistd.h>
#include <vector>

#include <QSocketNotifier>

#include "platform/ui/messages.h"
#include "platform/ui/wnd/wnd.h"

namespace {

std::vector<CTimeChangeWatcher*>& Watchers()
{
    static std::vector<CTimeChangeWatcher*> watchers;
    return watchers;
}

}  // namespace

CTimeChangeWatcher::CTimeChangeWatcher(CWnd* target) : m_target(target)
{
    // Listed before the timer is tried, so RaiseAll reaches this watcher even without one.
    Watchers().push_back(this);
    m_fd = ::timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (m_fd < 0)
        return;
    if (!Arm()) {
        ::close(m_fd);
        // Keeps IsWatching false and stops the destructor closing the number again.
        m_fd = -1;
        return;
    }
    m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] { OnReadable(); });
}

CTimeChangeWatcher::~CTimeChangeWatcher()
{
    auto& all = Watchers();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
    // Must go before the close, or it would watch a dead descriptor.
    m_notifier.reset();
    if (m_fd >= 0)
        ::close(m_fd);
}

// An absolute expiry far in the future that the kernel cancels whenever the
// clock is set.
bool CTimeChangeWatcher::Arm()
{
    itimerspec spec{};
    spec.it_value.tv_sec = sizeof(time_t) >= 8 ? static_cast<time_t>(253402300799LL)  // 9999-12-31
                                               : static_cast<time_t>(INT32_MAX);
    return ::timerfd_settime(m_fd, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &spec, nullptr) == 0;
}

void CTimeChangeWatcher::OnReadable()
{
    uint64_t expirations = 0;
    const ssize_t n = ::read(m_fd, &expirations, sizeof expirations);
    // A clock set fails the read with ECANCELED; an expiry yields an 8-byte count.
    if (n < 0 && errno == ECANCELED) {
        Arm();
        Raise();
        return;
    }
    // A real expiry or a spurious wake-up: arm again.
    if (n == static_cast<ssize_t>(sizeof expirations))
        Arm();
}

// The QPointer gives null once the window is destroyed.
void CTimeChangeWatcher::Raise() { plat::PostMessage(m_target.data(), WM_TIMECHANGE, 0, 0); }

void CTimeChangeWatcher::RaiseAll()
{
    for (CTimeChangeWatcher* w : Watchers())
        w->Raise();
}
