// Lookups that the site and thematic layers make in the engine's object list,
// each layer with its own idea of which objects are its own.
#pragma once

#include <functional>

#include "platform/base/wintypes.h"

class CGraphicObject;
class CMapView;

// An object the layer remembered, or null once the engine has removed it, so
// a stale pointer is never followed.
CGraphicObject* LiveObject(const CMapView* engine, CGraphicObject* object);

// The first object, bottom up, that the layer owns and that has any of flags.
CGraphicObject* FirstObjectWith(const CMapView* engine, DWORD flags,
                                const std::function<bool(const CGraphicObject*)>& isOwn);
