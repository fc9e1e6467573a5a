#include "platform/ui/sessionbus.h"

#include <system_error>

#include <QDBusConnection>

#include "platform/base/processor.h"

namespace plat {

SessionBusAhead::SessionBusAhead()
{
    try {
        m_thread = std::thread([beside = CurrentProcessor()] {
            KeepOffProcessor(beside);
            QDBusConnection::sessionBus();
        });
    } catch (const std::system_error&) {
    }
}

SessionBusAhead::~SessionBusAhead()
{
    if (m_thread.joinable())
        m_thread.join();
}

}  // namespace plat
