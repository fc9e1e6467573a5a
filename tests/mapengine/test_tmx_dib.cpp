/*
 * Tests how CTmxDIB loads, creates, keeps and draws device-independent bitmaps, both from whole
 * .bmp files and from packed bitmaps without the file header. Bitmaps are built byte by byte from
 * a small description, which a test alters before turning it into bytes. The file tests write
 * those bytes to disk and load them through CFile, while the packed tests pass a pointer past the
 * 14-byte file header. Refused input is checked twice over: the call must return false, and the
 * object must still hold what it held before. Create with a too large size is the exception, as it
 * leaves the object empty.
 */
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QImage>
#include <gtest/gtest.h>

#include "mapengine/draw/TmxDIB.h"
#include "platform/base/archive.h"
#include "platform/base/files.h"
#include "platform/ui/gdi/convert.h"
#include "platform/ui/gdi/dc.h"
#include "platform/ui/gdi/dib.h"
#include "tests/support/ArchiveBytes.h"
#include "tests/support/ScopedXdgDirs.h"

namespace {

// The parts of a .bmp file; the file header's sizes follow from them
// unless a test sets them.
struct Bmp {
    std::string type = "BM";
    uint32_t headerSize = 40;
    int32_t width = 2;
    int32_t height = 2;
    uint16_t bpp = 24;
    uint32_t compression = 0;
    uint32_t sizeImage = 0;
    uint32_t clrUsed = 0;
    std::vector<uint8_t> table;  // colour entries or masks, as stored
    std::vector<uint8_t> bits;
    // Both fields are 64 bits wide so that -1 can mean "derive it" while every 32-bit value,
    // 0xFFFFFFFF included, can still be written to the file.
    int64_t fileSize = -1;       // bfSize
    int64_t offBits = -1;        // bfOffBits

    // Lays out file header, info header, table and pixel rows in that order. For the plain 2 x 2
    // picture the offset comes to 14 + 40 + 0 = 54 and the size to 54 + 16 = 70. A size set by a
    // test changes only the stored number, not the bytes that follow.
    std::vector<uint8_t> Bytes() const
    {
        ArchiveBytes info;
        // The 12-byte core header stores width and height in 16 bits and has no fields for
        // compression, image size or colour count, so those members are ignored here.
        if (headerSize == 12) {
            info.u32(12).u16(uint16_t(width)).u16(uint16_t(height)).u16(1).u16(bpp);
        } else {
            info.u32(headerSize).i32(width).i32(height).u16(1).u16(bpp).u32(compression).u32(sizeImage);
            info.i32(3780).i32(3780).u32(clrUsed).u32(0);
            // Longer headers are padded with zeros to their stated length, so the table and the
            // rows still start where the offset says.
            for (uint32_t i = 40; i < headerSize; ++i)
                info.u8(0);
        }
        const uint32_t off = offBits >= 0 ? uint32_t(offBits) : uint32_t(14 + info.size() + table.size());
        const uint32_t size = fileSize >= 0 ? uint32_t(fileSize) : uint32_t(off + bits.size());
        ArchiveBytes file;
        file.raw(type.substr(0, 2)).u32(size).u16(0).u16(0).u32(off);
        file.raw(info.bytes()).raw(table).raw(bits);
        return file.bytes();
    }
};

// 2 x 2, 24 bits: bottom row blue, green; top row red, white.
Bmp TwoByTwo()
{
    Bmp b;
    // Each row is 2 x 3 = 6 bytes of blue, green, red, plus two zero bytes to reach a multiple of
    // four.
    b.bits = {255, 0, 0, 0, 255, 0, 0, 0, 0, 0, 255, 255, 255, 255, 0, 0};
    return b;
}

// 3 x 2, 4 bits, core header with 16 three-byte entries.
Bmp CoreFourBit()
{
    Bmp b;
    b.headerSize = 12;
    b.width = 3;
    b.bpp = 4;
    for (int i = 0; i < 16; ++i) {
        b.table.push_back(uint8_t(i));        // blue
        b.table.push_back(uint8_t(16 * i));   // green
        b.table.push_back(uint8_t(255 - i));  // red
    }
    // Two pixels share a byte, the left one in the high half. The bottom row holds indices 0, 1, 2
    // and the top row 15, 14, 13; each takes two bytes and is padded to four.
    b.bits = {0x01, 0x20, 0, 0, 0xFE, 0xD0, 0, 0};
    return b;
}

// Compares size, pixel bytes and all 256 colours. The reserved byte of a colour and the other
// header fields are not compared.
bool SameImage(const CTmxDIB& a, const CTmxDIB& b)
{
    return a.GetWidth() == b.GetWidth() && a.GetHeight() == b.GetHeight() && a.GetBits() == b.GetBits() &&
           std::equal(a.GetColours(), a.GetColours() + 256, b.GetColours(), [](const RGBQUAD& x, const RGBQUAD& y) {
               return x.rgbBlue == y.rgbBlue && x.rgbGreen == y.rgbGreen && x.rgbRed == y.rgbRed;
           });
}

// Drops the alpha byte, so results compare directly with 0xRRGGBB constants.
QRgb Rgb(const QImage& img, int x, int y) { return img.pixel(x, y) & 0xFFFFFF; }

class TmxDIBFile : public ::testing::Test {
protected:
    // Writes junk bytes, then the bitmap, and reads it from there.
    BOOL ReadBytes(CTmxDIB& dib, const std::vector<uint8_t>& bytes, size_t at = 0, uint64_t* endPos = nullptr)
    {
        // The counter gives each call its own file, so a test can read several bitmaps without
        // overwriting an earlier one.
        const std::string path = m_dirs.Root() + "/picture" + std::to_string(m_count++) + ".bmp";
        std::vector<uint8_t> content(at, 0x5A);
        content.insert(content.end(), bytes.begin(), bytes.end());
        {
            // The writer is closed and gone before the same path is opened for reading, so the
            // reader sees the complete content.
            CFile out(path, CFile::modeCreate | CFile::modeWrite);
            out.Write(content.data(), content.size());
            out.Close();
        }
        CFile in(path, CFile::modeRead);
        in.Seek(int64_t(at), CFile::begin);
        const BOOL ok = dib.Read(&in);
        // The position is reported after a refused read too, which shows how far the reader got.
        if (endPos)
            *endPos = in.GetPosition();
        return ok;
    }

    testsupport::ScopedXdgDirs m_dirs;
    int m_count = 0;
};

}  // namespace

TEST(TmxDIB, NewObjectIsBlack16x16WithGreyTable)
{
    CTmxDIB dib;
    EXPECT_EQ(dib.GetWidth(), 16);
    EXPECT_EQ(dib.GetHeight(), 16);
    const BITMAPINFOHEADER* h = dib.GetHeader();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->biSize, 40u);
    EXPECT_EQ(h->biPlanes, 1);
    EXPECT_EQ(h->biBitCount, 8);
    // The fields are joined with OR, so the result is zero only if all four are zero.
    EXPECT_EQ(h->biCompression | h->biSizeImage | h->biClrUsed | h->biClrImportant, 0u);
    EXPECT_EQ(dib.GetBits(), std::vector<uint8_t>(16 * 16, 0));
    for (int i = 0; i < 256; ++i) {
        const RGBQUAD& c = dib.GetColours()[i];
        EXPECT_TRUE(c.rgbBlue == i && c.rgbGreen == i && c.rgbRed == i && c.rgbReserved == 0) << i;
    }
}

TEST(TmxDIB, CreateRoundsRowsUpToFourBytes)
{
    struct {
        int w, h;
        // One byte a pixel: a row of 5 takes 8 bytes, so two rows take 16, while a row of 4 needs
        // no padding.
        size_t bytes;
    } cases[] = {{5, 2, 16}, {1, 1, 4}, {4, 3, 12}, {7, 1, 8}};
    for (const auto& c : cases) {
        CTmxDIB dib;
        ASSERT_TRUE(dib.Create(c.w, c.h));
        EXPECT_EQ(dib.GetWidth(), c.w);
        EXPECT_EQ(dib.GetHeight(), c.h);
        EXPECT_EQ(dib.GetBits().size(), c.bytes) << c.w << "x" << c.h;
    }
}

TEST(TmxDIB, CreateRefusesEmptySizesAndFreesOnAllocationFailure)
{
    CTmxDIB dib;
    ASSERT_TRUE(dib.Create(5, 2));
    EXPECT_FALSE(dib.Create(0, 3));
    EXPECT_FALSE(dib.Create(3, -1));
    EXPECT_EQ(dib.GetWidth(), 5);  // a size below 1 keeps the image

    // Past the image limits nothing is allocated: the image is freed.
    const struct {
        // The first pair has a product of 2^60, whose low 32 bits are zero, so a product cut to 32
        // bits would look harmless. The next two exceed one side by a single pixel. The last keeps
        // both sides within bounds but has 16384 pixels too many in total.
        int w, h;
    } tooLarge[] = {{1 << 30, 1 << 30}, {16385, 1}, {1, 16385}, {16384, 4097}};
    for (const auto& c : tooLarge) {
        // A fresh image each round makes the empty state below the result of this refusal and not
        // of an earlier one.
        ASSERT_TRUE(dib.Create(5, 2));
        EXPECT_FALSE(dib.Create(c.w, c.h)) << c.w << "x" << c.h;
        EXPECT_TRUE(dib.IsEmpty());
    }
    EXPECT_TRUE(dib.Create(16384, 4096));  // 64 M pixels, the largest allowed
    EXPECT_FALSE(dib.Create(1 << 30, 1 << 30));
    EXPECT_EQ(dib.GetWidth(), 0);
    QImage img = plat::MakeImage(2, 2);
    CDC dc(&img);
    // Drawing an object without an image is allowed and reports zero rows.
    EXPECT_EQ(dib.Draw(&dc, 0, 0), 0);
}

TEST(TmxDIB, SerialisableClassThatStoresNothing)
{
    EXPECT_EQ(RUNTIME_CLASS(CTmxDIB)->m_wSchema, 0);
    std::unique_ptr<CObject> made(RUNTIME_CLASS(CTmxDIB)->CreateObject());
    // The kind is checked before the static_cast below relies on it.
    ASSERT_TRUE(made && made->IsKindOf(RUNTIME_CLASS(CTmxDIB)));
    EXPECT_EQ(static_cast<CTmxDIB*>(made.get())->GetWidth(), 16);
    CArchive ar;
    made->Serialize(ar);
    EXPECT_TRUE(ar.GetBuffer().empty());
}

TEST(TmxDIB, DrawsBottomUpWithTheRasterOperation)
{
    const std::vector<uint8_t> file = TwoByTwo().Bytes();
    CTmxDIB dib;
    // A packed bitmap is the file without its 14-byte file header.
    ASSERT_TRUE(dib.LoadPackedDib(file.data() + 14, file.size() - 14));
    QImage img = plat::MakeImage(4, 4, RGB(0, 0, 0));
    CDC dc(&img);
    // The result is the number of rows drawn. The 4 x 4 target leaves a border around the picture,
    // so a pixel drawn outside it would show.
    EXPECT_EQ(dib.Draw(&dc, 1, 1), 2);
    EXPECT_EQ(Rgb(img, 1, 1), 0xFF0000u);  // top row: red, white
    EXPECT_EQ(Rgb(img, 2, 1), 0xFFFFFFu);
    EXPECT_EQ(Rgb(img, 1, 2), 0x0000FFu);  // bottom row: blue, green
    EXPECT_EQ(Rgb(img, 2, 2), 0x00FF00u);
    EXPECT_EQ(Rgb(img, 0, 0), 0u);
    EXPECT_EQ(Rgb(img, 3, 3), 0u);

    // The bottom-right pixel, inverted onto white; nothing else changes.
    QImage white = plat::MakeImage(2, 2, RGB(255, 255, 255));
    CDC wdc(&white);
    // The source row counts from the bottom, so column 1, row 0 is the green pixel. Inverting
    // white with it gives 0xFFFFFF ^ 0x00FF00 = 0xFF00FF.
    EXPECT_EQ(dib.Draw(&wdc, 0, 0, 1, 1, 1, 0, SRCINVERT), 1);
    EXPECT_EQ(Rgb(white, 0, 0), 0xFF00FFu);
    EXPECT_EQ(Rgb(white, 1, 0), 0xFFFFFFu);
    EXPECT_EQ(Rgb(white, 0, 1), 0xFFFFFFu);
}

TEST_F(TmxDIBFile, ReadsA24BitFileWithoutColourTable)
{
    CTmxDIB dib;
    Bmp b = TwoByTwo();
    b.bits.resize(20, 0x77);  // bfSize - bfOffBits is read, even past the rows
    ASSERT_TRUE(ReadBytes(dib, b.Bytes()));
    EXPECT_EQ(dib.GetWidth(), 2);
    EXPECT_EQ(dib.GetHeight(), 2);
    EXPECT_EQ(dib.GetHeader()->biBitCount, 24);
    EXPECT_EQ(dib.GetBits(), b.bits);
    // A file without a table leaves all colours zero; the grey ramp of the new object must not
    // survive.
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(dib.GetColours()[i].rgbRed | dib.GetColours()[i].rgbGreen | dib.GetColours()[i].rgbBlue, 0);
}

TEST_F(TmxDIBFile, ReadsCoreHeadersIntoInfoHeaders)
{
    CTmxDIB dib;
    const Bmp b = CoreFourBit();
    ASSERT_TRUE(ReadBytes(dib, b.Bytes()));
    const BITMAPINFOHEADER* h = dib.GetHeader();
    EXPECT_EQ(h->biSize, 40u);
    EXPECT_EQ(h->biWidth, 3);
    EXPECT_EQ(h->biHeight, 2);
    EXPECT_EQ(h->biPlanes, 1);
    EXPECT_EQ(h->biBitCount, 4);
    EXPECT_EQ(h->biCompression | h->biSizeImage | h->biClrUsed, 0u);
    for (int i = 0; i < 16; ++i) {
        const RGBQUAD& c = dib.GetColours()[i];
        EXPECT_EQ(c.rgbBlue, i);
        EXPECT_EQ(c.rgbGreen, 16 * i);
        EXPECT_EQ(c.rgbRed, 255 - i);
        EXPECT_EQ(c.rgbReserved, 0);
    }
    // Entries beyond the 16 in the file are cleared; the ramp of a new object would have 16 here.
    EXPECT_EQ(dib.GetColours()[16].rgbRed, 0);
    EXPECT_EQ(dib.GetBits(), b.bits);

    // A whole core-header file can be shorter than an info header.
    Bmp tiny;
    tiny.headerSize = 12;
    tiny.width = 1;
    tiny.height = 1;
    tiny.bpp = 1;
    tiny.table = {0, 0, 0, 255, 255, 255};
    tiny.bits = {0x80, 0, 0, 0};
    // The file has 14 + 12 + 6 + 4 = 36 bytes, so a reader that insisted on 14 + 40 bytes at the
    // start would refuse it.
    ASSERT_LT(tiny.Bytes().size(), 54u);
    ASSERT_TRUE(ReadBytes(dib, tiny.Bytes()));
    EXPECT_EQ(dib.GetWidth(), 1);
    QImage img = plat::MakeImage(1, 1);
    CDC dc(&img);
    dib.Draw(&dc, 0, 0);
    // The top bit of 0x80 is the leftmost pixel, so it selects entry 1, white.
    EXPECT_EQ(Rgb(img, 0, 0), 0xFFFFFFu);
}

TEST_F(TmxDIBFile, ReadsFromTheFilesPositionAndHonoursColourCount)
{
    CTmxDIB dib;
    Bmp b;
    b.width = 2;
    b.height = 1;
    b.bpp = 8;
    b.clrUsed = 2;
    b.table = {10, 20, 30, 0, 40, 50, 60, 0};
    b.bits = {1, 0, 0, 0};
    // The stored offset of 62 counts from the start of the bitmap, so after seven junk bytes the
    // rows begin at 69 in the file.
    ASSERT_TRUE(ReadBytes(dib, b.Bytes(), 7));
    EXPECT_EQ(dib.GetColours()[1].rgbRed, 60);
    EXPECT_EQ(dib.GetColours()[2].rgbRed, 0);  // only two entries read
    EXPECT_EQ(dib.GetBits(), b.bits);
    QImage img = plat::MakeImage(2, 1);
    CDC dc(&img);
    dib.Draw(&dc, 0, 0);
    // Index 1 selects the second entry, stored as blue 40, green 50, red 60.
    EXPECT_EQ(Rgb(img, 0, 0), qRgb(60, 50, 40) & 0xFFFFFFu);
    EXPECT_EQ(Rgb(img, 1, 0), qRgb(30, 20, 10) & 0xFFFFFFu);
}

TEST_F(TmxDIBFile, ReadsBitFieldMasks)
{
    // 16 bits, 5-6-5: red, green, blue and black.
    CTmxDIB dib;
    Bmp b;
    b.height = 1;
    b.width = 4;
    b.bpp = 16;
    b.compression = BI_BITFIELDS;
    ArchiveBytes masks;
    masks.u32(0xF800).u32(0x07E0).u32(0x001F);
    b.table = masks.bytes();
    // Pixels are little-endian 16-bit values: 0x00, 0xF8 is 0xF800, which fills the red mask.
    b.bits = {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0x00, 0x00};
    ASSERT_TRUE(ReadBytes(dib, b.Bytes()));
    // The three masks are kept as raw bytes at the start of the colour array, in the place of
    // colours.
    const auto* m = reinterpret_cast<const uint8_t*>(dib.GetColours());
    EXPECT_EQ(std::vector<uint8_t>(m, m + 12), masks.bytes());
    // The background is not black, so the black fourth pixel proves that it was drawn.
    QImage img = plat::MakeImage(4, 1, RGB(9, 9, 9));
    CDC dc(&img);
    dib.Draw(&dc, 0, 0);
    EXPECT_EQ(Rgb(img, 0, 0), 0xFF0000u);
    EXPECT_EQ(Rgb(img, 1, 0), 0x00FF00u);
    EXPECT_EQ(Rgb(img, 2, 0), 0x0000FFu);
    EXPECT_EQ(Rgb(img, 3, 0), 0u);
}

TEST_F(TmxDIBFile, FileBeginningBAIsRefusedAfterItsFileHeader)
{
    CTmxDIB dib;
    Bmp b = TwoByTwo();
    b.type = "BA";
    uint64_t end = 0;
    EXPECT_FALSE(ReadBytes(dib, b.Bytes(), 3, &end));
    // The 14-byte file header is consumed before the type is judged, which leaves the position at
    // 3 + 14 = 17.
    EXPECT_EQ(end, 3u + 14u);
    EXPECT_EQ(dib.GetWidth(), 16);
}

TEST_F(TmxDIBFile, HostileHeadersAreRefusedAndKeepTheOldImage)
{
    struct Case {
        const char* what;
        std::function<void(Bmp&)> spoil;
    };
    // Each case spoils one aspect of a good 2 x 2 file. A size of 54 + 15 leaves one byte too few
    // for the 16 bytes of rows, and INT32_MIN has no positive counterpart in 32 bits. The short
    // table has 100 bytes where 256 entries need 1024, while its 8 bytes of rows are enough.
    const Case cases[] = {
        {"257 colours", [](Bmp& b) { b.bpp = 8; b.clrUsed = 257; b.table.assign(257 * 4, 1); }},
        {"4 billion colours", [](Bmp& b) { b.bpp = 8; b.clrUsed = 0xFFFFFFFF; }},
        {"bfSize below bfOffBits", [](Bmp& b) { b.fileSize = 40; }},
        {"rows short of width x height", [](Bmp& b) { b.fileSize = 54 + 15; }},
        {"bfSize past the end", [](Bmp& b) { b.fileSize = 0xFFFFFFFF; }},
        {"bfOffBits past the end", [](Bmp& b) { b.offBits = 0x7FFFFFF0; b.fileSize = 0x7FFFFFFF; }},
        {"absurd size", [](Bmp& b) { b.width = 0x7FFFFFFF; b.height = 0x7FFFFFFF; }},
        {"absurd top-down size", [](Bmp& b) { b.width = 0x7FFFFFFF; b.height = INT32_MIN; }},
        {"zero width", [](Bmp& b) { b.width = 0; }},
        {"negative width", [](Bmp& b) { b.width = -2; }},
        {"zero height", [](Bmp& b) { b.height = 0; }},
        {"bit count 0", [](Bmp& b) { b.bpp = 0; }},
        {"bit count 7", [](Bmp& b) { b.bpp = 7; }},
        {"108-byte header", [](Bmp& b) { b.headerSize = 108; }},
        {"124-byte header", [](Bmp& b) { b.headerSize = 124; }},
        {"64-byte header", [](Bmp& b) { b.headerSize = 64; }},
        {"8 bits, table cut short", [](Bmp& b) { b.bpp = 8; b.table.assign(100, 1); b.bits.assign(8, 0); }},
    };
    for (const Case& c : cases) {
        CTmxDIB dib;
        // The old image differs from the spoiled one in width, table and rows, so a partly applied
        // read would show in the comparison.
        ASSERT_TRUE(ReadBytes(dib, CoreFourBit().Bytes()));
        CTmxDIB before;
        ASSERT_TRUE(ReadBytes(before, CoreFourBit().Bytes()));
        Bmp b = TwoByTwo();
        c.spoil(b);
        EXPECT_FALSE(ReadBytes(dib, b.Bytes())) << c.what;
        EXPECT_TRUE(SameImage(dib, before)) << c.what;
    }
}

TEST_F(TmxDIBFile, EveryTruncationIsRefused)
{
    const std::vector<std::vector<uint8_t>> files = {TwoByTwo().Bytes(), CoreFourBit().Bytes()};
    for (const auto& whole : files) {
        // Cuts at every length from 0 to one byte short. The stored size still names the full
        // length, so even a missing padding byte at the end is refused.
        for (size_t cut = 0; cut < whole.size(); ++cut) {
            CTmxDIB dib;
            EXPECT_FALSE(ReadBytes(dib, std::vector<uint8_t>(whole.begin(), whole.begin() + cut))) << cut;
            EXPECT_EQ(dib.GetWidth(), 16);
        }
        CTmxDIB dib;
        // The uncut bytes load, which ties the refusals above to the cut alone.
        EXPECT_TRUE(ReadBytes(dib, whole));
    }
}

TEST(TmxDIB, LoadsTheSymbolStripResource)
{
    CTmxDIB dib;
    ASSERT_TRUE(dib.LoadResource(119));
    EXPECT_EQ(dib.GetWidth(), 253);
    EXPECT_EQ(dib.GetHeight(), 11);
    const QImage expected = plat::LoadBitmap(119);
    ASSERT_FALSE(expected.isNull());
    // A pixel that Draw left alone would keep this background colour.
    QImage img = plat::MakeImage(253, 11, RGB(1, 2, 3));
    CDC dc(&img);
    EXPECT_EQ(dib.Draw(&dc, 0, 0), 11);
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 253; ++x)
            ASSERT_EQ(Rgb(img, x, y), expected.pixel(x, y) & 0xFFFFFF) << x << "," << y;

    // An unknown resource is refused and the strip loaded before stays.
    EXPECT_FALSE(dib.LoadResource(987654));
    EXPECT_EQ(dib.GetWidth(), 253);
}

TEST(TmxDIB, RefusesMalformedPackedBitmaps)
{
    const std::vector<uint8_t> file = TwoByTwo().Bytes();
    const std::vector<uint8_t> good(file.begin() + 14, file.end());
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> spoil;
    };
    // Writes a value in little-endian order, so 300 is stored as 0x2C, 0x01, 0, 0.
    auto put32 = [](std::vector<uint8_t>& v, size_t at, uint32_t x) {
        for (int i = 0; i < 4; ++i)
            v[at + i] = uint8_t(x >> (8 * i));
    };
    // The good bitmap has a 40-byte header and 16 bytes of rows. Offset 20 is the image size,
    // where 17 runs past the end and 15 is less than the rows need; offset 32 is the colour count
    // and offset 0 the header size. A core header is refused here although Read accepts it.
    const Case cases[] = {
        {"short", [](std::vector<uint8_t>& v) { v.resize(39); }},
        {"rows cut", [](std::vector<uint8_t>& v) { v.resize(v.size() - 1); }},
        {"image size past the end", [&](std::vector<uint8_t>& v) { put32(v, 20, 17); }},
        {"image size short of the rows", [&](std::vector<uint8_t>& v) { put32(v, 20, 15); }},
        {"300 colours", [&](std::vector<uint8_t>& v) { put32(v, 32, 300); }},
        {"core header", [&](std::vector<uint8_t>& v) { put32(v, 0, 12); }},
    };
    for (const Case& c : cases) {
        CTmxDIB dib;
        std::vector<uint8_t> bytes = good;
        c.spoil(bytes);
        EXPECT_FALSE(dib.LoadPackedDib(bytes.data(), bytes.size())) << c.what;
        EXPECT_EQ(dib.GetWidth(), 16) << c.what;
    }
    CTmxDIB dib;
    EXPECT_TRUE(dib.LoadPackedDib(good.data(), good.size()));
    // The image size in the header is 0, so the 16 bytes follow from two rows of 8.
    EXPECT_EQ(dib.GetBits().size(), 16u);
}
