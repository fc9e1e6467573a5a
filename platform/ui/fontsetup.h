// The font system's first use reads fontconfig's whole configuration, which
// takes longer than opening the window system does, and then lists every
// font. Both run on helper threads instead: the reading beside the opening
// of the window system, the listing beside the program's own start.
#pragma once

#include "platform/base/background.h"

namespace plat {

// Made before the application object: reads the configuration. Without a
// thread to be had the first text measured reads it, as it would anyway.
class FontConfigAhead {
public:
    FontConfigAhead();
    // Waits for the reading, so that it is never done twice at once.
    void Wait();

private:
    BackgroundTask m_thread;
};

// Made after the application object, and so gone before it: lists the
// fonts into Qt's font database. The first text measured waits for the
// listing inside Qt.
class FontListAhead {
public:
    FontListAhead();

private:
    BackgroundTask m_thread;
};

}  // namespace plat
