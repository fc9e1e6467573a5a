#include "platform/ui/sessionbus.h"

#include <system_error>

#include <QDBusConnection>

namespace plat {

SessionBusAhead::SessionBusAhead()
{
    try {
        m_thread = std::thread([] { QDBusConnection::sessionBus(); });
    } catch (const std::system_error&) {
    }
}

SessionBusAhead::~SessionBusAhead()
{
    if (m_thread.joinable())
        m_thread.join();
}

}  // namespace plat
