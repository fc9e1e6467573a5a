// Conversion of a 32-bit picture to the 256-colour display palette by
// serpentine error diffusion, for displays of 8 bits per pixel. Our
// surfaces are always 32-bit, so the path only runs when the display depth
// is forced down (SetDisplayDepthOverride, or the environment switch).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include <QImage>

#include "mapengine/draw/DisplayPalette.h"
#include "platform/base/wintypes.h"

class CBitmap;
class CDC;

// Per channel value: the level it quantises to and its share of the
// colour index (36 k for red, 6 k for green, kPaletteCubeBase + k for blue).
struct DitherTables {
    uint8_t level[256];
    uint8_t red[256];
    uint8_t green[256];
    uint8_t blue[256];
};

// Built on first use, once per process.
const DitherTables& GetDitherTables();

// Bytes per row of the 8-bit image: the width rounded up to 4.
size_t DitherRowBytes(int width);

// Dithers rows of B, G, R, X pixels in place and writes one palette index
// per pixel. Row r lives at src + r * srcStride (and dst + r * dstStride);
// row 0 comes first in memory order, so a negative stride walks a
// top-down image from its bottom row. Even rows run right to left, odd
// rows left to right.
void DitherRows(uint8_t* src, ptrdiff_t srcStride, int width, int height, uint8_t* dst, ptrdiff_t dstStride);

// An 8-bit bottom-up image with the display palette as its colour table.
struct DitheredImage {
    BITMAPINFOHEADER header;
    RGBQUAD colours[kDisplayPaletteSize];
    std::vector<uint8_t> bits;  // DitherRowBytes(width) x height
};

// Converts a bottom-up 32-bit image (rows of width x 4 bytes) described by
// header32; the pixels change in place. False for a header that is not
// 32 bits, bottom-up and of positive width.
bool DitherTo8Bit(uint8_t* pixels32, const BITMAPINFOHEADER* header32, DitheredImage* out);

// The dithered picture as a bitmap for dc, each index drawn in its
// palette colour. Null on a bad header or when memory runs out.
std::unique_ptr<CBitmap> DitherToDIB(CDC* dc, uint8_t* pixels32, const BITMAPINFOHEADER* header32);
// The same for an RGB32 image, whose bottom row is DIB row 0.
std::unique_ptr<CBitmap> DitherToDIB(CDC* dc, QImage& image32);

// True when dc reports 8 bits per pixel or fewer.
bool NeedsDithering(CDC* dc);
