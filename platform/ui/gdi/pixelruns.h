// Runs of pixels laid down by a fill or by thin lines, kept so that a
// shape drawn again unchanged needs no walk of its edges or lines.
#pragma once

#include <vector>

#include <QImage>
#include <QPoint>
#include <QRect>

#include "platform/base/wintypes.h"
#include "platform/ui/gdi/convert.h"
#include "platform/ui/gdi/linedda.h"
#include "platform/ui/gdi/polyedges.h"

namespace plat {

// The columns [x0, x1) of row y.
struct PixelRun {
    int y;
    int x0;
    int x1;
};
using PixelRuns = std::vector<PixelRun>;

// The pixels the polygons cover under the fill rule, within area, as
// ForEachPolygonSpan gives them.
PixelRuns PolygonRuns(const POINT* points, const INT* counts, int polygons, bool winding, const QRect& area);

// The pixels (repeats allowed) as runs, rows top to bottom and runs left
// to right.
PixelRuns RunsOfPixels(std::vector<QPoint> pixels);

// The pixels marked (non-zero) in a Grayscale8 picture whose top-left is
// origin, read within area only, as runs in the same order.
PixelRuns RunsOfMarks(const QImage& marks, QPoint origin, const QRect& area);

// Points with the box that holds them, found when they are given, so that
// a caller who needs the box first finds it once and can hand on no other.
class PointsInBox {
public:
    PointsInBox(const POINT* points, size_t count) : m_points(points), m_count(count), m_box(BoxOfPoints(points, count))
    {
    }
    const POINT* Points() const { return m_points; }
    size_t Count() const { return m_count; }
    const PointBox& Box() const { return m_box; }

private:
    const POINT* m_points;
    size_t m_count;
    PointBox m_box;
};

// The pixels a one-pixel solid pen sets drawing each of the closed rings,
// unclipped, rows top to bottom and runs left to right. None when a ring
// has fewer than two points (such rings draw nothing).
PixelRuns ThinRingRuns(const POINT* points, const INT* counts, int polygons);
// The same where the box of the points is known already; none when the
// rings' counts add up to more points than there are.
PixelRuns ThinRingRuns(const PointsInBox& points, const INT* counts, int polygons);

// fn(x, y) for each pixel a one-pixel solid pen sets drawing each of the
// closed rings, a pixel again where lines meet. Every count must be 2 or
// more.
template <class Fn>
void ForEachRingPixel(const POINT* points, const INT* counts, int polygons, Fn&& fn)
{
    poly::ForEachRingEdge(points, counts, polygons, [&fn](const POINT& from, const POINT& b) {
        // Most steps of a flattened curve go to a neighbouring pixel: the
        // walk is then its first pixel alone.
        const int64_t dx = static_cast<int64_t>(b.x) - from.x;
        const int64_t dy = static_cast<int64_t>(b.y) - from.y;
        if (dx >= -1 && dx <= 1 && dy >= -1 && dy <= 1) {
            if (dx != 0 || dy != 0)
                fn(from.x, from.y);
            return;
        }
        LineDDA(from.x, from.y, b.x, b.y, fn);
    });
}

}  // namespace plat
