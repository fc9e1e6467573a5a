/*
 * Packs a shape's runs of pixels into one byte for each four pixels of a row, and lays such bytes
 * onto a drawing target. AppendChunkMasks puts the inside runs into the low four bits and the
 * outline runs into the high four. CDC::SetChunkRows walks the bytes in the same order, multiplies
 * the pixels of the low bits by the tint and sets those of the high bits to the ink. Both need the
 * same area, since the bytes carry neither position nor width.
 */
#include "platform/ui/gdi/chunkrows.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/ui/gdi/convert.h"
#include "platform/ui/gdi/dc.h"
#include "platform/ui/gdi/multiply.h"

namespace plat {

bool AppendChunkMasks(const QRect& area, const RowSpansView& rows, bool outline, std::vector<uint8_t>& masks)
{
    if (area.isEmpty())
        return false;
    // Rounded up to whole chunks: a width of 10 takes 3 bytes a row, the last with two pixels
    // unused.
    const size_t chunks = (static_cast<size_t>(area.width()) + 3) / 4;
    const size_t start = masks.size();
    masks.resize(start + chunks * static_cast<size_t>(area.height()), 0);
    bool once = true;
    const int left = rows.Left();
    const int from = area.left();
    const int to = area.right() + 1;
    rows.ForEachRow(area.top(), area.bottom(), [&](int y, const uint16_t* in, int ins, const uint16_t* out, int outs) {
        uint8_t* row = masks.data() + start + static_cast<size_t>(y - area.top()) * chunks;
        auto mark = [&](const uint16_t* runs, int count, int shift, bool inside) {
            for (int i = 0; i < count; ++i) {
                const int x0 = std::max(left + runs[2 * i], from);
                const int x1 = std::min(left + runs[2 * i + 1], to);
                for (int x = x0; x < x1; ++x) {
                    const int k = x - from;
                    // For k = 6 this is bit 2 of the row's byte 1, or bit 6 for an outline run.
                    const auto bit = static_cast<uint8_t>(1u << (shift + (k & 3)));
                    // One bit cannot record two tints, so a shared inside pixel spoils the shape.
                    // Outline runs may overlap, as setting a pixel twice changes nothing.
                    if (inside && (row[k >> 2] & bit))
                        once = false;
                    row[k >> 2] = static_cast<uint8_t>(row[k >> 2] | bit);
                }
            }
        };
        mark(in, ins, 0, true);
        if (outline)
            mark(out, outs, 4, false);
    });
    // Drops only the bytes added here and keeps those of earlier shapes.
    if (!once)
        masks.resize(start);
    return once;
}

}  // namespace plat

bool CDC::SetChunkRows(const QRect& area, const uint8_t* masks, COLORREF tint, COLORREF ink)
{
    if (area.isEmpty() || m_target->depth() != 32)
        return false;
    const int chunks = (area.width() + 3) / 4;
    // Whole chunks are read and written, so the clip must hold the rounded-up width: an area 10
    // wide needs 12 columns.
    const QRect reach(area.left(), area.top(), 4 * chunks, area.height());
    const QRegion& clip = EffectiveClip();
    if (clip.rectCount() != 1 || !clip.boundingRect().contains(reach))
        return false;
    const uint32_t r = GetRValue(tint), g = GetGValue(tint), b = GetBValue(tint);
    const QRgb set = plat::ToQRgb(ink);
    uchar* bits = m_target->bits();
    const qsizetype bpl = m_target->bytesPerLine();
#if defined(__SSE2__)
    // Lane masks of the four pixels a nibble names.
    alignas(16) static const uint32_t kLanes[16][4] = {
        {0, 0, 0, 0},     {~0u, 0, 0, 0},     {0, ~0u, 0, 0},     {~0u, ~0u, 0, 0},
        {0, 0, ~0u, 0},   {~0u, 0, ~0u, 0},   {0, ~0u, ~0u, 0},   {~0u, ~0u, ~0u, 0},
        {0, 0, 0, ~0u},   {~0u, 0, 0, ~0u},   {0, ~0u, 0, ~0u},   {~0u, ~0u, 0, ~0u},
        {0, 0, ~0u, ~0u}, {~0u, 0, ~0u, ~0u}, {0, ~0u, ~0u, ~0u}, {~0u, ~0u, ~0u, ~0u}};
    const plat::MultiplyLanes tinting(r, g, b);
    const __m128i inked = _mm_set1_epi32(static_cast<int>(set));
    for (int y = area.top(); y <= area.bottom(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(bits + y * bpl) + area.left();
        for (int c = 0; c < chunks; ++c, line += 4) {
            const unsigned m = *masks++;
            const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line));
            const __m128i tinted = tinting.Four(px);
            const __m128i inside = _mm_load_si128(reinterpret_cast<const __m128i*>(kLanes[m & 15u]));
            const __m128i edge = _mm_load_si128(reinterpret_cast<const __m128i*>(kLanes[m >> 4]));
            __m128i v = _mm_or_si128(_mm_and_si128(inside, tinted), _mm_andnot_si128(inside, px));
            // The ink is blended last, so a pixel with both bits ends as ink.
            v = _mm_or_si128(_mm_and_si128(edge, inked), _mm_andnot_si128(edge, v));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(line), v);
        }
    }
#else
    for (int y = area.top(); y <= area.bottom(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(bits + y * bpl) + area.left();
        for (int c = 0; c < chunks; ++c, line += 4) {
            const unsigned m = *masks++;
            for (int k = 0; k < 4; ++k) {
                if (m & (16u << k)) {
                    line[k] = set;
                } else if (m & (1u << k)) {
                    const QRgb v = line[k];
                    line[k] = plat::MultiplyPixel(v, r, g, b);
                }
            }
        }
    }
#endif
    // Pixels past area in the last chunk are written back unchanged, as AppendChunkMasks leaves
    // their bits clear.
    Touch(area);
    return true;
}
