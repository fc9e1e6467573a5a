// The edges of polygons as the aliased fill meets them: which rows each
// crosses, and the pixel column at which it crosses each of them. The
// fill's own walks and the ring builder that fills and outlines a small
// shape in one go share these, so that both put every crossing in the
// same column.
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/base/wintypes.h"

namespace plat {
namespace poly {

// An edge as it leaves its points: top above bottom, crossing the rows
// [r0, r1) of the area.
struct RowEdge {
    POINT top, bottom;
    int r0, r1;
    int dir;
};

// A crossing of a row as the pixel it starts or ends a span at: the
// centres x + 0.5 in [xa, xb) are the columns [ceil(xa - 0.5),
// ceil(xb - 0.5)). Taking each crossing to its column keeps their order,
// ties aside, and tied crossings bound only empty spans. The column is in
// the high half, the direction plus one in the low: as whole numbers they
// order by column.
struct Column {
    int64_t key;
    static Column Of(int x, int dir) { return Column{int64_t{x} * (int64_t{1} << 32) + (dir + 1)}; }
    int x() const { return static_cast<int>(key >> 32); }
    int dir() const { return static_cast<int>(key & 0xFFFFFFFF) - 1; }
};

// ceil(x - 0.5) within [lo, hi] (whole numbers).
inline int CentreColumn(double x, double lo, double hi)
{
    const double v = std::min(std::max(x - 0.5, lo - 1.0), hi);
    int64_t c = static_cast<int64_t>(v);
    c += static_cast<double>(c) < v;
    return static_cast<int>(std::max(c, static_cast<int64_t>(lo)));
}

// dx per unit of y along an edge.
inline double SlopeOf(const POINT& top, const POINT& bottom)
{
    return (double(bottom.x) - top.x) / (double(bottom.y) - top.y);
}

// edge(a, b) for each edge of the closed rings: each point with the one
// before it, the first with the last (the same edges as each with the one
// after). Rings of no points are passed over.
template <class Edge>
inline void ForEachRingEdge(const POINT* points, const INT* counts, int polygons, Edge&& edge)
{
    const POINT* ring = points;
    for (int p = 0; p < polygons; ++p) {
        const int n = counts[p];
        if (n <= 0)
            continue;
        POINT a = ring[n - 1];
        for (int i = 0; i < n; ++i) {
            const POINT b = ring[i];
            edge(a, b);
            a = b;
        }
        ring += n;
    }
}

// Writes to out each edge of the rings that crosses a row of [areaTop,
// areaEnd), and gives their count; out holds one entry per point.
inline size_t GatherCrossingEdges(const POINT* points, const INT* counts, int polygons, int64_t areaTop,
                                  int64_t areaEnd, RowEdge* out)
{
    size_t found = 0;
    // Every edge is written and counted only when it crosses a row (a
    // level one never does): which ones do follows no pattern a branch
    // could guess.
    ForEachRingEdge(points, counts, polygons, [&](const POINT& a, const POINT& b) {
        const bool down = b.y > a.y;
        RowEdge& e = out[found];
        e.top.x = down ? a.x : b.x;
        e.top.y = std::min(a.y, b.y);
        e.bottom.x = down ? b.x : a.x;
        e.bottom.y = std::max(a.y, b.y);
        e.r0 = static_cast<int>(std::max<int64_t>(e.top.y, areaTop));
        e.r1 = static_cast<int>(std::min<int64_t>(e.bottom.y, areaEnd));
        e.dir = 2 * down - 1;
        found += e.r0 < e.r1;
    });
    return found;
}

// put(row, column) for each row [r0, r1) the edge crosses, its column
// within [lo, hi] (the area's left and one past its right).
template <class Put>
inline void ForEachCrossing(const RowEdge& e, int64_t lo, int64_t hi, Put&& put)
{
    if (int64_t(e.bottom.y) - e.top.y == 1) {
        // One row, crossed halfway: top.x + dx / 2 exactly, and
        // ceil(top.x + dx / 2 - 0.5) is floor((2 top.x + dx) / 2).
        const int64_t twice = int64_t(e.top.x) + e.bottom.x;
        put(e.r0, static_cast<int>(std::clamp<int64_t>(twice >> 1, lo, hi)));
        return;
    }
    const double slope = SlopeOf(e.top, e.bottom);
    const double left = double(lo);
    const double right = double(hi);
    for (int r = e.r0; r < e.r1; ++r)
        put(r, CentreColumn(e.top.x + ((r + 0.5) - e.top.y) * slope, left, right));
}

}  // namespace poly
}  // namespace plat
