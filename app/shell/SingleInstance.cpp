#include "app/shell/SingleInstance.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QLocalServer>
#include <QLocalSocket>

#include "platform/base/paths.h"

namespace {

constexpr int kConnectWaitMs = 1000;
// A request is one short line; anything longer is not ours.
constexpr qint64 kMaxLine = 64;

}  // namespace

CSingleInstance::CSingleInstance(std::string folder)
    : m_folder(folder.empty() ? DefaultFolder() : std::move(folder))
{
}

CSingleInstance::~CSingleInstance()
{
    if (m_server)
        m_server->close();
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

std::string CSingleInstance::DefaultFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/')
        return std::string(runtime) + "/Orvandel-Chronovista";
    return "/tmp/Orvandel-Chronovista-" + std::to_string(::geteuid());
}

bool CSingleInstance::MakePrivateFolder() const
{
    plat::MakeDirs(m_folder, 0700);
    struct stat st{};
    // Another user's folder, or a link planted in /tmp, is never used.
    if (::lstat(m_folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    if ((st.st_mode & 077) != 0 && ::chmod(m_folder.c_str(), 0700) != 0)
        return false;
    return true;
}

CSingleInstance::Role CSingleInstance::Acquire()
{
    if (m_lockFd >= 0)
        return Role::First;
    if (!MakePrivateFolder())
        return Role::First;
    const int fd = ::open(LockPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return Role::First;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        m_lockFd = fd;
        return Role::First;
    }
    const int error = errno;
    ::close(fd);
    if (error != EWOULDBLOCK)
        return Role::First;
    return SendActivate() ? Role::HandedOver : Role::Starting;
}

bool CSingleInstance::SendActivate() const
{
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(SocketPath()));
    if (!socket.waitForConnected(kConnectWaitMs))
        return false;
    const QByteArray line = QByteArray(kActivate) + '\n';
    if (socket.write(line) != line.size())
        return false;
    if (socket.bytesToWrite() > 0 && !socket.waitForBytesWritten(kConnectWaitMs))
        return false;
    socket.disconnectFromServer();
    return true;
}

bool CSingleInstance::Listen()
{
    if (m_lockFd < 0)
        return false;
    if (m_server && m_server->isListening())
        return true;
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    const QString path = QString::fromStdString(SocketPath());
    // We hold the lock, so a socket file left there belongs to an instance
    // that has ended.
    QLocalServer::removeServer(path);
    if (!m_server->listen(path)) {
        m_server.reset();
        return false;
    }
    connect(m_server.get(), &QLocalServer::newConnection, this, &CSingleInstance::OnNewConnection);
    return true;
}

bool CSingleInstance::IsListening() const { return m_server && m_server->isListening(); }

void CSingleInstance::OnNewConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { OnReadyRead(socket); });
        OnReadyRead(socket);
    }
}

void CSingleInstance::OnReadyRead(QLocalSocket* socket)
{
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > kMaxLine)
            socket->abort();
        return;
    }
    const QByteArray line = socket->readLine(kMaxLine + 1);
    socket->disconnectFromServer();
    if (line == QByteArray(kActivate) + '\n')
        emit Activate();
}
