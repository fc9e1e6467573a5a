// Conversions between the Win32-shaped values and Qt's, and the images
// every drawing target is made of.
#pragma once

#include <algorithm>
#include <cstdint>

#include <QColor>
#include <QImage>
#include <QRect>
#include <QRgb>

#include "platform/base/wintypes.h"

namespace plat {

// 96 DPI expressed in dots per metre, set on every image we make.
constexpr int kDotsPerMeter = 3780;

inline QColor ToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }
inline COLORREF FromQColor(const QColor& c) { return RGB(c.red(), c.green(), c.blue()); }
inline QRgb ToQRgb(COLORREF c) { return qRgb(GetRValue(c), GetGValue(c), GetBValue(c)); }
inline COLORREF FromQRgb(QRgb c) { return RGB(qRed(c), qGreen(c), qBlue(c)); }

// Coordinates far beyond any image are pulled in to this bound, so that
// sizes and offsets never overflow.
constexpr int kCoordLimit = 1 << 28;
inline int ClampCoord(int64_t v) { return static_cast<int>(v < -kCoordLimit ? -kCoordLimit : v > kCoordLimit ? kCoordLimit : v); }
// Clamps every argument in place.
template <class... Ints>
void ClampCoords(Ints&... v)
{
    ((v = ClampCoord(v)), ...);
}

// [left, right) x [top, bottom) as a QRect; an inverted rectangle is empty.
inline QRect ToQRect(const RECT& r)
{
    return QRect(QPoint(ClampCoord(r.left), ClampCoord(r.top)),
                 QPoint(ClampCoord(r.right) - 1, ClampCoord(r.bottom) - 1));
}
inline RECT FromQRect(const QRect& r) { return RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }

// The smallest box holding the points, edges included, in 64 bits (left
// above right when there are none).
struct PointBox {
    int64_t left = INT64_MAX;
    int64_t top = INT64_MAX;
    int64_t right = INT64_MIN;
    int64_t bottom = INT64_MIN;
    bool Empty() const { return left > right; }
};
inline PointBox BoxOfPoints(const POINT* points, size_t count)
{
    PointBox box;
    for (size_t i = 0; i < count; ++i) {
        box.left = std::min<int64_t>(box.left, points[i].x);
        box.right = std::max<int64_t>(box.right, points[i].x);
        box.top = std::min<int64_t>(box.top, points[i].y);
        box.bottom = std::max<int64_t>(box.bottom, points[i].y);
    }
    return box;
}

// An RGB32 image of the given size at 96 DPI, filled with the colour.
QImage MakeImage(int width, int height, COLORREF fill = RGB(0, 0, 0));
// Converts any image to our RGB32 form (alpha 0xFF, 96 DPI).
QImage ToSurfaceFormat(const QImage& image);

// Rows counted from the bottom, as device-independent bitmaps count them.
class DibRows {
public:
    explicit DibRows(QImage& image) : m_image(image) {}
    uint32_t* row(int r) { return reinterpret_cast<uint32_t*>(m_image.scanLine(m_image.height() - 1 - r)); }
    int height() const { return m_image.height(); }
    int width() const { return m_image.width(); }

private:
    QImage& m_image;
};

class ConstDibRows {
public:
    explicit ConstDibRows(const QImage& image) : m_image(image) {}
    const uint32_t* row(int r) const
    {
        return reinterpret_cast<const uint32_t*>(m_image.constScanLine(m_image.height() - 1 - r));
    }
    int height() const { return m_image.height(); }
    int width() const { return m_image.width(); }

private:
    const QImage& m_image;
};

}  // namespace plat
