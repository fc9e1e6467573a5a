// Geographic <-> client transforms, linear and through the projection.
#include "mapengine/MapView.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/base/winmath.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Truncates toward zero and adds the border offset; saturates instead of
// overflowing (the projection's error value lands at the edge of int).
inline int ToPixel(double v, int offset)
{
    const int64_t p = static_cast<int64_t>(TruncToInt(v)) + offset;
    if (p > INT32_MAX)
        return INT32_MAX;
    if (p < INT32_MIN)
        return INT32_MIN;
    return static_cast<int>(p);
}

#if !defined(__SSE2__)
// ToPixel for the linear array loop, written so that the compiler can
// vectorise it: the same result as TruncToInt(v) + offset, saturated, for
// offsets of 0 and more (NaN gives the offset).
inline int ToPixelFast(double v, int offset)
{
    const double hi = 2147483647.0 - offset;
    double c = v == v ? v : 0.0;
    c = c < -2147483648.0 ? -2147483648.0 : c;
    c = c > hi ? hi : c;
    return static_cast<int>(c) + offset;
}
#endif

}  // namespace

void CMapView::GeoToClient(double lon, double lat, int* x, int* y) const
{
    const int b = BorderOffset();
    if (m_dwFlags & MEF_PROJECTED) {
        const double in[2] = {lon, lat};
        double out[2] = {HUGE_VAL, HUGE_VAL};
        if (!m_Projection.Run(m_strProjection.c_str(), in, out, 1))
            out[0] = out[1] = HUGE_VAL;
        *x = ToPixel((out[0] - m_dProjOriginX) * m_dProjScaleX, b);
        *y = ToPixel(-((out[1] - m_dProjOriginY) * m_dProjScaleY), b);
        return;
    }
    *x = ToPixel((lon - m_Extent.x1) * m_dScaleX, b);
    *y = ToPixel((lat - m_Extent.y1) * m_dScaleY, b);
}

void CMapView::GeoArrayToClient(const double* lonLatPairs, POINT* out, int count) const
{
    if (count <= 0)
        return;
    const int b = BorderOffset();
    if (m_dwFlags & MEF_PROJECTED) {
        std::vector<double> projected(static_cast<size_t>(count) * 2, HUGE_VAL);
        if (!m_Projection.Run(m_strProjection.c_str(), lonLatPairs, projected.data(), count))
            std::fill(projected.begin(), projected.end(), HUGE_VAL);
        for (int i = 0; i < count; ++i) {
            out[i].x = ToPixel((projected[2 * i] - m_dProjOriginX) * m_dProjScaleX, b);
            out[i].y = ToPixel(-((projected[2 * i + 1] - m_dProjOriginY) * m_dProjScaleY), b);
        }
        return;
    }
    PlaceLinear(Linear(), lonLatPairs, out, count);
}

void CMapView::PlaceLinear(const LinearPlacing& placing, const double* lonLatPairs, POINT* out, int count)
{
    const double x1 = placing.x1;
    const double y1 = placing.y1;
    const double sx = placing.scaleX;
    const double sy = placing.scaleY;
    const int b = placing.border;
    if (b < 0) {
        for (int i = 0; i < count; ++i) {
            out[i].x = ToPixel((lonLatPairs[2 * i] - x1) * sx, b);
            out[i].y = ToPixel((lonLatPairs[2 * i + 1] - y1) * sy, b);
        }
        return;
    }
#if defined(__SSE2__)
    // One point per step in both lanes; the same result as ToPixelFast:
    // NaN becomes 0, values saturate, then the offset is added.
    const __m128d origin = _mm_set_pd(y1, x1), scale = _mm_set_pd(sy, sx);
    const __m128d lo = _mm_set1_pd(-2147483648.0), hi = _mm_set1_pd(2147483647.0 - b);
    const __m128i offset = _mm_set1_epi32(b);
    for (int i = 0; i < count; ++i) {
        __m128d c = _mm_mul_pd(_mm_sub_pd(_mm_loadu_pd(lonLatPairs + 2 * i), origin), scale);
        c = _mm_and_pd(c, _mm_cmpord_pd(c, c));
        c = _mm_min_pd(_mm_max_pd(c, lo), hi);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(&out[i]), _mm_add_epi32(_mm_cvttpd_epi32(c), offset));
    }
#else
    for (int i = 0; i < count; ++i) {
        out[i].x = ToPixelFast((lonLatPairs[2 * i] - x1) * sx, b);
        out[i].y = ToPixelFast((lonLatPairs[2 * i + 1] - y1) * sy, b);
    }
#endif
}

void CMapView::GeoRectToClient(const CGeoRect& rect, RECT* out) const
{
    GeoToClient(rect.x1, rect.y1, &out->left, &out->top);
    GeoToClient(rect.x2, rect.y2, &out->right, &out->bottom);
}

void CMapView::ClientToGeo(const int* x, const int* y, double* lon, double* lat) const
{
    const int b = BorderOffset();
    const double X = static_cast<double>(*x) - b;
    const double Y = static_cast<double>(*y) - b;
    if (m_dwFlags & MEF_PROJECTED) {
        const double in[2] = {X / m_dProjScaleX + m_dProjOriginX, m_dProjOriginY - Y / m_dProjScaleY};
        double out[2] = {HUGE_VAL, HUGE_VAL};
        const std::string inverse = "-I " + m_strProjection;
        if (!m_Projection.Run(inverse.c_str(), in, out, 1))
            out[0] = out[1] = HUGE_VAL;
        // Off the map the library may still answer, wrapping a longitude
        // past 180 onto the other side of the world: only a point that
        // comes back to where it was taken from is on the map.
        double again[2] = {HUGE_VAL, HUGE_VAL};
        if (out[0] != HUGE_VAL && m_Projection.Run(m_strProjection.c_str(), out, again, 1)) {
            const double slack = 1e-5 * std::max({1.0, std::fabs(in[0]), std::fabs(in[1])});
            const double dx = std::fabs(again[0] - in[0]);
            const double dy = std::fabs(again[1] - in[1]);
            if (!(dx * std::fabs(m_dProjScaleX) <= 1.0 || dx <= slack) ||
                !(dy * std::fabs(m_dProjScaleY) <= 1.0 || dy <= slack))
                out[0] = out[1] = HUGE_VAL;
        } else {
            out[0] = out[1] = HUGE_VAL;
        }
        *lon = out[0];
        *lat = out[1];
        return;
    }
    *lon = X / m_dScaleX + m_Extent.x1;
    *lat = Y / m_dScaleY + m_Extent.y1;
}

std::pair<double, double> CMapView::ClientToGeoPoint(POINT pt) const
{
    std::pair<double, double> geo{0.0, 0.0};
    ClientToGeo(&pt.x, &pt.y, &geo.first, &geo.second);
    return geo;
}

CGeoRect CMapView::ClientRectToGeo(const RECT& rc) const
{
    double x1 = 0.0;
    double y1 = 0.0;
    double x2 = 0.0;
    double y2 = 0.0;
    ClientToGeo(&rc.left, &rc.top, &x1, &y1);
    ClientToGeo(&rc.right, &rc.bottom, &x2, &y2);
    return CGeoRect(x1, y1, x2, y2);
}
