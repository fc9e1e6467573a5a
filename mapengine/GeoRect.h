// A rectangle in degrees. The map keeps y1 as the northern edge; the type
// itself does not force an orientation.
#pragma once

#include "platform/base/wintypes.h"

struct GeoPoint {
    double x = 0.0;
    double y = 0.0;
};

class CGeoRect {
public:
    double x1 = 0.0;  // west
    double y1 = 0.0;  // north
    double x2 = 0.0;  // east
    double y2 = 0.0;  // south

    CGeoRect() = default;
    constexpr CGeoRect(double ax1, double ay1, double ax2, double ay2) : x1(ax1), y1(ay1), x2(ax2), y2(ay2) {}

    void Set(double ax1, double ay1, double ax2, double ay2);
    GeoPoint TopRight() const { return {x2, y1}; }
    GeoPoint BottomLeft() const { return {x1, y2}; }

    // Afterwards x1 <= x2 and y1 <= y2 (south-first in y).
    void Normalize();
    void Inflate(double d1, double d2, double d3, double d4);
    void Offset(double dx, double dy);

    // Always writes the result; TRUE when it is non-empty in a's orientation.
    BOOL Intersect(const CGeoRect& a, const CGeoRect& b);

    bool operator==(const CGeoRect& o) const
    {
        return x1 == o.x1 && y1 == o.y1 && x2 == o.x2 && y2 == o.y2;
    }
    bool operator!=(const CGeoRect& o) const { return !(*this == o); }
};

// The whole world, north up: the home of the program's maps.
inline constexpr CGeoRect kWholeWorld{-180.0, 90.0, 180.0, -90.0};

// True when the whole degrees of the edges are the whole world's.
bool IsWholeWorldExtent(const CGeoRect& e);

// The extent a view keeping the aspect shows for these limits in a drawing
// rectangle: the limits widened in longitude or latitude, evenly on both
// sides, to the rectangle's shape. The whole world and an empty rectangle
// leave them as they are.
CGeoRect KeepAspectExtent(const CGeoRect& limits, const RECT& draw);
