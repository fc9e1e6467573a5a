/*
 * Reads fontconfig's configuration on one background thread and lists the fonts on a second that
 * waits for the first. A shared future carries the end of the reading: FontConfigAhead and the
 * listing thread hold copies, and one under g_readMutex serves WaitForFontConfig.
 */
#include "platform/ui/fontsetup.h"

#include <atomic>
#include <mutex>
#include <utility>

#include <QFontDatabase>
#include <QStringList>

#include <fontconfig/fontconfig.h>

namespace plat {

namespace {

std::mutex g_readMutex;
std::shared_future<void> g_read;  // the reading under way, if any
std::atomic<bool> g_readDone{false};

}  // namespace

FontConfigAhead::FontConfigAhead()
{
    std::promise<void> read;
    std::shared_future<void> done = read.get_future().share();
    m_thread = StartInBackground([read = std::move(read)]() mutable {
        FcInit();
        read.set_value();
    });
    // Without a thread m_read stays empty, so nobody waits for a promise that will not be kept.
    if (!m_thread.Started())
        return;
    m_read = std::move(done);
    const std::lock_guard<std::mutex> lock(g_readMutex);
    g_read = m_read;
}

void FontConfigAhead::Wait() const
{
    if (m_read.valid())
        m_read.wait();
}

void WaitForFontConfig()
{
    // After one finished wait this flag spares later callers the lock.
    if (g_readDone.load(std::memory_order_acquire))
        return;
    std::shared_future<void> read;
    {
        const std::lock_guard<std::mutex> lock(g_readMutex);
        read = g_read;
    }
    if (!read.valid())
        return;
    read.wait();
    g_readDone.store(true, std::memory_order_release);
}

FontListAhead::FontListAhead(const FontConfigAhead& config)
    : m_thread(StartInBackground([read = config.m_read] {
          if (read.valid())
              read.wait();
          QFontDatabase::families();
      }))
{
}

}  // namespace plat
