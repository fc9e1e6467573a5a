#include "platform/ui/gdi/pixelruns.h"

#include <algorithm>
#include <cstdint>

#include "platform/ui/gdi/bitchanges.h"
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

// The runs of the pixels marked in a picture of one bit a pixel, rows of
// `words` 64-bit words (pixel x of a row in bit x % 64 of word x / 64),
// whose first pixel is (left, top), rows top to bottom.
PixelRuns RunsOfMarkedBits(const std::vector<uint64_t>& marks, int left, int top, size_t words, int rows)
{
    PixelRuns runs;
    // An outline crosses most rows twice.
    runs.reserve(2 * static_cast<size_t>(rows) + 2);
    for (int y = 0; y < rows; ++y) {
        const uint64_t* row = marks.data() + static_cast<size_t>(y) * words;
        bool open = false;
        int from = 0;
        ForEachBitChange(row, words, [&](int column) {
            const int x = left + column;
            if (open)
                runs.push_back(PixelRun{top + y, from, x});
            else
                from = x;
            open = !open;
        });
    }
    return runs;
}

}  // namespace

namespace {

size_t RingPoints(const INT* counts, int polygons)
{
    size_t total = 0;
    for (int p = 0; p < polygons; ++p) {
        if (counts[p] < 2)
            return 0;
        total += static_cast<size_t>(counts[p]);
    }
    return total;
}

}  // namespace

PixelRuns ThinRingRuns(const POINT* points, const INT* counts, int polygons)
{
    if (!points || !counts || polygons <= 0)
        return PixelRuns();
    const size_t total = RingPoints(counts, polygons);
    if (total == 0)
        return PixelRuns();
    // A line's pixels lie within the box of its ends.
    return ThinRingRuns(PointsInBox(points, total), counts, polygons);
}

PixelRuns ThinRingRuns(const PointsInBox& boxed, const INT* counts, int polygons)
{
    const POINT* points = boxed.Points();
    const PointBox& box = boxed.Box();
    if (!points || !counts || polygons <= 0)
        return PixelRuns();
    const size_t total = RingPoints(counts, polygons);
    if (total == 0 || total > boxed.Count())
        return PixelRuns();
    auto eachLine = [&](auto&& fn) { ForEachRingPixel(points, counts, polygons, fn); };
    // A small box is marked bit by bit and read run by run; a ring
    // reaching far is sorted pixel by pixel, in time for its pixels only.
    // Each side is measured alone first: the area of a box as wide as int
    // is past 64 bits.
    const int64_t w = box.right - box.left + 1;
    const int64_t h = box.bottom - box.top + 1;
    constexpr int64_t kMaxMarkedBox = int64_t(1) << 20;
    if (w <= kMaxMarkedBox && h <= kMaxMarkedBox && w * h <= kMaxMarkedBox &&
        w * h <= 64 * static_cast<int64_t>(total) + 4096) {
        const size_t words = static_cast<size_t>((w + 63) / 64);
        thread_local std::vector<uint64_t> marks;
        marks.assign(words * static_cast<size_t>(h), 0);
        const int x0 = static_cast<int>(box.left);
        const int y0 = static_cast<int>(box.top);
        eachLine([&](int x, int y) {
            const size_t column = static_cast<size_t>(x - x0);
            marks[static_cast<size_t>(y - y0) * words + column / 64] |= uint64_t{1} << (column % 64);
        });
        return RunsOfMarkedBits(marks, x0, y0, words, static_cast<int>(h));
    }
    std::vector<QPoint> pixels;
    pixels.reserve(total * 2);
    eachLine([&](int x, int y) { pixels.push_back(QPoint(x, y)); });
    return RunsOfPixels(std::move(pixels));
}

}  // namespace plat
