// The 256-colour palette of 8-bit displays: the lower half of the reserved
// system colours, then a 6 x 6 x 6 colour cube. Our surfaces realize no
// palette; the dithered image of an 8-bit display takes it as its colour
// table.
#pragma once

#include <vector>

#include "platform/base/wintypes.h"

constexpr int kDisplayPaletteSize = 256;
// Static colours a palette display keeps for itself (half at each end).
constexpr int kReservedSystemColours = 20;
// Entries before the colour cube.
constexpr int kPaletteCubeBase = kReservedSystemColours / 2;
constexpr int kCubeLevels = 6;
constexpr int kCubeStep = 51;

// One system palette entry, in palette-entry byte order.
struct SystemColour {
    BYTE red;
    BYTE green;
    BYTE blue;
};

// The fixed system palette's static colours: 10 at the bottom and 10 at
// the top. Copies entries [first, first + count) clipped to 0..19 and
// gives how many were copied.
int GetSystemPaletteEntries(int first, int count, SystemColour* out);

// Fills the table (zeroed by the caller): the first kPaletteCubeBase
// system colours with red and blue bytes exchanged, then the cube at
// kPaletteCubeBase + 36 r + 6 g + b. Entries past the cube stay as given.
void BuildDisplayPalette(RGBQUAD out[kDisplayPaletteSize]);

// The table's four-byte entries read as palette entries (first byte red).
std::vector<COLORREF> DisplayPaletteEntries();
