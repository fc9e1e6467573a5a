// The curves of equal sun altitude over the rows of the map, which the
// blend (TimeShadeBlend.cpp) shades between.
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "mapengine/layers/TimeShadeLanes.h"
#include "mapengine/layers/TimeShadeMath.h"
#include "timecore/AstroConstants.h"

using shadelanes::WrapLongitude;

double ApproximateAtan2(double y, double x) { return shadelanes::Atan2Quick(y, x); }

bool IsOnNightSide(const ShadeSpan& span, int32_t x)
{
    if (span.left == -1 && span.right == -1)
        return true;
    if (span.left == span.right)
        return false;
    if (span.left < span.right)
        return x >= span.left && x < span.right;
    return x >= span.left || x < span.right;
}

double ShadeCurveAngle(int k) { return (0.8333333 - 0.125 * k) * DEG_TO_RAD; }

namespace {

// cos t and sin t of the steps t = i pi / (2 rows) over 0 <= t < pi, which
// every curve of a map walks.
const std::vector<std::pair<double, double>>& CurveSteps(int rows)
{
    thread_local int cachedRows = -1;
    thread_local std::vector<std::pair<double, double>> steps;
    if (cachedRows != rows) {
        const double step = M_PI / (2.0 * rows);
        steps.clear();
        for (int i = 0;; ++i) {
            const double t = i * step;
            if (!(t < M_PI))
                break;
            steps.emplace_back(std::cos(t), std::sin(t));
        }
        cachedRows = rows;
    }
    return steps;
}

// One axis of a map along which the pixel follows one coordinate alone and
// monotonically. Its pixel edges are where a straight line through the
// transform's own edges 0|1 and count-1|count puts them, and the transform
// itself confirms each a hair either side; so a value clear of that has its
// pixel without going through the transform, exactly as the transform
// would put it. The transform truncates towards zero, so the edge -1|0 is
// found on its own.
class PixelAxis {
public:
    // The axis of latitude (rows) or longitude (columns) of toClient, for
    // values known to within margin. False when the transform does not
    // behave as an axis of evenly spaced pixels.
    bool Build(const GeoArrayToClientFn& toClient, bool latitude, int count, double from, double to, double margin)
    {
        m_count = count;
        if (count < 2)
            return false;
        auto pixelOf = [&toClient, latitude](double v) {
            const double pair[2] = {latitude ? 0.0 : v, latitude ? v : 0.0};
            POINT p;
            toClient(pair, &p, 1);
            return latitude ? p.y : p.x;
        };
        const LONG pf = pixelOf(from), pt = pixelOf(to);
        if (pf == pt)
            return false;
        const double perPixel = (to - from) / (static_cast<double>(pt) - pf);
        double below1, above1, belowN, aboveN;
        if (!FindEdge(pixelOf, 1, from, pf, perPixel, &below1, &above1) ||
            !FindEdge(pixelOf, count, from, pf, perPixel, &belowN, &aboveN) ||
            // Only rows use the edge of pixel 0 (the polar fill).
            (latitude && !FindEdge(pixelOf, 0, from, pf, perPixel, &m_zeroBelow, &m_zeroAbove)))
            return false;
        m_origin = below1 + (above1 - below1) / 2;
        m_scale = (count - 1) / ((belowN + (aboveN - belowN) / 2) - m_origin);
        if (!std::isfinite(m_scale) || m_scale == 0.0)
            return false;
        m_margin = margin * std::fabs(m_scale) + 2 * kHair;
        // Each edge a hair either side, all in one call.
        thread_local std::vector<double> pairs;
        thread_local std::vector<POINT> points;
        pairs.assign(4 * static_cast<size_t>(count), 0.0);
        points.resize(2 * static_cast<size_t>(count));
        const size_t at = latitude ? 1 : 0;
        for (int j = 1; j <= count; ++j) {
            pairs[4 * (j - 1) + at] = Before(j);
            pairs[4 * (j - 1) + 2 + at] = After(j);
        }
        toClient(pairs.data(), points.data(), 2 * count);
        for (int j = 1; j <= count; ++j) {
            const POINT& before = points[2 * (j - 1)];
            const POINT& after = points[2 * (j - 1) + 1];
            if ((latitude ? before.y : before.x) != j - 1 || (latitude ? after.y : after.x) != j)
                return false;
        }
        return true;
    }

    // The line the axis puts its pixels along, to find the pixel of a value
    // known to within the margin (PixelLine::ClampedPixelOf).
    shadelanes::PixelLine Line() const { return shadelanes::PixelLine{m_origin, m_scale, m_margin, m_count}; }

    bool Descending() const { return m_scale < 0; }
    // Confirmed values at edge j (0..count): Before(j) has pixel j - 1, and
    // so has everything beyond it away from pixel j; After(j) has pixel j,
    // and so has everything beyond it away from pixel j - 1. From edge 1 on
    // they lie Hair() either side of Edge(j).
    double Before(int j) const { return j == 0 ? m_zeroBelow : m_origin + (j - 1 - kHair) / m_scale; }
    double After(int j) const { return j == 0 ? m_zeroAbove : m_origin + (j - 1 + kHair) / m_scale; }
    double Edge(int j) const { return m_origin + (j - 1) / m_scale; }
    double Hair() const { return kHair / std::fabs(m_scale); }

private:
    static constexpr double kHair = 1e-6;  // pixels

    // Values either side of the edge between pixels j - 1 and j, a billionth
    // of a pixel apart, starting from where the pixels at `from` and
    // perPixel put it.
    template <class PixelOf>
    static bool FindEdge(const PixelOf& pixelOf, int j, double from, LONG pixelAtFrom, double perPixel,
                         double* below, double* above)
    {
        const double guess = from + (j - pixelAtFrom) * perPixel;
        double lo = guess - 2 * perPixel, hi = guess + 2 * perPixel;
        for (int i = 0; i < 64 && pixelOf(lo) >= j; ++i)
            lo -= hi - lo;
        for (int i = 0; i < 64 && pixelOf(hi) < j; ++i)
            hi += hi - lo;
        if (!(pixelOf(lo) < j && pixelOf(hi) >= j))
            return false;
        const double tolerance = std::fabs(perPixel) * 1e-9;
        while (std::fabs(hi - lo) > tolerance) {
            const double mid = lo + (hi - lo) / 2;
            if (mid == lo || mid == hi)
                break;
            (pixelOf(mid) >= j ? hi : lo) = mid;
        }
        *below = lo;
        *above = hi;
        return true;
    }

    double m_origin = 0, m_scale = 0, m_margin = 0, m_zeroBelow = 0, m_zeroAbove = 0;
    int m_count = 0;
};
// The rows and columns of an unprojected map, shared by the curves of a
// render. A row is looked up by the sine of its latitude, which a step has
// without asin: row b - 1 holds every Z strictly between rowZ[b].below and
// rowZ[b].above, for b = 0 (above the map) to rows + 1 (below it); a last
// band that holds nothing ends the walk down them.
struct LinearMapAxes {
    struct ZBand {
        double below, above;
    };
    PixelAxis columns;
    std::vector<ZBand> rowZ;
    bool valid = false;

    LinearMapAxes(int rowCount, int width, const GeoArrayToClientFn& toClient)
    {
        constexpr double m = kApproximationMarginDegrees;
        PixelAxis rows;
        if (!rows.Build(toClient, true, rowCount, 90.0, -90.0, m) || !rows.Descending() ||
            !columns.Build(toClient, false, width, -180.0, 180.0, m))
            return;
        // Z above sin(x + m) has a latitude past x, below sin(x - m) one
        // short of it, for any asin within the margin. Past the poles no
        // latitude lies. Beyond edge 0, the sines of the edges a little
        // wider than their confirmed values come from one sine and cosine
        // each.
        constexpr double inf = std::numeric_limits<double>::infinity();
        auto sine = [](double lat) { return lat >= 90.0 ? inf : lat <= -90.0 ? -inf : std::sin(lat * DEG_TO_RAD); };
        rowZ.resize(static_cast<size_t>(rowCount) + 3);
        rowZ[0].above = inf;
        rowZ[0].below = sine(rows.Before(0) + m);
        rowZ[1].above = sine(rows.After(0) - m);
        const double wide = m + 2 * rows.Hair();
        const double sinWide = std::sin(wide * DEG_TO_RAD), cosWide = std::cos(wide * DEG_TO_RAD);
        for (int j = 1; j <= rowCount; ++j) {
            const double edge = rows.Edge(j);
            const double sinEdge = std::sin(edge * DEG_TO_RAD), cosEdge = std::cos(edge * DEG_TO_RAD);
            rowZ[j].below = edge + wide >= 90.0 ? inf : edge + wide <= -90.0 ? -inf : sinEdge * cosWide + cosEdge * sinWide;
            rowZ[j + 1].above = edge - wide >= 90.0 ? inf : edge - wide <= -90.0 ? -inf : sinEdge * cosWide - cosEdge * sinWide;
        }
        rowZ[rowCount + 1].below = -inf;
        rowZ[rowCount + 2] = ZBand{inf, -inf};
        valid = true;
    }
};

// Puts the index of each step at its row's band in lastAt, the last step of
// a band winning, and returns the steps too near a row edge to place, in
// unsure. Z falls step by step, so the band only moves down.
size_t WalkRows(const std::pair<double, double>* __restrict steps, size_t n, double cosA, double cosD,
                double sinAsinD, const LinearMapAxes::ZBand* __restrict bands, int* __restrict lastAt,
                int* __restrict unsure)
{
    size_t nUnsure = 0;
    size_t b = 0;
    for (size_t i = 0; i < n; ++i) {
        const double Z = cosA * steps[i].first * cosD - sinAsinD;
        while (Z < bands[b + 1].above)
            ++b;
        if (Z > bands[b].below && Z < bands[b].above)
            lastAt[b] = static_cast<int>(i);
        else
            unsure[nUnsure++] = static_cast<int>(i);
    }
    return nUnsure;
}

// The curve of an unprojected map. Each row keeps the last step that lands
// in it. A step's row comes from the sine of its latitude and the axes, its
// longitudes from a quick atan2 and the axes; only a value too near a pixel
// edge for that (or a longitude near the wrap at 180 degrees) is worked out
// with asin or atan2 and the transform, as the curve always was.
void LinearTerminator(ShadeCurve& curve, int rows, int width, double sinA, double cosA, double sinD, double cosD,
                      double subLon, const LinearMapAxes& axes, const GeoArrayToClientFn& toClient)
{
    const std::vector<std::pair<double, double>>& steps = CurveSteps(rows);
    const size_t n = steps.size();
    const std::pair<double, double>* S = steps.data();
    thread_local std::vector<int> lastStepList, keptStepList, unsureList;
    thread_local std::vector<ShadeSpan> keptSpanList;
    // The last step of row r at r + 1, with room for the rows above and
    // below the map.
    lastStepList.assign(static_cast<size_t>(rows) + 2, -1);
    keptStepList.resize(static_cast<size_t>(rows));
    keptSpanList.resize(static_cast<size_t>(rows));
    unsureList.resize(std::max(n, static_cast<size_t>(rows)));
    int* lastAt = lastStepList.data();
    int* unsure = unsureList.data();

    const size_t nUnsureSteps = WalkRows(S, n, cosA, cosD, sinA * sinD, axes.rowZ.data(), lastAt, unsure);
    for (size_t u = 0; u < nUnsureSteps; ++u) {
        const int i = unsure[u];
        const double Z = cosA * S[i].first * cosD - sinA * sinD;
        const double pair[2] = {0.0, std::asin(std::clamp(Z, -1.0, 1.0)) * RAD_TO_DEG};
        POINT exact;
        toClient(pair, &exact, 1);
        if (exact.y >= 0 && exact.y < rows)
            lastAt[exact.y + 1] = std::max(lastAt[exact.y + 1], i);
    }

    size_t nKept = 0;
    int* kept = keptStepList.data();
    for (int r = 0; r < rows; ++r)
        if (lastAt[r + 1] >= 0)
            kept[nKept++] = lastAt[r + 1];
    ShadeSpan* spans = keptSpanList.data();
    static const shadelanes::LongitudeSpansFn longitudeSpans = shadelanes::BestLongitudeSpans();
    const size_t nUnsureRows =
        longitudeSpans(S, kept, nKept, sinA, cosA, sinD, cosD, subLon, axes.columns.Line(), spans, unsure);
    for (size_t u = 0; u < nUnsureRows; ++u) {
        const int q = unsure[u];
        const auto& [cosT, sinT] = S[kept[q]];
        const double X = -sinA * cosD - cosA * cosT * sinD;
        const double Y = cosA * sinT;
        const double phi = std::atan2(Y, X) * RAD_TO_DEG;
        const double exact[4] = {WrapLongitude(subLon + phi), 0.0, WrapLongitude(subLon - phi), 0.0};
        POINT xs[2];
        toClient(exact, xs, 2);
        spans[q] = ShadeSpan{std::clamp<int32_t>(xs[0].x, 0, width), std::clamp<int32_t>(xs[1].x, 0, width)};
    }

    curve.resize(static_cast<size_t>(rows));
    for (int r = 0, q = 0; r < rows; ++r)
        curve[static_cast<size_t>(r)] = lastAt[r + 1] >= 0 ? spans[q++] : ShadeSpan{};
}

void Terminator(ShadeCurve& curve, int rows, int width, double a, double decDeg, double subLon,
                const GeoArrayToClientFn& toClient, const LinearMapAxes* axes)
{
    if (rows <= 0) {
        curve.clear();
        return;
    }
    const double dec = decDeg * DEG_TO_RAD;
    const double sinA = std::sin(a), cosA = std::cos(a);
    const double sinD = std::sin(dec), cosD = std::cos(dec);
    if (axes && axes->valid) {
        LinearTerminator(curve, rows, width, sinA, cosA, sinD, cosD, subLon, *axes, toClient);
    } else {
        // Both points of every step go through the map's transform in one
        // call.
        curve.assign(static_cast<size_t>(rows), ShadeSpan{});
        thread_local std::vector<double> pairs;
        thread_local std::vector<POINT> points;
        const std::vector<std::pair<double, double>>& steps = CurveSteps(rows);
        pairs.resize(steps.size() * 4);
        points.resize(steps.size() * 2);
        size_t k = 0;
        for (const auto& [cosT, sinT] : steps) {
            const double X = -sinA * cosD - cosA * cosT * sinD;
            const double Y = cosA * sinT;
            const double Z = cosA * cosT * cosD - sinA * sinD;
            const double lat = std::asin(std::clamp(Z, -1.0, 1.0)) * RAD_TO_DEG;
            const double phi = std::atan2(Y, X) * RAD_TO_DEG;
            pairs[k++] = WrapLongitude(subLon + phi);
            pairs[k++] = lat;
            pairs[k++] = WrapLongitude(subLon - phi);
            pairs[k++] = lat;
        }
        toClient(pairs.data(), points.data(), static_cast<int>(points.size()));
        auto clampX = [width](LONG x) { return std::clamp<int32_t>(x, 0, width); };
        for (size_t i = 0; i + 1 < points.size(); i += 2) {
            const POINT& p1 = points[i];
            const POINT& p2 = points[i + 1];
            if (p1.y < 0 || p1.y >= rows)
                continue;
            curve[static_cast<size_t>(p1.y)] = ShadeSpan{clampX(p1.x), clampX(p2.x)};
        }
    }

    // Rows beyond the curve's reach lie wholly in polar day or night.
    const int32_t north = std::cos(dec + M_PI / 2 + a) >= 0 ? -1 : 0;
    for (int r = 0; r < rows && curve[r].left == curve[r].right; ++r)
        curve[r] = ShadeSpan{north, north};
    const int32_t south = std::cos(dec - M_PI / 2 - a) >= 0 ? -1 : 0;
    for (int r = rows - 1; r >= 0 && curve[r].left == curve[r].right; --r)
        curve[r] = ShadeSpan{south, south};
}

}  // namespace

void ComputeTerminator(ShadeCurve& curve, int rows, int width, double a, double decDeg, double subLonDeg,
                       const GeoArrayToClientFn& toClient, bool linearMap)
{
    if (linearMap && rows > 0) {
        const LinearMapAxes axes(rows, width, toClient);
        Terminator(curve, rows, width, a, decDeg, subLonDeg, toClient, &axes);
    } else {
        Terminator(curve, rows, width, a, decDeg, subLonDeg, toClient, nullptr);
    }
}

void ComputeShadeCurves(ShadeCurve (&curves)[kShadeCurveCount], int rows, int width, double decDeg,
                        double subLonDeg, const GeoArrayToClientFn& toClient, bool linearMap)
{
    // The axes hold for every curve of the render.
    std::optional<LinearMapAxes> axes;
    if (linearMap && rows > 0)
        axes.emplace(rows, width, toClient);
    for (int k = 0; k < kShadeCurveCount; ++k)
        Terminator(curves[k], rows, width, ShadeCurveAngle(k), decDeg, subLonDeg, toClient, axes ? &*axes : nullptr);
}

shadelanes::LongitudeSpansFn shadelanes::BestLongitudeSpans()
{
#if defined(TIMESHADE_AVX2)
    if (__builtin_cpu_supports("avx2"))
        return LongitudeSpansAvx2;
#endif
#if defined(__SSE2__)
    return LongitudeSpansSse2;
#else
    return LongitudeSpansScalar;
#endif
}
