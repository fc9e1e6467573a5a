/*
 * Builds the values behind brushes, fonts, bitmaps and regions out of Qt images, fonts and
 * regions. Brush and bitmap creators check their input first and store last, so a FALSE return
 * leaves the earlier contents in place. A bitmap's pixels sit behind a shared pointer that each
 * successful creation replaces, so whoever still holds the old pointer keeps the old image.
 */
#include "platform/ui/gdi/gdiobjects.h"

#include <vector>

#include <QBitmap>
#include <QPainter>
#include <QPolygon>

#include "platform/ui/gdi/convert.h"
#include "platform/ui/gdi/dib.h"
#include "platform/ui/gdi/fontmap.h"
#include "platform/ui/gdi/polyfill.h"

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
    // Needs an alpha channel: pixels left at 0 are the background, which the drawing mode fills or
    // skips.
    QImage cell(8, 8, QImage::Format_ARGB32);
    cell.fill(0);
    const QRgb ink = plat::ToQRgb(color);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            // Straight lines take the last row or column, so tiling repeats them every 8 pixels; b
            // runs from (7, 0) down to (0, 7), and f mirrors it.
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
    // Ends the name inside our copy even when the caller filled all 32 bytes.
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
    // QRect takes both corners as inclusive, hence the - 1: edges 2 and 5 cover pixels 2, 3 and 4.
    // Swapped edges are put in order first.
    m_region = QRegion(QRect(QPoint(qMin(l, r), qMin(t, b)), QPoint(qMax(l, r) - 1, qMax(t, b) - 1)));
    if (l == r || t == b)
        m_region = QRegion();
    return TRUE;
}

namespace {

// Qt builds a polygon region in time that grows with the square of its
// rows, so a hostile polygon thousands of rows tall stalls the program, and
// Qt leaks when it gives up. The region is made from our own pixel-centre
// spans instead, walking only the rows no window (an 8K screen included)
// reaches beyond.
constexpr int kRegionLimit = 16384;

}  // namespace

BOOL CRgn::CreatePolygonRgn(const POINT* points, int count, int fillMode)
{
    std::vector<QRect> rects;
    const INT counts[1] = {count};
    const QRect area(-kRegionLimit, -kRegionLimit, 2 * kRegionLimit, 2 * kRegionLimit);
    // x1 is exclusive, so a span from 3 to 7 becomes a rectangle 4 wide and 1 high.
    plat::ForEachPolygonSpan(points, counts, 1, fillMode == WINDING, area,
                             [&](int y, int x0, int x1) { rects.emplace_back(x0, y, x1 - x0, 1); });
    // The old region goes even when fewer than three points make the call return FALSE.
    m_region = QRegion();
    // One-row bands in y-x order, as setRects wants them.
    m_region.setRects(rects.data(), static_cast<int>(rects.size()));
    return count >= 3 ? TRUE : FALSE;
}

// Qt's operators build a new region before the assignment, so a or b may be this same object.
// RGN_COPY ignores b, and an unknown mode returns ERROR with the region unchanged.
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
