#include "platform/ui/gdi/polyfill.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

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

}  // namespace

void FillPolygonMask(QImage& mask, const QPoint& origin, const POINT* points, const INT* counts, int polygons,
                     bool winding)
{
    if (mask.isNull() || !points || !counts)
        return;
    std::vector<Edge> edges;
    int k = 0;
    for (int p = 0; p < polygons; ++p) {
        const int n = counts[p];
        for (int i = 0; i < n; ++i) {
            const POINT& a = points[k + i];
            const POINT& b = points[k + (i + 1) % n];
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
    std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.yTop < b.yTop; });

    const int width = mask.width();
    std::vector<size_t> active;
    std::vector<Crossing> xs;
    size_t next = 0;
    for (int row = 0; row < mask.height(); ++row) {
        const double yc = origin.y() + row + 0.5;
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
        std::sort(xs.begin(), xs.end(), [](const Crossing& a, const Crossing& b) { return a.x < b.x; });
        uchar* line = mask.scanLine(row);
        auto span = [&](double xa, double xb) {
            // Pixel centres x + 0.5 in [xa, xb), in mask columns.
            const double lo = std::ceil(xa - 0.5) - origin.x();
            const double hi = std::ceil(xb - 0.5) - origin.x();
            const int c0 = static_cast<int>(std::max(0.0, std::min(lo, double(width))));
            const int c1 = static_cast<int>(std::max(0.0, std::min(hi, double(width))));
            if (c1 > c0)
                std::memset(line + c0, 255, static_cast<size_t>(c1 - c0));
        };
        if (winding) {
            int w = 0;
            for (size_t i = 0; i + 1 < xs.size(); ++i) {
                w += xs[i].dir;
                if (w != 0)
                    span(xs[i].x, xs[i + 1].x);
            }
        } else {
            for (size_t i = 0; i + 1 < xs.size(); i += 2)
                span(xs[i].x, xs[i + 1].x);
        }
    }
}

}  // namespace plat
