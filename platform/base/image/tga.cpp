// Targa: true-colour (15, 16, 24, 32 bits), grey (8 bits, or 16 with
// alpha) and colour-mapped (8-bit indices), plain or run-length encoded,
// in any of the four orientations. Alpha is dropped.
#include <algorithm>
#include <string>

#include "platform/base/image/image_internal.h"

namespace plat {
namespace image_detail {
namespace {

const char kFormat[] = "TGA";

// The values are the header's type byte without its run-length bit. DecodeTga's range check relies
// on their being consecutive.
enum Kind { kMapped = 1, kTrueColour = 2, kGrey = 3 };

// One stored pixel or colour-map entry in B, G, R, 0xFF.
void ReadColour(const uint8_t* s, unsigned depth, uint8_t* out)
{
    switch (depth) {
    case 15:
    case 16: {
        const unsigned v = Le16(s);
        // Each channel takes five bits, red highest: 0x7C00 gives a red field of 31 and zero for
        // the others. The top bit is ignored, so depths 15 and 16 read alike.
        PutPixel(out, Expand5((v >> 10) & 0x1F), Expand5((v >> 5) & 0x1F), Expand5(v & 0x1F));
        break;
    }
    default:  // 24 and 32: B, G, R first
        PutPixel(out, s[2], s[1], s[0]);
        break;
    }
}

struct Reader {
    Kind kind;
    unsigned depth;
    const std::vector<uint8_t>* map;  // colour-map entries in BGRX
    unsigned mapFirst;

    void operator()(const uint8_t* s, uint8_t* out) const
    {
        if (kind == kGrey) {
            // Only the first byte counts; in 16-bit grey the second is the alpha, which is
            // dropped.
            PutPixel(out, s[0], s[0], s[0]);
        } else if (kind == kTrueColour) {
            ReadColour(s, depth, out);
        } else {
            const unsigned i = s[0];
            const size_t entries = map->size() / 4;
            // The lower bound is tested first because the unsigned subtraction would wrap below
            // it. With mapFirst 16 and 4 entries, indices 16 to 19 are found and any other gives
            // black.
            if (i >= mapFirst && i - mapFirst < entries)
                std::copy_n(map->data() + (i - mapFirst) * 4, 4, out);
            else
                PutPixel(out, 0, 0, 0);
        }
    }
};

}  // namespace

DecodedImage DecodeTga(const uint8_t* b, size_t size)
{
    if (size < 18)
        Fail(kFormat, "the header is cut short.");
    const unsigned idLength = b[0], mapType = b[1], type = b[2];
    const unsigned mapFirst = Le16(b + 3), mapLength = Le16(b + 5), mapDepth = b[7];
    const int64_t width = Le16(b + 12), height = Le16(b + 14);
    const unsigned depth = b[16], descriptor = b[17];
    // Bit 3 marks run-length encoding: type 10 splits into rle and kind 2. Higher bits stay in
    // kind, so type 18 is refused by the range check.
    const bool rle = (type & 8) != 0;
    const unsigned kind = type & ~8u;
    if (kind < kMapped || kind > kGrey)
        Fail(kFormat, "image type " + std::to_string(type) + " is not supported.");
    if (mapType > 1 || (kind == kMapped && mapType != 1))
        Fail(kFormat, "the colour map type " + std::to_string(mapType) + " does not fit the image type.");
    const bool depthOk = kind == kTrueColour ? (depth == 15 || depth == 16 || depth == 24 || depth == 32)
                         : kind == kGrey     ? (depth == 8 || depth == 16)
                                             : depth == 8;
    if (!depthOk)
        Fail(kFormat, std::to_string(depth) + " bits per pixel are not supported for this image type.");
    CheckSize(width, height, kFormat);

    size_t pos = 18 + idLength;
    std::vector<uint8_t> map;
    if (mapType == 1) {
        if (mapDepth != 15 && mapDepth != 16 && mapDepth != 24 && mapDepth != 32)
            Fail(kFormat, "colour-map entries of " + std::to_string(mapDepth) + " bits are not supported.");
        // Rounds up to whole bytes, so 15 bits take 2.
        const size_t entryBytes = (mapDepth + 7) / 8;
        // pos is compared first, as size - pos would wrap if the identification field ran past the
        // end.
        if (pos > size || (size - pos) / entryBytes < mapLength)
            Fail(kFormat, "the colour map is cut short.");
        // Only a colour-mapped image uses the map; others just skip it.
        if (kind == kMapped) {
            map.resize(size_t(mapLength) * 4);
            for (size_t i = 0; i < mapLength; ++i)
                ReadColour(b + pos + i * entryBytes, mapDepth, map.data() + i * 4);
        }
        // The pixels follow the map, so it is stepped over even when its entries were not read.
        pos += size_t(mapLength) * entryBytes;
    }
    // Without a colour map nothing has checked pos yet, and the subtractions from size below need
    // pos <= size.
    if (pos > size)
        Fail(kFormat, "the header is cut short.");

    const size_t bpp = (depth + 7) / 8;
    const size_t total = size_t(width) * size_t(height);
    // Plain data has a known length and is checked once here, so its loop needs no bounds test.
    // Run-length data is checked packet by packet.
    if (!rle && (size - pos) / bpp < total)
        Fail(kFormat, "the pixel data is cut short.");

    DecodedImage image;
    Allocate(image, width, height, kFormat);
    const Reader read{Kind(kind), depth, &map, mapFirst};
    uint8_t* out = image.pixels.data();
    if (!rle) {
        for (size_t n = 0; n < total; ++n, pos += bpp)
            read(b + pos, out + n * 4);
    } else {
        // Packets may run across rows; every packet yields at least one pixel.
        size_t n = 0;
        while (n < total) {
            if (pos >= size)
                Fail(kFormat, "the run-length data is cut short.");
            const unsigned packet = b[pos++];
            // The low seven bits hold the count less one: 0x83 is a run of 4 pixels. A packet
            // reaching beyond the image is cut to the pixels left, which keeps the writes inside
            // the buffer.
            const size_t count = std::min<size_t>((packet & 0x7F) + 1, total - n);
            if (packet & 0x80) {
                if (size - pos < bpp)
                    Fail(kFormat, "the run-length data is cut short.");
                read(b + pos, out + n * 4);
                // The run repeats the pixel already converted, so a colour-map lookup is done once
                // per run.
                for (size_t i = 1; i < count; ++i)
                    std::copy_n(out + n * 4, 4, out + (n + i) * 4);
                pos += bpp;
            } else {
                // The whole stretch is checked before any of it is read; count is already cut to
                // what the image needs.
                if ((size - pos) / bpp < count)
                    Fail(kFormat, "the run-length data is cut short.");
                for (size_t i = 0; i < count; ++i, pos += bpp)
                    read(b + pos, out + (n + i) * 4);
            }
            n += count;
        }
    }

    // Rows are stored bottom-up unless bit 5 says otherwise; bit 4 mirrors.
    const size_t stride = image.Stride();
    // Swapping the outer rows inwards turns the image in place. With height 5, rows 0 and 4 and
    // then 1 and 3 change places, and row 2 stays.
    if (!(descriptor & 0x20)) {
        for (int64_t y = 0; y < height / 2; ++y)
            std::swap_ranges(out + stride * size_t(y), out + stride * size_t(y + 1),
                             out + stride * size_t(height - 1 - y));
    }
    // Whole 4-byte pixels are swapped, so the channel order within each survives.
    if (descriptor & 0x10) {
        for (int64_t y = 0; y < height; ++y) {
            uint8_t* row = out + stride * size_t(y);
            for (int64_t x = 0; x < width / 2; ++x)
                std::swap_ranges(row + x * 4, row + x * 4 + 4, row + (width - 1 - x) * 4);
        }
    }
    return image;
}

}  // namespace image_detail
}  // namespace plat
