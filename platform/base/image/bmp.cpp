// Windows and OS/2 bitmaps: 12-byte core headers and 40-byte info headers
// (the longer V4/V5 headers are read as their first 40 bytes), 1, 4, 8, 16,
// 24 and 32 bits, uncompressed or with bit-field masks. Run-length
// compressed bitmaps and embedded JPEG/PNG are refused.
#include <algorithm>
#include <string>

#include "platform/base/image/image_internal.h"

namespace plat {
namespace image_detail {
namespace {

const char kFormat[] = "BMP";
constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiBitfields = 3;

std::string Num(uint64_t v) { return std::to_string(v); }

}  // namespace

// Reads the header into common variables, then the masks or the colour table, and checks the pixel
// range once before converting rows to four-byte pixels, top row first. The checks depend on Fail
// not returning.
DecodedImage DecodeBmp(const uint8_t* b, size_t size)
{
    // 14 bytes of file header and the 4-byte header size, which is what the next two reads need.
    if (size < 18)
        Fail(kFormat, "the file header is cut short.");
    const uint32_t offBits = Le32(b + 10);
    const uint32_t headerSize = Le32(b + 14);
    int64_t width = 0, height = 0;
    unsigned bits = 0;
    uint32_t compression = kBiRgb;
    uint32_t colorsUsed = 0;
    size_t entrySize = 4;
    bool topDown = false;
    if (headerSize == 12) {
        if (size < 26)
            Fail(kFormat, "the bitmap header is cut short.");
        width = Le16(b + 18);
        height = Le16(b + 20);
        bits = Le16(b + 24);
        entrySize = 3;
    } else if (headerSize == 40 || headerSize == 52 || headerSize == 56 || headerSize == 108 ||
               headerSize == 124) {
        if (size < 14 + uint64_t(headerSize))
            Fail(kFormat, "the bitmap header is cut short.");
        width = static_cast<int32_t>(Le32(b + 18));
        const int32_t h = static_cast<int32_t>(Le32(b + 22));
        topDown = h < 0;
        // Widened before the sign is changed, because the lowest 32-bit value has no positive
        // counterpart in 32 bits.
        height = topDown ? -int64_t(h) : h;
        bits = Le16(b + 28);
        compression = Le32(b + 30);
        colorsUsed = Le32(b + 46);
    } else {
        Fail(kFormat, "a header of " + Num(headerSize) + " bytes is not supported.");
    }
    if (compression != kBiRgb && !(compression == kBiBitfields && (bits == 16 || bits == 32)))
        Fail(kFormat, "compression type " + Num(compression) + " is not supported.");
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        Fail(kFormat, Num(bits) + " bits per pixel are not supported.");
    // The size arithmetic below needs a width and height of at least 1; height - 1 is taken as
    // unsigned.
    CheckSize(width, height, kFormat);

    // Masks follow a 40-byte header and sit inside the longer ones.
    uint64_t tableStart = 14 + uint64_t(headerSize);
    // The defaults for files without masks: five bits per channel at 16 bits, eight bits per
    // channel above.
    uint32_t masks[3] = {bits == 16 ? 0x7C00u : 0xFF0000u, bits == 16 ? 0x03E0u : 0xFF00u,
                         bits == 16 ? 0x001Fu : 0xFFu};
    if (compression == kBiBitfields) {
        if (size < 66)
            Fail(kFormat, "the colour masks are cut short.");
        // The masks start at byte 54 for either kind of header. Only after a 40-byte header do
        // they push the colour table back by 12 bytes.
        for (int i = 0; i < 3; ++i)
            masks[i] = Le32(b + 54 + 4 * i);
        if (headerSize == 40)
            tableStart += 12;
    }

    uint32_t palette[256] = {};  // indices past the table read as black
    uint64_t tableEnd = tableStart;
    if (bits <= 8) {
        if (colorsUsed > 256)
            Fail(kFormat, "the colour table claims " + Num(colorsUsed) + " colours; at most 256 are allowed.");
        // A count of 0 means the full table for the depth, such as 256 colours at 8 bits.
        uint64_t count = colorsUsed != 0 ? colorsUsed : (1u << bits);
        // Some writers store a shorter table than the depth implies.
        if (offBits > tableStart)
            count = std::min<uint64_t>(count, (offBits - tableStart) / entrySize);
        // With a table at 54 and pixels at 118, four-byte entries leave room for 16 colours, even
        // if 256 were implied.
        tableEnd = tableStart + count * entrySize;
        if (tableEnd > size)
            Fail(kFormat, "the colour table is cut short.");
        for (uint64_t i = 0; i < count; ++i) {
            const uint8_t* e = b + tableStart + i * entrySize;
            // Entries are stored blue, green, red; the result holds red in bits 16 to 23. The
            // fourth byte of a longer entry is ignored.
            palette[i] = uint32_t(e[0]) | (uint32_t(e[1]) << 8) | (uint32_t(e[2]) << 16) | 0xFF000000u;
        }
    } else {
        // Deeper bitmaps do not use a colour table, but one may still be present, and its length
        // places the pixels when offBits is 0.
        tableEnd = tableStart + uint64_t(colorsUsed) * 4;
    }

    const uint64_t pixelStart = offBits != 0 ? offBits : tableEnd;
    // Rows are padded to four bytes: 5 pixels of 24 bits take 15 bytes and a stride of 16. Three
    // such rows need 2 * 16 + 15 = 47 bytes.
    const uint64_t stride = (uint64_t(width) * bits + 31) / 32 * 4;
    // The last row may come without its padding.
    const uint64_t need = stride * uint64_t(height - 1) + (uint64_t(width) * bits + 7) / 8;
    // Testing the start first keeps the subtraction from wrapping. The row loop makes no checks of
    // its own and relies on this one.
    if (pixelStart > size || size - pixelStart < need)
        Fail(kFormat, "the pixel data is cut short (" + Num(need) + " bytes needed).");

    DecodedImage image;
    Allocate(image, width, height, kFormat);
    const MaskedChannel red(masks[0]), green(masks[1]), blue(masks[2]);
    const bool plain32 = bits == 32 && masks[0] == 0xFF0000u && masks[1] == 0xFF00u && masks[2] == 0xFFu;
    for (int64_t y = 0; y < height; ++y) {
        // Rows are normally stored bottom first: with a height of 3, output row 0 comes from
        // stored row 2.
        const uint8_t* src = b + pixelStart + stride * uint64_t(topDown ? y : height - 1 - y);
        uint8_t* dst = image.pixels.data() + image.Stride() * uint64_t(y);
        for (int64_t x = 0; x < width; ++x, dst += 4) {
            switch (bits) {
            case 1:
            case 4:
            case 8: {
                const uint64_t bit = uint64_t(x) * bits;
                // The leftmost pixel sits in the highest bits. At 4 bits, pixel 2 starts at bit 8
                // and is shifted by 4, pixel 3 at bit 12 and is shifted by 0, both from byte 1.
                // The mask keeps the index below 256, inside the palette.
                const unsigned index = (src[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
                const uint32_t c = palette[index];
                PutPixel(dst, uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c));
                break;
            }
            case 16: {
                const uint32_t px = Le16(src + x * 2);
                PutPixel(dst, red(px), green(px), blue(px));
                break;
            }
            case 24:
                PutPixel(dst, src[x * 3 + 2], src[x * 3 + 1], src[x * 3]);
                break;
            default: {
                const uint8_t* s = src + x * 4;
                // With the usual masks the channels are whole bytes in blue, green, red order and
                // can be copied without MaskedChannel.
                if (plain32) {
                    PutPixel(dst, s[2], s[1], s[0]);
                } else {
                    const uint32_t px = Le32(s);
                    PutPixel(dst, red(px), green(px), blue(px));
                }
                break;
            }
            }
        }
    }
    return image;
}

}  // namespace image_detail
}  // namespace plat
