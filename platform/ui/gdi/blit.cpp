// Block transfers of the device context.
#include <algorithm>
#include <cstring>

#include "platform/base/bitfields.h"
#include "platform/ui/gdi/convert.h"
#include "platform/ui/gdi/dc.h"
#include "platform/ui/gdi/rasterops.h"

namespace {

// Colour of the brush at a target pixel. Pattern tiles start at the target's origin, not at the
// rectangle drawn, so neighbouring transfers continue one pattern: with a tile 8 wide, x = 19
// reads column 3. The coordinates must not be negative, which holds because the callers walk
// clipped pixels. A null brush counts as black, and a pattern pixel of alpha 0 takes the
// background colour.
QRgb PatternAt(const CBrush& brush, COLORREF bk, int x, int y)
{
    if (brush.IsNull())
        return qRgb(0, 0, 0);
    if (brush.HasPattern()) {
        const QImage& p = brush.Pattern();
        const QRgb c = p.pixel(x % p.width(), y % p.height());
        return qAlpha(c) == 0 ? plat::ToQRgb(bk) : c;
    }
    return plat::ToQRgb(brush.Color());
}

// The source rectangle, copied first when it is the destination's own image.
struct SourceView {
    const QImage* original = nullptr;
    QImage copy;
    bool copied = false;
    // Worked out at each call, so the view can be returned by value; a stored pointer to copy
    // would still point into the old object.
    const QImage* img() const { return copied ? &copy : original; }
    int dx = 0;  // source x = destination x + dx
    int dy = 0;
};

// Within one context the rectangle is copied first, because the row loops write while they read
// and an overlap would pick up pixels already changed. The copy begins at (0, 0), hence the
// offsets -x and -y. For another context drawing at x = 50 from xSrc = 10, dx is -40 and column 53
// reads source column 13. Without src the view is empty and img() gives null.
SourceView ViewOf(CDC* self, CDC* src, int x, int y, int w, int h, int xSrc, int ySrc)
{
    SourceView v;
    if (!src)
        return v;
    if (src == self) {
        v.copy = src->Image().copy(xSrc, ySrc, w, h);
        v.copied = true;
        v.dx = -x;
        v.dy = -y;
    } else {
        v.original = &src->Image();
        v.dx = xSrc - x;
        v.dy = ySrc - y;
    }
    return v;
}

}  // namespace

// Cuts the rectangle to the source and the clip, then combines what is left row by row. An empty
// size, or a missing source that the operation needs, fails; a rectangle clipped away altogether
// succeeds without drawing.
BOOL CDC::BitBlt(int x, int y, int w, int h, CDC* src, int xSrc, int ySrc, DWORD rop)
{
    plat::ClampCoords(x, y, xSrc, ySrc, w, h);
    if (w <= 0 || h <= 0)
        return FALSE;
    const bool useSrc = plat::Rop3UsesSource(rop);
    if (useSrc && !src)
        return FALSE;
    QRect dst(x, y, w, h);
    SourceView sv;
    if (useSrc) {
        sv = ViewOf(this, src, x, y, w, h, xSrc, ySrc);
        // Only where the source has pixels.
        dst &= QRect(sv.img()->rect()).translated(-sv.dx, -sv.dy);
    }
    const QRegion part = EffectiveClip() & QRegion(dst);
    if (part.isEmpty())
        return TRUE;
    const bool usePat = plat::Rop3UsesPattern(rop);
    for (const QRect& r : part) {
        for (int yy = r.top(); yy <= r.bottom(); ++yy) {
            auto* drow = reinterpret_cast<QRgb*>(m_target->scanLine(yy));
            const QRgb* srow =
                useSrc ? reinterpret_cast<const QRgb*>(sv.img()->constScanLine(yy + sv.dy)) + sv.dx : nullptr;
            // A plain copy depends on neither the pattern nor the old pixels, so it goes a row at
            // a time. memcpy needs rows that do not overlap, which the copy made in ViewOf
            // provides when src is this context.
            if (rop == SRCCOPY) {
                std::memcpy(drow + r.left(), srow + r.left(), sizeof(QRgb) * r.width());
                continue;
            }
            for (int xx = r.left(); xx <= r.right(); ++xx) {
                const QRgb s = srow ? srow[xx] : 0;
                const QRgb p = usePat ? PatternAt(m_s.brush, m_s.bkColor, xx, yy) : 0;
                drow[xx] = plat::ApplyRop3(rop, p, s, drow[xx]);
            }
        }
    }
    Touch(part.boundingRect());
    return TRUE;
}

// Takes over the whole picture by assigning the QImage, whose pixels stay shared until one side is
// written to. It goes ahead only where the result equals a full copy: same size, format and
// resolution, and a clip that is the whole target. FALSE means that nothing was changed.
BOOL CDC::SharePicture(CDC* src)
{
    if (!src || src == this)
        return FALSE;
    const QImage& from = src->Image();
    const QRect whole = m_target->rect();
    if (from.size() != m_target->size() || from.format() != m_target->format() || whole.isEmpty() ||
        from.dotsPerMeterX() != m_target->dotsPerMeterX() || from.dotsPerMeterY() != m_target->dotsPerMeterY())
        return FALSE;
    const QRegion& clip = EffectiveClip();
    if (clip.rectCount() != 1 || clip.boundingRect() != whole)
        return FALSE;
    *m_target = from;
    Touch(whole);
    return TRUE;
}

// Draws a device-independent bitmap scaled by picking the nearest source pixel. It returns 0 for
// arguments or a format it does not take, otherwise hSrc, even when the clip hides everything.
int CDC::StretchDIBits(int x, int y, int w, int h, int xSrc, int ySrc, int wSrc, int hSrc, const void* bits,
                       const BITMAPINFOHEADER* info, UINT usage, DWORD rop, size_t bitsSize)
{
    plat::ClampCoords(x, y, xSrc, ySrc, w, h, wSrc, hSrc);
    if (!bits || !info || usage != DIB_RGB_COLORS || info->biSize < 40)
        return 0;
    if (w <= 0 || h <= 0 || wSrc <= 0 || hSrc <= 0)
        return 0;
    const int64_t width = info->biWidth;
    const bool topDown = info->biHeight < 0;
    // Widened before the sign is turned, since the lowest 32-bit height has no positive
    // counterpart in 32 bits.
    const int64_t height = topDown ? -int64_t(info->biHeight) : int64_t(info->biHeight);
    const int bpp = info->biBitCount;
    if (width <= 0 || height <= 0)
        return 0;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        return 0;
    const uint8_t* after = reinterpret_cast<const uint8_t*>(info) + info->biSize;
    uint32_t masks[3] = {0xFF0000, 0xFF00, 0xFF};
    if (bpp == 16) {
        masks[0] = 0x7C00;
        masks[1] = 0x03E0;
        masks[2] = 0x001F;
    }
    if (info->biCompression == BI_BITFIELDS && (bpp == 16 || bpp == 32)) {
        for (int i = 0; i < 3; ++i)
            masks[i] = plat::Le32(after + 4 * i);
    } else if (info->biCompression != BI_RGB) {
        return 0;
    }
    // A colour count of 0 stands for the full palette of the depth, 16 entries for 4 bits. The
    // table is filled up with black, so a pixel's index finds an entry even past the palette's
    // end.
    const uint32_t colours = bpp <= 8 ? (info->biClrUsed ? std::min<uint32_t>(info->biClrUsed, 256) : 1u << bpp) : 0;
    QRgb table[256];
    for (uint32_t i = 0; i < 256; ++i)
        table[i] = i < colours ? qRgb(after[4 * i + 2], after[4 * i + 1], after[4 * i]) : qRgb(0, 0, 0);
    // Rows are padded to whole 32-bit words: 10 pixels of 24 bits are 240 bits, so 8 words or 32
    // bytes.
    const size_t stride = ((size_t(width) * bpp + 31) / 32) * 4;
    const auto* base = static_cast<const uint8_t*>(bits);

    const plat::MaskedChannel red(masks[0]), green(masks[1]), blue(masks[2]);

    const bool useSrc = plat::Rop3UsesSource(rop);
    const bool usePat = plat::Rop3UsesPattern(rop);
    const QRegion part = EffectiveClip() & QRegion(x, y, w, h);
    for (const QRect& r : part) {
        for (int yy = r.top(); yy <= r.bottom(); ++yy) {
            // Samples at the centre of the destination pixel: with hSrc = 4 and h = 2, row 0 reads
            // sy = 1 and row 1 reads sy = 3.
            const int64_t sy = (2 * int64_t(yy - y) + 1) * hSrc / (2 * int64_t(h));
            // Bottom-up bitmaps are counted from the far end: with ySrc = 0 and hSrc = 4, sy = 1
            // lies in stored row 2.
            const int64_t stored = topDown ? ySrc + sy : ySrc + hSrc - 1 - sy;
            if (stored < 0 || stored >= height)
                continue;
            // SIZE_MAX switches this check off; with another size, a row that ends past it is left
            // undrawn.
            if (bitsSize != SIZE_MAX && (size_t(stored) + 1) * stride > bitsSize)
                continue;
            const uint8_t* row = base + size_t(stored) * stride;
            auto* drow = reinterpret_cast<QRgb*>(m_target->scanLine(yy));
            for (int xx = r.left(); xx <= r.right(); ++xx) {
                const int64_t sx = xSrc + (2 * int64_t(xx - x) + 1) * wSrc / (2 * int64_t(w));
                if (sx < 0 || sx >= width)
                    continue;
                QRgb s;
                switch (bpp) {
                // The leftmost pixel sits in the highest bit: sx = 10 is bit 5 of byte 1. With 4
                // bits, even columns are the high half of the byte.
                case 1: s = table[(row[sx >> 3] >> (7 - (sx & 7))) & 1]; break;
                case 4: s = table[(row[sx >> 1] >> ((sx & 1) ? 0 : 4)) & 0xF]; break;
                case 8: s = table[row[sx]]; break;
                case 16: {
                    const uint32_t v = plat::Le16(row + 2 * sx);
                    s = qRgb(red(v), green(v), blue(v));
                    break;
                }
                case 24: s = qRgb(row[3 * sx + 2], row[3 * sx + 1], row[3 * sx]); break;
                default: {
                    const uint32_t v = plat::Le32(row + 4 * sx);
                    s = info->biCompression == BI_BITFIELDS
                            ? qRgb(red(v), green(v), blue(v))
                            : (v | 0xFF000000u);
                    break;
                }
                }
                const QRgb p = usePat ? PatternAt(m_s.brush, m_s.bkColor, xx, yy) : 0;
                drow[xx] = plat::ApplyRop3(rop, p, useSrc ? s : 0, drow[xx]);
            }
        }
    }
    Touch(part.boundingRect());
    return hSrc;
}

// Copies the source except where it has the key colour. Both sides of the comparison carry alpha
// 0xFF, so a pixel that differs from the key in alpha alone is still left out.
BOOL CDC::TransparentBlit(int x, int y, int w, int h, CDC* src, int xSrc, int ySrc, COLORREF key)
{
    plat::ClampCoords(x, y, xSrc, ySrc, w, h);
    if (!src || w <= 0 || h <= 0)
        return FALSE;
    SourceView sv = ViewOf(this, src, x, y, w, h, xSrc, ySrc);
    const QRect dst = QRect(x, y, w, h) & QRect(sv.img()->rect()).translated(-sv.dx, -sv.dy);
    const QRegion part = EffectiveClip() & QRegion(dst);
    const QRgb k = plat::ToQRgb(key);
    for (const QRect& r : part) {
        for (int yy = r.top(); yy <= r.bottom(); ++yy) {
            auto* drow = reinterpret_cast<QRgb*>(m_target->scanLine(yy));
            const QRgb* srow = reinterpret_cast<const QRgb*>(sv.img()->constScanLine(yy + sv.dy)) + sv.dx;
            for (int xx = r.left(); xx <= r.right(); ++xx) {
                const QRgb s = srow[xx] | 0xFF000000u;
                if (s != k)
                    drow[xx] = s;
            }
        }
    }
    Touch(part.boundingRect());
    return TRUE;
}

// Copies the source where the mask is exactly white, ignoring the mask's alpha; a near-white pixel
// does not count. The rectangle is cut to the pixels that source and mask both have, and either
// may be this context, as ViewOf then copies it.
BOOL CDC::MaskedBlit(int x, int y, int w, int h, CDC* src, int xSrc, int ySrc, CDC* mask, int xMask, int yMask)
{
    plat::ClampCoords(x, y, xSrc, ySrc, w, h, xMask, yMask);
    if (!src || !mask || w <= 0 || h <= 0)
        return FALSE;
    SourceView sv = ViewOf(this, src, x, y, w, h, xSrc, ySrc);
    SourceView mv = ViewOf(this, mask, x, y, w, h, xMask, yMask);
    QRect dst = QRect(x, y, w, h) & QRect(sv.img()->rect()).translated(-sv.dx, -sv.dy);
    dst &= QRect(mv.img()->rect()).translated(-mv.dx, -mv.dy);
    const QRegion part = EffectiveClip() & QRegion(dst);
    const QRgb white = qRgb(255, 255, 255);
    for (const QRect& r : part) {
        for (int yy = r.top(); yy <= r.bottom(); ++yy) {
            auto* drow = reinterpret_cast<QRgb*>(m_target->scanLine(yy));
            const QRgb* srow = reinterpret_cast<const QRgb*>(sv.img()->constScanLine(yy + sv.dy)) + sv.dx;
            const QRgb* mrow = reinterpret_cast<const QRgb*>(mv.img()->constScanLine(yy + mv.dy)) + mv.dx;
            for (int xx = r.left(); xx <= r.right(); ++xx) {
                if ((mrow[xx] | 0xFF000000u) == white)
                    drow[xx] = srow[xx] | 0xFF000000u;
            }
        }
    }
    Touch(part.boundingRect());
    return TRUE;
}
