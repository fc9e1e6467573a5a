#include "mapengine/layers/TimeShadeMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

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
                       double subLonDeg, const GeoArrayToClientFn& toClient)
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
    // Both points of every step go through the map's transform in one call.
    thread_local std::vector<double> pairs;
    thread_local std::vector<POINT> points;
    pairs.resize(steps.size() * 4);
    points.resize(steps.size() * 2);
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

    // Rows beyond the curve's reach lie wholly in polar day or night.
    const int32_t north = std::cos(dec + M_PI / 2 + a) >= 0 ? -1 : 0;
    for (int r = 0; r < rows && curve[r].left == curve[r].right; ++r)
        curve[r] = ShadeSpan{north, north};
    const int32_t south = std::cos(dec - M_PI / 2 - a) >= 0 ? -1 : 0;
    for (int r = rows - 1; r >= 0 && curve[r].left == curve[r].right; --r)
        curve[r] = ShadeSpan{south, south};
}

namespace {

// Marks level[x] = k for the pixels on the night side of span.
void MarkSpan(uint8_t* level, int width, const ShadeSpan& s, uint8_t k)
{
    if (s.left == -1 && s.right == -1) {
        std::memset(level, k, static_cast<size_t>(width));
    } else if (s.left < s.right) {
        const int l = std::clamp<int>(s.left, 0, width), r = std::clamp<int>(s.right, 0, width);
        if (r > l)
            std::memset(level + l, k, static_cast<size_t>(r - l));
    } else if (s.left > s.right) {
        const int l = std::clamp<int>(s.left, 0, width), r = std::clamp<int>(s.right, 0, width);
        std::memset(level + l, k, static_cast<size_t>(width - l));
        std::memset(level, k, static_cast<size_t>(r));
    }
}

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

}  // namespace

void BlendTimeShade(const BottomUpRows& out, const BottomUpRows& day, const BottomUpRows& night,
                    int width, int rows, const ShadeCurve (&curves)[kShadeCurveCount])
{
    static const BandTables tables;
    constexpr uint8_t kDay = kShadeCurveCount;
    std::vector<uint8_t> level(static_cast<size_t>(std::max(width, 0)));
    for (int r = 0; r < rows; ++r) {
        const size_t entry = static_cast<size_t>(rows - 1 - r);
        std::fill(level.begin(), level.end(), kDay);
        // Curves are nested: paint the widest first, the narrowest last.
        for (int k = kShadeCurveCount - 1; k >= 0; --k)
            if (entry < curves[k].size())
                MarkSpan(level.data(), width, curves[k][entry], static_cast<uint8_t>(k));
        uint32_t* o = out.Row(r);
        const uint32_t* d = day.Row(r);
        const uint32_t* n = night.Row(r);
        // Whole runs of day or night are copied; only the soft band is
        // blended pixel by pixel.
        int x = 0;
        while (x < width) {
            const uint8_t k = level[static_cast<size_t>(x)];
            int end = x + 1;
            while (end < width && level[static_cast<size_t>(end)] == k)
                ++end;
            if (k == kDay) {
                std::memcpy(o + x, d + x, static_cast<size_t>(end - x) * 4);
            } else if (k == 0) {
                std::memcpy(o + x, n + x, static_cast<size_t>(end - x) * 4);
            } else {
                const uint8_t* tn = tables.night[k - 1];
                const uint8_t* td = tables.day[k - 1];
                for (int i = x; i < end; ++i) {
                    const uint32_t np = n[i], dp = d[i];
                    o[i] = 0xFF000000u | static_cast<uint32_t>(tn[np & 0xFF] + td[dp & 0xFF]) |
                           static_cast<uint32_t>(tn[(np >> 8) & 0xFF] + td[(dp >> 8) & 0xFF]) << 8 |
                           static_cast<uint32_t>(tn[(np >> 16) & 0xFF] + td[(dp >> 16) & 0xFF]) << 16;
                }
            }
            x = end;
        }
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
