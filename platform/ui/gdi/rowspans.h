// A shape's kept pixels in the form a repaint reads them: one small block,
// row by row from the top, each row holding the runs its inside tints and
// then the runs its outline sets, as columns from the block's left edge.
// A repaint of a large map walks a thousand of these; kept as two lists of
// full-width runs they take three times the memory and two passes over
// the same rows.
#pragma once

#include <cstdint>
#include <vector>

#include <QRect>

#include "platform/base/wintypes.h"
#include "platform/ui/gdi/convert.h"
#include "platform/ui/gdi/pixelruns.h"

namespace plat {

// A shape's kept rows where something else holds their words (a layer
// keeping many shapes' rows in one block, in the order it lays them).
class RowSpansView {
public:
    RowSpansView() = default;
    RowSpansView(int left, int top, int rows, const uint16_t* words)
        : m_left(left), m_top(top), m_rows(rows), m_words(words)
    {
    }
    int Left() const { return m_left; }
    int Top() const { return m_top; }
    int Rows() const { return m_rows; }

    // As RowSpans::ForEachRow.
    template <class Fn>
    void ForEachRow(int first, int last, Fn&& fn) const
    {
        // The last kept row may be the last of int: rows are counted, not
        // walked past it.
        const int bottom = m_top + (m_rows - 1);
        if (first < m_top)
            first = m_top;
        if (last > bottom)
            last = bottom;
        if (first > last)
            return;
        const uint16_t* p = m_words;
        for (int row = 0; row <= last - m_top; ++row) {
            const int in = p[0];
            const int out = p[1];
            const uint16_t* runs = p + 2;
            if (m_top + row >= first)
                fn(m_top + row, runs, in, runs + 2 * in, out);
            p = runs + 2 * (in + out);
        }
    }

private:
    int m_left = 0;
    int m_top = 0;
    int m_rows = 0;
    const uint16_t* m_words = nullptr;
};

class RowSpans {
public:
    // The inside and outline runs (each in any order), kept row by row in
    // the order each list gives them; runs of no pixels are left out.
    // False, leaving spans empty, when the runs reach further apart than
    // 16-bit columns and rows can hold.
    static bool Make(const PixelRuns& inside, const PixelRuns& outline, RowSpans& spans);
    // The pixels inside the closed rings under the alternate rule and
    // those of their one-pixel solid outline: what Make keeps from
    // PolygonRuns over the box of the points and ThinRingRuns. A small
    // shape (a region of a world map) is filled and outlined in one grid
    // of bits, with no lists of runs. Rings counting more points than
    // there are keep nothing.
    static bool MakeOfRings(const PointsInBox& points, const INT* counts, int polygons, RowSpans& spans);

    bool Empty() const { return m_rows == 0; }
    // The same pixels moved by whole pixels.
    void Move(int dx, int dy)
    {
        m_left += dx;
        m_top += dy;
    }
    int Left() const { return m_left; }
    int Top() const { return m_top; }
    int Rows() const { return m_rows; }

    // fn(y, inside, insideCount, outline, outlineCount) for each row from
    // first to last (clamped to the kept rows): each run two columns
    // [x0, x1) from Left().
    template <class Fn>
    void ForEachRow(int first, int last, Fn&& fn) const
    {
        View().ForEachRow(first, last, fn);
    }
    RowSpansView View() const { return RowSpansView(m_left, m_top, m_rows, m_data.data()); }
    // The words the rows take, for a copy that a view then reads.
    const std::vector<uint16_t>& Words() const { return m_data; }

    // The runs back as two lists, rows top to bottom: what Make was given,
    // each list sorted by row (a stable sort), without its empty runs.
    PixelRuns Inside() const;
    PixelRuns Outline() const;

private:
    int m_left = 0;
    int m_top = 0;
    int m_rows = 0;
    // Per row: the inside count, the outline count, then x0, x1 of each.
    std::vector<uint16_t> m_data;
};

}  // namespace plat
