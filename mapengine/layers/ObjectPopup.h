// The right-button release that the site and thematic layers hand to their
// object, and the popup that follows: the same for both layers.
#pragma once

#include "platform/base/wintypes.h"

class CDC;
class CGraphicObject;
class CMapView;
class CObjectMenu;

// The object hears the release first (it may tell the engine's owner, whose
// answer may remove it). While it still exists the layer's menu flag is set
// and the pointer becomes the arrow; gives the object, or null when gone.
CGraphicObject* ReleaseBeforePopup(CMapView& engine, CGraphicObject* object, CDC* dc, UINT keys, int x, int y,
                                   DWORD* layerFlags, DWORD menuFlag);

// The object fills the popup; when it wants it shown, it is tracked at the
// client point over the engine's window and the command chosen is sent to
// that window.
void RunObjectPopup(CMapView& engine, CGraphicObject& object, CObjectMenu& popup, int x, int y);
