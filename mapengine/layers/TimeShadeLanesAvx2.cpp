// The longitude kernel in AVX2, four steps at a time (see TimeShadeLanes.h
// for the rule it keeps). Built for every x86-64 processor, it runs only
// where the processor has AVX2.
#include "mapengine/layers/TimeShadeLanes.h"

#if defined(TIMESHADE_AVX2)

#include <vector>

#include <immintrin.h>

#include "timecore/AstroConstants.h"

namespace shadelanes {

// Each lane goes through the operations of the scalar atan2, the wrap and
// ClampedPixelOf in their order. The steps left over go to the SSE2 kernel.
__attribute__((target("avx2"))) size_t LongitudeSpansAvx2(const std::pair<double, double>* steps, const int* kept,
                                                           size_t nKept, double sinA, double cosA, double sinD,
                                                           double cosD, double subLon, const PixelLine& columns,
                                                           ShadeSpan* spans, int* unsure)
{
    constexpr double m = kApproximationMarginDegrees;
    thread_local std::vector<double> angleList;
    angleList.resize(nKept + 3);
    double* angles = angleList.data();
    const size_t whole = nKept & ~size_t{3};
    {
        const __m256d cx = _mm256_set1_pd(-sinA * cosD), cc = _mm256_set1_pd(cosA * sinD), ca = _mm256_set1_pd(cosA);
        const __m256d deg = _mm256_set1_pd(RAD_TO_DEG), sign = _mm256_set1_pd(-0.0);
        for (size_t j = 0; j < whole; j += 4) {
            const auto& s0 = steps[kept[j]];
            const auto& s1 = steps[kept[j + 1]];
            const auto& s2 = steps[kept[j + 2]];
            const auto& s3 = steps[kept[j + 3]];
            // set_pd takes its highest lane first, so naming s3 first puts step j in lane 0, and
            // the angles come out in the order of kept.
            const __m256d x = _mm256_sub_pd(cx, _mm256_mul_pd(cc, _mm256_set_pd(s3.first, s2.first, s1.first, s0.first)));
            const __m256d y = _mm256_mul_pd(ca, _mm256_set_pd(s3.second, s2.second, s1.second, s0.second));
            const __m256d ax = _mm256_andnot_pd(sign, x);
            const __m256d steep = _mm256_cmp_pd(y, ax, _CMP_GT_OQ);
            // Dividing the smaller by the larger keeps t within 0 to 1, and the two selections
            // below undo that folding. For y = 2, x = -1, t = 0.5 gives about 26.6 degrees, steep
            // turns it into 63.4 and the negative x into 116.6.
            const __m256d t = _mm256_div_pd(_mm256_min_pd(ax, y), _mm256_max_pd(ax, y));
            const __m256d t2 = _mm256_mul_pd(t, t);
            __m256d p = _mm256_set1_pd(kAtanTerms[0]);
            for (size_t k = 1; k < std::size(kAtanTerms); ++k)
                p = _mm256_add_pd(_mm256_mul_pd(p, t2), _mm256_set1_pd(kAtanTerms[k]));
            __m256d r = _mm256_mul_pd(t, p);
            r = _mm256_or_pd(_mm256_and_pd(steep, _mm256_sub_pd(_mm256_set1_pd(M_PI / 2), r)), _mm256_andnot_pd(steep, r));
            const __m256d negative = _mm256_cmp_pd(x, _mm256_setzero_pd(), _CMP_LT_OQ);
            r = _mm256_or_pd(_mm256_and_pd(negative, _mm256_sub_pd(_mm256_set1_pd(M_PI), r)), _mm256_andnot_pd(negative, r));
            _mm256_storeu_pd(angles + j, _mm256_mul_pd(r, deg));
        }
    }
    const __m256d sub = _mm256_set1_pd(subLon), sign = _mm256_set1_pd(-0.0);
    const __m256d half = _mm256_set1_pd(180.0), minusHalf = _mm256_set1_pd(-180.0), full = _mm256_set1_pd(360.0);
    const __m256d nearness = _mm256_set1_pd(2 * m), zero = _mm256_setzero_pd(), one = _mm256_set1_pd(1.0);
    const __m256d origin = _mm256_set1_pd(columns.origin), scale = _mm256_set1_pd(columns.scale);
    const __m256d margin = _mm256_set1_pd(columns.margin), count = _mm256_set1_pd(columns.count);
    size_t nUnsure = 0;
    for (size_t q = 0; q < whole; q += 4) {
        const __m256d phi = _mm256_loadu_pd(angles + q);
        // The folding above takes y as positive, so a lane whose sine is zero or less is listed as
        // unsure whatever pixel it gets.
        __m256d bad = _mm256_cmp_pd(_mm256_set_pd(steps[kept[q + 3]].second, steps[kept[q + 2]].second,
                                                  steps[kept[q + 1]].second, steps[kept[q]].second),
                                    zero, _CMP_LE_OQ);
        __m128i pixels[2];
        int sure = 15;
        for (int side = 0; side < 2; ++side) {
            const __m256d v = side == 0 ? _mm256_add_pd(sub, phi) : _mm256_sub_pd(sub, phi);
            // Within 2m of 180 or -180, a small error in phi could decide whether a full turn is
            // added, and so at which end of the longitudes the point falls.
            bad = _mm256_or_pd(bad, _mm256_cmp_pd(_mm256_andnot_pd(sign, _mm256_sub_pd(_mm256_andnot_pd(sign, v), half)),
                                                  nearness, _CMP_LE_OQ));
            // Moves v by at most one turn into the range above -180 up to and including 180: 200
            // becomes -160, and -180 becomes 180.
            const __m256d w = _mm256_add_pd(v, _mm256_sub_pd(_mm256_and_pd(_mm256_cmp_pd(v, minusHalf, _CMP_LE_OQ), full),
                                                             _mm256_and_pd(_mm256_cmp_pd(v, half, _CMP_GT_OQ), full)));
            const __m256d u = _mm256_add_pd(one, _mm256_mul_pd(_mm256_sub_pd(w, origin), scale));
            // The pixel is taken at both ends of the margin and is sure only if they agree. With a
            // margin of 0.01, u = 5.4 gives 5 twice, while u = 5.995 gives 5 and 6. Clamping comes
            // first, so the conversion to int cannot overflow.
            const __m128i lo = _mm256_cvttpd_epi32(_mm256_min_pd(_mm256_max_pd(_mm256_sub_pd(u, margin), zero), count));
            const __m128i hi = _mm256_cvttpd_epi32(_mm256_min_pd(_mm256_max_pd(_mm256_add_pd(u, margin), zero), count));
            pixels[side] = lo;
            // max_pd returns its second operand when either is NaN, so a NaN u would give lo = hi
            // = 0 and pass as sure; the ordered compare prevents that.
            sure &= _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(lo, hi))) &
                    _mm256_movemask_pd(_mm256_cmp_pd(u, u, _CMP_ORD_Q));
        }
        // Interleaving gives left, right, left, right, so this relies on ShadeSpan being two
        // 32-bit ints with the left one first.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(spans + q), _mm_unpacklo_epi32(pixels[0], pixels[1]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(spans + q + 2), _mm_unpackhi_epi32(pixels[0], pixels[1]));
        const int unsureLanes = (~sure & 15) | _mm256_movemask_pd(bad);
        if (unsureLanes)
            for (int lane = 0; lane < 4; ++lane)
                if (unsureLanes & (1 << lane))
                    unsure[nUnsure++] = static_cast<int>(q) + lane;
    }
    const size_t rest = LongitudeSpansSse2(steps, kept + whole, nKept - whole, sinA, cosA, sinD, cosD, subLon, columns,
                                       spans + whole, unsure + nUnsure);
    // The SSE2 kernel counts from its own first step, so its indexes are moved up: of 10 kept
    // steps 8 are done above, and its index 1 becomes 9.
    for (size_t u = nUnsure; u < nUnsure + rest; ++u)
        unsure[u] += static_cast<int>(whole);
    return nUnsure + rest;
}

// Eight pixels a step: the twelve bytes of each group of four (and the four
// after them, read but unused) loaded into a lane of their own and spread
// into four words, each topped with 0xFF.
__attribute__((target("avx2"))) void WidenRgbAvx2(const uint8_t* rgb, uint32_t* out, int n)
{
    // The byte shuffle works within each 128-bit half, so the same twelve indexes stand twice; an
    // index of -1 writes a zero, which opaque then fills.
    const __m256i spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 0, 1, 2, -1, 3, 4,
                                            5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m256i opaque = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    int i = 0;
    for (; i + 8 <= n; i += 8, rgb += 24) {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rgb));
        // The second load ends at byte 28 of a 24-byte step. When n is a multiple of 8, the source
        // must therefore stay readable for four bytes past its last pixel.
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rgb + 12));
        const __m256i v = _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_or_si256(_mm256_shuffle_epi8(v, spread), opaque));
    }
    WidenRgbScalar(rgb, out + i, n - i);
}

}  // namespace shadelanes

#endif
