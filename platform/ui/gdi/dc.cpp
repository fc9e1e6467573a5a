/*
 * Draws lines, shapes, runs and fills into a 32-bit image in the manner of a Windows device
 * context. m_target points at that image, which is the context's own, a selected bitmap's or one
 * handed in. Writing stays inside EffectiveClip(), the image's bounds cut by the meta clip and the
 * selected clip. Pen, brush, modes, position and clip sit together in m_s, so SaveDC and RestoreDC
 * copy a single value. Ellipses, polygons and wide lines are first drawn into a mask that
 * ApplyCoverage transfers. What was drawn is gathered as a bounding box in m_touched until
 * TakeTouchedBounds fetches and clears it.
 */
#include "platform/ui/gdi/dc.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <QPainter>
#include <QPainterPath>
#include <QPolygon>

#include "platform/ui/gdi/convert.h"
#include "platform/ui/gdi/linedda.h"
#include "platform/ui/gdi/multiply.h"
#include "platform/ui/gdi/polyfill.h"
#include "platform/ui/gdi/rasterops.h"
#include "platform/ui/gdi/sysmetrics.h"

// Takes corners in either order, with the right and bottom edges exclusive: l = 9 and r = 3 give
// columns 3 to 8.
static QRect Normalized(int l, int t, int r, int b)
{
    if (l > r)
        std::swap(l, r);
    if (t > b)
        std::swap(t, b);
    return plat::ToQRect(RECT{l, t, r, b});
}

// Bounding box of points, widened by a margin, in safe coordinates.
static QRect PointBounds(const POINT* points, int count, int margin)
{
    if (count <= 0)
        return QRect();
    const plat::PointBox box = plat::BoxOfPoints(points, static_cast<size_t>(count));
    // The box is in 64 bits, so the margin cannot overflow before the clamp. Unlike in Normalized,
    // the right and bottom points belong to the result.
    return QRect(QPoint(plat::ClampCoord(box.left - margin), plat::ClampCoord(box.top - margin)),
                 QPoint(plat::ClampCoord(box.right + margin), plat::ClampCoord(box.bottom + margin)));
}

CDC::CDC()
{
    CreateCompatibleDC();
}

// Keeps a bare pointer: the image stays the caller's and must live as long as the context draws
// into it.
CDC::CDC(QImage* target) : m_target(target) {}

CDC::~CDC() = default;

// Returns to an image of its own, one black pixel in size, until a bitmap is selected. The context
// passed in is not looked at, since every target here has the same pixel form.
BOOL CDC::CreateCompatibleDC(CDC*)
{
    m_own = std::make_shared<QImage>(plat::MakeImage(1, 1));
    m_selectedShared.reset();
    m_selected = nullptr;
    m_target = m_own.get();
    ClipChanged();
    return TRUE;
}

// Draws into the bitmap from now on and returns the one selected before, or null if there was
// none. m_selectedShared holds the bitmap's image, so m_target stays valid while it is selected. A
// null or empty bitmap leads back to the context's own image, which is made here if the context
// was built on a foreign one.
CBitmap* CDC::SelectObject(CBitmap* bitmap)
{
    CBitmap* old = m_selected;
    if (bitmap && !bitmap->IsNull()) {
        m_selected = bitmap;
        m_selectedShared = bitmap->Shared();
        m_target = m_selectedShared.get();
    } else {
        if (!m_own)
            m_own = std::make_shared<QImage>(plat::MakeImage(1, 1));
        m_selected = nullptr;
        m_selectedShared.reset();
        m_target = m_own.get();
    }
    // The cached clip contains the bounds of the old image and has to be worked out again.
    ClipChanged();
    return old;
}

// A const bitmap cannot be handed back through the CBitmap* overload, so m_selected is cleared and
// the next selection returns null as the old bitmap.
void CDC::SelectObject(const CBitmap* bitmap)
{
    if (!bitmap || bitmap->IsNull()) {
        SelectObject(static_cast<CBitmap*>(nullptr));
        return;
    }
    m_selected = nullptr;
    m_selectedShared = bitmap->Shared();
    m_target = m_selectedShared.get();
    ClipChanged();
}

// The old pen comes back by value, and selecting it again restores the state. Brushes and fonts
// work the same way.
CPen CDC::SelectObject(const CPen& pen)
{
    CPen old = m_s.pen;
    m_s.pen = pen;
    return old;
}

CBrush CDC::SelectObject(const CBrush& brush)
{
    CBrush old = m_s.brush;
    m_s.brush = brush;
    return old;
}

CFont CDC::SelectObject(const CFont& font)
{
    CFont old = m_s.font;
    m_s.font = font;
    return old;
}

// Sets the pen or the brush, depending on the object; an object not listed changes nothing. The
// old one is not returned, so a caller that needs it must use SelectObject or SaveDC.
void CDC::SelectStockObject(int object)
{
    switch (object) {
    case WHITE_BRUSH: m_s.brush = CBrush(RGB(255, 255, 255)); break;
    case LTGRAY_BRUSH: m_s.brush = CBrush(RGB(192, 192, 192)); break;
    case GRAY_BRUSH: m_s.brush = CBrush(RGB(128, 128, 128)); break;
    case DKGRAY_BRUSH: m_s.brush = CBrush(RGB(64, 64, 64)); break;
    case BLACK_BRUSH: m_s.brush = CBrush(RGB(0, 0, 0)); break;
    case NULL_BRUSH: m_s.brush = CBrush::Null(); break;
    case WHITE_PEN: m_s.pen = CPen(PS_SOLID, 1, RGB(255, 255, 255)); break;
    case BLACK_PEN: m_s.pen = CPen(PS_SOLID, 1, RGB(0, 0, 0)); break;
    case NULL_PEN: m_s.pen = CPen(PS_NULL, 1, RGB(0, 0, 0)); break;
    default: break;
    }
}

int CDC::GetDeviceCaps(int index) const
{
    switch (index) {
    case HORZRES: return m_target->width();
    case VERTRES: return m_target->height();
    default: return plat::DisplayDeviceCaps(index);
    }
}

// The top byte is cut off, so the stored value holds the three colour channels alone.
COLORREF CDC::SetTextColor(COLORREF c) { return std::exchange(m_s.textColor, c & 0xFFFFFF); }
COLORREF CDC::SetBkColor(COLORREF c) { return std::exchange(m_s.bkColor, c & 0xFFFFFF); }
// Whatever is not TRANSPARENT counts as OPAQUE, so later code has only two cases to tell apart.
int CDC::SetBkMode(int mode) { return std::exchange(m_s.bkMode, mode == TRANSPARENT ? TRANSPARENT : OPAQUE); }
// An operation out of range is refused with 0, which is no valid operation, and the current one
// stays.
int CDC::SetROP2(int rop)
{
    if (rop < R2_BLACK || rop > R2_WHITE)
        return 0;
    return std::exchange(m_s.rop2, rop);
}
int CDC::SetPolyFillMode(int mode) { return std::exchange(m_s.fillMode, mode == WINDING ? WINDING : ALTERNATE); }
UINT CDC::SetTextAlign(UINT align) { return std::exchange(m_s.textAlign, align); }

// The result is the depth after saving, which RestoreDC accepts as the name of this level.
int CDC::SaveDC()
{
    m_saved.push_back(m_s);
    return static_cast<int>(m_saved.size());
}

// A positive argument names a level as SaveDC returned it, a negative one counts back from the
// newest: at depth 3, -1 is level 3 and -2 is level 2. Restoring level 2 also discards level 3,
// and 0 fails. The target image, the meta clip and the touched bounds are not part of the saved
// state and stay as they are.
BOOL CDC::RestoreDC(int saved)
{
    const int depth = static_cast<int>(m_saved.size());
    const int target = saved < 0 ? depth + saved + 1 : saved;
    if (target < 1 || target > depth)
        return FALSE;
    m_s = m_saved[target - 1];
    m_saved.resize(target - 1);
    ClipChanged();
    return TRUE;
}

// ---- clipping ----

const QRegion& CDC::EffectiveClip() const
{
    const QRect whole(0, 0, m_target->width(), m_target->height());
    // The size is compared besides the flag, so the clip also follows an image that changed its
    // size behind the pointer. Callers get a reference to m_effective, whose content changes when
    // the clip is next worked out.
    if (!m_clipValid || m_effSize != whole.size()) {
        QRegion r(whole);
        if (m_hasMeta)
            r &= m_meta;
        if (m_s.hasClip)
            r &= m_s.clip;
        m_effective = r;
        m_effSize = whole.size();
        m_clipValid = true;
    }
    return m_effective;
}

static int RegionKind(const QRegion& r)
{
    if (r.isEmpty())
        return NULLREGION;
    return r.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

int CDC::SelectClipRgn(const CRgn* rgn)
{
    // No region means no clip at all, whereas an empty region is a clip that hides everything;
    // hasClip keeps the two apart.
    if (rgn) {
        m_s.hasClip = true;
        m_s.clip = rgn->Region();
    } else {
        m_s.hasClip = false;
        m_s.clip = QRegion();
    }
    ClipChanged();
    return RegionKind(EffectiveClip());
}

// Knows RGN_COPY and RGN_AND. Other modes, or RGN_AND without a region, return ERROR and leave the
// clip alone.
int CDC::ExtSelectClipRgn(const CRgn* rgn, int mode)
{
    if (mode == RGN_COPY)
        return SelectClipRgn(rgn);
    if (mode != RGN_AND || !rgn)
        return ERROR;
    // Without a clip so far the intersection is the new region itself; the image's bounds need not
    // be added here, as EffectiveClip() applies them.
    m_s.clip = m_s.hasClip ? (m_s.clip & rgn->Region()) : rgn->Region();
    m_s.hasClip = true;
    ClipChanged();
    return RegionKind(EffectiveClip());
}

int CDC::IntersectClipRect(int l, int t, int r, int b)
{
    const QRect rc = plat::ToQRect(RECT{l, t, r, b});
    m_s.clip = m_s.hasClip ? (m_s.clip & QRegion(rc)) : QRegion(rc);
    m_s.hasClip = true;
    ClipChanged();
    return RegionKind(EffectiveClip());
}

int CDC::ExcludeClipRect(int l, int t, int r, int b)
{
    const QRect rc = plat::ToQRect(RECT{l, t, r, b});
    // There must be something to cut the rectangle from, so without a clip the whole image stands
    // in for it.
    const QRegion base = m_s.hasClip ? m_s.clip : QRegion(0, 0, m_target->width(), m_target->height());
    m_s.clip = base - QRegion(rc);
    m_s.hasClip = true;
    ClipChanged();
    return RegionKind(EffectiveClip());
}

int CDC::GetClipBox(RECT* rc) const
{
    const QRegion& r = EffectiveClip();
    // An empty clip gives an all-zero rectangle. A caller interested only in the kind of region
    // may pass null.
    if (rc)
        *rc = r.isEmpty() ? RECT{} : plat::FromQRect(r.boundingRect());
    return RegionKind(r);
}

// Kept outside m_s, so neither SelectClipRgn nor RestoreDC can widen the drawing beyond this
// region.
void CDC::SetMetaClip(const QRegion& region)
{
    m_meta = region;
    m_hasMeta = true;
    ClipChanged();
}

// The effective clip lies within the image, so a visible pixel can be addressed without a further
// bounds check. Plot, SetPixel and GetPixel rely on that.
bool CDC::Visible(int x, int y) const
{
    const QRegion& r = EffectiveClip();
    if (r.rectCount() == 1)
        return r.boundingRect().contains(x, y);
    return r.contains(QPoint(x, y));
}

// Grows one box around all drawing, so two small marks in opposite corners report the whole
// picture. A null rectangle leaves the box unchanged.
void CDC::Touch(const QRect& r)
{
    m_touched = m_touched.united(r);
}

// Clears the box while returning it, so the next call reports only what was drawn in between.
QRect CDC::TakeTouchedBounds() { return std::exchange(m_touched, QRect()); }

// ---- pixel primitives ----

void CDC::Plot(int x, int y, QRgb color, int rop2)
{
    if (!Visible(x, y))
        return;
    auto* p = reinterpret_cast<QRgb*>(m_target->scanLine(y)) + x;
    *p = plat::ApplyRop2(rop2, color, *p);
    Touch(QRect(x, y, 1, 1));
}

namespace {

// The clip's part within an area as rectangles: under a clip of one
// rectangle, as a map's is, that part with no region made for it.
class ClipPart {
public:
    // Offers the visible part as a range of rectangles. With a clip of one rectangle the range is
    // m_single, and an empty intersection sets begin equal to end, so that loops over it do
    // nothing.
    ClipPart(const QRegion& clip, const QRect& area)
    {
        if (clip.rectCount() == 1) {
            m_single = clip.boundingRect() & area;
            m_begin = &m_single;
            m_end = m_single.isEmpty() ? m_begin : m_begin + 1;
        } else {
            m_part = clip & QRegion(area);
            m_begin = m_part.begin();
            m_end = m_part.end();
        }
    }
    // Copying is ruled out because m_begin may point at this object's own m_single; a copy would
    // go on pointing at the old object.
    ClipPart(const ClipPart&) = delete;
    ClipPart& operator=(const ClipPart&) = delete;
    const QRect* begin() const { return m_begin; }
    const QRect* end() const { return m_end; }
    bool empty() const { return m_begin == m_end; }

private:
    QRegion m_part;
    QRect m_single;
    const QRect* m_begin = nullptr;
    const QRect* m_end = nullptr;
};

}  // namespace

// Fills the visible part of r. Patterns are tiled from the image's origin, so adjacent fills join
// without a seam. A pattern pixel of alpha 0 shows the background colour, or leaves the target
// alone when the background mode is TRANSPARENT.
void CDC::FillArea(const QRect& r, const CBrush& brush, int rop2)
{
    if (brush.IsNull() || r.isEmpty())
        return;
    // A rectangular clip needs no region arithmetic: many small fills (scale
    // bands, swatches) are drawn under one.
    const ClipPart part(EffectiveClip(), r);
    if (part.empty())
        return;
    const QRgb solid = plat::ToQRgb(brush.Color());
    const QImage* pattern = brush.HasPattern() ? &brush.Pattern() : nullptr;
    QRect touched;
    for (const QRect& pr : part) {
        touched |= pr;
        for (int y = pr.top(); y <= pr.bottom(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(m_target->scanLine(y));
            const QRgb* prow = pattern ? reinterpret_cast<const QRgb*>(pattern->constScanLine(y % pattern->height()))
                                       : nullptr;
            // One colour and a plain copy depend neither on the column nor on the old pixel, so
            // the row is filled at once. right() is the last column inside, hence the + 1.
            if (!prow && rop2 == R2_COPYPEN) {
                std::fill(row + pr.left(), row + pr.right() + 1, solid);
                continue;
            }
            for (int x = pr.left(); x <= pr.right(); ++x) {
                QRgb c = prow ? prow[x % pattern->width()] : solid;
                if (qAlpha(c) == 0) {
                    if (m_s.bkMode == TRANSPARENT)
                        continue;
                    c = plat::ToQRgb(m_s.bkColor);
                }
                row[x] = plat::ApplyRop2(rop2, c, row[x]);
            }
        }
    }
    Touch(touched);
}

// Runs draw on a black image the size of bounds. The painter is shifted, so draw uses target
// coordinates: with bounds starting at (100, 50), a point at (103, 52) lands on mask pixel (3, 2).
// Antialiasing is off, so a pixel painted white is either wholly covered or not at all.
template <class Draw>
QImage CDC::Coverage(const QRect& bounds, Draw&& draw) const
{
    QImage cov(bounds.size(), QImage::Format_RGB32);
    cov.fill(Qt::black);
    QPainter p(&cov);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.translate(-bounds.left(), -bounds.top());
    draw(p);
    // The painter must be finished with the image before it is returned.
    p.end();
    return cov;
}

// Lays a colour or a brush through a mask whose top left corner sits at origin. A mask pixel
// counts from 128 upwards, read from the byte of a gray mask or from the red channel of an RGB32
// one, as Coverage makes it. With a pattern brush the pattern replaces color. Each covered pixel
// is combined once, however often the shape was painted over it in the mask.
void CDC::ApplyCoverage(const QImage& coverage, const QPoint& origin, QRgb color, const CBrush* brush, int rop2)
{
    const QRect bounds(origin, coverage.size());
    const QRegion part = EffectiveClip() & QRegion(bounds);
    if (part.isEmpty())
        return;
    const QImage* pattern = brush && brush->HasPattern() ? &brush->Pattern() : nullptr;
    const bool gray = coverage.format() == QImage::Format_Grayscale8;
    for (const QRect& pr : part) {
        for (int y = pr.top(); y <= pr.bottom(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(m_target->scanLine(y));
            const uchar* cline = coverage.constScanLine(y - origin.y());
            const QRgb* prow =
                pattern ? reinterpret_cast<const QRgb*>(pattern->constScanLine(y % pattern->height())) : nullptr;
            for (int x = pr.left(); x <= pr.right(); ++x) {
                const int cx = x - origin.x();
                if ((gray ? cline[cx] : qRed(reinterpret_cast<const QRgb*>(cline)[cx])) < 128)
                    continue;
                QRgb c = prow ? prow[x % pattern->width()] : color;
                if (qAlpha(c) == 0) {
                    if (m_s.bkMode == TRANSPARENT)
                        continue;
                    c = plat::ToQRgb(m_s.bkColor);
                }
                row[x] = plat::ApplyRop2(rop2, c, row[x]);
            }
        }
    }
    Touch(part.boundingRect());
}

// Replaces each channel of the masked pixels by its entry in a table. The tables are indexed by a
// whole channel value, so each needs 256 entries. A mask that is not 8-bit gray, or a missing
// table, makes the call do nothing.
void CDC::MapChannels(const QImage& mask, const QPoint& origin, const BYTE* red, const BYTE* green,
                      const BYTE* blue)
{
    if (mask.format() != QImage::Format_Grayscale8 || !red || !green || !blue)
        return;
    const QRegion part = EffectiveClip() & QRegion(QRect(origin, mask.size()));
    if (part.isEmpty())
        return;
    for (const QRect& pr : part) {
        for (int y = pr.top(); y <= pr.bottom(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(m_target->scanLine(y));
            const uchar* mline = mask.constScanLine(y - origin.y());
            for (int x = pr.left(); x <= pr.right(); ++x) {
                if (mline[x - origin.x()] < 128)
                    continue;
                const QRgb p = row[x];
                row[x] = qRgb(red[qRed(p)], green[qGreen(p)], blue[qBlue(p)]);
            }
        }
    }
    Touch(part.boundingRect());
}

void CDC::MapChannelsInPolygons(const QRect& area, const POINT* points, const INT* counts, int polygons,
                                const BYTE* red, const BYTE* green, const BYTE* blue)
{
    // Checked before the polygons are turned into runs, so a call that cannot draw skips that
    // work.
    if (!red || !green || !blue || area.isEmpty())
        return;
    MapChannelsInRuns(area, plat::PolygonRuns(points, counts, polygons, false, area), red, green, blue);
}

namespace {

// fn(row, x0, x1) for each run's part inside the rectangle, where that
// part is not empty.
template <class Fn>
void ForEachRunInRect(const QRect& r, const plat::PixelRuns& runs, Fn&& fn)
{
    for (const plat::PixelRun& run : runs) {
        if (run.y < r.top() || run.y > r.bottom())
            continue;
        // A run's x1 is one past its end while right() is the last column inside. A run from 2 to
        // 9 in a rectangle of columns 4 to 6 becomes x0 = 4 and x1 = 7.
        const int x0 = std::max(run.x0, r.left());
        const int x1 = std::min(run.x1, r.right() + 1);
        if (x0 < x1)
            fn(run.y, x0, x1);
    }
}

// The same for each rectangle of the clip.
template <class Rects, class Fn>
void ForEachRunInClip(const Rects& clip, const plat::PixelRuns& runs, Fn&& fn)
{
    for (const QRect& r : clip)
        ForEachRunInRect(r, runs, fn);
}

}  // namespace

// Hands fn a pointer to the first pixel and a length for each visible piece of a run. The touched
// box is the clip's whole part in area, so it can be larger than the pixels the runs reach.
template <class Fn>
void CDC::ForEachVisibleRun(const QRect& area, const plat::PixelRuns& runs, Fn&& fn)
{
    if (area.isEmpty())
        return;
    // bits() first gives the image its own pixels if they are shared, as after SharePicture, so it
    // has to come before row addresses are formed.
    uchar* bits = m_target->bits();
    const qsizetype bpl = m_target->bytesPerLine();
    auto row = [&](int y, int x0, int x1) { fn(reinterpret_cast<QRgb*>(bits + y * bpl) + x0, x1 - x0); };
    const ClipPart part(EffectiveClip(), area);
    if (part.empty())
        return;
    // Each pixel is visited once: runs do not overlap, nor do the clip's
    // rectangles.
    QRect bounds;
    for (const QRect& r : part) {
        ForEachRunInRect(r, runs, row);
        bounds |= r;
    }
    Touch(bounds);
}

// Does for runs what MapChannels does for a mask, with the same need for tables of 256 entries.
void CDC::MapChannelsInRuns(const QRect& area, const plat::PixelRuns& runs, const BYTE* red, const BYTE* green,
                            const BYTE* blue)
{
    if (!red || !green || !blue)
        return;
    ForEachVisibleRun(area, runs, [&](QRgb* row, int n) {
        for (int x = 0; x < n; ++x) {
            const QRgb p = row[x];
            row[x] = qRgb(red[qRed(p)], green[qGreen(p)], blue[qBlue(p)]);
        }
    });
}

namespace {

// Multiplies n pixels by a colour in place. With SSE2 a run of 11 takes two steps of four, and the
// last three go through the same lanes further down.
void MultiplyRow(QRgb* p, int n, uint32_t r, uint32_t g, uint32_t b)
{
    int x = 0;
#if defined(__SSE2__)
    const plat::MultiplyLanes lanes(r, g, b);
    const __m128i zero = _mm_setzero_si128();
    for (; x + 4 <= n; x += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + x),
                         lanes.Four(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + x))));
    // The last one to three (most runs of a small shape's rows end so, and
    // many are no longer) in the lanes too, read and written one by one.
    const int rest = n - x;
    if (rest > 0) {
        QRgb* const q = p + x;
        // Loads only pixels of the run: four at once would reach past its end, and at the end of
        // the last row past the image. The two unpacks put them in order as first, second, third
        // and zero, and the results of unused lanes are not written back.
        const __m128i first = _mm_cvtsi32_si128(static_cast<int>(q[0]));
        const __m128i second = rest > 1 ? _mm_cvtsi32_si128(static_cast<int>(q[1])) : zero;
        const __m128i third = rest > 2 ? _mm_cvtsi32_si128(static_cast<int>(q[2])) : zero;
        const __m128i out = lanes.Four(_mm_unpacklo_epi64(_mm_unpacklo_epi32(first, second), third));
        q[0] = static_cast<QRgb>(_mm_cvtsi128_si32(out));
        if (rest > 1)
            q[1] = static_cast<QRgb>(_mm_cvtsi128_si32(_mm_shuffle_epi32(out, 1)));
        if (rest > 2)
            q[2] = static_cast<QRgb>(_mm_cvtsi128_si32(_mm_shuffle_epi32(out, 2)));
        return;
    }
#endif
    // Does the whole run where there is no SSE2; otherwise it is reached only when nothing is left
    // over.
    for (; x < n; ++x) {
        const QRgb v = p[x];
        p[x] = plat::MultiplyPixel(v, r, g, b);
    }
}

}  // namespace

// Multiplying twice darkens twice, so the runs must not overlap if each pixel is to be tinted
// once.
void CDC::MultiplyInRuns(const QRect& area, const plat::PixelRuns& runs, COLORREF colour)
{
    const uint32_t r = GetRValue(colour), g = GetGValue(colour), b = GetBValue(colour);
    ForEachVisibleRun(area, runs, [&](QRgb* row, int n) { MultiplyRow(row, n, r, g, b); });
}

void CDC::SetPixelRuns(const plat::PixelRuns& runs, COLORREF colour)
{
    // The box returned covers just the pixels set, and it is null when no run reaches the clip;
    // then nothing is marked as touched.
    const QRect set = FillRunsInClip(runs, plat::ToQRgb(colour));
    if (!set.isNull())
        Touch(set);
}

void CDC::SetPixelRunsIn(const QRect& area, const plat::PixelRuns& runs, COLORREF colour)
{
    if (area.isEmpty())
        return;
    // Cutting the clip to area first keeps pixels outside it unchanged, even where the runs reach
    // further.
    const ClipPart part(EffectiveClip(), area);
    const QRect set = FillRunsIn(part, runs, plat::ToQRgb(colour));
    if (!set.isNull())
        Touch(set);
}

// Asks the processor to load the visible pixels of area ahead of drawing. It changes no pixel and
// can be left out without altering the picture.
void CDC::PrefetchPixels(const QRect& area) const
{
    // A region of a world map spans a few dozen lines of pixels.
    constexpr qsizetype kMostLines = 256;
    const QRect reach = EffectiveClip().boundingRect() & area;
    if (reach.isEmpty())
        return;
    // Estimates the 64-byte cache lines needed, with two more a row for its partly used ends. An
    // area 100 wide and 20 high counts (6 + 2) * 20 = 160 and is loaded; at 40 high it counts 320
    // and is skipped.
    if ((qsizetype(reach.width()) * 4 / 64 + 2) * reach.height() > kMostLines)
        return;
    const uchar* const bits = m_target->constBits();
    const qsizetype bpl = m_target->bytesPerLine();
    for (int y = reach.top(); y <= reach.bottom(); ++y) {
        const uintptr_t row = reinterpret_cast<uintptr_t>(bits + y * bpl);
        // Address of the last byte of the last pixel. The loop starts at the 64-byte boundary at
        // or before the first pixel, so each cache line of the row is asked for once.
        const uintptr_t end = row + 4 * uintptr_t(reach.right()) + 3;
        for (uintptr_t at = (row + 4 * uintptr_t(reach.left())) & ~uintptr_t{63}; at <= end; at += 64)
            __builtin_prefetch(reinterpret_cast<const void*>(at), 1);
    }
}

// Tints the inside runs of a shape and then sets its outline runs, if an outline colour is given.
// Runs are pairs of columns counted from spans.Left(), the second one past the end. In each row
// the outline comes after the tint, so where they overlap its colour stays pure.
void CDC::MultiplyAndSetRows(const QRect& area, const plat::RowSpansView& spans, COLORREF tint, const COLORREF* outline)
{
    if (area.isEmpty())
        return;
    const uint32_t r = GetRValue(tint), g = GetGValue(tint), b = GetBValue(tint);
    const QRgb set = outline ? plat::ToQRgb(*outline) : 0;
    const int left = spans.Left();
    const QRegion& clip = EffectiveClip();
    const QRect reach = clip.boundingRect() & area;
    if (reach.isEmpty())
        return;
    uchar* const bits = m_target->bits();
    const qsizetype bpl = m_target->bytesPerLine();
    // Every row's pixels are asked for before the first is worked on: a
    // shape's rows lie a picture's line apart, and taken in turn each row
    // would wait for memory alone.
    spans.ForEachRow(reach.top(), reach.bottom(),
                     [&](int y, const uint16_t* in, int ins, const uint16_t* out, int outs) {
                         const uintptr_t line = reinterpret_cast<uintptr_t>(bits + y * bpl);
                         auto ask = [&](const uint16_t* runs, int count) {
                             for (int i = 0; i < 2 * count; ++i) {
                                 // Odd entries are run ends, one past the last pixel, so one is
                                 // taken off: with left = 100 a run from 5 to 9 asks for columns
                                 // 105 and 108. The clamp keeps the address within the visible
                                 // part of the row.
                                 const int x = std::clamp(left + runs[i] - (i & 1), reach.left(), reach.right());
                                 __builtin_prefetch(reinterpret_cast<const void*>(line + 4 * uintptr_t(x)), 1);
                             }
                         };
                         ask(in, ins);
                         if (outline)
                             ask(out, outs);
                     });
    QRect touched;
    // Each pixel lies in one rectangle of the clip, and rows do not share
    // pixels: row by row, each gets what the two passes over all runs
    // would give it, in their order.
    for (const QRect& c : clip) {
        const QRect part = c & area;
        if (part.isEmpty())
            continue;
        touched |= part;
        const int from = part.left();
        const int to = part.right() + 1;
        spans.ForEachRow(part.top(), part.bottom(),
                         [&](int y, const uint16_t* in, int ins, const uint16_t* out, int outs) {
                             QRgb* line = reinterpret_cast<QRgb*>(bits + y * bpl);
                             for (int i = 0; i < ins; ++i) {
                                 // The clip may cut a run at both ends, and a run outside this
                                 // rectangle ends up with x0 >= x1 and is skipped.
                                 const int x0 = std::max(left + in[2 * i], from);
                                 const int x1 = std::min(left + in[2 * i + 1], to);
                                 if (x0 < x1)
                                     MultiplyRow(line + x0, x1 - x0, r, g, b);
                             }
                             if (!outline)
                                 return;
                             for (int i = 0; i < outs; ++i) {
                                 const int x0 = std::max(left + out[2 * i], from);
                                 const int x1 = std::min(left + out[2 * i + 1], to);
                                 if (x0 < x1)
                                     std::fill(line + x0, line + x1, set);
                             }
                         });
    }
    // The outline's pixels lie within the parts the multiply touches.
    if (!touched.isNull())
        Touch(touched);
}

QRect CDC::FillRunsInClip(const plat::PixelRuns& runs, QRgb color) { return FillRunsIn(EffectiveClip(), runs, color); }

// Fills the runs and returns the box around the pixels written, leaving the call of Touch to the
// caller. Rects is a QRegion or a ClipPart, both of which offer begin() and end() over rectangles.
template <class Rects>
QRect CDC::FillRunsIn(const Rects& clip, const plat::PixelRuns& runs, QRgb color)
{
    if (clip.begin() == clip.end() || runs.empty())
        return QRect();
    uchar* bits = m_target->bits();
    const qsizetype bpl = m_target->bytesPerLine();
    // The limits start the wrong way round, so minX still above maxX after the loop tells that no
    // pixel was written.
    int minX = INT32_MAX, minY = INT32_MAX, maxX = INT32_MIN, maxY = INT32_MIN;
    ForEachRunInClip(clip, runs, [&](int y, int x0, int x1) {
        QRgb* p = reinterpret_cast<QRgb*>(bits + y * bpl);
        std::fill(p + x0, p + x1, color);
        minX = std::min(minX, x0);
        maxX = std::max(maxX, x1 - 1);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    });
    return minX <= maxX ? QRect(QPoint(minX, minY), QPoint(maxX, maxY)) : QRect();
}

// ---- lines ----

POINT CDC::MoveTo(int x, int y)
{
    POINT old = m_s.pos;
    m_s.pos = POINT{x, y};
    // A dash pattern starts afresh at the new position. LineTo does not reset the step, so the
    // pattern runs on across lines joined to each other.
    m_s.styleStep = 0;
    return old;
}

void CDC::ThinSegment(int x1, int y1, int x2, int y2)
{
    const POINT ends[2] = {POINT{x1, y1}, POINT{x2, y2}};
    ThinSegments(ends, 2, false);
}

// Draws joined lines one pixel thick with the current pen colour, style and operation. A segment
// leaves out its end point, which the next one draws as its start, so a joint is not combined
// twice under an operation such as XOR. A closed figure has one segment more, from the last point
// back to the first.
void CDC::ThinSegments(const POINT* points, int count, bool closed)
{
    const int segments = closed ? count : count - 1;
    if (!points || segments <= 0)
        return;
    auto stepsOf = [](const POINT& a, const POINT& b) {
        // The longer of the two distances is the number of pixels walked: (0, 0) to (7, 3) takes 7
        // steps. In 64 bits, as the difference of two 32-bit coordinates may not fit in 32.
        return std::max(std::llabs(static_cast<int64_t>(b.x) - a.x), std::llabs(static_cast<int64_t>(b.y) - a.y));
    };
    const QRegion& clip = EffectiveClip();
    if (clip.isEmpty()) {
        // The pattern's step moves on though nothing is visible, so later lines get the same
        // dashes whatever the clip was.
        for (int i = 0; i < segments; ++i)
            m_s.styleStep += stepsOf(points[i], points[(i + 1) % count]);
        return;
    }
    // The clip and the target are the same for every segment of the run.
    const QRect box = clip.boundingRect();
    const bool simple = clip.rectCount() == 1;
    const QRgb color = plat::ToQRgb(m_s.pen.Color());
    const int style = m_s.pen.Style();
    const int rop2 = m_s.rop2;
    uchar* bits = m_target->bits();
    const qsizetype bpl = m_target->bytesPerLine();
    int minX = INT32_MAX, minY = INT32_MAX, maxX = INT32_MIN, maxY = INT32_MIN;
    for (int k = 0; k < segments; ++k) {
        const POINT& a = points[k];
        const POINT& b = points[(k + 1) % count];
        const int64_t phase = m_s.styleStep;
        m_s.styleStep = phase + stepsOf(a, b);
        // A solid row or column in a rectangular clip is a plain run of
        // pixels: the grid and frame lines of the map are mostly these.
        if (simple && style == PS_SOLID && rop2 == R2_COPYPEN && (a.x == b.x || a.y == b.y) &&
            (a.x != b.x || a.y != b.y)) {
            // The walk's pixels without its end point, then clipped.
            const bool row = a.y == b.y;
            const int64_t from = row ? a.x : a.y, to = row ? b.x : b.y;
            // lo and hi are both inside the run: from 2 to 6 gives 2 to 5, and from 6 to 2 gives 3
            // to 6, so the end point stays out in both directions.
            int64_t lo = from < to ? from : to + 1, hi = from < to ? to - 1 : from;
            const int fixed = row ? a.y : a.x;
            const bool inside = row ? (fixed >= box.top() && fixed <= box.bottom())
                                    : (fixed >= box.left() && fixed <= box.right());
            lo = std::max<int64_t>(lo, row ? box.left() : box.top());
            hi = std::min<int64_t>(hi, row ? box.right() : box.bottom());
            if (!inside || lo > hi)
                continue;
            if (row) {
                QRgb* p = reinterpret_cast<QRgb*>(bits + fixed * bpl);
                std::fill(p + lo, p + hi + 1, color);
                minX = std::min<int>(minX, static_cast<int>(lo));
                maxX = std::max<int>(maxX, static_cast<int>(hi));
                minY = std::min(minY, fixed);
                maxY = std::max(maxY, fixed);
            } else {
                for (int64_t y = lo; y <= hi; ++y)
                    *(reinterpret_cast<QRgb*>(bits + y * bpl) + fixed) = color;
                minX = std::min(minX, fixed);
                maxX = std::max(maxX, fixed);
                minY = std::min<int>(minY, static_cast<int>(lo));
                maxY = std::max<int>(maxY, static_cast<int>(hi));
            }
            continue;
        }
        plat::LineDDAClipped(a.x, a.y, b.x, b.y, box.left(), box.top(), box.right(), box.bottom(),
                             [&](int x, int y, int64_t i) {
                                 // Dots are 3 pixels on and 3 off, dashes 18 on and 6 off. phase
                                 // carries the count over from earlier segments: after a dotted
                                 // one of 7 steps the next begins at 7 % 6 = 1.
                                 const int64_t s = phase + i;
                                 if (style == PS_DOT && (s % 6) >= 3)
                                     return;
                                 if (style == PS_DASH && (s % 24) >= 18)
                                     return;
                                 // The pixel's address is formed without another check, so nothing
                                 // outside the box may get past this point.
                                 if (x < box.left() || x > box.right() || y < box.top() || y > box.bottom())
                                     return;
                                 // With several rectangles in the clip the box also holds hidden
                                 // pixels, so each one is looked up in the region.
                                 if (!simple && !clip.contains(QPoint(x, y)))
                                     return;
                                 QRgb* p = reinterpret_cast<QRgb*>(bits + y * bpl) + x;
                                 *p = rop2 == R2_COPYPEN ? color : plat::ApplyRop2(rop2, color, *p);
                                 minX = std::min(minX, x);
                                 maxX = std::max(maxX, x);
                                 minY = std::min(minY, y);
                                 maxY = std::max(maxY, y);
                             });
    }
    // Only pixels really written widened the limits, so a line that is clipped away reports
    // nothing.
    if (minX <= maxX)
        Touch(QRect(QPoint(minX, minY), QPoint(maxX, maxY)));
}

// Draws a pen wider than one pixel as a single path with round ends and joins, always solid
// whatever the pen's style. The path goes into a mask first, so a pixel where the line crosses
// itself is combined with the target once.
void CDC::WidePolyline(const POINT* points, int count, bool closed)
{
    const int w = m_s.pen.Width();
    QPainterPath path;
    for (int i = 0; i < count; ++i) {
        // Half a pixel is added because a whole number names a pixel's corner for the painter, and
        // the line should run through its centre.
        const QPointF p(points[i].x + 0.5, points[i].y + 0.5);
        if (i == 0)
            path.moveTo(p);
        else
            path.lineTo(p);
    }
    // The pen reaches half its width beyond the points, so a margin of w + 1 holds it with its
    // round ends.
    QRect bounds = PointBounds(points, count, w + 1);
    if (closed)
        path.closeSubpath();
    // Limits the mask to what can be seen; a line far longer than the picture needs no larger
    // image.
    bounds &= EffectiveClip().boundingRect();
    if (bounds.isEmpty())
        return;
    QPen pen(Qt::white, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    const QImage cov = Coverage(bounds, [&](QPainter& p) {
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    });
    ApplyCoverage(cov, bounds.topLeft(), plat::ToQRgb(m_s.pen.Color()), nullptr, m_s.rop2);
}

BOOL CDC::LineTo(int x, int y)
{
    const POINT from = m_s.pos;
    // The position moves on before the pen is looked at, so a null pen still leads the next line
    // to start here.
    m_s.pos = POINT{x, y};
    if (m_s.pen.IsNull())
        return TRUE;
    if (m_s.pen.Width() <= 1) {
        ThinSegment(from.x, from.y, x, y);
    } else {
        const POINT pts[2] = {from, POINT{x, y}};
        WidePolyline(pts, 2, false);
    }
    return TRUE;
}

BOOL CDC::Polyline(const POINT* points, int count)
{
    if (!points || count < 2)
        return FALSE;
    if (m_s.pen.IsNull())
        return TRUE;
    if (m_s.pen.Width() > 1) {
        WidePolyline(points, count, false);
        return TRUE;
    }
    // Unlike LineTo, this leaves the current position and pattern step as they were, and the
    // pattern begins at 0 for each call.
    const POINT saved = m_s.pos;
    const int64_t savedStep = m_s.styleStep;
    m_s.styleStep = 0;
    ThinSegments(points, count, false);
    m_s.pos = saved;
    m_s.styleStep = savedStep;
    return TRUE;
}

// ---- areas ----

void CDC::FillRect(const RECT& rc, const CBrush& brush) { FillArea(plat::ToQRect(rc), brush, R2_COPYPEN); }

void CDC::FillSolidRect(const RECT& rc, COLORREF color) { FillArea(plat::ToQRect(rc), CBrush(color), R2_COPYPEN); }

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF color)
{
    FillSolidRect(RECT{x, y, x + cx, y + cy}, color);
}

// Draws a frame one pixel thick just inside the rectangle, with the brush and not the pen.
void CDC::FrameRect(const RECT& rc, const CBrush& brush)
{
    const QRect r = plat::ToQRect(rc);
    if (r.isEmpty())
        return;
    FillArea(QRect(r.left(), r.top(), r.width(), 1), brush, R2_COPYPEN);
    FillArea(QRect(r.left(), r.bottom(), r.width(), 1), brush, R2_COPYPEN);
    // The sides leave out the corners that the top and bottom rows have filled. For a height of 1
    // or 2 nothing is left of them, and FillArea skips the empty rectangle.
    FillArea(QRect(r.left(), r.top() + 1, 1, r.height() - 2), brush, R2_COPYPEN);
    FillArea(QRect(r.right(), r.top() + 1, 1, r.height() - 2), brush, R2_COPYPEN);
}

// Dots the rectangle's edge by XOR with white, so drawing the same rectangle a second time
// restores the picture. Which pixels are dotted depends on x + y being even in target coordinates,
// not on the rectangle's corner.
void CDC::DrawFocusRect(const RECT& rc)
{
    const QRect r = plat::ToQRect(rc);
    if (r.isEmpty())
        return;
    const QRgb white = qRgb(255, 255, 255);
    // Every other pixel of the ring, each visited once.
    auto dot = [&](int x, int y) {
        if (((x + y) & 1) == 0)
            Plot(x, y, white, R2_XORPEN);
    };
    // The loops below run only over the clip's box, so a huge rectangle costs no more than the
    // visible part.
    const QRect box = EffectiveClip().boundingRect();
    if (box.isEmpty())
        return;
    for (int x = std::max(r.left(), box.left()); x <= std::min(r.right(), box.right()); ++x) {
        dot(x, r.top());
        // In a rectangle one row high both edges are the same row, and a second XOR would wipe out
        // the first. The columns are guarded the same way below.
        if (r.bottom() != r.top())
            dot(x, r.bottom());
    }
    for (int y = std::max(r.top() + 1, box.top()); y < std::min(r.bottom(), box.bottom() + 1); ++y) {
        dot(r.left(), y);
        if (r.right() != r.left())
            dot(r.right(), y);
    }
}

// Fills the inside with the brush and draws the border within the given edges. The current
// position and the pattern step are the same afterwards.
BOOL CDC::Rectangle(int l, int t, int r, int b)
{
    const QRect rc = Normalized(l, t, r, b);
    if (rc.isEmpty())
        return TRUE;
    if (m_s.pen.IsNull()) {
        // Without a pen the figure is one pixel smaller at the right and at the bottom, as in GDI:
        // columns 0 to 9 are filled from 0 to 8.
        FillArea(rc.adjusted(0, 0, -1, -1), m_s.brush, m_s.rop2);
        return TRUE;
    }
    // The border is limited to half the shorter side, rounded up: a pen of 10 in a rectangle of 20
    // x 7 gives w = 4, and the border covers it all.
    const int w = std::min({m_s.pen.Width(), (rc.width() + 1) / 2, (rc.height() + 1) / 2});
    FillArea(rc.adjusted(w, w, -w, -w), m_s.brush, m_s.rop2);
    if (w <= 1) {
        const POINT savedPos = m_s.pos;
        const int64_t savedStep = m_s.styleStep;
        const int x0 = rc.left(), y0 = rc.top(), x1 = rc.right(), y1 = rc.bottom();
        if (x0 == x1 || y0 == y1) {
            // One pixel thick: the ring degenerates to a filled bar.
            FillArea(rc, CBrush(m_s.pen.Color()), m_s.rop2);
        } else {
            m_s.styleStep = 0;
            // Each side leaves its last corner to the next, so the four draw every pixel of the
            // ring once and the dashes run on round the corners.
            ThinSegment(x0, y0, x1, y0);
            ThinSegment(x1, y0, x1, y1);
            ThinSegment(x1, y1, x0, y1);
            ThinSegment(x0, y1, x0, y0);
        }
        m_s.pos = savedPos;
        m_s.styleStep = savedStep;
        return TRUE;
    }
    // A wide pen lies inside the rectangle.
    const CBrush penBrush(m_s.pen.Color());
    FillArea(QRect(rc.left(), rc.top(), rc.width(), w), penBrush, m_s.rop2);
    FillArea(QRect(rc.left(), rc.bottom() - w + 1, rc.width(), w), penBrush, m_s.rop2);
    // The side bars stand between the top and bottom bars and do not repeat the corners.
    FillArea(QRect(rc.left(), rc.top() + w, w, rc.height() - 2 * w), penBrush, m_s.rop2);
    FillArea(QRect(rc.right() - w + 1, rc.top() + w, w, rc.height() - 2 * w), penBrush, m_s.rop2);
    return TRUE;
}

namespace {

// Pixel centres inside the ellipse that fits [l, r) x [t, b).
struct EllipseShape {
    double cx, cy, a, b;
    EllipseShape(const QRect& r)
        : cx(r.left() + r.width() / 2.0),
          cy(r.top() + r.height() / 2.0),
          a(r.width() / 2.0),
          b(r.height() / 2.0)
    {
    }
    // Tests the pixel's centre against the ellipse's equation. In a box 4 wide from column 0, cx
    // and a are 2, so column 0 gives u = (0.5 - 2) / 2 = -0.75.
    bool Inside(int x, int y) const
    {
        // The inner ellipse of a thick pen can shrink to nothing or below; then no pixel is inside
        // it, and the division by zero is avoided.
        if (a <= 0 || b <= 0)
            return false;
        const double u = (x + 0.5 - cx) / a;
        const double v = (y + 0.5 - cy) / b;
        return u * u + v * v <= 1.0;
    }
};

}  // namespace

// Sorts the visible pixels into two masks, one for the inside and one for the border, and applies
// each with its own colour. A pixel goes into at most one mask, so brush and pen are not both
// combined with it.
BOOL CDC::Ellipse(int l, int t, int r, int b)
{
    const QRect rc = Normalized(l, t, r, b);
    if (rc.isEmpty())
        return TRUE;
    // Only the visible part gets masks, while the shape itself is still computed from the whole
    // rectangle, so clipping does not change its outline.
    const QRect box = rc & EffectiveClip().boundingRect();
    if (box.isEmpty())
        return TRUE;
    const EllipseShape outer(rc);
    const bool pen = !m_s.pen.IsNull();
    const int w = m_s.pen.Width();
    const EllipseShape inner(rc.adjusted(w, w, -w, -w));
    QImage fill(box.size(), QImage::Format_Grayscale8);
    QImage ring(box.size(), QImage::Format_Grayscale8);
    fill.fill(0);
    ring.fill(0);
    const uchar on = 255;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        uchar* frow = fill.scanLine(y - box.top());
        uchar* rrow = ring.scanLine(y - box.top());
        for (int x = box.left(); x <= box.right(); ++x) {
            if (!outer.Inside(x, y))
                continue;
            bool edge;
            // A thin border consists of the pixels with at least one of their four neighbours
            // outside. A wider one is what lies outside the ellipse shrunk by the pen's width on
            // each side.
            if (w <= 1)
                edge = !outer.Inside(x - 1, y) || !outer.Inside(x + 1, y) || !outer.Inside(x, y - 1) ||
                       !outer.Inside(x, y + 1);
            else
                edge = !inner.Inside(x, y);
            // Without a pen the edge pixels go to the fill, so the brush covers the whole ellipse.
            if (pen && edge)
                rrow[x - box.left()] = on;
            else
                frow[x - box.left()] = on;
        }
    }
    if (!m_s.brush.IsNull())
        ApplyCoverage(fill, box.topLeft(), plat::ToQRgb(m_s.brush.Color()), &m_s.brush, m_s.rop2);
    if (pen)
        ApplyCoverage(ring, box.topLeft(), plat::ToQRgb(m_s.pen.Color()), nullptr, m_s.rop2);
    return TRUE;
}

void CDC::FillPolygons(const POINT* points, const INT* counts, int polygons)
{
    if (m_s.brush.IsNull())
        return;
    int total = 0;
    // points holds the polygons one after another without gaps, so the sum of the counts is the
    // number of points to measure.
    for (int p = 0; p < polygons; ++p)
        total += counts[p];
    // The mask is cut to the visible box; its top left corner is passed on so that the polygon's
    // coordinates can be related to mask pixels.
    const QRect bounds = PointBounds(points, total, 1) & EffectiveClip().boundingRect();
    if (bounds.isEmpty())
        return;
    QImage cov(bounds.size(), QImage::Format_Grayscale8);
    cov.fill(0);
    // All polygons go into one mask, so where they overlap the fill mode decides, and the brush is
    // applied once.
    plat::FillPolygonMask(cov, bounds.topLeft(), points, counts, polygons, m_s.fillMode == WINDING);
    ApplyCoverage(cov, bounds.topLeft(), plat::ToQRgb(m_s.brush.Color()), &m_s.brush, m_s.rop2);
}

BOOL CDC::Polygon(const POINT* points, int count)
{
    if (!points || count < 2)
        return FALSE;
    const INT counts[1] = {count};
    return PolyPolygon(points, counts, 1);
}

// Fills all polygons together, then outlines them one by one on top. Null arrays, no polygons, or
// a polygon of fewer than two points fail the call before anything is drawn.
BOOL CDC::PolyPolygon(const POINT* points, const INT* counts, int polygons)
{
    if (!points || !counts || polygons <= 0)
        return FALSE;
    for (int p = 0; p < polygons; ++p)
        if (counts[p] < 2)
            return FALSE;
    FillPolygons(points, counts, polygons);
    if (m_s.pen.IsNull())
        return TRUE;
    int k = 0;
    for (int p = 0; p < polygons; ++p) {
        const POINT* pts = points + k;
        const int n = counts[p];
        if (m_s.pen.Width() > 1) {
            WidePolyline(pts, n, true);
        } else {
            // Each outline begins its dashes at 0, and the step that belongs to the current
            // position is put back afterwards.
            const int64_t savedStep = m_s.styleStep;
            m_s.styleStep = 0;
            ThinSegments(pts, n, true);
            m_s.styleStep = savedStep;
        }
        // Moves on to the next polygon's first point: with counts 4 and 3, the second starts at
        // point 4.
        k += n;
    }
    return TRUE;
}

BOOL CDC::FrameRgn(const CRgn& rgn, const CBrush& brush, int w, int h)
{
    const QRegion& r = rgn.Region();
    // A frame at least one pixel thick; the upper bound keeps the shifts below small.
    w = std::max(1, std::min(w, 1 << 14));
    h = std::max(1, std::min(h, 1 << 14));
    // A pixel is inner when the pixels w to its left and right and h above and below also belong
    // to the region. For a square of columns 0 to 9 with w = 2 that leaves 2 to 7, and the rest is
    // the frame.
    const QRegion inner = r & r.translated(w, 0) & r.translated(-w, 0) & r.translated(0, h) & r.translated(0, -h);
    for (const QRect& part : r - inner)
        FillArea(part, brush, R2_COPYPEN);
    return TRUE;
}

BOOL CDC::DrawIcon(int x, int y, const QIcon& icon, int cx, int cy)
{
    if (icon.isNull() || cx <= 0 || cy <= 0)
        return FALSE;
    const QRegion& clip = EffectiveClip();
    const QRect target(plat::ClampCoord(x), plat::ClampCoord(y), std::min(cx, 4096), std::min(cy, 4096));
    // An icon wholly outside the clip counts as drawn, and no picture is made for it.
    if (!clip.intersects(target))
        return TRUE;
    // An icon may supply a smaller pixmap than asked for, so the picture is scaled to the exact
    // size.
    const QImage picture = icon.pixmap(target.size()).toImage().scaled(target.size());
    QPainter p(m_target);
    if (clip != QRegion(m_target->rect()))
        p.setClipRegion(clip);
    p.drawImage(target.topLeft(), picture);
    p.end();
    // The painter was held to the clip, so only the part within the clip's box is reported.
    Touch(target & clip.boundingRect());
    return TRUE;
}

// ---- pixels ----

COLORREF CDC::SetPixel(int x, int y, COLORREF color)
{
    // Tells the caller that the pixel lies outside the clip and was not drawn.
    if (!Visible(x, y))
        return CLR_INVALID;
    Plot(x, y, plat::ToQRgb(color), R2_COPYPEN);
    return color & 0xFFFFFF;
}

// SetPixel returns a drawn colour without its top byte, so it cannot be mistaken for CLR_INVALID,
// not even white.
BOOL CDC::SetPixelV(int x, int y, COLORREF color) { return SetPixel(x, y, color) != CLR_INVALID ? TRUE : FALSE; }

COLORREF CDC::GetPixel(int x, int y) const
{
    // Reading obeys the clip as well: a pixel that exists in the image but is clipped away gives
    // CLR_INVALID.
    if (!Visible(x, y))
        return CLR_INVALID;
    return plat::FromQRgb(m_target->pixel(x, y));
}
