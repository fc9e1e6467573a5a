// QuickDraw pictures, version 2 only, with or without the 512-byte file
// header. What is read: the first bitmap operation (BitsRect, BitsRgn,
// PackBitsRect, PackBitsRgn, DirectBitsRect, DirectBitsRgn) with indexed
// pixels of 1, 2, 4 or 8 bits through its colour table, direct pixels of
// 16 or 32 bits, and every packing QuickDraw writes. The picture's size is
// that bitmap's bounds.
// What is not read: version 1 pictures; vector drawing (lines, shapes, text,
// patterns), which is skipped; colour pixel patterns, which are refused; a
// second bitmap or anything drawn over the
// first; scaling to the destination rectangle, the source rectangle and
// the clip or mask region; transfer modes; QuickTime-compressed images
// (JPEG inside a picture).
#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/base/image/image_internal.h"

namespace plat {
namespace image_detail {
namespace {

const char kFormat[] = "PICT";

bool HasVersion2(const uint8_t* b, size_t size, size_t base)
{
    return size >= base + 14 && Be16(b + base + 10) == 0x0011 && Be16(b + base + 12) == 0x02FF;
}

bool HasVersion1(const uint8_t* b, size_t size, size_t base)
{
    return size >= base + 12 && b[base + 10] == 0x11 && b[base + 11] == 0x01;
}

class PictReader {
public:
    PictReader(const uint8_t* b, size_t size, size_t base) : m_b(b), m_size(size), m_base(base), m_pos(base + 10)
    {
    }

    DecodedImage Read()
    {
        for (;;) {
            if ((m_pos - m_base) & 1)
                ++m_pos;  // opcodes start on even offsets
            const unsigned op = U16();
            if (op == 0x0090 || op == 0x0091 || op == 0x0098 || op == 0x0099 || op == 0x009A || op == 0x009B)
                return ReadBits(op);
            if (op == 0x00FF)
                Fail(kFormat, "the picture holds no bitmap.");
            if (op == 0x8200 || op == 0x8201)
                Fail(kFormat, "QuickTime images inside a picture are not read.");
            SkipOperation(op);
        }
    }

private:
    void Need(size_t n) const
    {
        if (m_pos > m_size || m_size - m_pos < n)
            Fail(kFormat, "the picture is cut short.");
    }
    unsigned U8()
    {
        Need(1);
        return m_b[m_pos++];
    }
    unsigned U16()
    {
        Need(2);
        const unsigned v = Be16(m_b + m_pos);
        m_pos += 2;
        return v;
    }
    uint32_t U32()
    {
        Need(4);
        const uint32_t v = Be32(m_b + m_pos);
        m_pos += 4;
        return v;
    }
    int S16() { return static_cast<int16_t>(U16()); }
    void Skip(size_t n)
    {
        Need(n);
        m_pos += n;
    }
    // Regions and polygons begin with their own size, which counts itself.
    void SkipSized()
    {
        const unsigned n = U16();
        if (n < 2)
            Fail(kFormat, "a region or polygon has a broken size.");
        Skip(n - 2);
    }

    // Steps over an operation that does not produce the bitmap, using the
    // data sizes that QuickDraw defines for every opcode range.
    void SkipOperation(unsigned op)
    {
        static const unsigned char kFixed[0x30] = {
            0, 0, 8, 2, 1, 2, 4, 4, 2, 8, 8, 4, 4, 2, 4, 4,  // 0x00..0x0F
            8, 2, 0, 0, 0, 2, 2, 0, 0, 0, 6, 6, 0, 6, 0, 6,  // 0x10..0x1F
            8, 4, 6, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 0x20..0x2F
        };
        if (op == 0x0001) {
            SkipSized();  // clip region
        } else if (op >= 0x0012 && op <= 0x0014) {
            Fail(kFormat, "colour patterns are not read.");
        } else if (op < 0x0024) {
            Skip(kFixed[op]);
        } else if (op <= 0x0027 || (op >= 0x002C && op <= 0x002F) || (op >= 0x00A2 && op <= 0x00AF)) {
            Skip(U16());
        } else if (op == 0x0028) {
            Skip(4);
            Skip(U8());
        } else if (op == 0x0029 || op == 0x002A) {
            Skip(1);
            Skip(U8());
        } else if (op == 0x002B) {
            Skip(2);
            Skip(U8());
        } else if (op < 0x0090) {
            // Shapes: rectangles, rounded rectangles, ovals (8), arcs (12),
            // their "same" forms (0, 4 for arcs), polygons and regions.
            const unsigned group = (op >> 3) & 1;  // the "same shape" half
            if (op >= 0x0070) {
                if (!group)
                    SkipSized();
            } else if (op >= 0x0060)
                Skip(group ? 4 : 12);
            else
                Skip(group ? 0 : 8);
        } else if (op <= 0x009F) {
            Skip(U16());  // reserved
        } else if (op == 0x00A0) {
            Skip(2);
        } else if (op == 0x00A1) {
            Skip(2);
            Skip(U16());
        } else if (op <= 0x00CF) {
            // reserved, no data
        } else if (op <= 0x00FE) {
            Skip(U32());
        } else if (op <= 0x7FFF) {  // the version 2 header among them
            Skip((op >> 8) * 2);
        } else if (op <= 0x80FF) {
            // reserved, no data
        } else {
            Skip(U32());
        }
    }

    DecodedImage ReadBits(unsigned op)
    {
        const bool direct = op >= 0x009A;
        const bool withRegion = op & 1;
        const bool packedOp = op >= 0x0098;
        if (direct)
            Skip(4);  // base address
        const unsigned rowBytesField = U16();
        const size_t rowBytes = rowBytesField & 0x3FFF;
        const bool pixMap = direct || (rowBytesField & 0x8000);
        const int top = S16(), left = S16(), bottom = S16(), right = S16();
        const int64_t width = int64_t(right) - left, height = int64_t(bottom) - top;
        CheckSize(width, height, kFormat);

        unsigned packType = 0, pixelSize = 1, cmpCount = 1;
        if (pixMap) {
            Skip(2);  // version
            packType = U16();
            Skip(12);  // pack size, resolutions
            Skip(2);   // pixel type
            pixelSize = U16();
            cmpCount = U16();
            Skip(14);  // component size, plane bytes, table handle, reserved
        }
        uint8_t palette[256][3] = {};
        if (!pixMap) {
            palette[0][0] = palette[0][1] = palette[0][2] = 0xFF;  // bitmaps: 0 white, 1 black
        } else if (!direct) {
            Skip(4);  // seed
            const unsigned flags = U16();
            const unsigned entries = U16() + 1;
            if (entries > 256)
                Fail(kFormat, "the colour table claims " + std::to_string(entries) + " colours.");
            for (unsigned i = 0; i < entries; ++i) {
                const unsigned value = U16();
                const unsigned r = U16(), g = U16(), b = U16();
                const unsigned index = (flags & 0x8000) ? i : value;
                if (index < 256) {
                    palette[index][0] = uint8_t(r >> 8);
                    palette[index][1] = uint8_t(g >> 8);
                    palette[index][2] = uint8_t(b >> 8);
                }
            }
        }
        Skip(8 + 8 + 2);  // source and destination rectangles, transfer mode
        if (withRegion)
            SkipSized();

        // What one row unpacks to, and how it is stored.
        enum Packing { kRaw, kBytes, kWords, kTriples } packing = kRaw;
        size_t rowSize = rowBytes;
        if (!direct) {
            if (pixelSize != 1 && pixelSize != 2 && pixelSize != 4 && pixelSize != 8)
                Fail(kFormat, std::to_string(pixelSize) + "-bit indexed pixels are not supported.");
            if (rowBytes * 8 < uint64_t(width) * pixelSize)
                Fail(kFormat, "the row length is shorter than the bitmap.");
            packing = (packedOp && rowBytes >= 8) ? kBytes : kRaw;
        } else if (pixelSize == 16) {
            if (rowBytes < uint64_t(width) * 2)
                Fail(kFormat, "the row length is shorter than the bitmap.");
            if (rowBytes >= 8 && packType != 1) {
                if (packType != 0 && packType != 3)
                    Fail(kFormat, "packing type " + std::to_string(packType) + " does not fit 16-bit pixels.");
                packing = kWords;
            }
        } else if (pixelSize == 32 && (cmpCount == 3 || cmpCount == 4)) {
            if (rowBytes < uint64_t(width) * 4)
                Fail(kFormat, "the row length is shorter than the bitmap.");
            if (rowBytes >= 8 && packType != 1) {
                if (packType == 2) {
                    packing = kTriples;
                    rowSize = size_t(width) * 3;
                } else if (packType == 0 || packType == 4) {
                    packing = kBytes;
                    rowSize = size_t(width) * cmpCount;
                } else {
                    Fail(kFormat, "packing type " + std::to_string(packType) + " does not fit 32-bit pixels.");
                }
            }
        } else {
            Fail(kFormat, std::to_string(pixelSize) + "-bit direct pixels with " + std::to_string(cmpCount) +
                              " components are not supported.");
        }

        DecodedImage image;
        Allocate(image, width, height, kFormat);
        std::vector<uint8_t> row(rowSize);
        for (int64_t y = 0; y < height; ++y) {
            if (packing == kRaw || packing == kTriples) {
                Need(rowSize);
                std::copy_n(m_b + m_pos, rowSize, row.data());
                m_pos += rowSize;
            } else {
                const size_t count = rowBytes > 250 ? U16() : U8();
                Need(count);
                if (!Unpack(m_b + m_pos, count, row.data(), rowSize, packing == kWords ? 2 : 1))
                    Fail(kFormat, "a row of packed pixels is broken.");
                m_pos += count;
            }
            uint8_t* dst = image.pixels.data() + image.Stride() * size_t(y);
            const uint8_t* r = row.data();
            for (int64_t x = 0; x < width; ++x, dst += 4) {
                if (!direct) {
                    const uint64_t bit = uint64_t(x) * pixelSize;
                    const unsigned i = (r[bit / 8] >> (8 - pixelSize - bit % 8)) & ((1u << pixelSize) - 1);
                    PutPixel(dst, palette[i][0], palette[i][1], palette[i][2]);
                } else if (pixelSize == 16) {
                    const unsigned v = Be16(r + x * 2);
                    PutPixel(dst, Expand5((v >> 10) & 0x1F), Expand5((v >> 5) & 0x1F), Expand5(v & 0x1F));
                } else if (packing == kBytes) {
                    // Component planes: (alpha,) red, green, blue.
                    const size_t plane = size_t(width), first = cmpCount - 3;
                    PutPixel(dst, r[first * plane + x], r[(first + 1) * plane + x], r[(first + 2) * plane + x]);
                } else if (packing == kTriples) {
                    PutPixel(dst, r[x * 3], r[x * 3 + 1], r[x * 3 + 2]);
                } else {
                    PutPixel(dst, r[x * 4 + 1], r[x * 4 + 2], r[x * 4 + 3]);  // x, R, G, B
                }
            }
        }
        return image;
    }

    // PackBits over items of 1 or 2 bytes; true when the row is filled.
    static bool Unpack(const uint8_t* s, size_t n, uint8_t* d, size_t m, size_t item)
    {
        size_t i = 0, o = 0;
        while (i < n && o < m) {
            const int c = static_cast<int8_t>(s[i++]);
            if (c >= 0) {
                const size_t len = size_t(c + 1) * item;
                if (n - i < len)
                    return false;
                const size_t take = std::min(len, m - o);
                std::copy_n(s + i, take, d + o);
                i += len;
                o += take;
            } else if (c != -128) {
                if (n - i < item)
                    return false;
                for (int k = 0; k < 1 - c && o < m; ++k)
                    for (size_t j = 0; j < item && o < m; ++j)
                        d[o++] = s[i + j];
                i += item;
            }
        }
        return o == m;
    }

    const uint8_t* m_b;
    size_t m_size;
    size_t m_base;
    size_t m_pos;
};

}  // namespace

bool IsPict(const uint8_t* b, size_t size)
{
    return HasVersion2(b, size, 512) || HasVersion2(b, size, 0) || HasVersion1(b, size, 512) ||
           HasVersion1(b, size, 0);
}

DecodedImage DecodePict(const uint8_t* b, size_t size)
{
    if (HasVersion2(b, size, 512))
        return PictReader(b, size, 512).Read();
    if (HasVersion2(b, size, 0))
        return PictReader(b, size, 0).Read();
    Fail(kFormat, "version 1 pictures are not read.");
}

}  // namespace image_detail
}  // namespace plat
