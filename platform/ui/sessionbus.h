// The first widget that speaks to assistive technology opens the desktop's
// message bus and waits until it is connected: where no bus is running that
// means starting one, which stalls the window's making for several
// milliseconds. A helper thread opens it instead, beside the rest of the
// start-up, and the later opening finds it open.
#pragma once

#include "platform/base/background.h"

namespace plat {

// Made after the application object, and so gone before it. Without a
// thread to be had the bus is opened where it was first needed.
class SessionBusAhead {
public:
    SessionBusAhead();

private:
    BackgroundTask m_thread;
};

}  // namespace plat
