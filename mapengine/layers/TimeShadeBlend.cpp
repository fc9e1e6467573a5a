// The banded blend of the day and night pictures between the curves of
// TimeShadeCurves.cpp, and the pictures' rescale.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>
#include <optional>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "mapengine/layers/TimeShadeLanes.h"
#include "mapengine/layers/TimeShadeMath.h"
#include "platform/base/background.h"
#include "platform/base/scratch.h"

using shadelanes::BlendLevels;

namespace {

// The night side of a span as at most two pixel runs [from, to) of a row,
// with the same clamping as the span's own definition.
struct NightRuns {
    int count = 0;
    int from[2];
    int to[2];
};

NightRuns RunsOf(const ShadeSpan& s, int width)
{
    NightRuns runs;
    auto add = [&](int from, int to) {
        if (to > from) {
            runs.from[runs.count] = from;
            runs.to[runs.count] = to;
            ++runs.count;
        }
    };
    if (s.left == -1 && s.right == -1) {
        add(0, width);
    } else if (s.left < s.right) {
        add(std::clamp<int>(s.left, 0, width), std::clamp<int>(s.right, 0, width));
    } else if (s.left > s.right) {
        add(std::clamp<int>(s.left, 0, width), width);
        add(0, std::clamp<int>(s.right, 0, width));
    }
    return runs;
}

bool InRuns(const NightRuns& runs, int x)
{
    for (int i = 0; i < runs.count; ++i)
        if (x >= runs.from[i] && x < runs.to[i])
            return true;
    return false;
}

// A row of the night picture held whole.
struct WholeNightRow {
    const uint32_t* pixels;
    // Pixels from..to-1 lie at the same places in what it gives.
    const uint32_t* Span(int, int) const { return pixels; }
    void CopyTo(uint32_t* o, int from, int to) const
    {
        std::memcpy(o + from, pixels + from, static_cast<size_t>(to - from) * 4);
    }
};

// A row of the day picture held whole; Ahead gives where pixel x lies, to
// be read ahead.
struct WholeDayRow {
    const uint32_t* pixels;
    const uint32_t* Span(int, int) const { return pixels; }
    void CopyTo(uint32_t* o, int from, int to) const
    {
        std::memcpy(o + from, pixels + from, static_cast<size_t>(to - from) * 4);
    }
    const char* Ahead(int x) const { return reinterpret_cast<const char*>(pixels + x); }
};

// A row of a day picture held in three bytes a pixel, widened into a row
// of its own where the blend reads it, and straight into the output where
// the output takes it as it is.
struct RgbDayRow {
    const RgbRows* rows;
    int r;
    uint32_t* buffer;  // Width() pixels
    const uint32_t* Span(int from, int to) const
    {
        rows->Expand(r, buffer, from, to);
        return buffer;
    }
    void CopyTo(uint32_t* o, int from, int to) const { rows->Expand(r, o, from, to); }
    const char* Ahead(int x) const { return reinterpret_cast<const char*>(rows->At(r, x)); }
};

// A row of a coded day picture, decoded whole into a row of its own the
// first time the blend reads it, and from there where the output takes it.
struct CodedDayRow {
    const CodedRgbRows* rows;
    int r;
    uint32_t* buffer;  // RowBufferSize() pixels
    int* decoded;      // the row buffer holds
    // Rows are decoded in turn, each from the one below.
    void Ready() const
    {
        if (*decoded == r)
            return;
        for (int i = *decoded < r ? *decoded + 1 : 0; i <= r; ++i)
            rows->Decode(i, buffer);
        *decoded = r;
    }
    const uint32_t* Span(int, int) const
    {
        Ready();
        return buffer;
    }
    void CopyTo(uint32_t* o, int from, int to) const
    {
        Ready();
        std::memcpy(o + from, buffer + from, static_cast<size_t>(to - from) * 4);
    }
    // A row is decoded from its start.
    const char* Ahead(int) const { return reinterpret_cast<const char*>(rows->RowData(r)); }
};

// A row of a packed night picture, unpacked into a row of its own where
// the blend reads it.
struct PackedNightRow {
    const PackedRows* rows;
    int r;
    uint32_t* buffer;  // RowBufferSize() pixels
    const uint32_t* Span(int from, int to) const
    {
        rows->Unpack(r, buffer, from, to);
        return buffer;
    }
    void CopyTo(uint32_t* o, int from, int to) const { rows->UnpackExactly(r, o, from, to, buffer); }
};

// Writes pixels from..to-1 of one output row at one level: day, night, or
// band level - 1 between them.
template <class Day, class Night>
void BlendRun(uint32_t* o, const Day& d, const Night& n, int from, int to, int level)
{
    if (to <= from)
        return;
    if (level == kShadeCurveCount)
        d.CopyTo(o, from, to);
    else if (level == 0)
        n.CopyTo(o, from, to);
    else
        shadelanes::BlendBand(o, d.Span(from, to), n.Span(from, to), from, to, level - 1);
}

// The bands of nested runs on the side where curve k starts at L[k], from
// L[last] (outermost) to L[first], and on the side where it ends at R[k],
// from R[first] to R[last].
template <class Day, class Night>
void BlendStartBands(uint32_t* o, const Day& d, const Night& n, const int* L, int first, int last,
                     uint8_t* levels)
{
    // Most bands are a pixel or two wide: plain stores beat memset calls.
    uint8_t* level = levels;
    for (int k = last; k > first; --k)
        for (int x = L[k]; x < L[k - 1]; ++x)
            *level++ = static_cast<uint8_t>(k);
    BlendLevels(o, d.Span(L[last], L[first]), n.Span(L[last], L[first]), L[last], L[first], levels);
}

template <class Day, class Night>
void BlendEndBands(uint32_t* o, const Day& d, const Night& n, const int* R, int first, int last,
                   uint8_t* levels)
{
    uint8_t* level = levels;
    for (int k = first + 1; k <= last; ++k)
        for (int x = R[k - 1]; x < R[k]; ++x)
            *level++ = static_cast<uint8_t>(k);
    BlendLevels(o, d.Span(R[first], R[last]), n.Span(R[first], R[last]), R[first], R[last], levels);
}

// The runs of a row's curves when they nest, as BlendNestedRow and
// BlendNestedRoundRow describe: curves first..end-1 have runs [L_k, R_k),
// those before none and those after (if any) are night all along. round:
// the runs are taken round the row. False when the row is not of that form.
template <bool round>
bool FindNestedRuns(const ShadeSpan* const (&spans)[kShadeCurveCount], size_t entry, int width, int& first,
                    int& end, int (&L)[kShadeCurveCount], int (&R)[kShadeCurveCount])
{
    constexpr int K = kShadeCurveCount;
    first = 0;
    while (first < K && spans[first][entry].left == spans[first][entry].right && spans[first][entry].left != -1)
        ++first;
    const bool wrapped = first < K && spans[first][entry].left > spans[first][entry].right;
    for (end = first; end < K; ++end) {
        const ShadeSpan& s = spans[end][entry];
        if (round ? s.left == s.right : wrapped ? !(s.left > s.right) : !(s.left < s.right))
            break;
        if (s.left < 0 || s.right < 0 || s.left > width || s.right > width)
            return false;
        int l = s.left, r = s.right;
        if (round && l > r) {
            if (end == first || (l - width <= L[end - 1] && r >= R[end - 1]))
                l -= width;
            else
                r += width;
        }
        if (end > first && (l > L[end - 1] || r < R[end - 1]))
            return false;
        L[end] = l;
        R[end] = r;
    }
    for (int k = end; k < K; ++k)
        if (spans[k][entry].left != -1 || spans[k][entry].right != -1)
            return false;
    return true;
}

// The usual row: the narrowest curves may have no night in the row and the
// widest may be night all along; those between have one run [L_k, R_k) each
// (or the runs [L_k, width) and [0, R_k) across the map's edge), each inside
// the next. Then the bands lie in order on both sides of the night and
// nothing needs sorting. False when the row is not of that form.
template <class Day, class Night>
bool BlendNestedRow(uint32_t* o, const Day& d, const Night& n, int width,
                    const ShadeSpan* const (&spans)[kShadeCurveCount], size_t entry, uint8_t* levels,
                    const Day* dAhead, const uint32_t* nAhead)
{
    constexpr int K = kShadeCurveCount;
    int first, end, L[K], R[K];
    if (!FindNestedRuns<false>(spans, entry, width, first, end, L, R))
        return false;
    const bool wrapped = first < end && L[first] > R[first];
    // Outside every run: night of the first whole-night curve, else day.
    const int outside = end < K ? end : kShadeCurveCount;
    if (first == end) {
        BlendRun(o, d, n, 0, width, outside);
        return true;
    }
    const int last = end - 1;
#if defined(__SSE2__)
    // A row a little further up starts reading each picture about where
    // this one does after a gap; fetching that early saves the wait for it.
    if (nAhead) {
        _mm_prefetch(reinterpret_cast<const char*>(nAhead + L[last]), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(nAhead + L[last]) + 64, _MM_HINT_T0);
    }
    if (dAhead) {
        _mm_prefetch(dAhead->Ahead(R[first]), _MM_HINT_T0);
        _mm_prefetch(dAhead->Ahead(R[first]) + 64, _MM_HINT_T0);
    }
#endif
    if (!wrapped) {
        BlendRun(o, d, n, 0, L[last], outside);
        BlendStartBands(o, d, n, L, first, last, levels);
        BlendRun(o, d, n, L[first], R[first], first);
        BlendEndBands(o, d, n, R, first, last, levels);
        BlendRun(o, d, n, R[last], width, outside);
    } else {
        if (R[last] > L[last])
            return false;
        BlendRun(o, d, n, 0, R[first], first);
        BlendEndBands(o, d, n, R, first, last, levels);
        BlendRun(o, d, n, R[last], L[last], outside);
        BlendStartBands(o, d, n, L, first, last, levels);
        BlendRun(o, d, n, L[first], width, first);
    }
    return true;
}

// A row of BlendNestedRow's form but taken round it: the narrower runs may
// lie inside the map and the wider reach on over its edge, each inside the
// next round the row. Taken round the row, a run across the edge starts
// below 0 (L_k - width) or ends beyond the width (R_k + width), whichever
// keeps it around the narrower runs; then the bands lie in order on both
// sides of the night and nothing needs sorting. False when the row is not
// of that form.
template <class Day, class Night>
bool BlendNestedRoundRow(uint32_t* o, const Day& d, const Night& n, int width,
                         const ShadeSpan* const (&spans)[kShadeCurveCount], size_t entry, uint8_t* levels)
{
    constexpr int K = kShadeCurveCount;
    int first, end, L[K], R[K];
    // A row without runs is BlendNestedRow's.
    if (!FindNestedRuns<true>(spans, entry, width, first, end, L, R) || first == end)
        return false;
    const int outside = end < K ? end : kShadeCurveCount;
    const int last = end - 1;
    if (R[last] - L[last] > width)
        return false;
    // The levels of the bands, outermost first on the start side and
    // innermost first on the end side, each side's made just before its
    // first blend.
    uint8_t* const startLevels = levels;
    uint8_t* const endLevels = levels + (L[first] - L[last]);
    auto fill = [&](int side) {
        uint8_t* level = side == 0 ? startLevels : endLevels;
        if (side == 0) {
            for (int k = last; k > first; --k)
                for (int x = L[k]; x < L[k - 1]; ++x)
                    *level++ = static_cast<uint8_t>(k);
        } else {
            for (int k = first + 1; k <= last; ++k)
                for (int x = R[k - 1]; x < R[k]; ++x)
                    *level++ = static_cast<uint8_t>(k);
        }
    };
    // The row round once, from R_last - width to R_last, pixel by pixel
    // from 0: first from the position of pixel 0 on, then what lies before
    // it, which is the row's far end.
    struct Segment {
        int from, to, level;
        int side;  // of the bands, 0 start and 1 end, or -1 for the one level
    };
    const Segment segments[] = {{R[last] - width, L[last], outside, -1},
                                {L[last], L[first], 0, 0},
                                {L[first], R[first], first, -1},
                                {R[first], R[last], 0, 1}};
    bool filled[2] = {false, false};
    const int zero = R[last] > width ? width : 0;
    for (int pass = 0; pass < 2; ++pass) {
        const int lo = pass == 0 ? zero : R[last] - width, hi = pass == 0 ? R[last] : zero;
        const int shift = pass == 0 ? -zero : width - zero;
        for (const Segment& segment : segments) {
            const int a = std::max(segment.from, lo), b = std::min(segment.to, hi);
            if (a >= b)
                continue;
            if (segment.side < 0) {
                BlendRun(o, d, n, a + shift, b + shift, segment.level);
                continue;
            }
            if (!filled[segment.side]) {
                fill(segment.side);
                filled[segment.side] = true;
            }
            BlendLevels(o, d.Span(a + shift, b + shift), n.Span(a + shift, b + shift), a + shift, b + shift,
                        (segment.side == 0 ? startLevels : endLevels) + (a - segment.from));
        }
    }
    return true;
}

}  // namespace

namespace {

// The blend over the pictures' rows as dayRow(r) and nightRow(r) give them,
// the row two further up read ahead from dayRow and from nightAhead where
// it gives one.
template <class DayRowOf, class NightRowOf, class NightAheadOf>
void BlendRows(const BottomUpRows& out, const DayRowOf& dayRow, const NightRowOf& nightRow,
               const NightAheadOf& nightAhead, int width, int rows, const ShadeCurve (&curves)[kShadeCurveCount])
{
    NightRuns runs[kShadeCurveCount];
    int cuts[4 * kShadeCurveCount + 2];
    thread_local std::vector<uint8_t> levels;
    levels.resize(static_cast<size_t>(width));
    const ShadeSpan* spans[kShadeCurveCount];
    bool full = true;
    for (int k = 0; k < kShadeCurveCount; ++k) {
        spans[k] = curves[k].data();
        full = full && curves[k].size() >= static_cast<size_t>(rows);
    }
    for (int r = 0; r < rows; ++r) {
        const size_t entry = static_cast<size_t>(rows - 1 - r);
        uint32_t* o = out.Row(r);
        const auto d = dayRow(r);
        const auto n = nightRow(r);
        const bool ahead = r + 2 < rows;
        const auto dAhead = dayRow(ahead ? r + 2 : r);
        if (full && (BlendNestedRow(o, d, n, width, spans, entry, levels.data(), ahead ? &dAhead : nullptr,
                                    ahead ? nightAhead(r + 2) : nullptr) ||
                     BlendNestedRoundRow(o, d, n, width, spans, entry, levels.data())))
            continue;
        for (int k = 0; k < kShadeCurveCount; ++k)
            runs[k] = entry < curves[k].size() ? RunsOf(curves[k][entry], width) : NightRuns{};

        // Any other row: every run edge cuts it, and between two cuts each
        // pixel has the same level: the first curve whose night side holds
        // it (the narrowest night is drawn last), or day when none does.
        int nCuts = 0;
        cuts[nCuts++] = 0;
        cuts[nCuts++] = width;
        for (int k = 0; k < kShadeCurveCount; ++k)
            for (int i = 0; i < runs[k].count; ++i) {
                cuts[nCuts++] = runs[k].from[i];
                cuts[nCuts++] = runs[k].to[i];
            }
        std::sort(cuts, cuts + nCuts);
        nCuts = static_cast<int>(std::unique(cuts, cuts + nCuts) - cuts);
        int from = 0;
        int level = -1;
        for (int c = 0; c + 1 < nCuts; ++c) {
            const int x = cuts[c];
            int k = 0;
            while (k < kShadeCurveCount && !InRuns(runs[k], x))
                ++k;
            if (k != level) {
                BlendRun(o, d, n, from, x, level);
                from = x;
                level = k;
            }
        }
        BlendRun(o, d, n, from, width, level);
    }
}

}  // namespace

namespace {

// Each picture's rows as the blend reads them, the night's with the rows it
// reads ahead from (none from a packed picture); false when a held picture
// is smaller than the blend.
struct WholeDay {
    const BottomUpRows& rows;
    bool Fits(int, int) const { return true; }
    WholeDayRow operator()(int r) const { return WholeDayRow{rows.Row(r)}; }
};

struct RgbDay {
    const RgbRows& rows;
    uint32_t* buffer;
    bool Fits(int width, int height) const { return width <= rows.Width() && height <= rows.Rows(); }
    RgbDayRow operator()(int r) const { return RgbDayRow{&rows, r, buffer}; }
};

struct CodedDay {
    const CodedRgbRows& rows;
    uint32_t* buffer;
    int* decoded;
    bool Fits(int width, int height) const { return width <= rows.Width() && height <= rows.Rows(); }
    CodedDayRow operator()(int r) const { return CodedDayRow{&rows, r, buffer, decoded}; }
};

struct WholeNight {
    const BottomUpRows& rows;
    bool Fits(int, int) const { return true; }
    WholeNightRow operator()(int r) const { return WholeNightRow{rows.Row(r)}; }
    const uint32_t* Ahead(int r) const { return rows.Row(r); }
};

struct PackedNight {
    const PackedRows& rows;
    uint32_t* buffer;
    bool Fits(int width, int height) const { return width <= rows.Width() && height <= rows.Rows(); }
    PackedNightRow operator()(int r) const { return PackedNightRow{&rows, r, buffer}; }
    const uint32_t* Ahead(int) const { return nullptr; }
};

template <class Day, class Night>
void BlendHeld(const BottomUpRows& out, const Day& day, const Night& night, int width, int rows,
               const ShadeCurve (&curves)[kShadeCurveCount])
{
    if (width <= 0 || !day.Fits(width, rows) || !night.Fits(width, rows))
        return;
    BlendRows(
        out, day, night, [&night](int r) { return night.Ahead(r); }, width, rows, curves);
}

// A row of each held picture's own, for the spans the blend widens or
// unpacks there.
uint32_t* DayBuffer(const RgbRows& day)
{
    thread_local std::vector<uint32_t> buffer;
    buffer.resize(static_cast<size_t>(day.Width()));
    return buffer.data();
}

uint32_t* DayBuffer(const CodedRgbRows& day)
{
    thread_local std::vector<uint32_t> buffer;
    buffer.resize(day.RowBufferSize());
    return buffer.data();
}

uint32_t* NightBuffer(const PackedRows& night)
{
    thread_local std::vector<uint32_t> buffer;
    buffer.resize(night.RowBufferSize());
    return buffer.data();
}

}  // namespace

void BlendTimeShade(const BottomUpRows& out, const BottomUpRows& day, const BottomUpRows& night,
                    int width, int rows, const ShadeCurve (&curves)[kShadeCurveCount])
{
    BlendHeld(out, WholeDay{day}, WholeNight{night}, width, rows, curves);
}

void BlendTimeShade(const BottomUpRows& out, const BottomUpRows& day, const PackedRows& night,
                    int width, int rows, const ShadeCurve (&curves)[kShadeCurveCount])
{
    BlendHeld(out, WholeDay{day}, PackedNight{night, NightBuffer(night)}, width, rows, curves);
}

void BlendTimeShade(const BottomUpRows& out, const RgbRows& day, const BottomUpRows& night, int width, int rows,
                    const ShadeCurve (&curves)[kShadeCurveCount])
{
    BlendHeld(out, RgbDay{day, DayBuffer(day)}, WholeNight{night}, width, rows, curves);
}

void BlendTimeShade(const BottomUpRows& out, const RgbRows& day, const PackedRows& night, int width, int rows,
                    const ShadeCurve (&curves)[kShadeCurveCount])
{
    BlendHeld(out, RgbDay{day, DayBuffer(day)}, PackedNight{night, NightBuffer(night)}, width, rows, curves);
}

void BlendTimeShade(const BottomUpRows& out, const CodedRgbRows& day, const BottomUpRows& night, int width,
                    int rows, const ShadeCurve (&curves)[kShadeCurveCount])
{
    int decoded = -1;
    BlendHeld(out, CodedDay{day, DayBuffer(day), &decoded}, WholeNight{night}, width, rows, curves);
}

void BlendTimeShade(const BottomUpRows& out, const CodedRgbRows& day, const PackedRows& night, int width, int rows,
                    const ShadeCurve (&curves)[kShadeCurveCount])
{
    int decoded = -1;
    BlendHeld(out, CodedDay{day, DayBuffer(day), &decoded}, PackedNight{night, NightBuffer(night)}, width, rows,
              curves);
}

namespace {

// The source column of each destination column.
std::vector<int> RescaleColumns(int srcWidth, int width)
{
    std::vector<int> columns(static_cast<size_t>(std::max(width, 0)));
    for (int j = 0; j < width; ++j)
        columns[static_cast<size_t>(j)] = static_cast<int>(static_cast<int64_t>(j) * srcWidth / width);
    return columns;
}

void RescaleRow(const BottomUpRows& src, int srcHeight, const std::vector<int>& columns, int i, int height,
                uint32_t* d)
{
    const uint32_t* s = src.Row(static_cast<int>(static_cast<int64_t>(i) * srcHeight / height));
    const size_t width = columns.size();
    for (size_t j = 0; j < width; ++j)
        d[j] = s[columns[j]];
}

}  // namespace

void RescaleImage(const BottomUpRows& src, int srcWidth, int srcHeight, const BottomUpRows& dst,
                  int width, int height)
{
    if (srcWidth <= 0 || srcHeight <= 0)
        return;
    const std::vector<int> columns = RescaleColumns(srcWidth, width);
    for (int i = 0; i < height; ++i)
        RescaleRow(src, srcHeight, columns, i, height, dst.Row(i));
}

bool RescalePacked(const BottomUpRows& src, int srcWidth, int srcHeight, PackedRows& out, int width, int height,
                   size_t maxBytes)
{
    if (srcWidth <= 0 || srcHeight <= 0) {
        out = PackedRows(width, 0);
        return true;
    }
    out = PackedRows(width, CommonPixel(src, srcWidth, srcHeight));
    const std::vector<int> columns = RescaleColumns(srcWidth, width);
    std::vector<uint32_t> row(columns.size());
    // Rows rescaled twice, to be counted and then kept: memory grown a
    // piece at a time would leave the pieces outgrown behind, in use.
    size_t kept = 0;
    for (int i = 0; i < height; ++i) {
        RescaleRow(src, srcHeight, columns, i, height, row.data());
        kept += out.BlocksToKeep(row.data());
        if (out.BytesFor(static_cast<size_t>(i) + 1, kept) > maxBytes) {
            out = PackedRows();
            return false;
        }
    }
    out.Reserve(static_cast<size_t>(std::max(height, 0)), kept);
    for (int i = 0; i < height; ++i) {
        RescaleRow(src, srcHeight, columns, i, height, row.data());
        out.AddRow(row.data());
    }
    return true;
}

bool RescaleRgb(const BottomUpRows& src, int srcWidth, int srcHeight, RgbRows& out, int width, int height)
{
    out = RgbRows(width);
    if (srcWidth <= 0 || srcHeight <= 0)
        return true;
    const std::vector<int> columns = RescaleColumns(srcWidth, width);
    std::vector<uint32_t> row(columns.size());
    out.Reserve(static_cast<size_t>(std::max(height, 0)));
    for (int i = 0; i < height; ++i) {
        RescaleRow(src, srcHeight, columns, i, height, row.data());
        uint32_t opaque = 0xFF000000u;
        for (const uint32_t px : row)
            opaque &= px;
        if (opaque != 0xFF000000u) {
            out = RgbRows();
            return false;
        }
        out.AddRow(row.data());
    }
    return true;
}

bool RescaleCoded(const BottomUpRows& src, int srcWidth, int srcHeight, CodedRgbRows& out, int width, int height,
                  size_t maxBytes, bool halfBeside)
{
    out = CodedRgbRows(width);
    if (srcWidth <= 0 || srcHeight <= 0 || height <= 0)
        return true;
    const std::vector<int> columns = RescaleColumns(srcWidth, width);
    // Coded first where the most they could take fits, apart from the heap,
    // then kept in one block of just their size.
    const size_t most = out.MostRowBytes(), rowCount = static_cast<size_t>(height);
    plat::ScratchBlock scratch(rowCount * most + shadelanes::kCodedSpare);
    std::vector<uint32_t> starts(rowCount);
    // Rows from..to-1 coded from the start of their own part of the
    // scratch block, each over the row below; the bytes they take, or
    // more than maxBytes where a pixel is not opaque.
    const auto code = [&](int from, int to) {
        std::vector<uint32_t> rows[2] = {std::vector<uint32_t>(columns.size()), std::vector<uint32_t>(columns.size())};
        uint8_t* const at = scratch.data() + static_cast<size_t>(from) * most;
        size_t used = 0;
        uint32_t all = 0xFF000000u;
        if (from > 0)
            RescaleRow(src, srcHeight, columns, from - 1, height, rows[(from + 1) % 2].data());
        for (int i = from; i < to; ++i) {
            RescaleRow(src, srcHeight, columns, i, height, rows[i % 2].data());
            starts[static_cast<size_t>(i)] = static_cast<uint32_t>(used);
            used += out.CodeRow(rows[i % 2].data(), i ? rows[(i + 1) % 2].data() : nullptr, at + used, &all);
            if ((all & 0xFF000000u) != 0xFF000000u || used > maxBytes)
                return maxBytes + 1;
        }
        return used;
    };
    // With halfBeside, the upper half of the rows on a helper where one is
    // to be had, its want of memory thrown here.
    const int half = halfBeside ? height / 2 : height;
    size_t upper = 0;
    bool upperFailed = false;
    // A helper that has not begun by the time the lower half is done leaves
    // the upper half to the caller.
    std::optional<plat::StartedAhead> helper;
    if (half < height)
        helper.emplace([&] {
            try {
                upper = code(half, height);
            } catch (const std::bad_alloc&) {
                upperFailed = true;
            }
        });
    // The helper may still be writing: a want of memory here is thrown
    // only once it is done.
    size_t used = 0;
    bool lowerFailed = false;
    try {
        used = code(0, half);
    } catch (const std::bad_alloc&) {
        lowerFailed = true;
    }
    if (helper && lowerFailed)
        helper.reset();
    else if (helper)
        helper->Take();
    if (upperFailed || lowerFailed)
        throw std::bad_alloc();
    const size_t total = used + upper, keep = total + shadelanes::kCodedSpare;
    if (used > maxBytes || upper > maxBytes || keep + rowCount * sizeof(uint32_t) > maxBytes) {
        out = CodedRgbRows();
        return false;
    }
    for (size_t i = static_cast<size_t>(half); i < rowCount; ++i)
        starts[i] += static_cast<uint32_t>(used);
    out.m_rowStart = std::move(starts);
    out.m_bytes.reserve(keep);
    out.m_bytes.assign(scratch.data(), scratch.data() + used);
    out.m_bytes.insert(out.m_bytes.end(), scratch.data() + static_cast<size_t>(half) * most,
                       scratch.data() + static_cast<size_t>(half) * most + upper);
    out.m_bytes.resize(keep, 0);
    return true;
}

CodedRgbRows::CodedRgbRows(int width)
    : m_width(std::max(width, 0)), m_groups((m_width + shadelanes::kCodedGroup - 1) / shadelanes::kCodedGroup)
{
}

size_t CodedRgbRows::RowBufferSize() const { return static_cast<size_t>(m_groups) * shadelanes::kCodedGroup; }

namespace {

// The row's differences from the row below (null: black) as green, blue
// less green and red less green: the differences of the pixels' colour
// bytes, blue's and red's less green's.
template <bool kBelow>
void ColourDifferences(const uint32_t* pixels, const uint32_t* below, size_t width, int8_t* green, int8_t* blue,
                       int8_t* red)
{
    for (size_t x = 0; x < width; ++x) {
        const uint32_t p = pixels[x], q = kBelow ? below[x] : 0;
        const uint32_t g = ((p >> 8) & 0xFF) - ((q >> 8) & 0xFF);
        green[x] = static_cast<int8_t>(g);
        blue[x] = static_cast<int8_t>((p & 0xFF) - (q & 0xFF) - g);
        red[x] = static_cast<int8_t>(((p >> 16) & 0xFF) - ((q >> 16) & 0xFF) - g);
    }
}

}  // namespace

uint32_t CodedRgbRows::Differences(const uint32_t* pixels, const uint32_t* below, std::vector<int8_t>& out,
                                   std::vector<uint8_t>& widths) const
{
    constexpr int kGroup = shadelanes::kCodedGroup;
    const size_t n = RowBufferSize(), width = static_cast<size_t>(m_width);
    out.resize(3 * n);
    int8_t* const green = out.data();
    int8_t* const blue = green + n;
    int8_t* const red = blue + n;
    size_t x = 0;
    uint32_t all = 0xFFFFFFFFu;
#if defined(__SSE2__)
    // Sixteen pixels a step, their bytes' differences split into the
    // colours'.
    const __m128i byte = _mm_set1_epi32(0xFF);
    __m128i all4 = _mm_set1_epi32(-1);
    for (; x + kGroup <= width; x += kGroup) {
        __m128i colours[3][4];
        for (int i = 0; i < 4; ++i) {
            const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + x) + i);
            all4 = _mm_and_si128(all4, p);
            const __m128i q = below ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(below + x) + i) : _mm_setzero_si128();
            const __m128i d = _mm_sub_epi8(p, q), g = _mm_srli_epi32(d, 8);
            colours[0][i] = _mm_and_si128(g, byte);
            colours[1][i] = _mm_and_si128(_mm_sub_epi32(d, g), byte);
            colours[2][i] = _mm_and_si128(_mm_sub_epi32(_mm_srli_epi32(d, 16), g), byte);
        }
        int8_t* const to[3] = {green, blue, red};
        for (int c = 0; c < 3; ++c)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to[c] + x),
                             _mm_packus_epi16(_mm_packs_epi32(colours[c][0], colours[c][1]),
                                              _mm_packs_epi32(colours[c][2], colours[c][3])));
    }
    all4 = _mm_and_si128(all4, _mm_srli_si128(all4, 8));
    all4 = _mm_and_si128(all4, _mm_srli_si128(all4, 4));
    all = static_cast<uint32_t>(_mm_cvtsi128_si32(all4));
#endif
    for (size_t i = x; i < width; ++i)
        all &= pixels[i];
    if (below)
        ColourDifferences<true>(pixels + x, below + x, width - x, green + x, blue + x, red + x);
    else
        ColourDifferences<false>(pixels + x, below, width - x, green + x, blue + x, red + x);
    for (int8_t* colour : {green, blue, red})
        std::fill(colour + width, colour + n, int8_t{0});
    // The fewest bits that hold every difference of a group (see
    // TimeShadeLanes.h): 0 when all are 0, else k with each from -2^(k-1)
    // to 2^(k-1) - 1. A difference's magnitude (itself, or its complement
    // when negative) is below 128, so its top bit can tell a negative one
    // of magnitude 0 from a 0.
    widths.resize(3 * static_cast<size_t>(m_groups));
    for (size_t group = 0; group < widths.size(); ++group) {
        const int8_t* d = out.data() + group * kGroup;
        unsigned any = 0;
#if defined(__SSE2__)
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
        __m128i m = _mm_or_si128(_mm_xor_si128(v, _mm_cmpgt_epi8(_mm_setzero_si128(), v)),
                                 _mm_and_si128(v, _mm_set1_epi8(static_cast<char>(0x80))));
        m = _mm_or_si128(m, _mm_srli_si128(m, 8));
        m = _mm_or_si128(m, _mm_srli_si128(m, 4));
        m = _mm_or_si128(m, _mm_srli_si128(m, 2));
        m = _mm_or_si128(m, _mm_srli_si128(m, 1));
        any = static_cast<unsigned>(_mm_cvtsi128_si32(m)) & 0xFF;
#else
        for (int i = 0; i < kGroup; ++i)
            any |= static_cast<uint8_t>(d[i] ^ (d[i] < 0 ? 0x7F : 0));
#endif
        const unsigned magnitude = any & 0x7F;
        widths[group] = static_cast<uint8_t>(any ? 33 - (magnitude ? __builtin_clz(magnitude) : 32) : 0);
    }
    return all;
}

namespace {

// Writes a group's sixteen differences of width k as their 2k bytes (see
// TimeShadeLanes.h), and perhaps up to eight zero bytes after them.
void PackValues(const int8_t* diff, unsigned k, uint8_t* out)
{
    const unsigned bias = k ? 1u << (k - 1) : 0, mask = (1u << k) - 1;
#if defined(__SSE2__)
    // Eight values of k bits are k bytes: pairs of them joined in 32-bit
    // lanes, those pairs in 64-bit lanes, and the two halves of each eight.
    const __m128i v = _mm_and_si128(
        _mm_add_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(diff)), _mm_set1_epi8(static_cast<char>(bias))),
        _mm_set1_epi8(static_cast<char>(mask)));
    const __m128i pair = _mm_set1_epi32(static_cast<int>(1u | (1u << k) << 16));
    const __m128i two = _mm_cvtsi32_si128(static_cast<int>(2 * k)), four = _mm_cvtsi32_si128(static_cast<int>(4 * k));
    const __m128i low = _mm_set1_epi64x(0xFFFFFFFF);
    const __m128i halves[2] = {_mm_unpacklo_epi8(v, _mm_setzero_si128()), _mm_unpackhi_epi8(v, _mm_setzero_si128())};
    for (int half = 0; half < 2; ++half, out += k) {
        __m128i x = _mm_madd_epi16(halves[half], pair);
        x = _mm_or_si128(_mm_and_si128(x, low), _mm_sll_epi64(_mm_srli_epi64(x, 32), two));
        x = _mm_or_si128(x, _mm_sll_epi64(_mm_srli_si128(x, 8), four));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), x);
    }
#else
    for (int half = 0; half < 2; ++half, out += k) {
        uint64_t bits = 0;
        for (unsigned i = 0; i < 8; ++i)
            bits |= static_cast<uint64_t>((static_cast<unsigned>(diff[8 * half + i]) + bias) & mask) << (i * k);
        for (unsigned j = 0; j < 8; ++j)
            out[j] = static_cast<uint8_t>(bits >> (8 * j));
    }
#endif
}

}  // namespace

size_t CodedRgbRows::CodedBytes(const uint32_t* pixels, const uint32_t* below) const
{
    thread_local std::vector<int8_t> d;
    thread_local std::vector<uint8_t> widths;
    Differences(pixels, below, d, widths);
    size_t bytes = shadelanes::CodedTagBytes(m_groups);
    for (const uint8_t k : widths)
        bytes += 2u * k;
    return bytes;
}

size_t CodedRgbRows::MostRowBytes() const
{
    return shadelanes::CodedTagBytes(m_groups) + static_cast<size_t>(m_groups) * 3 * 2 * 8;
}

size_t CodedRgbRows::CodeRow(const uint32_t* pixels, const uint32_t* below, uint8_t* at, uint32_t* all) const
{
    constexpr int kGroup = shadelanes::kCodedGroup;
    thread_local std::vector<int8_t> d;
    thread_local std::vector<uint8_t> widths;
    const uint32_t anded = Differences(pixels, below, d, widths);
    if (all)
        *all &= anded;
    const size_t n = RowBufferSize(), groups = static_cast<size_t>(m_groups);
    // Read through plain pointers: each use of a thread's own vector would
    // find it again.
    const int8_t* const diffs = d.data();
    const uint8_t* const k = widths.data();
    uint8_t* const tags = at;
    uint8_t* values = tags + shadelanes::CodedTagBytes(m_groups);
    std::fill(tags, values, uint8_t{0});
    for (size_t g = 0; g < groups; ++g) {
        const unsigned tag = (k[g] | k[groups + g] << 4 | k[2 * groups + g] << 8) << (g % 2 * 4);
        tags[g * 3 / 2] = static_cast<uint8_t>(tags[g * 3 / 2] | tag);
        tags[g * 3 / 2 + 1] = static_cast<uint8_t>(tags[g * 3 / 2 + 1] | tag >> 8);
        for (size_t c = 0; c < 3; ++c) {
            PackValues(diffs + c * n + g * kGroup, k[c * groups + g], values);
            values += 2 * k[c * groups + g];
        }
    }
    return static_cast<size_t>(values - at);
}

void CodedRgbRows::AddRow(const uint32_t* pixels, const uint32_t* below)
{
    // The spare bytes at the end become the new row's first.
    const size_t at = m_bytes.empty() ? 0 : m_bytes.size() - shadelanes::kCodedSpare;
    m_rowStart.push_back(static_cast<uint32_t>(at));
    m_bytes.resize(at + MostRowBytes(), 0);
    m_bytes.resize(at + CodeRow(pixels, below, m_bytes.data() + at));
    m_bytes.resize(m_bytes.size() + shadelanes::kCodedSpare, 0);
}

void CodedRgbRows::Decode(int r, uint32_t* buffer) const
{
    static const shadelanes::DecodeCodedRowFn decode = shadelanes::BestDecodeCodedRow();
    // Below the first row, black and opaque: the rows take its top byte.
    if (r == 0)
        std::fill(buffer, buffer + RowBufferSize(), 0xFF000000u);
    decode(RowData(r), m_groups, buffer);
}

shadelanes::DecodeCodedRowFn shadelanes::BestDecodeCodedRow()
{
#if defined(TIMESHADE_AVX2)
    if (__builtin_cpu_supports("avx2"))
        return DecodeCodedRowAvx2;
#endif
#if defined(TIMESHADE_SSSE3)
    if (__builtin_cpu_supports("ssse3"))
        return DecodeCodedRowSsse3;
#endif
    return DecodeCodedRowScalar;
}

RgbRows::RgbRows(int width) : m_width(std::max(width, 0)), m_bytes(kSpare, 0) {}

void RgbRows::Reserve(size_t rows) { m_bytes.reserve(rows * static_cast<size_t>(m_width) * 3 + kSpare); }

void RgbRows::AddRow(const uint32_t* pixels)
{
    if (m_bytes.empty())
        m_bytes.assign(kSpare, 0);
    // The spare bytes at the end become the new row's first.
    const size_t at = m_bytes.size() - kSpare;
    m_bytes.resize(at + static_cast<size_t>(m_width) * 3 + kSpare, 0);
    uint8_t* p = m_bytes.data() + at;
    for (int x = 0; x < m_width; ++x, p += 3) {
        p[0] = static_cast<uint8_t>(pixels[x]);
        p[1] = static_cast<uint8_t>(pixels[x] >> 8);
        p[2] = static_cast<uint8_t>(pixels[x] >> 16);
    }
    ++m_rows;
}

void RgbRows::Expand(int r, uint32_t* out, int from, int to) const
{
    static const shadelanes::WidenRgbFn widen = shadelanes::BestWidenRgb();
    if (to > from)
        widen(At(r, from), out + from, to - from);
}

shadelanes::WidenRgbFn shadelanes::BestWidenRgb()
{
#if defined(TIMESHADE_AVX2)
    if (__builtin_cpu_supports("avx2"))
        return WidenRgbAvx2;
#endif
#if defined(TIMESHADE_SSSE3)
    if (__builtin_cpu_supports("ssse3"))
        return WidenRgbSsse3;
#endif
    return WidenRgbScalar;
}

PackedRows::PackedRows(int width, uint32_t common)
    : m_width(std::max(width, 0)), m_blocks((m_width + kBlock - 1) / kBlock), m_wordsPerRow((m_blocks + 63) / 64)
{
    std::fill(std::begin(m_common), std::end(m_common), common);
}

size_t PackedRows::Bytes() const { return BytesFor(m_rowFirst.size(), m_pixels.size() / kBlock); }

size_t PackedRows::BytesFor(size_t rows, size_t keptBlocks) const
{
    return rows * (static_cast<size_t>(m_wordsPerRow) * sizeof(uint64_t) + sizeof(uint32_t)) +
           keptBlocks * kBlock * sizeof(uint32_t);
}

bool PackedRows::IsCommon(const uint32_t* pixels, int block) const
{
    const int from = block * kBlock, n = std::min(kBlock, m_width - from);
    return std::equal(pixels + from, pixels + from + n, m_common);
}

size_t PackedRows::BlocksToKeep(const uint32_t* pixels) const
{
    size_t n = 0;
    for (int b = 0; b < m_blocks; ++b)
        n += IsCommon(pixels, b) ? 0 : 1;
    return n;
}

void PackedRows::Reserve(size_t rows, size_t keptBlocks)
{
    m_kept.reserve(rows * static_cast<size_t>(m_wordsPerRow));
    m_rowFirst.reserve(rows);
    m_pixels.reserve(keptBlocks * kBlock);
}

void PackedRows::AddRow(const uint32_t* pixels)
{
    m_rowFirst.push_back(static_cast<uint32_t>(m_pixels.size() / kBlock));
    const size_t bits = m_kept.size();
    m_kept.resize(bits + static_cast<size_t>(m_wordsPerRow), 0);
    for (int b = 0; b < m_blocks; ++b) {
        if (IsCommon(pixels, b))
            continue;
        const int from = b * kBlock, n = std::min(kBlock, m_width - from);
        m_kept[bits + static_cast<size_t>(b / 64)] |= uint64_t{1} << (b % 64);
        m_pixels.insert(m_pixels.end(), pixels + from, pixels + from + n);
        // The last block of a row is filled out with the common pixel.
        m_pixels.insert(m_pixels.end(), m_common + n, m_common + kBlock);
    }
}

namespace {

// Set bits of a word, without the instruction the build may not assume.
inline size_t CountBits(uint64_t v)
{
    v = v - ((v >> 1) & 0x5555555555555555u);
    v = (v & 0x3333333333333333u) + ((v >> 2) & 0x3333333333333333u);
    v = (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
    return static_cast<size_t>((v * 0x0101010101010101u) >> 56);
}

}  // namespace

void PackedRows::Unpack(int r, uint32_t* buffer, int from, int to) const
{
    if (to <= from)
        return;
    const uint64_t* kept = m_kept.data() + static_cast<size_t>(r) * static_cast<size_t>(m_wordsPerRow);
    const int first = from / kBlock, end = (to + kBlock - 1) / kBlock;
    // The kept blocks of the row before the first one asked for.
    size_t index = m_rowFirst[static_cast<size_t>(r)];
    for (int w = 0; w < first / 64; ++w)
        index += CountBits(kept[w]);
    if (first % 64)
        index += CountBits(kept[first / 64] & ((uint64_t{1} << (first % 64)) - 1));
    const uintptr_t common = reinterpret_cast<uintptr_t>(m_common);
    const uint32_t* held = m_pixels.data() + index * kBlock;
    uint32_t* to16 = buffer + static_cast<size_t>(first) * kBlock;
    for (unsigned b = static_cast<unsigned>(first); b < static_cast<unsigned>(end); ++b, to16 += kBlock) {
        const uintptr_t bit = (kept[b / 64] >> (b % 64)) & 1;
        // The block's source chosen by arithmetic rather than a branch,
        // which the picture would decide at random.
        const uintptr_t at = reinterpret_cast<uintptr_t>(held);
        const uintptr_t source = common ^ ((common ^ at) & (0 - bit));
        held += bit * kBlock;
        std::memcpy(to16, reinterpret_cast<const uint32_t*>(source), sizeof m_common);
    }
}

void PackedRows::UnpackExactly(int r, uint32_t* out, int from, int to, uint32_t* buffer) const
{
    if (to <= from)
        return;
    const int inner = (from + kBlock - 1) / kBlock * kBlock, innerEnd = to / kBlock * kBlock;
    if (innerEnd <= inner) {
        Unpack(r, buffer, from, to);
        std::memcpy(out + from, buffer + from, static_cast<size_t>(to - from) * 4);
        return;
    }
    Unpack(r, out, inner, innerEnd);
    if (from < inner) {
        Unpack(r, buffer, from, inner);
        std::memcpy(out + from, buffer + from, static_cast<size_t>(inner - from) * 4);
    }
    if (innerEnd < to) {
        Unpack(r, buffer, innerEnd, to);
        std::memcpy(out + innerEnd, buffer + innerEnd, static_cast<size_t>(to - innerEnd) * 4);
    }
}

uint32_t CommonPixel(const BottomUpRows& rows, int width, int height)
{
    // A sample of 64 x 64 pixels at most, evenly spread.
    std::vector<uint32_t> sample;
    const int stepX = std::max(1, width / 64), stepY = std::max(1, height / 64);
    for (int y = 0; y < height; y += stepY)
        for (int x = 0; x < width; x += stepX)
            sample.push_back(rows.Row(y)[x]);
    if (sample.empty())
        return 0;
    std::sort(sample.begin(), sample.end());
    uint32_t best = sample[0];
    size_t bestCount = 0;
    for (size_t i = 0; i < sample.size();) {
        size_t j = i;
        while (j < sample.size() && sample[j] == sample[i])
            ++j;
        if (j - i > bestCount) {
            bestCount = j - i;
            best = sample[i];
        }
        i = j;
    }
    return best;
}
