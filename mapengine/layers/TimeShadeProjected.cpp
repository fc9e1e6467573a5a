#include "mapengine/layers/TimeShadeProjected.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "mapengine/MapView.h"
#include "mapengine/layers/TimeShadeLanes.h"
#include "timecore/AstroConstants.h"

namespace {

// How far, in pixels, a place may project from the pixel's centre and still
// be that pixel's.
constexpr double kOnPixel = 0.5;
// The grid's cells, in degrees, for projections without an inverse.
constexpr double kCellDegrees = 1.0;
constexpr int kNewtonSteps = 3;

// A view's projected coordinates and the drawing rectangle's pixels, both
// ways; pixel (x, y) covers [x, x + 1) x [y, y + 1), as the view truncates.
struct DrawPlacing {
    double originX, originY, scaleX, scaleY;
    double left, top;  // the drawing rectangle's corner less the border
    explicit DrawPlacing(const CMapView& v)
        : originX(v.m_dProjOriginX), originY(v.m_dProjOriginY), scaleX(v.m_dProjScaleX), scaleY(v.m_dProjScaleY),
          left(v.m_rcDraw.left - v.BorderOffset()), top(v.m_rcDraw.top - v.BorderOffset())
    {
    }
    double X(double px) const { return (px + left) / scaleX + originX; }
    double Y(double py) const { return originY - (py + top) / scaleY; }
    double Px(double X) const { return (X - originX) * scaleX - left; }
    double Py(double Y) const { return -(Y - originY) * scaleY - top; }
};

bool Finite(double v) { return std::isfinite(v) && v != HUGE_VAL; }

double Wrap(double lon)
{
    if (lon > 180.0 || lon < -180.0)
        lon = std::remainder(lon, 360.0);
    return lon;
}

// Rows taken at once through the projection, so that its buffers stay small
// whatever the window's size.
constexpr int kBandRows = 32;

// Runs fn(first pixel, pixels) over the bands of rows of a w x h picture.
template <class Fn>
void ForEachBand(int w, int h, const Fn& fn)
{
    for (int y = 0; y < h; y += kBandRows) {
        const size_t first = static_cast<size_t>(y) * static_cast<size_t>(w);
        fn(first, static_cast<size_t>(std::min(kBandRows, h - y)) * static_cast<size_t>(w));
    }
}

// The places' pixels, through the forward projection: HUGE_VAL for a place
// that has none.
void Forward(const CMapView& view, const DrawPlacing& at, const double* lonLat, double* pixels, size_t n)
{
    std::fill(pixels, pixels + 2 * n, HUGE_VAL);
    if (!view.m_Projection.Run(view.m_strProjection.c_str(), lonLat, pixels, static_cast<int>(n)))
        std::fill(pixels, pixels + 2 * n, HUGE_VAL);
    for (size_t i = 0; i < n; ++i) {
        if (Finite(pixels[2 * i]) && Finite(pixels[2 * i + 1])) {
            pixels[2 * i] = at.Px(pixels[2 * i]);
            pixels[2 * i + 1] = at.Py(pixels[2 * i + 1]);
        } else {
            pixels[2 * i] = pixels[2 * i + 1] = HUGE_VAL;
        }
    }
}

// Leaves, of the places given, those that project back within kOnPixel of
// their pixel's centre.
void KeepThoseOnTheirPixels(const CMapView& view, const DrawPlacing& at, int w, int h, std::vector<double>& lonLat)
{
    std::vector<double> back;
    ForEachBand(w, h, [&](size_t first, size_t n) {
        back.resize(2 * n);
        Forward(view, at, lonLat.data() + 2 * first, back.data(), n);
        for (size_t k = 0; k < n; ++k) {
            const size_t i = first + k;
            const double cx = static_cast<double>(i % static_cast<size_t>(w)) + 0.5;
            const double cy = static_cast<double>(i / static_cast<size_t>(w)) + 0.5;
            if (!(std::fabs(back[2 * k] - cx) <= kOnPixel && std::fabs(back[2 * k + 1] - cy) <= kOnPixel))
                lonLat[2 * i] = lonLat[2 * i + 1] = HUGE_VAL;
        }
    });
}

// The grid's nodes projected, in drawing pixels; HUGE_VAL where a node has
// no place on the map.
struct ProjectedGrid {
    int columns = 0, rows = 0;  // nodes
    std::vector<double> geo, pixel;
    double Lon(int i) const { return std::clamp(-180.0 + i * kCellDegrees, -180.0 + 1e-7, 180.0 - 1e-7); }
    double Lat(int j) const { return std::clamp(-90.0 + j * kCellDegrees, -90.0 + 1e-7, 90.0 - 1e-7); }
    size_t Node(int i, int j) const { return static_cast<size_t>(j) * static_cast<size_t>(columns) + static_cast<size_t>(i); }
};

// A triangle of the grid: its nodes' places and pixels, and the inverse of
// the affine map between them.
struct GridTriangle {
    double gx[3], gy[3], px[3], py[3];
    // d(lon, lat) / d(pixel x, pixel y)
    double a, b, c, d;
    bool Make(const ProjectedGrid& g, const size_t (&nodes)[3])
    {
        for (int k = 0; k < 3; ++k) {
            gx[k] = g.geo[2 * nodes[k]];
            gy[k] = g.geo[2 * nodes[k] + 1];
            px[k] = g.pixel[2 * nodes[k]];
            py[k] = g.pixel[2 * nodes[k] + 1];
            if (!Finite(px[k]) || !Finite(py[k]))
                return false;
        }
        const double f11 = px[1] - px[0], f12 = px[2] - px[0], f21 = py[1] - py[0], f22 = py[2] - py[0];
        const double det = f11 * f22 - f12 * f21;
        if (!(std::fabs(det) > 1e-12))
            return false;
        const double e11 = gx[1] - gx[0], e12 = gx[2] - gx[0], e21 = gy[1] - gy[0], e22 = gy[2] - gy[0];
        // E F^-1
        a = (e11 * f22 - e12 * f21) / det;
        b = (-e11 * f12 + e12 * f11) / det;
        c = (e21 * f22 - e22 * f21) / det;
        d = (-e21 * f12 + e22 * f11) / det;
        return true;
    }
};

// Places from the grid for projections the library cannot invert.
void PlacesFromGrid(const CMapView& view, const DrawPlacing& at, int w, int h, std::vector<double>& lonLat)
{
    ProjectedGrid g;
    g.columns = static_cast<int>(std::lround(360.0 / kCellDegrees)) + 1;
    g.rows = static_cast<int>(std::lround(180.0 / kCellDegrees)) + 1;
    const size_t nodes = static_cast<size_t>(g.columns) * static_cast<size_t>(g.rows);
    g.geo.resize(2 * nodes);
    g.pixel.resize(2 * nodes);
    for (int j = 0; j < g.rows; ++j)
        for (int i = 0; i < g.columns; ++i) {
            g.geo[2 * g.Node(i, j)] = g.Lon(i);
            g.geo[2 * g.Node(i, j) + 1] = g.Lat(j);
        }
    Forward(view, at, g.geo.data(), g.pixel.data(), nodes);
    double minX = HUGE_VAL, maxX = -HUGE_VAL, minY = HUGE_VAL, maxY = -HUGE_VAL;
    for (size_t k = 0; k < nodes; ++k) {
        const double x = g.pixel[2 * k], y = g.pixel[2 * k + 1];
        if (x == HUGE_VAL)
            continue;
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    if (!(minX <= maxX))
        return;
    // A cell wider than this straddles the projection's seam, its corners
    // on both edges of the map.
    const double seamX = (maxX - minX) / 8, seamY = (maxY - minY) / 8;

    // Each pixel's centre placed by the first triangle holding it.
    const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
    std::vector<GridTriangle> triangles;
    std::vector<int32_t> holder(n, -1);
    for (int j = 0; j + 1 < g.rows; ++j)
        for (int i = 0; i + 1 < g.columns; ++i) {
            const size_t corner[4] = {g.Node(i, j), g.Node(i + 1, j), g.Node(i + 1, j + 1), g.Node(i, j + 1)};
            const size_t halves[2][3] = {{corner[0], corner[1], corner[2]}, {corner[0], corner[2], corner[3]}};
            for (const auto& half : halves) {
                GridTriangle t;
                if (!t.Make(g, half))
                    continue;
                const double x0 = std::min({t.px[0], t.px[1], t.px[2]}), x1 = std::max({t.px[0], t.px[1], t.px[2]});
                const double y0 = std::min({t.py[0], t.py[1], t.py[2]}), y1 = std::max({t.py[0], t.py[1], t.py[2]});
                if (x1 - x0 > seamX || y1 - y0 > seamY || x1 < 0 || y1 < 0 || x0 > w || y0 > h)
                    continue;
                const int id = static_cast<int>(triangles.size());
                bool used = false;
                // Bounded before they are made whole numbers: zoomed in, a
                // cell spans more pixels than an int holds.
                const int fromX = static_cast<int>(std::max(0.0, std::floor(x0 - 0.5)));
                const int toX = static_cast<int>(std::min(w - 1.0, std::ceil(x1 - 0.5)));
                const int fromY = static_cast<int>(std::max(0.0, std::floor(y0 - 0.5)));
                const int toY = static_cast<int>(std::min(h - 1.0, std::ceil(y1 - 0.5)));
                for (int y = fromY; y <= toY; ++y)
                    for (int x = fromX; x <= toX; ++x) {
                        const size_t p = static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x);
                        if (holder[p] >= 0)
                            continue;
                        const double dx = x + 0.5 - t.px[0], dy = y + 0.5 - t.py[0];
                        const double lon = t.gx[0] + t.a * dx + t.b * dy;
                        const double lat = t.gy[0] + t.c * dx + t.d * dy;
                        // Barycentric weights from the place, with a hair of
                        // slack so that shared edges leave no gap.
                        const double u = (lon - t.gx[0]), v = (lat - t.gy[0]);
                        const double e11 = t.gx[1] - t.gx[0], e12 = t.gx[2] - t.gx[0];
                        const double e21 = t.gy[1] - t.gy[0], e22 = t.gy[2] - t.gy[0];
                        const double det = e11 * e22 - e12 * e21;
                        const double l1 = (u * e22 - v * e12) / det, l2 = (e11 * v - e21 * u) / det;
                        constexpr double slack = 1e-9;
                        if (l1 < -slack || l2 < -slack || l1 + l2 > 1 + slack)
                            continue;
                        holder[p] = id;
                        lonLat[2 * p] = lon;
                        lonLat[2 * p + 1] = lat;
                        used = true;
                    }
                if (used)
                    triangles.push_back(t);
            }
        }

    // Newton's steps through the forward projection, with each triangle's
    // map as the derivative.
    std::vector<double> fwd;
    for (int step = 0; step < kNewtonSteps; ++step)
        ForEachBand(w, h, [&](size_t first, size_t count) {
            fwd.resize(2 * count);
            Forward(view, at, lonLat.data() + 2 * first, fwd.data(), count);
            for (size_t k = 0; k < count; ++k) {
                const size_t p = first + k;
                if (holder[p] < 0 || fwd[2 * k] == HUGE_VAL)
                    continue;
                const GridTriangle& t = triangles[static_cast<size_t>(holder[p])];
                const double rx = static_cast<double>(p % static_cast<size_t>(w)) + 0.5 - fwd[2 * k];
                const double ry = static_cast<double>(p / static_cast<size_t>(w)) + 0.5 - fwd[2 * k + 1];
                lonLat[2 * p] = Wrap(lonLat[2 * p] + t.a * rx + t.b * ry);
                lonLat[2 * p + 1] = std::clamp(lonLat[2 * p + 1] + t.c * rx + t.d * ry, -90.0, 90.0);
            }
        });
}

}  // namespace

ShadePlaces FindShadePlaces(const CMapView& view, int w, int h, bool throughInverse)
{
    ShadePlaces out;
    if (w <= 0 || h <= 0)
        return out;
    const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
    out.lonLat.assign(2 * n, HUGE_VAL);
    const DrawPlacing at(view);
    const std::string inverse = "-I " + view.m_strProjection;
    out.inverted = throughInverse;
    std::vector<double> xy;
    ForEachBand(w, h, [&](size_t first, size_t count) {
        if (!out.inverted)
            return;
        xy.resize(2 * count);
        for (size_t k = 0; k < count; ++k) {
            const size_t p = first + k;
            xy[2 * k] = at.X(static_cast<double>(p % static_cast<size_t>(w)) + 0.5);
            xy[2 * k + 1] = at.Y(static_cast<double>(p / static_cast<size_t>(w)) + 0.5);
        }
        out.inverted = view.m_Projection.Run(inverse.c_str(), xy.data(), out.lonLat.data() + 2 * first,
                                             static_cast<int>(count)) != 0;
    });
    if (!out.inverted) {
        std::fill(out.lonLat.begin(), out.lonLat.end(), HUGE_VAL);
        PlacesFromGrid(view, at, w, h, out.lonLat);
    }
    // Off the map an inverse may still answer, wrapping round the world.
    KeepThoseOnTheirPixels(view, at, w, h, out.lonLat);
    return out;
}

ProjectedShade GatherProjectedShade(const ShadePlaces& places, int w, int h, const BottomUpRows& day,
                                    const BottomUpRows& night)
{
    ProjectedShade out;
    if (places.lonLat.size() != 2 * static_cast<size_t>(w) * static_cast<size_t>(h))
        return out;
    const double* ll = places.lonLat.data();
    // Kept for the view's life: room for the pixels on the map only, not
    // the growth pushing one at a time would leave.
    size_t onMap = 0;
    for (size_t p = 0; p < places.lonLat.size(); p += 2)
        onMap += Finite(ll[p]) ? 1 : 0;
    out.day.reserve(onMap);
    out.night.reserve(onMap);
    out.where.reserve(3 * onMap);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w;) {
            const size_t p = static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x);
            if (!Finite(ll[2 * p])) {
                ++x;
                continue;
            }
            ProjectedShade::Run run{y, x, x, out.day.size()};
            for (; x < w && Finite(ll[2 * (p + static_cast<size_t>(x - run.from))]); ++x) {
                const size_t q = p + static_cast<size_t>(x - run.from);
                const double lon = ll[2 * q], lat = ll[2 * q + 1];
                const int col = std::clamp(static_cast<int>(std::floor((lon + 180.0) / 360.0 * w)), 0, w - 1);
                const int row = std::clamp(static_cast<int>(std::floor((lat + 90.0) / 180.0 * h)), 0, h - 1);
                out.day.push_back(day.Row(row)[col]);
                out.night.push_back(night.Row(row)[col]);
                const double cosLat = std::cos(lat * DEG_TO_RAD);
                out.where.push_back(static_cast<float>(cosLat * std::cos(lon * DEG_TO_RAD)));
                out.where.push_back(static_cast<float>(cosLat * std::sin(lon * DEG_TO_RAD)));
                out.where.push_back(static_cast<float>(std::sin(lat * DEG_TO_RAD)));
            }
            run.to = x;
            out.runs.push_back(run);
        }
    }
    return out;
}

void BlendProjectedShade(const ProjectedShade& shade, const BottomUpRows& out, int h, double declinationDegrees,
                         double subSolarLongitudeDegrees)
{
    const double dec = declinationDegrees * DEG_TO_RAD, sub = subSolarLongitudeDegrees * DEG_TO_RAD;
    const double sx = std::cos(dec) * std::cos(sub), sy = std::cos(dec) * std::sin(sub), sz = std::sin(dec);
    // The sine of the sun's altitude on curve k; a pixel inside curves
    // k..19 alone is at level k.
    double edge[kShadeCurveCount];
    for (int k = 0; k < kShadeCurveCount; ++k)
        edge[k] = -std::sin(ShadeCurveAngle(k));
    constexpr uint8_t kNight = 0, kDay = kShadeBandCount + 1;
    thread_local std::vector<uint8_t> levels;
    for (const ProjectedShade::Run& run : shade.runs) {
        const int n = run.to - run.from;
        levels.resize(static_cast<size_t>(n));
        const float* v = shade.where.data() + 3 * run.at;
        for (int i = 0; i < n; ++i) {
            const double s = v[3 * i] * sx + v[3 * i + 1] * sy + v[3 * i + 2] * sz;
            uint8_t level = kDay;
            if (s < edge[kShadeCurveCount - 2]) {
                level = 0;
                while (level < kShadeCurveCount && edge[level] <= s)
                    ++level;
            }
            levels[static_cast<size_t>(i)] = std::min(level, kDay);
        }
        uint32_t* o = out.Row(h - 1 - run.row) + run.from;
        const uint32_t* d = shade.day.data() + run.at;
        const uint32_t* nt = shade.night.data() + run.at;
        for (int a = 0; a < n;) {
            const uint8_t kind = levels[static_cast<size_t>(a)] == kNight ? 0 : levels[static_cast<size_t>(a)] >= kDay ? 2 : 1;
            int b = a + 1;
            while (b < n) {
                const uint8_t l = levels[static_cast<size_t>(b)];
                if ((l == kNight ? 0 : l >= kDay ? 2 : 1) != kind)
                    break;
                ++b;
            }
            if (kind == 0)
                std::memcpy(o + a, nt + a, static_cast<size_t>(b - a) * 4);
            else if (kind == 2)
                std::memcpy(o + a, d + a, static_cast<size_t>(b - a) * 4);
            else
                shadelanes::BlendLevels(o, d, nt, a, b, levels.data() + a);
            a = b;
        }
    }
}

ProjectedShadeKey ProjectedShadeKey::Of(const CMapView& view, int rescales)
{
    ProjectedShadeKey k;
    k.projection = view.m_strProjection;
    k.originX = view.m_dProjOriginX;
    k.originY = view.m_dProjOriginY;
    k.scaleX = view.m_dProjScaleX;
    k.scaleY = view.m_dProjScaleY;
    k.border = view.BorderOffset();
    k.draw = view.m_rcDraw;
    k.rescales = rescales;
    return k;
}

bool ProjectedShadeKey::operator==(const ProjectedShadeKey& o) const
{
    return projection == o.projection && originX == o.originX && originY == o.originY && scaleX == o.scaleX &&
           scaleY == o.scaleY && border == o.border && draw.left == o.draw.left && draw.top == o.draw.top &&
           draw.right == o.draw.right && draw.bottom == o.draw.bottom && rescales == o.rescales;
}
