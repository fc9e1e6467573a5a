/*
 * Checks the 256-entry display palette and the error-diffusing dither that reduces 32-bit pictures
 * to 8-bit indices into it. The tests dither small pictures and look at two results: the indices,
 * and the source pixels, because the dither adds the spread error to the picture it is given.
 * Expected values are exact and depend on the scan, which starts in the bottom row from the right
 * and turns round for the next row.
 */
#include <cstdint>
#include <vector>

#include <QImage>
#include <gtest/gtest.h>

#include "mapengine/draw/Dither.h"
#include "mapengine/draw/DisplayPalette.h"
#include "platform/ui/gdi/convert.h"
#include "platform/ui/gdi/dc.h"
#include "platform/ui/gdi/gdiobjects.h"
#include "platform/ui/gdi/sysmetrics.h"

namespace {

// First index of the 6 x 6 x 6 colour cube. Levels r, g and b from 0 to 5 sit at h + 36r + 6g + b,
// so black is h and white is h + 215.
constexpr int h = kPaletteCubeBase;

// Blue first, as the bytes lie in a 32-bit pixel: Bgr{0, 0, 255} is red.
struct Bgr {
    uint8_t b, g, r;
};

// A bottom-up 32-bit buffer, row 0 first.
struct Picture {
    int width;
    int height;
    std::vector<uint8_t> px;
    Picture(int w, int ht, Bgr fill) : width(w), height(ht), px(size_t(w) * ht * 4, 0)
    {
        for (int r = 0; r < ht; ++r)
            for (int x = 0; x < w; ++x)
                Set(x, r, fill);
    }
    void Set(int x, int r, Bgr c)
    {
        uint8_t* p = &px[(size_t(r) * width + x) * 4];
        p[0] = c.b;
        p[1] = c.g;
        p[2] = c.r;
    }
    void SetGrey(int x, int r, uint8_t v) { Set(x, r, Bgr{v, v, v}); }
    const uint8_t* At(int x, int r) const { return &px[(size_t(r) * width + x) * 4]; }
    BITMAPINFOHEADER Header() const
    {
        BITMAPINFOHEADER hd;
        hd.biSize = 40;
        hd.biWidth = width;
        hd.biHeight = height;
        hd.biPlanes = 1;
        hd.biBitCount = 32;
        return hd;
    }
};

DitheredImage DitherPicture(Picture& pic)
{
    DitheredImage out;
    const BITMAPINFOHEADER hd = pic.Header();
    EXPECT_TRUE(DitherTo8Bit(pic.px.data(), &hd, &out));
    return out;
}

}  // namespace

TEST(DisplayPalette, SystemColoursThenCubeThenZeros)
{
    RGBQUAD t[kDisplayPaletteSize] = {};
    BuildDisplayPalette(t);
    // System entry 1 is dark red; it is stored with red in the blue byte.
    EXPECT_EQ(t[1].rgbBlue, 128);
    EXPECT_EQ(t[1].rgbRed, 0);
    EXPECT_EQ(t[9].rgbBlue, 166);
    EXPECT_EQ(t[9].rgbGreen, 202);
    EXPECT_EQ(t[9].rgbRed, 240);
    struct {
        int r, g, b;
    } cube[] = {{0, 0, 0}, {5, 0, 1}, {1, 2, 3}, {5, 5, 5}};
    // Unlike the system entries, the cube keeps red in the red byte: {1, 2, 3} is entry h + 51 and
    // holds red 51, green 102, blue 153.
    for (const auto& c : cube) {
        const RGBQUAD& q = t[h + 36 * c.r + 6 * c.g + c.b];
        EXPECT_EQ(q.rgbRed, 51 * c.r);
        EXPECT_EQ(q.rgbGreen, 51 * c.g);
        EXPECT_EQ(q.rgbBlue, 51 * c.b);
        EXPECT_EQ(q.rgbReserved, 0);
    }
    for (int i = h + 216; i < kDisplayPaletteSize; ++i) {
        EXPECT_EQ(t[i].rgbRed | t[i].rgbGreen | t[i].rgbBlue | t[i].rgbReserved, 0) << i;
    }
}

// RGBQUAD starts with blue and PALETTEENTRY with red, so reading the same bytes swaps the two.
// System colours, stored swapped, come out right, while cube entries come out reversed: h + 1 is
// blue in the table and reads as red.
TEST(DisplayPalette, EntriesReadTheTableAsPaletteEntries)
{
    const std::vector<COLORREF> e = DisplayPaletteEntries();
    ASSERT_EQ(e.size(), 256u);
    EXPECT_EQ(e[1], RGB(128, 0, 0));
    EXPECT_EQ(e[h + 215], RGB(255, 255, 255));
    EXPECT_EQ(e[h + 1], RGB(51, 0, 0));  // the blue byte comes first
}

// The values lie on both sides of the bounds between levels. The last bound is 229, although 229
// is nearer to 204 than to 255, so plain rounding to a multiple of 51 would not match. Just the
// blue table carries the cube base, so adding one entry from each table counts it once.
TEST(Dither, QuantisationBounds)
{
    const DitherTables& t = GetDitherTables();
    struct {
        int value, level, k;
    } cases[] = {{0, 0, 0},     {25, 0, 0},     {26, 51, 1},    {76, 51, 1},    {77, 102, 2},   {127, 102, 2},
                 {128, 153, 3}, {178, 153, 3},  {179, 204, 4},  {228, 204, 4},  {229, 255, 5},  {255, 255, 5}};
    for (const auto& c : cases) {
        EXPECT_EQ(t.level[c.value], c.level) << c.value;
        EXPECT_EQ(t.red[c.value], 36 * c.k) << c.value;
        EXPECT_EQ(t.green[c.value], 6 * c.k) << c.value;
        EXPECT_EQ(t.blue[c.value], h + c.k) << c.value;
    }
}

// A lone pixel has no neighbours to trade error with, so its index follows from its own colour:
// green 100 goes to 102, step 2, index h + 12.
TEST(Dither, SinglePixelIndices)
{
    struct {
        Bgr colour;
        int index;
    } cases[] = {
        {{128, 128, 128}, h + 36 * 3 + 6 * 3 + 3},  // level 153 in each channel
        {{0, 0, 0}, h},
        {{255, 255, 255}, h + 215},
        {{0, 0, 255}, h + 36 * 5},  // red
        {{255, 0, 0}, h + 5},       // blue
        {{0, 100, 0}, h + 6 * 2},
    };
    for (const auto& c : cases) {
        Picture pic(1, 1, c.colour);
        const DitheredImage d = DitherPicture(pic);
        ASSERT_EQ(d.bits.size(), 4u);
        EXPECT_EQ(d.bits[0], c.index);
        EXPECT_EQ(d.bits[1] | d.bits[2] | d.bits[3], 0);
    }
}

TEST(Dither, HeaderAndRowWidth)
{
    struct {
        int width;
        size_t rowBytes;
    } cases[] = {{1, 4}, {4, 4}, {5, 8}, {8, 8}, {9, 12}};
    for (const auto& c : cases) {
        EXPECT_EQ(DitherRowBytes(c.width), c.rowBytes);
        Picture pic(c.width, 3, Bgr{255, 255, 255});
        const DitheredImage d = DitherPicture(pic);
        EXPECT_EQ(d.bits.size(), c.rowBytes * 3) << c.width;
        for (int r = 0; r < 3; ++r)
            for (size_t x = c.width; x < c.rowBytes; ++x)
                EXPECT_EQ(d.bits[r * c.rowBytes + x], 0);
    }
    Picture pic(5, 2, Bgr{0, 0, 0});
    const DitheredImage d = DitherPicture(pic);
    EXPECT_EQ(d.header.biSize, 40u);
    EXPECT_EQ(d.header.biWidth, 5);
    EXPECT_EQ(d.header.biHeight, 2);
    EXPECT_EQ(d.header.biPlanes, 1);
    EXPECT_EQ(d.header.biBitCount, 8);
    EXPECT_EQ(d.header.biCompression, BI_RGB);
    EXPECT_EQ(d.header.biSizeImage, 0u);
    EXPECT_EQ(d.header.biClrUsed, 0u);
    EXPECT_EQ(d.colours[h + 215].rgbGreen, 255);
}

TEST(Dither, ErrorSignAndSaturationPerChannel)
{
    // Row 0 runs right to left, so x = 1 is visited first and its error
    // goes 7/16 to x = 0.
    struct {
        Bgr source;
        Bgr next;
        Bgr expected;
    } cases[] = {
        // 26 quantises to 51 (error -25, 7/16 subtracts 11); 25 to 0 (+25, adds 10).
        {{26, 25, 51}, {100, 100, 100}, {89, 110, 100}},
        {{26, 25, 0}, {5, 250, 7}, {0, 255, 7}},
    };
    // 25 * 7 / 16 is 10.9, and the quotient is rounded down: -25 takes off 11, +25 adds 10. In the
    // second case 5 - 11 stops at 0 and 250 + 10 at 255, while red 0 is an exact level and passes
    // nothing on.
    for (const auto& c : cases) {
        Picture pic(2, 1, c.next);
        pic.Set(1, 0, c.source);
        DitherPicture(pic);
        const uint8_t* p = pic.At(0, 0);
        EXPECT_EQ(p[0], c.expected.b);
        EXPECT_EQ(p[1], c.expected.g);
        EXPECT_EQ(p[2], c.expected.r);
        // The visited pixel keeps its own value.
        EXPECT_EQ(pic.At(1, 0)[0], c.source.b);
    }
}

TEST(Dither, SerpentineWeightsAndDirection)
{
    // Grey 3 x 2, error -25 at the first pixel of row 0 (its right end).
    // Row 0 spreads 7 leftward and 3/5/1 into row 1; row 1 runs left to
    // right and spreads 7 rightward.
    Picture pic(3, 2, Bgr{255, 255, 255});
    pic.SetGrey(2, 0, 26);
    const DitheredImage d = DitherPicture(pic);
    // Row 0: 26 becomes 51, so x = 1 drops by 11 to 244, whose own error of -11 takes 5 from x =
    // 0. Row 1 has by then fallen to 252, 248, 244. Its first error, -3, takes 2 from 248, and the
    // resulting -9 takes 4 from 244, leaving 246 and 240.
    const int after[2][3] = {{250, 244, 26}, {252, 246, 240}};
    for (int r = 0; r < 2; ++r)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(pic.At(x, r)[1], after[r][x]) << r << "," << x;
    EXPECT_EQ(d.bits[0], h + 215);
    EXPECT_EQ(d.bits[1], h + 215);
    EXPECT_EQ(d.bits[2], h + 36 + 6 + 1);
    for (int x = 0; x < 3; ++x)
        EXPECT_EQ(d.bits[4 + x], h + 215);

    // Positive error from the first pixel of row 1 (its left end) reaches
    // only its right neighbour: there is no next row.
    Picture up(3, 2, Bgr{0, 0, 0});
    up.SetGrey(0, 1, 25);
    DitherPicture(up);
    // 25 goes to level 0 and passes on 10; that 10 also goes to 0 and passes on 70 / 16, cut to 4.
    // Row 0 was finished earlier and stays black.
    EXPECT_EQ(up.At(1, 1)[2], 10);
    EXPECT_EQ(up.At(2, 1)[2], 4);
    for (int x = 0; x < 3; ++x)
        EXPECT_EQ(up.At(x, 0)[2], 0);
}

TEST(Dither, RefusesHeadersThatAreNotBottomUp32Bit)
{
    Picture pic(2, 2, Bgr{1, 2, 3});
    DitheredImage d;
    BITMAPINFOHEADER hd = pic.Header();
    hd.biBitCount = 24;
    EXPECT_FALSE(DitherTo8Bit(pic.px.data(), &hd, &d));
    hd = pic.Header();
    hd.biHeight = -2;
    EXPECT_FALSE(DitherTo8Bit(pic.px.data(), &hd, &d));
    hd.biHeight = 2;
    hd.biWidth = 0;
    EXPECT_FALSE(DitherTo8Bit(pic.px.data(), &hd, &d));
    EXPECT_FALSE(DitherTo8Bit(pic.px.data(), nullptr, &d));
    // `hd` still has its zero width here, so the refused header must come out of this function as
    // a null bitmap.
    EXPECT_EQ(DitherToDIB(nullptr, pic.px.data(), &hd), nullptr);
}

TEST(Dither, BitmapShowsPaletteColoursBottomRowFirst)
{
    QImage surface = plat::MakeImage(4, 4);
    CDC dc(&surface);
    Picture pic(3, 2, Bgr{0, 0, 0});
    for (int x = 0; x < 3; ++x)
        pic.Set(x, 0, Bgr{0, 0, 255});  // bottom row red
    const BITMAPINFOHEADER hd = pic.Header();
    auto bmp = DitherToDIB(&dc, pic.px.data(), &hd);
    ASSERT_NE(bmp, nullptr);
    ASSERT_EQ(bmp->GetSize().cx, 3);
    ASSERT_EQ(bmp->GetSize().cy, 2);
    EXPECT_EQ(bmp->Image()->pixel(0, 1) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(bmp->Image()->pixel(2, 0) & 0xFFFFFF, 0u);

    // An RGB32 image counts its rows from the bottom as well.
    QImage img = plat::MakeImage(2, 2, RGB(0, 0, 0));
    img.setPixel(0, 0, qRgb(26, 26, 26));  // the top row is DIB row 1: left to right
    img.setPixel(1, 0, qRgb(5, 5, 5));
    img.setPixel(1, 1, qRgb(255, 255, 255));
    // The bottom row holds 0 and 255, exact levels, so no error rises from it. In the top row 26
    // becomes 51 (0x33) and takes 11 from the 5. That pixel turns black either way, so the last
    // check reads the source image to see the error arrive.
    auto b2 = DitherToDIB(&dc, img);
    ASSERT_NE(b2, nullptr);
    EXPECT_EQ(b2->Image()->pixel(1, 1) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(b2->Image()->pixel(0, 0) & 0xFFFFFF, 0x333333u);
    EXPECT_EQ(b2->Image()->pixel(1, 0) & 0xFFFFFF, 0u);
    EXPECT_EQ(qRed(img.pixel(1, 0)), 0);  // 5 - 11 stops at 0
}

TEST(Dither, EightBitDisplaysNeedIt)
{
    QImage surface = plat::MakeImage(1, 1);
    CDC dc(&surface);
    EXPECT_FALSE(NeedsDithering(&dc));
    plat::SetDisplayDepthOverride(8);
    EXPECT_TRUE(NeedsDithering(&dc));
    EXPECT_TRUE(NeedsDithering(nullptr));
    // Zero removes the override; left at 8, it would reach later tests in the same process.
    plat::SetDisplayDepthOverride(0);
    EXPECT_FALSE(NeedsDithering(&dc));
}
