#include "platform/ui/gdi/rowspans.h"

#include <algorithm>
#include <cstddef>
#include <limits>

#include "platform/ui/gdi/bitchanges.h"
#include "platform/ui/gdi/polyedges.h"
#include "platform/ui/gdi/linedda.h"
#include "platform/ui/gdi/polyfill.h"

namespace plat {

namespace {

bool HasPixels(const PixelRun& r) { return r.x0 < r.x1; }

// Turns each row of words of crossings (a bit flipped at each column a
// crossing starts or ends a span at) into the pixels the alternate rule
// fills: a pixel is inside when an odd number of crossings lie at or left
// of it. Only the first `width` columns are kept.
void FillBetweenCrossings(uint64_t* rows, size_t words, size_t count, size_t width)
{
    const uint64_t lastWord = width % 64 ? (uint64_t{1} << (width % 64)) - 1 : ~uint64_t{0};
    for (size_t y = 0; y < count; ++y) {
        uint64_t* row = rows + y * words;
        uint64_t carry = 0;
        for (size_t i = 0; i < words; ++i) {
            uint64_t v = row[i];
            v ^= v << 1;
            v ^= v << 2;
            v ^= v << 4;
            v ^= v << 8;
            v ^= v << 16;
            v ^= v << 32;
            v ^= carry;
            row[i] = v;
            carry = 0 - (v >> 63);
        }
        row[words - 1] &= lastWord;
    }
}

// Writes each run of set bits in a row of words, its first and one past
// its last column, and gives how many runs there are.
inline int RunsOfBits(const uint64_t* row, size_t words, uint16_t* out)
{
    uint16_t* const start = out;
    ForEachBitChange(row, words, [&out](int x) { *out++ = static_cast<uint16_t>(x); });
    return static_cast<int>((out - start) / 2);
}

// The bits of a shape's box, a row of `words` words each, for the
// crossings of its fill and the pixels of its outline.
struct BitGrid {
    uint64_t* inside;
    uint64_t* outline;
    size_t words;
    int64_t left, top;
    int64_t end;  // one past the last column
};

// Marks the crossings and outline pixels of the closed rings in the grid,
// every point within its box; oneWord when rows are one word.
template <bool oneWord>
void MarkRings(const BitGrid& g, const POINT* points, const INT* counts, int polygons, bool outlined)
{
    auto at = [&](int64_t x, int64_t y) {
        const size_t row = static_cast<size_t>(y - g.top);
        return oneWord ? row : row * g.words + static_cast<size_t>(x - g.left) / 64;
    };
    auto bit = [&](int64_t x) { return uint64_t{1} << (static_cast<size_t>(x - g.left) % 64); };
    // A crossing at one past the last column changes no pixel of the box.
    auto cross = [&](int r, int x) {
        if (x < g.end)
            g.inside[at(x, r)] ^= bit(x);
    };
    auto mark = [&](int x, int y) { g.outline[at(x, y)] |= bit(x); };
    const uint64_t outlining = outlined ? ~uint64_t{0} : 0;
    // Most steps of a flattened curve go to a neighbouring pixel: the pen
    // sets its first pixel alone, and one that moves a row crosses that
    // row halfway, at a column within the box. Such steps are taken
    // without a branch on how they lie; the others walk their line and
    // their rows.
    poly::ForEachRingEdge(points, counts, polygons, [&](const POINT& a, const POINT& b) {
        const int64_t dx = int64_t(b.x) - a.x;
        const int64_t dy = int64_t(b.y) - a.y;
        if (static_cast<uint64_t>(dx + 1) <= 2 && static_cast<uint64_t>(dy + 1) <= 2) {
            const uint64_t moved = (dx | dy) != 0 ? outlining : 0;
            g.outline[at(a.x, a.y)] |= bit(a.x) & moved;
            const int64_t x = (int64_t(a.x) + b.x) >> 1;
            const uint64_t crossed = dy != 0 ? ~uint64_t{0} : 0;
            g.inside[at(x, std::min(a.y, b.y))] ^= bit(x) & crossed;
            return;
        }
        if (outlined)
            LineDDA(a.x, a.y, b.x, b.y, mark);
        if (dy != 0) {
            const bool down = dy > 0;
            poly::RowEdge e;
            e.top = down ? a : b;
            e.bottom = down ? b : a;
            e.r0 = e.top.y;
            e.r1 = e.bottom.y;
            e.dir = down ? 1 : -1;
            poly::ForEachCrossing(e, g.left, g.end, cross);
        }
    });
}

}  // namespace

bool RowSpans::MakeOfRings(const PointsInBox& boxed, const INT* counts, int polygons, RowSpans& spans)
{
    // The words' block is kept for the new rows: a shape made again in a
    // new view takes about as many.
    spans.m_data.clear();
    spans.m_left = spans.m_top = spans.m_rows = 0;
    const POINT* const points = boxed.Points();
    const PointBox& box = boxed.Box();
    size_t total = 0;
    bool outlined = polygons > 0;
    for (int p = 0; points && counts && p < polygons; ++p) {
        total += static_cast<size_t>(std::max(counts[p], 0));
        outlined = outlined && counts[p] >= 2;
    }
    if (!points || !counts || polygons <= 0 || total == 0 || total > boxed.Count())
        return true;
    // The grid holds a bit for each pixel of the box, twice over: worth it
    // while the box is small beside the points, as a region's is. Each
    // side is measured alone first: the area of a box as wide as int is
    // past 64 bits.
    constexpr int64_t kMostSide = 4096;
    const int64_t w = box.right - box.left + 1;
    const int64_t h = box.bottom - box.top + 1;
    if (w > kMostSide || h > kMostSide || w * h > 64 * static_cast<int64_t>(total) + 4096) {
        const QRect whole(QPoint(static_cast<int>(box.left), static_cast<int>(box.top)),
                          QPoint(static_cast<int>(box.right), static_cast<int>(box.bottom)));
        return Make(PolygonRuns(points, counts, polygons, false, whole), ThinRingRuns(boxed, counts, polygons),
                    spans);
    }
    const size_t words = static_cast<size_t>((w + 63) / 64);
    const size_t rows = static_cast<size_t>(h);
    const int left = static_cast<int>(box.left);
    const int top = static_cast<int>(box.top);
    thread_local std::vector<uint64_t> bits;
    bits.assign(2 * words * rows, 0);
    uint64_t* const inside = bits.data();
    uint64_t* const outline = inside + words * rows;
    const BitGrid grid{inside, outline, words, box.left, box.top, box.right + 1};
    if (words == 1)
        MarkRings<true>(grid, points, counts, polygons, outlined);
    else
        MarkRings<false>(grid, points, counts, polygons, outlined);
    FillBetweenCrossings(inside, words, rows, static_cast<size_t>(w));
    // Row by row from the first with a pixel: the counts, the runs inside
    // and the runs of the outline, columns from the box's left edge until
    // the first column with a pixel is known.
    thread_local std::vector<uint16_t> scratch;
    // A row holds at most one run for every two columns, and one more.
    const size_t most = rows * (2 + 2 * 2 * (32 * words + 1));
    if (scratch.size() < most)
        scratch.resize(most);
    uint16_t* const data = scratch.data();
    uint16_t* end = data;
    uint16_t* used = data;
    size_t first = rows, last = 0;
    int lead = std::numeric_limits<int>::max();
    for (size_t y = 0; y < rows; ++y) {
        uint16_t* const row = end;
        const int ins = RunsOfBits(inside + y * words, words, row + 2);
        const int outs = RunsOfBits(outline + y * words, words, row + 2 + 2 * ins);
        if (ins + outs == 0 && first == rows)
            continue;
        row[0] = static_cast<uint16_t>(ins);
        row[1] = static_cast<uint16_t>(outs);
        end = row + 2 + 2 * (ins + outs);
        if (ins + outs == 0)
            continue;
        first = std::min(first, y);
        last = y;
        used = end;
        if (ins)
            lead = std::min<int>(lead, row[2]);
        if (outs)
            lead = std::min<int>(lead, row[2 + 2 * ins]);
    }
    if (first == rows)
        return true;
    if (lead > 0) {
        for (uint16_t* r = data; r != used; r += 2 + 2 * (r[0] + r[1])) {
            for (int k = 0; k < 2 * (r[0] + r[1]); ++k)
                r[2 + k] = static_cast<uint16_t>(r[2 + k] - lead);
        }
    }
    spans.m_data.assign(data, used);
    // A block kept from a much larger shape goes.
    if (spans.m_data.capacity() > 2 * spans.m_data.size() + 256)
        spans.m_data.shrink_to_fit();
    spans.m_left = left + lead;
    spans.m_top = top + static_cast<int>(first);
    spans.m_rows = static_cast<int>(last - first + 1);
    return true;
}

bool RowSpans::Make(const PixelRuns& inside, const PixelRuns& outline, RowSpans& spans)
{
    spans = RowSpans();
    int left = std::numeric_limits<int>::max(), right = std::numeric_limits<int>::min();
    int top = left, bottom = right;
    bool sorted = true;
    for (const PixelRuns* list : {&inside, &outline}) {
        int last = std::numeric_limits<int>::min();
        for (const PixelRun& r : *list) {
            sorted = sorted && r.y >= last;
            last = r.y;
            if (!HasPixels(r))
                continue;
            left = std::min(left, r.x0);
            right = std::max(right, r.x1);
            top = std::min(top, r.y);
            bottom = std::max(bottom, r.y);
        }
    }
    if (left > right)
        return true;
    constexpr int64_t kMost = std::numeric_limits<uint16_t>::max();
    if (int64_t(right) - left > kMost || int64_t(bottom) - top >= kMost)
        return false;
    const size_t rows = static_cast<size_t>(bottom - top + 1);
    if (sorted) {
        // Rows top to bottom, as the fills and lines give them: one walk
        // down both lists.
        spans.m_data.resize(2 * rows + 2 * (inside.size() + outline.size()));
        uint16_t* p = spans.m_data.data();
        auto in = inside.begin();
        auto out = outline.begin();
        for (size_t row = 0; row < rows; ++row) {
            // Counted from the top: a row at the end of int has no next.
            const int y = top + static_cast<int>(row);
            uint16_t* counts = p;
            p += 2;
            auto take = [&](PixelRuns::const_iterator& r, const PixelRuns& list) {
                int n = 0;
                for (; r != list.end() && r->y == y; ++r) {
                    if (!HasPixels(*r))
                        continue;
                    *p++ = static_cast<uint16_t>(r->x0 - left);
                    *p++ = static_cast<uint16_t>(r->x1 - left);
                    ++n;
                }
                return n;
            };
            // Runs of no pixels before the first row with pixels.
            while (in != inside.end() && in->y < y)
                ++in;
            while (out != outline.end() && out->y < y)
                ++out;
            const int ins = take(in, inside);
            const int outs = take(out, outline);
            if (ins > kMost || outs > kMost) {
                spans = RowSpans();
                return false;
            }
            counts[0] = static_cast<uint16_t>(ins);
            counts[1] = static_cast<uint16_t>(outs);
        }
        spans.m_data.resize(static_cast<size_t>(p - spans.m_data.data()));
        spans.m_left = left;
        spans.m_top = top;
        spans.m_rows = static_cast<int>(rows);
        return true;
    }
    // Each row's counts first, then where its runs start.
    std::vector<uint32_t> ins(rows, 0), outs(rows, 0);
    for (const PixelRun& r : inside) {
        if (HasPixels(r))
            ++ins[static_cast<size_t>(r.y - top)];
    }
    for (const PixelRun& r : outline) {
        if (HasPixels(r))
            ++outs[static_cast<size_t>(r.y - top)];
    }
    std::vector<size_t> at(rows);
    size_t size = 0;
    for (size_t y = 0; y < rows; ++y) {
        // A row's counts are 16-bit too: a row of more runs than that is
        // not one a shape of ours has.
        if (ins[y] > kMost || outs[y] > kMost) {
            spans = RowSpans();
            return false;
        }
        at[y] = size + 2;
        size += 2 + 2 * static_cast<size_t>(ins[y] + outs[y]);
    }
    spans.m_data.assign(size, 0);
    uint16_t* data = spans.m_data.data();
    for (size_t y = 0; y < rows; ++y) {
        data[at[y] - 2] = static_cast<uint16_t>(ins[y]);
        data[at[y] - 1] = static_cast<uint16_t>(outs[y]);
    }
    // Filled inside first, each row's next free place is then where its
    // outline runs start.
    for (const PixelRuns* list : {&inside, &outline}) {
        for (const PixelRun& r : *list) {
            if (!HasPixels(r))
                continue;
            size_t& next = at[static_cast<size_t>(r.y - top)];
            data[next++] = static_cast<uint16_t>(r.x0 - left);
            data[next++] = static_cast<uint16_t>(r.x1 - left);
        }
    }
    spans.m_left = left;
    spans.m_top = top;
    spans.m_rows = static_cast<int>(rows);
    return true;
}

PixelRuns RowSpans::Inside() const
{
    PixelRuns runs;
    ForEachRow(m_top, m_top + (m_rows - 1), [&](int y, const uint16_t* in, int n, const uint16_t*, int) {
        for (int i = 0; i < n; ++i)
            runs.push_back(PixelRun{y, m_left + in[2 * i], m_left + in[2 * i + 1]});
    });
    return runs;
}

PixelRuns RowSpans::Outline() const
{
    PixelRuns runs;
    ForEachRow(m_top, m_top + (m_rows - 1), [&](int y, const uint16_t*, int, const uint16_t* out, int n) {
        for (int i = 0; i < n; ++i)
            runs.push_back(PixelRun{y, m_left + out[2 * i], m_left + out[2 * i + 1]});
    });
    return runs;
}

}  // namespace plat
