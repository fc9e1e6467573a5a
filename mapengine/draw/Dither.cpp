/*
 * Reduces 32-bit pixels to palette indices by error diffusion, then expands the indices to a
 * 32-bit bitmap again. Both bitmap entry points check their input, flush pending drawing, fill a
 * temporary indexed image and convert that. The source pixels serve as the error store, so they
 * are changed by the run and a second run over them would give another picture. The lookup tables
 * are shared by all calls and only read after they are built.
 */
#include "mapengine/draw/Dither.h"

#include <new>

#include "platform/ui/gdi/convert.h"
#include "platform/ui/gdi/dc.h"
#include "platform/ui/gdi/gdiobjects.h"
#include "platform/ui/gdi/sysmetrics.h"

namespace {

// Upper bound of each quantisation level, so that a value maps to the
// first level whose bound is not below it.
constexpr int kLevelBounds[kCubeLevels] = {25, 76, 127, 178, 228, 255};

DitherTables MakeTables()
{
    DitherTables t{};
    int k = 0;
    for (int c = 0; c < 256; ++c) {
        // k only grows as c rises, and the last bound of 255 keeps it at 5 or below. 76 gives k =
        // 1 and level 51, while 77 gives k = 2 and level 102.
        while (c > kLevelBounds[k])
            ++k;
        t.level[c] = static_cast<uint8_t>(kCubeStep * k);
        t.red[c] = static_cast<uint8_t>(36 * k);
        t.green[c] = static_cast<uint8_t>(6 * k);
        t.blue[c] = static_cast<uint8_t>(kPaletteCubeBase + k);
    }
    return t;
}

// Division by 16 rounding toward minus infinity, so that a negative error
// spreads as much as a positive one rounded the other way.
inline int FloorDiv16(int v) { return v >= 0 ? v / 16 : -((-v + 15) / 16); }

inline void Spread(uint8_t* pixel, const int error[3], int weight)
{
    for (int c = 0; c < 3; ++c) {
        // Each share is floored by itself, so the shares need not add up to the error: 10 spreads
        // as 4, 1, 3 and 0, while -10 spreads as -5, -2, -4 and -1.
        const int v = pixel[c] + FloorDiv16(error[c] * weight);
        pixel[c] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
    }
}

bool Dither(uint8_t* src, ptrdiff_t srcStride, int width, int height, DitheredImage* out)
{
    if (!src || !out || width <= 0 || height <= 0)
        return false;
    const size_t rowBytes = DitherRowBytes(width);
    try {
        // DitherRows writes only width bytes per row, so the zero fill also settles the padding.
        out->bits.assign(rowBytes * size_t(height), 0);
    } catch (const std::bad_alloc&) {
        out->bits.clear();
        return false;
    }
    out->header = BITMAPINFOHEADER{};
    out->header.biSize = sizeof(BITMAPINFOHEADER);
    out->header.biWidth = width;
    out->header.biHeight = height;
    out->header.biPlanes = 1;
    out->header.biBitCount = 8;
    out->header.biCompression = BI_RGB;
    for (RGBQUAD& c : out->colours)
        c = RGBQUAD{};
    BuildDisplayPalette(out->colours);
    DitherRows(src, srcStride, width, height, out->bits.data(), static_cast<ptrdiff_t>(rowBytes));
    return true;
}

std::unique_ptr<CBitmap> ToBitmap(const DitheredImage& d)
{
    const int w = d.header.biWidth;
    const int h = d.header.biHeight;
    const size_t rowBytes = DitherRowBytes(w);
    QImage image = plat::MakeImage(w, h);
    if (image.isNull())
        return nullptr;
    // The pixels hold only cube indices, 10 to 225, so the system entries with red and blue
    // exchanged are not looked up here.
    QRgb colours[kDisplayPaletteSize];
    for (int i = 0; i < kDisplayPaletteSize; ++i)
        colours[i] = qRgb(d.colours[i].rgbRed, d.colours[i].rgbGreen, d.colours[i].rgbBlue);
    plat::DibRows rows(image);
    for (int r = 0; r < h; ++r) {
        const uint8_t* in = d.bits.data() + size_t(r) * rowBytes;
        uint32_t* px = rows.row(r);
        for (int x = 0; x < w; ++x)
            px[x] = colours[in[x]];
    }
    auto bitmap = std::make_unique<CBitmap>();
    if (!bitmap->Attach(image))
        return nullptr;
    return bitmap;
}

}  // namespace

const DitherTables& GetDitherTables()
{
    static const DitherTables tables = MakeTables();
    return tables;
}

size_t DitherRowBytes(int width) { return width <= 0 ? 0 : (size_t(width) + 3) & ~size_t(3); }

void DitherRows(uint8_t* src, ptrdiff_t srcStride, int width, int height, uint8_t* dst, ptrdiff_t dstStride)
{
    if (!src || !dst || width <= 0 || height <= 0)
        return;
    const DitherTables& t = GetDitherTables();
    for (int r = 0; r < height; ++r) {
        uint8_t* row = src + r * srcStride;
        uint8_t* next = r + 1 < height ? row + srcStride : nullptr;
        uint8_t* out = dst + r * dstStride;
        const bool leftward = r % 2 == 0;
        const int step = leftward ? -1 : 1;
        const int start = leftward ? width - 1 : 0;
        const int stop = leftward ? -1 : width;
        for (int x = start; x != stop; x += step) {
            const bool first = x == start;
            const bool last = x + step == stop;
            const uint8_t* p = row + 4 * x;
            // Must be read at the moment of the visit: the pixel already holds the error passed on
            // by its neighbour and by the row before.
            const uint8_t b = p[0], g = p[1], rc = p[2];
            out[x] = static_cast<uint8_t>(t.red[rc] + t.green[g] + t.blue[b]);
            // The nearest level is at most 26 away, so the difference fits a signed byte. The
            // order is blue, green, red, as Spread walks the bytes of a pixel.
            const int error[3] = {static_cast<int8_t>(b - t.level[b]), static_cast<int8_t>(g - t.level[g]),
                                  static_cast<int8_t>(rc - t.level[rc])};
            if (error[0] == 0 && error[1] == 0 && error[2] == 0)
                continue;
            if (!last)
                Spread(row + 4 * (x + step), error, 7);
            // The weights 7, 3, 5 and 1 are sixteenths, and "behind" and "ahead" follow the row's
            // direction. Shares that would fall outside the picture are dropped, not given to
            // other pixels; in a picture one pixel wide only the 5 below remains.
            if (next) {
                if (!first)
                    Spread(next + 4 * (x - step), error, 3);
                Spread(next + 4 * x, error, 5);
                if (!last)
                    Spread(next + 4 * (x + step), error, 1);
            }
        }
    }
}

bool DitherTo8Bit(uint8_t* pixels32, const BITMAPINFOHEADER* header32, DitheredImage* out)
{
    // A negative height, which marks a top-down image, is refused here; null pixels are refused by
    // Dither.
    if (!header32 || header32->biBitCount != 32 || header32->biWidth <= 0 || header32->biHeight <= 0)
        return false;
    const ptrdiff_t stride = static_cast<ptrdiff_t>(header32->biWidth) * 4;
    return Dither(pixels32, stride, header32->biWidth, header32->biHeight, out);
}

std::unique_ptr<CBitmap> DitherToDIB(CDC* dc, uint8_t* pixels32, const BITMAPINFOHEADER* header32)
{
    (void)dc;  // every device takes the same RGB32 bitmaps
    // Batched drawing has to reach the pixels before they are read directly.
    GdiFlush();
    try {
        DitheredImage d;
        if (!DitherTo8Bit(pixels32, header32, &d))
            return nullptr;
        return ToBitmap(d);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

std::unique_ptr<CBitmap> DitherToDIB(CDC* dc, QImage& image32)
{
    (void)dc;
    if (image32.isNull() || image32.depth() != 32)
        return nullptr;
    GdiFlush();
    try {
        DitheredImage d;
        const int h = image32.height();
        uint8_t* bottom = image32.scanLine(h - 1);
        if (!Dither(bottom, -static_cast<ptrdiff_t>(image32.bytesPerLine()), image32.width(), h, &d))
            return nullptr;
        return ToBitmap(d);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

bool NeedsDithering(CDC* dc)
{
    // Without a DC the depth of the display decides.
    const int bits = dc ? dc->GetDeviceCaps(BITSPIXEL) : plat::DisplayBitsPerPixel();
    return bits <= 8;
}
