/*
 * Does edge arithmetic on rectangles in degrees and widens an extent to a window's shape.
 * Intersect follows the y orientation of its first argument, while KeepAspectExtent counts on
 * north-up limits. Inflate subtracts from y1 and adds to y2, so growing a north-up rectangle takes
 * negative d2 and d4.
 */
#include "mapengine/GeoRect.h"

#include <algorithm>
#include <utility>

#include "platform/base/winmath.h"

void CGeoRect::Set(double ax1, double ay1, double ax2, double ay2)
{
    x1 = ax1;
    y1 = ay1;
    x2 = ax2;
    y2 = ay2;
}

void CGeoRect::Normalize()
{
    if (x1 > x2)
        std::swap(x1, x2);
    if (y1 > y2)
        std::swap(y1, y2);
}

void CGeoRect::Inflate(double d1, double d2, double d3, double d4)
{
    x1 -= d1;
    y1 -= d2;
    x2 += d3;
    y2 += d4;
}

void CGeoRect::Offset(double dx, double dy)
{
    x1 += dx;
    x2 += dx;
    y1 += dy;
    y2 += dy;
}

BOOL CGeoRect::Intersect(const CGeoRect& a, const CGeoRect& b)
{
    // Work on copies: this rectangle may be a or b.
    const CGeoRect ra = a;
    const CGeoRect rb = b;

    x1 = std::max(ra.x1, rb.x1);
    x2 = std::min(ra.x2, rb.x2);
    // The orientation of a decides: north-up edges 50 to 10 and 30 to -5 meet in 30 to 10.
    if (ra.y1 >= ra.y2) {
        y1 = std::min(ra.y1, rb.y1);
        y2 = std::max(ra.y2, rb.y2);
    } else {
        y1 = std::max(ra.y1, rb.y1);
        y2 = std::min(ra.y2, rb.y2);
    }

    const bool yOk = (ra.y2 >= ra.y1) ? (y2 > y1) : (y2 < y1);
    const bool xOk = (ra.x1 >= ra.x2) ? (x1 > x2) : (x1 < x2);
    return (yOk && xOk) ? TRUE : FALSE;
}

bool IsWholeWorldExtent(const CGeoRect& e)
{
    return TruncToInt(e.x1) == -180 && TruncToInt(e.y1) == 90 && TruncToInt(e.x2) == 180 &&
           TruncToInt(e.y2) == -90;
}

CGeoRect KeepAspectExtent(const CGeoRect& limits, const RECT& draw)
{
    const double width = RectWidth(draw);
    const double height = RectHeight(draw);
    const double dx = limits.x2 - limits.x1;
    const double dy = limits.y2 - limits.y1;
    if (width <= 0 || height <= 0 || IsWholeWorldExtent(limits))
        return limits;
    // Both scales are pixels per degree and positive for north-up limits, as top - bottom and dy
    // are then both negative. A 200 by 100 rectangle on 10 by 10 degrees gives wr 20 and hr 10, so
    // longitude gains 5 on each side.
    const double hr = (draw.top - draw.bottom) / dy;
    const double wr = width / dx;
    CGeoRect e = limits;
    if (wr > hr) {
        const double pad = (width / hr - dx) / 2.0;
        e.x1 -= pad;
        e.x2 += pad;
    } else {
        const double pad = (height / -wr - dy) / 2.0;
        e.y1 -= pad;
        e.y2 += pad;
    }
    return e;
}
