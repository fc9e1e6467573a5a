/*
 * Joins several closed outlines into one map object that tints the map under them, hatches them in
 * design mode, or shows only their lines when transparent. Drawing brings the outlines' flattening
 * up to date first, then works from the flattened points; the tint also keeps its pixel rows, tied
 * to the flattening stamps, so that a repaint in an unchanged view can skip the path. Hit-testing
 * records the outline it hits as the selected one, and the mouse, menu, command and property code
 * then acts on that selection. Code that changes the fill colour must rebuild the tint tables, and
 * code that changes outlines must refresh the bounds before the repaint.
 */
#include "mapengine/objects/RegionObject.h"

#include <algorithm>

#include <QCursor>

#include "mapengine/draw/GOUtility.h"
#include "mapengine/MapView.h"
#include "mapengine/objects/MapEngineMenu.h"
#include "mapengine/objects/ObjectMenu.h"
#include "mapengine/objects/ObjectPropertySheet.h"
#include "platform/base/winmath.h"
#include "platform/ui/gdi/convert.h"
#include "platform/ui/gdi/dc.h"
#include "platform/ui/gdi/icons.h"
#include "platform/ui/gdi/linedda.h"
#include "platform/ui/gdi/polyfill.h"
#include "platform/ui/wnd/wnd.h"

IMPLEMENT_SERIAL(CRegionObject, CGraphicObject, 1)

namespace {

constexpr int kPlacingCursor = 107;
// Half the size of a new outline's rectangle.
constexpr int kNewHalfWidth = 50;
constexpr int kNewHalfHeight = 20;
// A record's tolerance beyond this is not one of ours.
constexpr int kMaxTolerance = 64;

// A segment hit counts too: it names the vertex the segment starts from, so that vertex becomes
// the selected one.
bool TakesVertex(int kind)
{
    return kind == RGN_HIT_VERTEX || kind == RGN_HIT_SEGMENT || kind == RGN_HIT_INCONTROL ||
           kind == RGN_HIT_OUTCONTROL;
}

}  // namespace

CRegionObject::CRegionObject()
{
    m_strText = "Region";
    m_nKind = GOK_REGION;
    m_dwFlags = GOF_AUTOSIZE | GOF_USER;
    // Built from the fill's initial value, so the tables agree with it before a record or a
    // property sheet sets another.
    BuildTintTables();
}

CRegionObject::~CRegionObject() = default;

// Each table multiplies one channel of the map by the fill's: white takes the fill colour and
// black stays black. With a fill red of 128, a map red of 200 gives 200 * 128 / 255 = 100. The
// tables serve the masked and polygon ways of DrawTint and m_crTint the kept rows, so both must
// come from the same fill: call this after each change of m_crFill.
void CRegionObject::BuildTintTables()
{
    const int r = GetRValue(m_crFill);
    const int g = GetGValue(m_crFill);
    const int b = GetBValue(m_crFill);
    m_crTint = m_crFill;
    for (int v = 0; v < 256; ++v) {
        m_TintRed[static_cast<size_t>(v)] = static_cast<BYTE>(v * r / 255);
        m_TintGreen[static_cast<size_t>(v)] = static_cast<BYTE>(v * g / 255);
        m_TintBlue[static_cast<size_t>(v)] = static_cast<BYTE>(v * b / 255);
    }
}

// Gives nullptr for an index out of range, so the selection value -1 needs no check of its own
// before the lookup.
CRegion* CRegionObject::GetRegion(int i) const
{
    if (i < 0 || i >= GetRegionCount())
        return nullptr;
    return m_Regions[static_cast<size_t>(i)].get();
}

CRegion* CRegionObject::SelectedRegion() const { return GetRegion(m_nSelectedRegion); }

// Takes ownership and sets the back pointer through which the outline finds the map engine. The
// returned pointer survives later appends, since the vector moves only the owning pointers, but
// not the erasing of that outline.
CRegion* CRegionObject::AppendRegion(std::unique_ptr<CRegion> region)
{
    if (!region)
        return nullptr;
    region->m_pOwner = this;
    m_Regions.push_back(std::move(region));
    return m_Regions.back().get();
}

void CRegionObject::Serialize(CArchive& ar)
{
    CGraphicObject::Serialize(ar);
    if (ar.IsStoring()) {
        // The reading branch below takes these in the same order, then the count and the outlines,
        // so the two must change together.
        ar << static_cast<int32_t>(m_bTransparent) << m_crFill << static_cast<int32_t>(m_nTolerance);
        ar.WriteCount(static_cast<uint32_t>(m_Regions.size()));
        for (auto& r : m_Regions) {
            r->m_pOwner = this;
            ar.WriteObject(r.get());
        }
        return;
    }
    // This class's values are read into locals and assigned only at the end, so an exception from
    // a bad record leaves its fill, tolerance and outlines as they were. The base class part has
    // been through its own Serialize by then.
    int32_t transparent = 0;
    COLORREF fill = 0;
    int32_t tolerance = 0;
    ar >> transparent >> fill >> tolerance;
    if (tolerance < 0 || tolerance > kMaxTolerance)
        throw CArchiveException(CArchiveException::genericException, ar.GetFileName());
    const uint32_t count = ar.ReadCount();
    ar.CheckFits(count, 2);
    std::vector<std::unique_ptr<CRegion>> regions;
    for (uint32_t i = 0; i < count; ++i) {
        // A null object is dropped here, because the rest of the class dereferences the entries of
        // m_Regions without a check.
        if (auto r = ReadOwnedObject<CRegion>(ar, RUNTIME_CLASS(CRegion)))
            regions.push_back(std::move(r));
    }
    m_bTransparent = transparent;
    m_crFill = fill;
    m_nTolerance = tolerance;
    m_Regions = std::move(regions);
    for (auto& r : m_Regions)
        r->m_pOwner = this;
    // The old selection indexed the outlines just replaced.
    m_nSelectedRegion = -1;
    m_nSelectedVertex = -1;
    BuildTintTables();
}

int CRegionObject::GetContextMenuIndex() const { return InDesignMode() ? MENU_REGIONOBJECT : -1; }

BOOL CRegionObject::BeginCreate(BOOL loaded)
{
    // A region read from a document comes with its outlines.
    if (loaded)
        return TRUE;
    // From here until an outline is placed, a left press goes to Place instead of selecting or
    // dragging.
    m_dwFlags |= GOF_PLACING | GOF_USER;
    CapturePlacingMouse(kPlacingCursor);
    return TRUE;
}

// Unprojects two opposite corners around the point and joins them with four curve vertices.
// Returns nullptr and adds nothing when either corner is off the map.
CRegion* CRegionObject::AddRectangleOutline(int x, int y)
{
    // The owner is given at once because Unproject needs its engine, before AppendRegion has run.
    auto region = std::make_unique<CRegion>(this);
    double l1 = 0.0, b1 = 0.0, l2 = 0.0, b2 = 0.0;
    // A click at (200, 100) takes the corners from client points (150, 80) and (250, 120).
    if (!region->Unproject(x - kNewHalfWidth, y - kNewHalfHeight, &l1, &b1) ||
        !region->Unproject(x + kNewHalfWidth, y + kNewHalfHeight, &l2, &b2))
        return nullptr;
    auto corner = [&](double lon, double lat, double outLon, double outLat, double inLon, double inLat) {
        region->AddVertex(RegionVertex::Curve(lon, lat, outLon, outLat, inLon, inLat));
    };
    // Controls a third of the way along the edges: curves that look straight.
    corner(l1, b1, (2 * l1 + l2) / 3, b1, l1, (2 * b1 + b2) / 3);
    // A vertex's out control lies on the edge to the next corner, its in control on the edge from
    // the one before. With l1 = 0 and l2 = 30, the first edge has its controls at longitudes 10
    // (out of the first corner) and 20 (into this one).
    corner(l2, b1, l2, (2 * b1 + b2) / 3, (2 * l2 + l1) / 3, b1);
    corner(l2, b2, (2 * l2 + l1) / 3, b2, l2, (2 * b2 + b1) / 3);
    corner(l1, b2, l1, (2 * b2 + b1) / 3, (2 * l1 + l2) / 3, b2);
    return AppendRegion(std::move(region));
}

void CRegionObject::Place(CDC* dc, int x, int y)
{
    // Placing stays on until the outline lands on the map.
    if (!AddRectangleOutline(x, y))
        return;
    m_dwFlags &= ~static_cast<DWORD>(GOF_PLACING);
    // Set before the call to Draw, which paints nothing without GOF_COMPLETE.
    m_dwFlags |= GOF_COMPLETE | GOF_SHOWN;
    ReleasePlacingMouse();
    Draw(dc, nullptr);
}

// The outlines are flattened first because OutlineBounds only joins the bounds they already hold.
void CRegionObject::UpdateBounds()
{
    for (auto& r : m_Regions)
        r->FlattenOutline();
    m_rcBounds = OutlineBounds();
}

// Joins the outlines' bounds without the handle margin. The first one is taken as it is: joined
// with the zero rectangle, bounds of (100, 100, 150, 140) would stretch to (0, 0, 150, 140).
// Outlines without vertices are skipped for the same reason, and a region with none to join gives
// the zero rectangle.
RECT CRegionObject::OutlineSpan() const
{
    bool any = false;
    RECT all{0, 0, 0, 0};
    for (const auto& r : m_Regions) {
        if (r->GetVertexCount() == 0)
            continue;
        all = any ? SpanOfBounds(all, r->m_rcBounds) : r->m_rcBounds;
        any = true;
    }
    return all;
}

RECT CRegionObject::OutlineBounds() const
{
    RECT all = OutlineSpan();
    const bool any = std::any_of(m_Regions.begin(), m_Regions.end(),
                                 [](const std::unique_ptr<CRegion>& r) { return r->GetVertexCount() > 0; });
    // The margin leaves room for the handles: a tolerance of 3 adds 6 pixels on each side. An
    // empty region keeps its zero rectangle.
    if (any)
        InflateRect(all, 2 * m_nTolerance, 2 * m_nTolerance);
    return all;
}

// Reads the last flattening, so UpdateBounds must have run for the current view. All outlines go
// into one path and are filled together, not one over another.
RegionPath CRegionObject::Path(int dx, int dy) const
{
    RegionPath path;
    size_t points = 0;
    for (const auto& r : m_Regions)
        points += r->FlatPointCount();
    path.points.reserve(points);
    path.counts.reserve(m_Regions.size());
    for (const auto& r : m_Regions)
        r->AddFlatPath(path, dx, dy);
    return path;
}

// Transparent regions get lines only, even in design mode; others get a hatch in design mode and
// the tint outside it. Handles come last so that they lie on top.
void CRegionObject::Draw(CDC* dc, const RECT* clip)
{
    NoteDrawing();
    // The old record is dropped before any return, so LastDrawingKept cannot answer with the
    // pixels of an earlier drawing.
    m_LastDrawing = LastDrawing();
    // A partial drawing is never laid again for a whole one.
    m_LastDrawing.kept = !clip;
    // Leaving here after a whole drawing keeps the record as kept with nothing laid, which
    // LastDrawingKept reports as true with no layings.
    if (!dc || !(m_dwFlags & GOF_COMPLETE))
        return;
    UpdateBounds();
    const bool design = InDesignMode();
    // These two ways draw straight to the device and record no rows, so they cannot be repeated
    // from a laying.
    if (m_bTransparent || design)
        m_LastDrawing.kept = false;
    if (m_bTransparent) {
        for (auto& r : m_Regions)
            r->DrawFlatOutline(dc, 0, 0);
    } else if (design) {
        const RegionPath path = Path(0, 0);
        if (!path.Empty()) {
            CBrush hatch;
            hatch.CreateHatchBrush(HS_DIAGCROSS, m_crFill);
            dc->SaveDC();
            // Without a pen the polygon call draws only the hatch; the outlines follow below in
            // their own styles. The transparent background lets the map show between the hatch
            // lines.
            dc->SelectObject(CPen(PS_NULL, 1, 0));
            dc->SelectObject(hatch);
            dc->SetBkMode(TRANSPARENT);
            dc->PolyPolygon(path.points.data(), path.counts.data(), static_cast<int>(path.counts.size()));
            dc->RestoreDC(-1);
        }
        for (auto& r : m_Regions)
            r->DrawFlatOutline(dc, 0, 0);
    } else {
        DrawTint(dc, clip);
    }
    if (design && (m_dwFlags & GOF_SELECTED)) {
        for (int i = 0; i < GetRegionCount(); ++i)
            m_Regions[static_cast<size_t>(i)]->DrawHandles(dc, m_nTolerance,
                                                           i == m_nSelectedRegion ? m_nSelectedVertex : -1);
    }
}

// Cuts the outlines' extent down to the visible area, the engine's client area and the clip. False
// means nothing is left to paint, and area is then not to be used.
bool CRegionObject::TintArea(const RECT& visible, const RECT* clip, RECT& area) const
{
    // Only the part that can show is worked on: zoomed in, the bounds may
    // be millions of pixels a side.
    // The outlines' own extent: the tolerance margin of the bounds holds
    // only handles, and nothing of the tint.
    const RECT span = OutlineSpan();
    // The span includes its extreme points while the area excludes its right and bottom edges:
    // points from x = 10 to 20 need the area 10 to 21, which is 11 columns.
    area = RECT{span.left, span.top, span.right + 1, span.bottom + 1};
    RECT limit = visible;
    if (m_pMapEngine && !IntersectRect(limit, limit, ClientArea()))
        return false;
    if (!IntersectRect(area, area, limit))
        return false;
    return !clip || IntersectRect(area, area, *clip);
}

// Sums up the outlines that have flat points. One wide or patterned segment anywhere clears
// thinSolid, and a colour differing from the first outline's clears oneColour: a red and a blue
// outline, both thin and solid, give thinSolid true and oneColour false.
CRegion::FlatLook CRegionObject::OutlinesLook() const
{
    CRegion::FlatLook all;
    all.colour = m_Regions.empty() ? 0 : m_Regions[0]->FlatPointsLook().colour;
    for (const auto& r : m_Regions) {
        if (r->FlatPointCount() == 0)
            continue;
        const CRegion::FlatLook& look = r->FlatPointsLook();
        all.thinSolid = all.thinSolid && look.thinSolid;
        all.oneColour = all.oneColour && look.oneColour && look.colour == all.colour;
    }
    return all;
}

// Does the part of a drawing that needs no device context: it flattens the outlines and finds the
// tint's rows, so that DrawTint later finds them ready. The rows are made only when they would be
// used, for a visible tint with thin solid lines whose kept rows are stale.
void CRegionObject::PrepareDraw(const RECT& visible, const RECT* clip)
{
    if (!(m_dwFlags & GOF_COMPLETE))
        return;
    UpdateBounds();
    RECT area;
    if (m_bTransparent || InDesignMode() || !TintArea(visible, clip, area) || !OutlinesLook().thinSolid ||
        PathRunsHold())
        return;
    KeepPathRuns();
}

// One stale outline is enough. A region without outlines gives false.
bool CRegionObject::DrawWantsPreparing() const
{
    return (m_dwFlags & GOF_COMPLETE) &&
           std::any_of(m_Regions.begin(), m_Regions.end(),
                       [](const std::unique_ptr<CRegion>& r) { return !r->FlatteningHolds(); });
}

// Step 0 asks for the region's own arrays, and step n above 0 passes n - 1 to each outline. The
// steps should come in order, since the later ones read the outline pointers that step 0 fetches.
// These are hints to the processor and change no state.
void CRegionObject::PrefetchDraw(int step) const
{
    if (step == 0) {
        __builtin_prefetch(m_Regions.data());
        // The kept rows a new view's are written over.
        const std::vector<uint16_t>& rows = m_PathRuns.rows.Words();
        const char* const words = reinterpret_cast<const char*>(rows.data());
        for (size_t at = 0; at < rows.size() * sizeof(uint16_t); at += 64)
            __builtin_prefetch(words + at, 1);
        __builtin_prefetch(m_PathRuns.stamps.data(), 1);
        return;
    }
    for (const auto& r : m_Regions)
        r->PrefetchFlattening(step - 1);
}

// Picks among three ways to tint. Thin solid outlines use the kept rows, or the path itself when
// rows cannot be kept; wide or patterned ones need a mask that includes their stroke. All three
// expect a current flattening, which Draw has seen to.
void CRegionObject::DrawTint(CDC* dc, const RECT* clip)
{
    RECT area;
    if (!TintArea(CGOUtility::DrawableBox(*dc), clip, area))
        return;
    const CRegion::FlatLook look = OutlinesLook();
    const bool thinSolid = look.thinSolid;
    const bool oneColour = look.oneColour;
    const COLORREF colour = look.colour;
    // A repaint in the same view finds its pixels where the last one left
    // them, and needs not even the path.
    const bool same = thinSolid && PathRunsHold();
    // The pixels come while the runs are found.
    if (!same && thinSolid)
        dc->PrefetchPixels(QRect(QPoint(area.left, area.top), QPoint(area.right - 1, area.bottom - 1)));
    // The rows are rebuilt only when the lines are thin and solid and the old rows do not hold.
    const bool kept = same || (thinSolid && KeepPathRuns());
    // Only the other ways on use the path.
    RegionPath path;
    if (!kept) {
        path = Path(0, 0);
        if (path.Empty())
            return;
    }
    const int rings = static_cast<int>(path.counts.size());
    const int w = RectWidth(area);
    const int h = RectHeight(area);
    const QPoint origin(area.left, area.top);
    QImage cover;
    // Only the kept runs in one pass are laid again without the region.
    const bool whole = m_LastDrawing.kept;
    // Cleared for each way on from here, and put back only by the single-pass case below. The
    // returns above have drawn nothing and leave it as Draw set it.
    m_LastDrawing.kept = false;
    if (kept) {
        // Outlines of one colour are set in the same pass over the rows:
        // their pixels are the stroke's own, all inside the area.
        dc->MultiplyAndSetRows(QRect(origin, QSize(w, h)), m_PathRuns.rows, m_crTint, oneColour ? &colour : nullptr);
        // Tint and lines are both done, so the drawing is recorded for LastDrawingKept and ends
        // here. With mixed colours only the tint is done, and the lines are drawn further down.
        if (oneColour) {
            m_LastDrawing.kept = whole;
            m_LastDrawing.laid = true;
            m_LastDrawing.area = QRect(origin, QSize(w, h));
            m_LastDrawing.outline = true;
            m_LastDrawing.colour = colour;
            return;
        }
    } else if (thinSolid) {
        // Solid one-pixel outlines cover their stroke: its tint would not
        // show, and the enclosed area is tinted straight from the path.
        dc->MapChannelsInPolygons(QRect(origin, QSize(w, h)), path.points.data(), path.counts.data(), rings,
                                  m_TintRed.data(), m_TintGreen.data(), m_TintBlue.data());
    } else {
        // The area the outlines enclose, with their stroke.
        cover = QImage(w, h, QImage::Format_Grayscale8);
        if (cover.isNull())
            return;
        // A new QImage holds uninitialised memory, and any stray value would tint pixels outside
        // the outlines.
        cover.fill(0);
        plat::FillPolygonMask(cover, origin, path.points.data(), path.counts.data(), rings, false);
        uchar* coverBits = cover.bits();
        // Image rows are padded to four bytes, so the step between rows can exceed the width: 50
        // pixels take 52 bytes.
        const qsizetype coverLine = cover.bytesPerLine();
        // Index of the current ring's first point in the shared array. With counts of 4 and 3, the
        // second ring starts at 4.
        size_t first = 0;
        for (INT count : path.counts) {
            for (INT i = 0; i < count; ++i) {
                const POINT& a = path.points[first + static_cast<size_t>(i)];
                // The remainder closes the ring: in one of four points, the line from point 3 ends
                // at point 0.
                const POINT& b = path.points[first + static_cast<size_t>((i + 1) % count)];
                plat::LineDDAClipped(a.x, a.y, b.x, b.y, area.left, area.top, area.right - 1, area.bottom - 1,
                                     [&](int x, int y, int64_t) {
                                         // Keeps each write inside the mask. A pixel 3 right of
                                         // and 2 below the area's corner goes to byte 2 *
                                         // coverLine + 3.
                                         if (x >= area.left && x < area.right && y >= area.top && y < area.bottom)
                                             coverBits[(y - area.top) * coverLine + (x - area.left)] = 255;
                                     });
            }
            first += static_cast<size_t>(count);
        }
        dc->MapChannels(cover, origin, m_TintRed.data(), m_TintGreen.data(), m_TintBlue.data());
    }

    // The outlines lie on the tinted map, seen only through the area.
    if (thinSolid) {
        dc->SaveDC();
        // The caller's raster mode might combine the lines with the map, so plain copying is set
        // here; RestoreDC brings back the old mode, clip, pen and brush.
        dc->SetROP2(R2_COPYPEN);
        dc->IntersectClipRect(area);
        // Rows that were kept with one colour have returned already, so the path is filled
        // whenever this branch is taken. Kept rows with mixed colours leave it empty and take the
        // other branch.
        if (oneColour) {
            // The path's rings are the outlines' segments.
            dc->SelectObject(CPen(PS_SOLID, 1, colour));
            // With no brush only the rings are drawn, and the tinted inside stays as it is.
            dc->SelectObject(CBrush::Null());
            dc->PolyPolygon(path.points.data(), path.counts.data(), static_cast<int>(path.counts.size()));
        } else {
            for (auto& r : m_Regions)
                r->DrawFlatOutline(dc, 0, 0);
        }
        dc->RestoreDC(-1);
        return;
    }
    CBitmap mask;
    CBitmap copy;
    // Wide lines spill over the covered area. They are drawn on a copy of the tinted map and put
    // back through the mask, so only the parts on covered pixels show.
    if (!mask.CreateBitmap(w, h) || !copy.CreateBitmap(w, h))
        return;
    for (int y = 0; y < h; ++y) {
        const uchar* in = cover.constScanLine(y);
        // Writing QRgb values needs a mask image of four bytes a pixel.
        QRgb* out = reinterpret_cast<QRgb*>(mask.Image()->scanLine(y));
        for (int x = 0; x < w; ++x)
            out[x] = in[x] >= 128 ? 0xFFFFFFFFu : 0xFF000000u;
    }
    CDC copyDC;
    copyDC.SelectObject(&copy);
    // Must follow the tint and precede the lines: the copy becomes the background on which they
    // are drawn.
    copyDC.BitBlt(0, 0, w, h, dc, area.left, area.top, SRCCOPY);
    // The copy's origin is the area's corner, so the lines shift by it: with a corner at (100,
    // 80), a point at (120, 90) lands on (20, 10).
    for (auto& r : m_Regions)
        r->DrawFlatOutline(&copyDC, area.left, area.top);
    CGOUtility::DrawMasked(dc, area.left, area.top, w, h, &copyDC, 0, 0, &mask, 0, 0);
    copyDC.SelectObject(static_cast<CBitmap*>(nullptr));
}

// False means the last drawing cannot be repeated without the region. True with nothing added
// means that it laid no pixels.
bool CRegionObject::LastDrawingKept(std::vector<KeptLaying>& layings) const
{
    if (!m_LastDrawing.kept)
        return false;
    if (m_LastDrawing.laid) {
        KeptLaying laying;
        laying.area = m_LastDrawing.area;
        // A pointer to this object's own rows: it serves only until KeepPathRuns writes them anew
        // or the object goes.
        laying.spans = &m_PathRuns.rows;
        laying.tint = m_crTint;
        laying.ink = m_LastDrawing.colour;
        laying.outline = m_LastDrawing.outline;
        layings.push_back(laying);
    }
    return true;
}

// Compares the stamps the rows were made from with the outlines' present ones, in order. An
// outline added, removed or flattened anew makes the rows stale. A new fill does not, since the
// rows hold no colour.
bool CRegionObject::PathRunsHold() const
{
    if (!m_PathRuns.known || m_PathRuns.stamps.size() != m_Regions.size())
        return false;
    for (size_t i = 0; i < m_Regions.size(); ++i) {
        if (m_Regions[i]->FlatStamp() != m_PathRuns.stamps[i])
            return false;
    }
    return true;
}

// Turns the whole path into pixel rows and notes the stamps they belong to. On false the caller
// must tint another way.
bool CRegionObject::KeepPathRuns()
{
    // Cleared first, because a failure further on may leave the rows partly rewritten while the
    // old stamps still match.
    m_PathRuns.known = false;
    // The path is read once, while it is made: the thread's own, the
    // outlines keeping no ring for it.
    thread_local RegionPath path;
    // The path outlives the call to reuse its memory, so the last region's points must go first.
    path.points.clear();
    path.counts.clear();
    for (const auto& r : m_Regions)
        r->AddFlatPathOnce(path);
    if (path.Empty())
        return false;
    // Zoomed far in, a path may run millions of pixels off the map: only
    // what shows is worth walking then.
    constexpr int64_t kMaxKeptSide = 4096;
    const plat::PointsInBox boxed(path.points.data(), path.points.size());
    const plat::PointBox& box = boxed.Box();
    // A side of 4095 is still kept and one of 4096 is refused; DrawTint then works from the path
    // within the visible area.
    if (box.Empty() || box.right - box.left >= kMaxKeptSide || box.bottom - box.top >= kMaxKeptSide)
        return false;
    // The whole of the path's pixels, so any later clip takes its part.
    const int rings = static_cast<int>(path.counts.size());
    if (!plat::RowSpans::MakeOfRings(boxed, path.counts.data(), rings, m_PathRuns.rows))
        return false;
    m_PathRuns.stamps.clear();
    for (const auto& r : m_Regions)
        m_PathRuns.stamps.push_back(r->FlatStamp());
    m_PathRuns.known = true;
    return true;
}

void CRegionObject::FillMask(CDC* dc, COLORREF colour)
{
    if (!dc)
        return;
    RegionPath path;
    // Uses AddPath and not the flat form, which relies on an earlier flattening: nothing here has
    // called UpdateBounds.
    for (auto& r : m_Regions)
        r->AddPath(path, 0, 0);
    if (!path.Empty()) {
        dc->SaveDC();
        // The colour fills only the inside; the outlines are drawn after it in their own styles.
        dc->SelectObject(CPen(PS_NULL, 1, 0));
        dc->SelectObject(CBrush(colour));
        dc->PolyPolygon(path.points.data(), path.counts.data(), static_cast<int>(path.counts.size()));
        dc->RestoreDC(-1);
    }
    for (auto& r : m_Regions)
        r->DrawFlatOutline(dc, 0, 0);
}

// Tests the outlines in their stored order and stops at the first hit. It sets m_nSelectedRegion
// as it goes, to -1 on a miss, but leaves m_nSelectedVertex alone, so a caller that changes the
// selection passes the result to SelectHit.
RegionHit CRegionObject::HitTestPart(int x, int y)
{
    // The tolerance counts only while the region is selected, so GOF_SELECTED has to be set before
    // the test.
    const int tolerance = (m_dwFlags & GOF_SELECTED) ? m_nTolerance : 0;
    for (int i = 0; i < GetRegionCount(); ++i) {
        const RegionHit hit = m_Regions[static_cast<size_t>(i)]->HitTest(x, y, tolerance);
        if (hit.kind != RGN_HIT_NONE) {
            m_nSelectedRegion = i;
            return hit;
        }
    }
    m_nSelectedRegion = -1;
    return RegionHit();
}

// Not a pure query: it moves the selected outline just as HitTestPart does.
BOOL CRegionObject::HitTest(int x, int y) { return HitTestPart(x, y).kind != RGN_HIT_NONE ? TRUE : FALSE; }

void CRegionObject::SelectHit(const RegionHit& hit) { m_nSelectedVertex = TakesVertex(hit.kind) ? hit.vertex : -1; }

// The bounds include the handle margin, so handles that appear or vanish are repainted too.
void CRegionObject::AddBoundsToDirty()
{
    ChangedIn(m_rcBounds);
}

void CRegionObject::OnRButtonDown(CDC*, UINT, int x, int y)
{
    if (!InDesignMode())
        return;
    // Comes before the hit test so that the press is tested with the full tolerance.
    m_dwFlags |= GOF_SELECTED;
    SelectHit(HitTestPart(x, y));
    AddBoundsToDirty();
}

void CRegionObject::OnLButtonDown(CDC* dc, UINT keys, int x, int y)
{
    if (m_dwFlags & GOF_PLACING) {
        Place(dc, x, y);
        return;
    }
    if (!InDesignMode()) {
        CGraphicObject::OnLButtonDown(dc, keys, x, y);
        // The release follows a link only after a press on the region.
        m_dwFlags |= GOF_DRAGGING;
        return;
    }
    if (!(m_dwFlags & GOF_SELECTED)) {
        m_dwFlags |= GOF_SELECTED;
        if (CWnd* wnd = EngineWindow())
            wnd->setCursor(Qt::SizeAllCursor);
        AddBoundsToDirty();
    }
    SelectHit(HitTestPart(x, y));
    // Set even when the press hit no outline; the moves and the release then find no selected
    // outline and do nothing to the geometry.
    m_dwFlags |= GOF_DRAGGING;
    if (CRegion* r = SelectedRegion())
        r->OnLButtonDown(dc, keys, x, y);
    AddBoundsToDirty();
}

void CRegionObject::OnMouseMove(CDC* dc, UINT keys, int x, int y)
{
    if (!(m_dwFlags & GOF_DRAGGING) || !InDesignMode())
        return;
    if (CRegion* r = SelectedRegion())
        r->OnMouseMove(dc, keys, x, y);
}

void CRegionObject::OnLButtonUp(CDC* dc, UINT keys, int x, int y)
{
    if (!(m_dwFlags & GOF_DRAGGING))
        return;
    if (InDesignMode()) {
        CRegion* r = SelectedRegion();
        if (r) {
            r->OnLButtonUp(dc, keys, x, y);
            if (r->m_dwFlags & RGF_CHANGED) {
                const RECT all = OutlineBounds();
                // Covers the old place and the new one, so that the outline left behind is wiped:
                // bounds of (0, 0, 40, 40) and (30, 10, 90, 60) repaint (0, 0, 90, 60).
                ChangedIn(SpanOfBounds(m_rcBounds, all));
                m_rcBounds = all;
                // Taken back once handled, or the next release would count as a change again.
                r->m_dwFlags &= ~RGF_CHANGED;
                m_dwFlags &= ~static_cast<DWORD>(GOF_TRANSIENT);
                m_dwFlags |= GOF_USER;
            }
        }
    } else {
        CGraphicObject::OnLButtonUp(dc, keys, x, y);
    }
    m_dwFlags &= ~static_cast<DWORD>(GOF_DRAGGING);
}

BOOL CRegionObject::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message, int x, int y)
{
    if (!InDesignMode())
        return CGraphicObject::OnSetCursor(wnd, hitTest, message, x, y);
    if (!(m_dwFlags & GOF_SELECTED))
        return FALSE;
    if (wnd)
        wnd->setCursor(Qt::SizeAllCursor);
    return TRUE;
}

// Trims the full region menu to what the clicked part allows. The hit test also sets the selected
// outline, which OnCommand uses when an item is chosen.
BOOL CRegionObject::BuildContextMenu(CObjectMenu* menu, int x, int y)
{
    if (!InDesignMode())
        return CGraphicObject::BuildContextMenu(menu, x, y);
    if (!menu)
        return FALSE;
    const RegionHit hit = HitTestPart(x, y);
    const CRegion* region = SelectedRegion();
    // The positions count the popup as it stands; only a separator found
    // there is taken out.
    auto dropSeparator = [menu](int position) {
        if (position < menu->GetMenuItemCount() && (menu->GetItem(position).flags & MF_SEPARATOR))
            menu->DeleteMenu(static_cast<UINT>(position), MF_BYPOSITION);
    };
    auto dropNodeKinds = [menu] {
        menu->DeleteMenu(ID_REGION_CUSP, MF_BYCOMMAND);
        menu->DeleteMenu(ID_REGION_SMOOTH, MF_BYCOMMAND);
        menu->DeleteMenu(ID_REGION_SYMMETRICAL, MF_BYCOMMAND);
    };
    if (hit.kind == RGN_HIT_SEGMENT && region) {
        // TRUE has the value of MF_GRAYED, so this call and the ones below grey the item out.
        menu->EnableMenuItem(ID_REGION_DELETE_POINT, TRUE);
        dropNodeKinds();
        const bool curve = region->Vertices()[static_cast<size_t>(hit.vertex)].IsCurve();
        // Removes the conversion that would change nothing, so a curve offers only the change to a
        // line, and a line only that to a curve.
        menu->DeleteMenu(curve ? ID_REGION_TO_CURVE : ID_REGION_TO_LINE, MF_BYCOMMAND);
        // Counted after the deletions above, so it must stay behind them.
        dropSeparator(8);
    } else if (hit.kind == RGN_HIT_VERTEX && region) {
        menu->EnableMenuItem(ID_REGION_INSERT_POINT, TRUE);
        menu->DeleteMenu(ID_REGION_TO_CURVE, MF_BYCOMMAND);
        menu->DeleteMenu(ID_REGION_TO_LINE, MF_BYCOMMAND);
        dropSeparator(7);
        const RegionVertex& v = region->Vertices()[static_cast<size_t>(hit.vertex)];
        const RegionVertex& p = region->Vertices()[static_cast<size_t>(region->PrevVertex(hit.vertex))];
        // A node kind relates the two controls around a vertex, so both the segment arriving,
        // which belongs to the previous vertex, and the one leaving must be curves.
        if (v.IsCurve() && p.IsCurve()) {
            const DWORD kind = v.flags & RVF_NODEKINDS;
            UINT checked = 0;
            if (kind == RVF_CUSP)
                checked = ID_REGION_CUSP;
            else if (kind == RVF_SMOOTH)
                checked = ID_REGION_SMOOTH;
            else if (kind == RVF_SYMMETRICAL)
                checked = ID_REGION_SYMMETRICAL;
            // The check moves within a range of ids, so the three node kinds need consecutive
            // ones. A vertex with no kind, or with several flags set, gets no mark.
            if (checked)
                menu->CheckMenuRadioItem(ID_REGION_CUSP, ID_REGION_SYMMETRICAL, checked);
        } else {
            menu->EnableMenuItem(ID_REGION_CUSP, TRUE);
            menu->EnableMenuItem(ID_REGION_SMOOTH, TRUE);
            menu->EnableMenuItem(ID_REGION_SYMMETRICAL, TRUE);
        }
        // An outline keeps at least two vertices.
        if (region->GetVertexCount() <= 2)
            menu->EnableMenuItem(ID_REGION_DELETE_POINT, TRUE);
    } else {
        menu->DeleteMenu(ID_REGION_TO_CURVE, MF_BYCOMMAND);
        menu->DeleteMenu(ID_REGION_TO_LINE, MF_BYCOMMAND);
        dropNodeKinds();
        // The higher position goes first, since removing 6 would shift what stands at 7.
        dropSeparator(7);
        dropSeparator(6);
        // Neither works on a control point.
        menu->EnableMenuItem(ID_REGION_INSERT_POINT, TRUE);
        menu->EnableMenuItem(ID_REGION_DELETE_POINT, TRUE);
    }
    if (GetRegionCount() <= 1)
        menu->EnableMenuItem(ID_REGION_DELETE_SEGMENT, TRUE);
    return TRUE;
}

BOOL CRegionObject::OnCommand(UINT id, const POINT* click)
{
    if (!InDesignMode())
        return CGraphicObject::OnCommand(id, click);
    POINT at{0, 0};
    if (click)
        at = *click;
    else if (m_pMapEngine)
        at = m_pMapEngine->m_ptLastRButtonUp;
    // Saved before the change, so that the repaint also covers what the region no longer occupies.
    const RECT old = m_rcBounds;
    switch (id) {
    case ID_REGION_INSERT_POINT:
    case ID_REGION_TO_LINE:
    case ID_REGION_TO_CURVE:
    case ID_REGION_CUSP:
    case ID_REGION_SMOOTH:
    case ID_REGION_SYMMETRICAL:
    case ID_REGION_DELETE_POINT: {
        CRegion* r = SelectedRegion();
        if (!r || !r->OnCommand(id, &at))
            return FALSE;
        // The index named the vertex just removed and would now point at another, or past the end.
        if (id == ID_REGION_DELETE_POINT)
            m_nSelectedVertex = -1;
        break;
    }
    case ID_REGION_DELETE_SEGMENT:
        // The last outline stays: a region of none could not be hit again.
        if (!SelectedRegion() || GetRegionCount() <= 1)
            return FALSE;
        // Destroys the outline, so pointers to it end here. The index is valid because
        // SelectedRegion found an outline.
        m_Regions.erase(m_Regions.begin() + m_nSelectedRegion);
        m_nSelectedRegion = -1;
        m_nSelectedVertex = -1;
        break;
    case ID_REGION_ADD_SEGMENT: AddRectangleOutline(at.x, at.y); break;
    default: return FALSE;
    }
    m_dwFlags &= ~static_cast<DWORD>(GOF_TRANSIENT);
    m_dwFlags |= GOF_USER;
    UpdateBounds();
    const RECT both = SpanOfBounds(old, m_rcBounds);
    Changed();
    if (m_pMapEngine)
        m_pMapEngine->Canvas().RedrawDirtyRects(&both);
    return TRUE;
}

RegionHit CRegionObject::PropertiesHit()
{
    const POINT at = m_pMapEngine ? m_pMapEngine->m_ptLastRButtonUp : POINT{-1, -1};
    RegionHit hit = HitTestPart(at.x, at.y);
    const CRegion* region = SelectedRegion();
    // Turns a hit without a usable vertex into none, so callers can index the vertices of the
    // selected outline for any vertex or segment hit.
    if (!region || hit.vertex < 0 || hit.vertex >= region->GetVertexCount())
        hit.kind = RGN_HIT_NONE;
    return hit;
}

void CRegionObject::ShowProperties()
{
    const RegionHit hit = PropertiesHit();
    std::unique_ptr<IObjectPropertySheet> sheet = MakeObjectPropertySheet(*this, "Region Properties");
    if (!sheet)
        return;
    if (hit.kind == RGN_HIT_SEGMENT) {
        const RegionVertex& v = SelectedRegion()->Vertices()[static_cast<size_t>(hit.vertex)];
        sheet->AddRegionLinePage();
        RegionLineValues line;
        line.colour = v.colour;
        line.lineStyle = v.lineStyle;
        line.width = v.width;
        sheet->SetRegionLine(line);
    } else if (hit.kind == RGN_HIT_VERTEX) {
        const RegionVertex& v = SelectedRegion()->Vertices()[static_cast<size_t>(hit.vertex)];
        sheet->AddRegionPointPage();
        sheet->SetRegionPoint(RegionPointValues{v.longitude, v.latitude});
    }
    sheet->AddRegionPages();
    sheet->SetRegionFill(RegionFillValues{m_bTransparent, m_crFill});
    GiveLinks(*sheet, *this);
    sheet->SetTimePeriods(m_dwPeriods);
    // Lets ApplyProperties reach the sheet while the dialog runs. The local pointer owns it, so
    // this one is cleared before the sheet is destroyed.
    m_pPropertySheet = sheet.get();
    if (sheet->DoModal() != IDCANCEL)
        TakeProperties(*sheet, hit);
    m_pPropertySheet = nullptr;
}

void CRegionObject::ApplyProperties()
{
    if (m_pPropertySheet)
        TakeProperties(*m_pPropertySheet, PropertiesHit());
}

// Serves both the closing of the dialog and ApplyProperties. It changes the line style or the
// vertex only when the hit was of that kind, and the fill, links and time periods each time.
void CRegionObject::TakeProperties(IObjectPropertySheet& sheet, const RegionHit& hit)
{
    MarkEditedByUser(*this);
    RegionFillValues fill;
    sheet.GetRegionFill(fill);
    m_bTransparent = fill.transparent;
    m_crFill = fill.fill;
    CRegion* region = SelectedRegion();
    if (region && hit.kind == RGN_HIT_SEGMENT && hit.vertex < region->GetVertexCount()) {
        RegionLineValues line;
        sheet.GetRegionLine(line);
        const size_t clicked = static_cast<size_t>(hit.vertex);
        for (size_t i = 0; i < region->Vertices().size(); ++i) {
            // A segment's style is stored at the vertex it starts from, so the clicked index
            // changes one segment and applyToAll the whole outline.
            if (line.applyToAll || i == clicked) {
                // EditVertices marks the flattening as stale; without that the next drawing would
                // keep the old colours and widths.
                RegionVertex& v = region->EditVertices()[i];
                v.colour = line.colour;
                v.lineStyle = line.lineStyle;
                v.width = line.width;
            }
        }
    } else if (region && hit.kind == RGN_HIT_VERTEX && hit.vertex < region->GetVertexCount()) {
        RegionVertex& v = region->EditVertices()[static_cast<size_t>(hit.vertex)];
        RegionPointValues point;
        sheet.GetRegionPoint(point);
        v.longitude = point.longitude;
        v.latitude = point.latitude;
    }
    TakeLinks(sheet, *this);
    sheet.GetTimePeriods(&m_dwPeriods);
    // Has to follow the new fill and precede the redraw, or the region would be repainted in the
    // old tint.
    BuildTintTables();
    RedrawEditedObject(*this);
}
