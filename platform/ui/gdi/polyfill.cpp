#include "platform/ui/gdi/polyfill.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/ui/gdi/pixelruns.h"
#include "platform/ui/gdi/polyedges.h"

namespace plat {

namespace {

using poly::Column;
using poly::RowEdge;

struct Edge {
    double yTop, yBottom;  // covers rows whose centre lies in [yTop, yBottom)
    double xTop, slope;    // x at yTop, dx per unit of y
    int dir;               // +1 downward, -1 upward
};

inline void Order(Column& a, Column& b)
{
    const int64_t lo = std::min(a.key, b.key);
    b.key = std::max(a.key, b.key);
    a.key = lo;
}

// Sorts a row's columns: two or four for most rows of a region, put in
// order without a branch on how they lie.
inline void SortColumns(Column* c, Column* last)
{
    switch (last - c) {
    case 0:
    case 1:
        return;
    case 2:
        Order(c[0], c[1]);
        return;
    case 3:
        Order(c[0], c[1]);
        Order(c[1], c[2]);
        Order(c[0], c[1]);
        return;
    case 4:
        Order(c[0], c[1]);
        Order(c[2], c[3]);
        Order(c[0], c[2]);
        Order(c[1], c[3]);
        Order(c[1], c[2]);
        return;
    default:
        std::sort(c, last, [](const Column& a, const Column& b) { return a.key < b.key; });
    }
}

// span(row, x0, x1) for the spans of a row from its sorted columns under
// the rule, touching ones joined.
template <class Span>
void RowSpans(int row, const Column* first, const Column* last, bool winding, Span& span)
{
    bool open = false;
    int runFrom = 0, runTo = 0;
    auto cover = [&](int c0, int c1) {
        if (c1 <= c0)
            return;
        if (open && c0 <= runTo) {
            runTo = std::max(runTo, c1);
            return;
        }
        if (open)
            span(row, runFrom, runTo);
        open = true;
        runFrom = c0;
        runTo = c1;
    };
    if (winding) {
        int w = 0;
        for (const Column* c = first; c + 1 < last; ++c) {
            w += c->dir();
            if (w != 0)
                cover(c->x(), c[1].x());
        }
    } else {
        for (const Column* c = first; c + 1 < last; c += 2)
            cover(c->x(), c[1].x());
    }
    if (open)
        span(row, runFrom, runTo);
}

// Orders the edges by their top row. The spans do not depend on the order
// of edges that start on one row, so edges of a short span of rows (a
// region a few hundred pixels high) are counted into place.
void SortByTop(std::vector<Edge>& edges, std::vector<size_t>& start, std::vector<Edge>& sorted)
{
    double lo = edges[0].yTop;
    double hi = lo;
    for (const Edge& e : edges) {
        lo = std::min(lo, e.yTop);
        hi = std::max(hi, e.yTop);
    }
    const double range = hi - lo;
    if (!(range <= 4.0 * double(edges.size()) + 1024.0)) {
        std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.yTop < b.yTop; });
        return;
    }
    const size_t rows = static_cast<size_t>(range) + 1;
    start.assign(rows + 1, 0);
    for (const Edge& e : edges)
        ++start[static_cast<size_t>(e.yTop - lo) + 1];
    for (size_t r = 1; r <= rows; ++r)
        start[r] += start[r - 1];
    sorted.resize(edges.size());
    for (const Edge& e : edges)
        sorted[start[static_cast<size_t>(e.yTop - lo)]++] = e;
    edges.swap(sorted);
}

// What a walk needs besides its spans, kept by each thread from one walk to
// the next: a map drawing walks a thousand small polygons.
struct WalkSpace {
    std::vector<RowEdge> crossing;
    std::vector<Edge> edges;
    std::vector<Edge> sorted;
    std::vector<size_t> start;
    std::vector<size_t> active;
    std::vector<Column> xs;
    std::vector<Column> all;
};

template <class Span>
void WalkPolygonSpans(const POINT* points, const INT* counts, int polygons, bool winding, const QRect& area,
                      Span&& span)
{
    if (!points || !counts || area.isEmpty())
        return;
    // A span that walks again (none does today) gets a space of its own.
    thread_local WalkSpace kept;
    thread_local bool walking = false;
    WalkSpace own;
    WalkSpace& space = walking ? own : kept;
    const bool outer = !walking;
    walking = true;
    struct Done {
        bool outer;
        ~Done()
        {
            if (outer)
                walking = false;
        }
    } done{outer};
    // An edge crosses the rows whose centre lies in [top, bottom): with
    // whole-pixel ends, rows top to bottom - 1, here those within the area.
    const int64_t areaTop = area.top();
    const int64_t areaEnd = int64_t(area.bottom()) + 1;
    // The edges that cross a row of the area, each once: a flattened ring
    // has many steps along a row, which cross none.
    size_t total = 0;
    for (int p = 0; p < polygons; ++p)
        total += static_cast<size_t>(std::max(counts[p], 0));
    if (space.crossing.size() < total)
        space.crossing.resize(total);
    RowEdge* const crossing = space.crossing.data();
    const size_t found = poly::GatherCrossingEdges(points, counts, polygons, areaTop, areaEnd, crossing);
    int64_t rowBegin = INT64_MAX, rowEnd = INT64_MIN, crossings = 0;
    for (const RowEdge* e = crossing; e != crossing + found; ++e) {
        rowBegin = std::min<int64_t>(rowBegin, e->r0);
        rowEnd = std::max<int64_t>(rowEnd, e->r1);
        crossings += e->r1 - e->r0;
    }
    if (crossings == 0)
        return;
    const double left = area.left();
    const double right = double(area.right()) + 1;
    // The crossing of a row's centre yc with an edge: x at its top, y
    // there and dx per unit of y.
    auto column = [&](double xTop, double yTop, double slope, double yc, int dir) {
        return Column::Of(poly::CentreColumn(xTop + (yc - yTop) * slope, left, right), dir);
    };

    // A small polygon (a region on a world map) has its crossings worked
    // out edge by edge and counted into their rows, with no list of active
    // edges kept from row to row; a large one walks its rows.
    constexpr int64_t kMaxBucketed = int64_t(1) << 18;
    if (crossings <= kMaxBucketed) {
        const size_t rows = static_cast<size_t>(rowEnd - rowBegin);
        const int first = static_cast<int>(rowBegin);
        std::vector<size_t>& start = space.start;
        start.assign(rows + 1, 0);
        for (const RowEdge* e = crossing; e != crossing + found; ++e) {
            for (int r = e->r0; r < e->r1; ++r)
                ++start[static_cast<size_t>(r - first) + 1];
        }
        for (size_t r = 1; r <= rows; ++r)
            start[r] += start[r - 1];
        std::vector<Column>& all = space.all;
        all.resize(static_cast<size_t>(crossings));
        std::vector<size_t>& fill = space.active;
        fill.assign(start.begin(), start.end() - 1);
        const int64_t lo = area.left();
        const int64_t hi = int64_t(area.right()) + 1;
        for (const RowEdge* edge = crossing; edge != crossing + found; ++edge) {
            const int dir = edge->dir;
            poly::ForEachCrossing(*edge, lo, hi, [&](int r, int x) {
                all[fill[static_cast<size_t>(r - first)]++] = Column::Of(x, dir);
            });
        }
        for (size_t r = 0; r < rows; ++r) {
            if (start[r + 1] - start[r] < 2)
                continue;
            Column* from = all.data() + start[r];
            Column* to = all.data() + start[r + 1];
            SortColumns(from, to);
            RowSpans(first + static_cast<int>(r), from, to, winding, span);
        }
        return;
    }

    // Edges that cross no row of the area are never met below.
    std::vector<Edge>& edges = space.edges;
    edges.clear();
    for (const RowEdge* edge = crossing; edge != crossing + found; ++edge) {
        const RowEdge& c = *edge;
        Edge e;
        e.yTop = c.top.y;
        e.yBottom = c.bottom.y;
        e.xTop = c.top.x;
        e.slope = poly::SlopeOf(c.top, c.bottom);
        e.dir = c.dir;
        edges.push_back(e);
    }
    SortByTop(edges, space.start, space.sorted);
    // Rows above the first edge or below the last hold nothing.
    double lowest = edges[0].yBottom;
    for (const Edge& e : edges)
        lowest = std::max(lowest, e.yBottom);
    const int firstRow = static_cast<int>(std::max<double>(area.top(), std::floor(edges[0].yTop - 0.5)));
    const int endRow = static_cast<int>(std::min<double>(double(area.bottom()) + 1, std::ceil(lowest)));
    std::vector<size_t>& active = space.active;
    active.clear();
    std::vector<Column>& xs = space.xs;
    size_t next = 0;
    for (int row = firstRow; row < endRow; ++row) {
        const double yc = row + 0.5;
        while (next < edges.size() && edges[next].yTop <= yc)
            active.push_back(next++);
        active.erase(std::remove_if(active.begin(), active.end(), [&](size_t i) { return edges[i].yBottom <= yc; }),
                     active.end());
        if (active.empty())
            continue;
        xs.clear();
        for (size_t i : active)
            xs.push_back(column(edges[i].xTop, edges[i].yTop, edges[i].slope, yc, edges[i].dir));
        SortColumns(xs.data(), xs.data() + xs.size());
        RowSpans(row, xs.data(), xs.data() + xs.size(), winding, span);
    }
}

}  // namespace

void ForEachPolygonSpan(const POINT* points, const INT* counts, int polygons, bool winding, const QRect& area,
                        const PolygonSpan& span)
{
    WalkPolygonSpans(points, counts, polygons, winding, area, span);
}

PixelRuns PolygonRuns(const POINT* points, const INT* counts, int polygons, bool winding, const QRect& area)
{
    PixelRuns runs;
    // A run a row or so: a region's rows, without growing by copies.
    runs.reserve(static_cast<size_t>(std::min(area.height(), 4096)) + 1);
    WalkPolygonSpans(points, counts, polygons, winding, area,
                     [&runs](int y, int x0, int x1) { runs.push_back(PixelRun{y, x0, x1}); });
    return runs;
}

void FillPolygonMask(QImage& mask, const QPoint& origin, const POINT* points, const INT* counts, int polygons,
                     bool winding)
{
    if (mask.isNull())
        return;
    const QRect area(origin, mask.size());
    uchar* bits = mask.bits();
    const qsizetype line = mask.bytesPerLine();
    ForEachPolygonSpan(points, counts, polygons, winding, area, [&](int y, int x0, int x1) {
        std::memset(bits + (y - origin.y()) * line + (x0 - origin.x()), 255, static_cast<size_t>(x1 - x0));
    });
}

}  // namespace plat
