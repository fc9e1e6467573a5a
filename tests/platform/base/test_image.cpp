#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>
#include <zlib.h>

#include "platform/base/bitfields.h"
#include "platform/base/exceptions.h"
#include "platform/base/image/image.h"
#include "platform/base/resources.h"
#include "tests/support/ScopedXdgDirs.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Every small sample is this size and this pattern: pairs of pixels of one
// colour in reading order, so that runs cross rows and every bit position
// of the packed depths is used.
constexpr int kW = 9;
constexpr int kH = 3;

struct Rgb {
    uint8_t r, g, b;
};
// Chosen so that 5-bit channels hold them exactly.
constexpr Rgb kPalette[4] = {{255, 0, 0}, {0, 255, 0}, {0x21, 0x42, 0x84}, {0x84, 0x42, 0x21}};

int Index(int x, int y) { return ((y * kW + x) / 2) % 4; }
uint32_t Word(Rgb c) { return 0xFF000000u | (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | c.b; }
uint32_t Grey(int v) { return Word({uint8_t(v), uint8_t(v), uint8_t(v)}); }
int GreyLevel(int x, int y) { return 0x40 * Index(x, y) + 0x20; }

using Expect = std::function<uint32_t(int, int)>;
const Expect kColours = [](int x, int y) { return Word(kPalette[Index(x, y)]); };
const Expect kTwoColours = [](int x, int y) { return Word(kPalette[Index(x, y) & 1]); };
const Expect kGreys = [](int x, int y) { return Grey(GreyLevel(x, y)); };

struct Writer {
    Bytes b;
    void U8(unsigned v) { b.push_back(uint8_t(v)); }
    void Le16(unsigned v) { U8(v & 0xFF), U8((v >> 8) & 0xFF); }
    void Le32(uint32_t v) { Le16(v & 0xFFFF), Le16(v >> 16); }
    void Be16(unsigned v) { U8((v >> 8) & 0xFF), U8(v & 0xFF); }
    void Be32(uint32_t v) { Be16(v >> 16), Be16(v & 0xFFFF); }
    void Fill(size_t n, uint8_t v = 0) { b.insert(b.end(), n, v); }
    void Append(const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }
};

void PutLe32(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = uint8_t(v >> (8 * i));
}
void PutBe16(Bytes& b, size_t at, unsigned v)
{
    b[at] = uint8_t(v >> 8);
    b[at + 1] = uint8_t(v);
}

// PackBits over items of one or two bytes, with runs and literals.
Bytes PackBits(const Bytes& row, size_t item)
{
    Bytes out;
    const size_t n = row.size() / item;
    auto same = [&](size_t a, size_t c) { return std::memcmp(&row[a * item], &row[c * item], item) == 0; };
    size_t i = 0;
    while (i < n) {
        size_t run = 1;
        while (i + run < n && run < 128 && same(i, i + run))
            ++run;
        if (run >= 2) {
            out.push_back(uint8_t(1 - int(run)));
            out.insert(out.end(), &row[i * item], &row[i * item] + item);
            i += run;
            continue;
        }
        size_t lit = 1;
        while (i + lit < n && lit < 128 && !(i + lit + 1 < n && same(i + lit, i + lit + 1)))
            ++lit;
        out.push_back(uint8_t(lit - 1));
        out.insert(out.end(), &row[i * item], &row[(i + lit) * item]);
        i += lit;
    }
    return out;
}

// ---- BMP ------------------------------------------------------------------

struct BmpCase {
    const char* name;
    int bits;
    bool core;
    bool topDown;
    bool bitfields;
};

void PrintTo(const BmpCase& c, std::ostream* os) { *os << c.name; }

Bytes MakeBmp(const BmpCase& c)
{
    const int header = c.core ? 12 : 40;
    const int colours = c.bits == 1 ? 2 : c.bits <= 8 ? 4 : 0;
    const int entry = c.core ? 3 : 4;
    const int masks = c.bitfields ? 12 : 0;
    const int stride = (kW * c.bits + 31) / 32 * 4;
    const uint32_t off = 14 + header + masks + colours * entry;
    Writer w;
    w.U8('B'), w.U8('M');
    w.Le32(off + stride * kH), w.Le32(0), w.Le32(off);
    w.Le32(header);
    if (c.core) {
        w.Le16(kW), w.Le16(kH), w.Le16(1), w.Le16(c.bits);
    } else {
        w.Le32(kW), w.Le32(c.topDown ? uint32_t(-kH) : kH), w.Le16(1), w.Le16(c.bits);
        w.Le32(c.bitfields ? 3 : 0), w.Le32(stride * kH), w.Le32(3780), w.Le32(3780);
        w.Le32(colours), w.Le32(0);
    }
    if (c.bitfields)  // red, green, blue from the low byte up
        w.Le32(0x000000FF), w.Le32(0x0000FF00), w.Le32(0x00FF0000);
    for (int i = 0; i < colours; ++i) {
        w.U8(kPalette[i].b), w.U8(kPalette[i].g), w.U8(kPalette[i].r);
        if (!c.core)
            w.U8(0);
    }
    for (int row = 0; row < kH; ++row) {
        const int y = c.topDown ? row : kH - 1 - row;
        Bytes line(stride, 0);
        for (int x = 0; x < kW; ++x) {
            const Rgb p = kPalette[Index(x, y)];
            const int bit = x * c.bits;
            switch (c.bits) {
            case 1:
            case 4:
            case 8:
                line[bit / 8] |= uint8_t((c.bits == 1 ? Index(x, y) & 1 : Index(x, y)) << (8 - c.bits - bit % 8));
                break;
            case 16: {
                const unsigned v = ((p.r >> 3) << 10) | ((p.g >> 3) << 5) | (p.b >> 3);
                line[x * 2] = uint8_t(v), line[x * 2 + 1] = uint8_t(v >> 8);
                break;
            }
            case 24:
                line[x * 3] = p.b, line[x * 3 + 1] = p.g, line[x * 3 + 2] = p.r;
                break;
            default:
                if (c.bitfields)
                    line[x * 4] = p.r, line[x * 4 + 1] = p.g, line[x * 4 + 2] = p.b;
                else
                    line[x * 4] = p.b, line[x * 4 + 1] = p.g, line[x * 4 + 2] = p.r;
                line[x * 4 + 3] = 0x5A;  // unused byte, must not show
                break;
            }
        }
        w.Append(line);
    }
    return w.b;
}

// ---- TGA ------------------------------------------------------------------

struct TgaCase {
    const char* name;
    int type;  // 1 mapped, 2 true colour, 3 grey; +8 run-length encoded
    int depth;
    int descriptor;
};

void PrintTo(const TgaCase& c, std::ostream* os) { *os << c.name; }

Bytes MakeTga(const TgaCase& c)
{
    const int kind = c.type & 7;
    Writer w;
    w.U8(3);  // image id length
    w.U8(kind == 1 ? 1 : 0);
    w.U8(c.type);
    w.Le16(kind == 1 ? 2 : 0), w.Le16(kind == 1 ? 4 : 0), w.U8(kind == 1 ? 24 : 0);  // map starts at 2
    w.Le16(0), w.Le16(0), w.Le16(kW), w.Le16(kH), w.U8(c.depth), w.U8(c.descriptor);
    w.U8('i'), w.U8('d'), w.U8('!');
    if (kind == 1) {
        for (const Rgb& p : kPalette)
            w.U8(p.b), w.U8(p.g), w.U8(p.r);
    }
    const int bpp = (c.depth + 7) / 8;
    Bytes pixels;
    for (int row = 0; row < kH; ++row) {
        const int y = (c.descriptor & 0x20) ? row : kH - 1 - row;
        for (int col = 0; col < kW; ++col) {
            const int x = (c.descriptor & 0x10) ? kW - 1 - col : col;
            const Rgb p = kPalette[Index(x, y)];
            if (kind == 1) {
                pixels.push_back(uint8_t(Index(x, y) + 2));
            } else if (kind == 3) {
                pixels.push_back(uint8_t(GreyLevel(x, y)));
                if (c.depth == 16)
                    pixels.push_back(0x80);
            } else if (c.depth == 16) {
                const unsigned v = 0x8000 | ((p.r >> 3) << 10) | ((p.g >> 3) << 5) | (p.b >> 3);
                pixels.push_back(uint8_t(v)), pixels.push_back(uint8_t(v >> 8));
            } else {
                pixels.push_back(p.b), pixels.push_back(p.g), pixels.push_back(p.r);
                if (c.depth == 32)
                    pixels.push_back(0x11);
            }
        }
    }
    if (c.type & 8) {
        // Run-length packets over the whole stream, across rows.
        const size_t n = pixels.size() / bpp;
        size_t i = 0;
        auto same = [&](size_t a, size_t b) { return std::memcmp(&pixels[a * bpp], &pixels[b * bpp], bpp) == 0; };
        while (i < n) {
            size_t run = 1;
            while (i + run < n && run < 128 && same(i, i + run))
                ++run;
            if (run >= 2) {
                w.U8(0x80 | (run - 1));
                w.b.insert(w.b.end(), &pixels[i * bpp], &pixels[i * bpp] + bpp);
            } else {
                w.U8(0);
                w.b.insert(w.b.end(), &pixels[i * bpp], &pixels[i * bpp] + bpp);
            }
            i += run;
        }
    } else {
        w.Append(pixels);
    }
    return w.b;
}

// ---- PICT -----------------------------------------------------------------

enum class PictKind { Indexed8, Direct32, Direct16, Bitmap };

Bytes MakePict(PictKind kind, bool fileHeader)
{
    Writer w;
    if (fileHeader)
        w.Fill(512);
    w.Be16(0), w.Be16(0), w.Be16(0), w.Be16(kH), w.Be16(kW);  // size, frame
    w.Be16(0x0011), w.Be16(0x02FF);
    w.Be16(0x0C00), w.Be32(0xFFFE0000), w.Fill(20);
    w.Be16(0x001E);                                                             // default highlight
    w.Be16(0x0001), w.Be16(10), w.Be16(0), w.Be16(0), w.Be16(kH), w.Be16(kW);  // clip region
    w.Be16(0x00A1), w.Be16(100), w.Be16(3), w.U8(1), w.U8(2), w.U8(3);        // long comment, odd length
    w.U8(0);                                                                    // pad to even
    w.Be16(0x0030), w.Be16(0), w.Be16(0), w.Be16(1), w.Be16(1);               // frame a rectangle
    auto bounds = [&] { w.Be16(0), w.Be16(0), w.Be16(kH), w.Be16(kW); };
    auto pixmap = [&](unsigned packType, unsigned pixelSize, unsigned cmpCount) {
        w.Be16(0), w.Be16(packType), w.Be32(0), w.Be32(0x00480000), w.Be32(0x00480000);
        w.Be16(pixelSize == 8 ? 0 : 16), w.Be16(pixelSize), w.Be16(cmpCount), w.Be16(pixelSize == 16 ? 5 : 8);
        w.Be32(0), w.Be32(0), w.Be32(0);
    };
    auto rects = [&] {
        bounds();
        bounds();
        w.Be16(0);  // srcCopy
    };
    auto row = [&](const Bytes& line, size_t item, size_t rowBytes) {
        const Bytes packed = PackBits(line, item);
        if (rowBytes > 250)
            w.Be16(unsigned(packed.size()));
        else
            w.U8(unsigned(packed.size()));
        w.Append(packed);
    };
    switch (kind) {
    case PictKind::Indexed8: {
        const unsigned rowBytes = 10;
        w.Be16(0x0098), w.Be16(0x8000 | rowBytes);
        bounds();
        pixmap(0, 8, 1);
        w.Be32(0), w.Be16(0), w.Be16(3);  // seed, flags, four entries
        for (int i = 0; i < 4; ++i)       // stored in reverse to test the values
            w.Be16(3 - i), w.Be16(kPalette[3 - i].r * 0x101), w.Be16(kPalette[3 - i].g * 0x101),
                w.Be16(kPalette[3 - i].b * 0x101);
        rects();
        for (int y = 0; y < kH; ++y) {
            Bytes line(rowBytes, 0);
            for (int x = 0; x < kW; ++x)
                line[x] = uint8_t(Index(x, y));
            row(line, 1, rowBytes);
        }
        break;
    }
    case PictKind::Direct32: {
        const unsigned rowBytes = kW * 4;
        w.Be16(0x009A), w.Be32(0xFF), w.Be16(0x8000 | rowBytes);
        bounds();
        pixmap(4, 32, 3);
        rects();
        for (int y = 0; y < kH; ++y) {
            Bytes line(kW * 3);
            for (int x = 0; x < kW; ++x) {
                const Rgb p = kPalette[Index(x, y)];
                line[x] = p.r, line[kW + x] = p.g, line[2 * kW + x] = p.b;
            }
            row(line, 1, rowBytes);
        }
        break;
    }
    case PictKind::Direct16: {
        const unsigned rowBytes = kW * 2;
        w.Be16(0x009A), w.Be32(0xFF), w.Be16(0x8000 | rowBytes);
        bounds();
        pixmap(3, 16, 3);
        rects();
        for (int y = 0; y < kH; ++y) {
            Bytes line(kW * 2);
            for (int x = 0; x < kW; ++x) {
                const Rgb p = kPalette[Index(x, y)];
                const unsigned v = ((p.r >> 3) << 10) | ((p.g >> 3) << 5) | (p.b >> 3);
                line[x * 2] = uint8_t(v >> 8), line[x * 2 + 1] = uint8_t(v);
            }
            row(line, 2, rowBytes);
        }
        break;
    }
    case PictKind::Bitmap: {
        w.Be16(0x0090), w.Be16(2);  // unpacked 1-bit bitmap, two bytes a row
        bounds();
        rects();
        for (int y = 0; y < kH; ++y) {
            Bytes line(2, 0);
            for (int x = 0; x < kW; ++x)
                line[x / 8] |= uint8_t((Index(x, y) & 1) << (7 - x % 8));
            w.Append(line);
        }
        break;
    }
    }
    if (w.b.size() & 1)
        w.U8(0);
    w.Be16(0x00FF);
    return w.b;
}

// ---- PNG, JPEG, TIFF through the libraries' writers --------------------------

Bytes MakePng(uint32_t format)
{
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    img.width = kW;
    img.height = kH;
    img.format = format;
    const int channels = PNG_IMAGE_SAMPLE_CHANNELS(format);
    Bytes raw(size_t(kW) * kH * channels);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            uint8_t* p = &raw[(size_t(y) * kW + x) * channels];
            const Rgb c = kPalette[Index(x, y)];
            if (channels == 1) {
                p[0] = uint8_t(GreyLevel(x, y));
            } else {
                p[0] = c.r, p[1] = c.g, p[2] = c.b;
                if (channels == 4)
                    p[3] = uint8_t(x * 30);  // includes fully transparent pixels
            }
        }
    png_alloc_size_t size = 0;
    EXPECT_TRUE(png_image_write_to_memory(&img, nullptr, &size, 0, raw.data(), 0, nullptr));
    Bytes out(size);
    EXPECT_TRUE(png_image_write_to_memory(&img, out.data(), &size, 0, raw.data(), 0, nullptr)) << img.message;
    out.resize(size);
    return out;
}

// A 48 x 32 JPEG of four flat quadrants, which survive compression.
constexpr int kJpegW = 48, kJpegH = 32;
Rgb Quadrant(int x, int y) { return kPalette[(x >= kJpegW / 2) + 2 * (y >= kJpegH / 2)]; }

enum class JpegKind { Colour, Progressive, Grey, Cmyk };

Bytes MakeJpeg(JpegKind kind)
{
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &mem, &size);
    c.image_width = kJpegW;
    c.image_height = kJpegH;
    c.input_components = kind == JpegKind::Grey ? 1 : kind == JpegKind::Cmyk ? 4 : 3;
    c.in_color_space = kind == JpegKind::Grey ? JCS_GRAYSCALE : kind == JpegKind::Cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 95, TRUE);
    if (kind == JpegKind::Progressive)
        jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    Bytes line(size_t(kJpegW) * c.input_components);
    while (c.next_scanline < c.image_height) {
        const int y = int(c.next_scanline);
        for (int x = 0; x < kJpegW; ++x) {
            const Rgb p = Quadrant(x, y);
            uint8_t* d = &line[size_t(x) * c.input_components];
            if (kind == JpegKind::Grey) {
                d[0] = p.g;
            } else {
                d[0] = p.r, d[1] = p.g, d[2] = p.b;  // inverted CMYK with no black ink: the same bytes
                if (kind == JpegKind::Cmyk)
                    d[3] = 255;
            }
        }
        JSAMPROW rows[1] = {line.data()};
        jpeg_write_scanlines(&c, rows, 1);
    }
    jpeg_finish_compress(&c);
    Bytes out(mem, mem + size);
    jpeg_destroy_compress(&c);
    std::free(mem);
    return out;
}

Bytes ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

enum class TiffKind { Rgb, RgbLzw, Grey };

Bytes MakeTiff(TiffKind kind, const std::string& folder)
{
    const std::string path = folder + "/sample.tif";
    TIFF* t = TIFFOpen(path.c_str(), "w");
    EXPECT_NE(t, nullptr);
    if (t == nullptr)
        return {};
    const int spp = kind == TiffKind::Grey ? 1 : 3;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(kW));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(kH));
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, spp);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, kind == TiffKind::Grey ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_COMPRESSION, kind == TiffKind::RgbLzw ? COMPRESSION_LZW : COMPRESSION_NONE);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, uint32_t(kH));
    for (int y = 0; y < kH; ++y) {
        Bytes line(size_t(kW) * spp);
        for (int x = 0; x < kW; ++x) {
            const Rgb p = kPalette[Index(x, y)];
            if (spp == 1)
                line[x] = uint8_t(GreyLevel(x, y));
            else
                line[x * 3] = p.r, line[x * 3 + 1] = p.g, line[x * 3 + 2] = p.b;
        }
        TIFFWriteScanline(t, line.data(), uint32_t(y), 0);
    }
    TIFFClose(t);
    return ReadFile(path);
}

// ---- checks ---------------------------------------------------------------

void ExpectPixels(const plat::DecodedImage& img, const Expect& expect)
{
    ASSERT_EQ(img.width, kW);
    ASSERT_EQ(img.height, kH);
    ASSERT_EQ(img.pixels.size(), size_t(kW) * kH * 4);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            ASSERT_EQ(img.Pixel(x, y), expect(x, y)) << "at " << x << ", " << y;
}

// The decoder's verdict: "" when the bytes decoded, else the exception's
// text. Anything but CImageException fails the test.
std::string Verdict(const Bytes& b, size_t size, const std::string& hint = {})
{
    try {
        const plat::DecodedImage img = plat::DecodeImage(b.data(), size, hint);
        EXPECT_EQ(img.pixels.size(), size_t(img.width) * img.height * 4);
        return "";
    } catch (const CImageException& e) {
        EXPECT_STRNE(e.what(), "");
        return e.GetErrorMessage().empty() ? "?" : e.GetErrorMessage();
    }
}

// ---- tests ----------------------------------------------------------------

TEST(DecodeImage, ReadsTheShippedWorldImages)
{
    for (int id : {209, 219}) {
        const plat::ResourceSpan res = plat::FindResource(100, id);
        ASSERT_FALSE(res.empty()) << id;
        const plat::DecodedImage img = plat::DecodeImage(res.data, res.size);
        ASSERT_EQ(img.width, 1080);
        ASSERT_EQ(img.height, 540);
        std::set<uint32_t> colours;
        bool opaque = true;
        for (int y = 0; y < img.height; y += 7)
            for (int x = 0; x < img.width; x += 7) {
                colours.insert(img.Pixel(x, y));
                opaque = opaque && (img.Pixel(x, y) >> 24) == 0xFF;
            }
        EXPECT_TRUE(opaque) << id;
        EXPECT_GT(colours.size(), 100u) << id;
    }
    // The day image: the middle of the Pacific is blue, not red.
    const plat::ResourceSpan day = plat::FindResource(100, 209);
    const plat::DecodedImage img = plat::DecodeImage(day.data, day.size);
    const uint32_t pacific = img.Pixel(img.width * 5 / 360, img.height / 2);  // 175 W, equator
    EXPECT_GT(pacific & 0xFF, (pacific >> 16) & 0xFF);
}

class BmpDecode : public ::testing::TestWithParam<BmpCase> {};

TEST_P(BmpDecode, GivesThePixelsWritten)
{
    const BmpCase& c = GetParam();
    const Bytes b = MakeBmp(c);
    ExpectPixels(plat::DecodeImage(b.data(), b.size()), c.bits == 1 ? kTwoColours : kColours);
}

INSTANTIATE_TEST_SUITE_P(Depths, BmpDecode,
                         ::testing::Values(BmpCase{"bits1", 1, false, false, false},
                                           BmpCase{"bits4", 4, false, false, false},
                                           BmpCase{"bits8", 8, false, false, false},
                                           BmpCase{"bits8Core", 8, true, false, false},
                                           BmpCase{"bits1Core", 1, true, false, false},
                                           BmpCase{"bits16", 16, false, false, false},
                                           BmpCase{"bits24", 24, false, false, false},
                                           BmpCase{"bits24TopDown", 24, false, true, false},
                                           BmpCase{"bits24Core", 24, true, false, false},
                                           BmpCase{"bits32", 32, false, false, false},
                                           BmpCase{"bits32Masks", 32, false, true, true}),
                         [](const auto& p) { return std::string(p.param.name); });

// The bit-field readers of bitmaps, icons' DIBs and StretchDIBits share it.
TEST(MaskedChannel, ScalesEveryWidthOfMaskToTheFullRange)
{
    struct Case {
        uint32_t mask, pixel;
        int value;
    } cases[] = {
        {0, 0xFFFFFFFFu, 0},                 // no mask, no channel
        {0x1F, 0x1F, 255},          {0x1F, 0x10, 132},          {0x1F, 0, 0},
        {0x7C00, 0x7C00, 255},      {0x03E0, 0x0200, 132},      // 5 bits up the word
        {0xFF00, 0x12FF34, 255},    {0xFF00, 0x8000, 128},      // bits outside the mask do not count
        {0x01FFFFFF, 0x01FFFFFF, 255},                          // 25 bits: past 32 bits times 255
        {0xFFFFFFFFu, 0xFFFFFFFFu, 255}, {0xFFFFFFFFu, 0x80000000u, 128},
        {0x80000000u, 0x80000000u, 255}, {0x80000000u, 0x7FFFFFFFu, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plat::MaskedChannel(c.mask)(c.pixel), c.value) << std::hex << c.mask << " " << c.pixel;
}

class TgaDecode : public ::testing::TestWithParam<TgaCase> {};

TEST_P(TgaDecode, GivesThePixelsWritten)
{
    const TgaCase& c = GetParam();
    const Bytes b = MakeTga(c);
    ExpectPixels(plat::DecodeImage(b.data(), b.size(), "picture.tga"), (c.type & 7) == 3 ? kGreys : kColours);
}

INSTANTIATE_TEST_SUITE_P(Kinds, TgaDecode,
                         ::testing::Values(TgaCase{"true24", 2, 24, 0}, TgaCase{"true32TopDown", 2, 32, 0x28},
                                           TgaCase{"true16Mirrored", 2, 16, 0x10},
                                           TgaCase{"true24TopDownMirrored", 2, 24, 0x30},
                                           TgaCase{"grey8", 3, 8, 0}, TgaCase{"grey16", 3, 16, 0x20},
                                           TgaCase{"mapped", 1, 8, 0}, TgaCase{"rle24TopDown", 10, 24, 0x20},
                                           TgaCase{"rle32", 10, 32, 0}, TgaCase{"rleGrey", 11, 8, 0x20},
                                           TgaCase{"rleMapped", 9, 8, 0x20}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(DecodeImage, ReadsPictBitmaps)
{
    struct Case {
        PictKind kind;
        Expect expect;
    };
    const Expect blackOnWhite = [](int x, int y) { return (Index(x, y) & 1) ? 0xFF000000u : 0xFFFFFFFFu; };
    const Case cases[] = {{PictKind::Indexed8, kColours},
                          {PictKind::Direct32, kColours},
                          {PictKind::Direct16, kColours},
                          {PictKind::Bitmap, blackOnWhite}};
    for (const Case& c : cases)
        for (bool header : {true, false}) {
            SCOPED_TRACE(testing::Message() << "kind " << int(c.kind) << " header " << header);
            const Bytes b = MakePict(c.kind, header);
            ExpectPixels(plat::DecodeImage(b.data(), b.size()), c.expect);
        }
}

TEST(DecodeImage, ReadsPngWithAndWithoutAlpha)
{
    for (uint32_t format : {uint32_t(PNG_FORMAT_RGB), uint32_t(PNG_FORMAT_RGBA), uint32_t(PNG_FORMAT_GRAY)}) {
        SCOPED_TRACE(format);
        const Bytes b = MakePng(format);
        ExpectPixels(plat::DecodeImage(b.data(), b.size()), format == PNG_FORMAT_GRAY ? kGreys : kColours);
    }
}

TEST(DecodeImage, ReadsTiff)
{
    testsupport::ScopedXdgDirs dirs;
    for (TiffKind kind : {TiffKind::Rgb, TiffKind::RgbLzw, TiffKind::Grey}) {
        SCOPED_TRACE(int(kind));
        const Bytes b = MakeTiff(kind, dirs.Root());
        ExpectPixels(plat::DecodeImage(b.data(), b.size()), kind == TiffKind::Grey ? kGreys : kColours);
    }
}

TEST(DecodeImage, ReadsJpegBaselineProgressiveGreyAndCmyk)
{
    for (JpegKind kind : {JpegKind::Colour, JpegKind::Progressive, JpegKind::Grey, JpegKind::Cmyk}) {
        SCOPED_TRACE(int(kind));
        const Bytes b = MakeJpeg(kind);
        const plat::DecodedImage img = plat::DecodeImage(b.data(), b.size());
        ASSERT_EQ(img.width, kJpegW);
        ASSERT_EQ(img.height, kJpegH);
        for (int y : {kJpegH / 4, kJpegH * 3 / 4})
            for (int x : {kJpegW / 4, kJpegW * 3 / 4}) {
                const Rgb want = Quadrant(x, y);
                const uint32_t got = img.Pixel(x, y);
                const int r = (got >> 16) & 0xFF, g = (got >> 8) & 0xFF, bl = got & 0xFF;
                EXPECT_EQ(got >> 24, 0xFFu);
                if (kind == JpegKind::Grey) {
                    EXPECT_NEAR(r, want.g, 6);
                    EXPECT_EQ(r, g);
                    EXPECT_EQ(g, bl);
                } else {
                    EXPECT_NEAR(r, want.r, 10) << x << "," << y;
                    EXPECT_NEAR(g, want.g, 10) << x << "," << y;
                    EXPECT_NEAR(bl, want.b, 10) << x << "," << y;
                }
            }
    }
}

TEST(DecodeImage, ReadsTargaOnlyOnItsHint)
{
    const Bytes b = MakeTga({"t", 2, 24, 0});
    EXPECT_NE(Verdict(b, b.size()).find("not recognised"), std::string::npos);
    EXPECT_NE(Verdict(b, b.size(), "/a.tga/picture").find("not recognised"), std::string::npos);
    for (const char* hint : {"tga", "x.TGA", "/home/u/Pictures/map.Tga"})
        EXPECT_EQ(Verdict(b, b.size(), hint), "") << hint;
    // A signature wins over the hint.
    const Bytes bmp = MakeBmp({"b", 24, false, false, false});
    EXPECT_EQ(Verdict(bmp, bmp.size(), "x.tga"), "");
}

TEST(DecodeImage, RefusesEmptyUnknownAndOversizedInput)
{
    EXPECT_THROW(plat::DecodeImage(nullptr, 0), CImageException);
    const Bytes text = {'h', 'e', 'l', 'l', 'o'};
    EXPECT_NE(Verdict(text, 0).find("empty"), std::string::npos);
    EXPECT_NE(Verdict(text, text.size()).find("not recognised"), std::string::npos);
    Bytes big = MakeBmp({"b", 24, false, false, false});
    big.resize((size_t(64) << 20) + 1);
    EXPECT_NE(Verdict(big, big.size()).find("64 MB"), std::string::npos);
}

// Files whose headers lie: each names its cause, none is read past its end.
TEST(DecodeImage, RefusesLyingHeadersWithTheirCause)
{
    testsupport::ScopedXdgDirs dirs;
    struct Case {
        const char* name;
        Bytes bytes;
        const char* hint;
        const char* cause;  // a part of the message
    };
    std::vector<Case> cases;
    auto bmp = [](const std::function<void(Bytes&)>& edit, int bits = 8) {
        Bytes b = MakeBmp({"b", bits, false, false, false});
        edit(b);
        return b;
    };
    cases.push_back({"bmp wide", bmp([](Bytes& b) { PutLe32(b, 18, 1000000); }), "", "too large"});
    cases.push_back({"bmp tall", bmp([](Bytes& b) { PutLe32(b, 22, 0x80000000u); }), "", "too large"});
    cases.push_back({"bmp 64M pixels", bmp([](Bytes& b) { PutLe32(b, 18, 16384), PutLe32(b, 22, 4097); }), "",
                     "too large"});
    cases.push_back({"bmp big but short", bmp([](Bytes& b) { PutLe32(b, 18, 16384), PutLe32(b, 22, 4096); }), "",
                     "cut short"});
    cases.push_back({"bmp empty", bmp([](Bytes& b) { PutLe32(b, 18, 0); }), "", "no pixels"});
    cases.push_back({"bmp colours", bmp([](Bytes& b) { PutLe32(b, 46, 0xFFFFFFFFu); }), "", "256"});
    cases.push_back({"bmp 257 colours", bmp([](Bytes& b) { PutLe32(b, 46, 257); }), "", "256"});
    cases.push_back({"bmp offset", bmp([](Bytes& b) { PutLe32(b, 10, 0xFFFFFFF0u); }), "", "cut short"});
    cases.push_back({"bmp header size", bmp([](Bytes& b) { PutLe32(b, 14, 0xFFFFFFFFu); }), "", "header"});
    cases.push_back({"bmp depth", bmp([](Bytes& b) { b[28] = 7; }), "", "bits per pixel"});
    cases.push_back({"bmp rle", bmp([](Bytes& b) { b[30] = 1; }), "", "compression"});
    cases.push_back({"bmp masks on 8 bits", bmp([](Bytes& b) { b[30] = 3; }), "", "compression"});

    auto tga = [](const std::function<void(Bytes&)>& edit, int type = 2) {
        Bytes b = MakeTga({"t", type, type == 1 ? 8 : 24, 0});
        edit(b);
        return b;
    };
    cases.push_back({"tga huge", tga([](Bytes& b) { b[12] = b[13] = b[14] = b[15] = 0xFF; }), "x.tga", "too large"});
    cases.push_back({"tga map", tga([](Bytes& b) { b[5] = b[6] = 0xFF; }, 1), "x.tga", "colour map is cut short"});
    cases.push_back({"tga type", tga([](Bytes& b) { b[2] = 32; }), "x.tga", "type"});
    cases.push_back({"tga depth", tga([](Bytes& b) { b[16] = 12; }), "x.tga", "bits per pixel"});
    cases.push_back({"tga short", tga([](Bytes& b) { b.resize(b.size() - 1); }), "x.tga", "cut short"});
    cases.push_back({"tga mapped without map", tga([](Bytes& b) { b[1] = 0; }, 1), "x.tga", "colour map"});

    auto pict = [](const std::function<void(Bytes&)>& edit, PictKind kind = PictKind::Indexed8) {
        Bytes b = MakePict(kind, false);
        edit(b);
        return b;
    };
    // The bitmap operation of the sample starts at byte 74: bounds at 78,
    // pixel size at 104, colour-table size at 128.
    cases.push_back({"pict huge", pict([](Bytes& b) { PutBe16(b, 82, 30000), PutBe16(b, 84, 30000); }), "",
                     "too large"});
    cases.push_back({"pict colours", pict([](Bytes& b) { PutBe16(b, 128, 0xFFFF); }), "", "65536"});
    cases.push_back({"pict depth", pict([](Bytes& b) { PutBe16(b, 104, 5); }), "", "indexed"});
    cases.push_back({"pict no bitmap", pict([](Bytes& b) { PutBe16(b, 74, 0x00FF); }), "", "no bitmap"});
    cases.push_back({"pict quicktime", pict([](Bytes& b) { PutBe16(b, 74, 0x8200); }), "", "QuickTime"});
    cases.push_back({"pict version 1", pict([](Bytes& b) { b[10] = 0x11, b[11] = 0x01; }), "", "version 1"});
    cases.push_back({"pict comment", pict([](Bytes& b) { PutBe16(b, 58, 0xFFFF); }), "", "cut short"});

    // PNG: a width past our side limit, with the header's checksum redone.
    Bytes png = MakePng(PNG_FORMAT_RGB);
    PutLe32(png, 16, 0);
    png[16] = 0, png[17] = 0, png[18] = 0x4E, png[19] = 0x20;  // 20000, big-endian
    const uint32_t crc = uint32_t(crc32(crc32(0, nullptr, 0), &png[12], 17));
    png[29] = uint8_t(crc >> 24), png[30] = uint8_t(crc >> 16), png[31] = uint8_t(crc >> 8), png[32] = uint8_t(crc);
    cases.push_back({"png wide", png, "", "too large"});
    Bytes pngBadCrc = MakePng(PNG_FORMAT_RGB);
    pngBadCrc[18] = 0x40;
    cases.push_back({"png checksum", pngBadCrc, "", "PNG image: "});

    // JPEG: a frame of 60000 x 60000 pixels.
    Bytes jpeg = MakeJpeg(JpegKind::Colour);
    for (size_t i = 0; i + 8 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
            PutBe16(jpeg, i + 5, 60000), PutBe16(jpeg, i + 7, 60000);
            break;
        }
    cases.push_back({"jpeg huge", jpeg, "", "too large"});
    Bytes jpegComponents = MakeJpeg(JpegKind::Colour);
    for (size_t i = 0; i + 9 < jpegComponents.size(); ++i)
        if (jpegComponents[i] == 0xFF && jpegComponents[i + 1] == 0xC0) {
            jpegComponents[i + 9] = 0;
            break;
        }
    cases.push_back({"jpeg no components", jpegComponents, "", "JPEG image: "});

    // TIFF: directory entries rewritten in place (little-endian samples).
    const Bytes tiff = MakeTiff(TiffKind::Rgb, dirs.Root());
    auto tiffWith = [&](uint16_t tag, uint32_t value) {
        Bytes b = tiff;
        const uint32_t ifd = b[4] | (b[5] << 8) | (b[6] << 16) | (uint32_t(b[7]) << 24);
        const unsigned count = b[ifd] | (b[ifd + 1] << 8);
        for (unsigned i = 0; i < count; ++i) {
            const size_t e = ifd + 2 + 12 * i;
            if ((b[e] | (b[e + 1] << 8)) == tag) {
                b[e + 2] = 4, b[e + 3] = 0;  // LONG
                PutLe32(b, e + 4, 1);
                PutLe32(b, e + 8, value);
            }
        }
        return b;
    };
    cases.push_back({"tiff wide", tiffWith(256, 0xFFFFFFFFu), "", "TIFF image: "});
    cases.push_back({"tiff 20000", tiffWith(256, 20000), "", "TIFF image: "});
    cases.push_back({"tiff samples", tiffWith(277, 65535), "", "TIFF image: "});
    cases.push_back({"tiff compression", tiffWith(259, 12345), "", "TIFF image: "});
    cases.push_back({"tiff strip offset", tiffWith(273, 0xFFFFFF00u), "", "TIFF image: "});

    for (const Case& c : cases) {
        const std::string verdict = Verdict(c.bytes, c.bytes.size(), c.hint);
        EXPECT_NE(verdict.find(c.cause), std::string::npos) << c.name << ": \"" << verdict << "\"";
    }
}

// Truncations at every 97th byte and every byte of the headers, and single
// corrupted bytes: each decodes or fails with CImageException.
TEST(DecodeImage, SurvivesTruncatedAndCorruptFiles)
{
    testsupport::ScopedXdgDirs dirs;
    struct Sample {
        const char* name;
        Bytes bytes;
        const char* hint;
    };
    const Sample samples[] = {
        {"jpeg", MakeJpeg(JpegKind::Colour), ""},
        {"jpeg progressive", MakeJpeg(JpegKind::Progressive), ""},
        {"png", MakePng(PNG_FORMAT_RGBA), ""},
        {"tiff", MakeTiff(TiffKind::Rgb, dirs.Root()), ""},
        {"tiff lzw", MakeTiff(TiffKind::RgbLzw, dirs.Root()), ""},
        {"bmp 8", MakeBmp({"b", 8, false, false, false}), ""},
        {"bmp 24", MakeBmp({"b", 24, false, true, false}), ""},
        {"bmp core", MakeBmp({"b", 4, true, false, false}), ""},
        {"tga rle", MakeTga({"t", 9, 8, 0x20}), "x.tga"},
        {"pict", MakePict(PictKind::Indexed8, true), ""},
        {"pict direct", MakePict(PictKind::Direct32, false), ""},
    };
    for (const Sample& s : samples) {
        SCOPED_TRACE(s.name);
        ASSERT_EQ(Verdict(s.bytes, s.bytes.size(), s.hint), "");
        for (size_t cut = 0; cut < s.bytes.size(); cut += (cut < 128 ? 1 : 97)) {
            // A copy of exactly the kept length, so that any over-read is seen.
            const Bytes kept(s.bytes.begin(), s.bytes.begin() + cut);
            Verdict(kept, kept.size(), s.hint);
        }
        for (size_t at = 0; at < s.bytes.size(); at += 3) {
            Bytes bad = s.bytes;
            bad[at] ^= 0xA5;
            Verdict(bad, bad.size(), s.hint);
            bad[at] = 0xFF;
            Verdict(bad, bad.size(), s.hint);
        }
    }
    const plat::ResourceSpan day = plat::FindResource(100, 209);
    const Bytes world(day.data, day.data + day.size);
    for (size_t cut = 0; cut < world.size(); cut += 97 * 61) {
        const Bytes kept(world.begin(), world.begin() + cut);
        EXPECT_NE(Verdict(kept, kept.size()), "") << cut;
    }
}

}  // namespace

TEST(ReadImageSize, HeadersGiveTheSizeAndBadInputGivesFalse)
{
    const plat::ResourceSpan world = plat::FindResource(100, 209);
    const Bytes jpeg = MakeJpeg(JpegKind::Colour);
    const Bytes png = MakePng(PNG_FORMAT_RGB);
    Bytes cutJpeg(jpeg.begin(), jpeg.begin() + 20);
    // The scan data comes last: cutting into it leaves the header whole.
    Bytes headerOnlyJpeg = jpeg;
    headerOnlyJpeg.resize(jpeg.size() - 30);
    struct Case {
        const char* name;
        const uint8_t* data;
        size_t size;
        bool read;
        int32_t width, height;
    } cases[] = {
        {"the shipped day picture", world.data, world.size, true, 1080, 540},
        {"a small JPEG", jpeg.data(), jpeg.size(), true, kJpegW, kJpegH},
        {"a JPEG cut after its header", headerOnlyJpeg.data(), headerOnlyJpeg.size(), true, kJpegW, kJpegH},
        {"a JPEG cut inside its header", cutJpeg.data(), cutJpeg.size(), false, 0, 0},
        {"a PNG", png.data(), png.size(), true, kW, kH},
        {"not a picture", reinterpret_cast<const uint8_t*>("hello, world"), 12, false, 0, 0},
        {"nothing", nullptr, 0, false, 0, 0},
    };
    for (const Case& c : cases) {
        int32_t w = -7, h = -7;
        EXPECT_EQ(plat::ReadImageSize(c.data, c.size, &w, &h), c.read) << c.name;
        if (c.read) {
            EXPECT_EQ(w, c.width) << c.name;
            EXPECT_EQ(h, c.height) << c.name;
        } else {
            EXPECT_EQ(w, -7) << c.name;
        }
    }
}

namespace {

// What the JPEG library's own header reading makes of the bytes, handed
// over whole with nothing to follow: the reference the size reader is held
// to.
struct LibraryHeader {
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    jpeg_source_mgr src;
    std::jmp_buf jump;
};

[[noreturn]] void LibraryHeaderFails(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<LibraryHeader*>(cinfo)->jump, 1); }
void LibraryHeaderQuiet(j_common_ptr, int) {}
void LibrarySourceNothing(j_decompress_ptr) {}
boolean LibrarySourceEnds(j_decompress_ptr cinfo) { LibraryHeaderFails(reinterpret_cast<j_common_ptr>(cinfo)); }
void LibrarySourceSkips(j_decompress_ptr cinfo, long count)
{
    if (count <= 0)
        return;
    if (static_cast<unsigned long>(count) > cinfo->src->bytes_in_buffer)
        LibraryHeaderFails(reinterpret_cast<j_common_ptr>(cinfo));
    cinfo->src->next_input_byte += count;
    cinfo->src->bytes_in_buffer -= static_cast<size_t>(count);
}

bool ReadByLibrary(LibraryHeader& st, const Bytes& b)
{
    if (setjmp(st.jump) != 0)
        return false;
    jpeg_create_decompress(&st.cinfo);
    st.src.next_input_byte = b.data();
    st.src.bytes_in_buffer = b.size();
    st.src.init_source = LibrarySourceNothing;
    st.src.fill_input_buffer = LibrarySourceEnds;
    st.src.skip_input_data = LibrarySourceSkips;
    st.src.resync_to_restart = jpeg_resync_to_restart;
    st.src.term_source = LibrarySourceNothing;
    st.cinfo.src = &st.src;
    return jpeg_read_header(&st.cinfo, TRUE) == JPEG_HEADER_OK;
}

bool LibrarySize(const Bytes& b, int32_t* w, int32_t* h)
{
    if (b.empty())
        return false;
    LibraryHeader st;
    std::memset(&st, 0, sizeof st);
    st.cinfo.err = jpeg_std_error(&st.err);
    st.err.error_exit = LibraryHeaderFails;
    st.err.emit_message = LibraryHeaderQuiet;
    const bool read = ReadByLibrary(st, b);
    if (read) {
        *w = static_cast<int32_t>(st.cinfo.image_width);
        *h = static_cast<int32_t>(st.cinfo.image_height);
    }
    jpeg_destroy_decompress(&st.cinfo);
    return read;
}

// Where the first scan's data starts: the header ends there.
size_t ScanStart(const Bytes& b)
{
    for (size_t i = 2; i + 3 < b.size();) {
        if (b[i] != 0xFF)
            return b.size();
        if (b[i + 1] == 0xDA)
            return i + 2 + size_t((b[i + 2] << 8) | b[i + 3]);
        i += 2 + size_t((b[i + 2] << 8) | b[i + 3]);
    }
    return b.size();
}

// The marker of the header segment that holds byte at (its marker bytes
// and length too), 0 for none.
uint8_t SegmentAt(const Bytes& b, size_t at)
{
    for (size_t i = 2; i + 3 < b.size() && b[i] == 0xFF;) {
        const size_t end = i + 2 + size_t((b[i + 2] << 8) | b[i + 3]);
        if (at < end)
            return b[i + 1];
        if (b[i + 1] == 0xDA)
            return 0;
        i = end;
    }
    return 0;
}

// A header made of the given segments after the start marker, then a scan
// header of one component and a few bytes of data.
Bytes JpegOf(std::initializer_list<Bytes> segments)
{
    Bytes b = {0xFF, 0xD8};
    for (const Bytes& s : segments)
        b.insert(b.end(), s.begin(), s.end());
    return b;
}

Bytes Frame(uint8_t code, unsigned width, unsigned height, unsigned components = 1, uint8_t factors = 0x11,
            uint8_t precision = 8)
{
    Bytes s = {0xFF, code, 0, uint8_t(8 + 3 * components), precision, uint8_t(height >> 8), uint8_t(height),
               uint8_t(width >> 8), uint8_t(width), uint8_t(components)};
    // Byte by byte: GCC 12 at -O3 takes inserting a braced list here for a
    // write past the end.
    for (unsigned c = 0; c < components; ++c) {
        s.push_back(uint8_t(c + 1));
        s.push_back(factors);
        s.push_back(0);
    }
    return s;
}

const Bytes kScan = {0xFF, 0xDA, 0, 8, 1, 1, 0, 0, 63, 0, 0x12, 0x34};
const Bytes kComment = {0xFF, 0xFE, 0, 5, 'a', 'b', 'c'};

}  // namespace

TEST(ReadImageSize, JpegHeadersAreWalkedAsTheLibraryWalksThem)
{
    struct Case {
        const char* name;
        Bytes bytes;
        bool read;
        int32_t width, height;
    } cases[] = {
        {"a baseline frame", JpegOf({Frame(0xC0, 300, 200), kScan}), true, 300, 200},
        {"a progressive frame after a comment", JpegOf({kComment, Frame(0xC2, 7, 9), kScan}), true, 7, 9},
        {"an arithmetic frame", JpegOf({Frame(0xC9, 5, 6), kScan}), true, 5, 6},
        {"fill before a marker", JpegOf({{0xFF, 0xFF, 0xFF}, Frame(0xC0, 4, 3), kScan}), true, 4, 3},
        {"bytes before a marker", JpegOf({{0xFF, 0x00, 0x13, 0x27}, Frame(0xC0, 4, 3), kScan}), true, 4, 3},
        {"a stuffed zero among them", JpegOf({{0xFF, 0x00}, Frame(0xC0, 4, 3), kScan}), true, 4, 3},
        {"a restart marker between", JpegOf({{0xFF, 0xD3}, Frame(0xC1, 8, 2), kScan}), true, 8, 2},
        {"the largest side the library takes", JpegOf({Frame(0xC0, 65500, 1), kScan}), true, 65500, 1},
        {"a scan before any frame", JpegOf({kScan, Frame(0xC0, 4, 3)}), false, 0, 0},
        {"two frames", JpegOf({Frame(0xC0, 4, 3), Frame(0xC0, 8, 6), kScan}), false, 0, 0},
        {"the end before any scan", JpegOf({Frame(0xC0, 4, 3), {0xFF, 0xD9}}), false, 0, 0},
        {"a second start", JpegOf({{0xFF, 0xD8}, Frame(0xC0, 4, 3), kScan}), false, 0, 0},
        {"a lossless frame", JpegOf({Frame(0xC3, 4, 3), kScan}), false, 0, 0},
        {"a marker nobody knows", JpegOf({{0xFF, 0xF3, 0, 2}, Frame(0xC0, 4, 3), kScan}), false, 0, 0},
        {"no width", JpegOf({Frame(0xC0, 0, 3), kScan}), false, 0, 0},
        {"no height", JpegOf({Frame(0xC0, 4, 0), kScan}), false, 0, 0},
        {"a side past the library's largest", JpegOf({Frame(0xC0, 65501, 1), kScan}), false, 0, 0},
        {"twelve-bit samples", JpegOf({Frame(0xC0, 4, 3, 1, 0x11, 12), kScan}), false, 0, 0},
        {"a sampling factor of 5", JpegOf({Frame(0xC0, 4, 3, 1, 0x51), kScan}), false, 0, 0},
        {"a sampling factor of 0", JpegOf({Frame(0xC0, 4, 3, 1, 0x10), kScan}), false, 0, 0},
        {"eleven components", JpegOf({Frame(0xC0, 4, 3, 11), kScan}), false, 0, 0},
        {"a frame longer than its components",
         JpegOf({{0xFF, 0xC0, 0, 12, 8, 0, 3, 0, 4, 1, 1, 0x11, 0, 0}, kScan}), false, 0, 0},
        {"a scan of five components", JpegOf({Frame(0xC0, 4, 3), {0xFF, 0xDA, 0, 16, 5}}), false, 0, 0},
        {"a scan of a component the frame lacks",
         JpegOf({Frame(0xC0, 4, 3), {0xFF, 0xDA, 0, 8, 1, 9, 0, 0, 63, 0}}), false, 0, 0},
        {"a scan naming a component twice",
         JpegOf({Frame(0xC0, 4, 3, 3), {0xFF, 0xDA, 0, 10, 2, 1, 0, 1, 0, 0, 63, 0}}), false, 0, 0},
        {"a comment running past the end", JpegOf({{0xFF, 0xFE, 0x7F, 0xFF, 'a'}}), false, 0, 0},
        {"a scan header cut short", JpegOf({Frame(0xC0, 4, 3), {0xFF, 0xDA, 0, 8, 1, 1}}), false, 0, 0},
        {"nothing after the start", JpegOf({{0xFF}}), false, 0, 0},
    };
    for (const Case& c : cases) {
        int32_t w = -7, h = -7;
        EXPECT_EQ(plat::ReadImageSize(c.bytes.data(), c.bytes.size(), &w, &h), c.read) << c.name;
        EXPECT_EQ(w, c.read ? c.width : -7) << c.name;
        EXPECT_EQ(h, c.read ? c.height : -7) << c.name;
        int32_t lw = -7, lh = -7;
        EXPECT_EQ(LibrarySize(c.bytes, &lw, &lh), c.read) << c.name << " (the library)";
        if (c.read) {
            EXPECT_EQ(lw, c.width) << c.name << " (the library)";
            EXPECT_EQ(lh, c.height) << c.name << " (the library)";
        }
    }
}

// Every header the library reads is read to the same size, over cut and
// altered headers of every kind of picture the program meets; one read
// where the library refuses it differs only inside a table or the scan's
// header, whose contents the library checks and a size does not need, and
// if it decodes at all, decodes to that size.
TEST(ReadImageSize, JpegSizesAgreeWithTheLibraryOverAlteredHeaders)
{
    std::vector<Bytes> pictures;
    for (JpegKind kind : {JpegKind::Colour, JpegKind::Progressive, JpegKind::Grey, JpegKind::Cmyk})
        pictures.push_back(MakeJpeg(kind));
    for (int id : {209, 219}) {
        const plat::ResourceSpan world = plat::FindResource(100, id);
        ASSERT_FALSE(world.empty()) << id;
        pictures.emplace_back(world.data, world.data + world.size);
    }
    size_t compared = 0, readByBoth = 0;
    // A table's contents, or which components a scan names, are checked by
    // the library and not needed for a size.
    const auto checkedBeyondSize = [](uint8_t segment) {
        return segment == 0xDB || segment == 0xC4 || segment == 0xDD || segment == 0xCC || segment == 0xDA;
    };
    const auto compare = [&](const Bytes& b, const std::string& what, uint8_t altered) {
        int32_t w = -1, h = -1, lw = -1, lh = -1;
        const bool ours = plat::ReadImageSize(b.data(), b.size(), &w, &h);
        const bool library = LibrarySize(b, &lw, &lh);
        ++compared;
        if (library) {
            ++readByBoth;
            EXPECT_TRUE(ours) << what;
            EXPECT_EQ(w, lw) << what;
            EXPECT_EQ(h, lh) << what;
        } else if (ours) {
            EXPECT_TRUE(checkedBeyondSize(altered)) << what << " (segment " << int(altered) << ")";
            try {
                const plat::DecodedImage image = plat::DecodeImage(b.data(), b.size());
                EXPECT_EQ(image.width, w) << what;
                EXPECT_EQ(image.height, h) << what;
            } catch (const CImageException&) {
            }
        }
    };
    for (size_t p = 0; p < pictures.size(); ++p) {
        const Bytes& picture = pictures[p];
        const size_t header = std::min(ScanStart(picture) + 4, picture.size());
        for (size_t cut = 0; cut <= header; ++cut)
            compare(Bytes(picture.begin(), picture.begin() + static_cast<ptrdiff_t>(cut)),
                    "picture " + std::to_string(p) + " cut at " + std::to_string(cut), 0);
        // The first three bytes are what makes the bytes a JPEG at all.
        for (size_t at = 3; at < header; ++at) {
            for (uint8_t v : {uint8_t(0x00), uint8_t(0x01), uint8_t(0xFF), uint8_t(0xC2), uint8_t(0xDA),
                              uint8_t(0xD9), uint8_t(picture[at] ^ 0x80), uint8_t(picture[at] + 1)}) {
                Bytes altered = picture;
                altered[at] = v;
                compare(altered, "picture " + std::to_string(p) + " byte " + std::to_string(at) + " = " +
                                     std::to_string(v),
                        SegmentAt(picture, at));
            }
        }
    }
    EXPECT_GT(readByBoth, compared / 4);
}
