// The popup that lists an object's links outside design mode: owner-drawn
// items with the link kind's icon, measured and drawn here. The object fills
// it (ids from 50000, or the greyed "No Links specified", 49999).
#pragma once

#include <functional>

#include "mapengine/objects/GraphicObject.h"
#include "mapengine/objects/ObjectMenu.h"
#include "platform/ui/gdi/dc.h"

class CLinkMenu : public CObjectMenu {
public:
    CLinkMenu() = default;
    virtual ~CLinkMenu() = default;

    // Size of an item whose data is the object's record of the link.
    virtual SIZE MeasureItem(const LinkMenuItem& item) const;
    virtual void DrawItem(CDC* dc, const RECT& rc, UINT state, const LinkMenuItem& item) const;

    // The menu's font: the default GUI font, bold for the default item.
    static CFont GuiFont(bool bold);
    // Width of the icon column.
    static constexpr int kIconColumn = 20;

    // Shows the popup with the owner-drawn items and gives the command
    // chosen, 0 for none. Tests replace the tracker; the default runs a
    // QMenu whose rows draw themselves with DrawItem.
    using LinkTracker = std::function<UINT(const CLinkMenu& menu, POINT screen, CWnd* owner)>;
    static LinkTracker& LinkTrackerHook();
    UINT Track(POINT screen, CWnd* owner) const override;

protected:
    QWidget* CreateOwnerDrawWidget(const Item& item, bool isDefault, QAction* action) const override;
};
