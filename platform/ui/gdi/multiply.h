// A pixel's channels multiplied by a colour's, as a tint lays it over what
// lies beneath: one by one, or four pixels at once in the lanes.
#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <QRgb>

namespace plat {

// v x c / 255 truncated, for bytes v and c: with t = v x c, exactly
// (t + (t >> 8) + 1) >> 8, which never leaves 16 bits.
inline uint32_t MultiplyByte(uint32_t v, uint32_t c)
{
    const uint32_t t = v * c;
    return (t + (t >> 8) + 1) >> 8;
}

inline QRgb MultiplyPixel(QRgb v, uint32_t r, uint32_t g, uint32_t b)
{
    return qRgb(static_cast<int>(MultiplyByte(qRed(v), r)), static_cast<int>(MultiplyByte(qGreen(v), g)),
                static_cast<int>(MultiplyByte(qBlue(v), b)));
}

#if defined(__SSE2__)
// Two pixels a half, each channel widened to 16 bits; alpha times 255, and
// the result opaque.
class MultiplyLanes {
public:
    MultiplyLanes(uint32_t r, uint32_t g, uint32_t b)
        : m_factors(_mm_set_epi16(255, static_cast<short>(r), static_cast<short>(g), static_cast<short>(b), 255,
                                  static_cast<short>(r), static_cast<short>(g), static_cast<short>(b)))
    {
    }

    __m128i Four(__m128i px) const
    {
        const __m128i zero = _mm_setzero_si128();
        return _mm_or_si128(_mm_packus_epi16(Half(_mm_unpacklo_epi8(px, zero)), Half(_mm_unpackhi_epi8(px, zero))),
                            _mm_set1_epi32(static_cast<int>(0xFF000000u)));
    }

private:
    __m128i Half(__m128i v) const
    {
        const __m128i t = _mm_mullo_epi16(v, m_factors);
        return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), _mm_set1_epi16(1)), 8);
    }

    __m128i m_factors;
};
#endif

}  // namespace plat
