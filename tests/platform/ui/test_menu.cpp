// The one popup-menu model: tables, edits, the QMenu it becomes and the
// command it delivers; and keyboard access to context menus.
#include <vector>

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMenu>
#include <gtest/gtest.h>

#include "platform/base/winmath.h"
#include "platform/ui/menu.h"
#include "platform/ui/wnd/wnd.h"

namespace {

// The values run on from 100, which makes ID_RADIO_A and ID_RADIO_B neighbours at 105 and 106.
// CheckMenuRadioItem is given them as the two ends of a range, so keep them adjacent.
enum : UINT { ID_ONE = 100, ID_TWO, ID_THREE, ID_SUB_A, ID_SUB_B, ID_RADIO_A, ID_RADIO_B };

// The table is flat: MF_POPUP opens a sub-menu, the rows down to MF_END belong to it, and the rows
// after that return to the parent. Ten rows thus give seven top-level items, with More at position
// 4 and the radio items at 5 and 6. The tests address items by these positions, so a new row
// shifts their numbers.
const MenuEntry kTable[] = {
    {MF_STRING, ID_ONE, "&One"},
    {MF_STRING | MF_GRAYED, ID_TWO, "&Two"},
    {MF_SEPARATOR},
    {MF_STRING | MF_CHECKED, ID_THREE, "T&hree\tCtrl+3"},
    {MF_POPUP, 0, "&More"},
    {MF_STRING, ID_SUB_A, "Sub &A"},
    {MF_STRING | MF_GRAYED, ID_SUB_B, "Sub &B"},
    {MF_END},
    {MF_STRING | MFT_RADIOCHECK | MF_CHECKED, ID_RADIO_A, "Radio &A"},
    {MF_STRING | MFT_RADIOCHECK, ID_RADIO_B, "Radio &B"},
};

// Replaces the tracker for one scope: records the menus and answers.
struct ScopedTracker {
    // Initialised before the constructor body installs the new hook, so it holds the previous
    // tracker for the destructor to put back.
    CMenu::Tracker saved = CMenu::TrackerHook();
    std::vector<CMenu> shown;
    // The command the user is taken to have chosen; 0 means that the menu was dismissed.
    UINT answer = 0;
    ScopedTracker()
    {
        // The hook captures this, so the object must stay where it is for as long as the hook is
        // installed.
        CMenu::TrackerHook() = [this](const CMenu& menu, POINT, CWnd*) {
            // Keeps a copy, so a test can still look at the menu as it was shown after the call
            // has returned.
            shown.push_back(menu);
            return answer;
        };
    }
    ~ScopedTracker() { CMenu::TrackerHook() = saved; }
};

// Logs the commands that reach the window and the right-button releases. The context menu tests
// use the releases too, since a menu key ends in the same OnRButtonUp handler as the mouse.
class CommandWnd : public CWnd {
public:
    std::vector<WPARAM> commands;
    std::vector<POINT> rightUps;
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        if (msg == WM_COMMAND)
            commands.push_back(wParam);
        // The base class still sees each message; it turns WM_CONTEXTMENU into the OnRButtonUp
        // call that the last test counts.
        return CWnd::WindowProc(msg, wParam, lParam);
    }

protected:
    void OnRButtonUp(UINT, POINT pt) override { rightUps.push_back(pt); }
};

TEST(MenuModel, ATableGivesItemsMarksSeparatorsAndSubMenus)
{
    const CMenu menu = CMenu::FromTable(kTable, "Test");
    EXPECT_EQ(menu.GetName(), "Test");
    // The two rows of the sub-menu and its MF_END are not counted here.
    ASSERT_EQ(menu.GetMenuItemCount(), 7);
    EXPECT_EQ(menu.GetItem(0).text, "&One");
    EXPECT_FALSE(menu.GetItem(0).IsGrayed());
    EXPECT_TRUE(menu.GetItem(1).IsGrayed());
    EXPECT_TRUE(menu.GetItem(2).IsSeparator());
    // A separator reports the command 0, and an item that opens a sub-menu reports -1, so neither
    // can be taken for one of the command ids.
    EXPECT_EQ(menu.GetMenuItemID(2), 0u);
    EXPECT_TRUE(menu.GetItem(3).IsChecked());
    ASSERT_TRUE(menu.GetItem(4).IsPopup());
    EXPECT_EQ(menu.GetMenuItemID(4), static_cast<UINT>(-1));
    EXPECT_EQ(menu.GetItem(4).popup->GetName(), "&More");
    EXPECT_EQ(menu.GetItem(4).popup->GetMenuItemCount(), 2);
    EXPECT_TRUE(menu.GetItem(5).IsRadio());
    EXPECT_TRUE(menu.GetItem(5).IsChecked());
    // Searches reach into the sub-menu.
    ASSERT_NE(menu.FindItem(ID_SUB_B), nullptr);
    EXPECT_TRUE(menu.FindItem(ID_SUB_B)->IsGrayed());
    EXPECT_EQ(menu.FindItem(999), nullptr);
    // The ids come in table order, with those of the sub-menu at the place where it opens;
    // separators and the popup item itself add none.
    EXPECT_EQ(menu.CommandIds(),
              (std::vector<UINT>{ID_ONE, ID_TWO, ID_THREE, ID_SUB_A, ID_SUB_B, ID_RADIO_A, ID_RADIO_B}));
}

TEST(MenuModel, EditsActOnTheModel)
{
    CMenu menu = CMenu::FromTable(kTable);
    // Copied before the edits, to show below that a copy does not share its sub-menu with the
    // source.
    const CMenu original = menu;
    // TRUE grays the item and FALSE enables it, the reverse of what the method's name suggests.
    // The id is found inside the sub-menu as well.
    EXPECT_TRUE(menu.EnableMenuItem(ID_SUB_A, TRUE));
    EXPECT_TRUE(menu.EnableMenuItem(ID_TWO, FALSE));
    EXPECT_TRUE(menu.CheckMenuItem(ID_THREE, FALSE));
    // An unknown id changes nothing and is reported as FALSE.
    EXPECT_FALSE(menu.CheckMenuItem(999, TRUE));
    EXPECT_TRUE(menu.FindItem(ID_SUB_A)->IsGrayed());
    EXPECT_FALSE(menu.FindItem(ID_TWO)->IsGrayed());
    EXPECT_FALSE(menu.FindItem(ID_THREE)->IsChecked());
    // The copy made before keeps its own sub-menu.
    EXPECT_FALSE(original.FindItem(ID_SUB_A)->IsGrayed());

    // The mark moves: the check on ID_RADIO_A goes and ID_RADIO_B gets it, so one item of the
    // range stays checked.
    EXPECT_TRUE(menu.CheckMenuRadioItem(ID_RADIO_A, ID_RADIO_B, ID_RADIO_B));
    EXPECT_FALSE(menu.FindItem(ID_RADIO_A)->IsChecked());
    EXPECT_TRUE(menu.FindItem(ID_RADIO_B)->IsChecked());
    EXPECT_FALSE(menu.CheckMenuRadioItem(ID_RADIO_A, ID_RADIO_B, ID_SUB_A));  // not in this menu

    // The default item is given by position, not by command, and -1 means none.
    menu.SetDefaultItem(3);
    EXPECT_EQ(menu.GetDefaultItem(), 3);
    menu.SetDefaultItem(-1);
    EXPECT_EQ(menu.GetDefaultItem(), -1);

    // The item is found by its command, and both its text and its flags are replaced.
    EXPECT_TRUE(menu.ModifyMenu(ID_ONE, MF_STRING | MF_GRAYED, ID_ONE, "&Uno"));
    EXPECT_EQ(menu.GetItem(0).text, "&Uno");
    EXPECT_TRUE(menu.GetItem(0).IsGrayed());
    EXPECT_TRUE(menu.DeleteMenu(2, MF_BYPOSITION));  // the separator
    EXPECT_TRUE(menu.DeleteMenu(ID_SUB_B, MF_BYCOMMAND));
    EXPECT_FALSE(menu.DeleteMenu(ID_SUB_B, MF_BYCOMMAND));
    EXPECT_FALSE(menu.DeleteMenu(99, MF_BYPOSITION));
    // Seven items less the separator. ID_SUB_B was taken out of the sub-menu, so it does not
    // change this count.
    EXPECT_EQ(menu.GetMenuItemCount(), 6);
    // With the separator gone, More has moved from position 4 to 3.
    EXPECT_EQ(menu.GetItem(3).popup->GetMenuItemCount(), 1);
}

TEST(MenuModel, ChoosingAnItemPostsItsCommandToTheOwner)
{
    CommandWnd owner;
    const CMenu menu = CMenu::FromTable(kTable);
    ScopedTracker tracker;
    tracker.answer = ID_SUB_A;
    // Without TPM_RETURNCMD the result tells whether something was chosen, not which command it
    // was.
    EXPECT_EQ(menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, 10, 20, &owner), static_cast<UINT>(TRUE));
    EXPECT_TRUE(owner.commands.empty());  // posted, not sent
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(owner.commands, std::vector<WPARAM>{ID_SUB_A});

    tracker.answer = 0;  // dismissed
    EXPECT_EQ(menu.TrackPopupMenu(0, 0, 0, &owner), static_cast<UINT>(FALSE));
    tracker.answer = ID_ONE;
    // With TPM_RETURNCMD the id is the result and no command is posted, so the owner's count stays
    // at 1 below.
    EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD, 0, 0, &owner), ID_ONE);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(owner.commands.size(), 1u);
    ASSERT_EQ(tracker.shown.size(), 3u);
    EXPECT_EQ(tracker.shown[0].GetMenuItemCount(), 7);
}

TEST(MenuModel, TheShownMenuMirrorsTheModel)
{
    CMenu menu = CMenu::FromTable(kTable);
    // The default item shows up as bold text in the QMenu.
    menu.SetDefaultItem(0);
    QMenu shown;
    std::vector<UINT> chosen;
    menu.FillQMenu(&shown, [&](UINT id) { chosen.push_back(id); });
    const QList<QAction*> actions = shown.actions();
    ASSERT_EQ(actions.size(), 7);
    EXPECT_EQ(actions[0]->text(), "&One");
    EXPECT_TRUE(actions[0]->font().bold());
    EXPECT_FALSE(actions[1]->isEnabled());
    EXPECT_TRUE(actions[2]->isSeparator());
    EXPECT_TRUE(actions[3]->isChecked());
    ASSERT_NE(actions[4]->menu(), nullptr);
    EXPECT_FALSE(actions[4]->menu()->actions()[1]->isEnabled());
    EXPECT_TRUE(actions[5]->isChecked());
    EXPECT_FALSE(actions[6]->isChecked());
    // Items of the sub-menu report through the same callback. The triggers come after the checks
    // above, because triggering a checkable QAction flips its mark.
    actions[4]->menu()->actions()[0]->trigger();
    actions[3]->trigger();
    EXPECT_EQ(chosen, (std::vector<UINT>{ID_SUB_A, ID_THREE}));
}

// Sends the key straight to the widget and returns when it has been handled, so the widget needs
// no focus and the test no event loop.
void PressKey(QWidget* w, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(w, &press);
}

TEST(ContextMenuKeys, MenuKeyAndShiftF10OpenTheMenuAtTheAnchor)
{
    CommandWnd wnd;
    // The centre of an 80 x 40 window is (40, 20) in its own coordinates, which the keyboard cases
    // expect below.
    wnd.setGeometry(100, 100, 80, 40);
    QCursor::setPos(5, 5);  // away from the window: the anchor is its centre
    PressKey(&wnd, Qt::Key_Menu);
    EXPECT_TRUE(wnd.rightUps.empty());  // not asked for

    wnd.EnableContextMenuKeys();
    // Key presses go to the focus widget, so the window has to be able to take focus by click and
    // by Tab.
    EXPECT_EQ(wnd.focusPolicy(), Qt::StrongFocus);
    PressKey(&wnd, Qt::Key_Menu);
    PressKey(&wnd, Qt::Key_F10, Qt::ShiftModifier);
    PressKey(&wnd, Qt::Key_F10);  // F10 alone is no menu key
    ASSERT_EQ(wnd.rightUps.size(), 2u);
    for (const POINT& p : wnd.rightUps) {
        EXPECT_EQ(p.x, 40);
        EXPECT_EQ(p.y, 20);
    }

    // A WM_CONTEXTMENU with a real point opens the menu there.
    const QPoint screen = wnd.mapToGlobal(QPoint(7, 9));
    // MAKELPARAM packs the screen position into two 16-bit halves; the window maps it back to its
    // own coordinates, so (7, 9) comes out again.
    wnd.WindowProc(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(&wnd), MAKELPARAM(screen.x(), screen.y()));
    ASSERT_EQ(wnd.rightUps.size(), 3u);
    EXPECT_EQ(wnd.rightUps[2].x, 7);
    EXPECT_EQ(wnd.rightUps[2].y, 9);
}

}  // namespace
