#include "app/shell/SingleInstance.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

#include <QSocketNotifier>
#include <QTimer>

#include "platform/base/paths.h"
#include "platform/base/stderrnote.h"

namespace {

// A descriptor closed when it goes.
struct OwnedFd {
    int fd = -1;
    OwnedFd() = default;
    explicit OwnedFd(int f) : fd(f) {}
    ~OwnedFd() { Reset(); }
    OwnedFd(const OwnedFd&) = delete;
    OwnedFd& operator=(const OwnedFd&) = delete;
    void Reset(int f = -1)
    {
        if (fd >= 0)
            ::close(fd);
        fd = f;
    }
    int Release()
    {
        const int f = fd;
        fd = -1;
        return f;
    }
};

constexpr int kConnectWaitMs = 1000;
// Second starts queued in the system beyond the ones heard: more is not a
// user starting the program.
constexpr int kBacklog = 8;

// The socket's address. One holds at most 107 bytes of path: a longer
// folder (a long runtime folder) is named through a descriptor of it, held
// open while the address is in use.
class SocketAddress {
public:
    SocketAddress(const std::string& folder, const std::string& path)
    {
        m_addr.sun_family = AF_UNIX;
        std::string name = path;
        if (name.size() >= sizeof m_addr.sun_path) {
            m_folder.Reset(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
            if (m_folder.fd < 0)
                return;
            name = "/proc/self/fd/" + std::to_string(m_folder.fd) + path.substr(folder.size());
            if (name.size() >= sizeof m_addr.sun_path)
                return;
        }
        std::memcpy(m_addr.sun_path, name.c_str(), name.size() + 1);
        m_size = sizeof m_addr;
        m_ok = true;
    }
    // A name in the abstract space, no file: it goes with the last socket
    // bound to it.
    explicit SocketAddress(const std::string& abstractName)
    {
        m_addr.sun_family = AF_UNIX;
        if (abstractName.size() + 1 > sizeof m_addr.sun_path)
            return;
        std::memcpy(m_addr.sun_path + 1, abstractName.data(), abstractName.size());
        m_size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + abstractName.size());
        m_ok = true;
    }

    bool Ok() const { return m_ok; }
    const sockaddr* Get() const { return reinterpret_cast<const sockaddr*>(&m_addr); }
    socklen_t Size() const { return m_size; }

private:
    sockaddr_un m_addr{};
    socklen_t m_size = 0;
    OwnedFd m_folder;
    bool m_ok = false;
};

// Clears the lock's name. A folder there cannot be unlinked: an empty one
// goes, one holding files (maybe another user's, which we may not remove)
// is moved aside, as the folder is ours to rename in.
void ClearLockName(const std::string& path)
{
    if (::unlink(path.c_str()) == 0 || errno != EISDIR)
        return;
    if (::rmdir(path.c_str()) != 0)
        plat::KeepAsideAnew(path);
}

// The lock file, which must be this user's own regular file. One that is
// not was planted while the folder stood open to others: whoever holds its
// lock could keep every start of ours out, so it is replaced (the folder is
// private by now, so nobody else can plant another).
int OpenOwnLock(const std::string& path)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int flags = O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | (attempt > 0 ? O_EXCL : 0);
        const int fd = ::open(path.c_str(), flags, 0600);
        if (fd < 0) {
            // A link, a socket, a folder, or a file this user may not open;
            // anything else (no descriptors left) says nothing about the file.
            if (errno != ELOOP && errno != ENXIO && errno != EISDIR && errno != EACCES && errno != EPERM)
                return -1;
        } else {
            struct stat st{};
            if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid())
                return fd;
            ::close(fd);
        }
        ClearLockName(path);
    }
    return -1;
}

// Whether the process listening on a connected socket runs as this user.
bool PeerIsThisUser(int fd)
{
    ucred cred{};
    socklen_t size = sizeof cred;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) == 0 && size == sizeof cred &&
           cred.uid == ::geteuid();
}

}  // namespace

CSingleInstance::CSingleInstance(std::string folder)
    : m_folder(folder.empty() ? DefaultFolder() : std::move(folder))
{
}

CSingleInstance::~CSingleInstance()
{
    StopListening();
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

void CSingleInstance::StopListening()
{
    while (!m_callers.empty())
        Hangup(m_callers.begin()->first);
    if (m_listenFd < 0)
        return;
    m_listenNotifier.reset();
    m_waitingForDescriptors = false;
    ::close(m_listenFd);
    m_listenFd = -1;
    // Only the lock holder listens, so the socket file is ours to remove.
    ::unlink(SocketPath().c_str());
}

std::string CSingleInstance::DefaultFolder()
{
    const std::string runtime = plat::RuntimeDir();
    if (!runtime.empty())
        return runtime + "/Orvandel-Chronovista";
    return "/tmp/Orvandel-Chronovista-" + std::to_string(::geteuid());
}

std::string CSingleInstance::StartTurnPath()
{
    const std::string config = plat::ConfigDir(false);
    return config.empty() ? std::string() : config + "/start.lock";
}

std::string CSingleInstance::StartTurnName(const std::string& folder)
{
    // FNV-1a: the same name in every build of the program.
    uint64_t hash = 14695981039346656037ull;
    for (const unsigned char c : folder) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return "Orvandel-Chronovista-turn-" + std::to_string(::geteuid()) + "-" + hex;
}

namespace {

using plat::IsOwnFolder;
using plat::IsPrivateFolder;

// Whether others may make or remove names in the folder (/tmp).
bool OpenToOthers(const std::string& folder)
{
    struct stat st{};
    return ::stat(folder.c_str(), &st) != 0 || st.st_uid != ::geteuid() || (st.st_mode & 022) != 0;
}

// This user's private folders named folder + "." and six characters, in
// order of name.
std::vector<std::string> OwnSiblings(const std::string& folder)
{
    std::vector<std::string> found;
    const size_t slash = folder.rfind('/');
    if (slash == std::string::npos || slash + 1 >= folder.size())
        return found;
    const std::string prefix = folder.substr(slash + 1) + ".";
    DIR* dir = ::opendir(plat::FolderOf(folder).c_str());
    if (!dir)
        return found;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        const std::string path = folder.substr(0, slash + 1) + name;
        struct stat st{};
        if (IsOwnFolder(path, &st) && (st.st_mode & 077) == 0)
            found.push_back(path);
    }
    ::closedir(dir);
    std::sort(found.begin(), found.end());
    return found;
}

// Whether a running instance holds the lock in the folder.
bool LockIsHeld(const std::string& folder)
{
    const int fd = ::open((folder + "/instance.lock").c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

// Of this user's folders beside the name, the one an instance runs in: one
// started while the name was planted keeps running there after the plant
// has gone.
std::string RunningSibling(const std::vector<std::string>& siblings)
{
    for (const std::string& sibling : siblings) {
        if (LockIsHeld(sibling))
            return sibling;
    }
    return std::string();
}

// How long a start waits for another one choosing its folder, which takes
// a moment; one stuck longer is passed over.
constexpr int kTurnWaitMs = 2000;
constexpr int kTurnPollMs = 10;

// What one try at the turn found.
enum class TurnTry { taken, busy, lost };

// Tries until the turn is taken or the wait is over; false when not taken.
template <typename Try>
bool WaitForTurn(Try tryOnce)
{
    for (int waited = 0;; waited += kTurnPollMs) {
        const TurnTry result = tryOnce();
        if (result == TurnTry::taken)
            return true;
        if (result == TurnTry::lost || waited >= kTurnWaitMs)
            return false;
        ::usleep(kTurnPollMs * 1000);
    }
}

// The turn of starts that choose their folder in one open to all: a lock
// in this user's own configuration folder, as a lock in the open folder
// itself could be taken by anyone. Without a configuration folder of one's
// own (no home: no HOME and no passwd entry, where it falls in /tmp too)
// the turn is a name in the abstract socket space, which needs no folder;
// one that another user holds is passed over at once, and said so.
class StartTurn {
public:
    explicit StartTurn(const std::string& folder)
    {
        const std::string path = CSingleInstance::StartTurnPath();
        // Only this user's own file in a folder nobody else writes in:
        // whoever could plant the file could hold its lock against us.
        const std::string configFolder = path.empty() ? std::string() : plat::ConfigDir(true);
        if (!configFolder.empty() && configFolder == plat::FolderOf(path) && IsPrivateFolder(configFolder)) {
            m_held.Reset(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
            struct stat st{};
            if (m_held.fd >= 0 && ::fstat(m_held.fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()) {
                const bool taken = WaitForTurn([this] {
                    if (::flock(m_held.fd, LOCK_EX | LOCK_NB) == 0)
                        return TurnTry::taken;
                    return errno == EWOULDBLOCK || errno == EINTR ? TurnTry::busy : TurnTry::lost;
                });
                if (!taken)
                    m_held.Reset();
                return;
            }
            m_held.Reset();
        }
        TakeNamedTurn(CSingleInstance::StartTurnName(folder));
    }
private:
    void TakeNamedTurn(const std::string& turnName)
    {
        const SocketAddress name(turnName);
        bool othersHold = false;
        auto bindName = [&] {
            OwnedFd s(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
            // Held while it listens, so that a waiting start can ask whose it is.
            if (s.fd >= 0 && ::bind(s.fd, name.Get(), name.Size()) == 0 && ::listen(s.fd, kBacklog) == 0) {
                m_held.Reset(s.Release());
                return true;
            }
            return false;
        };
        const bool taken = name.Ok() && WaitForTurn([&] {
            if (bindName())
                return TurnTry::taken;
            if (errno != EADDRINUSE)
                return TurnTry::lost;
            OwnedFd probe(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
            if (probe.fd < 0)
                return TurnTry::lost;
            if (::connect(probe.fd, name.Get(), name.Size()) == 0)
                return PeerIsThisUser(probe.fd) ? TurnTry::busy : (othersHold = true, TurnTry::lost);
            // A start of ours with callers queued: wait. One that has just let
            // the name go leaves it free; one bound there that never listens
            // is no start of ours.
            if (errno == EAGAIN)
                return TurnTry::busy;
            if (bindName())
                return TurnTry::taken;
            othersHold = errno == EADDRINUSE;
            return TurnTry::lost;
        });
        if (!taken && othersHold)
            plat::TellStandardError("The turn of starts choosing the single-instance folder is held by another "
                                    "user: this start chooses without it.");
    }

    OwnedFd m_held;
};

}  // namespace

bool CSingleInstance::MakePrivateFolder(bool openParent)
{
    plat::MakeDirs(m_folder, 0700);
    // The folder open to all is read once for both questions.
    std::vector<std::string> siblings;
    if (openParent) {
        siblings = OwnSiblings(m_folder);
        const std::string running = RunningSibling(siblings);
        if (!running.empty()) {
            m_folder = running;
            return true;
        }
    }
    struct stat st{};
    if (IsOwnFolder(m_folder, &st))
        return (st.st_mode & 077) == 0 || ::chmod(m_folder.c_str(), 0700) == 0;
    // Another user's folder, or a link or file, planted at the name in a
    // folder open to all (/tmp): only a folder this user made can be
    // trusted, so the guard lives in one beside it, which every start of
    // ours finds by its owner. Starts choose in turn, so one that finds
    // none makes it alone.
    if (!openParent)
        siblings = OwnSiblings(m_folder);
    std::string own = siblings.empty() ? std::string() : siblings.front();
    if (own.empty()) {
        std::string made = m_folder + ".XXXXXX";
        if (!::mkdtemp(&made[0]))
            return false;
        siblings = OwnSiblings(m_folder);
        own = siblings.empty() ? std::string() : siblings.front();
        // Another start made one first by name meanwhile (one that could
        // not take the turn): ours, still empty, would only be left behind.
        if (own != made)
            ::rmdir(made.c_str());
        if (own.empty())
            return false;
    }
    plat::TellStandardError(m_folder + " is not this user's own folder: the single-instance lock is kept in " +
                            own + " instead.");
    m_folder = own;
    return true;
}

CSingleInstance::Role CSingleInstance::Acquire()
{
    if (m_lockFd >= 0)
        return Role::First;
    int error = 0;
    {
        const bool openParent = OpenToOthers(plat::FolderOf(m_folder));
        std::unique_ptr<StartTurn> turn = openParent ? std::make_unique<StartTurn>(m_folder) : nullptr;
        if (!MakePrivateFolder(openParent))
            return Role::First;
        const int fd = OpenOwnLock(LockPath());
        if (fd < 0)
            return Role::First;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            m_lockFd = fd;
            return Role::First;
        }
        error = errno;
        ::close(fd);
    }
    if (error != EWOULDBLOCK)
        return Role::First;
    return SendActivate() ? Role::HandedOver : Role::Starting;
}

bool CSingleInstance::SendActivate() const
{
    const SocketAddress addr(m_folder, SocketPath());
    if (!addr.Ok())
        return false;
    OwnedFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (socket.fd < 0)
        return false;
    // A running instance that does not take the line within the wait
    // counts as one still starting.
    const timeval wait{kConnectWaitMs / 1000, (kConnectWaitMs % 1000) * 1000};
    ::setsockopt(socket.fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
    if (::connect(socket.fd, addr.Get(), addr.Size()) != 0)
        return false;
    // Another user's socket left in the folder is no instance of ours.
    if (!PeerIsThisUser(socket.fd))
        return false;
    const std::string line = std::string(kActivate) + '\n';
    size_t sent = 0;
    while (sent < line.size()) {
        const ssize_t n = ::send(socket.fd, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

bool CSingleInstance::Listen()
{
    if (m_lockFd < 0)
        return false;
    if (m_listenFd >= 0)
        return true;
    const SocketAddress addr(m_folder, SocketPath());
    if (!addr.Ok())
        return false;
    OwnedFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (socket.fd < 0)
        return false;
    // We hold the lock, so a socket file left there belongs to an instance
    // that has ended.
    ::unlink(SocketPath().c_str());
    if (::bind(socket.fd, addr.Get(), addr.Size()) != 0)
        return false;
    // Only this user may ask us anything (the folder is private too).
    if (::chmod(SocketPath().c_str(), 0600) != 0 || ::listen(socket.fd, kBacklog) != 0) {
        ::unlink(SocketPath().c_str());
        return false;
    }
    m_listenFd = socket.Release();
    m_listenNotifier = std::make_unique<QSocketNotifier>(m_listenFd, QSocketNotifier::Read);
    connect(m_listenNotifier.get(), &QSocketNotifier::activated, this, &CSingleInstance::OnNewConnection);
    return true;
}

bool CSingleInstance::IsListening() const { return m_listenFd >= 0; }

CSingleInstance::Request CSingleInstance::ReadRequest(std::string& line, const char* data, size_t size)
{
    const size_t room = kMaxLine + 1 - std::min(line.size(), kMaxLine + 1);
    line.append(data, std::min(size, room));
    const size_t end = line.find('\n');
    if (end == std::string::npos)
        return line.size() > kMaxLine ? Request::refused : Request::incomplete;
    return line.compare(0, end + 1, std::string(kActivate) + '\n') == 0 ? Request::activate : Request::refused;
}

void CSingleInstance::OnNewConnection()
{
    while (m_callers.size() < kMaxCallers) {
        const int fd = m_accept ? m_accept(m_listenFd)
                                : ::accept4(m_listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
                PauseForDescriptors();
            return;
        }
        Caller& caller = m_callers[fd];
        caller.notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        connect(caller.notifier.get(), &QSocketNotifier::activated, this, [this, fd] { OnReadyRead(fd); });
        // Goes with the notifier: a later caller on the same number has its own.
        QTimer::singleShot(m_lineWaitMs, caller.notifier.get(), [this, fd] { Hangup(fd); });
        OnReadyRead(fd);
    }
    // Full: the rest wait in the queue until a caller goes.
    if (m_listenNotifier)
        m_listenNotifier->setEnabled(false);
}

void CSingleInstance::OnReadyRead(int fd)
{
    const auto it = m_callers.find(fd);
    if (it == m_callers.end())
        return;
    std::string& line = it->second.line;
    char buffer[128];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;  // more to come
        if (n <= 0)
            break;  // the caller went before its line was whole
        const Request request = ReadRequest(line, buffer, static_cast<size_t>(n));
        if (request == Request::incomplete)
            continue;
        Hangup(fd);
        if (request == Request::activate)
            emit Activate();
        return;
    }
    Hangup(fd);
}

// Out of descriptors, a waiting caller would wake the listener again at
// once and spin; look again a little later instead.
void CSingleInstance::PauseForDescriptors()
{
    if (!m_listenNotifier || m_waitingForDescriptors)
        return;
    m_waitingForDescriptors = true;
    m_listenNotifier->setEnabled(false);
    QTimer::singleShot(kDescriptorRetryMs, m_listenNotifier.get(), [this] {
        m_waitingForDescriptors = false;
        if (m_listenNotifier && m_callers.size() < kMaxCallers)
            m_listenNotifier->setEnabled(true);
    });
}

void CSingleInstance::Hangup(int fd)
{
    const auto it = m_callers.find(fd);
    if (it == m_callers.end())
        return;
    it->second.notifier.reset();
    ::close(fd);
    m_callers.erase(it);
    if (m_listenNotifier && m_callers.size() < kMaxCallers && !m_waitingForDescriptors)
        m_listenNotifier->setEnabled(true);
}
