#include "platform/ui/gdi/rowspans.h"

#include <algorithm>
#include <cstddef>
#include <limits>

namespace plat {

namespace {

bool HasPixels(const PixelRun& r) { return r.x0 < r.x1; }

}  // namespace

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
