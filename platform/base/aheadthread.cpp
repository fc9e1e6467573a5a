/*
 * Runs a function on a helper thread that first moves off the starting thread's processor; Wait
 * joins it at most once, and the destructor relies on that.
 */
#include "platform/base/aheadthread.h"

#include <system_error>
#include <utility>

#include "platform/base/processor.h"

namespace plat {

AheadThread::AheadThread(std::function<void()> work)
{
    try {
        // The capture is evaluated on the starting thread, so beside names its processor and not
        // the helper's.
        m_thread = std::thread([beside = CurrentProcessor(), work = std::move(work)] {
            KeepOffProcessor(beside);
            work();
        });
    } catch (const std::system_error&) {
    }
}

AheadThread::~AheadThread() { Wait(); }

void AheadThread::Wait()
{
    if (m_thread.joinable())
        m_thread.join();
}

}  // namespace plat
