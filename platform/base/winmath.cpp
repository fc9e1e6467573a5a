/*
 * Does integer scaling, conversion and rectangle arithmetic with a defined answer for the awkward
 * inputs. Out-of-range numbers give -1 or saturate, depending on the function. The rectangle
 * operations share IsRectEmpty as their test and turn an empty result into all zeros.
 */
#include "platform/base/winmath.h"

#include <algorithm>
#include <cmath>
#include <limits>

int32_t MulDiv(int32_t a, int32_t b, int32_t c)
{
    if (c == 0)
        return -1;
    const int64_t p = static_cast<int64_t>(a) * b;
    const bool negative = (p < 0) != (c < 0);
    const uint64_t up = p < 0 ? static_cast<uint64_t>(-p) : static_cast<uint64_t>(p);
    const uint64_t uc = c < 0 ? static_cast<uint64_t>(-static_cast<int64_t>(c)) : static_cast<uint64_t>(c);
    // Adding half the divisor to the magnitudes rounds halves away from zero: 7 * 1 / 2 gives (7 +
    // 1) / 2 = 4, and -7 gives -4.
    const uint64_t q = (up + uc / 2) / uc;
    // A negative result may reach 2147483648, one more than a positive one. Beyond the limit the
    // answer is -1, which a caller cannot tell from a true -1.
    if (q > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()) + (negative ? 1u : 0u))
        return -1;
    return negative ? static_cast<int32_t>(-static_cast<int64_t>(q)) : static_cast<int32_t>(q);
}

int32_t TruncToInt(double v)
{
    if (std::isnan(v))
        return 0;
    // Casting a double outside the int range is undefined, so both ends are caught before the
    // cast.
    if (v >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

int64_t FloorMod(int64_t a, int64_t m)
{
    // The remainder takes the sign of a: -1 % 7 is -1, which becomes 6.
    const int64_t r = a % m;
    return r < 0 ? r + m : r;
}

bool IsRectEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

bool PtInRect(const RECT& r, POINT p)
{
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

bool IntersectRect(RECT& out, const RECT& a, const RECT& b)
{
    // Built in a local first, so out may be the same object as a or b.
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    if (IsRectEmpty(r)) {
        out = RECT{};
        return false;
    }
    out = r;
    return true;
}

bool UnionRect(RECT& out, const RECT& a, const RECT& b)
{
    // An empty rectangle adds nothing, so its coordinates cannot stretch the result.
    if (IsRectEmpty(a)) {
        out = b;
    } else if (IsRectEmpty(b)) {
        out = a;
    } else {
        out = RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                   std::max(a.bottom, b.bottom)};
    }
    if (IsRectEmpty(out)) {
        out = RECT{};
        return false;
    }
    return true;
}

void OffsetRect(RECT& r, LONG dx, LONG dy)
{
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
}

void InflateRect(RECT& r, LONG dx, LONG dy)
{
    r.left -= dx;
    r.right += dx;
    r.top -= dy;
    r.bottom += dy;
}

bool EqualRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

bool EqualPoint(const POINT& a, const POINT& b) { return a.x == b.x && a.y == b.y; }
