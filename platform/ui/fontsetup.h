// The font system's first use reads fontconfig's whole configuration, which
// takes longer than opening the window system does, and then lists every
// font. Both run on helper threads instead: the reading beside the opening
// of the window system, the listing beside the program's own start, once
// the reading is done.
#pragma once

#include <future>

#include "platform/base/background.h"

namespace plat {

// Made before the application object: reads the configuration. Without a
// thread to be had the first text measured reads it, as it would anyway.
class FontConfigAhead {
public:
    FontConfigAhead();
    // Waits for the reading (at once when it was not started).
    void Wait() const;

private:
    friend class FontListAhead;
    // Ready once read; empty when no helper reads it.
    std::shared_future<void> m_read;
    BackgroundTask m_thread;
};

// Returns once the configuration a FontConfigAhead reads is read, at once
// where none is being read. The program's first font waits here, so that
// it never reads the configuration a second time beside the helper.
void WaitForFontConfig();

// Made after the application object, and so gone before it: lists the
// fonts into Qt's font database once the configuration is read, so that it
// is never read twice at once, while the caller goes on without waiting.
// The first text measured waits for the listing inside Qt.
class FontListAhead {
public:
    explicit FontListAhead(const FontConfigAhead& config);

private:
    BackgroundTask m_thread;
};

}  // namespace plat
