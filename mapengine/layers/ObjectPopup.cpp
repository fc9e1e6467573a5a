/*
 * Hands a right-button release to a map object and then runs its context menu, looking the object
 * up in the document again after the release and after the popup, since either may have removed
 * it.
 */
#include "mapengine/layers/ObjectPopup.h"

#include "mapengine/MapView.h"
#include "mapengine/objects/MapDocument.h"
#include "mapengine/objects/GraphicObject.h"
#include "mapengine/objects/ObjectMenu.h"
#include "platform/ui/messages.h"
#include "platform/ui/wnd/wnd.h"

// On null the caller must stop: the object may be gone, and the layer's flag was left as it was.
CGraphicObject* ReleaseBeforePopup(CMapView& engine, CGraphicObject* object, CDC* dc, UINT keys, int x, int y,
                                   DWORD* layerFlags, DWORD menuFlag)
{
    if (!object || engine.Document().FindObject(object) < 0)
        return nullptr;
    object->OnRButtonUp(dc, keys, x, y);
    if (engine.Document().FindObject(object) < 0)
        return nullptr;
    *layerFlags |= menuFlag;
    if (auto* wnd = engine.ViewWindow())
        wnd->setCursor(Qt::ArrowCursor);
    return object;
}

void RunObjectPopup(CMapView& engine, CGraphicObject& object, CObjectMenu& popup, int x, int y)
{
    if (!object.BuildContextMenu(&popup, x, y))
        return;
    CWnd* wnd = engine.ViewWindow();
    POINT screen{x, y};
    if (wnd) {
        const QPoint g = wnd->mapToGlobal(QPoint(x, y));
        screen = POINT{g.x(), g.y()};
    }
    // A command of 0 sends nothing. The object is sought again before its m_pLinkMenu is read, as
    // it may have gone while the popup was up.
    const UINT command = popup.Track(screen, wnd);
    // The object keeps the popup it filled only while it is shown.
    if (engine.Document().FindObject(&object) >= 0 && object.m_pLinkMenu == &popup)
        object.m_pLinkMenu = nullptr;
    if (command && wnd)
        plat::SendMessage(wnd, WM_COMMAND, command, 0);
}
