// The popup menus of map objects, on the program's one menu model: the
// links popup an object fills, and the design popups of menu 133
// ("_GOBJECTDESIGN_", "_REGIONOBJECT_"). They have a test seam of their own.
#pragma once

#include <functional>

#include "platform/base/wintypes.h"
#include "platform/ui/menu.h"

class CWnd;

// Commands of the object design popup.
constexpr UINT ID_OBJECT_DELETE = 40014;
constexpr UINT ID_OBJECT_PROPERTIES = 32861;
constexpr UINT ID_OBJECT_ADDFEATURE = 40039;
// The links popup: link i has the command kLinkCommandBase + i.
constexpr UINT kLinkCommandBase = 50000;
constexpr UINT kNoLinksCommand = 49999;
// Index of "_GOBJECTDESIGN_" among the popups of menu 133.
constexpr int kObjectDesignPopup = 4;

class CObjectMenu : public CMenu {
public:
    // "_GOBJECTDESIGN_": "&Delete", "P&roperties", "&Add Feature".
    static CObjectMenu ObjectDesignPopup();
    // Popup index of menu 133 as an object popup (its separators kept);
    // empty for an index out of range.
    static CObjectMenu Popup(int index);
    // Greys Properties while no property sheet is registered.
    void GreyUnbuiltCommands();

    // Shows the popup at a screen point and gives the command chosen, 0
    // for none. Tests replace the tracker; the default runs a QMenu.
    using Tracker = std::function<UINT(const CObjectMenu& menu, POINT screen, CWnd* owner)>;
    static Tracker& TrackerHook();
    UINT Track(POINT screen, CWnd* owner) const override;
};
