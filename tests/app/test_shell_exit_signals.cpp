// The signals that end a session or a service, and the session manager's
// commit request: the program leaves through its own exit path and saves.
#include <csignal>
#include <cstring>
#include <memory>

#include <QByteArray>
#include <QDeadlineTimer>
#include <QProcess>
#include <gtest/gtest.h>

#include "app/cities/CitySelectionDialog.h"
#include "app/clocks/ClockOptionsDialog.h"
#include "app/clocks/ClocksTray.h"
#include "app/settings/SettingsTable.h"
#include "app/trays/MoreInformationTray.h"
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

// Starts the running program with its arguments and waits for its "ready"
// line, which it gives back.
QByteArray StartRunningProgram(QProcess& program, const QStringList& arguments)
{
    program.setProgram(QStringLiteral(CV_RUNNING_PROGRAM));
    program.setArguments(arguments);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start();
    if (!program.waitForStarted(10000))
        return {};
    QByteArray out;
    const QDeadlineTimer deadline(60000);
    while (!out.contains("\n") && program.state() == QProcess::Running && !deadline.hasExpired()) {
        program.waitForReadyRead(100);
        out += program.readAllStandardOutput();
    }
    return out;
}

// Signals the program and checks that it ended as "E&xit" ends it: status
// 0 (no abort, no sanitizer report) and its changes on disk.
void EndsAndSaves(QProcess& program, int signalNumber)
{
    ASSERT_EQ(::kill(static_cast<pid_t>(program.processId()), signalNumber), 0);
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    plat::ReloadSettings();
    EXPECT_EQ(Stored(appsettings::kGeneralKey, SettingId::HomeClock), 5u);
    EXPECT_EQ(Stored(appsettings::kGeneralKey, SettingId::AppLeft), 140u);
    EXPECT_EQ(Stored(appsettings::kGeneralKey, SettingId::AppWidth), 900u);
    EXPECT_EQ(Stored(appsettings::kClockInfoKey, SettingId::ClockCount), 12u);
}

TEST(ExitSignals, ASignalToTheRunningProgramSavesItsLastChangesAndEndsIt)
{
    for (int s : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(s));
        testsupport::ScopedXdgDirs dirs;
        QProcess program;
        const QByteArray out = StartRunningProgram(program, {});
        ASSERT_TRUE(out.contains("ready\n")) << out.constData();
        // Nothing of the changes is on disk before the signal.
        plat::ReloadSettings();
        EXPECT_NE(Stored(appsettings::kGeneralKey, SettingId::HomeClock), std::optional<DWORD>(5));
        EndsAndSaves(program, s);
    }
}

// The exit path destroys the trays, which are the Qt parents of the menus
// and dialogs open on the stack: a signal must first end those, whatever
// is open and however deep.
TEST(ExitSignals, ASignalWithAMenuADialogOrABoxOpenEndsTheProgramAsExitDoes)
{
    const QString clockOptions = QString::number(ID_CLOCK_OPTIONS);
    const QString addClock = QString::number(ID_CLOCK_ADD);
    const struct {
        const char* name;
        QStringList steps;
        int open;
    } cases[] = {
        {"clock menu", {"menu"}, 1},
        {"Clock Options", {"command:" + clockOptions}, 1},
        {"font chooser over Clock Options", {"command:" + clockOptions, "item:" + QString::number(IDC_CLOCKOPT_FONT)}, 2},
        {"colour chooser over Clock Options",
         {"command:" + clockOptions, "item:" + QString::number(IDC_CLOCKOPT_SWATCH)}, 2},
        {"City Selection", {"command:" + addClock}, 1},
        {"New City Assistant over City Selection", {"command:" + addClock, "item:" + QString::number(IDC_CITY_ADD_NEW)}, 2},
        {"PC clock synchronisation", {"command:" + QString::number(ID_CLOCK_SYNC_PC_CLOCK)}, 1},
        {"Set PC clock question", {"command:" + QString::number(ID_CLOCK_SET_PC_CLOCK)}, 1},
        {"Solar Data", {"info:" + QString::number(ID_INFO_SOLAR_DATA)}, 1},
        {"Lunar Data", {"info:" + QString::number(ID_INFO_LUNAR_DATA)}, 1},
        {"Specific Date", {"info:" + QString::number(ID_INFO_SPECIFIC_DATE)}, 1},
        {"message box", {"box"}, 1},
        {"message box over Clock Options", {"command:" + clockOptions, "box"}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ScopedXdgDirs dirs;
        QProcess program;
        const QByteArray out = StartRunningProgram(program, c.steps);
        ASSERT_EQ(out, "ready " + QByteArray::number(c.open) + "\n");
        EndsAndSaves(program, SIGTERM);
    }
}

// A session's end asks the application to quit from inside whatever loop
// runs: the program still ends as "E&xit" does.
TEST(ExitSignals, QuittingWithADialogOpenEndsTheProgramAsExitDoes)
{
    const QString clockOptions = QString::number(ID_CLOCK_OPTIONS);
    const QStringList cases[] = {
        {"menu", "quit"},
        {"command:" + clockOptions, "quit"},
        {"command:" + clockOptions, "item:" + QString::number(IDC_CLOCKOPT_FONT), "quit"},
    };
    for (const QStringList& steps : cases) {
        SCOPED_TRACE(steps.join(QLatin1Char(' ')).toStdString());
        testsupport::ScopedXdgDirs dirs;
        QProcess program;
        StartRunningProgram(program, steps);
        ASSERT_TRUE(program.state() == QProcess::NotRunning || program.waitForFinished(60000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
        plat::ReloadSettings();
        EXPECT_EQ(Stored(appsettings::kGeneralKey, SettingId::HomeClock), 5u);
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
