#include "platform/ui/gdi/polyfill.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/ui/gdi/pixelruns.h"

namespace plat {

namespace {

struct Edge {
    double yTop, yBottom;  // covers rows whose centre lies in [yTop, yBottom)
    double xTop, slope;    // x at yTop, dx per unit of y
    int dir;               // +1 downward, -1 upward
};

struct Crossing {
    double x;
    int dir;
};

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
    std::vector<Edge> edges;
    std::vector<Edge> sorted;
    std::vector<size_t> start;
    std::vector<size_t> active;
    std::vector<Crossing> xs;
    std::vector<Crossing> all;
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
    size_t total = 0;
    for (int p = 0; p < polygons; ++p)
        total += static_cast<size_t>(std::max(counts[p], 0));
    std::vector<Edge>& edges = space.edges;
    edges.clear();
    edges.reserve(total);
    int k = 0;
    for (int p = 0; p < polygons; ++p) {
        const int n = counts[p];
        for (int i = 0; i < n; ++i) {
            const POINT& a = points[k + i];
            const POINT& b = points[i + 1 < n ? k + i + 1 : k];
            if (a.y == b.y)
                continue;
            Edge e;
            const bool down = b.y > a.y;
            const POINT& top = down ? a : b;
            const POINT& bottom = down ? b : a;
            e.yTop = top.y;
            e.yBottom = bottom.y;
            e.xTop = top.x;
            e.slope = (double(bottom.x) - top.x) / (double(bottom.y) - top.y);
            e.dir = down ? 1 : -1;
            edges.push_back(e);
        }
        k += std::max(n, 0);
    }
    if (edges.empty())
        return;
    const double left = area.left();
    const double right = double(area.right()) + 1;
    std::vector<Crossing>& xs = space.xs;
    // The spans of one row from its crossings, sorted by x.
    auto emitRow = [&](int row) {
        bool open = false;
        int runFrom = 0, runTo = 0;
        auto cover = [&](double xa, double xb) {
            // Pixel centres x + 0.5 in [xa, xb), within the area.
            const int c0 = static_cast<int>(std::clamp(std::ceil(xa - 0.5), left, right));
            const int c1 = static_cast<int>(std::clamp(std::ceil(xb - 0.5), left, right));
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
            for (size_t i = 0; i + 1 < xs.size(); ++i) {
                w += xs[i].dir;
                if (w != 0)
                    cover(xs[i].x, xs[i + 1].x);
            }
        } else {
            for (size_t i = 0; i + 1 < xs.size(); i += 2)
                cover(xs[i].x, xs[i + 1].x);
        }
        if (open)
            span(row, runFrom, runTo);
    };
    auto byX = [](const Crossing& a, const Crossing& b) { return a.x < b.x; };

    // An edge crosses the rows whose centre lies in [yTop, yBottom): with
    // whole-pixel ends, rows yTop to yBottom - 1, here within the area.
    const int64_t areaTop = area.top();
    const int64_t areaEnd = int64_t(area.bottom()) + 1;
    int64_t rowBegin = INT64_MAX, rowEnd = INT64_MIN, crossings = 0;
    for (const Edge& e : edges) {
        const int64_t r0 = std::max<int64_t>(static_cast<int64_t>(e.yTop), areaTop);
        const int64_t r1 = std::min<int64_t>(static_cast<int64_t>(e.yBottom), areaEnd);
        if (r0 >= r1)
            continue;
        rowBegin = std::min(rowBegin, r0);
        rowEnd = std::max(rowEnd, r1);
        crossings += r1 - r0;
    }
    if (crossings == 0)
        return;
    // A small polygon (a region on a world map) has its crossings worked
    // out edge by edge and counted into their rows, with no list of active
    // edges kept from row to row; a large one walks its rows.
    constexpr int64_t kMaxBucketed = int64_t(1) << 18;
    if (crossings <= kMaxBucketed) {
        const size_t rows = static_cast<size_t>(rowEnd - rowBegin);
        std::vector<size_t>& start = space.start;
        start.assign(rows + 1, 0);
        for (const Edge& e : edges) {
            const int64_t r0 = std::max<int64_t>(static_cast<int64_t>(e.yTop), areaTop);
            const int64_t r1 = std::min<int64_t>(static_cast<int64_t>(e.yBottom), areaEnd);
            for (int64_t r = r0; r < r1; ++r)
                ++start[static_cast<size_t>(r - rowBegin) + 1];
        }
        for (size_t r = 1; r <= rows; ++r)
            start[r] += start[r - 1];
        std::vector<Crossing>& all = space.all;
        all.resize(static_cast<size_t>(crossings));
        std::vector<size_t>& fill = space.active;
        fill.assign(start.begin(), start.end() - 1);
        for (const Edge& e : edges) {
            const int64_t r0 = std::max<int64_t>(static_cast<int64_t>(e.yTop), areaTop);
            const int64_t r1 = std::min<int64_t>(static_cast<int64_t>(e.yBottom), areaEnd);
            for (int64_t r = r0; r < r1; ++r) {
                const double yc = double(r) + 0.5;
                all[fill[static_cast<size_t>(r - rowBegin)]++] = Crossing{e.xTop + (yc - e.yTop) * e.slope, e.dir};
            }
        }
        for (size_t r = 0; r < rows; ++r) {
            if (start[r + 1] - start[r] < 2)
                continue;
            xs.assign(all.begin() + static_cast<ptrdiff_t>(start[r]), all.begin() + static_cast<ptrdiff_t>(start[r + 1]));
            std::sort(xs.begin(), xs.end(), byX);
            emitRow(static_cast<int>(rowBegin + static_cast<int64_t>(r)));
        }
        return;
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
        for (size_t i : active) {
            const Edge& e = edges[i];
            xs.push_back(Crossing{e.xTop + (yc - e.yTop) * e.slope, e.dir});
        }
        std::sort(xs.begin(), xs.end(), byX);
        emitRow(row);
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
