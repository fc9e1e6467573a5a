// The moon icons of the clock strip (bitmap 129, 16 x 16 cells keyed on
// magenta) that the lunar information and the annual chart draw.
#pragma once

#include "platform/ui/gdi/gdiobjects.h"

class CDC;

// Cells by their left edge.
constexpr int kStripNewMoonX = 144;
constexpr int kStripFirstQuarterX = 160;
constexpr int kStripFullMoonX = 176;
constexpr int kStripLastQuarterX = 192;
// The small dark and light dots that stand for new and full moons on the chart.
constexpr int kStripDarkDotX = 208;
constexpr int kStripLightDotX = 224;
constexpr int kStripCell = 16;

// The strip, or a null bitmap when it cannot be loaded.
CBitmap LoadClockStrip();
// Draws the cell with its top-left at (x, y), leaving the key colour out;
// nothing without a strip.
void DrawStripIcon(CDC* dc, CBitmap& strip, int cellX, int x, int y);
