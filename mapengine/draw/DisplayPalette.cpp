/*
 * Computes the colour table that 8-bit images are indexed by, from a constant list of static
 * colours and a regular cube. The low end of the static list is copied in first and the cube
 * follows it. The COLORREF list is derived from that same table, so both share one numbering, and
 * each call builds its result afresh.
 */
#include "mapengine/draw/DisplayPalette.h"

namespace {

// The static colours of a palette display, as the system palette holds
// them at indices 0..9 and 246..255.
constexpr SystemColour kStaticColours[kReservedSystemColours] = {
    {0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
    {128, 0, 128},   {0, 128, 128},   {192, 192, 192}, {192, 220, 192}, {166, 202, 240},
    {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},     {0, 255, 0},
    {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255},
};

}  // namespace

int GetSystemPaletteEntries(int first, int count, SystemColour* out)
{
    if (!out || first < 0 || count <= 0 || first >= kReservedSystemColours)
        return 0;
    // Comparing with what is left after first avoids the sum first + count, which could overflow;
    // first 15 with count 10 gives 5.
    const int n = count < kReservedSystemColours - first ? count : kReservedSystemColours - first;
    for (int i = 0; i < n; ++i)
        out[i] = kStaticColours[first + i];
    return n;
}

void BuildDisplayPalette(RGBQUAD out[kDisplayPaletteSize])
{
    SystemColour system[kPaletteCubeBase];
    const int got = GetSystemPaletteEntries(0, kPaletteCubeBase, system);
    // The system entries are written with red and blue swapped, so that
    // read back as palette entries they are the system colours again.
    for (int i = 0; i < got; ++i) {
        out[i].rgbBlue = system[i].red;
        out[i].rgbGreen = system[i].green;
        out[i].rgbRed = system[i].blue;
        out[i].rgbReserved = 0;
    }
    for (int r = 0; r < kCubeLevels; ++r) {
        for (int g = 0; g < kCubeLevels; ++g) {
            for (int b = 0; b < kCubeLevels; ++b) {
                // Level (1, 2, 3) lands on 10 + 36 + 12 + 3 = 61 as (51, 102, 153); the last cube
                // index is 225.
                RGBQUAD& q = out[kPaletteCubeBase + 36 * r + 6 * g + b];
                q.rgbRed = static_cast<BYTE>(kCubeStep * r);
                q.rgbGreen = static_cast<BYTE>(kCubeStep * g);
                q.rgbBlue = static_cast<BYTE>(kCubeStep * b);
                q.rgbReserved = 0;
            }
        }
    }
}

std::vector<COLORREF> DisplayPaletteEntries()
{
    // Zeroed here because entries 226 to 255 are never written by the build.
    RGBQUAD table[kDisplayPaletteSize] = {};
    BuildDisplayPalette(table);
    std::vector<COLORREF> entries(kDisplayPaletteSize);
    for (int i = 0; i < kDisplayPaletteSize; ++i)
        entries[i] = RGB(table[i].rgbBlue, table[i].rgbGreen, table[i].rgbRed);
    return entries;
}
