/*
 * Turns a packed bitmap block into a 32-bit QImage and keeps the decoded BITMAP resources for
 * reuse. Decoding moves one offset through the block, past the header, the masks and the colour
 * table, checking the size before each part is read; the pixel loop then needs no checks of its
 * own. LoadBitmap finds the resource, decodes it and stores the result under its id, with one
 * mutex held throughout.
 */
#include "platform/ui/gdi/dib.h"

#include <cstring>
#include <map>
#include <mutex>

#include "platform/base/bitfields.h"
#include "platform/base/resources.h"
#include "platform/ui/gdi/convert.h"

namespace plat {

namespace {

// Keeps the later sums small: at this width and 32 bits a row is 65536 bytes.
constexpr int64_t kMaxSide = 16384;

}  // namespace

QImage PackedDibToImage(const uint8_t* data, size_t size)
{
    if (!data || size < 4)
        return QImage();
    const uint32_t headerSize = Le32(data);
    int64_t width = 0, height = 0;
    int bits = 0;
    uint32_t compression = 0, clrUsed = 0;
    size_t entryBytes = 4;
    // The 12-byte core header has 16-bit sizes and three-byte colour entries; the longer ones use
    // four bytes.
    if (headerSize == 12) {
        if (size < 12)
            return QImage();
        width = Le16(data + 4);
        height = static_cast<int16_t>(Le16(data + 6));
        bits = Le16(data + 10);
        entryBytes = 3;
    } else if (headerSize >= 40 && headerSize <= 124) {
        if (size < headerSize)
            return QImage();
        width = static_cast<int32_t>(Le32(data + 4));
        height = static_cast<int32_t>(Le32(data + 8));
        bits = Le16(data + 14);
        compression = Le32(data + 16);
        clrUsed = Le32(data + 32);
    } else {
        return QImage();
    }
    // A negative height marks rows stored top first. It is held in 64 bits, so negating even the
    // lowest 32-bit value cannot overflow.
    const bool topDown = height < 0;
    if (topDown)
        height = -height;
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
        return QImage();
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return QImage();
    if (compression != 0 && !(compression == 3 && (bits == 16 || bits == 32)))
        return QImage();

    size_t offset = headerSize;
    uint32_t masks[3] = {0, 0, 0};
    if (compression == 3) {
        // Headers of 52 bytes or more hold the masks inside themselves at byte 40; shorter ones
        // have them right after the header, so the offset must step over them.
        if (headerSize >= 52) {
            for (int i = 0; i < 3; ++i)
                masks[i] = Le32(data + 40 + 4 * i);
        } else {
            if (size < offset + 12)
                return QImage();
            for (int i = 0; i < 3; ++i)
                masks[i] = Le32(data + offset + 4 * i);
            offset += 12;
        }
    } else if (bits == 16) {
        // Without bit fields, 16-bit pixels are five bits per channel with the top bit unused.
        masks[0] = 0x7C00;
        masks[1] = 0x03E0;
        masks[2] = 0x001F;
    } else if (bits == 32) {
        masks[0] = 0xFF0000;
        masks[1] = 0xFF00;
        masks[2] = 0xFF;
    }

    uint32_t colours = bits <= 8 ? (1u << bits) : 0;
    if (clrUsed != 0 && bits <= 8) {
        if (clrUsed > 256)
            return QImage();
        // A short table is allowed: indexes past its end find the black entries set below. The
        // limit of 256 keeps the copy within table.
        colours = clrUsed;
    } else if (clrUsed != 0) {
        // A colour table beside true-colour bits is only an optimisation hint.
        if (clrUsed > 256)
            return QImage();
        offset += size_t(clrUsed) * entryBytes;
        colours = 0;
    }
    QRgb table[256];
    for (auto& t : table)
        t = qRgb(0, 0, 0);
    if (size < offset + size_t(colours) * entryBytes)
        return QImage();
    for (uint32_t i = 0; i < colours; ++i) {
        const uint8_t* e = data + offset + i * entryBytes;
        table[i] = qRgb(e[2], e[1], e[0]);
    }
    offset += size_t(colours) * entryBytes;

    // Rows are padded to four bytes: 3 pixels of 24 bits are 72 bits, giving 12 bytes.
    const size_t stride = ((size_t(width) * bits + 31) / 32) * 4;
    // The first test keeps the subtraction from wrapping; dividing by the stride then counts the
    // whole rows present.
    if (size < offset || (size - offset) / stride < size_t(height))
        return QImage();

    QImage image = MakeImage(static_cast<int>(width), static_cast<int>(height));
    if (image.isNull())
        return QImage();
    const MaskedChannel red(masks[0]), green(masks[1]), blue(masks[2]);
    for (int64_t r = 0; r < height; ++r) {
        const uint8_t* src = data + offset + size_t(r) * stride;
        // Bottom-up rows are mirrored: of 10 rows, the first stored becomes y = 9.
        const int y = static_cast<int>(topDown ? r : height - 1 - r);
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int64_t x = 0; x < width; ++x) {
            QRgb c;
            switch (bits) {
            // The leftmost pixel is the highest bit: x = 10 reads bit 5 of byte 1.
            case 1: c = table[(src[x >> 3] >> (7 - (x & 7))) & 1]; break;
            case 4: c = table[(src[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF]; break;
            case 8: c = table[src[x]]; break;
            case 24: c = qRgb(src[3 * x + 2], src[3 * x + 1], src[3 * x]); break;
            case 16: {
                const uint32_t v = Le16(src + 2 * x);
                c = qRgb(red(v), green(v), blue(v));
                break;
            }
            default: {
                const uint32_t v = Le32(src + 4 * x);
                c = qRgb(red(v), green(v), blue(v));
                break;
            }
            }
            out[x] = c;
        }
    }
    return image;
}

QImage LoadBitmap(int resourceId)
{
    // The compiled-in bitmaps never change, so each is decoded once; every
    // caller shares the pixels until it draws on its copy.
    static std::mutex lock;
    static std::map<int, QImage> decoded;
    const std::lock_guard<std::mutex> hold(lock);
    const auto found = decoded.find(resourceId);
    if (found != decoded.end())
        return found->second;
    const ResourceSpan span = FindResource("BITMAP", resourceId);
    if (span.empty())
        return QImage();
    QImage image = PackedDibToImage(span.data, span.size);
    ReleaseResource(span);
    // A failed decode is not kept, so the next call for that id tries again.
    if (!image.isNull())
        decoded.emplace(resourceId, image);
    return image;
}

}  // namespace plat
