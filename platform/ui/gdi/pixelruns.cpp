#include "platform/ui/gdi/pixelruns.h"

#include <algorithm>
#include <cstdint>

#include "platform/ui/gdi/linedda.h"
#include "platform/ui/gdi/polyfill.h"

namespace plat {

PixelRuns PolygonRuns(const POINT* points, const INT* counts, int polygons, bool winding, const QRect& area)
{
    PixelRuns runs;
    ForEachPolygonSpan(points, counts, polygons, winding, area,
                       [&runs](int y, int x0, int x1) { runs.push_back(PixelRun{y, x0, x1}); });
    return runs;
}

PixelRuns RunsOfPixels(std::vector<QPoint> pixels)
{
    // Row in the high half, column in the low (both offset to unsigned):
    // sorted, they read row by row, left to right.
    std::vector<uint64_t> keys(pixels.size());
    for (size_t i = 0; i < pixels.size(); ++i)
        keys[i] = (static_cast<uint64_t>(static_cast<uint32_t>(pixels[i].y()) ^ 0x80000000u) << 32) |
                  (static_cast<uint32_t>(pixels[i].x()) ^ 0x80000000u);
    pixels.clear();
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    PixelRuns runs;
    for (uint64_t k : keys) {
        const int y = static_cast<int>(static_cast<uint32_t>(k >> 32) ^ 0x80000000u);
        const int x = static_cast<int>(static_cast<uint32_t>(k) ^ 0x80000000u);
        if (!runs.empty() && runs.back().y == y && runs.back().x1 == x)
            ++runs.back().x1;
        else
            runs.push_back(PixelRun{y, x, x + 1});
    }
    return runs;
}

PixelRuns RunsOfMarks(const QImage& marks, QPoint origin, const QRect& area)
{
    PixelRuns runs;
    const QRect within = area & QRect(origin, marks.size());
    for (int y = within.top(); y <= within.bottom(); ++y) {
        const uchar* row = marks.constScanLine(y - origin.y()) - origin.x();
        for (int x = within.left(); x <= within.right(); ++x) {
            if (!row[x])
                continue;
            if (!runs.empty() && runs.back().y == y && runs.back().x1 == x)
                ++runs.back().x1;
            else
                runs.push_back(PixelRun{y, x, x + 1});
        }
    }
    return runs;
}

PixelRuns ThinRingRuns(const POINT* points, const INT* counts, int polygons)
{
    if (!points || !counts || polygons <= 0)
        return PixelRuns();
    size_t total = 0;
    for (int p = 0; p < polygons; ++p) {
        if (counts[p] < 2)
            return PixelRuns();
        total += static_cast<size_t>(counts[p]);
    }
    std::vector<QPoint> pixels;
    pixels.reserve(total * 2);
    size_t first = 0;
    for (int p = 0; p < polygons; ++p) {
        const size_t n = static_cast<size_t>(counts[p]);
        for (size_t i = 0; i < n; ++i) {
            const POINT& a = points[first + i];
            const POINT& b = points[first + (i + 1 < n ? i + 1 : 0)];
            LineDDA(a.x, a.y, b.x, b.y, [&](int x, int y) { pixels.push_back(QPoint(x, y)); });
        }
        first += n;
    }
    return RunsOfPixels(std::move(pixels));
}

}  // namespace plat
