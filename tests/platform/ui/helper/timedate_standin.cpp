// A stand-in for systemd-timedated on a private bus, for the tests that set
// the clock: it owns org.freedesktop.timedate1, prints each SetTime call it
// gets and answers it as told.
//   timedate_standin <bus address> set|deny|ntp|silent
// set: success; deny: the refusal polkit gives; ntp: the answer while
// automatic time synchronisation is on; silent: no answer at all, as while
// a password question stands open. "ready" is printed once the name is
// owned.
#include <cstdio>
#include <utility>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>

namespace {

const char kInterface[] = "org.freedesktop.timedate1";

class StandIn : public QDBusVirtualObject {
public:
    explicit StandIn(QString mode) : m_mode(std::move(mode)) {}

    QString introspect(const QString&) const override
    {
        return QStringLiteral("<interface name=\"org.freedesktop.timedate1\"><method name=\"SetTime\">"
                              "<arg type=\"x\" direction=\"in\"/><arg type=\"b\" direction=\"in\"/>"
                              "<arg type=\"b\" direction=\"in\"/></method></interface>");
    }

    bool handleMessage(const QDBusMessage& call, const QDBusConnection& bus) override
    {
        if (call.interface() != QLatin1String(kInterface) || call.member() != QLatin1String("SetTime"))
            return false;
        const QList<QVariant> args = call.arguments();
        std::printf("SetTime %s %lld %d %d interactive %d\n", qPrintable(call.signature()),
                    args.value(0).toLongLong(), args.value(1).toBool() ? 1 : 0, args.value(2).toBool() ? 1 : 0,
                    call.isInteractiveAuthorizationAllowed() ? 1 : 0);
        std::fflush(stdout);
        if (m_mode == QLatin1String("silent"))
            return true;
        if (m_mode == QLatin1String("set"))
            bus.send(call.createReply());
        else if (m_mode == QLatin1String("deny"))
            bus.send(call.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"),
                                           QStringLiteral("Permission denied")));
        else
            bus.send(call.createErrorReply(QStringLiteral("org.freedesktop.timedate1.AutomaticTimeSyncEnabled"),
                                           QStringLiteral("Automatic time synchronization is enabled")));
        return true;
    }

private:
    QString m_mode;
};

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    QDBusConnection bus = QDBusConnection::connectToBus(QString::fromLocal8Bit(argv[1]), QStringLiteral("standin"));
    StandIn standIn(QString::fromLocal8Bit(argv[2]));
    if (!bus.isConnected() ||
        !bus.registerVirtualObject(QStringLiteral("/org/freedesktop/timedate1"), &standIn) ||
        !bus.registerService(QLatin1String(kInterface)))
        return 1;
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
