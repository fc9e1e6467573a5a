// The popup menus of map objects as a model: the links popup an object
// fills, and the design popup of menu 133 ("_GOBJECTDESIGN_"). A popup is
// shown only when tracked; tests read the model.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/base/wintypes.h"

class CWnd;

constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_BYCOMMAND = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_CHECKED = 0x0008;
constexpr UINT MFT_RADIOCHECK = 0x0200;
constexpr UINT MF_BYPOSITION = 0x0400;
constexpr UINT MF_OWNERDRAW = 0x0100;
constexpr UINT MF_SEPARATOR = 0x0800;

// Commands of the object design popup.
constexpr UINT ID_OBJECT_DELETE = 40014;
constexpr UINT ID_OBJECT_PROPERTIES = 32861;
constexpr UINT ID_OBJECT_ADDFEATURE = 40039;
// The links popup: link i has the command kLinkCommandBase + i.
constexpr UINT kLinkCommandBase = 50000;
constexpr UINT kNoLinksCommand = 49999;
// Index of "_GOBJECTDESIGN_" among the popups of menu 133.
constexpr int kObjectDesignPopup = 4;

class CObjectMenu {
public:
    struct Item {
        UINT id = 0;
        UINT flags = 0;
        std::string text;
        const void* data = nullptr;  // owner-draw record
    };

    void AppendMenu(UINT flags, UINT id, const std::string& text, const void* data = nullptr);
    // Greys or enables the item with the id; FALSE when there is none.
    BOOL EnableMenuItem(UINT id, BOOL grey);
    // Removes an item by command id (MF_BYCOMMAND) or by position
    // (MF_BYPOSITION); FALSE when there is no such item.
    BOOL DeleteMenu(UINT item, UINT flags);
    // Puts the radio check on the item with the check id and takes it from
    // the other items with ids first..last; FALSE when the check id is not
    // in the menu.
    BOOL CheckMenuRadioItem(UINT first, UINT last, UINT check);
    void SetDefaultItem(int position) { m_nDefault = position; }
    int GetDefaultItem() const { return m_nDefault; }
    int GetMenuItemCount() const { return static_cast<int>(m_Items.size()); }
    const Item& GetItem(int position) const { return m_Items.at(static_cast<size_t>(position)); }
    const Item* FindItem(UINT id) const;

    // "_GOBJECTDESIGN_": "&Delete", "P&roperties", "&Add Feature".
    static CObjectMenu ObjectDesignPopup();
    // Popup index of menu 133 as an object popup (its separators kept);
    // empty for an index out of range.
    static CObjectMenu Popup(int index);

    // Shows the popup at a screen point and gives the command chosen, 0
    // for none. Tests replace the tracker; the default runs a QMenu.
    using Tracker = std::function<UINT(const CObjectMenu& menu, POINT screen, CWnd* owner)>;
    static Tracker& TrackerHook();
    UINT Track(POINT screen, CWnd* owner) const;

private:
    std::vector<Item> m_Items;
    int m_nDefault = -1;
};
