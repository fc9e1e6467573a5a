// The points a flattened curve of a region's outline passes through.
#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/base/wintypes.h"

namespace curve_steps {

// Steps 1 to steps - 1 of a curve cut into this many.
constexpr int kSteps = 16;

// put(x, y, s) for steps s = 1 to 15 of the cubic from p0 to p3, one
// coordinate at a time. At t = s / 16 by de Casteljau it is a sum of the
// four points over 4096 with integer weights, a cubic in s with integer
// coefficients: its forward differences walk it exactly in 64 bits, and
// truncating the integer quotient is exact too.
template <class Put>
void WalkInIntegers(POINT p0, POINT p1, POINT p2, POINT p3, Put&& put)
{
    struct Walk {
        int64_t n, d1, d2, d3;
        Walk(int64_t c0, int64_t c1, int64_t c2, int64_t c3)
        {
            // 4096 P(s / 16) = a s^3 + b s^2 + c s + 4096 c0.
            const int64_t a = c3 - c0 + 3 * (c1 - c2);
            const int64_t b = 48 * (c0 - 2 * c1 + c2);
            const int64_t c = 768 * (c1 - c0);
            n = 4096 * c0;
            d1 = a + b + c;
            d2 = 6 * a + 2 * b;
            d3 = 6 * a;
        }
        int Next()
        {
            n += d1;
            d1 += d2;
            d2 += d3;
            return static_cast<int>(n / 4096);
        }
    };
    Walk x(p0.x, p1.x, p2.x, p3.x);
    Walk y(p0.y, p1.y, p2.y, p3.y);
    for (int s = 1; s < kSteps; ++s) {
        const int px = x.Next();
        put(px, y.Next(), s);
    }
}

// The same walk, x and y side by side. Every value it holds is a whole
// number below 2^48 for 32-bit coordinates, which doubles hold exactly:
// each sum is exact, scaling by 1 / 4096 too, and the conversion truncates
// as the integer quotient does.
template <class Put>
void Walk(POINT p0, POINT p1, POINT p2, POINT p3, Put&& put)
{
#if defined(__SSE2__)
    const __m128d c0 = _mm_set_pd(p0.y, p0.x);
    const __m128d c1 = _mm_set_pd(p1.y, p1.x);
    const __m128d c2 = _mm_set_pd(p2.y, p2.x);
    const __m128d c3 = _mm_set_pd(p3.y, p3.x);
    auto times = [](double k, __m128d v) { return _mm_mul_pd(_mm_set1_pd(k), v); };
    const __m128d a = _mm_add_pd(_mm_sub_pd(c3, c0), times(3, _mm_sub_pd(c1, c2)));
    const __m128d b = times(48, _mm_add_pd(_mm_sub_pd(c0, times(2, c1)), c2));
    const __m128d c = times(768, _mm_sub_pd(c1, c0));
    __m128d n = times(4096, c0);
    __m128d d1 = _mm_add_pd(_mm_add_pd(a, b), c);
    __m128d d2 = _mm_add_pd(times(6, a), times(2, b));
    const __m128d d3 = times(6, a);
    const __m128d scale = _mm_set1_pd(1.0 / 4096);
    for (int s = 1; s < kSteps; ++s) {
        n = _mm_add_pd(n, d1);
        d1 = _mm_add_pd(d1, d2);
        d2 = _mm_add_pd(d2, d3);
        const __m128i q = _mm_cvttpd_epi32(_mm_mul_pd(n, scale));
        put(_mm_cvtsi128_si32(q), _mm_cvtsi128_si32(_mm_shuffle_epi32(q, 1)), s);
    }
#else
    WalkInIntegers(p0, p1, p2, p3, put);
#endif
}

}  // namespace curve_steps
