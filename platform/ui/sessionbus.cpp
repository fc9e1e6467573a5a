/*
 * Calls sessionBus() in the background for its side effect: Qt keeps the connection.
 */
#include "platform/ui/sessionbus.h"

#include <QDBusConnection>

namespace plat {

SessionBusAhead::SessionBusAhead() : m_thread(StartInBackground([] { QDBusConnection::sessionBus(); })) {}

}  // namespace plat
