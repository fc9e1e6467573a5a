// Dialog units of the fixed base 6 x 13: a quarter of the average character
// width across, an eighth of the character height down.
#pragma once

#include <string>

#include "platform/base/wintypes.h"

namespace plat {

constexpr int kDialogBaseX = 6;
constexpr int kDialogBaseY = 13;
// Pixel size of the dialog font.
constexpr int kDialogFontPixels = 11;

int DialogUnitsToPixelsX(int x);
int DialogUnitsToPixelsY(int y);

// The width, in dialog units, a dialog needs for a window manager to show
// the caption whole beside its icon and buttons (the caption measured in a
// bold face somewhat larger than the dialog font, as title bars use).
int CaptionWidthDlu(const std::string& captionUtf8);

}  // namespace plat
