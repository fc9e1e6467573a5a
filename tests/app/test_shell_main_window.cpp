// The main window: start state from switches and settings, placement,
// hiding and showing, the exit paths, and what it passes to the control.
#include <algorithm>
#include <fstream>
#include <memory>
#include <sys/stat.h>
#include <thread>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <gtest/gtest.h>

#include "app/settings/SettingsTable.h"
#include "app/shell/MainApp.h"
#include "app/shell/MainDialog.h"
#include "app/shell/SingleInstance.h"
#include "app/shell/TimeChangeWatcher.h"
#include "platform/base/files.h"
#include "platform/base/paths.h"
#include "platform/base/settings.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/modalloop.h"
#include "tests/app/ShellTestSupport.h"
#include "tests/support/ScopedXdgDirs.h"

using appsettings::SettingId;
using shelltest::ControlLog;
using shelltest::Drain;

namespace {

// Writes go through the settings layer to wherever the XDG directories point at that moment, so a
// test calls this after its ScopedXdgDirs exists and before the start that should read the values.
// LONG lets a case pass negative numbers, which are kept as a DWORD.
void StoreGeneral(std::initializer_list<std::pair<SettingId, LONG>> values)
{
    const CRegistryKey key = appsettings::CreateSettingsKey(appsettings::kGeneralKey);
    for (const auto& v : values)
        appsettings::WriteDword(key, v.first, v.second);
}

// Returns an optional so that a test can tell a value never written from a stored 0; the exit
// tests rely on this to show that a save took place at all.
std::optional<DWORD> Stored(SettingId id)
{
    return appsettings::ReadDword(appsettings::OpenSettingsKey(appsettings::kGeneralKey), id, {});
}

// Counts the window's Ended signals.
struct EndedCount {
    int count = 0;
    // The lambda holds this, so the counter must stay where it was built and stay alive for as
    // long as the window may emit Ended.
    explicit EndedCount(CMainDialog& w) { QObject::connect(&w, &CMainDialog::Ended, [this] { ++count; }); }
};

// Sends the key straight to the target, so no widget needs the focus. Qt passes a key press the
// target ignores on to its parents, which is how a key sent to the control's window can act on the
// main window.
void PressKey(QWidget* target, int key)
{
    // The event may live on the stack because sendEvent delivers it before returning and does not
    // take ownership; postEvent would need one made with new.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    // Runs what the key left in the queue, so that callers can check the result at once.
    Drain();
}

class MainWindowTest : public ::testing::Test {
protected:
    // A fresh log for each test keeps call counts from adding up. Tests that start the program
    // several times and count calls replace the log in each round for the same reason.
    void SetUp() override { log = std::make_shared<ControlLog>(); }

    // The whole start, as the program runs it.
    bool Start(const QStringList& switches = {})
    {
        // The instance file lives in the test's own runtime directory, so a copy of the program
        // running on the machine is not met. The assignment builds the new app before it destroys
        // the old one, so a test that starts again calls app.reset() first.
        app = std::make_unique<CMainApp>(shelltest::FakeFactory(log), dirs.RuntimeDir() + "/instance");
        QStringList args{"chronovista"};
        args += switches;
        return app->InitInstance(args);
    }
    // Valid only after a start that returned true: a failed start leaves MainWindow() null, as
    // AFailureToBuildIsReportedAndEndsTheStart checks.
    CMainDialog& Window() { return *app->MainWindow(); }

    // Members are destroyed from the last to the first, so the app goes while the log, the fake
    // tray and the directories it uses still exist. Keep app last.
    testsupport::ScopedXdgDirs dirs;
    shelltest::ScopedFakeTray tray;
    std::shared_ptr<ControlLog> log;
    std::unique_ptr<CMainApp> app;
};

}  // namespace

TEST(StartSwitches, AreSubstringsWithTheirCaseAndMaximisedWins)
{
    // Just two spellings of each switch count, all small letters or a capital after the slash.
    // With both switches given the order does not matter: maximised wins and hidden is false.
    struct Case {
        QStringList args;
        bool hidden;
        bool maximized;
    } cases[] = {
        {{}, false, false},
        {{"/minimized"}, true, false},
        {{"/Minimized"}, true, false},
        {{"/maximized"}, false, true},
        {{"/Maximized"}, false, true},
        {{"/minimized", "/maximized"}, false, true},
        {{"/maximized", "/minimized"}, false, true},
        {{"/MINIMIZED"}, false, false},
        {{"/MAXIMIZED"}, false, false},
        {{"x/minimizedy"}, true, false},  // anywhere in the line
    };
    for (const Case& c : cases) {
        const StartSwitches s = ParseStartSwitches(QStringList{"chronovista"} + c.args);
        EXPECT_EQ(s.hidden, c.hidden) << c.args.join(' ').toStdString();
        EXPECT_EQ(s.maximized, c.maximized) << c.args.join(' ').toStdString();
    }
    // The program's own name is not part of the command line.
    EXPECT_FALSE(ParseStartSwitches({"/opt/minimized/chronovista"}).hidden);
}

TEST_F(MainWindowTest, FirstStartShowsTheTemplateSizeAndSetsUpTheControl)
{
    ASSERT_TRUE(Start());
    CMainDialog& w = Window();
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(w.isMaximized());
    EXPECT_EQ(w.size(), QSize(CMainDialog::kDefaultWidth, CMainDialog::kDefaultHeight));
    EXPECT_EQ(w.windowTitle(), "Chronovista");
    EXPECT_FALSE(w.windowIcon().isNull());
    EXPECT_EQ(w.BannerConfigText(), ".");
    // Compares the whole list, so an extra call or another order fails too: the control is created
    // first, and its border settings follow.
    EXPECT_EQ(log->calls, (std::vector<std::string>{"Create 1001", "NoOuterBorder", "BorderWidth 4"}));
    ASSERT_NE(log->window, nullptr);
    // The control leaves 4 pixels free on each side, the width passed to BorderWidth: it starts at
    // (4, 4) and is 2 * 4 = 8 smaller than the window both ways.
    EXPECT_EQ(log->window->geometry(), QRect(4, 4, w.width() - 8, w.height() - 8));
    EXPECT_EQ(tray.log->adds, 1);
    EXPECT_EQ(tray.log->tip, "Chronovista");
    EXPECT_TRUE(app->Instance()->IsListening());
}

TEST_F(MainWindowTest, StartStateFromSwitchesAndStoredFlags)
{
    // A switch is stronger than the stored flags: "/maximized" over a stored minimised flag opens
    // visible and maximised. In the last case the switch hides the window while the stored
    // maximised flag is kept for later.
    struct Case {
        const char* name;
        QStringList args;
        LONG storedMinimized;  // -1: no General key
        LONG storedMaximized;
        bool hidden;
        bool maximized;
        // True just for a window that is hidden now but will be maximised when shown. One that is
        // already maximised on the screen reports false here and true from isMaximized().
        bool showsMaximized;
    } cases[] = {
        {"plain", {}, -1, 0, false, false, false},
        {"switch hidden", {"/minimized"}, -1, 0, true, false, false},
        {"both switches", {"/minimized", "/maximized"}, -1, 0, false, true, false},
        {"wrong case", {"/MINIMIZED"}, -1, 0, false, false, false},
        {"stored hidden", {}, 1, 0, true, false, false},
        {"stored maximised", {}, 0, 1, false, true, false},
        {"switch over stored", {"/maximized"}, 1, 0, false, true, false},
        {"hidden, shown maximised", {"/minimized"}, 0, 1, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own empty directories, so the settings stored for one case cannot
        // decide the start state of the next.
        testsupport::ScopedXdgDirs own;
        log = std::make_shared<ControlLog>();
        // With -1 nothing is written at all, which tests the defaults of a first start rather than
        // flags stored as 0.
        if (c.storedMinimized >= 0)
            StoreGeneral({{SettingId::AppMinimized, c.storedMinimized}, {SettingId::AppMaximized, c.storedMaximized}});
        app.reset();
        app = std::make_unique<CMainApp>(shelltest::FakeFactory(log), own.RuntimeDir() + "/instance");
        ASSERT_TRUE(app->InitInstance(QStringList{"chronovista"} + c.args));
        EXPECT_EQ(Window().IsHiddenToTray(), c.hidden);
        EXPECT_EQ(Window().isVisible(), !c.hidden);
        EXPECT_EQ(Window().isMaximized(), c.maximized);
        EXPECT_EQ(Window().ShowsMaximized(), c.showsMaximized);
        // The control is told to hide even when the window has never been shown, so it does not
        // work for a map nobody sees.
        EXPECT_EQ(log->Count("Hide"), c.hidden ? 1 : 0);
        if (c.hidden) {
            // Display brings it back, maximised when the settings said so.
            Window().WindowProc(WM_COMMAND, ID_TRAY_DISPLAY, 0);
            EXPECT_TRUE(Window().isVisible());
            EXPECT_EQ(Window().isMaximized(), c.showsMaximized);
            EXPECT_EQ(log->Count("Show"), 1);
        }
        // The app is a fixture member and would outlive this round's directories, which hold its
        // instance path; it has to go before they do.
        app.reset();
    }
}

TEST_F(MainWindowTest, StoredPlacementIsUsedOnlyWhenBothSidesExceedOne)
{
    // Both sides must be above 1. 500 x 1 fails on the height alone and opens at the default size,
    // while 2 x 2 just passes: it opens at (30, 40) and grows to the minimum size. The width of
    // -500 is stored as a DWORD and must still count as too small.
    struct Case {
        LONG left, top, width, height;
        bool used;
    } cases[] = {
        {30, 40, 500, 400, true},
        {30, 40, 1, 400, false},
        {30, 40, 500, 1, false},
        {30, 40, 2, 2, true},
        {30, 40, -500, 400, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        testsupport::ScopedXdgDirs own;
        StoreGeneral({{SettingId::AppLeft, c.left},
                      {SettingId::AppTop, c.top},
                      {SettingId::AppWidth, c.width},
                      {SettingId::AppHeight, c.height}});
        app.reset();
        app = std::make_unique<CMainApp>(shelltest::FakeFactory(log), own.RuntimeDir() + "/instance");
        ASSERT_TRUE(app->InitInstance({"chronovista"}));
        // A stored size below the window's minimum grows to it.
        if (c.used)
            EXPECT_EQ(Window().geometry(),
                      QRect(c.left, c.top, std::max<int>(c.width, CMainDialog::kMinimumWidth),
                            std::max<int>(c.height, CMainDialog::kMinimumHeight)));
        else
            EXPECT_EQ(Window().size(), QSize(CMainDialog::kDefaultWidth, CMainDialog::kDefaultHeight));
        app.reset();
    }
}

// A placement kept from a larger or a second screen opens on this one, as
// large as it can be up to its own size.
TEST_F(MainWindowTest, APlacementOffTheScreenOpensOnIt)
{
    // The available area leaves out panels and docks, so a window fitted to it is not covered by
    // them. It need not start at (0, 0), which is why the cases are built from its edges.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Slightly above the minimum, so the expected rectangles show the effect of the fitting alone
    // and not of growing to the minimum size.
    const int w = CMainDialog::kMinimumWidth + 20, h = CMainDialog::kMinimumHeight + 10;
    // The cases below expect a window that keeps its size when moved; on a screen smaller than
    // this the fitting would shrink it and the expected places would not hold.
    ASSERT_LE(w, screen.width());
    ASSERT_LE(h, screen.height());
    // QRect::right() is left + width - 1, so the place flush with the right edge is right() + 1 -
    // w. On a screen from 0 to 1919 a window 400 wide goes to 1520 and covers 1520 to 1919. The
    // bottom edge works the same way.
    struct Case {
        const char* what;
        QRect stored, opened;
        // A window as large as the screen is placed by the window system,
        // which keeps its frame on the screen too.
        bool sizeOnly = false;
    } cases[] = {
        {"right of the screen", QRect(screen.right() + 3000, screen.top() + 10, w, h),
         QRect(screen.right() + 1 - w, screen.top() + 10, w, h)},
        {"below and left of it", QRect(screen.left() - 5000, screen.bottom() + 2000, w, h),
         QRect(screen.left(), screen.bottom() + 1 - h, w, h)},
        {"half over the right edge", QRect(screen.right() - w / 2, screen.top(), w, h),
         QRect(screen.right() + 1 - w, screen.top(), w, h)},
        {"larger than the screen", QRect(screen.left() + 40, screen.top() + 30, screen.width() * 3, screen.height() * 2),
         screen, true},
        {"wholly on it", QRect(screen.left() + 5, screen.top() + 6, w, h),
         QRect(screen.left() + 5, screen.top() + 6, w, h)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::ScopedXdgDirs own;
        // Tops are stored as 0 or more, the form in which the exit saves them.
        StoreGeneral({{SettingId::AppLeft, c.stored.left()},
                      {SettingId::AppTop, std::max(0, c.stored.top())},
                      {SettingId::AppWidth, c.stored.width()},
                      {SettingId::AppHeight, c.stored.height()}});
        app.reset();
        app = std::make_unique<CMainApp>(shelltest::FakeFactory(log), own.RuntimeDir() + "/instance");
        ASSERT_TRUE(app->InitInstance({"chronovista"}));
        if (c.sizeOnly)
            EXPECT_EQ(Window().size(), c.opened.size());
        else
            EXPECT_EQ(Window().geometry(), c.opened);
        app.reset();
    }
}

// The same fitting over screen layouts this machine cannot show: side by
// side, mirrored (two screens showing the same area), overlapping.
TEST(MainWindowPlacement, FittingCountsWhatTheScreensShowOnce)
{
    // A window at x = 800, 400 wide, has 200 columns on the left screen. Adding the clone's 200
    // would give 400 and make it look wholly visible; counted once it is half off and moves to
    // 1000 - 400 = 600. Over left and right the two parts of 200 are different areas, so it stays
    // where it is.
    const QRect left(0, 0, 1000, 800), right(1000, 0, 1000, 800), clone = left;
    // This screen covers x from 100 to 1099. A window at 900, 400 wide, shows 100 columns on left
    // and 200 on inset, so it is fitted to inset, the one showing more: 1100 - 400 = 700.
    const QRect inset(100, 0, 1000, 800);  // overlapping left by 900
    struct Case {
        const char* what;
        std::vector<QRect> screens;
        // An index into screens, which decides where a window goes that no screen shows. With
        // right as the primary, (5000, 5000) is pulled back to 2000 - 400 = 1600 and 800 - 300 =
        // 500. Without any screens the rectangle comes back unchanged.
        int primary;
        QRect placed, opened;
    } cases[] = {
        {"across two side by side", {left, right}, 0, QRect(800, 100, 400, 300), QRect(800, 100, 400, 300)},
        {"half off a mirrored pair", {left, clone}, 0, QRect(800, 100, 400, 300), QRect(600, 100, 400, 300)},
        {"half off a mirrored pair, the clone primary", {left, clone}, 1, QRect(-200, 600, 400, 300),
         QRect(0, 500, 400, 300)},
        {"wholly on a mirrored pair", {left, clone}, 0, QRect(10, 20, 400, 300), QRect(10, 20, 400, 300)},
        {"off both overlapping screens", {left, inset}, 0, QRect(900, 100, 400, 300), QRect(700, 100, 400, 300)},
        {"on none: the primary", {left, right}, 1, QRect(5000, 5000, 400, 300), QRect(1600, 500, 400, 300)},
        {"larger than any", {left, clone}, 0, QRect(50, 50, 3000, 2000), QRect(0, 0, 1000, 800)},
        {"no screens", {}, 0, QRect(5000, 5000, 400, 300), QRect(5000, 5000, 400, 300)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CMainDialog::FitOntoScreens(c.placed, c.screens, c.primary), c.opened) << c.what;
}

TEST_F(MainWindowTest, ExitSavesThePlacementWithANegativeTopAsZero)
{
    ASSERT_TRUE(Start());
    Window().setGeometry(QRect(-15, -20, 640, 480));
    Window().WindowProc(WM_COMMAND, ID_TRAY_EXIT, 0);
    // A negative left is kept, since a screen may lie to the left of the primary one. It wraps in
    // the unsigned value to 4294967281, so the expected number needs the same cast. Just the top
    // is raised to 0.
    EXPECT_EQ(Stored(SettingId::AppLeft), static_cast<DWORD>(-15));
    EXPECT_EQ(Stored(SettingId::AppTop), 0u);
    EXPECT_EQ(Stored(SettingId::AppWidth), 640u);
    EXPECT_EQ(Stored(SettingId::AppHeight), 480u);
    EXPECT_EQ(Stored(SettingId::AppMinimized), 0u);
    EXPECT_EQ(Stored(SettingId::AppMaximized), 0u);
}

TEST_F(MainWindowTest, AMaximisedWindowSavesItsNormalPlaceAndGetsItBackAfterARestart)
{
    const QRect normal(100, 80, 700, 500);
    ASSERT_TRUE(Start());
    Window().setGeometry(normal);
    // Lets the new geometry take effect before maximising, so that it is the normal place the
    // window remembers.
    Drain();
    Window().OnSysCommand(CMainDialog::kScMaximize, 0);
    Drain();
    ASSERT_TRUE(Window().isMaximized());
    Window().WindowProc(WM_COMMAND, ID_TRAY_EXIT, 0);
    // These are the numbers of the normal rectangle, not of the maximised one. Saving the
    // screen-filling size here would leave the next start with nothing smaller to return to.
    EXPECT_EQ(Stored(SettingId::AppLeft), 100u);
    EXPECT_EQ(Stored(SettingId::AppTop), 80u);
    EXPECT_EQ(Stored(SettingId::AppWidth), 700u);
    EXPECT_EQ(Stored(SettingId::AppHeight), 500u);
    EXPECT_EQ(Stored(SettingId::AppMaximized), 1u);
    // The next start is maximised, and un-maximising returns to the place.
    app.reset();
    // Starts again on the same directories, so this run reads what the exit above saved.
    ASSERT_TRUE(Start());
    EXPECT_TRUE(Window().isMaximized());
    Window().showNormal();
    Drain();
    EXPECT_EQ(Window().geometry(), normal);
    // Saved again without a change, nothing moves.
    Window().OnSysCommand(CMainDialog::kScMaximize, 0);
    Drain();
    Window().WindowProc(WM_COMMAND, ID_TRAY_EXIT, 0);
    EXPECT_EQ(Stored(SettingId::AppWidth), 700u);
    EXPECT_EQ(Stored(SettingId::AppMaximized), 1u);
}

TEST_F(MainWindowTest, TheWindowIsNeverSmallerThanItsMinimum)
{
    ASSERT_TRUE(Start());
    Window().resize(200, 150);
    Drain();
    EXPECT_EQ(Window().size(), QSize(CMainDialog::kMinimumWidth, CMainDialog::kMinimumHeight));
}

TEST_F(MainWindowTest, ExitWhileHiddenStoresTheLastRectangleAndNotMinimised)
{
    ASSERT_TRUE(Start({"/maximized"}));
    Window().close();
    ASSERT_TRUE(Window().IsHiddenToTray());
    Window().WindowProc(WM_COMMAND, ID_TRAY_EXIT, 0);
    // Hidden is not saved as minimised when the user exits, so the next start shows the window.
    // The maximised flag survives although the window was not on the screen at the time.
    EXPECT_EQ(Stored(SettingId::AppMinimized), 0u);
    EXPECT_EQ(Stored(SettingId::AppMaximized), 1u);
}

TEST_F(MainWindowTest, CloseEscapeAndMinimiseHideAndDisplayShowsAgain)
{
    ASSERT_TRUE(Start());
    CMainDialog& w = Window();
    // Stays at 0 to the end of the test, which shows that closing, Escape and minimising only hide
    // the window and none of them ends the program.
    EndedCount ended(w);

    w.close();
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(w.IsHiddenToTray());
    EXPECT_EQ(log->Count("Hide"), 1);

    // The icon's double click is Display.
    w.WindowProc(WM_TRAYICON_NOTIFY, IDR_TRAYICON, WM_LBUTTONDBLCLK);
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(w.IsHiddenToTray());
    EXPECT_EQ(log->Count("Show"), 1);

    // Escape pressed where the focus is, inside the control.
    PressKey(log->window, Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(log->Count("Hide"), 2);

    // Display from the icon's menu, which the host runs itself.
    ASSERT_NE(tray.log->host, nullptr);
    tray.log->host->onCommand(ID_TRAY_DISPLAY);
    // The command from the host is checked after the queue has run, unlike the direct WindowProc
    // calls, whose effect is checked at once.
    Drain();
    EXPECT_TRUE(w.isVisible());

    // Display while shown changes nothing.
    w.WindowProc(WM_COMMAND, ID_TRAY_DISPLAY, 0);
    // Still 2, one from the double click and one from the host's menu: a Display that finds the
    // window visible does not reach the control.
    EXPECT_EQ(log->Count("Show"), 2);

    // The frame's minimise button hides as well.
    w.setWindowState(Qt::WindowMinimized);
    Drain();
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(w.IsHiddenToTray());
    w.WindowProc(WM_COMMAND, ID_TRAY_DISPLAY, 0);
    EXPECT_TRUE(w.isVisible());
    // Showing must also clear the minimised state set above; otherwise the window would be visible
    // to Qt and yet stay down in the task list.
    EXPECT_FALSE(w.isMinimized());
    EXPECT_EQ(ended.count, 0);
}

// Every item of the icon's menu, as the program's own host shows it, does
// what it says: Display brings the hidden window back, Exit ends the program.
TEST_F(MainWindowTest, TheIconsMenuItemsDisplayTheWindowAndEndTheProgram)
{
    CDesktopTrayHost* host = nullptr;
    const TrayHostFactory fake = SetTrayHostFactory(
        [&host] { return std::unique_ptr<CTrayIconHost>(new shelltest::DesktopTrayStandIn(&host)); });
    ASSERT_TRUE(Start());
    CMainDialog& w = Window();
    EndedCount ended(w);
    ASSERT_NE(host, nullptr);
    const std::vector<QAction*> items = shelltest::TrayMenuItems(*host);
    // The menu order matters below: item 0 is Display and item 1 is Exit.
    ASSERT_EQ(items.size(), 2u);

    w.close();
    ASSERT_FALSE(w.isVisible());
    items[0]->trigger();
    Drain();
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(w.IsHiddenToTray());
    EXPECT_EQ(ended.count, 0);

    items[1]->trigger();
    Drain();
    EXPECT_EQ(ended.count, 1);
    EXPECT_TRUE(w.IsEnded());
    EXPECT_FALSE(w.isVisible());
    // The app goes first, together with the tray host it holds. Then the earlier factory is put
    // back, because the one set here refers to the local host variable and must not be used after
    // this test.
    app.reset();
    SetTrayHostFactory(fake);
}

TEST_F(MainWindowTest, WithoutANotificationAreaHidingMinimises)
{
    // Set before Start, where the window finds out whether it can have an icon; it then makes an
    // inert one and adds nothing.
    tray.log->available = false;
    ASSERT_TRUE(Start());
    CMainDialog& w = Window();
    EXPECT_TRUE(w.TrayIcon().IsInert());
    EXPECT_EQ(tray.log->adds, 0);

    w.close();
    Drain();  // the desktop confirms the minimised state
    // Without an icon a window taken off the screen could not be reached again, so it stays in the
    // task list. IsHiddenToTray() is still true, and the control is told to hide as usual.
    EXPECT_TRUE(w.isMinimized());
    EXPECT_TRUE(w.IsHiddenToTray());
    EXPECT_EQ(log->Count("Hide"), 1);

    // The desktop restores it from its task list.
    w.setWindowState(Qt::WindowNoState);
    Drain();
    EXPECT_FALSE(w.IsHiddenToTray());
    // Leaving the minimised state by the desktop's hand counts as showing, so the control resumes
    // without any Display command.
    EXPECT_EQ(log->Count("Show"), 1);
}

TEST_F(MainWindowTest, EnterAndExitEndTheProgram)
{
    struct Case {
        const char* name;
        // The window and logs come in as arguments because each round makes new ones; a case picks
        // the one it acts through, be it the control, the window itself or the tray.
        std::function<void(CMainDialog&, shelltest::TrayLog&, ControlLog&)> act;
    } cases[] = {
        {"Enter", [](CMainDialog&, shelltest::TrayLog&, ControlLog& l) { PressKey(l.window, Qt::Key_Return); }},
        {"keypad Enter", [](CMainDialog& w, shelltest::TrayLog&, ControlLog&) { PressKey(&w, Qt::Key_Enter); }},
        {"Exit from the menu", [](CMainDialog&, shelltest::TrayLog& t, ControlLog&) {
             t.host->onCommand(ID_TRAY_EXIT);
             Drain();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ScopedXdgDirs own;
        log = std::make_shared<ControlLog>();
        app.reset();
        app = std::make_unique<CMainApp>(shelltest::FakeFactory(log), own.RuntimeDir() + "/instance");
        ASSERT_TRUE(app->InitInstance({"chronovista"}));
        EndedCount ended(Window());
        c.act(Window(), *tray.log, *log);
        EXPECT_EQ(ended.count, 1);
        EXPECT_TRUE(Window().IsEnded());
        EXPECT_FALSE(Window().isVisible());
        // The end destroys the control at once while the window object remains, so code that runs
        // after the end must expect a null Control().
        EXPECT_EQ(Window().Control(), nullptr);
        EXPECT_EQ(log->Count("Destroyed"), 1);
        // Shows that this way out saved the placement, since the round began with empty settings.
        EXPECT_TRUE(Stored(SettingId::AppWidth).has_value());
        // Nothing after the end brings the window back.
        Window().WindowProc(WM_COMMAND, ID_TRAY_DISPLAY, 0);
        EXPECT_FALSE(Window().isVisible());
        app.reset();
    }
}

TEST_F(MainWindowTest, EnterInAMultiLineTextStaysThere)
{
    ASSERT_TRUE(Start());
    // Made a child of the control's window, so a Return the editor did not use would travel up to
    // the main window and end the program.
    auto* edit = new QPlainTextEdit(log->window);
    EndedCount ended(Window());
    PressKey(edit, Qt::Key_Return);
    EXPECT_EQ(ended.count, 0);
    EXPECT_TRUE(Window().isVisible());
    // Deleting a child takes it out of its parent's list, so the control's window will not delete
    // it a second time.
    delete edit;
}

TEST_F(MainWindowTest, HelpKeyShowsAboutAndOtherMessagesReachTheControl)
{
    ASSERT_TRUE(Start());
    CMainDialog& w = Window();
    PressKey(log->window, Qt::Key_F1);
    EXPECT_EQ(log->Count("ShowAbout"), 1);

    w.WindowProc(WM_TIMECHANGE, 0, 0);
    // WM_TIMECHANGE is 0x1E: the window hands the message on to the control with its number
    // unchanged.
    EXPECT_EQ(log->Count("Send 0x1E"), 1);
    // A clock change noticed by the watcher arrives through the queue.
    CTimeChangeWatcher::RaiseAll();
    Drain();
    EXPECT_EQ(log->Count("Send 0x1E"), 2);

    // Dragging the frame holds the map back until the drag ends.
    w.WindowProc(WM_ENTERSIZEMOVE, 0, 0);
    EXPECT_TRUE(w.IsSizing());
    EXPECT_EQ(log->calls.back(), "Suspend");
    w.resize(700, 500);
    w.WindowProc(WM_EXITSIZEMOVE, 0, 0);
    EXPECT_FALSE(w.IsSizing());
    EXPECT_EQ(log->calls.back(), "Resume");
    // After the resize to 700 x 500 the control fills the window inside its border: 700 - 8 = 692
    // and 500 - 8 = 492.
    EXPECT_EQ(log->window->geometry(), QRect(4, 4, 692, 492));

    // The icon's messages for another id are not ours.
    EXPECT_EQ(w.WindowProc(WM_TRAYICON_NOTIFY, 999, WM_LBUTTONDBLCLK), 0);
}

TEST_F(MainWindowTest, AFailureToBuildIsReportedAndEndsTheStart)
{
    struct Case {
        const char* name;
        bool trayFails;
        bool controlFails;
        const char* text;
    } cases[] = {
        {"tray", true, false, "Failed to create tray icon"},
        {"control", false, true, "Failed to create map and clocks."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ScopedXdgDirs own;
        auto sink = std::make_shared<plat::RecordingSink>();
        plat::ScopedMessageSink scoped(sink);
        log = std::make_shared<ControlLog>();
        log->failCreate = c.controlFails;
        // Set in both rounds, since tray.log belongs to the fixture and would carry the failure of
        // the first case into the second.
        tray.log->addResult = !c.trayFails;
        app.reset();
        app = std::make_unique<CMainApp>(shelltest::FakeFactory(log), own.RuntimeDir() + "/instance");
        // A failed start returns false, leaves no window behind and shows exactly one box, so the
        // caller has nothing to take down.
        EXPECT_FALSE(app->InitInstance({"chronovista"}));
        EXPECT_EQ(app->MainWindow(), nullptr);
        ASSERT_EQ(sink->boxes.size(), 1u);
        EXPECT_EQ(sink->boxes[0].text, c.text);
        EXPECT_EQ(sink->boxes[0].title, "Chronovista");
        EXPECT_EQ(sink->boxes[0].type, MB_ICONHAND);
        // The control is never made after the icon failed.
        EXPECT_EQ(log->Count("Create 1001"), c.trayFails ? 0 : 1);
        app.reset();
    }
}

// A save that fails while the program runs (a full disk) is told in a box,
// once for the run of failures, whatever thread made the change.
TEST_F(MainWindowTest, ASaveThatFailsIsToldOnceInABox)
{
    auto sink = std::make_shared<plat::RecordingSink>();
    plat::ScopedMessageSink scoped(sink);
    ASSERT_TRUE(Start());
    Drain();
    ASSERT_TRUE(sink->boxes.empty());
    // Fails the way a rename on a full disk does, with -1 and errno set. The earlier override is
    // returned and has to be put back, as this one holds for the whole process.
    const auto previous = plat::SetAtomicRenameOverride([](const std::string&, const std::string&) {
        errno = ENOSPC;
        return -1;
    });
    testing::internal::CaptureStderr();
    StoreGeneral({{SettingId::HomeClock, 2}});
    // The join makes sure that both failures have happened before the captured text is read and
    // the override is removed.
    std::thread([] { StoreGeneral({{SettingId::HomeClock, 3}}); }).join();
    const std::string err = testing::internal::GetCapturedStderr();
    plat::SetAtomicRenameOverride(previous);
    EXPECT_NE(err.find("chronovista: The settings could not be saved in " + plat::SettingsFilePath()),
              std::string::npos)
        << err;
    // The box waits in the queue, because a widget may only be used on the GUI thread and the save
    // may have failed on another. Standard error has the message already.
    EXPECT_TRUE(sink->boxes.empty());
    Drain();
    ASSERT_EQ(sink->boxes.size(), 1u);
    EXPECT_NE(sink->boxes[0].text.find("No space left on device. The settings saved before are kept"),
              std::string::npos);
    EXPECT_EQ(sink->boxes[0].type, UINT(MB_OK | MB_ICONEXCLAMATION));
    app.reset();
}

// The last save, as the user ends the program, that fails is told in a box
// the user sees before the program ends, where one queued behind the end
// would never stay up; a program ended by a signal or the session asks
// nothing and says it on standard error alone.
TEST_F(MainWindowTest, ALastSaveThatFailsIsToldBeforeTheProgramEnds)
{
    for (const bool bySignal : {false, true}) {
        SCOPED_TRACE(bySignal ? "ended by a signal" : "ended by the user");
        testsupport::ScopedXdgDirs own;
        // The settings in memory and the mark that the program is ending belong to the process,
        // not to the app. They are cleared before and after each round so that the second round,
        // and later tests, start fresh.
        plat::ResetSettings();
        plat::ResetProgramEnding();
        auto sink = std::make_shared<plat::RecordingSink>();
        plat::ScopedMessageSink scoped(sink);
        app = std::make_unique<CMainApp>(shelltest::FakeFactory(log), own.RuntimeDir() + "/instance");
        ASSERT_TRUE(app->InitInstance({"chronovista"}));
        Drain();
        ASSERT_TRUE(sink->boxes.empty());
        // Neither 0 nor 1, so the check below also fails if Ended is never emitted.
        size_t boxesAtTheEnd = 99;
        // Notes how many boxes exist at the moment of the end. Counting them afterwards could not
        // tell a box shown before the end from one that came behind it.
        QObject::connect(&Window(), &CMainDialog::Ended, [&] { boxesAtTheEnd = sink->boxes.size(); });
        const auto previous = plat::SetAtomicRenameOverride([](const std::string&, const std::string&) {
            errno = ENOSPC;
            return -1;
        });
        testing::internal::CaptureStderr();
        if (bySignal) {
            CMainApp::EndFrom(&Window());
            Drain();
        } else {
            // Needs no Drain: the save, the box and Ended all happen inside this call.
            Window().OnOK();
        }
        const std::string err = testing::internal::GetCapturedStderr();
        plat::SetAtomicRenameOverride(previous);
        EXPECT_NE(err.find("chronovista: The settings could not be saved in "), std::string::npos) << err;
        ASSERT_EQ(boxesAtTheEnd, bySignal ? 0u : 1u);
        if (!bySignal) {
            EXPECT_NE(sink->boxes[0].text.find("No space left on device."), std::string::npos);
        }
        Drain();
        // Running the queue adds no box, so the failure is not told a second time, and an end by
        // signal stays without one.
        EXPECT_EQ(sink->boxes.size(), boxesAtTheEnd);
        app.reset();
        plat::ResetProgramEnding();
        plat::ResetSettings();
    }
}

// A damaged file and a save that fails, both met while the window is built,
// are both in the box that follows.
TEST_F(MainWindowTest, EveryReportMetAtTheStartIsInItsBox)
{
    testsupport::ScopedXdgDirs own;
    // Drops what is in memory, so that the start has to read the file written below.
    plat::ResetSettings();
    const std::string path = plat::ConfigDir(false) + "/settings.reg";
    plat::MakeDirs(plat::ConfigDir(false));
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // start reads it.
    std::ofstream(path, std::ios::binary) << "garbage\n";
    auto sink = std::make_shared<plat::RecordingSink>();
    plat::ScopedMessageSink scoped(sink);
    const auto previous = plat::SetAtomicRenameOverride([](const std::string&, const std::string&) {
        errno = ENOSPC;
        return -1;
    });
    const MainControlFactory fake = shelltest::FakeFactory(log);
    app.reset();
    testing::internal::CaptureStderr();
    // The wrapped factory changes a setting while the window is being built, which puts the failed
    // save inside InitInstance, after the damaged file was met and before any box could be shown.
    app = std::make_unique<CMainApp>(
        [fake] {
            StoreGeneral({{SettingId::HomeClock, 2}});
            return fake();
        },
        own.RuntimeDir() + "/instance");
    ASSERT_TRUE(app->InitInstance({"chronovista"}));
    testing::internal::GetCapturedStderr();
    plat::SetAtomicRenameOverride(previous);
    Drain();
    ASSERT_EQ(sink->boxes.size(), 1u);
    const std::string& text = sink->boxes[0].text;
    // The reports stand in the order they happened, parted by an empty line: the file that could
    // not be read comes first, at position 0, and the failed save follows in the same box.
    EXPECT_EQ(text.find("The settings file " + path + " could not be read."), 0u) << text;
    EXPECT_NE(text.find("\n\nThe settings could not be saved in " + path + ": No space left on device."),
              std::string::npos)
        << text;
    app.reset();
    plat::ResetSettings();
}

// A settings file that cannot be read is kept aside and said once: a line
// on standard error at once, a box once the window is up.
TEST_F(MainWindowTest, ADamagedSettingsFileIsReportedOnceTheWindowShows)
{
    // Each case must end in the same message and a working start. The pipe is there because
    // opening one for reading normally blocks until a writer comes, which would hang the start.
    const struct {
        const char* name;
        std::string text;  // empty: a pipe
    } cases[] = {
        {"not settings", "garbage\n"},
        {"cut short", "Chronovista settings 2\n\n[Software]\n\"A\"=dword:00000001\n"},
        {"a pipe", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ScopedXdgDirs own;
        plat::ResetSettings();
        const std::string path = plat::ConfigDir(false) + "/settings.reg";
        plat::MakeDirs(plat::ConfigDir(false));
        if (c.text.empty())
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        else
            std::ofstream(path, std::ios::binary) << c.text;
        auto sink = std::make_shared<plat::RecordingSink>();
        plat::ScopedMessageSink scoped(sink);
        app.reset();
        testing::internal::CaptureStderr();
        app = std::make_unique<CMainApp>(shelltest::FakeFactory(log), own.RuntimeDir() + "/instance");
        ASSERT_TRUE(app->InitInstance({"chronovista"}));
        const std::string err = testing::internal::GetCapturedStderr();
        // One text serves for both places: standard error has it after the program's name, and the
        // box must match it exactly.
        const std::string text = "The settings file " + path + " could not be read. It was kept as " + path +
                                 ".bad, and default settings are used.";
        EXPECT_NE(err.find("chronovista: " + text + "\n"), std::string::npos) << err;
        EXPECT_TRUE(sink->boxes.empty());
        Drain();
        ASSERT_EQ(sink->boxes.size(), 1u);
        EXPECT_EQ(sink->boxes[0].text, text);
        EXPECT_EQ(sink->boxes[0].type, UINT(MB_OK | MB_ICONEXCLAMATION));
        EXPECT_TRUE(Window().isVisible());
        // The next start finds a good file and says nothing.
        app->MainWindow()->OnOK();
        // The exit just before saved a good file. The app then goes, the settings in memory are
        // dropped so that the next start reads that file, and the sink is emptied so that a box
        // found later can only be a new one.
        app.reset();
        plat::ResetSettings();
        sink->Clear();
        app = std::make_unique<CMainApp>(shelltest::FakeFactory(log), own.RuntimeDir() + "/instance");
        ASSERT_TRUE(app->InitInstance({"chronovista"}));
        Drain();
        EXPECT_TRUE(sink->boxes.empty());
        app.reset();
    }
}
