// The banded blend of the day and night pictures between the curves of
// TimeShadeCurves.cpp, and the pictures' rescale.
#include <algorithm>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "mapengine/layers/TimeShadeLanes.h"
#include "mapengine/layers/TimeShadeMath.h"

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

// Writes pixels from..to-1 of one output row at one level: day, night, or
// band level - 1 between them.
void BlendRun(uint32_t* o, const uint32_t* d, const uint32_t* n, int from, int to, int level)
{
    if (to <= from)
        return;
    if (level == kShadeCurveCount)
        std::memcpy(o + from, d + from, static_cast<size_t>(to - from) * 4);
    else if (level == 0)
        std::memcpy(o + from, n + from, static_cast<size_t>(to - from) * 4);
    else
        shadelanes::BlendBand(o, d, n, from, to, level - 1);
}

// The bands of nested runs on the side where curve k starts at L[k], from
// L[last] (outermost) to L[first], and on the side where it ends at R[k],
// from R[first] to R[last].
void BlendStartBands(uint32_t* o, const uint32_t* d, const uint32_t* n, const int* L, int first, int last,
                     uint8_t* levels)
{
    // Most bands are a pixel or two wide: plain stores beat memset calls.
    uint8_t* level = levels;
    for (int k = last; k > first; --k)
        for (int x = L[k]; x < L[k - 1]; ++x)
            *level++ = static_cast<uint8_t>(k);
    BlendLevels(o, d, n, L[last], L[first], levels);
}

void BlendEndBands(uint32_t* o, const uint32_t* d, const uint32_t* n, const int* R, int first, int last,
                   uint8_t* levels)
{
    uint8_t* level = levels;
    for (int k = first + 1; k <= last; ++k)
        for (int x = R[k - 1]; x < R[k]; ++x)
            *level++ = static_cast<uint8_t>(k);
    BlendLevels(o, d, n, R[first], R[last], levels);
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
bool BlendNestedRow(uint32_t* o, const uint32_t* d, const uint32_t* n, int width,
                    const ShadeSpan* const (&spans)[kShadeCurveCount], size_t entry, uint8_t* levels,
                    const uint32_t* dAhead, const uint32_t* nAhead)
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
    if (dAhead) {
        _mm_prefetch(reinterpret_cast<const char*>(nAhead + L[last]), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(nAhead + L[last]) + 64, _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(dAhead + R[first]), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(dAhead + R[first]) + 64, _MM_HINT_T0);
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
bool BlendNestedRoundRow(uint32_t* o, const uint32_t* d, const uint32_t* n, int width,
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
            BlendLevels(o, d, n, a + shift, b + shift,
                        (segment.side == 0 ? startLevels : endLevels) + (a - segment.from));
        }
    }
    return true;
}

}  // namespace

void BlendTimeShade(const BottomUpRows& out, const BottomUpRows& day, const BottomUpRows& night,
                    int width, int rows, const ShadeCurve (&curves)[kShadeCurveCount])
{
    if (width <= 0)
        return;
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
        const uint32_t* d = day.Row(r);
        const uint32_t* n = night.Row(r);
        const bool ahead = r + 2 < rows;
        if (full && (BlendNestedRow(o, d, n, width, spans, entry, levels.data(), ahead ? day.Row(r + 2) : nullptr,
                                    ahead ? night.Row(r + 2) : nullptr) ||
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

void RescaleImage(const BottomUpRows& src, int srcWidth, int srcHeight, const BottomUpRows& dst,
                  int width, int height)
{
    if (srcWidth <= 0 || srcHeight <= 0)
        return;
    std::vector<int> columns(static_cast<size_t>(std::max(width, 0)));
    for (int j = 0; j < width; ++j)
        columns[static_cast<size_t>(j)] =
            static_cast<int>(static_cast<int64_t>(j) * srcWidth / width);
    for (int i = 0; i < height; ++i) {
        const uint32_t* s = src.Row(static_cast<int>(static_cast<int64_t>(i) * srcHeight / height));
        uint32_t* d = dst.Row(i);
        for (int j = 0; j < width; ++j)
            d[j] = s[columns[static_cast<size_t>(j)]];
    }
}
