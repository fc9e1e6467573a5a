#include "platform/ui/sessionbus.h"

#include <QDBusConnection>

namespace plat {

SessionBusAhead::SessionBusAhead() : m_thread([] { QDBusConnection::sessionBus(); }) {}

}  // namespace plat
