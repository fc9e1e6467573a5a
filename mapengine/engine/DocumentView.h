// The view a map document stores, and what of it the engine can show. A
// document is outside data: its numbers are checked before the engine
// computes with them.
#pragma once

#include "mapengine/GeoRect.h"
#include "platform/base/wintypes.h"

struct DocumentView {
    CGeoRect extent;
    CGeoRect home;
    double scaleX = 0;
    double scaleY = 0;
    DWORD flags = 0;
    double projSizeX = 0;
    double projSizeY = 0;
    double projOriginX = 0;
    double projOriginY = 0;
};

// No coordinate of a view lies further out (a very wide window pads the
// world to a few thousand degrees); the drawing loops step across the view.
constexpr double kMaxViewDegrees = 1e5;

// The scroll range is the home extent in pixels; it must stay well inside
// an int so that the range arithmetic has room.
constexpr double kMaxScrollPixels = double(1 << 30);

// False for a view the engine cannot show: a number that is not finite, an
// empty extent or one reaching past kMaxViewDegrees, a flag the engine does not know, a scale whose home extent
// exceeds kMaxScrollPixels, or zero projected sizes where the projected
// scale divides by them.
bool IsShowableDocumentView(const DocumentView& view);
