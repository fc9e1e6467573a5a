// Conversions between the Win32-shaped values and Qt's, and the images
// every drawing target is made of.
#pragma once

#include <algorithm>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
    if (count == 0)
        return box;
    // In 32 bits, as the points are: x and y side by side, two points a
    // step where there are lanes for them.
    int32_t lo[2] = {points[0].x, points[0].y};
    int32_t hi[2] = {points[0].x, points[0].y};
    size_t i = 1;
#if defined(__SSE2__)
    if (count >= 3) {
        __m128i low = _mm_set_epi32(lo[1], lo[0], lo[1], lo[0]);
        __m128i high = low;
        for (; i + 2 <= count; i += 2) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(points + i));
            const __m128i below = _mm_cmplt_epi32(v, low);
            low = _mm_or_si128(_mm_and_si128(below, v), _mm_andnot_si128(below, low));
            const __m128i above = _mm_cmpgt_epi32(v, high);
            high = _mm_or_si128(_mm_and_si128(above, v), _mm_andnot_si128(above, high));
        }
        alignas(16) int32_t l[4], h[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(l), low);
        _mm_store_si128(reinterpret_cast<__m128i*>(h), high);
        for (int k = 0; k < 2; ++k) {
            lo[k] = std::min(l[k], l[k + 2]);
            hi[k] = std::max(h[k], h[k + 2]);
        }
    }
#endif
    for (; i < count; ++i) {
        lo[0] = std::min<int32_t>(lo[0], points[i].x);
        hi[0] = std::max<int32_t>(hi[0], points[i].x);
        lo[1] = std::min<int32_t>(lo[1], points[i].y);
        hi[1] = std::max<int32_t>(hi[1], points[i].y);
    }
    box.left = lo[0];
    box.top = lo[1];
    box.right = hi[0];
    box.bottom = hi[1];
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
