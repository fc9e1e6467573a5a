/*
 * Handles placing, hit testing, dragging and edit feedback for a cubic curve, and leaves the shape
 * laid along it to the derived class's FlattenCurve, HitBody and Reshape. The degrees in
 * m_GeoPoints are the lasting position, and m_ClientPoints are the pixels projected from them.
 * PlaceClick fills both, and the fourth point sets GOF_COMPLETE. After that, a press in design
 * mode copies the pixels to m_DragPoints, mouse moves shift that copy under XOR feedback, and the
 * release converts it back to degrees. The placing and dragging bits of m_dwFlags decide which
 * path a mouse message takes.
 */
#include "mapengine/objects/BezierObject.h"

#include <algorithm>
#include <cstdlib>

#include "mapengine/MapView.h"
#include "platform/base/winmath.h"
#include "platform/ui/gdi/convert.h"
#include "platform/ui/wnd/wnd.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kYellow = RGB(255, 255, 0);

bool IsInnerControl(int i) { return i == 1 || i == 2; }

}  // namespace

// For degree 3, a count of 4 passes by 4 % 4, 5 and 6 fail, and 7 passes by (7 + 1) % 4. A curve
// still being placed has fewer than 4 points and is refused.
bool CBezierObject::CountFitsDegree(int degree, int count)
{
    const int per = degree + 1;
    if (per <= 0 || count < per)
        return false;
    if (degree + 2 >= count)
        return count % per == 0;
    return (count + 1) % per == 0;
}

void CBezierObject::Evaluate(const POINT* controls, int n, int j, double* x, double* y)
{
    double px[kBezierPoints];
    double py[kBezierPoints];
    for (int k = 0; k < kBezierPoints; ++k) {
        px[k] = controls[k].x;
        py[k] = controls[k].y;
    }
    // No steps at all (an empty text): the curve is its first point.
    if (n > 0) {
        const double a = n - j;
        const double b = j;
        // Each round mixes neighbours in place, so k must rise: px[k + 1] still has to hold the
        // previous round's value. For x of 0, 10, 20, 30 at j = 1 of n = 2, the rounds give 5, 15,
        // 25, then 10, 20, then 15.
        for (int round = 0; round < kBezierDegree; ++round) {
            for (int k = 0; k < kBezierDegree - round; ++k) {
                px[k] = (a * px[k] + b * px[k + 1]) / n;
                py[k] = (a * py[k] + b * py[k + 1]) / n;
            }
        }
    }
    *x = px[0];
    *y = py[0];
}

void CBezierObject::BeginPlacing(int cursorId)
{
    m_dwFlags |= GOF_PLACING;
    CapturePlacingMouse(cursorId);
}

void CBezierObject::PlaceClick(CDC* dc, int x, int y)
{
    if (m_nPoints < kBezierPoints) {
        std::pair<double, double> geo{0.0, 0.0};
        if (m_pMapEngine) {
            geo = m_pMapEngine->ClientToGeoPoint(POINT{x, y});
            // A click with no place on the map is dropped without being counted, so the same
            // control point can be clicked again.
            if (!CMapView::HasPlace(geo))
                return;
        }
        m_ClientPoints[m_nPoints] = POINT{x, y};
        if (m_pMapEngine) {
            m_GeoPoints[m_nPoints][0] = geo.first;
            m_GeoPoints[m_nPoints][1] = geo.second;
        }
        ++m_nPoints;
    }
    if (m_nPoints < kBezierPoints)
        return;
    m_dwFlags &= ~static_cast<DWORD>(GOF_PLACING);
    ReleasePlacingMouse();
    m_dwFlags |= GOF_COMPLETE;
    SetGeoBox(m_GeoPoints[kBezierPoints - 1]);
    if (dc)
        Draw(dc, nullptr);
    // The press that placed the point had set this flag, and no drag follows from a placing click.
    m_dwFlags &= ~static_cast<DWORD>(GOF_DRAGGING);
}

void CBezierObject::ProjectPoints()
{
    if (!m_pMapEngine)
        return;
    for (int i = 0; i < m_nPoints && i < kBezierPoints; ++i) {
        POINT p;
        m_pMapEngine->GeoToClient(m_GeoPoints[i][0], m_GeoPoints[i][1], &p);
        m_ClientPoints[i] = POINT{plat::ClampCoord(p.x), plat::ClampCoord(p.y)};
    }
}

// The box starts from the first point, not from 0, 0, which would stretch it to the corner. The 4
// pixels make room for the handles: (10, 10) and (50, 30) give 6, 6, 54, 34. Without any point it
// is empty.
void CBezierObject::BoundsAround(const std::vector<POINT>& extra)
{
    bool any = false;
    RECT b{0, 0, 0, 0};
    auto grow = [&](const POINT& p) {
        if (!any) {
            b = RECT{p.x, p.y, p.x, p.y};
            any = true;
            return;
        }
        b.left = std::min(b.left, p.x);
        b.top = std::min(b.top, p.y);
        b.right = std::max(b.right, p.x);
        b.bottom = std::max(b.bottom, p.y);
    };
    for (int i = 0; i < m_nPoints && i < kBezierPoints; ++i)
        grow(m_ClientPoints[i]);
    for (const POINT& p : extra)
        grow(p);
    if (any)
        InflateRect(b, 4, 4);
    m_rcBounds = b;
}

void CBezierObject::AddBoundsUnion(const RECT& before)
{
    RECT both;
    UnionRect(both, before, m_rcBounds);
    ChangedIn(both);
}

int CBezierObject::HitTestPart(int x, int y, int* index)
{
    if (index)
        *index = -1;
    if (InDesignMode()) {
        // The inner handles first: they lie close to the ends on short curves.
        for (int i : {1, 2, 0, 3}) {
            if (i >= m_nPoints)
                continue;
            const int reach = IsInnerControl(i) ? 2 : 3;
            const POINT& p = m_ClientPoints[i];
            if (std::abs(x - p.x) <= reach && std::abs(y - p.y) < reach + 1) {
                if (index)
                    *index = i;
                return kBezierHitControl;
            }
        }
    }
    if (HitBody(x, y)) {
        if (index)
            *index = 0;
        return kBezierHitBody;
    }
    return kBezierHitNone;
}

// Compared with kBezierHitNone because a body hit is 0 and would read as false.
BOOL CBezierObject::HitTest(int x, int y) { return HitTestPart(x, y, nullptr) != kBezierHitNone ? TRUE : FALSE; }

// Erasing needs the same points and the same m_CurvePoints as the drawing before it, so the second
// call must come before either changes. RestoreDC also ends the XOR mode, which would otherwise
// affect later drawing on this DC.
void CBezierObject::DrawEditFeedback(CDC* dc, const POINT* points)
{
    if (!dc || m_nPoints < kBezierPoints)
        return;
    dc->SaveDC();
    dc->SetROP2(R2_XORPEN);
    dc->SelectObject(CPen(PS_SOLID, 1, kWhite));
    dc->SelectStockObject(NULL_BRUSH);
    for (int i : {0, 3})
        dc->Rectangle(points[i].x - 3, points[i].y - 3, points[i].x + 3, points[i].y + 3);
    if (m_CurvePoints.size() > 1)
        dc->Polyline(m_CurvePoints.data(), static_cast<int>(m_CurvePoints.size()));
    dc->SelectObject(CBrush(kWhite));
    dc->SelectStockObject(NULL_PEN);
    // Without a pen, a GDI rectangle is one pixel smaller each way, so -2 to +4 fills 5 by 5
    // pixels, the area HitTestPart accepts for these handles.
    for (int i : {1, 2})
        dc->Rectangle(points[i].x - 2, points[i].y - 2, points[i].x + 4, points[i].y + 4);
    dc->SelectObject(CPen(PS_DOT, 1, kYellow));
    dc->SetBkMode(TRANSPARENT);
    dc->MoveTo(points[0]);
    dc->LineTo(points[1]);
    dc->MoveTo(points[3]);
    dc->LineTo(points[2]);
    dc->RestoreDC(-1);
}

BOOL CBezierObject::OnCommand(UINT id, const POINT* click)
{
    if (InDesignMode())
        return FALSE;
    return CGraphicObject::OnCommand(id, click);
}

void CBezierObject::OnLButtonDown(CDC* dc, UINT keys, int x, int y)
{
    if (m_dwFlags & GOF_PLACING) {
        m_dwFlags |= GOF_DRAGGING;
        PlaceClick(dc, x, y);
        return;
    }
    if (!InDesignMode()) {
        CGraphicObject::OnLButtonDown(dc, keys, x, y);
        return;
    }
    if (!(m_dwFlags & GOF_COMPLETE))
        return;
    m_dwFlags |= GOF_DRAGGING;
    if (!(m_dwFlags & GOF_SELECTED)) {
        m_dwFlags |= GOF_SELECTED;
        SetEngineCursor(QCursor(Qt::SizeAllCursor));
        ChangedIn(m_rcBounds);
    }
    // The press may hit nothing. The kind is then kBezierHitNone, and moves and release leave the
    // curve alone while the object stays selected.
    m_nHitKind = HitTestPart(x, y, &m_nHitIndex);
    m_ptDown = POINT{x, y};
    // -1, -1 stands for no move yet: DragStep then measures from m_ptDown, and there is no
    // feedback to erase.
    m_ptLastDrag = POINT{-1, -1};
    std::copy(std::begin(m_ClientPoints), std::end(m_ClientPoints), std::begin(m_DragPoints));
}

// Shifts m_DragPoints by the distance since the last step, not since the press, so the caller must
// update m_ptLastDrag after each step. A press at x = 100 moved to 103 and then 107 shifts by 3
// and then 4.
void CBezierObject::DragStep(int x, int y)
{
    const bool first = m_ptLastDrag.x == -1 && m_ptLastDrag.y == -1;
    const POINT from = first ? m_ptDown : m_ptLastDrag;
    const int dx = x - from.x;
    const int dy = y - from.y;
    if (m_nHitKind == kBezierHitBody) {
        for (POINT& p : m_DragPoints) {
            p.x = plat::ClampCoord(static_cast<int64_t>(p.x) + dx);
            p.y = plat::ClampCoord(static_cast<int64_t>(p.y) + dy);
        }
        return;
    }
    // An end point carries its handle with it.
    auto move = [&](int i) {
        m_DragPoints[i].x = plat::ClampCoord(static_cast<int64_t>(m_DragPoints[i].x) + dx);
        m_DragPoints[i].y = plat::ClampCoord(static_cast<int64_t>(m_DragPoints[i].y) + dy);
    };
    if (m_nHitIndex < 0 || m_nHitIndex >= kBezierPoints)
        return;
    move(m_nHitIndex);
    if (m_nHitIndex == 0)
        move(1);
    else if (m_nHitIndex == 3)
        move(2);
}

void CBezierObject::OnMouseMove(CDC* dc, UINT, int x, int y)
{
    if ((m_dwFlags & GOF_PLACING) || !(m_dwFlags & GOF_DRAGGING))
        return;
    if (m_nHitKind != kBezierHitBody && m_nHitKind != kBezierHitControl)
        return;
    const bool shown = !(m_ptLastDrag.x == -1 && m_ptLastDrag.y == -1);
    // The old feedback is removed first, while m_DragPoints and m_CurvePoints still hold what it
    // was drawn with.
    if (shown)
        DrawEditFeedback(dc, m_DragPoints);
    DragStep(x, y);
    FlattenCurve(m_DragPoints, kBezierPoints);
    DrawEditFeedback(dc, m_DragPoints);
    m_ptLastDrag = POINT{x, y};
    // The user's from the first step: the user's layer draws it now, also
    // when the release moves nothing.
    m_dwFlags &= ~static_cast<DWORD>(GOF_TRANSIENT);
    m_dwFlags |= GOF_USER;
    Changed();
}

void CBezierObject::OnLButtonUp(CDC* dc, UINT keys, int x, int y)
{
    if (m_dwFlags & GOF_PLACING)
        return;
    if (!InDesignMode()) {
        if (HitTestPart(x, y, nullptr) != kBezierHitNone)
            CGraphicObject::OnLButtonUp(dc, keys, x, y);
        return;
    }
    if (!(m_dwFlags & GOF_DRAGGING))
        return;
    m_dwFlags &= ~static_cast<DWORD>(GOF_DRAGGING);
    if (m_nHitKind != kBezierHitBody && m_nHitKind != kBezierHitControl)
        return;
    if (!(m_ptLastDrag.x == -1 && m_ptLastDrag.y == -1))
        DrawEditFeedback(dc, m_DragPoints);
    // A click that did not move leaves the curve alone: converting the
    // pixels back to degrees would move it by the rounding.
    if (x == m_ptDown.x && y == m_ptDown.y) {
        m_ptLastDrag = POINT{-1, -1};
        return;
    }
    // Adds the stretch between the last move and the release. m_ptLastDrag is reset only
    // afterwards because the step starts from it.
    DragStep(x, y);
    m_ptLastDrag = POINT{-1, -1};
    if (m_pMapEngine) {
        // All points land on the map or the curve stays where it was.
        std::pair<double, double> geo[kBezierPoints];
        bool placed = true;
        for (int i = 0; i < kBezierPoints; ++i) {
            geo[i] = m_pMapEngine->ClientToGeoPoint(m_DragPoints[i]);
            placed = placed && CMapView::HasPlace(geo[i]);
        }
        for (int i = 0; placed && i < kBezierPoints; ++i) {
            m_GeoPoints[i][0] = geo[i].first;
            m_GeoPoints[i][1] = geo[i].second;
        }
    }
    // Takes the pixels from the new degrees, or from the old ones if a point missed the map, which
    // puts the curve back.
    ProjectPoints();
    // Copied before Reshape can replace m_rcBounds, so that the area the curve has left is
    // repainted too.
    const RECT before = m_rcBounds;
    Reshape(dc);
    AddBoundsUnion(before);
}

void CBezierObject::OnRButtonDown(CDC*, UINT, int, int) { SelectForMenu(); }

BOOL CBezierObject::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message, int x, int y)
{
    if (!InDesignMode())
        return CGraphicObject::OnSetCursor(wnd, hitTest, message, x, y);
    if (!(m_dwFlags & GOF_SELECTED))
        return FALSE;
    if (wnd)
        wnd->setCursor(QCursor(Qt::SizeAllCursor));
    return TRUE;
}

void CBezierObject::WriteCurveHeader(CArchive& ar) const
{
    ar << static_cast<int32_t>(m_nDegree) << static_cast<int32_t>(m_nPoints);
}

void CBezierObject::ReadCurveHeader(CArchive& ar, int* degree, int* placed)
{
    int32_t d = 0;
    int32_t n = 0;
    ar >> d >> n;
    // Only cubics are ever written, with at most their four points.
    if (d != kBezierDegree || n < 0 || n > kBezierPoints)
        throw CArchiveException(CArchiveException::genericException, ar.GetFileName());
    *degree = d;
    *placed = n;
}

void CBezierObject::WriteGeoPoints(CArchive& ar) const
{
    for (int i = 0; i < kBezierPoints; ++i) {
        const bool placed = i < m_nPoints;
        ar << (placed ? m_GeoPoints[i][0] : 0.0) << (placed ? m_GeoPoints[i][1] : 0.0);
    }
}

// Fills the caller's array, not the members, so a record that ends early throws without leaving
// the curve half replaced.
void CBezierObject::ReadGeoPoints(CArchive& ar, double (*points)[2])
{
    for (int i = 0; i < kBezierPoints; ++i)
        ar >> points[i][0] >> points[i][1];
}
