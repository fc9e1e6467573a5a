// The one popup-menu model of the program: items with command ids, '&'
// mnemonic texts, grey, check, radio and default marks, separators and
// named sub-menus. Menus are built in code (from tables or item by item),
// edited and tested as a model; a QMenu exists only while one is tracked.
//
// How code uses it:
//
//   static const MenuEntry kClockMenu[] = {
//       {MF_STRING, ID_MAKE_HOME, "Make &Home City"},
//       {MF_SEPARATOR},
//       {MF_POPUP, 0, "&Grid / Scales"},          // a sub-menu: its items follow...
//           {MF_STRING, ID_SCALES, "&Scales"},
//       {MF_END},                                 // ...up to its end row
//       {MF_STRING | MF_GRAYED, ID_OPTIONS, "Clock &Options..."},
//   };
//   CMenu menu = CMenu::FromTable(kClockMenu);
//   menu.EnableMenuItem(ID_MAKE_HOME, isHome);    // TRUE greys
//   menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, this);
//       // the chosen command arrives as WM_COMMAND (wParam = id) posted to
//       // the owner; with TPM_RETURNCMD it is given back instead, 0 for none
//
// Positions count separators and sub-menus; id searches and edits by
// command reach into sub-menus. Tests never show a menu: they read the
// model, or replace the tracker (CMenu::TrackerHook) with a function that
// gives the command a user would choose.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/wintypes.h"

class CWnd;
class QAction;
class QMenu;
class QWidget;

constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_BYCOMMAND = 0x0000;
constexpr UINT MF_ENABLED = 0x0000;
constexpr UINT MF_UNCHECKED = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_DISABLED = 0x0002;
constexpr UINT MF_CHECKED = 0x0008;
constexpr UINT MF_POPUP = 0x0010;
constexpr UINT MF_END = 0x0080;  // table rows only: closes a sub-menu
constexpr UINT MF_OWNERDRAW = 0x0100;
constexpr UINT MFT_RADIOCHECK = 0x0200;
constexpr UINT MF_BYPOSITION = 0x0400;
constexpr UINT MF_SEPARATOR = 0x0800;
constexpr UINT MF_DEFAULT = 0x1000;

constexpr UINT TPM_LEFTBUTTON = 0x0000;
constexpr UINT TPM_LEFTALIGN = 0x0000;
constexpr UINT TPM_RIGHTBUTTON = 0x0002;
constexpr UINT TPM_RETURNCMD = 0x0100;

// One row of a menu table.
struct MenuEntry {
    UINT flags = MF_STRING;
    UINT id = 0;
    const char* text = "";
};

class CMenu {
public:
    struct Item {
        UINT id = 0;
        UINT flags = MF_STRING;
        std::string text;
        const void* data = nullptr;    // owner-draw record
        std::shared_ptr<CMenu> popup;  // MF_POPUP items

        bool IsSeparator() const { return (flags & MF_SEPARATOR) != 0; }
        bool IsPopup() const { return popup != nullptr; }
        bool IsGrayed() const { return (flags & (MF_GRAYED | MF_DISABLED)) != 0; }
        bool IsChecked() const { return (flags & MF_CHECKED) != 0; }
        bool IsRadio() const { return (flags & MFT_RADIOCHECK) != 0; }
        bool IsDefault() const { return (flags & MF_DEFAULT) != 0; }
    };

    explicit CMenu(std::string name = std::string()) : m_strName(std::move(name)) {}
    virtual ~CMenu() = default;
    // Copies are deep: editing a copy leaves the original's sub-menus alone.
    CMenu(const CMenu& other);
    CMenu& operator=(const CMenu& other);
    CMenu(CMenu&&) = default;
    CMenu& operator=(CMenu&&) = default;

    // Rows as in the header comment; an MF_END row without an open
    // sub-menu is ignored, and sub-menus left open close at the table's end.
    static CMenu FromTable(const MenuEntry* rows, size_t count, std::string name = std::string());
    template <size_t N>
    static CMenu FromTable(const MenuEntry (&rows)[N], std::string name = std::string())
    {
        return FromTable(rows, N, std::move(name));
    }

    const std::string& GetName() const { return m_strName; }
    void AppendMenu(UINT flags, UINT id = 0, const std::string& text = std::string(), const void* data = nullptr);
    // Appends a named sub-menu and gives it for filling.
    CMenu& AppendPopup(const std::string& text, UINT flags = MF_STRING);
    // By command (the first item of the id, sub-menus searched) or by
    // position; FALSE when there is no such item.
    BOOL DeleteMenu(UINT item, UINT flags);
    // Gives an item (by command or by position, as DeleteMenu) new flags, id
    // and text; FALSE when there is no such item.
    BOOL ModifyMenu(UINT item, UINT flags, UINT newId, const std::string& text);

    int GetMenuItemCount() const { return static_cast<int>(m_Items.size()); }
    const Item& GetItem(int position) const { return m_Items.at(static_cast<size_t>(position)); }
    const std::vector<Item>& Items() const { return m_Items; }
    // 0 for a separator, (UINT)-1 for a sub-menu or a position outside.
    UINT GetMenuItemID(int position) const;
    // The first item of the id, sub-menus searched; nullptr when none.
    const Item* FindItem(UINT id) const;
    // Every command id, sub-menus included, in menu order.
    std::vector<UINT> CommandIds() const;

    // Every item of the id, sub-menus included; FALSE when there is none.
    BOOL CheckMenuItem(UINT id, BOOL check);
    BOOL EnableMenuItem(UINT id, BOOL grey);
    // Radio mark on the item of the check id, taken from the other items of
    // this menu with ids first..last; FALSE when the check id is not here.
    BOOL CheckMenuRadioItem(UINT first, UINT last, UINT check);
    // -1 for none; the default item is shown in bold.
    void SetDefaultItem(int position);
    int GetDefaultItem() const;

    // Shows the menu through the tracker and gives the chosen command, 0
    // for none. Kinds of menu with their own test seam override it.
    virtual UINT Track(POINT screen, CWnd* owner) const;
    // The command posted to the owner as WM_COMMAND (TRUE when one was
    // chosen), or given back with TPM_RETURNCMD.
    UINT TrackPopupMenu(UINT flags, int x, int y, CWnd* owner) const;

    using Tracker = std::function<UINT(const CMenu& menu, POINT screen, CWnd* owner)>;
    // The default runs ExecQMenu.
    static Tracker& TrackerHook();

    // Runs a QMenu of the model at the screen point; the chosen command or 0.
    UINT ExecQMenu(POINT screen, QWidget* owner) const;
    // Adds the model's actions to a QMenu; choosing one calls chosen(id).
    void FillQMenu(QMenu* menu, const std::function<void(UINT id)>& chosen) const;

protected:
    // The widget that draws an owner-drawn item while the menu is shown;
    // nullptr shows the item's text instead.
    virtual QWidget* CreateOwnerDrawWidget(const Item& item, bool isDefault, QAction* action) const;

private:
    Item* Find(UINT id);
    // Runs the edit on every item of the id, sub-menus included.
    BOOL EditEvery(UINT id, const std::function<void(Item&)>& edit);
    void Fill(QMenu* menu, QMenu* root, const std::function<void(UINT id)>& chosen) const;

    std::string m_strName;
    std::vector<Item> m_Items;
};
