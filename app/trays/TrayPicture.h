// The picture an information tray keeps of its content, and painting it.
#pragma once

#include "platform/base/wintypes.h"
#include "platform/ui/gdi/gdiobjects.h"

namespace infotray {

// Gives the tray's bitmap the size of its content, at least 1 x 1; a bitmap
// of that size already is kept with what it holds. True when it is new.
bool FitBitmap(CBitmap& bitmap, const RECT& content);
// A layout drops a bitmap of another size; the next paint makes one of the
// size then, so a run of layouts makes one bitmap, not one each.
void DropBitmapUnlessFits(CBitmap& bitmap, const RECT& content);

}  // namespace infotray
