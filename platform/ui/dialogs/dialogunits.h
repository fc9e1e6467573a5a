// Dialog units of the fixed base 6 x 13: a quarter of the average character
// width across, an eighth of the character height down.
#pragma once

#include "platform/base/wintypes.h"

namespace plat {

constexpr int kDialogBaseX = 6;
constexpr int kDialogBaseY = 13;
// Pixel size of the dialog font.
constexpr int kDialogFontPixels = 11;

int DialogUnitsToPixelsX(int x);
int DialogUnitsToPixelsY(int y);
RECT DialogUnitsToPixels(const RECT& rc);
SIZE DialogUnitsToPixels(SIZE size);

}  // namespace plat
