/*
 * Builds object popups as flat copies of the engine's menus and tracks them through a hook
 * separate from CMenu's, so replacing one tracker leaves the other alone.
 */
#include "mapengine/objects/ObjectMenu.h"

#include "mapengine/MapUiFactory.h"
#include "mapengine/objects/MapEngineMenu.h"
#include "mapengine/objects/ObjectPropertySheet.h"
#include "platform/ui/wnd/wnd.h"

CObjectMenu CObjectMenu::ObjectDesignPopup() { return Popup(MENU_GOBJECTDESIGN); }

CObjectMenu CObjectMenu::Popup(int index)
{
    const CMenu source = LoadEngineMenu(index);
    CObjectMenu menu;
    for (const Item& item : source.Items()) {
        // The object popups have no sub-menus.
        if (!item.popup)
            menu.AppendMenu(item.flags, item.id, item.text);
    }
    return menu;
}

// EnableMenuItem takes 0 as enabled and 1 as greyed, hence TRUE when no factory offers the sheet.
// The state is fixed at the call, so call this before tracking.
void CObjectMenu::GreyUnbuiltCommands()
{
    // The sheets come from the user-interface library; without it, grey.
    EnableMenuItem(ID_OBJECT_PROPERTIES, MapUiFactoryFor(MapUiPart::ObjectSheet) ? FALSE : TRUE);
}

CObjectMenu::Tracker& CObjectMenu::TrackerHook()
{
    static Tracker tracker = [](const CObjectMenu& menu, POINT screen, CWnd* owner) {
        return menu.ExecQMenu(screen, owner);
    };
    return tracker;
}

UINT CObjectMenu::Track(POINT screen, CWnd* owner) const
{
    return TrackerHook() ? TrackerHook()(*this, screen, owner) : 0;
}
