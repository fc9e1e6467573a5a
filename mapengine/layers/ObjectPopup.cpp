#include "mapengine/layers/ObjectPopup.h"

#include "mapengine/engine/MapEngine.h"
#include "mapengine/objects/GraphicObject.h"
#include "mapengine/objects/ObjectMenu.h"
#include "platform/ui/messages.h"
#include "platform/ui/wnd/wnd.h"

CGraphicObject* ReleaseBeforePopup(CMapEngine& engine, CGraphicObject* object, CDC* dc, UINT keys, int x, int y,
                                   DWORD* layerFlags, DWORD menuFlag)
{
    if (!object || engine.FindObject(object) < 0)
        return nullptr;
    object->OnRButtonUp(dc, keys, x, y);
    if (engine.FindObject(object) < 0)
        return nullptr;
    *layerFlags |= menuFlag;
    if (auto* wnd = dynamic_cast<CWnd*>(engine.GetWindow()))
        wnd->setCursor(Qt::ArrowCursor);
    return object;
}

void RunObjectPopup(CMapEngine& engine, CGraphicObject& object, CObjectMenu& popup, int x, int y)
{
    if (!object.BuildContextMenu(&popup, x, y))
        return;
    CWnd* wnd = dynamic_cast<CWnd*>(engine.GetWindow());
    POINT screen{x, y};
    if (wnd) {
        const QPoint g = wnd->mapToGlobal(QPoint(x, y));
        screen = POINT{g.x(), g.y()};
    }
    const UINT command = popup.Track(screen, wnd);
    // The object keeps the popup it filled only while it is shown.
    if (engine.FindObject(&object) >= 0 && object.m_pLinkMenu == &popup)
        object.m_pLinkMenu = nullptr;
    if (command && wnd)
        plat::SendMessage(wnd, WM_COMMAND, command, 0);
}
