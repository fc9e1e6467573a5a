// The font system's first use reads fontconfig's whole configuration, which
// takes longer than opening the window system does. Started on a helper
// thread before the application object is made, that reading runs beside it.
#pragma once

#include <thread>

namespace plat {

class FontSetupAhead {
public:
    // Starts reading the configuration; without a thread to be had the
    // first text measured reads it, as it would anyway.
    FontSetupAhead();
    // Waits for the reading, so that it is never done twice at once.
    ~FontSetupAhead();
    void Wait();

    FontSetupAhead(const FontSetupAhead&) = delete;
    FontSetupAhead& operator=(const FontSetupAhead&) = delete;

private:
    std::thread m_thread;
};

}  // namespace plat
