/*
 * Builds the arrow as one closed polygon around a cubic curve and paints it as small gradient
 * quadrilaterals plus a head. A draw projects the control points, lets FitHead settle the step
 * counts, flattens the curve into m_CurvePoints and m_Outline, then fills and borders that
 * outline. Painting, hit testing and bounds share m_Outline, and its indexes follow from the step
 * counts, so a change of m_nSteps or m_nHeadSteps needs a new FlattenCurve before the outline is
 * indexed again. Records are read into locals and checked before the arrow's own fields take them.
 */
#include "mapengine/objects/BezierArrow.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "mapengine/draw/GOUtility.h"
#include "mapengine/MapView.h"
#include "mapengine/objects/ObjectPropertySheet.h"
#include "platform/base/winmath.h"
#include "platform/ui/gdi/convert.h"

// VERSIONABLE_SCHEMA lets older schema numbers reach Serialize instead of being refused by the
// archive, so schema 1 records can load.
IMPLEMENT_SERIAL(CBezierArrow, CGraphicObject, VERSIONABLE_SCHEMA | 2)

namespace {

constexpr int kArrowCursor = 134;
constexpr int kHeadTries = 10;
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

POINT Trunc(double x, double y) { return POINT{plat::ClampCoord(TruncToInt(x)), plat::ClampCoord(TruncToInt(y))}; }

int StepLength(const POINT& a, const POINT& b)
{
    return TruncToInt(std::hypot(static_cast<double>(b.x) - a.x, static_cast<double>(b.y) - a.y));
}

// Shift 0, 8 or 16 picks red, green or blue. MulDiv rounds to the nearest level: from 0 to 255 at
// step 6 of 25 gives 61.
int Channel(COLORREF from, COLORREF to, int shift, int i, int steps)
{
    const int a = static_cast<int>((from >> shift) & 0xFF);
    const int b = static_cast<int>((to >> shift) & 0xFF);
    return a + MulDiv(i, b - a, steps);
}

}  // namespace

CBezierArrow::CBezierArrow()
{
    m_strText = "Arrow";
    m_nKind = GOK_CURVEDARROW;
    m_dwFlags = GOF_AUTOSIZE | GOF_USER | GOF_MASK;
    m_nPointSize = 10;
    m_nMinSize = 3;
    m_nMaxSize = 72;
}

CBezierArrow::~CBezierArrow() = default;

void CBezierArrow::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        CGraphicObject::Serialize(ar);
        ar << static_cast<int32_t>(m_nHeadSteps) << static_cast<int32_t>(m_bGrows)
           << static_cast<int32_t>(m_nGrowFactor) << static_cast<int32_t>(m_bStartTransparent)
           << static_cast<int32_t>(m_bStopTransparent) << m_crBorder << m_crStart << m_crStop
           << static_cast<int32_t>(m_nBorderWidth);
        WriteCurveHeader(ar);
        ar << static_cast<int32_t>(m_nSteps);
        WriteGeoPoints(ar);
        return;
    }
    // Taken before the base record: reading its links resets it.
    const uint16_t schema = ar.GetObjectSchema();
    if (schema != 1 && schema != 2)
        throw CArchiveException(CArchiveException::badSchema, ar.GetFileName());
    CGraphicObject::Serialize(ar);
    int32_t head = 1;
    if (schema == 2)
        ar >> head;
    int32_t grows = 0, factor = 0, startClear = 0, stopClear = 0, borderWidth = 0, steps = 0;
    COLORREF border = 0, start = 0, stop = 0;
    ar >> grows >> factor >> startClear >> stopClear >> border >> start >> stop >> borderWidth;
    int degree = 0;
    int placed = 0;
    ReadCurveHeader(ar, &degree, &placed);
    ar >> steps;
    double points[kBezierPoints][2];
    ReadGeoPoints(ar, points);
    // The head must stay below the steps so that at least one shaft step remains. Throwing before
    // the first assignment leaves the arrow's own fields as they were.
    if (steps < kMinArrowSteps || steps > kMaxArrowSteps || head < 1 || head >= steps)
        throw CArchiveException(CArchiveException::genericException, ar.GetFileName());
    // Everything read: take it over.
    m_nHeadSteps = head;
    // Reduced to TRUE or FALSE because FillGradient compares the two transparency flags with each
    // other; 1 and 2 would count as different.
    m_bGrows = grows ? TRUE : FALSE;
    m_nGrowFactor = factor;
    m_bStartTransparent = startClear ? TRUE : FALSE;
    m_bStopTransparent = stopClear ? TRUE : FALSE;
    m_crBorder = border;
    m_crStart = start;
    m_crStop = stop;
    m_nBorderWidth = std::clamp<int32_t>(borderWidth, 0, kMaxArrowBorder);
    m_nDegree = degree;
    m_nPoints = placed;
    m_nSteps = steps;
    std::memcpy(m_GeoPoints, points, sizeof points);
    m_Outline.clear();
    m_CurvePoints.clear();
}

BOOL CBezierArrow::BeginCreate(BOOL)
{
    m_nPoints = 0;
    BeginPlacing(kArrowCursor);
    return TRUE;
}

BOOL CBezierArrow::FlattenCurve(const POINT* points, int count)
{
    if (!CountFitsDegree(m_nDegree, count))
        return FALSE;
    const int n = std::clamp(m_nSteps, kMinArrowSteps, kMaxArrowSteps);
    m_nSteps = n;
    // Clamped after the step count because its upper limit is n - 1: 25 steps allow a head of 1 to
    // 24.
    m_nHeadSteps = std::clamp(m_nHeadSteps, 1, n - 1);
    const int k = ShaftSteps();
    m_CurvePoints.assign(static_cast<size_t>(n) + 1, POINT{0, 0});
    // Points 0 to k are one side, k + 1 a wing, k + 2 the tip, k + 3 the other wing, and k + 4 to
    // 2k + 4 the other side back to the tail. 25 steps with a head of 1 give k = 24 and 53 points.
    m_Outline.assign(static_cast<size_t>(2 * k + 5), POINT{0, 0});
    for (int j = 0; j <= n; ++j) {
        double x = 0;
        double y = 0;
        Evaluate(points, n, j, &x, &y);
        m_CurvePoints[static_cast<size_t>(j)] = Trunc(x, y);
    }
    // Unit normals of the steps. A step of no length (truncated points of a
    // short arrow) keeps the normal of the step before it; leading ones take
    // the first real one.
    std::vector<double> normals(static_cast<size_t>(2 * n), 0.0);
    int firstReal = -1;
    for (int s = 0; s < n; ++s) {
        const POINT& a = m_CurvePoints[static_cast<size_t>(s)];
        const POINT& b = m_CurvePoints[static_cast<size_t>(s) + 1];
        const double dx = static_cast<double>(b.x) - a.x;
        const double dy = static_cast<double>(b.y) - a.y;
        const double length = std::hypot(dx, dy);
        if (length > 0) {
            normals[2 * s] = -dy / length;
            normals[2 * s + 1] = dx / length;
            if (firstReal < 0)
                firstReal = s;
        } else if (s > 0) {
            normals[2 * s] = normals[2 * s - 2];
            normals[2 * s + 1] = normals[2 * s - 1];
        }
    }
    // If all points coincide, firstReal stays -1, the normals stay zero and the outline collapses
    // onto that one point.
    for (int s = 0; firstReal > 0 && s < firstReal; ++s) {
        normals[2 * s] = normals[2 * firstReal];
        normals[2 * s + 1] = normals[2 * firstReal + 1];
    }
    for (int s = 0; s < n; ++s)
        AddOutlineSegment(s, m_CurvePoints[static_cast<size_t>(s)], m_CurvePoints[static_cast<size_t>(s) + 1],
                          normals[2 * s], normals[2 * s + 1]);
    return TRUE;
}

// Sets the outline points that belong to step k: a side point on either edge at its start, the
// wings where the head begins, the tip after the last step. With a head of one step, the last call
// sets all of these.
void CBezierArrow::AddOutlineSegment(int k, POINT from, POINT to, double nx, double ny)
{
    const int shaft = ShaftSteps();
    if (k == m_nSteps - 1)
        m_Outline[static_cast<size_t>(shaft + 2)] = to;
    if (k > shaft)
        return;
    // Half the shaft's width: a point is 20 twips, so 10 for each point of m_nPointSize. The
    // product is taken in 64 bits and clamped, so a large size cannot overflow.
    const double e = CGOUtility::TwipsToPixelsX(plat::ClampCoord(static_cast<int64_t>(m_nPointSize) * 10));
    double w = e;
    // The exponent falls from 1 at the tail to 1 / (shaft + 1) at the head. With a factor of 3 and
    // 24 shaft steps, the half width runs from 3e down to about 1.04e before truncation.
    if (m_bGrows)
        w = TruncToInt(e * std::pow(static_cast<double>(m_nGrowFactor),
                                    static_cast<double>(shaft - k + 1) / (shaft + 1)));
    POINT& side = m_Outline[static_cast<size_t>(k)];
    POINT& other = m_Outline[static_cast<size_t>(2 * shaft + 4 - k)];
    side = Trunc(from.x + nx * w, from.y + ny * w);
    other = Trunc(from.x - nx * w, from.y - ny * w);
    if (k == shaft) {
        // Each wing stands a further e outside the shaft, so an even shaft 2e wide gets a head 4e
        // wide, about the length FitHead aims for.
        m_Outline[static_cast<size_t>(shaft + 1)] = Trunc(side.x + nx * e, side.y + ny * e);
        m_Outline[static_cast<size_t>(shaft + 3)] = Trunc(other.x - nx * e, other.y - ny * e);
    }
}

// Chooses the step counts from the measured length of the last steps. The outline it leaves may
// belong to an earlier head size, so it must be flattened again before use. Added steps are kept
// for the next draw and written to the record.
void CBezierArrow::FitHead()
{
    for (int attempt = 0; attempt < kHeadTries; ++attempt) {
        m_nHeadSteps = 1;
        if (!FlattenCurve(m_ClientPoints, m_nPoints))
            return;
        const int n = m_nSteps;
        auto step = [&](int s) {
            return StepLength(m_CurvePoints[static_cast<size_t>(s)], m_CurvePoints[static_cast<size_t>(s) + 1]);
        };
        const int last = step(n - 1);
        // The wanted head length: twice the shaft's width.
        const double target =
            2.0 * CGOUtility::TwipsToPixelsX(plat::ClampCoord(static_cast<int64_t>(m_nPointSize) * 20));
        if (target <= 0)
            return;
        if (last > 0) {
            const double r = target / last;
            // The last step is too long: a target of 20 against a step of 30 gives 0.67, so one
            // step is added and the curve measured again.
            if (r < 0.9) {
                if (n >= kMaxArrowSteps)
                    return;
                m_nSteps = n + 1;
                continue;
            }
            if (r <= 1.1)
                return;
        }
        // The last step is too short: the head takes more of the last steps.
        int head = 1;
        double sum = last;
        // Walks back from the tip until the sum nearly reaches the target. With a target of 20 and
        // steps of 6, the sums 6, 12 and 18 give ratios 3.3, 1.7 and 1.11; 24 ends the loop with a
        // head of 4.
        while (sum <= 0 || target / sum >= 1.1) {
            ++head;
            if (head >= n) {
                // Even all steps but the first are too short for the wanted head, so it takes a
                // tenth of them, 2 of 25, and the shaft keeps the rest.
                head = std::max(1, n / 10);
                break;
            }
            sum += step(n - head);
        }
        m_nHeadSteps = head;
        return;
    }
}

// The corners go round, not across: two on one side, then two on the other in reverse. The edge
// from out[1] to out[2] is shared with the next quadrilateral.
void CBezierArrow::Quad(int i, POINT* out) const
{
    const int shaft = ShaftSteps();
    out[0] = m_Outline[static_cast<size_t>(i)];
    out[1] = m_Outline[static_cast<size_t>(i) + 1];
    out[2] = m_Outline[static_cast<size_t>(2 * shaft + 4 - (i + 1))];
    out[3] = m_Outline[static_cast<size_t>(2 * shaft + 4 - i)];
}

void CBezierArrow::FillPolygon(CDC* dc, const POINT* points, int count, COLORREF colour) const
{
    dc->SelectObject(CBrush(colour));
    dc->Polygon(points, count);
}

void CBezierArrow::BlendQuad(CDC* dc, const POINT* quad, COLORREF colour, double opacity, bool last)
{
    LONG l = quad[0].x, t = quad[0].y, r = quad[0].x, b = quad[0].y;
    for (int i = 1; i < 4; ++i) {
        l = std::min(l, quad[i].x);
        t = std::min(t, quad[i].y);
        r = std::max(r, quad[i].x);
        b = std::max(b, quad[i].y);
    }
    // Right and bottom inclusive, and no larger than what the DC shows.
    RECT work{l, t, r + 1, b + 1};
    RECT visible{0, 0, dc->Image().width(), dc->Image().height()};
    RECT clip;
    if (dc->GetClipBox(&clip) != NULLREGION)
        IntersectRect(visible, visible, clip);
    if (!IntersectRect(work, work, visible))
        return;
    const int w = RectWidth(work);
    const int h = RectHeight(work);
    CBitmap maskBitmap;
    if (!maskBitmap.CreateBitmap(w, h))
        return;
    maskBitmap.Image()->fill(0xFF000000u);
    CDC mask;
    mask.SelectObject(&maskBitmap);
    POINT local[4];
    for (int i = 0; i < 4; ++i)
        local[i] = POINT{quad[i].x - work.left, quad[i].y - work.top};
    mask.SelectObject(CPen(PS_SOLID, 1, kWhite));
    mask.SelectObject(CBrush(kWhite));
    mask.Polygon(local, 4);
    if (!last) {
        // The edge shared with the next quadrilateral is blended by that one.
        mask.SelectObject(CPen(PS_SOLID, 1, kBlack));
        mask.MoveTo(local[1]);
        mask.LineTo(local[2]);
        // Under GDI rules LineTo leaves out its end pixel, so that corner is cleared separately;
        // otherwise two quadrilaterals would blend it.
        mask.SetPixel(local[2].x, local[2].y, kBlack);
    }
    mask.SelectObject(static_cast<CBitmap*>(nullptr));
    const QImage& m = *maskBitmap.Image();
    const double a = std::clamp(opacity, 0.0, 1.0);
    for (int y = 0; y < h; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(m.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            if ((row[x] & 0xFFFFFFu) == 0)
                continue;
            const COLORREF old = dc->GetPixel(work.left + x, work.top + y);
            if (old == CLR_INVALID)
                continue;
            COLORREF blended = 0;
            for (int shift : {0, 8, 16}) {
                const int c = static_cast<int>((colour >> shift) & 0xFF);
                const int o = static_cast<int>((old >> shift) & 0xFF);
                // Each share is cut down separately, so even equal colours can lose a level: 255
                // over 255 at opacity 0.5 gives 127 + 127 = 254.
                const int v = TruncToInt(a * c) + TruncToInt((1.0 - a) * o);
                blended |= static_cast<COLORREF>(std::clamp(v, 0, 255)) << shift;
            }
            dc->SetPixelV(work.left + x, work.top + y, blended);
        }
    }
}

void CBezierArrow::FillGradient(CDC* dc)
{
    if (m_bStartTransparent && m_bStopTransparent)
        return;
    const int shaft = ShaftSteps();
    POINT quad[4];
    dc->SaveDC();
    dc->SelectStockObject(NULL_PEN);
    if (!InDesignMode() && m_bStartTransparent != m_bStopTransparent) {
        const COLORREF colour = m_bStartTransparent ? m_crStop : m_crStart;
        for (int i = 0; i < shaft; ++i) {
            // With 4 shaft steps the opacity is 0, 0.25, 0.5, 0.75 from a transparent tail, or 1,
            // 0.75, 0.5, 0.25 towards a transparent head.
            const double share = static_cast<double>(i) / shaft;
            Quad(i, quad);
            BlendQuad(dc, quad, colour, m_bStartTransparent ? share : 1.0 - share, i == shaft - 1);
        }
        // The five points from index shaft on are side, wing, tip, wing, side. A transparent stop
        // colour leaves the head unfilled.
        if (!m_bStopTransparent)
            FillPolygon(dc, &m_Outline[static_cast<size_t>(shaft)], 5, m_crStop);
    } else {
        // Drawn for editing, a transparent end shows as white.
        const COLORREF from = m_bStartTransparent ? kWhite : m_crStart;
        const COLORREF to = m_bStopTransparent ? kWhite : m_crStop;
        for (int i = 0; i < shaft; ++i) {
            Quad(i, quad);
            FillPolygon(dc, quad, 4,
                        RGB(Channel(from, to, 0, i, shaft + 1), Channel(from, to, 8, i, shaft + 1),
                            Channel(from, to, 16, i, shaft + 1)));
        }
        FillPolygon(dc, &m_Outline[static_cast<size_t>(shaft)], 5, to);
    }
    dc->RestoreDC(-1);
}

void CBezierArrow::FillArrow(CDC* dc)
{
    // FitHead may have changed the head size after its own flattening, and the outline's length
    // and indexes depend on it.
    if (!FlattenCurve(m_ClientPoints, m_nPoints))
        return;
    BoundsAround(m_Outline);
    FillGradient(dc);
    // Width 0 has to be tested because a GDI pen of width 0 still draws a line one pixel wide.
    if (m_nBorderWidth != 0) {
        dc->SaveDC();
        dc->SelectObject(CPen(PS_SOLID, m_nBorderWidth, m_crBorder));
        dc->SelectStockObject(NULL_BRUSH);
        dc->Polygon(m_Outline.data(), static_cast<int>(m_Outline.size()));
        dc->RestoreDC(-1);
    }
}

void CBezierArrow::Draw(CDC* dc, const RECT*)
{
    if (!dc || !(m_dwFlags & GOF_COMPLETE))
        return;
    ProjectPoints();
    UpdateAutoSize();
    if (!(m_dwFlags & GOF_SHOWN) || m_nPoints < kBezierPoints)
        return;
    FitHead();
    FillArrow(dc);
    if (InDesignMode()) {
        if (m_dwFlags & GOF_SELECTED)
            DrawEditFeedback(dc, m_ClientPoints);
    } else {
        m_dwFlags &= ~static_cast<DWORD>(GOF_SELECTED);
    }
    // The mask is left alone while GOF_DRAGGING is set. PlaceClick clears that flag only after its
    // own draw, so the draw that completes a clicked arrow skips the mask.
    if ((m_dwFlags & GOF_MASK) && !(m_dwFlags & GOF_DRAGGING) && m_pMapEngine && m_pMapEngine->Canvas().GetMaskDC())
        DrawMask(m_pMapEngine->Canvas().GetMaskDC());
}

void CBezierArrow::DrawMask(CDC* dc)
{
    if (!dc || m_Outline.empty())
        return;
    dc->SaveDC();
    dc->SelectObject(CPen(PS_SOLID, m_nBorderWidth, kWhite));
    dc->SelectObject(CBrush(kWhite));
    dc->Polygon(m_Outline.data(), static_cast<int>(m_Outline.size()));
    dc->RestoreDC(-1);
}

bool CBezierArrow::HitBody(int x, int y)
{
    if (m_Outline.size() < 3)
        return false;
    return CGOUtility::PointInPolygon(m_Outline.data(), static_cast<int>(m_Outline.size()), x, y, true);
}

// Keeps the head size of the last draw; FitHead runs again only in the next one.
void CBezierArrow::Reshape(CDC*)
{
    if (FlattenCurve(m_ClientPoints, m_nPoints))
        BoundsAround(m_Outline);
}

void CBezierArrow::ShowProperties()
{
    std::unique_ptr<IObjectPropertySheet> sheet = MakeObjectPropertySheet(*this, "Bezier Arrow");
    if (!sheet)
        return;
    sheet->AddBezierArrowPages();
    GiveSizeControl(*sheet, *this);
    BezierArrowValues arrow;
    arrow.start = m_crStart;
    arrow.stop = m_crStop;
    arrow.border = m_crBorder;
    arrow.borderWidth = m_nBorderWidth;
    arrow.startTransparent = m_bStartTransparent;
    arrow.stopTransparent = m_bStopTransparent;
    arrow.grows = m_bGrows;
    arrow.growFactor = m_nGrowFactor;
    sheet->SetBezierArrow(arrow);
    GiveLinks(*sheet, *this);
    // Set only while the dialog runs, so that ApplyProperties can reach the sheet, which the local
    // pointer owns. Cancel skips just the final taking; values taken by an earlier Apply stay.
    m_pPropertySheet = sheet.get();
    if (sheet->DoModal() != IDCANCEL)
        TakeProperties(*sheet);
    m_pPropertySheet = nullptr;
}

void CBezierArrow::ApplyProperties()
{
    if (m_pPropertySheet)
        TakeProperties(*m_pPropertySheet);
}

void CBezierArrow::TakeProperties(IObjectPropertySheet& sheet)
{
    TakeSizeControl(sheet, *this);
    MarkEditedByUser(*this);
    SetGeoBox(m_GeoPoints[kBezierPoints - 1]);
    BezierArrowValues arrow;
    sheet.GetBezierArrow(arrow);
    m_crStart = arrow.start;
    m_crStop = arrow.stop;
    m_crBorder = arrow.border;
    // The page takes any integer; a record could never hold a wider border.
    m_nBorderWidth = std::clamp(arrow.borderWidth, 0, kMaxArrowBorder);
    m_bStartTransparent = arrow.startTransparent;
    m_bStopTransparent = arrow.stopTransparent;
    m_bGrows = arrow.grows;
    m_nGrowFactor = arrow.growFactor;
    TakeLinks(sheet, *this);
    RedrawEditedObject(*this);
}
