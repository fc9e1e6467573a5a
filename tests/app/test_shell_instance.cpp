// One instance per user: the lock, the hand-over over the local socket, and
// what the socket accepts.
#include <atomic>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <string>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <QElapsedTimer>
#include <QLocalSocket>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include "app/shell/MainApp.h"
#include "app/shell/MainDialog.h"
#include "app/shell/SingleInstance.h"
#include "platform/base/paths.h"
#include "platform/base/settings.h"
#include "tests/app/ShellTestSupport.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScopedXdgDirs.h"

using shelltest::Drain;

namespace {

class SingleInstanceTest : public ::testing::Test {
protected:
    std::string Folder() const { return dirs.RuntimeDir() + "/Orvandel-Chronovista"; }
    testsupport::ScopedXdgDirs dirs;
};

// Another user's folder planted at the guard's name in a folder open to
// all, as /tmp is without a runtime folder; chown needs root.
class PlantedInstanceTest : public SingleInstanceTest {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "planting another user's folder needs root";
    }
    const std::string open = dirs.RuntimeDir() + "/open";
    const std::string name = open + "/Orvandel-Chronovista-" + std::to_string(::geteuid());
};

unsigned Mode(const std::string& path)
{
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

// Sends raw bytes to the running instance's socket.
void SendRaw(const std::string& socketPath, const QByteArray& bytes)
{
    QLocalSocket s;
    s.connectToServer(QString::fromStdString(socketPath));
    ASSERT_TRUE(s.waitForConnected(1000));
    s.write(bytes);
    s.waitForBytesWritten(1000);
    s.disconnectFromServer();
}

// The address of a socket file.
sockaddr_un AddressOf(const std::string& socketPath)
{
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, socketPath.c_str(), sizeof addr.sun_path - 1);
    return addr;
}

// The address a caller connects to.
sockaddr_un AddressOf(const CSingleInstance& instance) { return AddressOf(instance.SocketPath()); }

// Another user's files are made by chown and setuid, which need root.
constexpr uid_t kOtherUser = 65534;

// A socket bound at path, listening, its file handed to the other user.
int PlantedListener(const std::string& path, bool listenNow)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const sockaddr_un addr = AddressOf(path);
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 ||
        ::chown(path.c_str(), kOtherUser, kOtherUser) != 0 || ::chmod(path.c_str(), 0777) != 0 ||
        (listenNow && ::listen(fd, 8) != 0)) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    return fd;
}

// A fresh folder open to all, as /tmp is, with another user's folder
// planted at name in it.
bool PlantInOpenFolder(const std::string& open, const std::string& name)
{
    return std::system(("rm -rf '" + open + "'").c_str()) == 0 && ::mkdir(open.c_str(), 01777) == 0 &&
           ::chmod(open.c_str(), 01777) == 0 && ::mkdir(name.c_str(), 0755) == 0 &&
           ::chown(name.c_str(), kOtherUser, kOtherUser) == 0;
}

// What a planted listener heard: the bytes of its first caller, if any.
std::string FirstCallersBytes(int listenFd)
{
    const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0)
        return std::string();
    char bytes[64];
    const ssize_t n = ::recv(fd, bytes, sizeof bytes, MSG_DONTWAIT);
    ::close(fd);
    return n > 0 ? std::string(bytes, static_cast<size_t>(n)) : std::string();
}

}  // namespace

TEST_F(SingleInstanceTest, TheFolderIsPerUserUnderTheRuntimeFolder)
{
    EXPECT_EQ(CSingleInstance::DefaultFolder(), Folder());
    testsupport::ScopedEnv noRuntime("XDG_RUNTIME_DIR", nullptr);
    EXPECT_EQ(CSingleInstance::DefaultFolder().rfind("/tmp/Orvandel-Chronovista-", 0), 0u);
}

TEST_F(SingleInstanceTest, ASecondStartHandsOverToTheFirst)
{
    CSingleInstance first;
    int activations = 0;
    QObject::connect(&first, &CSingleInstance::Activate, [&] { ++activations; });
    ASSERT_EQ(first.Acquire(), CSingleInstance::Role::First);
    EXPECT_EQ(Mode(Folder()), 0700u);
    EXPECT_EQ(Mode(first.LockPath()), 0600u);

    // Lock held, nobody listening yet: the first one is still starting.
    CSingleInstance early;
    EXPECT_EQ(early.Acquire(), CSingleInstance::Role::Starting);

    ASSERT_TRUE(first.Listen());
    CSingleInstance second;
    EXPECT_EQ(second.Acquire(), CSingleInstance::Role::HandedOver);
    EXPECT_FALSE(second.HoldsLock());
    for (int i = 0; i < 50 && activations == 0; ++i)
        Drain(1);
    EXPECT_EQ(activations, 1);
}

#ifdef CV_PROGRAM
// The program started while another instance holds the lock, with no
// display to be had: it ends at once and in order, having asked the running
// instance to show itself (or found it still starting), so it never opened
// the display, nor read or decoded anything after that.
TEST_F(SingleInstanceTest, ASecondStartOfTheProgramHandsOverBeforeItOpensTheDisplay)
{
    struct Case {
        const char* name;
        bool listening;
        int activations;
    };
    const Case cases[] = {
        {"the running instance answers", true, 1},
        {"the running instance is still starting", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSingleInstance first;
        int activations = 0;
        QObject::connect(&first, &CSingleInstance::Activate, [&] { ++activations; });
        ASSERT_EQ(first.Acquire(), CSingleInstance::Role::First);
        if (c.listening) {
            ASSERT_TRUE(first.Listen());
        }

        QProcess second;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        second.setProcessEnvironment(env);
        second.setProcessChannelMode(QProcess::MergedChannels);
        second.start(QStringLiteral(CV_PROGRAM), QStringList());
        ASSERT_TRUE(second.waitForFinished(60000));
        const QByteArray said = second.readAll();
        EXPECT_EQ(second.exitStatus(), QProcess::NormalExit) << said.constData();
        EXPECT_EQ(second.exitCode(), 0) << said.constData();
        for (int i = 0; i < 50 && activations < c.activations; ++i)
            Drain(1);
        Drain(5);
        EXPECT_EQ(activations, c.activations);
    }
}
#endif

// A folder whose socket path is longer than a socket's address holds (a
// long runtime folder) still lets a second start hand over.
TEST_F(SingleInstanceTest, ASecondStartHandsOverThroughAFolderOfAnyLength)
{
    const std::string folder = dirs.Root() + "/" + std::string(120, 'f') + "/Orvandel-Chronovista";
    ASSERT_GT(folder.size() + std::strlen("/instance.socket"), sizeof(sockaddr_un{}.sun_path));
    CSingleInstance first(folder);
    int activations = 0;
    QObject::connect(&first, &CSingleInstance::Activate, [&] { ++activations; });
    ASSERT_EQ(first.Acquire(), CSingleInstance::Role::First);
    ASSERT_TRUE(first.Listen());
    CSingleInstance second(folder);
    EXPECT_EQ(second.Acquire(), CSingleInstance::Role::HandedOver);
    for (int i = 0; i < 50 && activations == 0; ++i)
        Drain(1);
    EXPECT_EQ(activations, 1);
}

TEST_F(SingleInstanceTest, TheLockIsFreeAgainOnceTheInstanceHasGone)
{
    {
        CSingleInstance first;
        ASSERT_EQ(first.Acquire(), CSingleInstance::Role::First);
        ASSERT_TRUE(first.Listen());
    }
    // Its socket file may be left behind; the next first instance replaces it.
    CSingleInstance next;
    EXPECT_EQ(next.Acquire(), CSingleInstance::Role::First);
    EXPECT_TRUE(next.Listen());
}

TEST_F(SingleInstanceTest, AnOpenFolderIsMadePrivate)
{
    ASSERT_EQ(::mkdir(dirs.RuntimeDir().c_str(), 0700) == 0 || errno == EEXIST, true);
    ASSERT_EQ(::mkdir(Folder().c_str(), 0777), 0);
    ::chmod(Folder().c_str(), 0777);
    CSingleInstance first;
    EXPECT_EQ(first.Acquire(), CSingleInstance::Role::First);
    EXPECT_TRUE(first.HoldsLock());
    EXPECT_EQ(Mode(Folder()), 0700u);
}

// In a folder open to all (/tmp without a runtime folder), whatever another
// user planted at the guard's folder name does not turn the guard off: it
// goes to this user's own folder beside it, which every later start finds,
// and a look-alike of another user's there is passed over.
TEST_F(SingleInstanceTest, AFolderPlantedAtTheGuardsNameLeavesTheGuardOn)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "planting another user's folder needs root";
    const std::string open = dirs.RuntimeDir() + "/open";
    const std::string name = open + "/Orvandel-Chronovista-" + std::to_string(::geteuid());
    struct Case {
        const char* what;
        std::function<bool()> plant;
    };
    auto theirs = [](const std::string& path, unsigned mode) {
        return ::mkdir(path.c_str(), mode) == 0 && ::chown(path.c_str(), kOtherUser, kOtherUser) == 0 &&
               ::chmod(path.c_str(), mode) == 0;
    };
    const Case cases[] = {
        {"another user's folder", [&] { return theirs(name, 0755); }},
        {"another user's folder open to all", [&] { return theirs(name, 0777); }},
        {"another user's look-alike beside it too",
         [&] { return theirs(name, 0755) && theirs(name + ".AAAAAA", 0777); }},
        {"a link to another user's folder",
         [&] { return theirs(open + "/their", 0777) && ::symlink("their", name.c_str()) == 0; }},
        {"a plain file", [&] { return std::ofstream(name).good(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(std::system(("rm -rf '" + open + "'").c_str()), 0);
        ASSERT_EQ(::mkdir(open.c_str(), 01777), 0);
        ASSERT_TRUE(c.plant());
        struct stat planted{};
        ASSERT_EQ(::lstat(name.c_str(), &planted), 0);

        testing::internal::CaptureStderr();
        CSingleInstance first(name);
        EXPECT_EQ(first.Acquire(), CSingleInstance::Role::First);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(first.HoldsLock());
        EXPECT_EQ(first.Folder().rfind(name + ".", 0), 0u) << first.Folder();
        EXPECT_NE(first.Folder(), name + ".AAAAAA");
        struct stat own{};
        ASSERT_EQ(::lstat(first.Folder().c_str(), &own), 0);
        EXPECT_TRUE(S_ISDIR(own.st_mode));
        EXPECT_EQ(own.st_uid, ::geteuid());
        EXPECT_EQ(own.st_mode & 0777, 0700u);
        EXPECT_NE(err.find(name + " is not this user's own folder"), std::string::npos) << err;
        // What was planted is left as it was.
        struct stat after{};
        ASSERT_EQ(::lstat(name.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, planted.st_ino);
        EXPECT_EQ(after.st_uid, planted.st_uid);
        EXPECT_EQ(after.st_mode, planted.st_mode);

        testing::internal::CaptureStderr();
        CSingleInstance starting(name);
        EXPECT_EQ(starting.Acquire(), CSingleInstance::Role::Starting);
        ASSERT_TRUE(first.Listen());
        CSingleInstance second(name);
        EXPECT_EQ(second.Acquire(), CSingleInstance::Role::HandedOver);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(second.Folder(), first.Folder());
    }
    ASSERT_EQ(std::system(("rm -rf '" + open + "'").c_str()), 0);
}

// Without a runtime folder, every start finds the one instance running
// in this user's folder beside a planted name: also when the plant has gone
// since and the name is free again, and when another start's folder, still
// empty, comes first by name.
TEST_F(PlantedInstanceTest, AnInstanceBesideAPlantedNameIsFoundWhateverHappensToThePlant)
{
    struct Case {
        const char* what;
        std::function<void()> after;
    };
    const Case cases[] = {
        {"the plant is removed", [&] { ASSERT_EQ(::rmdir(name.c_str()), 0); }},
        {"another start's empty folder comes first",
         [&] { ASSERT_EQ(::mkdir((name + ".000000").c_str(), 0700), 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(PlantInOpenFolder(open, name));

        testing::internal::CaptureStderr();
        CSingleInstance first(name);
        ASSERT_EQ(first.Acquire(), CSingleInstance::Role::First);
        ASSERT_TRUE(first.Listen());
        c.after();
        CSingleInstance second(name);
        EXPECT_EQ(second.Acquire(), CSingleInstance::Role::HandedOver);
        testing::internal::GetCapturedStderr();
        EXPECT_FALSE(second.HoldsLock());
        EXPECT_EQ(second.Folder(), first.Folder());
    }
    ASSERT_EQ(std::system(("rm -rf '" + open + "'").c_str()), 0);
}

// Starts in a folder open to all choose their folder in turn, so that two
// at once cannot each settle in a folder of their own: one that comes while
// another chooses waits for it and takes the folder it chose.
TEST_F(PlantedInstanceTest, StartsBesideAPlantedNameChooseTheirFolderInTurn)
{
    ASSERT_TRUE(PlantInOpenFolder(open, name));

    // Another start is choosing: it holds the turn and has made its folder,
    // last by name, whose lock it has not taken yet.
    const std::string turn = CSingleInstance::StartTurnPath();
    ASSERT_EQ(turn.rfind(dirs.ConfigHome() + "/", 0), 0u) << turn;
    ASSERT_TRUE(plat::MakeDirs(turn.substr(0, turn.rfind('/'))));
    const int turnFd = ::open(turn.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(turnFd, 0);
    ASSERT_EQ(::flock(turnFd, LOCK_EX | LOCK_NB), 0);
    const std::string theirs = name + ".zzzzzz";
    ASSERT_EQ(::mkdir(theirs.c_str(), 0700), 0);

    testing::internal::CaptureStderr();
    CSingleInstance second(name);
    CSingleInstance::Role role = CSingleInstance::Role::First;
    std::thread start([&] { role = second.Acquire(); });
    ::usleep(200 * 1000);
    // The other start takes its lock and gives up the turn.
    const int lockFd = ::open((theirs + "/instance.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    EXPECT_GE(lockFd, 0);
    EXPECT_EQ(::flock(lockFd, LOCK_EX | LOCK_NB), 0);
    ::close(turnFd);
    start.join();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(role, CSingleInstance::Role::Starting);
    EXPECT_EQ(second.Folder(), theirs);
    ::close(lockFd);
    ASSERT_EQ(std::system(("rm -rf '" + open + "'").c_str()), 0);
}

namespace {

// Holds a turn name in the abstract socket space, as a start choosing its
// folder does; listening unless told not to.
int HoldTurnName(const std::string& turnName, bool listenOn = true)
{
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path + 1, turnName.data(), turnName.size());
    const socklen_t size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + turnName.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), size) != 0 ||
        (listenOn && ::listen(fd, 8) != 0)) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    return fd;
}

// How long an Acquire took, in milliseconds, and what it gave.
std::pair<qint64, CSingleInstance::Role> TimedAcquire(CSingleInstance& instance)
{
    QElapsedTimer timer;
    timer.start();
    const CSingleInstance::Role role = instance.Acquire();
    return {timer.elapsed(), role};
}

}  // namespace

// Without a configuration folder of this user's own (no home: it then lies
// in /tmp, maybe another user's and open to all), a lock file there held by
// anyone keeps no start waiting: starts take their turn on a name that
// needs no folder, waiting for one of this user's that holds it, and one
// another user holds is passed over at once, with a word on the standard
// error. Every start still runs alone or hands over.
TEST_F(SingleInstanceTest, StartsTakeTurnsWithoutAConfigurationFolderOfTheirOwn)
{
    const std::string open = dirs.RuntimeDir() + "/open";
    const std::string name = open + "/Orvandel-Chronovista-" + std::to_string(::geteuid());
    ASSERT_EQ(::mkdir(open.c_str(), 01777), 0);
    ASSERT_EQ(::chmod(open.c_str(), 01777), 0);
    // The configuration folder is open to all, and the turn's file in it held.
    const std::string turn = CSingleInstance::StartTurnPath();
    const std::string configFolder = plat::FolderOf(turn);
    ASSERT_TRUE(plat::MakeDirs(configFolder));
    ASSERT_EQ(::chmod(configFolder.c_str(), 0777), 0);
    const int turnFd = ::open(turn.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    ASSERT_GE(turnFd, 0);
    ASSERT_EQ(::flock(turnFd, LOCK_EX | LOCK_NB), 0);

    {
        CSingleInstance first(name);
        const auto [ms, role] = TimedAcquire(first);
        EXPECT_EQ(role, CSingleInstance::Role::First);
        EXPECT_LT(ms, 1000);
        ASSERT_TRUE(first.Listen());
        CSingleInstance second(name);
        EXPECT_EQ(TimedAcquire(second).second, CSingleInstance::Role::HandedOver);
    }

    // Another start of this user's holds the turn: this one waits for it.
    const std::string turnName = CSingleInstance::StartTurnName(name);
    int held = HoldTurnName(turnName);
    ASSERT_GE(held, 0);
    CSingleInstance waiting(name);
    std::atomic<bool> done{false};
    CSingleInstance::Role role = CSingleInstance::Role::Starting;
    std::thread start([&] {
        role = waiting.Acquire();
        done = true;
    });
    ::usleep(300 * 1000);
    EXPECT_FALSE(done);
    ::close(held);
    start.join();
    EXPECT_EQ(role, CSingleInstance::Role::First);
    EXPECT_TRUE(waiting.HoldsLock());

    // Another user's hold on the name, or a bare name nobody listens on, is
    // passed over at once.
    if (::geteuid() == 0) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            const bool ok = ::setgid(kOtherUser) == 0 && ::setuid(kOtherUser) == 0 && HoldTurnName(turnName) >= 0;
            const char byte = ok ? '1' : '0';
            if (::write(ready[1], &byte, 1) != 1)
                ::_exit(1);
            ::pause();
            ::_exit(0);
        }
        ::close(ready[1]);
        char byte = '0';
        EXPECT_EQ(::read(ready[0], &byte, 1), 1);
        ::close(ready[0]);
        EXPECT_EQ(byte, '1');
        testing::internal::CaptureStderr();
        CSingleInstance other(name);
        const auto [ms, otherRole] = TimedAcquire(other);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_LT(ms, 1000);
        EXPECT_EQ(otherRole, CSingleInstance::Role::Starting);  // the one above runs
        EXPECT_NE(err.find("held by another user"), std::string::npos) << err;
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    }
    held = HoldTurnName(turnName, false);
    ASSERT_GE(held, 0);
    testing::internal::CaptureStderr();
    CSingleInstance bare(name);
    const auto [ms, bareRole] = TimedAcquire(bare);
    testing::internal::GetCapturedStderr();
    EXPECT_LT(ms, 1000);
    EXPECT_EQ(bareRole, CSingleInstance::Role::Starting);
    ::close(held);
    ::close(turnFd);
}

// Something other than a plain file left at the lock's name is replaced
// by the lock, so that the guard is not off for every start after it.
TEST_F(SingleInstanceTest, ALockPathThatIsNoPlainFileIsReplaced)
{
    struct Case {
        const char* what;
        std::function<bool(const std::string&)> plant;
    };
    const Case cases[] = {
        {"a link", [](const std::string& path) { return ::symlink("elsewhere", path.c_str()) == 0; }},
        {"a pipe", [](const std::string& path) { return ::mkfifo(path.c_str(), 0600) == 0; }},
        {"a socket",
         [](const std::string& path) {
             const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
             const sockaddr_un addr = AddressOf(path);
             const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
             if (fd >= 0)
                 ::close(fd);
             return bound;
         }},
        {"an empty folder", [](const std::string& path) { return ::mkdir(path.c_str(), 0700) == 0; }},
        // Another user's folder with their file in it, left while the
        // folder stood open: neither can be removed, only moved aside.
        {"another user's folder holding a file",
         [](const std::string& path) {
             const std::string inside = path + "/theirs";
             return ::mkdir(path.c_str(), 0755) == 0 && std::ofstream(inside).good() &&
                    (::geteuid() != 0 || (::chown(inside.c_str(), kOtherUser, kOtherUser) == 0 &&
                                          ::chown(path.c_str(), kOtherUser, kOtherUser) == 0));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string lock;
        {
            CSingleInstance earlier;
            ASSERT_EQ(earlier.Acquire(), CSingleInstance::Role::First);
            lock = earlier.LockPath();
        }
        ASSERT_EQ(::unlink(lock.c_str()), 0);
        ASSERT_TRUE(c.plant(lock));

        CSingleInstance next;
        EXPECT_EQ(next.Acquire(), CSingleInstance::Role::First);
        EXPECT_TRUE(next.HoldsLock());
        struct stat st{};
        ASSERT_EQ(::lstat(lock.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        // A second start is kept out by it.
        ASSERT_TRUE(next.Listen());
        CSingleInstance second;
        EXPECT_EQ(second.Acquire(), CSingleInstance::Role::HandedOver);
    }
}

// While the folder stood open, another user left a lock file (whose lock
// they hold) and a socket in it: the start replaces the lock and runs,
// rather than hand over to them and end without a window.
TEST_F(SingleInstanceTest, ALockAnotherUserLeftInAnOpenFolderIsReplaced)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "planting another user's files needs root";
    ASSERT_EQ(::mkdir(dirs.RuntimeDir().c_str(), 0700) == 0 || errno == EEXIST, true);
    ASSERT_EQ(::mkdir(Folder().c_str(), 0777), 0);
    CSingleInstance first;
    const int planted = ::open(first.LockPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    ASSERT_GE(planted, 0);
    ASSERT_EQ(::fchown(planted, kOtherUser, kOtherUser), 0);
    ASSERT_EQ(::flock(planted, LOCK_EX | LOCK_NB), 0);
    const int listener = PlantedListener(first.SocketPath(), true);
    ASSERT_GE(listener, 0);

    EXPECT_EQ(first.Acquire(), CSingleInstance::Role::First);
    EXPECT_TRUE(first.HoldsLock());
    struct stat st{};
    ASSERT_EQ(::lstat(first.LockPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, ::geteuid());
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(Mode(Folder()), 0700u);
    EXPECT_EQ(FirstCallersBytes(listener), "");
    // Ours now: a second start hands over to this instance.
    ASSERT_TRUE(first.Listen());
    CSingleInstance second;
    EXPECT_EQ(second.Acquire(), CSingleInstance::Role::HandedOver);
    ::close(listener);
    ::close(planted);
}

// A socket that another user's process listens on is told nothing, even
// while our own first instance holds the lock and is still starting.
TEST_F(SingleInstanceTest, ASocketAnotherUserListensOnIsNeverTold)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a listener of another user needs root";
    CSingleInstance first;
    ASSERT_EQ(first.Acquire(), CSingleInstance::Role::First);
    const int listener = PlantedListener(first.SocketPath(), false);
    ASSERT_GE(listener, 0);
    // The listener's owner is whoever calls listen: a child that has become
    // the other user.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const char ok = (::setgid(kOtherUser) == 0 && ::setuid(kOtherUser) == 0 && ::listen(listener, 8) == 0) ? 1 : 0;
        (void)!::write(ready[1], &ok, 1);
        ::_exit(0);
    }
    char ok = 0;
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    ASSERT_EQ(ok, 1);

    CSingleInstance second;
    EXPECT_EQ(second.Acquire(), CSingleInstance::Role::Starting);
    EXPECT_EQ(FirstCallersBytes(listener), "");
    ::close(listener);
}

TEST_F(SingleInstanceTest, OnlyTheActivateLineIsAccepted)
{
    CSingleInstance first;
    int activations = 0;
    QObject::connect(&first, &CSingleInstance::Activate, [&] { ++activations; });
    ASSERT_EQ(first.Acquire(), CSingleInstance::Role::First);
    ASSERT_TRUE(first.Listen());
    const QByteArray refused[] = {"hello\n", "activate now\n", "ACTIVATE\n", "activate", QByteArray(5000, 'a'),
                                  QByteArray("\0activate\n", 10)};
    for (const QByteArray& bytes : refused)
        SendRaw(first.SocketPath(), bytes);
    Drain(20);
    EXPECT_EQ(activations, 0);
    SendRaw(first.SocketPath(), "activate\n");
    for (int i = 0; i < 50 && activations == 0; ++i)
        Drain(1);
    EXPECT_EQ(activations, 1);
}

TEST_F(SingleInstanceTest, OnlyTheFirstStartRemovesWhatAKilledSettingsSaveLeft)
{
    shelltest::ScopedFakeTray tray;
    const std::string settings = plat::SettingsFilePath();
    const std::string folder = settings.substr(0, settings.rfind('/'));
    ASSERT_EQ(system(("mkdir -p '" + folder + "'").c_str()), 0);
    const std::string stale = folder + "/.settings.reg.tmpK1ll3d";
    std::ofstream(stale) << "half a save";
    CMainApp first(shelltest::FakeFactory(std::make_shared<shelltest::ControlLog>()));
    ASSERT_TRUE(first.InitInstance({"chronovista", "/minimized"}));
    EXPECT_FALSE(std::ifstream(stale).good());

    // A second start must not touch the running one's save in progress.
    std::ofstream(stale) << "being written";
    CMainApp second(shelltest::FakeFactory(std::make_shared<shelltest::ControlLog>()));
    EXPECT_FALSE(second.InitInstance({"chronovista"}));
    EXPECT_TRUE(std::ifstream(stale).good());
}

TEST_F(SingleInstanceTest, ASecondProgramStartShowsTheHiddenWindowAndBuildsNone)
{
    shelltest::ScopedFakeTray tray;
    auto firstLog = std::make_shared<shelltest::ControlLog>();
    auto secondLog = std::make_shared<shelltest::ControlLog>();
    CMainApp first(shelltest::FakeFactory(firstLog));
    ASSERT_TRUE(first.InitInstance({"chronovista", "/minimized"}));
    ASSERT_TRUE(first.MainWindow()->IsHiddenToTray());

    CMainApp second(shelltest::FakeFactory(secondLog));
    EXPECT_FALSE(second.InitInstance({"chronovista"}));
    EXPECT_EQ(second.MainWindow(), nullptr);
    EXPECT_TRUE(secondLog->calls.empty());

    for (int i = 0; i < 50 && first.MainWindow()->IsHiddenToTray(); ++i)
        Drain(1);
    EXPECT_FALSE(first.MainWindow()->IsHiddenToTray());
    EXPECT_TRUE(first.MainWindow()->isVisible());
    EXPECT_EQ(firstLog->Count("Show"), 1);
}

TEST_F(SingleInstanceTest, TheSocketIsTheUsersAloneAndASilentCallerHoldsNobodyUp)
{
    std::string socketPath;
    {
        CSingleInstance first;
        int activations = 0;
        QObject::connect(&first, &CSingleInstance::Activate, [&] { ++activations; });
        ASSERT_EQ(first.Acquire(), CSingleInstance::Role::First);
        ASSERT_TRUE(first.Listen());
        socketPath = first.SocketPath();
        EXPECT_EQ(Mode(socketPath), 0600u);
        // One caller connects and says nothing; the next one is still heard.
        QLocalSocket silent;
        silent.connectToServer(QString::fromStdString(socketPath));
        ASSERT_TRUE(silent.waitForConnected(1000));
        Drain(5);
        SendRaw(socketPath, "activate\n");
        for (int i = 0; i < 50 && activations == 0; ++i)
            Drain(1);
        EXPECT_EQ(activations, 1);
        EXPECT_TRUE(first.IsListening());
    }
    // The instance took its socket with it.
    struct stat st{};
    EXPECT_NE(::lstat(socketPath.c_str(), &st), 0);
}

TEST(SingleInstanceRequest, OneShortActivateLineInAnyPiecesIsTheOnlyRequest)
{
    using R = CSingleInstance::Request;
    const struct {
        std::vector<std::string> pieces;
        R request;
    } cases[] = {
        {{"activate\n"}, R::activate},
        {{"act", "iv", "ate\n"}, R::activate},
        {{"activate\ntrailing"}, R::activate},
        {{"activate"}, R::incomplete},
        {{""}, R::incomplete},
        {{"\n"}, R::refused},
        {{"activate\r\n"}, R::refused},
        {{"Activate\n"}, R::refused},
        {{"activate now\n"}, R::refused},
        {{std::string("\0activate\n", 10)}, R::refused},
        {{std::string(64, 'a')}, R::incomplete},
        {{std::string(65, 'a')}, R::refused},
        {{std::string(40, ' '), std::string(40, ' ') + "\n"}, R::refused},
        {{std::string(100000, 'a') + "\n"}, R::refused},
    };
    for (const auto& c : cases) {
        std::string line;
        R got = R::incomplete;
        for (const std::string& piece : c.pieces) {
            got = CSingleInstance::ReadRequest(line, piece.data(), piece.size());
            EXPECT_LE(line.size(), CSingleInstance::kMaxLine + 1);
            if (got != R::incomplete)
                break;
        }
        EXPECT_EQ(got, c.request) << c.pieces.front().substr(0, 20);
    }
}

// Idle local connections (a hostile program, or a flood of them) take a few
// descriptors at most and go after a while: a real second start is heard
// and the settings are still saved.
TEST_F(SingleInstanceTest, IdleCallersAreCappedAndDroppedAndNeverStopASave)
{
    CSingleInstance first;
    constexpr int kWait = 200;
    first.SetLineWait(kWait);
    int activations = 0;
    QObject::connect(&first, &CSingleInstance::Activate, [&] { ++activations; });
    ASSERT_EQ(first.Acquire(), CSingleInstance::Role::First);
    ASSERT_TRUE(first.Listen());
    const sockaddr_un addr = AddressOf(first);
    std::vector<int> idle;
    for (int i = 0; i < 300; ++i) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        ASSERT_GE(fd, 0);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) {
            idle.push_back(fd);
        } else {
            ::close(fd);  // the queue is full: the system refuses the rest
        }
        if (i % 20 == 0)
            Drain(1);
    }
    Drain(5);
    EXPECT_EQ(first.CallerCount(), CSingleInstance::kMaxCallers);
    EXPECT_LT(idle.size(), 20u);
    HKEY key = nullptr;
    ASSERT_EQ(plat::RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Orvandel\\Chronovista\\General", 0, nullptr, 0,
                                   KEY_READ | KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const DWORD one = 1;
    plat::RegSetValueEx(key, "HomeClock", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4);
    plat::RegCloseKey(key);
    EXPECT_FALSE(plat::LastSettingsWriteFailed());

    // The idle ones are dropped in time, and the ones queued behind them
    // after them; then a second start is heard.
    QElapsedTimer clock;
    clock.start();
    size_t dropped = 0;
    while (dropped < idle.size() && clock.elapsed() < 20 * kWait) {
        Drain(1);
        dropped = 0;
        for (const int fd : idle) {
            char byte;
            dropped += ::recv(fd, &byte, 1, MSG_DONTWAIT | MSG_PEEK) == 0 ? 1 : 0;
        }
    }
    EXPECT_EQ(dropped, idle.size());
    EXPECT_GE(clock.elapsed(), kWait);
    SendRaw(first.SocketPath(), "activate\n");
    for (int i = 0; i < 50 && activations == 0; ++i)
        Drain(1);
    EXPECT_EQ(activations, 1);
    for (const int fd : idle)
        ::close(fd);
}

// Out of descriptors, a waiting caller must not keep the listener spinning:
// it rests, and the caller is heard once a descriptor is free again. Also
// with a caller already being heard, whose going must not wake the
// listener early.
TEST_F(SingleInstanceTest, OutOfDescriptorsTheListenerRestsAndHearsTheCallerLater)
{
    for (const bool withIdleCaller : {false, true}) {
        SCOPED_TRACE(withIdleCaller ? "with an idle caller" : "alone");
        CSingleInstance first;
        constexpr int kWait = 30;
        first.SetLineWait(kWait);
        int activations = 0;
        QObject::connect(&first, &CSingleInstance::Activate, [&] { ++activations; });
        ASSERT_EQ(first.Acquire(), CSingleInstance::Role::First);
        ASSERT_TRUE(first.Listen());
        bool outOfDescriptors = false;
        int tries = 0;
        first.SetAcceptCaller([&](int listenFd) {
            if (outOfDescriptors) {
                ++tries;
                errno = EMFILE;
                return -1;
            }
            return ::accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        });
        const sockaddr_un addr = AddressOf(first);
        const auto connectCaller = [&] {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            EXPECT_GE(fd, 0);
            EXPECT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
            return fd;
        };
        int idle = -1;
        if (withIdleCaller) {
            idle = connectCaller();
            for (int i = 0; i < 50 && first.CallerCount() == 0; ++i)
                Drain(1);
            ASSERT_EQ(first.CallerCount(), 1u);
        }
        outOfDescriptors = true;
        const int caller = connectCaller();
        ASSERT_EQ(::send(caller, "activate\n", 9, MSG_NOSIGNAL), 9);

        // Well within the rest, and past the idle caller's drop.
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < CSingleInstance::kDescriptorRetryMs / 2) {
            Drain(1);
            ::usleep(1000);
        }
        const int looks = 1 + static_cast<int>(clock.elapsed() / CSingleInstance::kDescriptorRetryMs);
        EXPECT_TRUE(first.IsWaitingForDescriptors());
        EXPECT_EQ(first.CallerCount(), 0u);
        EXPECT_GE(tries, 1);
        EXPECT_LE(tries, looks);  // once per rest, not once per wake
        EXPECT_EQ(activations, 0);

        outOfDescriptors = false;
        clock.restart();
        while (activations == 0 && clock.elapsed() < 5000) {
            Drain(1);
            ::usleep(1000);
        }
        EXPECT_EQ(activations, 1);
        EXPECT_FALSE(first.IsWaitingForDescriptors());
        ::close(caller);
        if (idle >= 0)
            ::close(idle);
    }
}
