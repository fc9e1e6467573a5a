// Block transfers: raster operations, key-colour and masked blits, DIB bits.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ui/gdi/convert.h"
#include "platform/ui/gdi/dc.h"
#include "platform/ui/gdi/dib.h"

namespace {

// Draws between tiny images through CDC and compares single pixels, then decodes DIB blocks built
// in memory and a bitmap from the resources. Pair and At convert between COLORREF and QRgb, which
// keep red and blue in opposite places. A CDC draws straight into the QImage or selected CBitmap
// it was given, so results are read from the image itself. PackedDib joins header, colour table
// and pixels into one block, which later tests lengthen, cut short or fill with false claims.
QImage Pair(COLORREF a, COLORREF b)
{
    QImage img = plat::MakeImage(2, 1);
    img.setPixel(0, 0, plat::ToQRgb(a));
    img.setPixel(1, 0, plat::ToQRgb(b));
    return img;
}

COLORREF At(const QImage& img, int x, int y = 0) { return plat::FromQRgb(img.pixel(x, y)); }

TEST(GdiBlit, EachRasterOperationOnTwoPixels)
{
    // The red bytes 0xF0 and 0xCC meet in all four pairs of bits, so each operation gives its own
    // result: and 0xC0, or 0xFC, exclusive or 0x3C, merge paint 0xCF. The second pixel adds black
    // on white.
    const COLORREF s0 = RGB(0xF0, 0x0F, 0x55), s1 = RGB(0, 0, 0);
    const COLORREF d0 = RGB(0xCC, 0x33, 0xAA), d1 = RGB(255, 255, 255);
    const COLORREF pat = RGB(0x12, 0x34, 0x56);
    // The complement also sets the unused top byte, which has to be masked off before comparing
    // with a colour.
    auto inv = [](COLORREF c) { return ~c & 0xFFFFFF; };
    struct Case {
        const char* name;
        DWORD rop;
        COLORREF e0, e1;
    } cases[] = {
        {"SRCCOPY", SRCCOPY, s0, s1},
        {"SRCAND", SRCAND, s0 & d0, s1 & d1},
        {"SRCPAINT", SRCPAINT, s0 | d0, s1 | d1},
        {"SRCINVERT", SRCINVERT, s0 ^ d0, s1 ^ d1},
        {"MERGEPAINT", MERGEPAINT, inv(s0) | d0, inv(s1) | d1},
        {"NOTSRCCOPY", NOTSRCCOPY, inv(s0), inv(s1)},
        {"DSTINVERT", DSTINVERT, inv(d0), inv(d1)},
        {"PATCOPY", PATCOPY, pat, pat},
        {"BLACKNESS", BLACKNESS, 0, 0},
        {"WHITENESS", WHITENESS, 0xFFFFFF, 0xFFFFFF},
    };
    for (const Case& k : cases) {
        // Made anew for each operation, because the blit overwrites the destination.
        QImage src = Pair(s0, s1);
        QImage dst = Pair(d0, d1);
        CDC sdc(&src);
        CDC ddc(&dst);
        // Only PATCOPY uses the brush; it is selected in all cases so that the others are shown to
        // ignore it.
        ddc.SelectObject(CBrush(pat));
        EXPECT_TRUE(ddc.BitBlt(0, 0, 2, 1, &sdc, 0, 0, k.rop)) << k.name;
        EXPECT_EQ(At(dst, 0), k.e0) << k.name;
        EXPECT_EQ(At(dst, 1), k.e1) << k.name;
        // The operations are meant for the colour bits alone. Applied to the alpha byte as well,
        // SRCINVERT of two opaque pixels would leave 0.
        EXPECT_EQ(qAlpha(dst.pixel(0, 0)), 0xFF) << k.name;
    }
}

// Sharing the whole picture shows what a whole SRCCOPY shows and holds one
// picture; where that copy would differ (another size or format, a clip)
// nothing is shared, and drawing on either side afterwards leaves the other
// as it was.
TEST(GdiBlit, SharePictureOnlyWhereAWholeCopyIsTheSame)
{
    struct Case {
        const char* name;
        QSize size;
        QImage::Format format;
        bool clipped;
        bool shares;
    } cases[] = {
        {"same size and format", {2, 1}, QImage::Format_RGB32, false, true},
        {"narrower", {1, 1}, QImage::Format_RGB32, false, false},
        {"taller", {2, 2}, QImage::Format_RGB32, false, false},
        {"other format", {2, 1}, QImage::Format_ARGB32, false, false},
        {"clipped", {2, 1}, QImage::Format_RGB32, true, false},
    };
    for (const Case& k : cases) {
        QImage src = Pair(RGB(1, 2, 3), RGB(4, 5, 6));
        if (k.size != src.size())
            src = plat::MakeImage(k.size.width(), k.size.height(), RGB(1, 2, 3));
        if (k.format != src.format())
            src = src.convertToFormat(k.format);
        QImage dst = Pair(RGB(9, 9, 9), RGB(8, 8, 8));
        CDC sdc(&src), ddc(&dst);
        // With this clip a copy would change only the first pixel, while sharing would change
        // both.
        if (k.clipped)
            ddc.IntersectClipRect(0, 0, 1, 1);
        EXPECT_EQ(ddc.SharePicture(&sdc), k.shares ? TRUE : FALSE) << k.name;
        // Equal addresses mean one block of pixels held by both images; constBits is used because
        // bits would detach the image and make them differ.
        EXPECT_EQ(dst.constBits() == src.constBits(), k.shares) << k.name;
        if (!k.shares) {
            EXPECT_EQ(At(dst, 0), RGB(9, 9, 9)) << k.name;
            continue;
        }
        EXPECT_EQ(At(dst, 0), RGB(1, 2, 3));
        EXPECT_EQ(At(dst, 1), RGB(4, 5, 6));
        // Drawing has to give dst pixels of its own first, or the source would change with it.
        ddc.SetPixel(0, 0, RGB(7, 7, 7));
        EXPECT_EQ(At(dst, 0), RGB(7, 7, 7));
        EXPECT_EQ(At(src, 0), RGB(1, 2, 3));
    }
    QImage only = Pair(RGB(1, 1, 1), RGB(2, 2, 2));
    CDC self(&only);
    // Sharing with itself or with no source is refused.
    EXPECT_FALSE(self.SharePicture(&self));
    EXPECT_FALSE(self.SharePicture(nullptr));
}

TEST(GdiBlit, SourceOffsetsAndImageEdges)
{
    QImage src = Pair(RGB(1, 1, 1), RGB(2, 2, 2));
    QImage dst = plat::MakeImage(4, 1, RGB(9, 9, 9));
    CDC sdc(&src), ddc(&dst);
    // Asks for source columns 1 to 5, of which only 1 exists. It lands on column 2, and column 3
    // keeps its 9 instead of being filled with something made up.
    ddc.BitBlt(2, 0, 5, 1, &sdc, 1, 0, SRCCOPY);  // only one source pixel exists
    EXPECT_EQ(At(dst, 1), RGB(9, 9, 9));
    EXPECT_EQ(At(dst, 2), RGB(2, 2, 2));
    EXPECT_EQ(At(dst, 3), RGB(9, 9, 9));
    // An operation that reads a source fails without one, while DSTINVERT needs none: 255 - 9 is
    // 246.
    EXPECT_FALSE(ddc.BitBlt(0, 0, 2, 1, nullptr, 0, 0, SRCCOPY));
    EXPECT_TRUE(ddc.BitBlt(0, 0, 1, 1, nullptr, 0, 0, DSTINVERT));
    EXPECT_EQ(At(dst, 0), RGB(246, 246, 246));
}

TEST(GdiBlit, OverlappingCopyWithinOneImage)
{
    QImage img = plat::MakeImage(4, 1);
    for (int x = 0; x < 4; ++x)
        img.setPixel(x, 0, qRgb(x, x, x));
    CDC dc(&img);
    // Source and destination overlap by two pixels. Copying in place from the left would carry the
    // first 0 through the row; the right result is 0, 0, 1, 2.
    dc.BitBlt(1, 0, 3, 1, &dc, 0, 0, SRCCOPY);
    EXPECT_EQ(At(img, 1), RGB(0, 0, 0));
    EXPECT_EQ(At(img, 2), RGB(1, 1, 1));
    EXPECT_EQ(At(img, 3), RGB(2, 2, 2));
}

TEST(GdiBlit, MemoryDcDrawsIntoTheSelectedBitmap)
{
    CBitmap bmp;
    ASSERT_TRUE(bmp.CreateBitmap(3, 2));
    CDC mem;
    // Null, because no bitmap was selected before.
    EXPECT_EQ(mem.SelectObject(&bmp), nullptr);
    mem.FillSolidRect(RECT{0, 0, 3, 2}, RGB(7, 8, 9));
    EXPECT_EQ(At(*bmp.Image(), 2, 1), RGB(7, 8, 9));
    // The cast chooses among the SelectObject overloads. Deselecting gives back the bitmap and
    // returns the DC to its own picture, one pixel wide.
    EXPECT_EQ(mem.SelectObject(static_cast<CBitmap*>(nullptr)), &bmp);
    EXPECT_EQ(mem.Image().width(), 1);
}

TEST(GdiBlit, AConstBitmapIsCopiedFromInPlaceAndNotGivenBack)
{
    CBitmap bmp;
    ASSERT_TRUE(bmp.CreateBitmap(2, 1));
    bmp.Image()->setPixel(1, 0, qRgb(4, 5, 6));
    // The const reference picks the overload that selects a bitmap for reading only.
    const CBitmap& source = bmp;
    CBitmap other;
    ASSERT_TRUE(other.CreateBitmap(3, 1));
    CDC src;
    // Selected the ordinary way first, to show that the const selection after it also ends the
    // claim to give this one back.
    src.SelectObject(&other);
    src.SelectObject(&source);
    // A later change of the bitmap is what the DC reads: no copy was taken.
    bmp.Image()->setPixel(0, 0, qRgb(1, 2, 3));
    QImage dst = plat::MakeImage(2, 1);
    CDC ddc(&dst);
    ddc.BitBlt(0, 0, 2, 1, &src, 0, 0, SRCCOPY);
    EXPECT_EQ(At(dst, 0), RGB(1, 2, 3));
    EXPECT_EQ(At(dst, 1), RGB(4, 5, 6));
    // Selected only to copy from, it is no bitmap to give back or restore.
    EXPECT_EQ(src.SelectObject(static_cast<CBitmap*>(nullptr)), nullptr);
    EXPECT_EQ(src.Image().width(), 1);
    // An empty one leaves the DC its own picture.
    src.SelectObject(static_cast<const CBitmap*>(&other));
    const CBitmap empty;
    // The bitmap selected just before is 3 wide, so a width of 1 shows that it was dropped and not
    // kept.
    src.SelectObject(&empty);
    EXPECT_EQ(src.Image().width(), 1);
    EXPECT_EQ(src.SelectObject(static_cast<CBitmap*>(nullptr)), nullptr);
}

TEST(GdiBlit, TransparentBlitSkipsMagenta)
{
    // Full red and blue without green is the key colour: that pixel is left out and the blue below
    // stays.
    QImage src = Pair(RGB(255, 0, 255), RGB(255, 0, 0));
    QImage dst = Pair(RGB(0, 0, 255), RGB(0, 0, 255));
    CDC sdc(&src), ddc(&dst);
    EXPECT_TRUE(ddc.TransparentBlit(0, 0, 2, 1, &sdc, 0, 0));
    EXPECT_EQ(At(dst, 0), RGB(0, 0, 255));
    EXPECT_EQ(At(dst, 1), RGB(255, 0, 0));
}

TEST(GdiBlit, MaskedBlitTakesTheSourceWhereTheMaskIsWhite)
{
    QImage src = Pair(RGB(10, 20, 30), RGB(40, 50, 60));
    QImage mask = Pair(RGB(255, 255, 255), RGB(0, 0, 0));
    QImage dst = Pair(RGB(1, 2, 3), RGB(4, 5, 6));
    CDC sdc(&src), mdc(&mask), ddc(&dst);
    EXPECT_TRUE(ddc.MaskedBlit(0, 0, 2, 1, &sdc, 0, 0, &mdc, 0, 0));
    EXPECT_EQ(At(dst, 0), RGB(10, 20, 30));
    EXPECT_EQ(At(dst, 1), RGB(4, 5, 6));
}

TEST(GdiBlit, StretchDibitsCountsSourceRowsFromTheBottom)
{
    // Bottom-up 2 x 2: stored row 0 is the bottom of the picture.
    BITMAPINFOHEADER h;
    h.biSize = 40;
    h.biWidth = 2;
    h.biHeight = 2;
    h.biPlanes = 1;
    h.biBitCount = 32;
    // Each value is one pixel with blue in its lowest byte, so the pixels can be told apart by
    // that byte alone.
    const uint32_t bits[4] = {0x000001, 0x000002, 0x000003, 0x000004};  // A B / C D
    QImage dst = plat::MakeImage(2, 2);
    CDC dc(&dst);
    // The result is the number of rows copied.
    EXPECT_EQ(dc.StretchDIBits(0, 0, 2, 2, 0, 0, 2, 2, bits, &h, DIB_RGB_COLORS, SRCCOPY), 2);
    EXPECT_EQ(dst.pixel(0, 0) & 0xFFFFFF, 0x03u);
    EXPECT_EQ(dst.pixel(1, 0) & 0xFFFFFF, 0x04u);
    EXPECT_EQ(dst.pixel(0, 1) & 0xFFFFFF, 0x01u);
    // ySrc 1 with one row is the top row of the picture.
    QImage one = plat::MakeImage(2, 1);
    CDC odc(&one);
    // Row 1 counted from the bottom is the second stored row, which begins with 3.
    odc.StretchDIBits(0, 0, 2, 1, 0, 1, 2, 1, bits, &h, DIB_RGB_COLORS, SRCCOPY);
    EXPECT_EQ(one.pixel(0, 0) & 0xFFFFFF, 0x03u);
    // A bits block too short for the rows is not read past its end.
    QImage part = plat::MakeImage(2, 2, RGB(9, 9, 9));
    CDC pdc(&part);
    // The last argument is the size of bits in bytes. 8 bytes hold one row of two 32-bit pixels,
    // the bottom one, so the top row keeps its 9s.
    pdc.StretchDIBits(0, 0, 2, 2, 0, 0, 2, 2, bits, &h, DIB_RGB_COLORS, SRCCOPY, 8);
    EXPECT_EQ(part.pixel(0, 1) & 0xFFFFFF, 0x01u);
    EXPECT_EQ(plat::FromQRgb(part.pixel(0, 0)), RGB(9, 9, 9));
}

TEST(GdiBlit, StretchDibitsWithAColourTable)
{
    // The colours must lie right behind the header, because the call is given only the header's
    // address and finds the table from there.
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD colours[2];
    } info;
    info.h.biSize = 40;
    info.h.biWidth = 3;
    info.h.biHeight = 1;
    info.h.biPlanes = 1;
    info.h.biBitCount = 8;
    info.h.biClrUsed = 2;
    // RGBQUAD starts with blue, so this entry is red and the next one blue.
    info.colours[0] = RGBQUAD{0, 0, 255, 0};
    info.colours[1] = RGBQUAD{255, 0, 0, 0};
    // Three one-byte pixels and a filler, as DIB rows are padded to a multiple of 4 bytes. Index 1
    // comes first, so the first pixel is blue.
    const uint8_t bits[4] = {1, 0, 1, 0};
    QImage dst = plat::MakeImage(3, 1);
    CDC dc(&dst);
    dc.StretchDIBits(0, 0, 3, 1, 0, 0, 3, 1, bits, &info.h, DIB_RGB_COLORS, SRCCOPY);
    EXPECT_EQ(At(dst, 0), RGB(0, 0, 255));
    EXPECT_EQ(At(dst, 1), RGB(255, 0, 0));
}

// Builds a DIB as one block. Pixels must come already padded to 4 bytes a row, bottom row first.
// Colours are written lowest byte first, which is blue, so 0x0000FF is blue. clrUsed 0 means the
// full table for the depth; the header takes it unchecked, so a test can claim a count that the
// table does not have.
std::vector<uint8_t> PackedDib(int w, int h, int bits, const std::vector<uint32_t>& colours,
                               const std::vector<uint8_t>& pixels, uint32_t clrUsed = 0)
{
    std::vector<uint8_t> out(40);
    BITMAPINFOHEADER hdr;
    hdr.biSize = 40;
    hdr.biWidth = w;
    hdr.biHeight = h;
    hdr.biPlanes = 1;
    hdr.biBitCount = static_cast<WORD>(bits);
    hdr.biClrUsed = clrUsed;
    std::memcpy(out.data(), &hdr, 40);
    for (uint32_t c : colours)
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<uint8_t>(c >> (8 * i)));
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

TEST(GdiDib, PackedBitmapsOfEachDepth)
{
    // 1 bit, 3 x 2: bottom row 101, top row 010.
    auto one = PackedDib(3, 2, 1, {0x000000, 0xFFFFFF}, {0xA0, 0, 0, 0, 0x40, 0, 0, 0});
    // The highest bit is the leftmost pixel: 0xA0 begins with 101 and 0x40 with 010. Each row
    // fills 4 bytes.
    QImage a = plat::PackedDibToImage(one.data(), one.size());
    ASSERT_FALSE(a.isNull());
    EXPECT_EQ(At(a, 0, 1), RGB(255, 255, 255));
    EXPECT_EQ(At(a, 1, 1), RGB(0, 0, 0));
    EXPECT_EQ(At(a, 1, 0), RGB(255, 255, 255));
    EXPECT_EQ(a.dotsPerMeterX(), 3780);
    // 24 bit, 1 x 1: blue, green, red bytes.
    auto rgb = PackedDib(1, 1, 24, {}, {0x30, 0x20, 0x10, 0});
    QImage b = plat::PackedDibToImage(rgb.data(), rgb.size());
    ASSERT_FALSE(b.isNull());
    EXPECT_EQ(At(b, 0, 0), RGB(0x10, 0x20, 0x30));
    // 4 bit with two colours used.
    auto four = PackedDib(2, 1, 4, {0x0000FF, 0x00FF00}, {0x10, 0, 0, 0}, 2);
    // The high half of the byte is the left pixel, so 0x10 is index 1, green, then index 0, blue.
    // With two colours used the pixels start at byte 48, not after a table of 16.
    QImage c = plat::PackedDibToImage(four.data(), four.size());
    ASSERT_FALSE(c.isNull());
    EXPECT_EQ(At(c, 0, 0), RGB(0, 255, 0));
    EXPECT_EQ(At(c, 1, 0), RGB(0, 0, 255));
}

// The V4 and V5 headers that newer programs write read as their first 40
// bytes say; the colour space after them is passed over.
TEST(GdiDib, VersionFourAndFiveHeadersReadAsTheirFirstFortyBytes)
{
    for (const uint32_t headerSize : {108u, 124u}) {
        SCOPED_TRACE(headerSize);
        std::vector<uint8_t> dib = PackedDib(1, 1, 24, {}, {0x30, 0x20, 0x10, 0});
        // Overwrites biSize, the first field, so the block now claims the longer header.
        std::memcpy(dib.data(), &headerSize, 4);
        // Adds the 68 or 84 bytes that the longer header has beyond 40. A reader that skipped only
        // 40 would take the 0xEE filler for the pixel.
        dib.insert(dib.begin() + 40, headerSize - 40, 0xEE);
        const QImage image = plat::PackedDibToImage(dib.data(), dib.size());
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(At(image, 0, 0), RGB(0x10, 0x20, 0x30));
    }
}

TEST(GdiDib, LyingOrShortBlocksAreRefused)
{
    // The smallest complete block: 40 bytes of header, 256 colours of 4 bytes, and two rows of 3
    // pixels padded to 4, together 1072.
    auto good = PackedDib(3, 2, 8, std::vector<uint32_t>(256, 0), std::vector<uint8_t>(8, 0));
    ASSERT_FALSE(plat::PackedDibToImage(good.data(), good.size()).isNull());
    // The cuts run from 0 to 1067 and fall before the header, within the colour table and within
    // the pixels. The single byte missing below tests the exact end.
    for (size_t cut = 0; cut < good.size(); cut += 97)
        EXPECT_TRUE(plat::PackedDibToImage(good.data(), cut).isNull()) << cut;
    EXPECT_TRUE(plat::PackedDibToImage(good.data(), good.size() - 1).isNull());
    // 8 bits can tell 256 colours apart, not 300. The 4000 bytes would be enough for such a table,
    // so the refusal is due to the count and not to the size.
    auto many = PackedDib(1, 1, 8, {}, std::vector<uint8_t>(4000, 0), 300);
    EXPECT_TRUE(plat::PackedDibToImage(many.data(), many.size()).isNull());
    // One row would take 12500 bytes and the picture 1.25 billion, against the 16 given; the size
    // must be worked out without overflow to notice.
    auto huge = PackedDib(100000, 100000, 1, {0, 0}, std::vector<uint8_t>(16, 0));
    EXPECT_TRUE(plat::PackedDibToImage(huge.data(), huge.size()).isNull());
    // No DIB has 7 bits a pixel.
    auto depth = PackedDib(1, 1, 7, {}, std::vector<uint8_t>(16, 0));
    EXPECT_TRUE(plat::PackedDibToImage(depth.data(), depth.size()).isNull());
    EXPECT_TRUE(plat::PackedDibToImage(nullptr, 0).isNull());
}

TEST(GdiDib, ShippedSymbolStripLoads)
{
    const QImage strip = plat::LoadBitmap(119);
    ASSERT_FALSE(strip.isNull());
    EXPECT_EQ(strip.size(), QSize(253, 11));
    EXPECT_EQ(strip.format(), QImage::Format_RGB32);
    EXPECT_EQ(At(strip, 0, 0), RGB(255, 0, 255));  // the key colour around cell 0
    CBitmap bmp;
    EXPECT_TRUE(bmp.LoadBitmap(119));
    EXPECT_EQ(bmp.GetSize().cx, 253);
    // Loads share one decoding, and drawing on one leaves the others and
    // later loads as the resource is.
    EXPECT_EQ(bmp.Image()->constBits(), strip.constBits());
    {
        // The block ends the DC, and with it the selection, before the bitmap is read again.
        CDC dc;
        dc.SelectObject(&bmp);
        dc.FillSolidRect(RECT{0, 0, 5, 5}, RGB(1, 2, 3));
    }
    EXPECT_EQ(At(*bmp.Image(), 0, 0), RGB(1, 2, 3));
    EXPECT_EQ(At(strip, 0, 0), RGB(255, 0, 255));
    // A new load after the drawing still shows the key colour, so the shared decoding itself was
    // not drawn on.
    EXPECT_EQ(At(plat::LoadBitmap(119), 0, 0), RGB(255, 0, 255));
}

TEST(GdiDib, MissingBitmapResourceIsAFailedLoad)
{
    EXPECT_TRUE(plat::LoadBitmap(-12345).isNull());
    CBitmap bmp;
    // A failed load is told by the result and leaves the bitmap empty.
    EXPECT_FALSE(bmp.LoadBitmap(-12345));
    EXPECT_TRUE(bmp.IsNull());
}

}  // namespace
