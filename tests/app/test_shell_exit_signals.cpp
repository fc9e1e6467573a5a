// The signals that end a session or a service, and the session manager's
// commit request: the program leaves through its own exit path and saves.
#include <csignal>
#include <cstring>
#include <memory>

#include <QByteArray>
#include <QDeadlineTimer>
#include <QProcess>
#include <gtest/gtest.h>

#include "app/settings/SettingsTable.h"
#include "app/shell/ExitSignals.h"
#include "app/shell/MainApp.h"
#include "app/shell/MainDialog.h"
#include "platform/base/settings.h"
#include "tests/app/ShellTestSupport.h"
#include "tests/support/ScopedXdgDirs.h"

using appsettings::SettingId;

namespace {

std::optional<DWORD> Stored(const char* key, SettingId id)
{
    return appsettings::ReadDword(appsettings::OpenSettingsKey(key), id, {});
}

void IgnoreSignal(int) {}

}  // namespace

TEST(ExitSignals, ReachTheEventLoopAndTheOldHandlersComeBack)
{
    struct sigaction before = {};
    before.sa_handler = IgnoreSignal;
    sigemptyset(&before.sa_mask);
    struct sigaction saved[3];
    const int numbers[] = {SIGTERM, SIGINT, SIGHUP};
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(sigaction(numbers[i], &before, &saved[i]), 0);
    {
        CExitSignals watcher;
        ASSERT_TRUE(watcher.IsWatching());
        // One object at a time holds the signals.
        CExitSignals second;
        EXPECT_FALSE(second.IsWatching());
        std::vector<int> received;
        QObject::connect(&watcher, &CExitSignals::Received, [&](int s) { received.push_back(s); });
        for (int s : numbers) {
            SCOPED_TRACE(strsignal(s));
            received.clear();
            ASSERT_EQ(raise(s), 0);
            // Nothing happens inside the handler; the loop hears of it.
            EXPECT_TRUE(received.empty());
            shelltest::Drain();
            EXPECT_EQ(received, std::vector<int>{s});
        }
    }
    for (int i = 0; i < 3; ++i) {
        struct sigaction now = {};
        ASSERT_EQ(sigaction(numbers[i], &saved[i], &now), 0);
        EXPECT_EQ(now.sa_handler, &IgnoreSignal) << strsignal(numbers[i]);
    }
}

TEST(ExitSignals, ASignalToTheRunningProgramSavesItsLastChangesAndEndsIt)
{
    for (int s : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(s));
        testsupport::ScopedXdgDirs dirs;
        QProcess program;
        program.setProgram(QStringLiteral(CV_RUNNING_PROGRAM));
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start();
        ASSERT_TRUE(program.waitForStarted(10000));
        QByteArray out;
        const QDeadlineTimer deadline(60000);
        while (!out.contains("ready\n") && program.state() == QProcess::Running && !deadline.hasExpired()) {
            program.waitForReadyRead(100);
            out += program.readAllStandardOutput();
        }
        ASSERT_TRUE(out.contains("ready\n")) << out.constData();
        // Nothing of the changes is on disk before the signal.
        plat::ReloadSettings();
        EXPECT_NE(Stored(appsettings::kGeneralKey, SettingId::HomeClock), std::optional<DWORD>(5));

        ASSERT_EQ(::kill(static_cast<pid_t>(program.processId()), s), 0);
        ASSERT_TRUE(program.waitForFinished(60000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
        plat::ReloadSettings();
        EXPECT_EQ(Stored(appsettings::kGeneralKey, SettingId::HomeClock), 5u);
        EXPECT_EQ(Stored(appsettings::kGeneralKey, SettingId::AppLeft), 140u);
        EXPECT_EQ(Stored(appsettings::kGeneralKey, SettingId::AppWidth), 900u);
        EXPECT_EQ(Stored(appsettings::kClockInfoKey, SettingId::ClockCount), 12u);
    }
}

TEST(ExitSignals, TheSessionsCommitRequestSavesAndTheProgramRunsOn)
{
    testsupport::ScopedXdgDirs dirs;
    auto log = std::make_shared<shelltest::ControlLog>();
    CMainApp app(shelltest::FakeFactory(log), dirs.RuntimeDir() + "/instance");
    ASSERT_TRUE(app.InitInstance({"chronovista"}));
    app.MainWindow()->setGeometry(30, 40, 800, 600);
    app.SaveForSession();
    EXPECT_EQ(log->Count("SaveSettings"), 1);
    EXPECT_EQ(Stored(appsettings::kGeneralKey, SettingId::AppWidth), 800u);
    EXPECT_FALSE(app.MainWindow()->IsEnded());
    EXPECT_NE(app.MainWindow()->Control(), nullptr);
    // Once ended there is nothing left to save.
    app.MainWindow()->OnOK();
    app.SaveForSession();
    EXPECT_EQ(log->Count("SaveSettings"), 1);
}
