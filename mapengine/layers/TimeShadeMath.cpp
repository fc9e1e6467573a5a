#include "mapengine/layers/TimeShadeMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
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

inline double AsinQuick(double z)
{
    // Abramowitz and Stegun 4.4.46: asin x = pi/2 - sqrt(1 - x) P(x) on
    // 0..1, error below 2e-8.
    const double x = std::fabs(z);
    const double p =
        1.5707963050 +
        x * (-0.2145988016 +
             x * (0.0889789874 +
                  x * (-0.0501743046 +
                       x * (0.0308918810 + x * (-0.0170881256 + x * (0.0066700901 + x * -0.0012624911))))));
    const double r = M_PI / 2 - std::sqrt(1.0 - x) * p;
    return z < 0 ? -r : r;
}

inline double Atan2Quick(double y, double x)
{
    // Abramowitz and Stegun 4.4.49 on 0..1 (error below 2e-8), widened to
    // the whole circle by the usual octant rules.
    const double ax = std::fabs(x), ay = std::fabs(y);
    if (ax == 0.0 && ay == 0.0)
        return std::atan2(y, x);
    const bool steep = ay > ax;
    const double t = steep ? ax / ay : ay / ax;
    const double t2 = t * t;
    double r = t * (1.0 + t2 * (-0.3333314528 +
                                t2 * (0.1999355085 +
                                      t2 * (-0.1420889944 +
                                            t2 * (0.1065626393 +
                                                  t2 * (-0.0752896400 +
                                                        t2 * (0.0429096138 +
                                                              t2 * (-0.0161657367 + t2 * 0.0028662257))))))));
    if (steep)
        r = M_PI / 2 - r;
    if (x < 0)
        r = M_PI - r;
    return y < 0 ? -r : r;
}

#if defined(__SSE2__)
// Two lanes of AsinQuick and Atan2Quick; their results may differ from the
// scalar ones in the last bits, which the margin covers.
inline __m128d AsinQuick2(__m128d z)
{
    const __m128d sign = _mm_set1_pd(-0.0);
    const __m128d x = _mm_andnot_pd(sign, z);
    auto step = [&x](__m128d p, double c) { return _mm_add_pd(_mm_mul_pd(p, x), _mm_set1_pd(c)); };
    __m128d p = _mm_set1_pd(-0.0012624911);
    p = step(p, 0.0066700901);
    p = step(p, -0.0170881256);
    p = step(p, 0.0308918810);
    p = step(p, -0.0501743046);
    p = step(p, 0.0889789874);
    p = step(p, -0.2145988016);
    p = step(p, 1.5707963050);
    const __m128d r = _mm_sub_pd(_mm_set1_pd(M_PI / 2), _mm_mul_pd(_mm_sqrt_pd(_mm_sub_pd(_mm_set1_pd(1.0), x)), p));
    return _mm_or_pd(r, _mm_and_pd(z, sign));
}

// y > 0 in both lanes, as on every kept step after the first.
inline __m128d Atan2QuickUpper2(__m128d y, __m128d x)
{
    const __m128d sign = _mm_set1_pd(-0.0);
    const __m128d ax = _mm_andnot_pd(sign, x);
    const __m128d steep = _mm_cmpgt_pd(y, ax);
    const __m128d t = _mm_div_pd(_mm_min_pd(ax, y), _mm_max_pd(ax, y));
    const __m128d t2 = _mm_mul_pd(t, t);
    auto step = [&t2](__m128d p, double c) { return _mm_add_pd(_mm_mul_pd(p, t2), _mm_set1_pd(c)); };
    __m128d p = _mm_set1_pd(0.0028662257);
    p = step(p, -0.0161657367);
    p = step(p, 0.0429096138);
    p = step(p, -0.0752896400);
    p = step(p, 0.1065626393);
    p = step(p, -0.1420889944);
    p = step(p, 0.1999355085);
    p = step(p, -0.3333314528);
    p = step(p, 1.0);
    __m128d r = _mm_mul_pd(t, p);
    r = _mm_or_pd(_mm_and_pd(steep, _mm_sub_pd(_mm_set1_pd(M_PI / 2), r)), _mm_andnot_pd(steep, r));
    const __m128d negative = _mm_cmplt_pd(x, _mm_setzero_pd());
    return _mm_or_pd(_mm_and_pd(negative, _mm_sub_pd(_mm_set1_pd(M_PI), r)), _mm_andnot_pd(negative, r));
}
#endif

}  // namespace

double ApproximateAsin(double z) { return AsinQuick(z); }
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

void ComputeTerminator(ShadeCurve& curve, int rows, int width, double a, double decDeg,
                       double subLonDeg, const GeoArrayToClientFn& toClient, bool linearMap)
{
    curve.assign(static_cast<size_t>(std::max(rows, 0)), ShadeSpan{});
    if (rows <= 0)
        return;
    const double dec = decDeg * DEG_TO_RAD;
    const double sinA = std::sin(a), cosA = std::cos(a);
    const double sinD = std::sin(dec), cosD = std::cos(dec);
    const double step = M_PI / (2.0 * rows);
    auto clampX = [width](LONG x) { return std::clamp<int32_t>(x, 0, width); };
    // The evening and morning points are the vector (X, Y) turned by the
    // sub-solar longitude one way and its mirror the other, so one atan2
    // gives both.
    auto wrap = [](double deg) {
        if (deg > 180.0)
            return deg - 360.0;
        if (deg <= -180.0)
            return deg + 360.0;
        return deg;
    };
    const double subLon = subLonDeg;
    // The 20 curves of a render walk the same steps: their sines and
    // cosines are worked out once per map height.
    thread_local int cachedRows = -1;
    thread_local std::vector<std::pair<double, double>> steps;
    if (cachedRows != rows) {
        steps.clear();
        for (int i = 0;; ++i) {
            const double t = i * step;
            if (!(t < M_PI))
                break;
            steps.emplace_back(std::cos(t), std::sin(t));
        }
        cachedRows = rows;
    }
    thread_local std::vector<double> pairs;
    thread_local std::vector<POINT> points;
    thread_local std::vector<int> lastStep;
    thread_local std::vector<uint8_t> wrapsNear;
    thread_local std::vector<int> keptStepList;
    thread_local std::vector<double> keptAngleList;
    const size_t n = steps.size();
    if (linearMap) {
        // Each row keeps the last step that lands in it; a step's row
        // follows its latitude alone and a point's column its longitude
        // alone, both monotonically. So the latitudes go through the
        // transform first and the longitudes only for the steps a row keeps,
        // and both come from quick approximations: a value whose pixel is
        // the same a margin either side of the approximation (far wider
        // than its error) has that pixel; only the rare one near a pixel's
        // edge is worked out with asin or atan2, as the curve always was.
        constexpr double m = kApproximationMarginDegrees;
        pairs.resize(std::max(n, static_cast<size_t>(rows)) * 8);
        points.resize(std::max(n, static_cast<size_t>(rows)) * 4);
        lastStep.assign(static_cast<size_t>(rows), -1);
        wrapsNear.assign(static_cast<size_t>(rows), 0);
        keptStepList.resize(static_cast<size_t>(rows));
        keptAngleList.resize(static_cast<size_t>(rows));
        int* keptSteps = keptStepList.data();
        double* keptAngles = keptAngleList.data();
        double* P = pairs.data();
        POINT* Q = points.data();
        int* last = lastStep.data();
        uint8_t* wraps = wrapsNear.data();
        const std::pair<double, double>* S = steps.data();

        size_t first = 0;
#if defined(__SSE2__)
        {
            const __m128d ca = _mm_set1_pd(cosA * cosD), sd = _mm_set1_pd(sinA * sinD);
            const __m128d lo = _mm_set1_pd(-1.0), hi = _mm_set1_pd(1.0), deg = _mm_set1_pd(RAD_TO_DEG);
            const __m128d margin = _mm_set_pd(m, -m);
            for (; first + 2 <= n; first += 2) {
                const __m128d cosT = _mm_set_pd(S[first + 1].first, S[first].first);
                const __m128d Z = _mm_min_pd(_mm_max_pd(_mm_sub_pd(_mm_mul_pd(ca, cosT), sd), lo), hi);
                const __m128d lat = _mm_mul_pd(AsinQuick2(Z), deg);
                // (0, lat - m), (0, lat + m) for each of the two steps.
                const __m128d a = _mm_unpacklo_pd(lat, lat), b = _mm_unpackhi_pd(lat, lat);
                double* out = P + 4 * first;
                _mm_storeu_pd(out, _mm_unpacklo_pd(_mm_setzero_pd(), _mm_add_pd(a, margin)));
                _mm_storeu_pd(out + 2, _mm_unpacklo_pd(_mm_setzero_pd(), _mm_unpackhi_pd(_mm_add_pd(a, margin),
                                                                                        _mm_add_pd(a, margin))));
                _mm_storeu_pd(out + 4, _mm_unpacklo_pd(_mm_setzero_pd(), _mm_add_pd(b, margin)));
                _mm_storeu_pd(out + 6, _mm_unpacklo_pd(_mm_setzero_pd(), _mm_unpackhi_pd(_mm_add_pd(b, margin),
                                                                                        _mm_add_pd(b, margin))));
            }
        }
#endif
        for (size_t i = first; i < n; ++i) {
            const double Z = std::clamp(cosA * S[i].first * cosD - sinA * sinD, -1.0, 1.0);
            const double lat = AsinQuick(Z) * RAD_TO_DEG;
            P[4 * i] = 0.0;
            P[4 * i + 1] = lat - m;
            P[4 * i + 2] = 0.0;
            P[4 * i + 3] = lat + m;
        }
        toClient(P, Q, static_cast<int>(n * 2));
        for (size_t i = 0; i < n; ++i) {
            LONG y = Q[2 * i].y;
            if (y != Q[2 * i + 1].y) {
                const double Z = cosA * S[i].first * cosD - sinA * sinD;
                const double pair[2] = {0.0, std::asin(std::clamp(Z, -1.0, 1.0)) * RAD_TO_DEG};
                POINT exact;
                toClient(pair, &exact, 1);
                y = exact.y;
            }
            if (y >= 0 && y < rows)
                last[y] = static_cast<int>(i);
        }

        // Four bounds per kept step: evening and morning, each a margin
        // either side.
        auto near180 = [](double deg) { return std::fabs(std::fabs(deg) - 180.0) <= 2 * m; };
        // The kept steps' angles, two at a time where the vector unit can.
        size_t nKept = 0;
        for (int r = 0; r < rows; ++r)
            if (last[r] >= 0)
                keptSteps[nKept++] = last[r];
        const int* kept = keptSteps;
        double* angles = keptAngles;
        size_t j = 0;
#if defined(__SSE2__)
        {
            const __m128d cx = _mm_set1_pd(-sinA * cosD), cc = _mm_set1_pd(cosA * sinD), ca = _mm_set1_pd(cosA);
            const __m128d deg = _mm_set1_pd(RAD_TO_DEG);
            for (; j + 2 <= nKept; j += 2) {
                const auto& s0 = S[kept[j]];
                const auto& s1 = S[kept[j + 1]];
                const __m128d X = _mm_sub_pd(cx, _mm_mul_pd(cc, _mm_set_pd(s1.first, s0.first)));
                const __m128d Y = _mm_mul_pd(ca, _mm_set_pd(s1.second, s0.second));
                _mm_storeu_pd(&angles[j], _mm_mul_pd(Atan2QuickUpper2(Y, X), deg));
                // A step on the axis (t = 0) takes the careful form.
                if (!(s0.second > 0.0) || !(s1.second > 0.0)) {
                    for (size_t q = j; q < j + 2; ++q) {
                        const auto& sq = S[kept[q]];
                        angles[q] = Atan2Quick(cosA * sq.second, -sinA * cosD - cosA * sq.first * sinD) * RAD_TO_DEG;
                    }
                }
            }
        }
#endif
        for (; j < nKept; ++j) {
            const auto& sq = S[kept[j]];
            angles[j] = Atan2Quick(cosA * sq.second, -sinA * cosD - cosA * sq.first * sinD) * RAD_TO_DEG;
        }
        size_t k = 0;
        size_t next = 0;
        for (int r = 0; r < rows; ++r) {
            const int i = last[r];
            if (i < 0)
                continue;
            const double phi = angles[next++];
            const double evening = subLon + phi, morning = subLon - phi;
            // Where a longitude wraps, the bounds would not bracket it.
            wraps[r] = near180(evening) || near180(morning);
            P[k] = wrap(evening - m);
            P[k + 1] = 0.0;
            P[k + 2] = wrap(evening + m);
            P[k + 3] = 0.0;
            P[k + 4] = wrap(morning - m);
            P[k + 5] = 0.0;
            P[k + 6] = wrap(morning + m);
            P[k + 7] = 0.0;
            k += 8;
        }
        toClient(P, Q, static_cast<int>(k / 2));
        const POINT* b = Q;
        for (int r = 0; r < rows; ++r) {
            const int i = last[r];
            if (i < 0)
                continue;
            int32_t left = clampX(b[0].x), right = clampX(b[2].x);
            if (wraps[r] || left != clampX(b[1].x) || right != clampX(b[3].x)) {
                const double X = -sinA * cosD - cosA * S[i].first * sinD;
                const double Y = cosA * S[i].second;
                const double phi = std::atan2(Y, X) * RAD_TO_DEG;
                const double exact[4] = {wrap(subLon + phi), 0.0, wrap(subLon - phi), 0.0};
                POINT xs[2];
                toClient(exact, xs, 2);
                left = clampX(xs[0].x);
                right = clampX(xs[1].x);
            }
            b += 4;
            curve[static_cast<size_t>(r)] = ShadeSpan{left, right};
        }
    } else {
        // Both points of every step go through the map's transform in one
        // call.
        pairs.resize(n * 4);
        points.resize(n * 2);
        size_t k = 0;
        for (const auto& [cosT, sinT] : steps) {
            const double X = -sinA * cosD - cosA * cosT * sinD;
            const double Y = cosA * sinT;
            const double Z = cosA * cosT * cosD - sinA * sinD;
            const double lat = std::asin(std::clamp(Z, -1.0, 1.0)) * RAD_TO_DEG;
            const double phi = std::atan2(Y, X) * RAD_TO_DEG;
            pairs[k++] = wrap(subLon + phi);
            pairs[k++] = lat;
            pairs[k++] = wrap(subLon - phi);
            pairs[k++] = lat;
        }
        toClient(pairs.data(), points.data(), static_cast<int>(points.size()));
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
    static const BandTables tables;
    if (to <= from)
        return;
    if (level == kShadeCurveCount) {
        std::memcpy(o + from, d + from, static_cast<size_t>(to - from) * 4);
    } else if (level == 0) {
        std::memcpy(o + from, n + from, static_cast<size_t>(to - from) * 4);
    } else {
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

// The usual row: the narrowest curves may have no night in the row and the
// widest may be night all along; those between have one run [L_k, R_k) each
// (or the runs [L_k, width) and [0, R_k) across the map's edge), each inside
// the next. Then the bands lie in order on both sides of the night and
// nothing needs sorting. False when the row is not of that form.
bool BlendNestedRow(uint32_t* o, const uint32_t* d, const uint32_t* n, int width,
                    const ShadeSpan* const (&spans)[kShadeCurveCount], size_t entry)
{
    constexpr int K = kShadeCurveCount;
    int first = 0;
    while (first < K && spans[first][entry].left == spans[first][entry].right && spans[first][entry].left != -1)
        ++first;
    int L[K], R[K];
    int end = first;
    const bool wrapped = first < K && spans[first][entry].left > spans[first][entry].right;
    for (; end < K; ++end) {
        const ShadeSpan& s = spans[end][entry];
        if (wrapped ? !(s.left > s.right) : !(s.left < s.right))
            break;
        if (s.left < 0 || s.right < 0 || s.left > width || s.right > width)
            return false;
        L[end] = s.left;
        R[end] = s.right;
        if (end > first && (L[end] > L[end - 1] || R[end] < R[end - 1]))
            return false;
    }
    for (int k = end; k < K; ++k)
        if (spans[k][entry].left != -1 || spans[k][entry].right != -1)
            return false;
    // Outside every run: night of the first whole-night curve, else day.
    const int outside = end < K ? end : kShadeCurveCount;
    if (first == end) {
        BlendRun(o, d, n, 0, width, outside);
        return true;
    }
    const int last = end - 1;
    if (!wrapped) {
        BlendRun(o, d, n, 0, L[last], outside);
        for (int k = last; k > first; --k)
            BlendRun(o, d, n, L[k], L[k - 1], k);
        BlendRun(o, d, n, L[first], R[first], first);
        for (int k = first + 1; k <= last; ++k)
            BlendRun(o, d, n, R[k - 1], R[k], k);
        BlendRun(o, d, n, R[last], width, outside);
    } else {
        if (R[last] > L[last])
            return false;
        BlendRun(o, d, n, 0, R[first], first);
        for (int k = first + 1; k <= last; ++k)
            BlendRun(o, d, n, R[k - 1], R[k], k);
        BlendRun(o, d, n, R[last], L[last], outside);
        for (int k = last; k > first; --k)
            BlendRun(o, d, n, L[k], L[k - 1], k);
        BlendRun(o, d, n, L[first], width, first);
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
        if (full && BlendNestedRow(o, d, n, width, spans, entry))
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
