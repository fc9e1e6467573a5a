/*
 * Sets the PC clock by trying one way after another. An installed override answers alone;
 * otherwise timedated is asked over D-Bus, and its error names are reduced to a few results. Only
 * the result that means no service is there leads on to the fallback.
 */
#include "platform/ui/timedate.h"

#include <QDBusConnection>
#include <QDBusMessage>

namespace plat {

namespace {

const QString kService = QStringLiteral("org.freedesktop.timedate1");

// Names not listed give kFailed, a missing reply among them, so the fallback stays out of those
// cases.
ClockSetResult FromErrorName(const QString& name)
{
    if (name == QLatin1String("org.freedesktop.timedate1.AutomaticTimeSyncEnabled"))
        return ClockSetResult::kAutomaticSync;
    if (name == QLatin1String("org.freedesktop.DBus.Error.AccessDenied") ||
        name == QLatin1String("org.freedesktop.DBus.Error.InteractiveAuthorizationRequired") ||
        name.startsWith(QLatin1String("org.freedesktop.PolicyKit1.Error.")))
        return ClockSetResult::kRefused;
    // No timedated to ask: not installed, not startable, or another
    // program under its name.
    static const char* const kAbsent[] = {
        "org.freedesktop.DBus.Error.ServiceUnknown", "org.freedesktop.DBus.Error.NameHasNoOwner",
        "org.freedesktop.DBus.Error.Disconnected",   "org.freedesktop.DBus.Error.NoServer",
        "org.freedesktop.DBus.Error.UnknownMethod",  "org.freedesktop.DBus.Error.UnknownObject",
        "org.freedesktop.DBus.Error.UnknownInterface",
    };
    for (const char* absent : kAbsent)
        if (name == QLatin1String(absent))
            return ClockSetResult::kUnavailable;
    // The bus knew the service but could not start it.
    if (name.startsWith(QLatin1String("org.freedesktop.DBus.Error.Spawn.")))
        return ClockSetResult::kUnavailable;
    return ClockSetResult::kFailed;
}

}  // namespace

ClockSetResult SetTimeThroughTimedated(const QDBusConnection& bus, int64_t count, int timeoutMs)
{
    if (!bus.isConnected())
        return ClockSetResult::kUnavailable;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, QStringLiteral("/org/freedesktop/timedate1"),
                                                       kService, QStringLiteral("SetTime"));
    // count is in units of 100 ns and timedated wants microseconds: a clock one second slow gives
    // 10000000 / 10 = 1000000. A negative result sets the clock back.
    const qlonglong microseconds = (count - NowUtc()) / 10;
    call << microseconds << true << true;  // relative, user interaction allowed
    // Without this flag on the message polkit may refuse at once instead of asking the user.
    call.setInteractiveAuthorizationAllowed(true);
    // The window keeps painting while polkit asks for the password; the
    // caller keeps its own input off meanwhile.
    const QDBusMessage reply = bus.call(call, QDBus::BlockWithGui, timeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return ClockSetResult::kSet;
    return FromErrorName(reply.errorName());
}

ClockSetResult SetPcClockOn(const QDBusConnection& bus, int64_t count, const ClockSetter& fallback, int timeoutMs)
{
    if (const SetTimeFunction& fn = SystemTimeOverride())
        return fn(count);
    const ClockSetResult result = SetTimeThroughTimedated(bus, count, timeoutMs);
    // A refusal or failure stands as the answer and is not retried by the direct call. With an
    // empty fallback, kUnavailable is returned.
    if (result != ClockSetResult::kUnavailable || !fallback)
        return result;
    return fallback(count);
}

ClockSetResult SetPcClock(int64_t count)
{
    return SetPcClockOn(QDBusConnection::systemBus(), count, [](int64_t c) { return SetSystemTimeUtc(c); });
}

}  // namespace plat
