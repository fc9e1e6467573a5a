// The pixels of a line in the order the line is walked, end point excluded.
#pragma once

#include <algorithm>
#include <cstdint>

namespace plat {

// Calls fn(x, y, i) for step i of the walk from (x1, y1) up to but not
// including (x2, y2), only for steps whose major coordinate lies in
// [lo, hi] of the major axis box given by (left, top, right, bottom), all
// inclusive. One pixel per step of the major axis; the minor coordinate
// moves when the exact line has passed the middle between two pixels.
// Skipping the invisible steps keeps absurd coordinates from walking
// billions of pixels; i still counts from the start of the line.
template <class Fn>
void LineDDAClipped(int x1, int y1, int x2, int y2, int left, int top, int right, int bottom, Fn&& fn)
{
    const int64_t dx = static_cast<int64_t>(x2) - x1;
    const int64_t dy = static_cast<int64_t>(y2) - y1;
    const int64_t adx = dx < 0 ? -dx : dx;
    const int64_t ady = dy < 0 ? -dy : dy;
    const bool xMajor = adx >= ady;
    const int64_t steps = xMajor ? adx : ady;
    if (steps == 0)
        return;
    const int64_t major = xMajor ? adx : ady;
    const int64_t minor = xMajor ? ady : adx;
    const int smaj = (xMajor ? dx : dy) < 0 ? -1 : 1;
    const int smin = (xMajor ? dy : dx) < 0 ? -1 : 1;
    const int64_t start = xMajor ? x1 : y1;
    const int64_t lo = xMajor ? left : top;
    const int64_t hi = xMajor ? right : bottom;
    // Steps whose major coordinate start + smaj * i lies in [lo, hi].
    int64_t i0, i1;
    if (smaj > 0) {
        i0 = lo - start;
        i1 = hi - start;
    } else {
        i0 = start - hi;
        i1 = start - lo;
    }
    i0 = std::max<int64_t>(i0, 0);
    i1 = std::min<int64_t>(i1, steps - 1);
    if (i0 > i1)
        return;
    // Minor offset at step i: ceil((2 i minor - major) / (2 major)), never
    // below 0; then carried on incrementally.
    const __int128 num = static_cast<__int128>(2) * i0 * minor - major;
    const __int128 den = static_cast<__int128>(2) * major;
    int64_t k = num <= 0 ? 0 : static_cast<int64_t>((num + den - 1) / den);
    // Stays within (-major, major] from here on, so 64 bits hold it.
    int64_t err = static_cast<int64_t>(static_cast<__int128>(2) * i0 * minor - static_cast<__int128>(2) * major * k);
    const int64_t minorStart = xMajor ? y1 : x1;
    for (int64_t i = i0; i <= i1; ++i) {
        const int64_t a = start + smaj * i;
        const int64_t b = minorStart + smin * k;
        if (xMajor)
            fn(static_cast<int>(a), static_cast<int>(b), i);
        else
            fn(static_cast<int>(b), static_cast<int>(a), i);
        err += 2 * minor;
        if (err > major) {
            ++k;
            err -= 2 * major;
        }
    }
}

// The whole walk: fn(x, y) for every step.
template <class Fn>
void LineDDA(int x1, int y1, int x2, int y2, Fn&& fn)
{
    LineDDAClipped(x1, y1, x2, y2, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX,
                   [&fn](int x, int y, int64_t) { fn(x, y); });
}

}  // namespace plat
