// Start-up work done ahead on a helper thread, beside the thread that
// starts it and off that thread's processor (see processor.h), and waited
// for at the latest when the object goes.
#pragma once

#include <functional>
#include <thread>

namespace plat {

class AheadThread {
public:
    // Without a thread to be had the work is not done here: whoever needs
    // its result first does it then, as without this class.
    explicit AheadThread(std::function<void()> work);
    ~AheadThread();
    void Wait();

    AheadThread(const AheadThread&) = delete;
    AheadThread& operator=(const AheadThread&) = delete;

private:
    std::thread m_thread;
};

}  // namespace plat
