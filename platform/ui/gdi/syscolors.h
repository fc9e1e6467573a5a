// The fixed system colour table: the program looks the same on every
// desktop theme.
#pragma once

#include "platform/base/wintypes.h"
#include "platform/ui/gdi/gdiconst.h"
#include "platform/ui/gdi/gdiobjects.h"

namespace plat {
// Gives our QApplication palette the colours of the table.
void ApplySystemPalette();
}  // namespace plat

// Black for an unknown index.
COLORREF GetSysColor(int index);
inline CBrush GetSysColorBrush(int index) { return CBrush(GetSysColor(index)); }
