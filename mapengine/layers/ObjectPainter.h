// One paint pass over the objects of a layer. A partial repaint draws each
// object once, clipped to the union of the dirty rectangles: drawing it
// once per rectangle would lay a tint twice where rectangles overlap.
#pragma once

#include <functional>

#include "mapengine/MapLayer.h"

class CDC;
class CGraphicObject;
class CMapView;

// Draws, in array order, every object of the engine that the layer owns
// (belongs) and that is shown or asks to be drawn when hidden. Without
// dirty rectangles each draws whole; with them only those whose bounds
// meet a rectangle draw, once each, with the DC clipped to the union and
// the union's bounds as their clip. With escapeStops an Escape press stops
// the pass. afterEach, when given, hears after each of the engine's
// objects, drawn or not, how many have been passed.
void DrawObjectsOnce(CDC* dc, const CMapView& engine, const DirtyRectList* dirtyRects,
                     const std::function<bool(const CGraphicObject&)>& belongs,
                     const std::function<void(int done)>& afterEach = nullptr, bool escapeStops = false);
