// The shading's kernels in SSE2, two doubles or four pixels at a time (see
// TimeShadeLanes.h for the rule they keep).
#include "mapengine/layers/TimeShadeLanes.h"

#if defined(__SSE2__)

#include <cstring>
#include <vector>

#include <emmintrin.h>
#include <tmmintrin.h>

#include "timecore/AstroConstants.h"

namespace shadelanes {

namespace {

// Two lanes of Atan2Quick, for y > 0 in both, as on every kept step after
// the first.
inline __m128d Atan2QuickUpper2(__m128d y, __m128d x)
{
    const __m128d sign = _mm_set1_pd(-0.0);
    const __m128d ax = _mm_andnot_pd(sign, x);
    const __m128d steep = _mm_cmpgt_pd(y, ax);
    const __m128d t = _mm_div_pd(_mm_min_pd(ax, y), _mm_max_pd(ax, y));
    const __m128d t2 = _mm_mul_pd(t, t);
    __m128d p = _mm_set1_pd(kAtanTerms[0]);
    for (size_t k = 1; k < std::size(kAtanTerms); ++k)
        p = _mm_add_pd(_mm_mul_pd(p, t2), _mm_set1_pd(kAtanTerms[k]));
    __m128d r = _mm_mul_pd(t, p);
    r = _mm_or_pd(_mm_and_pd(steep, _mm_sub_pd(_mm_set1_pd(M_PI / 2), r)), _mm_andnot_pd(steep, r));
    const __m128d negative = _mm_cmplt_pd(x, _mm_setzero_pd());
    return _mm_or_pd(_mm_and_pd(negative, _mm_sub_pd(_mm_set1_pd(M_PI), r)), _mm_andnot_pd(negative, r));
}

// ClampedPixelOf of both lanes, in the low two 32-bit lanes of pixels; a
// lane of the result is all ones where it is sure.
inline __m128i ClampedPixels(const PixelLine& line, __m128d v, __m128i* pixels)
{
    const __m128d u = _mm_add_pd(_mm_set1_pd(1.0),
                                 _mm_mul_pd(_mm_sub_pd(v, _mm_set1_pd(line.origin)), _mm_set1_pd(line.scale)));
    const __m128d zero = _mm_setzero_pd(), count = _mm_set1_pd(line.count), margin = _mm_set1_pd(line.margin);
    const __m128i p = _mm_cvttpd_epi32(_mm_min_pd(_mm_max_pd(_mm_sub_pd(u, margin), zero), count));
    const __m128i q = _mm_cvttpd_epi32(_mm_min_pd(_mm_max_pd(_mm_add_pd(u, margin), zero), count));
    *pixels = p;
    // Only two lanes hold pixels; a NaN is never sure.
    const __m128i ordered = _mm_castps_si128(
        _mm_shuffle_ps(_mm_castpd_ps(_mm_cmpord_pd(u, u)), _mm_castpd_ps(_mm_cmpord_pd(u, u)), 0x08));
    return _mm_and_si128(_mm_cmpeq_epi32(p, q), ordered);
}

}  // namespace

size_t LongitudeSpansSse2(const std::pair<double, double>* steps, const int* kept, size_t nKept, double sinA,
                          double cosA, double sinD, double cosD, double subLon, const PixelLine& columns,
                          ShadeSpan* spans, int* unsure)
{
    constexpr double m = kApproximationMarginDegrees;
    size_t nUnsure = 0;
    size_t q = 0;
    const __m128d cx = _mm_set1_pd(-sinA * cosD), cc = _mm_set1_pd(cosA * sinD), ca = _mm_set1_pd(cosA);
    const __m128d deg = _mm_set1_pd(RAD_TO_DEG), sub = _mm_set1_pd(subLon);
    const __m128d half = _mm_set1_pd(180.0), minusHalf = _mm_set1_pd(-180.0), full = _mm_set1_pd(360.0);
    const __m128d nearness = _mm_set1_pd(2 * m), sign = _mm_set1_pd(-0.0);
    // WrapLongitude of both lanes, and which of them lie near the wrap.
    auto wrap = [&](__m128d v, __m128d* nearWrap) {
        *nearWrap = _mm_or_pd(*nearWrap, _mm_cmple_pd(_mm_andnot_pd(sign, _mm_sub_pd(_mm_andnot_pd(sign, v), half)),
                                                      nearness));
        return _mm_add_pd(v, _mm_sub_pd(_mm_and_pd(_mm_cmple_pd(v, minusHalf), full),
                                        _mm_and_pd(_mm_cmpgt_pd(v, half), full)));
    };
    // The angles first, in a loop of their own, where the polynomial of
    // one pair does not wait on the one before.
    thread_local std::vector<double> angleList;
    angleList.resize(nKept + 1);
    double* angles = angleList.data();
    for (size_t j = 0; j + 2 <= nKept; j += 2) {
        const auto& s0 = steps[kept[j]];
        const auto& s1 = steps[kept[j + 1]];
        const __m128d X = _mm_sub_pd(cx, _mm_mul_pd(cc, _mm_set_pd(s1.first, s0.first)));
        const __m128d Y = _mm_mul_pd(ca, _mm_set_pd(s1.second, s0.second));
        _mm_storeu_pd(angles + j, _mm_mul_pd(Atan2QuickUpper2(Y, X), deg));
    }
    for (; q + 2 <= nKept; q += 2) {
        const double sin0 = steps[kept[q]].second, sin1 = steps[kept[q + 1]].second;
        const __m128d phi = _mm_loadu_pd(angles + q);
        // The quick atan2 wants y > 0, which every step but t = 0 has.
        __m128d bad = _mm_cmple_pd(_mm_set_pd(sin1, sin0), _mm_setzero_pd());
        const __m128d evening = wrap(_mm_add_pd(sub, phi), &bad);
        const __m128d morning = wrap(_mm_sub_pd(sub, phi), &bad);
        __m128i left, right;
        const __m128i sure =
            _mm_and_si128(ClampedPixels(columns, evening, &left), ClampedPixels(columns, morning, &right));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(spans + q), _mm_unpacklo_epi32(left, right));
        // Lane i of sure is 32 bits, of bad 64.
        const int unsureLanes = (~_mm_movemask_ps(_mm_castsi128_ps(sure)) & 3) | _mm_movemask_pd(bad);
        if (unsureLanes & 1)
            unsure[nUnsure++] = static_cast<int>(q);
        if (unsureLanes & 2)
            unsure[nUnsure++] = static_cast<int>(q + 1);
    }
    // An odd last step.
    const size_t rest = LongitudeSpansScalar(steps, kept + q, nKept - q, sinA, cosA, sinD, cosD, subLon, columns,
                                             spans + q, unsure + nUnsure);
    for (size_t u = nUnsure; u < nUnsure + rest; ++u)
        unsure[u] += static_cast<int>(q);
    return nUnsure + rest;
}

namespace {

// For every product p of a colour byte and a weight (at most 255 x 19),
// trunc(p / 19) = (p x 6899) >> 17 exactly, so 16-bit lanes give the
// reference's tables to the bit.
inline __m128i Divide19(__m128i p) { return _mm_srli_epi16(_mm_mulhi_epu16(p, _mm_set1_epi16(6899)), 1); }

// Night and day bytes (16-bit lanes) blended with the weights wn and wd
// (wn + wd = 19).
inline __m128i Blend(__m128i nv, __m128i dv, __m128i wn, __m128i wd)
{
    return _mm_add_epi16(Divide19(_mm_mullo_epi16(nv, wn)), Divide19(_mm_mullo_epi16(dv, wd)));
}

}  // namespace

void BlendBandSse2(uint32_t* o, const uint32_t* d, const uint32_t* n, int from, int to, int band)
{
    const __m128i wn = _mm_set1_epi16(static_cast<short>(18 - band));
    const __m128i wd = _mm_set1_epi16(static_cast<short>(band + 1));
    const __m128i zero = _mm_setzero_si128();
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    int i = from;
    for (; i + 4 <= to; i += 4) {
        const __m128i nv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(n + i));
        const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        const __m128i lo = Blend(_mm_unpacklo_epi8(nv, zero), _mm_unpacklo_epi8(dv, zero), wn, wd);
        const __m128i hi = Blend(_mm_unpackhi_epi8(nv, zero), _mm_unpackhi_epi8(dv, zero), wn, wd);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + i), _mm_or_si128(_mm_packus_epi16(lo, hi), alpha));
    }
    // The rest (most bands are a pixel or two wide) one at a time.
    for (; i < to; ++i) {
        const __m128i nv = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(n[i])), zero);
        const __m128i dv = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(d[i])), zero);
        const __m128i px = Blend(nv, dv, wn, wd);
        o[i] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_or_si128(_mm_packus_epi16(px, zero), alpha)));
    }
}

void BlendLevelsSse2(uint32_t* o, const uint32_t* d, const uint32_t* n, int from, int to, const uint8_t* levels)
{
    // Each pixel's own weights in its four lanes.
    const __m128i zero = _mm_setzero_si128();
    const __m128i nineteen = _mm_set1_epi16(19);
    auto blend = [&](__m128i nv, __m128i dv, __m128i wd) { return Blend(nv, dv, _mm_sub_epi16(nineteen, wd), wd); };
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    int i = from;
    for (; i + 4 <= to; i += 4) {
        int32_t four;
        std::memcpy(&four, levels + (i - from), 4);
        __m128i w = _mm_unpacklo_epi8(_mm_cvtsi32_si128(four), zero);
        w = _mm_unpacklo_epi16(w, w);
        const __m128i nv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(n + i));
        const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        const __m128i lo = blend(_mm_unpacklo_epi8(nv, zero), _mm_unpacklo_epi8(dv, zero), _mm_unpacklo_epi32(w, w));
        const __m128i hi = blend(_mm_unpackhi_epi8(nv, zero), _mm_unpackhi_epi8(dv, zero), _mm_unpackhi_epi32(w, w));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + i), _mm_or_si128(_mm_packus_epi16(lo, hi), alpha));
    }
    for (; i < to; ++i) {
        const __m128i nv = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(n[i])), zero);
        const __m128i dv = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(d[i])), zero);
        const __m128i px = blend(nv, dv, _mm_set1_epi16(levels[i - from]));
        o[i] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_or_si128(_mm_packus_epi16(px, zero), alpha)));
    }
}

#if defined(TIMESHADE_SSSE3)
// Four pixels a shuffle: the twelve bytes of four pixels (and the four
// after them, read but unused) into four words, each topped with 0xFF.
__attribute__((target("ssse3"))) void WidenRgbSsse3(const uint8_t* rgb, uint32_t* out, int n)
{
    const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    int i = 0;
    for (; i + 4 <= n; i += 4, rgb += 12) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rgb));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_or_si128(_mm_shuffle_epi8(v, spread), opaque));
    }
    WidenRgbScalar(rgb, out + i, n - i);
}

namespace {

// How sixteen values of width k come out of the 2k bytes that hold them:
// value i's two bytes into 16-bit lane i (lo: values 0..7, hi: 8..15),
// multiplied so that its highest bit lands at bit 15, then shifted down
// by 16 - k. A table is 128 bytes, so that one shift finds it.
struct alignas(128) UnpackTable {
    int8_t lo[16];
    int8_t hi[16];
    uint16_t mulLo[8];
    uint16_t mulHi[8];
    int64_t shift[2];
    uint8_t bias[16];
};

void MakeUnpackTable(int k, UnpackTable& t)
{
    for (int i = 0; i < kCodedGroup; ++i) {
        const int bit = i * k, byte = bit / 8, shift = bit % 8;
        int8_t* pair = i < 8 ? t.lo + 2 * i : t.hi + 2 * (i - 8);
        pair[0] = static_cast<int8_t>(byte);
        // The second byte only where the value reaches into it, so that
        // no lane asks for a byte past the sixteen loaded.
        pair[1] = static_cast<int8_t>(shift + k > 8 ? byte + 1 : -1);
        (i < 8 ? t.mulLo[i] : t.mulHi[i - 8]) = static_cast<uint16_t>(k ? 1u << (16 - shift - k) : 0);
        t.bias[i] = static_cast<uint8_t>(k ? 1u << (k - 1) : 0);
    }
    t.shift[0] = 16 - k;
}

// Made at the first use rather than held in the program's read-only data,
// whose pages start-up reads lie in as few windows as they can.
UnpackTable g_unpackTables[9];

const UnpackTable* UnpackTables()
{
    static const bool made = [] {
        for (int k = 0; k < 9; ++k)
            MakeUnpackTable(k, g_unpackTables[k]);
        return true;
    }();
    return made ? g_unpackTables : nullptr;
}

// One colour's sixteen values of a group unpacked into their differences.
__attribute__((target("ssse3"), always_inline)) inline __m128i DecodeColour(const UnpackTable* tables,
                                                                             const uint8_t*& data, unsigned k)
{
    const UnpackTable& t = tables[k];
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data));
    data += 2 * k;
    const __m128i shift = _mm_load_si128(reinterpret_cast<const __m128i*>(t.shift));
    __m128i lo = _mm_shuffle_epi8(v, _mm_load_si128(reinterpret_cast<const __m128i*>(t.lo)));
    __m128i hi = _mm_shuffle_epi8(v, _mm_load_si128(reinterpret_cast<const __m128i*>(t.hi)));
    lo = _mm_srl_epi16(_mm_mullo_epi16(lo, _mm_load_si128(reinterpret_cast<const __m128i*>(t.mulLo))), shift);
    hi = _mm_srl_epi16(_mm_mullo_epi16(hi, _mm_load_si128(reinterpret_cast<const __m128i*>(t.mulHi))), shift);
    return _mm_sub_epi8(_mm_packus_epi16(lo, hi), _mm_load_si128(reinterpret_cast<const __m128i*>(t.bias)));
}

// Four pixels of the row below plus their differences.
__attribute__((target("ssse3"), always_inline)) inline void AddToPixels(uint32_t* pixels, __m128i d)
{
    __m128i* at = reinterpret_cast<__m128i*>(pixels);
    _mm_storeu_si128(at, _mm_add_epi8(_mm_loadu_si128(at), d));
}

// The decoder's body, built once for SSSE3 and once with AVX2's encoding,
// whose three-operand forms spare the copies.
__attribute__((target("ssse3"), always_inline)) inline void DecodeCodedRow(const uint8_t* row, int groups,
                                                                           uint32_t* pixels)
{
    const UnpackTable* const tables = UnpackTables();
    const uint8_t* data = row + CodedTagBytes(groups);
    const __m128i zero = _mm_setzero_si128();
    for (int g = 0; g < groups; ++g, pixels += kCodedGroup) {
        uint16_t tag;
        std::memcpy(&tag, row + static_cast<size_t>(g) * 3 / 2, 2);
        const unsigned widths = static_cast<unsigned>(tag) >> (g % 2 * 4);
        const __m128i green = DecodeColour(tables, data, widths & 15);
        const __m128i blue = _mm_add_epi8(DecodeColour(tables, data, (widths >> 4) & 15), green);
        const __m128i red = _mm_add_epi8(DecodeColour(tables, data, (widths >> 8) & 15), green);
        const __m128i bgLo = _mm_unpacklo_epi8(blue, green), bgHi = _mm_unpackhi_epi8(blue, green);
        const __m128i rLo = _mm_unpacklo_epi8(red, zero), rHi = _mm_unpackhi_epi8(red, zero);
        AddToPixels(pixels, _mm_unpacklo_epi16(bgLo, rLo));
        AddToPixels(pixels + 4, _mm_unpackhi_epi16(bgLo, rLo));
        AddToPixels(pixels + 8, _mm_unpacklo_epi16(bgHi, rHi));
        AddToPixels(pixels + 12, _mm_unpackhi_epi16(bgHi, rHi));
    }
}

}  // namespace

__attribute__((target("ssse3"))) void DecodeCodedRowSsse3(const uint8_t* row, int groups, uint32_t* pixels)
{
    DecodeCodedRow(row, groups, pixels);
}

#if defined(TIMESHADE_AVX2)
__attribute__((target("avx2"))) void DecodeCodedRowAvx2(const uint8_t* row, int groups, uint32_t* pixels)
{
    DecodeCodedRow(row, groups, pixels);
}
#endif
#endif

}  // namespace shadelanes

#endif
