// The notification-area icon: its menu model, the mouse messages it turns
// into commands, and the inert icon of a desktop without a tray.
#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QWidget>
#include <gtest/gtest.h>

#include "app/shell/TrayNotifyIcon.h"
#include "platform/ui/gdi/icons.h"
#include "platform/ui/wnd/wnd.h"
#include "tests/app/ShellTestSupport.h"

using shelltest::Drain;

namespace {

// An owner window that records the messages it gets.
class RecordingOwner : public CWnd {
public:
    struct Msg {
        UINT msg;
        WPARAM w;
        LPARAM l;
    };
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override
    {
        // Nothing is passed on to CWnd::WindowProc, so a recorded message has no further effect.
        // Entries stay in arrival order, which lets the tests index them.
        got.push_back({msg, w, l});
        return 0;
    }
    // Grows until a test clears it; the tests clear it between steps so that a size check counts
    // only the latest step's messages.
    std::vector<Msg> got;
};

}  // namespace

TEST(TrayIconMenu, HoldsDisplayAndExit)
{
    const CMenu menu = LoadTrayMenu(IDR_TRAYICON);
    ASSERT_EQ(menu.GetMenuItemCount(), 2);
    // The ids are compared as plain numbers, so renumbering an item in the menu fails here.
    EXPECT_EQ(menu.GetItem(0).id, 32772u);
    EXPECT_EQ(menu.GetItem(0).text, "&Display Chronovista");
    EXPECT_EQ(menu.GetItem(1).id, 32773u);
    EXPECT_EQ(menu.GetItem(1).text, "E&xit");
    // An id without a tray menu gives an empty menu.
    EXPECT_EQ(LoadTrayMenu(133).GetMenuItemCount(), 0);
}

TEST(TrayIcon, CreateAddsTheIconWithItsTipAndTheDefaultItem)
{
    // Declared first so that it is destroyed last: the icon goes before the owner it posts to, and
    // both go while the fake tray is still in place.
    shelltest::ScopedFakeTray tray;
    RecordingOwner owner;
    CTrayNotifyIcon icon;
    ASSERT_TRUE(icon.Create(&owner, IDR_TRAYICON, "Chronovista", plat::LoadIconImage(135), WM_TRAYICON_NOTIFY));
    EXPECT_TRUE(icon.IsAdded());
    EXPECT_FALSE(icon.IsInert());
    EXPECT_EQ(tray.log->adds, 1);
    EXPECT_EQ(tray.log->tip, "Chronovista");
    // Fatal on a mismatch, since the lines below index the items.
    ASSERT_EQ(tray.log->menu.GetMenuItemCount(), 2);
    EXPECT_TRUE(tray.log->menu.GetItem(0).IsDefault());
    EXPECT_FALSE(tray.log->menu.GetItem(1).IsDefault());
}

TEST(TrayIcon, TipsAreCutToSixtyThreeCharacters)
{
    shelltest::ScopedFakeTray tray;
    CTrayNotifyIcon icon;
    // That is 64 characters in 66 bytes of UTF-8. The cut keeps 63 characters, the x's and one
    // whole two-byte character, which makes 64 bytes. A cut at 63 bytes would split that character
    // in half.
    const std::string longTip = std::string(62, 'x') + "\xC3\xA9\xC3\xA9";  // two 1252 characters at the end
    ASSERT_TRUE(icon.Create(nullptr, IDR_TRAYICON, longTip, QIcon(), WM_TRAYICON_NOTIFY));
    EXPECT_EQ(tray.log->tip, std::string(62, 'x') + "\xC3\xA9");
}

TEST(TrayIcon, MouseMessagesBecomeTheOwnersCommands)
{
    shelltest::ScopedFakeTray tray;
    RecordingOwner owner;
    CTrayNotifyIcon icon;
    ASSERT_TRUE(icon.Create(&owner, IDR_TRAYICON, "Chronovista", QIcon(), WM_TRAYICON_NOTIFY));

    // The host's clicks arrive at the owner as the icon's message.
    tray.log->host->onMouse(WM_LBUTTONDBLCLK);
    // The host's two callbacks take different routes: a click is wrapped in the icon's own
    // message, with the icon's id in w and the mouse message in l, while a menu choice goes
    // straight out as WM_COMMAND.
    tray.log->host->onCommand(ID_TRAY_EXIT);
    Drain();
    ASSERT_EQ(owner.got.size(), 2u);
    EXPECT_EQ(owner.got[0].msg, WM_TRAYICON_NOTIFY);
    EXPECT_EQ(owner.got[0].w, IDR_TRAYICON);
    EXPECT_EQ(owner.got[0].l, static_cast<LPARAM>(WM_LBUTTONDBLCLK));
    EXPECT_EQ(owner.got[1].msg, WM_COMMAND);
    EXPECT_EQ(owner.got[1].w, ID_TRAY_EXIT);
    owner.got.clear();

    // Which the owner hands back: a double click runs Display.
    EXPECT_EQ(icon.HandleCallback(IDR_TRAYICON, WM_LBUTTONDBLCLK), 1);
    // No Drain is needed here: the command has reached the owner by the time HandleCallback
    // returns, unlike the host's callbacks above.
    ASSERT_EQ(owner.got.size(), 1u);
    EXPECT_EQ(owner.got[0].msg, WM_COMMAND);
    EXPECT_EQ(owner.got[0].w, ID_TRAY_DISPLAY);
    EXPECT_EQ(owner.got[0].l, 0);

    // A right click offers the menu, Display first and in bold.
    EXPECT_EQ(icon.HandleCallback(IDR_TRAYICON, WM_RBUTTONUP), 1);
    ASSERT_EQ(tray.log->popup.GetMenuItemCount(), 2);
    EXPECT_EQ(tray.log->popup.GetItem(0).text, "&Display Chronovista");
    EXPECT_TRUE(tray.log->popup.GetItem(0).IsDefault());

    // Other clicks do nothing; another icon's messages are not ours.
    owner.got.clear();
    // The result tells whose message it was, not whether anything ran: a plain left click on this
    // icon gives 1 with no command, and a double click carrying id 7 gives 0.
    EXPECT_EQ(icon.HandleCallback(IDR_TRAYICON, WM_LBUTTONUP), 1);
    EXPECT_EQ(icon.HandleCallback(7, WM_LBUTTONDBLCLK), 0);
    EXPECT_TRUE(owner.got.empty());
}

// The program's own host, driven as the desktop drives it: its menu's
// items and the icon's clicks reach the owner as the commands and messages
// the window handles.
TEST(TrayIcon, TheDesktopHostsMenuAndClicksReachTheOwner)
{
    CDesktopTrayHost* host = nullptr;
    // The call returns the factory it replaces, which is kept for putting back at the end.
    const TrayHostFactory old = SetTrayHostFactory(
        [&host] { return std::unique_ptr<CTrayIconHost>(new shelltest::DesktopTrayStandIn(&host)); });
    {
        RecordingOwner owner;
        CTrayNotifyIcon icon;
        ASSERT_TRUE(icon.Create(&owner, IDR_TRAYICON, "Chronovista", plat::LoadIconImage(135), WM_TRAYICON_NOTIFY));
        ASSERT_NE(host, nullptr);
        ASSERT_EQ(host->Icon()->contextMenu(), host->Menu());
        EXPECT_EQ(host->Icon()->toolTip().toStdString(), "Chronovista");
        // A right click hands the menu again: it is refilled, not doubled.
        EXPECT_EQ(icon.HandleCallback(IDR_TRAYICON, WM_RBUTTONUP), 1);
        // Create filled the menu once and the right click filled it again, so appending without
        // clearing would give four items here.
        const std::vector<QAction*> items = shelltest::TrayMenuItems(*host);
        ASSERT_EQ(items.size(), 2u);
        EXPECT_EQ(items[0]->text().toStdString(), "&Display Chronovista");
        EXPECT_TRUE(items[0]->font().bold());
        EXPECT_EQ(items[1]->text().toStdString(), "E&xit");
        EXPECT_FALSE(items[1]->font().bold());
        // Matched to the items by index, so the order must be that of the menu: Display, then
        // Exit.
        const UINT commands[] = {ID_TRAY_DISPLAY, ID_TRAY_EXIT};
        for (size_t i = 0; i < items.size(); ++i) {
            owner.got.clear();
            // QAction::trigger does nothing on a disabled action, so a disabled item would also
            // show up as a missing command below.
            EXPECT_TRUE(items[i]->isEnabled());
            items[i]->trigger();
            Drain();
            ASSERT_EQ(owner.got.size(), 1u) << i;
            EXPECT_EQ(owner.got[0].msg, WM_COMMAND) << i;
            EXPECT_EQ(owner.got[0].w, commands[i]) << i;
        }
        // Each activation reason is paired with the mouse message expected in l. Trigger is Qt's
        // single click, hence the left button going up.
        const std::pair<QSystemTrayIcon::ActivationReason, UINT> clicks[] = {
            {QSystemTrayIcon::DoubleClick, WM_LBUTTONDBLCLK},
            {QSystemTrayIcon::Context, WM_RBUTTONUP},
            {QSystemTrayIcon::Trigger, WM_LBUTTONUP},
        };
        for (const auto& [reason, mouse] : clicks) {
            owner.got.clear();
            emit host->Icon()->activated(reason);
            Drain();
            // One message per click: the recording owner does not hand it back to HandleCallback,
            // so no command follows.
            ASSERT_EQ(owner.got.size(), 1u) << mouse;
            EXPECT_EQ(owner.got[0].msg, WM_TRAYICON_NOTIFY);
            EXPECT_EQ(owner.got[0].w, IDR_TRAYICON);
            EXPECT_EQ(owner.got[0].l, static_cast<LPARAM>(mouse));
        }
        owner.got.clear();
        // A middle click has no mouse message to stand for it, and the owner hears nothing.
        emit host->Icon()->activated(QSystemTrayIcon::MiddleClick);
        Drain();
        EXPECT_TRUE(owner.got.empty());
    }
    SetTrayHostFactory(old);
}

TEST(TrayIcon, HideShowRemoveAndTheDestructorTakeItAway)
{
    shelltest::ScopedFakeTray tray;
    {
        CTrayNotifyIcon icon;
        ASSERT_TRUE(icon.Create(nullptr, IDR_TRAYICON, "Chronovista", QIcon(), WM_TRAYICON_NOTIFY));
        icon.Hide();
        // The second Hide must not remove the icon again, so the count below stays at one.
        icon.Hide();
        EXPECT_TRUE(icon.IsHidden());
        EXPECT_EQ(tray.log->removes, 1);
        icon.Show();
        EXPECT_FALSE(icon.IsHidden());
        EXPECT_EQ(tray.log->adds, 2);
    }
    // Create and Show make two adds; Hide and the destructor make the two removes that match them.
    // The log is still readable because the fake tray outlives the inner block.
    EXPECT_EQ(tray.log->removes, 2);
}

TEST(TrayIcon, WithoutATrayTheIconIsInertButCreated)
{
    shelltest::ScopedFakeTray tray;
    // With no tray, Create still succeeds but never tries to add an icon. HandleCallback goes on
    // claiming its own id, yet a right click opens no menu.
    tray.log->available = false;
    RecordingOwner owner;
    CTrayNotifyIcon icon;
    EXPECT_TRUE(icon.Create(&owner, IDR_TRAYICON, "Chronovista", QIcon(), WM_TRAYICON_NOTIFY));
    EXPECT_TRUE(icon.IsInert());
    EXPECT_EQ(tray.log->adds, 0);
    EXPECT_EQ(icon.HandleCallback(IDR_TRAYICON, WM_RBUTTONUP), 1);
    EXPECT_EQ(tray.log->popup.GetMenuItemCount(), 0);
}

TEST(TrayIcon, ARefusedIconFailsCreate)
{
    shelltest::ScopedFakeTray tray;
    // Here the refusal is known while Create runs, so it can return false. When the desktop is
    // asked later, as in the next test, Create has already returned true and a refusal leaves the
    // icon inert instead.
    tray.log->addResult = false;
    CTrayNotifyIcon icon;
    EXPECT_FALSE(icon.Create(nullptr, IDR_TRAYICON, "Chronovista", QIcon(), WM_TRAYICON_NOTIFY));
    EXPECT_FALSE(icon.IsAdded());
}

TEST(TrayIcon, TheDesktopIsAskedAfterTheFirstPaintOrWhenTheAnswerIsNeeded)
{
    struct Case {
        const char* name;
        bool available;
        bool addResult;
        bool askEarly;  // IsInert before any window paints
        bool inert;
        // Counts attempts, refused ones included: the last case expects one add and an inert icon,
        // while the case without a tray expects none.
        int adds;
    } cases[] = {
        {"a notification area", true, true, false, false, 1},
        {"none, asked early", false, true, true, true, 0},
        {"a notification area, asked early", true, true, true, false, 1},
        {"one that refuses the icon", true, false, false, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shelltest::ScopedFakeTray tray;
        // Puts the question to the desktop off: Create returns true with the icon pending and
        // nothing asked yet.
        tray.log->asksDesktop = true;
        tray.log->available = c.available;
        tray.log->addResult = c.addResult;
        RecordingOwner owner;
        CTrayNotifyIcon icon;
        ASSERT_TRUE(icon.Create(&owner, IDR_TRAYICON, "Chronovista", QIcon(), WM_TRAYICON_NOTIFY));
        // The start does not wait for the desktop.
        EXPECT_TRUE(icon.IsPending());
        EXPECT_EQ(tray.log->asked, 0);
        // IsInert is not a plain getter while the icon is pending: it needs the answer, so it asks
        // at once. That is why it is called only after the check that nothing has been asked.
        if (c.askEarly) {
            EXPECT_EQ(icon.IsInert(), c.inert);
            EXPECT_EQ(tray.log->asked, 1);
        }
        // Any window's paint will do; this one has no tie to the icon or its owner.
        QWidget window;
        window.resize(40, 30);
        window.show();
        // Stops as soon as the answer is in; the bound turns an answer that never comes into a
        // failed check rather than a hang.
        for (int i = 0; i < 100 && icon.IsPending(); ++i)
            shelltest::Drain(1);
        EXPECT_FALSE(icon.IsPending());
        // Still one in the cases that asked early: the paint does not repeat a question already
        // answered.
        EXPECT_EQ(tray.log->asked, 1);
        EXPECT_EQ(tray.log->adds, c.adds);
        EXPECT_EQ(icon.IsInert(), c.inert);
        // Created either way: a refused icon leaves the window within reach.
        EXPECT_TRUE(icon.IsAdded());
        EXPECT_EQ(tray.log->asked, 1);
    }
}

TEST(TrayIcon, AnIconGoneBeforeTheFirstPaintIsNeverAskedFor)
{
    shelltest::ScopedFakeTray tray;
    tray.log->asksDesktop = true;
    {
        CTrayNotifyIcon icon;
        ASSERT_TRUE(icon.Create(nullptr, IDR_TRAYICON, "Chronovista", QIcon(), WM_TRAYICON_NOTIFY));
    }
    QWidget window;
    window.show();
    // Gives the window time to paint, so that a request left behind by the destroyed icon would
    // show up in the counts.
    shelltest::Drain(20);
    EXPECT_EQ(tray.log->asked, 0);
    EXPECT_EQ(tray.log->adds, 0);
}

TEST(ShellArt, IconsAndTheHandCursorLoadWithTheirSizes)
{
    struct Case {
        int id;
        // Widths in the order availableSizes gives them; the vectors are compared element by
        // element, so order counts as well as content.
        std::vector<int> sides;
    } cases[] = {{1, {16, 32, 48}}, {128, {16, 32, 48}}, {135, {16, 32}}, {218, {32, 48}}};
    for (const Case& c : cases) {
        const QIcon icon = plat::LoadIconImage(c.id);
        ASSERT_FALSE(icon.isNull()) << c.id;
        std::vector<int> sides;
        for (const QSize& s : icon.availableSizes())
            sides.push_back(s.width());
        EXPECT_EQ(sides, c.sides) << c.id;
    }
    QCursor hand;
    ASSERT_TRUE(plat::LoadCursor(129, &hand));
    EXPECT_EQ(hand.hotSpot(), QPoint(6, 0));
    const QImage img = hand.pixmap().toImage();
    // Must hold before the pixels are read, since x 31 is the last column of a 32-pixel image.
    ASSERT_EQ(img.size(), QSize(32, 32));
    // The finger's tip is the hot spot, and the corner is clear.
    EXPECT_EQ(qAlpha(img.pixel(6, 0)), 255);
    EXPECT_EQ(qAlpha(img.pixel(31, 0)), 0);
}
