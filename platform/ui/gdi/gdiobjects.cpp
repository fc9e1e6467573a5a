#include "platform/ui/gdi/gdiobjects.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include <QBitmap>
#include <QPainter>
#include <QPointF>
#include <QPolygon>

#include "platform/ui/gdi/convert.h"
#include "platform/ui/gdi/dib.h"
#include "platform/ui/gdi/fontmap.h"

BOOL CBrush::CreatePatternBrush(const QImage& pattern)
{
    if (pattern.isNull())
        return FALSE;
    m_null = false;
    m_pattern = plat::ToSurfaceFormat(pattern);
    return TRUE;
}

BOOL CBrush::CreateHatchBrush(int style, COLORREF color)
{
    if (style < HS_HORIZONTAL || style > HS_DIAGCROSS)
        return FALSE;
    QImage cell(8, 8, QImage::Format_ARGB32);
    cell.fill(0);
    const QRgb ink = plat::ToQRgb(color);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            const bool h = y == 7;
            const bool v = x == 7;
            const bool f = x == y;
            const bool b = x == 7 - y;
            bool on = false;
            switch (style) {
            case HS_HORIZONTAL: on = h; break;
            case HS_VERTICAL: on = v; break;
            case HS_FDIAGONAL: on = f; break;
            case HS_BDIAGONAL: on = b; break;
            case HS_CROSS: on = h || v; break;
            default: on = f || b; break;
            }
            if (on)
                cell.setPixel(x, y, ink);
        }
    }
    m_null = false;
    m_color = color;
    m_pattern = cell;
    return TRUE;
}

CFont::CFont()
{
    CreateFontIndirect(LOGFONTA{});
}

BOOL CFont::CreateFontIndirect(const LOGFONTA& lf)
{
    m_lf = lf;
    m_lf.lfFaceName[31] = 0;
    m_font = plat::ToQFont(m_lf);
    return TRUE;
}

BOOL CFont::CreatePointFont(int pointTenths, const char* faceUtf8)
{
    LOGFONTA lf;
    lf.lfHeight = plat::PointTenthsToHeight(pointTenths);
    lf.lfWeight = FW_NORMAL;
    plat::SetFaceName(lf, faceUtf8 ? faceUtf8 : "");
    return CreateFontIndirect(lf);
}

BOOL CBitmap::CreateCompatibleBitmap(CDC*, int width, int height) { return CreateBitmap(width, height); }

BOOL CBitmap::CreateBitmap(int width, int height)
{
    if (width <= 0 || height <= 0)
        return FALSE;
    QImage image = plat::MakeImage(width, height);
    if (image.isNull())
        return FALSE;
    m_image = std::make_shared<QImage>(std::move(image));
    return TRUE;
}

BOOL CBitmap::LoadBitmap(int resourceId)
{
    QImage image = plat::LoadBitmap(resourceId);
    if (image.isNull())
        return FALSE;
    m_image = std::make_shared<QImage>(std::move(image));
    return TRUE;
}

BOOL CBitmap::Attach(const QImage& image)
{
    if (image.isNull())
        return FALSE;
    m_image = std::make_shared<QImage>(plat::ToSurfaceFormat(image));
    return TRUE;
}

SIZE CBitmap::GetSize() const
{
    if (!m_image)
        return SIZE{};
    return SIZE{m_image->width(), m_image->height()};
}

BOOL CRgn::CreateRectRgn(int l, int t, int r, int b)
{
    m_region = QRegion(QRect(QPoint(qMin(l, r), qMin(t, b)), QPoint(qMax(l, r) - 1, qMax(t, b) - 1)));
    if (l == r || t == b)
        m_region = QRegion();
    return TRUE;
}

BOOL CRgn::CreateEllipticRgn(int l, int t, int r, int b)
{
    m_region = QRegion(QRect(l, t, r - l, b - t), QRegion::Ellipse);
    return TRUE;
}

namespace {

// Qt rasterises a polygon region row by row: a polygon tens of thousands of
// rows tall takes gigabytes, or leaks when Qt gives up. No window shows
// anything beyond this many pixels from its origin, so polygons are clipped
// to that square first; inside it the fill is unchanged.
constexpr double kRegionLimit = 32767.0;

// One Sutherland-Hodgman pass: keeps the side of a line where inside(p).
template <class Inside, class Cross>
std::vector<QPointF> ClipPass(const std::vector<QPointF>& in, Inside inside, Cross cross)
{
    std::vector<QPointF> out;
    for (size_t i = 0; i < in.size(); ++i) {
        const QPointF& a = in[i];
        const QPointF& b = in[(i + 1) % in.size()];
        if (inside(a)) {
            out.push_back(a);
            if (!inside(b))
                out.push_back(cross(a, b));
        } else if (inside(b)) {
            out.push_back(cross(a, b));
        }
    }
    return out;
}

QPolygon ClippedPolygon(const POINT* points, int count)
{
    std::vector<QPointF> poly;
    bool outside = false;
    for (int i = 0; points && i < count; ++i) {
        poly.emplace_back(points[i].x, points[i].y);
        outside = outside || std::abs(double(points[i].x)) > kRegionLimit ||
                  std::abs(double(points[i].y)) > kRegionLimit;
    }
    if (outside) {
        const double lim = kRegionLimit;
        auto atX = [](double x) {
            return [x](const QPointF& a, const QPointF& b) {
                return QPointF(x, a.y() + (b.y() - a.y()) * (x - a.x()) / (b.x() - a.x()));
            };
        };
        auto atY = [](double y) {
            return [y](const QPointF& a, const QPointF& b) {
                return QPointF(a.x() + (b.x() - a.x()) * (y - a.y()) / (b.y() - a.y()), y);
            };
        };
        poly = ClipPass(poly, [&](const QPointF& p) { return p.x() >= -lim; }, atX(-lim));
        poly = ClipPass(poly, [&](const QPointF& p) { return p.x() <= lim; }, atX(lim));
        poly = ClipPass(poly, [&](const QPointF& p) { return p.y() >= -lim; }, atY(-lim));
        poly = ClipPass(poly, [&](const QPointF& p) { return p.y() <= lim; }, atY(lim));
    }
    QPolygon out;
    out.reserve(static_cast<int>(poly.size()));
    for (const QPointF& p : poly)
        out << QPoint(static_cast<int>(std::lround(p.x())), static_cast<int>(std::lround(p.y())));
    return out;
}

}  // namespace

BOOL CRgn::CreatePolygonRgn(const POINT* points, int count, int fillMode)
{
    m_region = QRegion(ClippedPolygon(points, count), fillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
    return count >= 3 ? TRUE : FALSE;
}

int CRgn::CombineRgn(const CRgn& a, const CRgn& b, int mode)
{
    switch (mode) {
    case RGN_AND: m_region = a.m_region & b.m_region; break;
    case RGN_OR: m_region = a.m_region | b.m_region; break;
    case RGN_XOR: m_region = a.m_region ^ b.m_region; break;
    case RGN_DIFF: m_region = a.m_region - b.m_region; break;
    case RGN_COPY: m_region = a.m_region; break;
    default: return ERROR;
    }
    if (m_region.isEmpty())
        return NULLREGION;
    return m_region.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

int CRgn::GetRgnBox(RECT* rc) const
{
    if (rc)
        *rc = m_region.isEmpty() ? RECT{} : plat::FromQRect(m_region.boundingRect());
    if (m_region.isEmpty())
        return NULLREGION;
    return m_region.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}
