#include "platform/ui/gdi/pixelruns.h"

#include <algorithm>
#include <cstdint>

#include "platform/ui/gdi/convert.h"
#include "platform/ui/gdi/linedda.h"
#include "platform/ui/gdi/polyfill.h"

namespace plat {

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

namespace {

// The runs of the pixels marked in a picture of one byte a pixel, w wide,
// whose first byte is (left, top), rows top to bottom.
PixelRuns RunsOfMarkedBytes(const std::vector<uint8_t>& marks, int left, int top, int w)
{
    PixelRuns runs;
    const int h = static_cast<int>(marks.size() / static_cast<size_t>(w));
    // An outline crosses most rows twice.
    runs.reserve(2 * static_cast<size_t>(h) + 2);
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = marks.data() + static_cast<size_t>(y) * static_cast<size_t>(w);
        int x = 0;
        while (x < w) {
            while (x < w && !row[x])
                ++x;
            if (x == w)
                break;
            const int from = x;
            while (x < w && row[x])
                ++x;
            runs.push_back(PixelRun{top + y, left + from, left + x});
        }
    }
    return runs;
}

}  // namespace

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
    // A line's pixels lie within the box of its ends.
    const PointBox box = BoxOfPoints(points, total);
    auto eachLine = [&](auto&& fn) {
        size_t first = 0;
        for (int p = 0; p < polygons; ++p) {
            const size_t n = static_cast<size_t>(counts[p]);
            for (size_t i = 0; i < n; ++i) {
                const POINT& a = points[first + i];
                const POINT& b = points[first + (i + 1 < n ? i + 1 : 0)];
                // Most steps of a flattened curve go to a neighbouring
                // pixel: the walk is then its first pixel alone.
                const int64_t dx = static_cast<int64_t>(b.x) - a.x;
                const int64_t dy = static_cast<int64_t>(b.y) - a.y;
                if (dx >= -1 && dx <= 1 && dy >= -1 && dy <= 1) {
                    if (dx != 0 || dy != 0)
                        fn(a.x, a.y);
                    continue;
                }
                LineDDA(a.x, a.y, b.x, b.y, fn);
            }
            first += n;
        }
    };
    // A small box is marked byte by byte and read row by row; a ring
    // reaching far is sorted pixel by pixel, in time for its pixels only.
    const int64_t w = box.right - box.left + 1;
    const int64_t h = box.bottom - box.top + 1;
    constexpr int64_t kMaxMarkedBox = int64_t(1) << 20;
    if (w * h <= kMaxMarkedBox && w * h <= 64 * static_cast<int64_t>(total) + 4096) {
        std::vector<uint8_t> marks(static_cast<size_t>(w * h), 0);
        const int x0 = static_cast<int>(box.left);
        const int y0 = static_cast<int>(box.top);
        const int stride = static_cast<int>(w);
        eachLine([&](int x, int y) { marks[static_cast<size_t>(y - y0) * stride + static_cast<size_t>(x - x0)] = 1; });
        return RunsOfMarkedBytes(marks, x0, y0, stride);
    }
    std::vector<QPoint> pixels;
    pixels.reserve(total * 2);
    eachLine([&](int x, int y) { pixels.push_back(QPoint(x, y)); });
    return RunsOfPixels(std::move(pixels));
}

}  // namespace plat
