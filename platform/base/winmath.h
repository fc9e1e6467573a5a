// Integer helpers with the rounding and range rules the drawing and record
// code relies on.
#pragma once

#include "platform/base/wintypes.h"

// a * b / c with a 64-bit product, rounded half away from zero; -1 for c == 0.
int32_t MulDiv(int32_t a, int32_t b, int32_t c);

// Toward zero, NaN gives 0, out-of-range values saturate. The one
// double-to-int conversion of the program.
int32_t TruncToInt(double v);

// a mod m in [0, m) for m > 0.
int64_t FloorMod(int64_t a, int64_t m);

constexpr WORD LOWORD(uintptr_t v) { return static_cast<WORD>(v & 0xFFFF); }
constexpr WORD HIWORD(uintptr_t v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }
constexpr LPARAM MAKELPARAM(int lo, int hi)
{
    return static_cast<LPARAM>(static_cast<uint32_t>((lo & 0xFFFF) | ((hi & 0xFFFF) << 16)));
}
constexpr int GET_X_LPARAM(LPARAM lp) { return static_cast<int16_t>(lp & 0xFFFF); }
constexpr int GET_Y_LPARAM(LPARAM lp) { return static_cast<int16_t>((lp >> 16) & 0xFFFF); }

inline RECT MakeRect(LONG l, LONG t, LONG r, LONG b) { return RECT{l, t, r, b}; }
inline LONG RectWidth(const RECT& r) { return r.right - r.left; }
inline LONG RectHeight(const RECT& r) { return r.bottom - r.top; }
bool IsRectEmpty(const RECT& r);
bool PtInRect(const RECT& r, POINT p);
// False (and an empty result) when the rectangles only touch.
bool IntersectRect(RECT& out, const RECT& a, const RECT& b);
bool UnionRect(RECT& out, const RECT& a, const RECT& b);
void OffsetRect(RECT& r, LONG dx, LONG dy);
void InflateRect(RECT& r, LONG dx, LONG dy);
bool EqualRect(const RECT& a, const RECT& b);
bool EqualPoint(const POINT& a, const POINT& b);
