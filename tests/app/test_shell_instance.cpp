// One instance per user: the lock, the hand-over over the local socket, and
// what the socket accepts.
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>

#include <QLocalSocket>
#include <gtest/gtest.h>

#include "app/shell/MainApp.h"
#include "app/shell/MainDialog.h"
#include "app/shell/SingleInstance.h"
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
