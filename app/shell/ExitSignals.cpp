#include "app/shell/ExitSignals.h"

#include <cerrno>
#include <fcntl.h>
#include <iterator>
#include <unistd.h>

#include <QSocketNotifier>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Read end, write end; -1 while no object holds the signals.
int g_pipe[2] = {-1, -1};

void OnSignal(int signalNumber)
{
    // Only async-signal-safe calls here: one byte wakes the event loop.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    const ssize_t written = ::write(g_pipe[1], &byte, 1);
    static_cast<void>(written);  // a full pipe already holds a wake-up
    errno = saved;
}

}  // namespace

CExitSignals::CExitSignals()
{
    static_assert(std::size(kSignals) == kCount, "one saved action per signal");
    if (g_pipe[0] >= 0)
        return;  // another object holds the signals
    if (::pipe2(g_pipe, O_NONBLOCK | O_CLOEXEC) != 0) {
        g_pipe[0] = g_pipe[1] = -1;
        return;
    }
    m_watching = true;
    m_notifier = std::make_unique<QSocketNotifier>(g_pipe[0], QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] { OnReadable(); });
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < kCount; ++i)
        ::sigaction(kSignals[i], &action, &m_previous[i]);
}

CExitSignals::~CExitSignals()
{
    if (!m_watching)
        return;
    for (int i = 0; i < kCount; ++i)
        ::sigaction(kSignals[i], &m_previous[i], nullptr);
    m_notifier.reset();
    for (int& fd : g_pipe) {
        ::close(fd);
        fd = -1;
    }
}

void CExitSignals::OnReadable()
{
    unsigned char bytes[16];
    int last = 0;
    for (;;) {
        const ssize_t n = ::read(g_pipe[0], bytes, sizeof bytes);
        if (n > 0) {
            last = bytes[n - 1];
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break;
    }
    // Several signals before the loop woke still mean one way out.
    if (last != 0)
        emit Received(last);
}
