#include "mapengine/layers/TimeShadeMath.h"

#include <algorithm>
#include <iterator>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define TIMESHADE_AVX2 1
#endif

#include "timecore/AstroConstants.h"
#include "timecore/AstroFoundations.h"

namespace {

double Reduce360(double x) { return x - std::floor(x / 360.0) * 360.0; }

constexpr double kLaskarConstantDegrees = 23.43929111111111;
constexpr int kKeplerRounds = 50;

}  // namespace

SolarCoordinates ComputeSolarCoordinates(double jd, bool apparent)
{
    SolarCoordinates sun;
    const double T = (jd - 2415020.0) * (1.0 / 36525.0);
    const double L0 = Reduce360(279.69668 + 36000.76892 * T + 0.0003025 * T * T);
    const double M = Reduce360(358.47583 + 35999.04975 * T - 0.00015 * T * T - 0.0000033 * T * T * T);
    const double e = 0.01675104 - 0.0000418 * T - 0.000000126 * T * T;

    // Kepler's equation by Newton's method; capped, the last value stands.
    const double m = M * DEG_TO_RAD;
    double E = m;
    for (int i = 0; i < kKeplerRounds; ++i) {
        const double d = E - e * std::sin(E) - m;
        E -= d / (1.0 - e * std::cos(E));
        if (!(std::fabs(d) > 1e-6))
            break;
    }
    const double v = Reduce360(2.0 * std::atan(std::sqrt((1.0 + e) / (1.0 - e)) * std::tan(E / 2.0)) *
                               RAD_TO_DEG);
    double lambda = v + L0 - M;
    sun.radiusVector = 1.0000002 * (1.0 - e * e) / (1.0 + e * std::cos(v * DEG_TO_RAD));

    const double U = (jd - 2451545.0) / (36525.0 * 100.0);
    double eps = std::fabs(U) < 1.0 ? MeanObliquity(U * 100.0) * RAD_TO_DEG : kLaskarConstantDegrees;
    if (apparent) {
        const double omega = Reduce360(259.18 - 1934.142 * T) * DEG_TO_RAD;
        lambda = lambda - 0.00569 - 0.00479 * std::sin(omega);
        eps += 0.00256 * std::cos(omega);
    }
    const double l = lambda * DEG_TO_RAD;
    const double ep = eps * DEG_TO_RAD;
    sun.rightAscension = Reduce360(std::atan2(std::cos(ep) * std::sin(l), std::cos(l)) * RAD_TO_DEG);
    sun.declination = std::asin(std::sin(ep) * std::sin(l)) * RAD_TO_DEG;
    sun.trueLongitude = lambda;
    sun.obliquity = eps;
    return sun;
}

double GreenwichSiderealHours1900(double jd)
{
    const double J0 = std::floor(jd + 0.5) - 0.5;
    const double T0 = (J0 - 2415020.0) * (1.0 / 36525.0);
    const double UT = 24.0 * (jd + 0.5 - std::floor(jd + 0.5));
    const double gst = 1.002737908 * UT + 6.6460656 + 2400.051262 * T0 + 0.00002581 * T0 * T0;
    return gst - std::floor(gst / 24.0) * 24.0;
}

double SubSolarLongitude(double jd, const SolarCoordinates& sun)
{
    double L = sun.rightAscension - 15.0 * GreenwichSiderealHours1900(jd);
    if (L > 180.0)
        L -= 360.0;
    else if (L < -180.0)
        L += 360.0;
    return L;
}

namespace {

// Abramowitz and Stegun 4.4.49 on 0..1 (error below 2e-8): atan t is t times
// the polynomial in t squared with these terms, highest first. Every atan2
// below sums them in this order, so that its lanes agree to the bit.
constexpr double kAtanTerms[] = {0.0028662257,  -0.0161657367, 0.0429096138,  -0.0752896400, 0.1065626393,
                                 -0.1420889944, 0.1999355085,  -0.3333314528, 1.0};

inline double Atan2Quick(double y, double x)
{
    // Widened to the whole circle by the usual octant rules.
    const double ax = std::fabs(x), ay = std::fabs(y);
    if (ax == 0.0 && ay == 0.0)
        return std::atan2(y, x);
    const bool steep = ay > ax;
    const double t = steep ? ax / ay : ay / ax;
    const double t2 = t * t;
    double p = kAtanTerms[0];
    for (size_t k = 1; k < std::size(kAtanTerms); ++k)
        p = p * t2 + kAtanTerms[k];
    double r = t * p;
    if (steep)
        r = M_PI / 2 - r;
    if (x < 0)
        r = M_PI - r;
    return y < 0 ? -r : r;
}

#if defined(__SSE2__)
// Two lanes of Atan2Quick; their results may differ from the scalar ones
// in the last bits, which the margin covers.
// y > 0 in both lanes, as on every kept step after the first.
inline __m128d Atan2QuickUpper2(__m128d y, __m128d x)
{
    const __m128d sign = _mm_set1_pd(-0.0);
    const __m128d ax = _mm_andnot_pd(sign, x);
    const __m128d steep = _mm_cmpgt_pd(y, ax);
    const __m128d t = _mm_div_pd(_mm_min_pd(ax, y), _mm_max_pd(ax, y));
    const __m128d t2 = _mm_mul_pd(t, t);
    __m128d p = _mm_set1_pd(kAtanTerms[0]);
    for (size_t k = 1; k < std::size(kAtanTerms); ++k)
        p = _mm_add_pd(_mm_mul_pd(p, t2), _mm_set1_pd(kAtanTerms[k]));
    __m128d r = _mm_mul_pd(t, p);
    r = _mm_or_pd(_mm_and_pd(steep, _mm_sub_pd(_mm_set1_pd(M_PI / 2), r)), _mm_andnot_pd(steep, r));
    const __m128d negative = _mm_cmplt_pd(x, _mm_setzero_pd());
    return _mm_or_pd(_mm_and_pd(negative, _mm_sub_pd(_mm_set1_pd(M_PI), r)), _mm_andnot_pd(negative, r));
}
#endif


}  // namespace

double ApproximateAtan2(double y, double x) { return Atan2Quick(y, x); }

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

// The evening and morning longitudes of a step are the vector (X, Y) turned
// by the sub-solar longitude one way and its mirror the other, so one atan2
// gives both; each is brought back into (-180, 180].
double WrapLongitude(double deg)
{
    if (deg > 180.0)
        return deg - 360.0;
    if (deg <= -180.0)
        return deg + 360.0;
    return deg;
}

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
    static constexpr int kUnsure = std::numeric_limits<int>::min();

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

    // The pixel of a value known to within the margin, clamped to
    // 0..count, or kUnsure: the pixels of both ends of its range, clamped,
    // agree.
    int ClampedPixelOf(double v) const
    {
        const double u = 1.0 + (v - m_origin) * m_scale;
        if (std::isnan(u))
            return kUnsure;
        const int p = static_cast<int>(std::clamp(u - m_margin, 0.0, static_cast<double>(m_count)));
        const int q = static_cast<int>(std::clamp(u + m_margin, 0.0, static_cast<double>(m_count)));
        return p == q ? p : kUnsure;
    }
#if defined(__SSE2__)
    // ClampedPixelOf of both lanes, in the low two 32-bit lanes of pixels;
    // a lane of the result is all ones where it is sure.
    __m128i ClampedPixels(__m128d v, __m128i* pixels) const
    {
        const __m128d u = _mm_add_pd(_mm_set1_pd(1.0), _mm_mul_pd(_mm_sub_pd(v, _mm_set1_pd(m_origin)), _mm_set1_pd(m_scale)));
        const __m128d zero = _mm_setzero_pd(), count = _mm_set1_pd(m_count), margin = _mm_set1_pd(m_margin);
        const __m128i p = _mm_cvttpd_epi32(_mm_min_pd(_mm_max_pd(_mm_sub_pd(u, margin), zero), count));
        const __m128i q = _mm_cvttpd_epi32(_mm_min_pd(_mm_max_pd(_mm_add_pd(u, margin), zero), count));
        *pixels = p;
        // Only two lanes hold pixels; a NaN is never sure.
        const __m128i ordered = _mm_castps_si128(_mm_shuffle_ps(_mm_castpd_ps(_mm_cmpord_pd(u, u)),
                                                                _mm_castpd_ps(_mm_cmpord_pd(u, u)), 0x08));
        return _mm_and_si128(_mm_cmpeq_epi32(p, q), ordered);
    }
#endif
    // The line ClampedPixelOf works with: position 1 + (v - Origin()) Scale(),
    // Margin() either side, clamped to 0..Count().
    double Origin() const { return m_origin; }
    double Scale() const { return m_scale; }
    double Margin() const { return m_margin; }
    int Count() const { return m_count; }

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

// The evening and morning pixels of the kept steps, clamped to the map as
// the curve has them, in spans; returns the indices into kept whose
// longitude is too near a pixel edge or the wrap at 180 degrees, or whose
// step lies on the axis, in unsure.
size_t LongitudeSpans(const std::pair<double, double>* steps, const int* kept, size_t nKept, double sinA,
                      double cosA, double sinD, double cosD, double subLon, const PixelAxis& columns,
                      ShadeSpan* spans, int* unsure)
{
    constexpr double m = kApproximationMarginDegrees;
    size_t nUnsure = 0;
    size_t q = 0;
#if defined(__SSE2__)
    const __m128d cx = _mm_set1_pd(-sinA * cosD), cc = _mm_set1_pd(cosA * sinD), ca = _mm_set1_pd(cosA);
    const __m128d deg = _mm_set1_pd(RAD_TO_DEG), sub = _mm_set1_pd(subLon);
    const __m128d half = _mm_set1_pd(180.0), minusHalf = _mm_set1_pd(-180.0), full = _mm_set1_pd(360.0);
    const __m128d nearness = _mm_set1_pd(2 * m), sign = _mm_set1_pd(-0.0);
    // WrapLongitude of both lanes, and which of them lie near the wrap.
    auto wrap = [&](__m128d v, __m128d* nearWrap) {
        *nearWrap = _mm_or_pd(*nearWrap, _mm_cmple_pd(_mm_andnot_pd(sign, _mm_sub_pd(_mm_andnot_pd(sign, v), half)),
                                                      nearness));
        return _mm_add_pd(v, _mm_sub_pd(_mm_and_pd(_mm_cmple_pd(v, minusHalf), full),
                                        _mm_and_pd(_mm_cmpgt_pd(v, half), full)));
    };
    // The angles first, in a loop of their own, where the polynomial of
    // one pair does not wait on the one before.
    thread_local std::vector<double> angleList;
    angleList.resize(nKept + 1);
    double* angles = angleList.data();
    for (size_t j = 0; j + 2 <= nKept; j += 2) {
        const auto& s0 = steps[kept[j]];
        const auto& s1 = steps[kept[j + 1]];
        const __m128d X = _mm_sub_pd(cx, _mm_mul_pd(cc, _mm_set_pd(s1.first, s0.first)));
        const __m128d Y = _mm_mul_pd(ca, _mm_set_pd(s1.second, s0.second));
        _mm_storeu_pd(angles + j, _mm_mul_pd(Atan2QuickUpper2(Y, X), deg));
    }
    for (; q + 2 <= nKept; q += 2) {
        const double sin0 = steps[kept[q]].second, sin1 = steps[kept[q + 1]].second;
        const __m128d phi = _mm_loadu_pd(angles + q);
        // The quick atan2 wants y > 0, which every step but t = 0 has.
        __m128d bad = _mm_cmple_pd(_mm_set_pd(sin1, sin0), _mm_setzero_pd());
        const __m128d evening = wrap(_mm_add_pd(sub, phi), &bad);
        const __m128d morning = wrap(_mm_sub_pd(sub, phi), &bad);
        __m128i left, right;
        const __m128i sure = _mm_and_si128(columns.ClampedPixels(evening, &left), columns.ClampedPixels(morning, &right));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(spans + q), _mm_unpacklo_epi32(left, right));
        // Lane i of sure is 32 bits, of bad 64.
        const int unsureLanes = (~_mm_movemask_ps(_mm_castsi128_ps(sure)) & 3) | _mm_movemask_pd(bad);
        if (unsureLanes & 1)
            unsure[nUnsure++] = static_cast<int>(q);
        if (unsureLanes & 2)
            unsure[nUnsure++] = static_cast<int>(q + 1);
    }
#endif
    for (; q < nKept; ++q) {
        const auto& [cosT, sinT] = steps[kept[q]];
        const double phi = Atan2Quick(cosA * sinT, -sinA * cosD - cosA * cosT * sinD) * RAD_TO_DEG;
        const double evening = subLon + phi, morning = subLon - phi;
        auto near180 = [](double lon) { return std::fabs(std::fabs(lon) - 180.0) <= 2 * m; };
        const int left = columns.ClampedPixelOf(WrapLongitude(evening));
        const int right = columns.ClampedPixelOf(WrapLongitude(morning));
        spans[q] = ShadeSpan{left, right};
        if (!(sinT > 0.0) || near180(evening) || near180(morning) || left == PixelAxis::kUnsure ||
            right == PixelAxis::kUnsure)
            unsure[nUnsure++] = static_cast<int>(q);
    }
    return nUnsure;
}

#if defined(TIMESHADE_AVX2)
// LongitudeSpans four rows at a time, for processors with AVX2: each lane
// goes through the operations of Atan2QuickUpper2, the wrap and
// ClampedPixels in the same order, so it is the same to the bit. The rows
// left over go to LongitudeSpans.
__attribute__((target("avx2"))) size_t LongitudeSpansAvx2(const std::pair<double, double>* steps, const int* kept,
                                                           size_t nKept, double sinA, double cosA, double sinD,
                                                           double cosD, double subLon, const PixelAxis& columns,
                                                           ShadeSpan* spans, int* unsure)
{
    constexpr double m = kApproximationMarginDegrees;
    thread_local std::vector<double> angleList;
    angleList.resize(nKept + 3);
    double* angles = angleList.data();
    const size_t whole = nKept & ~size_t{3};
    {
        const __m256d cx = _mm256_set1_pd(-sinA * cosD), cc = _mm256_set1_pd(cosA * sinD), ca = _mm256_set1_pd(cosA);
        const __m256d deg = _mm256_set1_pd(RAD_TO_DEG), sign = _mm256_set1_pd(-0.0);
        for (size_t j = 0; j < whole; j += 4) {
            const auto& s0 = steps[kept[j]];
            const auto& s1 = steps[kept[j + 1]];
            const auto& s2 = steps[kept[j + 2]];
            const auto& s3 = steps[kept[j + 3]];
            const __m256d x = _mm256_sub_pd(cx, _mm256_mul_pd(cc, _mm256_set_pd(s3.first, s2.first, s1.first, s0.first)));
            const __m256d y = _mm256_mul_pd(ca, _mm256_set_pd(s3.second, s2.second, s1.second, s0.second));
            const __m256d ax = _mm256_andnot_pd(sign, x);
            const __m256d steep = _mm256_cmp_pd(y, ax, _CMP_GT_OQ);
            const __m256d t = _mm256_div_pd(_mm256_min_pd(ax, y), _mm256_max_pd(ax, y));
            const __m256d t2 = _mm256_mul_pd(t, t);
            __m256d p = _mm256_set1_pd(kAtanTerms[0]);
            for (size_t k = 1; k < std::size(kAtanTerms); ++k)
                p = _mm256_add_pd(_mm256_mul_pd(p, t2), _mm256_set1_pd(kAtanTerms[k]));
            __m256d r = _mm256_mul_pd(t, p);
            r = _mm256_or_pd(_mm256_and_pd(steep, _mm256_sub_pd(_mm256_set1_pd(M_PI / 2), r)), _mm256_andnot_pd(steep, r));
            const __m256d negative = _mm256_cmp_pd(x, _mm256_setzero_pd(), _CMP_LT_OQ);
            r = _mm256_or_pd(_mm256_and_pd(negative, _mm256_sub_pd(_mm256_set1_pd(M_PI), r)), _mm256_andnot_pd(negative, r));
            _mm256_storeu_pd(angles + j, _mm256_mul_pd(r, deg));
        }
    }
    const __m256d sub = _mm256_set1_pd(subLon), sign = _mm256_set1_pd(-0.0);
    const __m256d half = _mm256_set1_pd(180.0), minusHalf = _mm256_set1_pd(-180.0), full = _mm256_set1_pd(360.0);
    const __m256d nearness = _mm256_set1_pd(2 * m), zero = _mm256_setzero_pd(), one = _mm256_set1_pd(1.0);
    const __m256d origin = _mm256_set1_pd(columns.Origin()), scale = _mm256_set1_pd(columns.Scale());
    const __m256d margin = _mm256_set1_pd(columns.Margin()), count = _mm256_set1_pd(columns.Count());
    size_t nUnsure = 0;
    for (size_t q = 0; q < whole; q += 4) {
        const __m256d phi = _mm256_loadu_pd(angles + q);
        __m256d bad = _mm256_cmp_pd(_mm256_set_pd(steps[kept[q + 3]].second, steps[kept[q + 2]].second,
                                                  steps[kept[q + 1]].second, steps[kept[q]].second),
                                    zero, _CMP_LE_OQ);
        __m128i pixels[2];
        int sure = 15;
        for (int side = 0; side < 2; ++side) {
            const __m256d v = side == 0 ? _mm256_add_pd(sub, phi) : _mm256_sub_pd(sub, phi);
            bad = _mm256_or_pd(bad, _mm256_cmp_pd(_mm256_andnot_pd(sign, _mm256_sub_pd(_mm256_andnot_pd(sign, v), half)),
                                                  nearness, _CMP_LE_OQ));
            const __m256d w = _mm256_add_pd(v, _mm256_sub_pd(_mm256_and_pd(_mm256_cmp_pd(v, minusHalf, _CMP_LE_OQ), full),
                                                             _mm256_and_pd(_mm256_cmp_pd(v, half, _CMP_GT_OQ), full)));
            const __m256d u = _mm256_add_pd(one, _mm256_mul_pd(_mm256_sub_pd(w, origin), scale));
            const __m128i lo = _mm256_cvttpd_epi32(_mm256_min_pd(_mm256_max_pd(_mm256_sub_pd(u, margin), zero), count));
            const __m128i hi = _mm256_cvttpd_epi32(_mm256_min_pd(_mm256_max_pd(_mm256_add_pd(u, margin), zero), count));
            pixels[side] = lo;
            sure &= _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(lo, hi))) &
                    _mm256_movemask_pd(_mm256_cmp_pd(u, u, _CMP_ORD_Q));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(spans + q), _mm_unpacklo_epi32(pixels[0], pixels[1]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(spans + q + 2), _mm_unpackhi_epi32(pixels[0], pixels[1]));
        const int unsureLanes = (~sure & 15) | _mm256_movemask_pd(bad);
        if (unsureLanes)
            for (int lane = 0; lane < 4; ++lane)
                if (unsureLanes & (1 << lane))
                    unsure[nUnsure++] = static_cast<int>(q) + lane;
    }
    const size_t rest = LongitudeSpans(steps, kept + whole, nKept - whole, sinA, cosA, sinD, cosD, subLon, columns,
                                       spans + whole, unsure + nUnsure);
    for (size_t u = nUnsure; u < nUnsure + rest; ++u)
        unsure[u] += static_cast<int>(whole);
    return nUnsure + rest;
}
#endif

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
#if defined(TIMESHADE_AVX2)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    const size_t nUnsureRows =
        (avx2 ? LongitudeSpansAvx2 : LongitudeSpans)(S, kept, nKept, sinA, cosA, sinD, cosD, subLon, axes.columns, spans, unsure);
#else
    const size_t nUnsureRows = LongitudeSpans(S, kept, nKept, sinA, cosA, sinD, cosD, subLon, axes.columns, spans, unsure);
#endif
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

namespace {

struct BandTables {
    uint8_t night[kShadeBandCount + 1][256];
    uint8_t day[kShadeBandCount + 1][256];
    BandTables()
    {
        for (int i = 0; i <= kShadeBandCount; ++i)
            for (int v = 0; v < 256; ++v) {
                night[i][v] = static_cast<uint8_t>(v * (18 - i) / 19);
                day[i][v] = static_cast<uint8_t>(v * (i + 1) / 19);
            }
    }
};

// The one set of tables, made at its first use.
const BandTables& Tables()
{
    static const BandTables tables;
    return tables;
}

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
    if (level == kShadeCurveCount) {
        std::memcpy(o + from, d + from, static_cast<size_t>(to - from) * 4);
    } else if (level == 0) {
        std::memcpy(o + from, n + from, static_cast<size_t>(to - from) * 4);
    } else {
        const BandTables& tables = Tables();
        const uint8_t* tn = tables.night[level - 1];
        const uint8_t* td = tables.day[level - 1];
        int i = from;
#if defined(__SSE2__)
        // Four pixels at a time in 16-bit lanes. For every product p here
        // (at most 255 x 19), trunc(p / 19) = (p x 6899) >> 17 exactly, so
        // the result is the tables' to the bit.
        const int band = level - 1;
        const __m128i wn = _mm_set1_epi16(static_cast<short>(18 - band));
        const __m128i wd = _mm_set1_epi16(static_cast<short>(band + 1));
        const __m128i inv19 = _mm_set1_epi16(6899);
        const __m128i zero = _mm_setzero_si128();
        const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
        auto divide19 = [&](__m128i p) { return _mm_srli_epi16(_mm_mulhi_epu16(p, inv19), 1); };
        for (; i + 4 <= to; i += 4) {
            const __m128i nv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(n + i));
            const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
            const __m128i lo = _mm_add_epi16(divide19(_mm_mullo_epi16(_mm_unpacklo_epi8(nv, zero), wn)),
                                             divide19(_mm_mullo_epi16(_mm_unpacklo_epi8(dv, zero), wd)));
            const __m128i hi = _mm_add_epi16(divide19(_mm_mullo_epi16(_mm_unpackhi_epi8(nv, zero), wn)),
                                             divide19(_mm_mullo_epi16(_mm_unpackhi_epi8(dv, zero), wd)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o + i), _mm_or_si128(_mm_packus_epi16(lo, hi), alpha));
        }
        // The rest (most bands are a pixel or two wide) one at a time.
        for (; i < to; ++i) {
            const __m128i nv = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(n[i])), zero);
            const __m128i dv = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(d[i])), zero);
            const __m128i px = _mm_add_epi16(divide19(_mm_mullo_epi16(nv, wn)), divide19(_mm_mullo_epi16(dv, wd)));
            o[i] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_or_si128(_mm_packus_epi16(px, zero), alpha)));
        }
#endif
        for (; i < to; ++i) {
            const uint32_t np = n[i], dp = d[i];
            o[i] = 0xFF000000u | static_cast<uint32_t>(tn[np & 0xFF] + td[dp & 0xFF]) |
                   static_cast<uint32_t>(tn[(np >> 8) & 0xFF] + td[(dp >> 8) & 0xFF]) << 8 |
                   static_cast<uint32_t>(tn[(np >> 16) & 0xFF] + td[(dp >> 16) & 0xFF]) << 16;
        }
    }
}

// Writes pixels from..to-1 of one output row, pixel x at band
// levels[x - from] - 1 (levels 1..kShadeBandCount + 1): the bands of a row's
// edge of night in one pass, however narrow each is.
void BlendLevels(uint32_t* o, const uint32_t* d, const uint32_t* n, int from, int to, const uint8_t* levels)
{
    int i = from;
#if defined(__SSE2__)
    // As BlendRun, with each pixel's own weights in its four lanes.
    const __m128i inv19 = _mm_set1_epi16(6899);
    const __m128i zero = _mm_setzero_si128();
    const __m128i nineteen = _mm_set1_epi16(19);
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    auto divide19 = [&](__m128i p) { return _mm_srli_epi16(_mm_mulhi_epu16(p, inv19), 1); };
    auto blend = [&](__m128i nv, __m128i dv, __m128i wd) {
        return _mm_add_epi16(divide19(_mm_mullo_epi16(nv, _mm_sub_epi16(nineteen, wd))),
                             divide19(_mm_mullo_epi16(dv, wd)));
    };
    for (; i + 4 <= to; i += 4) {
        int32_t four;
        std::memcpy(&four, levels + (i - from), 4);
        __m128i w = _mm_unpacklo_epi8(_mm_cvtsi32_si128(four), zero);
        w = _mm_unpacklo_epi16(w, w);
        const __m128i nv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(n + i));
        const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        const __m128i lo = blend(_mm_unpacklo_epi8(nv, zero), _mm_unpacklo_epi8(dv, zero), _mm_unpacklo_epi32(w, w));
        const __m128i hi = blend(_mm_unpackhi_epi8(nv, zero), _mm_unpackhi_epi8(dv, zero), _mm_unpackhi_epi32(w, w));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + i), _mm_or_si128(_mm_packus_epi16(lo, hi), alpha));
    }
    for (; i < to; ++i) {
        const __m128i nv = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(n[i])), zero);
        const __m128i dv = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(d[i])), zero);
        const __m128i px = blend(nv, dv, _mm_set1_epi16(levels[i - from]));
        o[i] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_or_si128(_mm_packus_epi16(px, zero), alpha)));
    }
#endif
    const BandTables& tables = Tables();
    for (; i < to; ++i) {
        const uint8_t* tn = tables.night[levels[i - from] - 1];
        const uint8_t* td = tables.day[levels[i - from] - 1];
        const uint32_t np = n[i], dp = d[i];
        o[i] = 0xFF000000u | static_cast<uint32_t>(tn[np & 0xFF] + td[dp & 0xFF]) |
               static_cast<uint32_t>(tn[(np >> 8) & 0xFF] + td[(dp >> 8) & 0xFF]) << 8 |
               static_cast<uint32_t>(tn[(np >> 16) & 0xFF] + td[(dp >> 16) & 0xFF]) << 16;
    }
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
