// The font of the trays' text and of the dialogs they open.
#pragma once

#include "platform/ui/gdi/gdiobjects.h"

class CDC;

namespace trays {

// "Arial" of the points, normal weight, in the DC's resolution (96 dots per
// inch without a DC).
CFont ArialFont(CDC* dc, int points);
// "Arial" 9 points: the trays' text and that of their dialogs.
inline CFont TrayFont(CDC* dc) { return ArialFont(dc, 9); }

}  // namespace trays
