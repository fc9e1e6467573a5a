/*
 * Keeps a closed outline of vertices in degrees, with optional cubic curves between them, and
 * turns it into pixels for drawing, hit testing and dragging. FlattenOutline places the packed
 * coordinates by the engine's current view and stamps the result; the ring for paths and the flat
 * points for strokes and hits are built from that placing when first asked for. Vertex edits go
 * through EditVertices, after which the outline has to be flattened again. A drag runs from
 * OnLButtonDown through OnMouseMove to OnLButtonUp, sharing the drag kind, the drag vertex and the
 * feedback last drawn.
 */
#include "mapengine/objects/Region.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "mapengine/draw/GOUtility.h"
#include "mapengine/MapView.h"
#include "mapengine/objects/CurveSteps.h"
#include "mapengine/objects/MapEngineMenu.h"
#include "mapengine/objects/RegionObject.h"
#include "mapengine/objects/Vector2D.h"
#include "platform/base/winmath.h"
#include "platform/ui/gdi/convert.h"
#include "platform/ui/gdi/dc.h"

IMPLEMENT_SERIAL(CRegion, CObject, 1)

namespace {

constexpr double kPi = 3.14159265358979323846;
// White under R2_XORPEN flips the bits of the pixels it covers, so drawing the same shape a second
// time takes it off the screen again. The drag feedback and the handles rely on that.
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kYellow = RGB(255, 255, 0);
// A control point is hit within this many pixels on each axis.
constexpr int kControlReach = 2;
// Dashed lines longer than this are cut to the visible part first: a
// dash walk goes pixel by pixel, and a zoomed-in outline runs far off.
constexpr int64_t kLongSegment = 4096;

struct GeoPair {
    double lon;
    double lat;
};

GeoPair Lerp(const GeoPair& a, const GeoPair& b, double t)
{
    return GeoPair{a.lon + (b.lon - a.lon) * t, a.lat + (b.lat - a.lat) * t};
}

// The rectangle must already hold a point, since nothing here starts it. Right and bottom become
// the largest coordinates themselves, not one past them.
void Grow(RECT& r, POINT p)
{
    r.left = std::min<LONG>(r.left, p.x);
    r.top = std::min<LONG>(r.top, p.y);
    r.right = std::max<LONG>(r.right, p.x);
    r.bottom = std::max<LONG>(r.bottom, p.y);
}

// FlattenSegments and Packed count kCurveSteps points for a curve, the anchor and the steps after
// it, while the walk itself goes by curve_steps::kSteps. If the two differed, the buffer WriteRing
// fills could be too small and InsertPoint would split at the wrong fraction.
static_assert(curve_steps::kSteps == kCurveSteps, "one count of steps");

// Steps 1 to 15 of the cubic from p0 to p3.
template <class Put>
void CurveSteps(POINT p0, POINT p1, POINT p2, POINT p3, Put&& put)
{
    curve_steps::Walk(p0, p1, p2, p3, put);
}

// The number of pixels a walk from a to b takes, which is the larger of the two axis distances:
// (0,0) to (3,-7) gives 7. The differences are taken in 64 bits, where those of two 32-bit
// coordinates cannot overflow.
int64_t Steps(POINT a, POINT b)
{
    return std::max(std::llabs(static_cast<int64_t>(b.x) - a.x), std::llabs(static_cast<int64_t>(b.y) - a.y));
}

// Liang-Barsky: the part of a-b inside the box, as fractions of the way.
bool ClipToBox(POINT a, POINT b, const RECT& box, double* t0, double* t1)
{
    const double dx = static_cast<double>(b.x) - a.x;
    const double dy = static_cast<double>(b.y) - a.y;
    // One entry each for left, right, top and bottom. A negative p means the line comes in across
    // that side, a positive one that it goes out; q is how far a lies inside the side, negative
    // when it is outside.
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {static_cast<double>(a.x) - box.left, static_cast<double>(box.right) - a.x,
                         static_cast<double>(a.y) - box.top, static_cast<double>(box.bottom) - a.y};
    double lo = 0.0;
    double hi = 1.0;
    for (int i = 0; i < 4; ++i) {
        // The line runs parallel to this side, so there is no crossing to work out: it is either
        // wholly beyond the side or not limited by it.
        if (p[i] == 0.0) {
            if (q[i] < 0.0)
                return false;
            continue;
        }
        // The crossing as a fraction of the way. For a at (0,0), b at (100,0) and a box from 20 to
        // 60 in x that spans y 0, the left side gives -20/-100 = 0.2 and the right side 60/100 =
        // 0.6, so the part from 0.2 to 0.6 remains.
        const double r = q[i] / p[i];
        if (p[i] < 0.0)
            lo = std::max(lo, r);
        else
            hi = std::min(hi, r);
        if (lo > hi)
            return false;
    }
    *t0 = lo;
    *t1 = hi;
    return true;
}

POINT At(POINT a, POINT b, double t)
{
    return POINT{TruncToInt(a.x + (static_cast<double>(b.x) - a.x) * t),
                 TruncToInt(a.y + (static_cast<double>(b.y) - a.y) * t)};
}

// One styled segment; a long one that leaves the visible box is drawn
// only where it is visible, its dash phase moved on over the rest.
void DrawSegment(CDC* dc, POINT a, POINT b, int width, int* phase, const char* pattern, COLORREF colour,
                 const RECT& box)
{
    const int64_t steps = Steps(a, b);
    RECT grown = box;
    // Grown by the line's width and a little more, so that a thick line running just outside the
    // box still shows the edge of it that reaches in.
    InflateRect(grown, width + 2, width + 2);
    // When both ends are inside the grown box the whole segment is too, and clipping would gain
    // nothing.
    if (steps > kLongSegment && !(PtInRect(grown, a) && PtInRect(grown, b))) {
        double t0 = 0.0;
        double t1 = 0.0;
        // An unseen segment still moves the phase on by its full number of steps, so the dashes of
        // the next segment start as if this one had been drawn. The mask keeps the sum below 2^30,
        // within a positive int.
        if (!ClipToBox(a, b, grown, &t0, &t1)) {
            *phase = static_cast<int>((static_cast<int64_t>(*phase) + steps) & 0x3FFFFFFF);
            return;
        }
        // The steps before and after the visible part are added to the phase by hand; for the part
        // between them DrawStyledLine gets the phase by pointer.
        const POINT from = At(a, b, t0);
        const POINT to = At(a, b, t1);
        *phase = static_cast<int>((static_cast<int64_t>(*phase) + Steps(a, from)) & 0x3FFFFFFF);
        CGOUtility::DrawStyledLine(dc, from.x, from.y, to.x, to.y, width, phase, pattern, colour);
        *phase = static_cast<int>((static_cast<int64_t>(*phase) + Steps(to, b)) & 0x3FFFFFFF);
        return;
    }
    CGOUtility::DrawStyledLine(dc, a.x, a.y, b.x, b.y, width, phase, pattern, colour);
}

}  // namespace

// Used after a drag to cover both the old and the new place of the outline. An empty rectangle is
// not left out: its corners count like those of the others.
RECT SpanOfBounds(const RECT& a, const RECT& b)
{
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

// The outline is closed, so the last vertex is followed by the first. With one vertex it is its
// own neighbour, and with none the result is 0, which is no valid index; callers check ValidVertex
// first.
int CRegion::NextVertex(int i) const { return i + 1 >= GetVertexCount() ? 0 : i + 1; }

int CRegion::PrevVertex(int i) const { return i <= 0 ? std::max(0, GetVertexCount() - 1) : i - 1; }

const CMapView* CRegion::Engine() const
{
    return m_pOwner ? m_pOwner->m_pMapEngine : nullptr;
}

// Without an engine the coordinates count as pixels already, and Unproject reads them back the
// same way.
POINT CRegion::Project(double lon, double lat) const
{
    POINT p{0, 0};
    if (const CMapView* engine = Engine())
        engine->GeoToClient(lon, lat, &p);
    else
        p = POINT{TruncToInt(lon), TruncToInt(lat)};
    // Kept where sums of coordinates and handle sizes cannot overflow.
    return POINT{plat::ClampCoord(p.x), plat::ClampCoord(p.y)};
}

// Returns false for a pixel that has no place on the map and then leaves lon and lat as they were,
// so a caller can give up before it has changed a vertex.
bool CRegion::Unproject(int x, int y, double* lon, double* lat) const
{
    if (const CMapView* engine = Engine()) {
        double gLon = 0.0;
        double gLat = 0.0;
        engine->ClientToGeo(&x, &y, &gLon, &gLat);
        if (!CMapView::HasPlace(gLon, gLat))
            return false;
        *lon = gLon;
        *lat = gLat;
        return true;
    }
    *lon = x;
    *lat = y;
    return true;
}

// The reference points into m_Vertices, so it holds only until the vertices next grow or shrink.
RegionVertex& CRegion::AddVertex(const RegionVertex& v)
{
    EditVertices().push_back(v);
    return m_Vertices.back();
}

// Walks from first to last, both included, wrapping past the end: with 5 vertices, 4 to 1 gives 4,
// 0, 1. Each vertex brings its anchor and the curve steps of the segment it starts, but the anchor
// that ends the last segment is not added. It projects point by point from the present vertices
// and leaves the kept flattening alone, which suits an outline that changes under the mouse.
void CRegion::FlattenSegments(std::vector<FlatPoint>& list, int first, int last, bool growBounds)
{
    list.clear();
    const int n = GetVertexCount();
    if (n == 0 || !ValidVertex(first) || !ValidVertex(last))
        return;
    // Grow needs a rectangle that holds a point. Vertex 0 starts it whatever first is, so the
    // bounds cover vertex 0 even when the walk leaves it out.
    if (growBounds) {
        const POINT p = Project(m_Vertices[0].longitude, m_Vertices[0].latitude);
        m_rcBounds = RECT{p.x, p.y, p.x, p.y};
    }
    size_t count = 0;
    int i = first;
    // A first walk only counts, so that the list is allocated once. The limit of n turns ends the
    // walk after one round at the latest.
    for (int k = 0; k < n; ++k) {
        count += m_Vertices[static_cast<size_t>(i)].IsCurve() ? kCurveSteps : 1;
        if (i == last)
            break;
        i = NextVertex(i);
    }
    // Each point is made whole in one expression: one built field by field
    // aside and then copied stalls on its partly written copy.
    list.reserve(count);
    i = first;
    for (int k = 0; k < n; ++k) {
        const RegionVertex& v = m_Vertices[static_cast<size_t>(i)];
        const POINT p0 = Project(v.longitude, v.latitude);
        auto put = [&](int x, int y, DWORD flags, int step) {
            list.push_back(FlatPoint{x, y, v.lineStyle, flags, i, step, v.width, v.colour});
        };
        put(p0.x, p0.y, FPF_ANCHOR, 0);
        if (growBounds)
            Grow(m_rcBounds, p0);
        if (v.IsCurve()) {
            const RegionVertex& next = m_Vertices[static_cast<size_t>(NextVertex(i))];
            const POINT p1 = Project(v.outLongitude, v.outLatitude);
            const POINT p2 = Project(next.inLongitude, next.inLatitude);
            const POINT p3 = Project(next.longitude, next.latitude);
            // A cubic stays within the hull of its four points, so growing by the two controls
            // covers the steps without looking at each one. The bounds may therefore be wider than
            // the drawn curve.
            if (growBounds) {
                Grow(m_rcBounds, p1);
                Grow(m_rcBounds, p2);
            }
            CurveSteps(p0, p1, p2, p3, [&](int x, int y, int s) { put(x, y, FPF_CURVESTEP, s); });
        }
        if (i == last)
            break;
        i = NextVertex(i);
    }
}

// Copies the numbers the engine places by, so that a later call can tell whether the view has
// changed. Slots 0 to 3 are filled for a projected view and 4 to 7 for a linear one; Linear reads
// the latter four back in the same order.
CRegion::PlacingView CRegion::CurrentView() const
{
    PlacingView view;
    view.engine = Engine();
    if (const CMapView* e = view.engine) {
        view.projected = e->m_dwFlags & MEF_PROJECTED;
        view.border = e->BorderOffset();
        if (view.projected) {
            view.projection = e->m_strProjection;
            view.numbers[0] = e->m_dProjOriginX;
            view.numbers[1] = e->m_dProjOriginY;
            view.numbers[2] = e->m_dProjScaleX;
            view.numbers[3] = e->m_dProjScaleY;
        } else {
            view.numbers[4] = e->m_Extent.x1;
            view.numbers[5] = e->m_Extent.y1;
            view.numbers[6] = e->m_dScaleX;
            view.numbers[7] = e->m_dScaleY;
        }
    }
    return view;
}

bool CRegion::SameView(const PlacingView& a, const PlacingView& b)
{
    // Bit for bit: equal bits give equal pixels, NaN included.
    return a.engine == b.engine && a.projected == b.projected && a.border == b.border &&
           std::memcmp(a.numbers, b.numbers, sizeof a.numbers) == 0 && a.projection == b.projection;
}

bool CRegion::FlatPointsCurrent(const PlacingView& view) const
{
    // Every change of the vertices goes through EditVertices, which forgets
    // the flattening: a repaint checks the view alone, never reading the
    // vertices, which for a large map do not stay in the cache.
    return m_bFlatKnown && SameView(view, m_FlatView);
}

namespace {

// Every flattening of any outline gets its own.
uint64_t NextFlatStamp()
{
    // The first stamp given is 1, so 0, which a new PlacedScratch holds and PlaceInScratch sets,
    // belongs to no flattening. The counter is atomic because the scratch is kept per thread, and
    // regions flattened on different threads still need stamps that differ.
    static std::atomic<uint64_t> last{0};
    return ++last;
}

}  // namespace

// Leaves an empty flattening rather than an unbuilt one: both "made" flags are set, so FlatPoints
// and FlatRing return empty lists instead of building from old packed points. Clearing
// m_bFlatKnown makes the next FlattenOutline place again, and the new stamp keeps points left in a
// thread's scratch from matching. The bounds and the packed vertices are not touched.
void CRegion::ForgetFlattening()
{
    m_Placed.clear();
    m_bPlacedKept = false;
    m_FlatPoints.clear();
    m_bFlatPointsMade = true;
    m_nFlatPointCount = 0;
    m_FlatRing.clear();
    m_bFlatRingMade = true;
    m_FlatLook = FlatLook();
    m_bFlatKnown = false;
    m_nFlatStamp = NextFlatStamp();
}

// Lays the coordinates out in one array in the order they are placed: the anchor for a vertex that
// starts a line, and the anchor, its out control and the next vertex's in control for one that
// starts a curve. A line, a curve and a line give 1 + 3 + 1 = 5 points, so 10 doubles. WriteRing
// and MakeFlatPoints step through the placed points by the same 1 or 3, so the three must change
// together.
const CRegion::PackedVertices& CRegion::Packed()
{
    if (m_bPackedKnown)
        return m_Packed;
    const size_t n = m_Vertices.size();
    PackedVertices& packed = m_Packed;
    size_t points = 0;
    packed.flatCount = 0;
    packed.curves.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const bool curve = m_Vertices[i].IsCurve();
        packed.curves[i] = curve;
        points += curve ? 3 : 1;
        packed.flatCount += curve ? kCurveSteps : 1;
    }
    packed.pairs.resize(2 * points);
    double* at = packed.pairs.data();
    packed.look = FlatLook();
    packed.look.colour = n ? m_Vertices[0].colour : 0;
    for (size_t i = 0; i < n; ++i) {
        const RegionVertex& v = m_Vertices[i];
        *at++ = v.longitude;
        *at++ = v.latitude;
        if (v.IsCurve()) {
            const RegionVertex& next = m_Vertices[i + 1 < n ? i + 1 : 0];
            *at++ = v.outLongitude;
            *at++ = v.outLatitude;
            *at++ = next.inLongitude;
            *at++ = next.inLatitude;
        }
        // A flat point made only to put to IsThinSolid the same question that DrawFlatOutline
        // asks, so the summary of the look agrees with the drawing.
        const FlatPoint look{0, 0, v.lineStyle, 0, 0, 0, v.width, v.colour};
        packed.look.thinSolid = packed.look.thinSolid && IsThinSolid(look);
        packed.look.oneColour = packed.look.oneColour && v.colour == packed.look.colour;
    }
    m_bPackedKnown = true;
    return packed;
}

CMapView::LinearPlacing CRegion::Linear(const PlacingView& view) const
{
    return CMapView::LinearPlacing{view.numbers[4], view.numbers[5], view.numbers[6], view.numbers[7], view.border};
}

namespace {

// The points a flattening without a projection placed, on the thread that
// placed them last, and that flattening's stamp: making its ring right
// after it places nothing again.
struct PlacedScratch {
    uint64_t stamp = 0;
    std::vector<POINT> points;
};

PlacedScratch& ThreadPlaced()
{
    // Shared by the regions flattened on this thread, so a pointer into it holds only until the
    // next one is placed here. The stamp tells whose points it holds.
    thread_local PlacedScratch scratch;
    return scratch;
}

// Kept where sums of coordinates and handle sizes cannot overflow, as Project
// keeps its point.
void ClampPlaced(POINT* placed, size_t count)
{
    for (size_t k = 0; k < count; ++k)
        placed[k] = POINT{plat::ClampCoord(placed[k].x), plat::ClampCoord(placed[k].y)};
}

// Places as the engine's view given, or without one as Project does, the
// points clamped alike.
void PlacePairs(const CMapView* engine, const CMapView::LinearPlacing& linear, const double* pairs, POINT* placed,
                size_t count)
{
    // The engine is only tested for being there. The placing itself uses the copied numbers, so a
    // pan or zoom since they were taken does not change the result.
    if (engine)
        CMapView::PlaceLinear(linear, pairs, placed, static_cast<int>(count));
    else
        for (size_t k = 0; k < count; ++k)
            placed[k] = POINT{TruncToInt(pairs[2 * k]), TruncToInt(pairs[2 * k + 1])};
    ClampPlaced(placed, count);
}

// The thread's scratch with the pairs placed in it; its stamp is left cleared
// for the caller to set.
PlacedScratch& PlaceInScratch(const CMapView* engine, const CMapView::LinearPlacing& linear,
                              const std::vector<double>& pairs)
{
    const size_t count = pairs.size() / 2;
    PlacedScratch& scratch = ThreadPlaced();
    // Cleared before the points are overwritten, so that the flattening which owned them no longer
    // finds its stamp here and places again.
    scratch.stamp = 0;
    scratch.points.resize(count);
    PlacePairs(engine, linear, pairs.data(), scratch.points.data(), count);
    return scratch;
}

}  // namespace

// Places by m_FlatView, which has to be set first. Projected points are kept in m_Placed, because
// PlacedPoints can repeat a placing only from the copied linear numbers; linear ones go to the
// thread's scratch and cost the region no memory. The caller stamps the scratch afterwards.
const POINT* CRegion::PlaceVertices()
{
    // All at once, as the engine converts whole outlines.
    const std::vector<double>& pairs = Packed().pairs;
    const size_t count = pairs.size() / 2;
    const CMapView* engine = m_FlatView.engine;
    m_bPlacedKept = engine && m_FlatView.projected;
    if (m_bPlacedKept) {
        m_Placed.resize(count);
        POINT* const placed = m_Placed.data();
        engine->GeoArrayToClient(pairs.data(), placed, static_cast<int>(count));
        ClampPlaced(placed, count);
        return placed;
    }
    m_Placed.clear();
    return PlaceInScratch(engine, Linear(m_FlatView), pairs).points.data();
}

const POINT* CRegion::PlacedPoints() const
{
    if (m_bPlacedKept)
        return m_Placed.data();
    // Placed again from the packed points the flattening placed, which stay
    // until the next one, in the numbers it placed them by.
    PlacedScratch& scratch = ThreadPlaced();
    if (scratch.stamp == m_nFlatStamp)
        return scratch.points.data();
    // Reads m_Packed directly, since Packed() could rebuild it from vertices that have changed
    // since the flattening, and the points would then no longer match its counts.
    PlaceInScratch(m_FlatView.engine, Linear(m_FlatView), m_Packed.pairs);
    scratch.stamp = m_nFlatStamp;
    return scratch.points.data();
}

// These are hints to the processor, so leaving the call out changes no result. Step 0 fetches the
// fields that show whether the flattening holds; another step fetches the packed arrays that
// placing and the ring read through.
void CRegion::PrefetchFlattening(int step) const
{
    auto lines = [](const void* from, size_t bytes) {
        const char* const start = static_cast<const char*>(from);
        for (size_t at = 0; at < bytes; at += 64)
            __builtin_prefetch(start + at);
    };
    if (step == 0) {
        // From the bounds to the flattening's view and bounds. The two sit
        // under different access labels, so their order is the compiler's.
        const char* const a = reinterpret_cast<const char*>(&m_rcBounds);
        const char* const b = reinterpret_cast<const char*>(&m_rcFlatBounds);
        const char* const from = std::min(a, b);
        const char* const to = std::max(a + sizeof m_rcBounds, b + sizeof m_rcFlatBounds);
        lines(from, static_cast<size_t>(to - from));
        return;
    }
    lines(m_Packed.pairs.data(), m_Packed.pairs.size() * sizeof(double));
    lines(m_Packed.curves.data(), m_Packed.curves.size());
}

// Tells without changing anything whether FlattenOutline would place points again. An empty
// outline has nothing to place, so it counts as holding.
bool CRegion::FlatteningHolds() const { return m_Vertices.empty() || FlatPointsCurrent(CurrentView()); }

// Brings the flattening up to date with the vertices and the view. Only the placing and the bounds
// are done here; the ring and the flat points are marked as not made and follow on first use, so a
// caller that needs one of them does not pay for the other.
void CRegion::FlattenOutline()
{
    if (m_Vertices.empty()) {
        ForgetFlattening();
        return;
    }
    // A map repaint flattens every region again in the same view: the
    // points of the last flattening still hold.
    PlacingView view = CurrentView();
    if (FlatPointsCurrent(view)) {
        // m_rcBounds may have been widened since, as OnLButtonUp does to cover the old place, so
        // the bounds of the flattening itself are put back.
        m_rcBounds = m_rcFlatBounds;
        return;
    }
    // The view has to be in place before PlaceVertices, which places by it. That call also brings
    // m_Packed up to date, and the lines below read it.
    m_FlatView = std::move(view);
    const POINT* const placed = PlaceVertices();
    // The bounds hold the anchors and the controls: every placed point.
    const plat::PointBox box = plat::BoxOfPoints(placed, m_Packed.pairs.size() / 2);
    m_rcBounds = RECT{static_cast<LONG>(box.left), static_cast<LONG>(box.top), static_cast<LONG>(box.right),
                      static_cast<LONG>(box.bottom)};
    m_FlatLook = m_Packed.look;
    m_nFlatPointCount = m_Packed.flatCount;
    m_bFlatPointsMade = false;
    m_FlatRing.clear();
    m_bFlatRingMade = false;
    // The vertices are now the very ones that were flattened, so no copy set aside from an earlier
    // state is needed.
    m_FlatVertices.clear();
    m_bFlatVerticesAside = false;
    m_rcFlatBounds = m_rcBounds;
    m_bFlatKnown = true;
    m_nFlatStamp = NextFlatStamp();
    if (!m_bPlacedKept)
        ThreadPlaced().stamp = m_nFlatStamp;
}

// Needs room for m_nFlatPointCount + 1 points. Slot 0 takes the guard, the ring starts at slot 1,
// and the count returned leaves the guard out.
size_t CRegion::WriteRing(const POINT* placed, POINT* out) const
{
    // The ring leaves out repeated points (the steps of a short curve),
    // which neither enclose nor stroke a pixel. Every point is written, the
    // next one over it when it repeats it.
    const PackedVertices& packed = m_Packed;
    const size_t n = packed.curves.size();
    const size_t placedCount = packed.pairs.size() / 2;
    // Before the first, a point no placing gives (placed points are
    // clamped far within 32 bits), which the first differs from.
    out[0] = POINT{INT32_MIN, INT32_MIN};
    ++out;
    size_t kept = 0;
    // The last point kept, both coordinates in one word, held aside so
    // that each new point is told from it without reading it back.
    auto word = [](int x, int y) { return uint64_t(uint32_t(x)) | (uint64_t(uint32_t(y)) << 32); };
    uint64_t last = word(INT32_MIN, INT32_MIN);
    auto ring = [out, &kept, &last, &word](int x, int y) {
        out[kept] = POINT{x, y};
        const uint64_t here = word(x, y);
        // Adds 1 only when the point differs from the last. For (5,5), (5,5), (6,5) the second is
        // written to slot 1 but not counted, and the third then overwrites it, leaving two points.
        kept += here != last;
        last = here;
    };
    size_t k = 0;
    for (size_t i = 0; i < n; ++i) {
        const POINT anchor = placed[k];
        ring(anchor.x, anchor.y);
        if (packed.curves[i]) {
            const POINT p1 = placed[k + 1];
            const POINT p2 = placed[k + 2];
            k += 3;
            // After the step of three, k stands at the next vertex's anchor, where the curve ends.
            // Past the last vertex it wraps to the first point, which closes the outline.
            CurveSteps(anchor, p1, p2, placed[k < placedCount ? k : 0], [&ring](int x, int y, int) { ring(x, y); });
        } else {
            ++k;
        }
    }
    // The ring closes by itself, so points at its end that repeat the first are dropped. An
    // outline that falls on one pixel keeps one point, which the path methods then refuse.
    while (kept > 1 && out[kept - 1].x == out[0].x && out[kept - 1].y == out[0].y)
        --kept;
    return kept;
}

// Adds the ring behind what out already holds. A ring not made yet is written through a buffer of
// the thread that only grows, and is not kept in the region.
void CRegion::AppendRing(std::vector<POINT>& out) const
{
    if (m_bFlatRingMade) {
        out.insert(out.end(), m_FlatRing.begin(), m_FlatRing.end());
        return;
    }
    thread_local std::vector<POINT> scratch;
    if (scratch.size() < m_nFlatPointCount + 1)
        scratch.resize(m_nFlatPointCount + 1);
    const size_t kept = WriteRing(PlacedPoints(), scratch.data());
    out.insert(out.end(), scratch.data() + 1, scratch.data() + 1 + kept);
}

const std::vector<POINT>& CRegion::FlatRing() const
{
    if (!m_bFlatRingMade) {
        m_FlatRing.clear();
        // The flag must still be false here: AppendRing would otherwise take m_FlatRing as made
        // and insert it into itself. It is set once the points are in.
        AppendRing(m_FlatRing);
        m_bFlatRingMade = true;
    }
    return m_FlatRing;
}

// Const, yet the first call after a flattening fills the list in the region, so two threads must
// not ask the same region at once. The reference shows other points once the outline is flattened
// anew.
const std::vector<FlatPoint>& CRegion::FlatPoints() const
{
    if (!m_bFlatPointsMade)
        MakeFlatPoints();
    return m_FlatPoints;
}

void CRegion::MakeFlatPoints() const
{
    // From what the flattening placed and the vertices as they were then,
    // so that the points are those of that flattening whatever changed
    // since.
    m_bFlatPointsMade = true;
    m_FlatPoints.clear();
    m_FlatPoints.reserve(m_nFlatPointCount);
    // Once the vertices have been edited, those set aside at the edit carry the styles and curve
    // flags that fit the placed points.
    const std::vector<RegionVertex>& taken = m_bFlatVerticesAside ? m_FlatVertices : m_Vertices;
    const POINT* const placed = PlacedPoints();
    const size_t placedCount = m_Packed.pairs.size() / 2;
    size_t k = 0;
    for (size_t i = 0; i < taken.size(); ++i) {
        const RegionVertex& v = taken[i];
        const bool curve = v.IsCurve();
        // Ends the list when a vertex would need more placed points than there are, so no read
        // goes past the array.
        if (k + (curve ? 3 : 1) > placedCount)
            break;
        const POINT anchor = placed[k];
        const int vertex = static_cast<int>(i);
        // Each point is made whole in one expression: one built field by
        // field aside and then copied stalls on its partly written copy.
        m_FlatPoints.push_back(FlatPoint{anchor.x, anchor.y, v.lineStyle, FPF_ANCHOR, vertex, 0, v.width, v.colour});
        if (curve) {
            const POINT p1 = placed[k + 1];
            const POINT p2 = placed[k + 2];
            k += 3;
            CurveSteps(anchor, p1, p2, placed[k < placedCount ? k : 0], [&](int x, int y, int step) {
                m_FlatPoints.push_back(FlatPoint{x, y, v.lineStyle, FPF_CURVESTEP, vertex, step, v.width, v.colour});
            });
        } else {
            ++k;
        }
    }
}

void CRegion::AddPath(RegionPath& path, int dx, int dy)
{
    FlattenOutline();
    AddFlatPath(path, dx, dy);
}

// Works on the last flattening as it stands; AddPath brings it up to date first. dx and dy are the
// origin of the target and are subtracted: a point at x 120 with dx 100 goes in at 20. The ring
// stays kept for the next call.
void CRegion::AddFlatPath(RegionPath& path, int dx, int dy) const
{
    // A figure needs two points to enclose anything.
    if (m_nFlatPointCount < 2)
        return;
    const std::vector<POINT>& ring = FlatRing();
    if (ring.size() < 2)
        return;
    if (dx == 0 && dy == 0) {
        path.points.insert(path.points.end(), ring.begin(), ring.end());
    } else {
        for (const POINT& p : ring)
            path.points.push_back(POINT{p.x - dx, p.y - dy});
    }
    // One count for each figure, in the order of the points. The counts must add up to the number
    // of points, or later figures would be cut at the wrong places.
    path.counts.push_back(static_cast<INT>(ring.size()));
}

// Like AddFlatPath without an offset, but a ring not made yet is not stored, which saves the
// memory when the path is needed just once.
void CRegion::AddFlatPathOnce(RegionPath& path) const
{
    if (m_nFlatPointCount < 2)
        return;
    const size_t before = path.points.size();
    AppendRing(path.points);
    const size_t added = path.points.size() - before;
    // The points are already in the path by now, so a ring too short to be a figure is taken out
    // again to keep points and counts in step.
    if (added < 2) {
        path.points.resize(before);
        return;
    }
    path.counts.push_back(static_cast<INT>(added));
}

void CRegion::DrawOutline(CDC* dc, int dx, int dy)
{
    FlattenOutline();
    DrawFlatOutline(dc, dx, dy);
}


// Strokes the last flattening segment by segment, each in the style of the point it starts from.
// The dash phase starts at 0 with vertex 0 and is carried over the segments drawn by DrawSegment,
// so a dash pattern runs on across vertices and curve steps.
void CRegion::DrawFlatOutline(CDC* dc, int dx, int dy) const
{
    const std::vector<FlatPoint>& flat = FlatPoints();
    if (!dc || flat.empty())
        return;
    RECT box;
    dc->GetClipBox(&box);
    int phase = 0;
    const size_t n = flat.size();
    // The last point is followed by the first, which gives the closing segment.
    auto next = [&](size_t i) -> const FlatPoint& { return flat[i + 1 < n ? i + 1 : 0]; };
    std::vector<POINT> run;
    size_t i = 0;
    while (i < n) {
        const FlatPoint& a = flat[i];
        if (IsThinSolid(a)) {
            // A solid one-pixel run of one colour is one polyline: the same
            // pixels as segment by segment, and no dash phase to carry.
            run.clear();
            run.push_back(POINT{a.x - dx, a.y - dy});
            size_t j = i;
            // Takes in segments as long as their starting points are thin, solid and of one
            // colour, and adds the end of each. With A and B thin red and C thick blue, the run is
            // A, B, C; the segment from C on is left for the next turn. The first test repeats the
            // one above, so j moves at least once and the outer loop ends.
            for (; j < n && flat[j].colour == a.colour && IsThinSolid(flat[j]); ++j) {
                const POINT p{next(j).x - dx, next(j).y - dy};
                if (p.x != run.back().x || p.y != run.back().y)
                    run.push_back(p);
            }
            // A run whose points all fall on one pixel has a single entry and no line to draw.
            if (run.size() >= 2) {
                const CPen old = dc->SelectObject(CPen(PS_SOLID, 1, a.colour));
                dc->Polyline(run.data(), static_cast<int>(run.size()));
                dc->SelectObject(old);
            }
            i = j;
            continue;
        }
        const FlatPoint& b = next(i);
        ++i;
        // Steps of a short curve often land on one pixel: nothing to draw,
        // and the dash phase does not move.
        if (a.x == b.x && a.y == b.y)
            continue;
        // Only the drawn width is limited, so a stored 50 draws as 20 and the vertex keeps its
        // value.
        const int width = std::clamp(a.width, kMinRegionLineWidth, kMaxRegionLineWidth);
        DrawSegment(dc, POINT{a.x - dx, a.y - dy}, POINT{b.x - dx, b.y - dy}, width, &phase,
                    DashPatternForStyle(a.lineStyle), a.colour, box);
    }
}

// Curve steps carry the number of the vertex that starts their curve, so the anchor flag has to be
// asked as well. Returns -1 when the list has no such anchor.
int CRegion::FindFlatPoint(const std::vector<FlatPoint>& list, int vertex)
{
    for (size_t i = 0; i < list.size(); ++i) {
        if ((list[i].flags & FPF_ANCHOR) && list[i].vertex == vertex)
            return static_cast<int>(i);
    }
    return -1;
}

// Works out the pixels of a handle without drawing them, so the same shape can be drawn again
// later to remove it. A selected vertex between two curves gets four controls: the previous
// vertex's out, its own in and out, and the next one's in. Each side that is a line adds none.
CRegion::HandleShape CRegion::ShapeOfHandle(const FlatPoint& anchor, bool selected) const
{
    HandleShape shape;
    shape.anchor = POINT{anchor.x, anchor.y};
    shape.selected = selected;
    const int v = anchor.vertex;
    if (!selected || !ValidVertex(v))
        return shape;
    const RegionVertex& here = m_Vertices[static_cast<size_t>(v)];
    const RegionVertex& prev = m_Vertices[static_cast<size_t>(PrevVertex(v))];
    const RegionVertex& next = m_Vertices[static_cast<size_t>(NextVertex(v))];
    if (prev.IsCurve()) {
        const POINT prevAnchor = Project(prev.longitude, prev.latitude);
        const POINT prevOut = Project(prev.outLongitude, prev.outLatitude);
        const POINT in = Project(here.inLongitude, here.inLatitude);
        shape.controls.push_back(prevOut);
        shape.controls.push_back(in);
        shape.guides.emplace_back(prevAnchor, prevOut);
        shape.guides.emplace_back(shape.anchor, in);
    }
    if (here.IsCurve()) {
        const POINT out = Project(here.outLongitude, here.outLatitude);
        const POINT nextIn = Project(next.inLongitude, next.inLatitude);
        const POINT nextAnchor = Project(next.longitude, next.latitude);
        shape.controls.push_back(out);
        shape.controls.push_back(nextIn);
        shape.guides.emplace_back(shape.anchor, out);
        shape.guides.emplace_back(nextAnchor, nextIn);
    }
    return shape;
}

void CRegion::DrawHandleShape(CDC* dc, const HandleShape& s)
{
    dc->SaveDC();
    dc->SetROP2(R2_XORPEN);
    const int x = s.anchor.x;
    const int y = s.anchor.y;
    if (!s.selected) {
        dc->SelectObject(CPen(PS_SOLID, 1, kWhite));
        dc->SelectObject(CBrush::Null());
        dc->Rectangle(x - 3, y - 3, x + 3, y + 3);
    } else {
        // With a null pen GDI leaves out one more pixel at the right and bottom, so the anchor
        // covers x - 3 to x + 3 and a control c.x - 2 to c.x + 2. These match the 3 pixels
        // OnLButtonDown allows around an anchor and kControlReach around a control.
        dc->SelectObject(CPen(PS_NULL, 1, 0));
        dc->SelectObject(CBrush(kWhite));
        dc->Rectangle(x - 3, y - 3, x + 5, y + 5);
        for (const POINT& c : s.controls)
            dc->Rectangle(c.x - 2, c.y - 2, c.x + 4, c.y + 4);
        dc->SelectObject(CPen(PS_DOT, 1, kYellow));
        dc->SetBkMode(TRANSPARENT);
        for (const auto& g : s.guides) {
            dc->MoveTo(g.first);
            dc->LineTo(g.second);
        }
    }
    dc->RestoreDC(-1);
}

void CRegion::DrawVertexHandle(CDC* dc, const FlatPoint& anchor, bool selected) const
{
    if (dc)
        DrawHandleShape(dc, ShapeOfHandle(anchor, selected));
}

// Draws by XOR, so a second call with the same vertex selected removes the handles. A
// selectedVertex of -1 matches no anchor and shows them all as unselected.
void CRegion::DrawHandles(CDC* dc, int, int selectedVertex)
{
    if (!dc)
        return;
    if (FlatPoints().empty())
        FlattenOutline();
    const std::vector<FlatPoint>& flat = FlatPoints();
    for (const FlatPoint& p : flat) {
        if (p.flags & FPF_ANCHOR)
            DrawVertexHandle(dc, p, p.vertex == selectedVertex);
    }
}

bool CRegion::HitSegment(POINT a, POINT b, POINT p)
{
    // The box reaches one pixel beyond the segment on each side. The distance below is to the
    // endless line, so it is this box that stops hits past the ends: from (10,10) to (20,10), x 21
    // still passes and 22 does not.
    const int64_t left = std::min(a.x, b.x) - 1LL;
    const int64_t right = std::max(a.x, b.x) + 2LL;
    const int64_t top = std::min(a.y, b.y) - 1LL;
    const int64_t bottom = std::max(a.y, b.y) + 2LL;
    if (p.x < left || p.x >= right || p.y < top || p.y >= bottom)
        return false;
    const double dx = static_cast<double>(b.x) - a.x;
    const double dy = static_cast<double>(b.y) - a.y;
    const double ox = static_cast<double>(p.x) - a.x;
    const double oy = static_cast<double>(p.y) - a.y;
    const double length = std::sqrt(dx * dx + dy * dy);
    // A step of no length is a point: its distance is the offset's.
    if (length == 0.0)
        return std::sqrt(ox * ox + oy * oy) <= 1.0;
    const double ux = dx / length;
    const double uy = dy / length;
    // Takes the part of the offset that runs along the segment away; the rest is the distance from
    // the line. From (10,10) to (20,10), the point (15,11) has 5 along and 1 left over, which is
    // just a hit.
    const double along = ox * ux + oy * uy;
    const double rx = ox - along * ux;
    const double ry = oy - along * uy;
    return std::sqrt(rx * rx + ry * ry) <= 1.0;
}

// Tries the controls around the selected vertex first, then the anchors, then the segments, so a
// small target wins over the line beneath it. A hit moves the selection to the vertex it names; a
// miss leaves the selection as it was, and OnLButtonDown clears it. The kind and vertex are also
// kept in m_nHitKind and m_nHitVertex.
RegionHit CRegion::HitTest(int x, int y, int tolerance)
{
    if (FlatPoints().empty())
        FlattenOutline();
    const std::vector<FlatPoint>& flat = FlatPoints();
    RegionHit hit;
    auto nearControl = [&](double lon, double lat) {
        const POINT c = Project(lon, lat);
        return std::llabs(static_cast<int64_t>(x) - c.x) <= kControlReach &&
               std::llabs(static_cast<int64_t>(y) - c.y) <= kControlReach;
    };
    const int v = m_nSelectedVertex;
    if (ValidVertex(v)) {
        const int p = PrevVertex(v);
        const int n = NextVertex(v);
        const RegionVertex& here = m_Vertices[static_cast<size_t>(v)];
        const RegionVertex& prev = m_Vertices[static_cast<size_t>(p)];
        const RegionVertex& next = m_Vertices[static_cast<size_t>(n)];
        if (prev.IsCurve()) {
            if (nearControl(prev.outLongitude, prev.outLatitude)) {
                hit = RegionHit{RGN_HIT_OUTCONTROL, p};
                // The control belongs to the neighbour, so the neighbour becomes the selected
                // vertex: a drag changes the controls of the vertex the hit names.
                m_nSelectedVertex = p;
            } else if (nearControl(here.inLongitude, here.inLatitude)) {
                hit = RegionHit{RGN_HIT_INCONTROL, v};
            }
        }
        if (hit.kind == RGN_HIT_NONE && here.IsCurve()) {
            if (nearControl(here.outLongitude, here.outLatitude)) {
                hit = RegionHit{RGN_HIT_OUTCONTROL, v};
            } else if (nearControl(next.inLongitude, next.inLatitude)) {
                hit = RegionHit{RGN_HIT_INCONTROL, n};
                m_nSelectedVertex = n;
            }
        }
    }
    if (hit.kind == RGN_HIT_NONE) {
        // Where anchors overlap, the first in outline order is taken.
        for (const FlatPoint& fp : flat) {
            if ((fp.flags & FPF_ANCHOR) && std::llabs(static_cast<int64_t>(x) - fp.x) <= tolerance &&
                std::llabs(static_cast<int64_t>(y) - fp.y) <= tolerance) {
                hit = RegionHit{RGN_HIT_VERTEX, fp.vertex};
                m_nSelectedVertex = fp.vertex;
                break;
            }
        }
    }
    if (hit.kind == RGN_HIT_NONE) {
        const size_t count = flat.size();
        for (size_t i = 0; i < count; ++i) {
            const FlatPoint& a = flat[i];
            const FlatPoint& b = flat[i + 1 < count ? i + 1 : 0];
            if (HitSegment(POINT{a.x, a.y}, POINT{b.x, b.y}, POINT{x, y})) {
                // A segment goes by its starting vertex. Every step of a curve carries that
                // number, so a hit anywhere along the curve names the same vertex.
                hit = RegionHit{RGN_HIT_SEGMENT, a.vertex};
                m_nSelectedVertex = a.vertex;
                break;
            }
        }
    }
    m_nHitKind = hit.kind;
    m_nHitVertex = hit.vertex;
    return hit;
}

// Gives the step at which the hit piece starts, 0 for a piece that starts at an anchor, or -1 for
// none. It goes through the outline in the same order as HitTest, so both settle on the same
// piece.
int CRegion::HitTestStep(int x, int y)
{
    if (FlatPoints().empty())
        FlattenOutline();
    const std::vector<FlatPoint>& flat = FlatPoints();
    const size_t count = flat.size();
    for (size_t i = 0; i < count; ++i) {
        const FlatPoint& a = flat[i];
        const FlatPoint& b = flat[i + 1 < count ? i + 1 : 0];
        if (HitSegment(POINT{a.x, a.y}, POINT{b.x, b.y}, POINT{x, y}))
            return a.step;
    }
    return -1;
}

// ---- drag ----

void CRegion::DrawFeedback(CDC* dc, const Feedback& f)
{
    if (!dc)
        return;
    // Drawn by XOR, so the caller removes a feedback by passing the same one again. The pixels
    // must therefore be those drawn before, not worked out anew.
    if (f.line.size() >= 2) {
        dc->SaveDC();
        dc->SetROP2(R2_XORPEN);
        dc->SelectObject(CPen(PS_SOLID, 1, kWhite));
        if (f.closed) {
            std::vector<POINT> ring = f.line;
            ring.push_back(f.line.front());
            dc->Polyline(ring.data(), static_cast<int>(ring.size()));
        } else {
            dc->Polyline(f.line.data(), static_cast<int>(f.line.size()));
        }
        dc->RestoreDC(-1);
    }
    for (const HandleShape& h : f.handles)
        DrawHandleShape(dc, h);
}

// The line covers the segments on both sides of the vertex, the only ones a move of it or its
// controls can change. For vertex 0 of 5 it runs through 4 and 0, and the anchor of 1 is added
// after, since FlattenSegments leaves out the end of its last segment.
CRegion::Feedback CRegion::VertexFeedback(int vertex)
{
    Feedback f;
    if (!ValidVertex(vertex))
        return f;
    FlattenSegments(m_DragPoints, PrevVertex(vertex), vertex, false);
    for (const FlatPoint& p : m_DragPoints)
        f.line.push_back(POINT{p.x, p.y});
    const RegionVertex& next = m_Vertices[static_cast<size_t>(NextVertex(vertex))];
    f.line.push_back(Project(next.longitude, next.latitude));
    f.handles.push_back(SelectedHandleOf(vertex));
    return f;
}

// Does not check the index; callers pass one that ValidVertex has accepted.
CRegion::HandleShape CRegion::SelectedHandleOf(int vertex) const
{
    const RegionVertex& v = m_Vertices[static_cast<size_t>(vertex)];
    FlatPoint anchor;
    const POINT p = Project(v.longitude, v.latitude);
    anchor.x = p.x;
    anchor.y = p.y;
    anchor.vertex = vertex;
    return ShapeOfHandle(anchor, true);
}

void CRegion::OnLButtonDown(CDC*, UINT, int x, int y)
{
    const RegionHit hit = HitTest(x, y, 3);
    m_nDragKind = hit.kind;
    m_nDragVertex = hit.vertex;
    // Only a segment drag measures from the press, as it moves the outline by an offset. A vertex
    // or control goes to the pointer itself, and OnLButtonUp uses the offset for a segment alone.
    if (hit.kind == RGN_HIT_SEGMENT)
        m_ptDown = POINT{x, y};
    switch (hit.kind) {
    case RGN_HIT_VERTEX:
    case RGN_HIT_SEGMENT:
    case RGN_HIT_INCONTROL:
    case RGN_HIT_OUTCONTROL:
        m_bFeedbackShown = false;
        m_Feedback = Feedback();
        m_dwFlags |= RGF_DRAGGING;
        break;
    default: m_nSelectedVertex = -1; break;
    }
}

// The vertex goes to the pointer and its controls move by the same amount, so the curves keep
// their direction at it. A pointer off the map leaves the vertex at its last place. OnMouseMove
// has checked m_nDragVertex.
void CRegion::DragVertex(int x, int y)
{
    double lon = 0.0;
    double lat = 0.0;
    if (!Unproject(x, y, &lon, &lat))
        return;
    RegionVertex& v = EditVertices()[static_cast<size_t>(m_nDragVertex)];
    const double dLon = lon - v.longitude;
    const double dLat = lat - v.latitude;
    // The in control shapes the segment that arrives from the previous vertex, so that vertex's
    // curve flag decides, not this one's.
    if (m_Vertices[static_cast<size_t>(PrevVertex(m_nDragVertex))].IsCurve()) {
        v.inLongitude += dLon;
        v.inLatitude += dLat;
    }
    if (v.IsCurve()) {
        v.outLongitude += dLon;
        v.outLatitude += dLat;
    }
    v.longitude = lon;
    v.latitude = lat;
}

void CRegion::DragControl(int x, int y)
{
    double lon = 0.0;
    double lat = 0.0;
    if (!Unproject(x, y, &lon, &lat))
        return;
    RegionVertex& v = EditVertices()[static_cast<size_t>(m_nDragVertex)];
    double* oppLon = nullptr;
    double* oppLat = nullptr;
    if (m_nDragKind == RGN_HIT_INCONTROL) {
        v.inLongitude = lon;
        v.inLatitude = lat;
        oppLon = &v.outLongitude;
        oppLat = &v.outLatitude;
    } else {
        v.outLongitude = lon;
        v.outLatitude = lat;
        oppLon = &v.inLongitude;
        oppLat = &v.inLatitude;
    }
    // With the anchor at (0,0), a control dragged to (3,4) and the other at (-10,0), a smooth node
    // turns the other to (-6,-8), still 10 long. A symmetrical node puts it at (-3,-4). Any other
    // kind leaves it alone.
    if (v.flags & RVF_SMOOTH) {
        // The far side of the anchor, at the distance it had.
        CVector2D away(v.longitude - lon, v.latitude - lat);
        const double keep = CVector2D(*oppLon - v.longitude, *oppLat - v.latitude).Length();
        // A control dragged onto the anchor gives no direction, so the opposite one stays where it
        // is.
        if (away.Length() > 0.0) {
            away.SetLength(keep);
            *oppLon = v.longitude + away.x;
            *oppLat = v.latitude + away.y;
        }
    } else if (v.flags & RVF_SYMMETRICAL) {
        *oppLon = v.longitude + (v.longitude - lon);
        *oppLat = v.latitude + (v.latitude - lat);
    }
}

void CRegion::OnMouseMove(CDC* dc, UINT, int x, int y)
{
    if (!(m_dwFlags & RGF_DRAGGING) || !ValidVertex(m_nDragVertex))
        return;
    // What is on the screen has to be known before the vertices change below: the press handle is
    // worked out from the present vertices, and after the move it would no longer cover what was
    // drawn.
    Feedback previous;
    if (m_bFeedbackShown) {
        previous = m_Feedback;
    } else {
        // The press left the vertex's handle on the screen.
        previous.handles.push_back(SelectedHandleOf(m_nDragVertex));
    }
    Feedback next;
    switch (m_nDragKind) {
    case RGN_HIT_VERTEX:
        DragVertex(x, y);
        next = VertexFeedback(m_nDragVertex);
        break;
    case RGN_HIT_SEGMENT: {
        // Flattened afresh from vertices that do not change during a segment drag, so the offset
        // counts from the press and does not add up from move to move. OnLButtonUp is what moves
        // the vertices.
        FlattenSegments(m_DragPoints, 0, GetVertexCount() - 1, false);
        const int dx = x - m_ptDown.x;
        const int dy = y - m_ptDown.y;
        next.closed = true;
        for (FlatPoint& p : m_DragPoints) {
            p.x = plat::ClampCoord(static_cast<int64_t>(p.x) + dx);
            p.y = plat::ClampCoord(static_cast<int64_t>(p.y) + dy);
            next.line.push_back(POINT{p.x, p.y});
            if (p.flags & FPF_ANCHOR)
                next.handles.push_back(ShapeOfHandle(p, false));
        }
        break;
    }
    case RGN_HIT_INCONTROL:
    case RGN_HIT_OUTCONTROL:
        DragControl(x, y);
        next = VertexFeedback(m_nDragVertex);
        break;
    default: return;
    }
    // The old feedback goes off before the new one is drawn. The pair needs both the same drawing
    // rule and the shape stored in m_Feedback.
    DrawFeedback(dc, previous);
    DrawFeedback(dc, next);
    m_Feedback = std::move(next);
    m_bFeedbackShown = true;
}

void CRegion::OnLButtonUp(CDC* dc, UINT, int x, int y)
{
    // A press without a shown move is a plain click: the vertices, bounds and changed flag stay as
    // they are, and only the drag state below is cleared.
    if ((m_dwFlags & RGF_DRAGGING) && m_bFeedbackShown) {
        const int dx = x - m_ptDown.x;
        const int dy = y - m_ptDown.y;
        bool refused = false;
        // A drag back to where it started moves nothing: pixel positions
        // read back as degrees would shift every vertex a little.
        if (m_nDragKind == RGN_HIT_SEGMENT && (dx != 0 || dy != 0)) {
            std::vector<FlatPoint> points;
            FlattenSegments(points, 0, GetVertexCount() - 1, false);
            // The outline moves whole or not at all: one anchor pushed off
            // the map would leave it torn.
            std::vector<std::pair<int, GeoPair>> moved;
            bool placed = true;
            for (const FlatPoint& p : points) {
                if (!(p.flags & FPF_ANCHOR) || !ValidVertex(p.vertex))
                    continue;
                GeoPair to{0.0, 0.0};
                // After the first point that has no place, the rest are no longer converted. Their
                // entries still hold zeros, which is why the whole list is thrown away below.
                placed = placed && Unproject(plat::ClampCoord(static_cast<int64_t>(p.x) + dx),
                                             plat::ClampCoord(static_cast<int64_t>(p.y) + dy), &to.lon, &to.lat);
                moved.emplace_back(p.vertex, to);
            }
            if (!placed) {
                moved.clear();
                refused = true;
            }
            for (const auto& [vertex, to] : moved) {
                RegionVertex& v = EditVertices()[static_cast<size_t>(vertex)];
                const double lon = to.lon;
                const double lat = to.lat;
                const double dLon = lon - v.longitude;
                const double dLat = lat - v.latitude;
                // Both controls of a curve move with the anchor that starts it, the next vertex's
                // in control included. That vertex moves its own out control on its turn, so each
                // control is shifted once.
                if (v.IsCurve()) {
                    RegionVertex& next = EditVertices()[static_cast<size_t>(NextVertex(vertex))];
                    v.outLongitude += dLon;
                    v.outLatitude += dLat;
                    next.inLongitude += dLon;
                    next.inLatitude += dLat;
                }
                v.longitude = lon;
                v.latitude = lat;
            }
        }
        m_DragPoints.clear();
        if (refused) {
            // Nothing changed, so nothing is drawn again: the screen goes
            // back to what the press left on it.
            DrawFeedback(dc, m_Feedback);
            if (dc)
                DrawHandleShape(dc, SelectedHandleOf(m_nDragVertex));
        } else {
            // The bounds are widened to take in the old place, so a redraw by them also covers
            // where the outline was. The next FlattenOutline narrows them again.
            const RECT old = m_rcBounds;
            FlattenOutline();
            m_rcBounds = SpanOfBounds(old, m_rcBounds);
            m_dwFlags |= RGF_CHANGED;
        }
    }
    m_bFeedbackShown = false;
    m_Feedback = Feedback();
    m_dwFlags &= ~RGF_DRAGGING;
}

// ---- commands ----

void CRegion::SetNodeKind(int vertex, DWORD kind)
{
    RegionVertex& v = EditVertices()[static_cast<size_t>(vertex)];
    // Replaces the kind and leaves the other flags, among them the curve flag.
    v.flags = (v.flags & ~RVF_NODEKINDS) | kind;
}

void CRegion::MakeSmooth(int vertex, bool symmetrical)
{
    SetNodeKind(vertex, symmetrical ? RVF_SYMMETRICAL : RVF_SMOOTH);
    RegionVertex& v = EditVertices()[static_cast<size_t>(vertex)];
    CVector2D r(v.inLongitude - v.longitude, v.inLatitude - v.latitude);
    CVector2D s(v.outLongitude - v.longitude, v.outLatitude - v.latitude);
    const double a = std::atan2(r.y, r.x);
    const double b = std::atan2(s.y, s.x);
    // Each control is set a right angle from the mean direction, on its own side of it, so the two
    // end up opposite each other. With in at 90 degrees and out at 0 the mean is 45, and they go
    // to 135 and -45. The test picks the side that turns neither by more than 90 degrees.
    const double m = (a + b) / 2.0;
    if (a >= b) {
        r.SetAngle(m + kPi / 2.0);
        s.SetAngle(m - kPi / 2.0);
    } else {
        r.SetAngle(m - kPi / 2.0);
        s.SetAngle(m + kPi / 2.0);
    }
    if (symmetrical) {
        const double mean = (r.Length() + s.Length()) / 2.0;
        r.SetLength(mean);
        s.SetLength(mean);
    }
    v.inLongitude = v.longitude + r.x;
    v.inLatitude = v.latitude + r.y;
    v.outLongitude = v.longitude + s.x;
    v.outLatitude = v.latitude + s.y;
}

void CRegion::InsertPoint(int start, int x, int y)
{
    const int nextIndex = NextVertex(start);
    RegionVertex added;
    // On a line the new vertex goes where the click is, so the click must have a place on the map;
    // this is settled before anything is edited. On a curve the place comes from the split below.
    if (!m_Vertices[static_cast<size_t>(start)].IsCurve() && !Unproject(x, y, &added.longitude, &added.latitude))
        return;
    RegionVertex& s = EditVertices()[static_cast<size_t>(start)];
    // The new vertex starts the second half of the segment, so it takes over the look and flags of
    // the first, the curve flag among them.
    added.colour = s.colour;
    added.lineStyle = s.lineStyle;
    added.width = s.width;
    added.flags = s.flags;
    if (s.IsCurve()) {
        const int step = HitTestStep(x, y);
        // The step under the click as a fraction of the curve: with 16 steps, step 4 splits at
        // 0.25. When no piece is hit the curve is split in the middle.
        const double t = step >= 0 ? static_cast<double>(step) / kCurveSteps : 0.5;
        RegionVertex& n = m_Vertices[static_cast<size_t>(nextIndex)];
        const GeoPair p0{s.longitude, s.latitude};
        const GeoPair p1{s.outLongitude, s.outLatitude};
        const GeoPair p2{n.inLongitude, n.inLatitude};
        const GeoPair p3{n.longitude, n.latitude};
        // De Casteljau's split: the two halves together follow the same curve as before. In one
        // axis, 0, 0, 8, 8 at 0.5 gives a0 = 0, a1 = 4, a2 = 8, then b0 = 2, b1 = 6 and the point
        // c = 4. The first half keeps 0, 0, 2, 4 and the second 4, 6, 8, 8.
        const GeoPair a0 = Lerp(p0, p1, t);
        const GeoPair a1 = Lerp(p1, p2, t);
        const GeoPair a2 = Lerp(p2, p3, t);
        const GeoPair b0 = Lerp(a0, a1, t);
        const GeoPair b1 = Lerp(a1, a2, t);
        const GeoPair c = Lerp(b0, b1, t);
        s.outLongitude = a0.lon;
        s.outLatitude = a0.lat;
        n.inLongitude = a2.lon;
        n.inLatitude = a2.lat;
        added.longitude = c.lon;
        added.latitude = c.lat;
        added.inLongitude = b0.lon;
        added.inLatitude = b0.lat;
        added.outLongitude = b1.lon;
        added.outLatitude = b1.lat;
    }
    if (!added.IsCurve()) {
        // Controls at the anchor: a later To Curve or Delete Point then
        // never bends through stale places.
        added.inLongitude = added.outLongitude = added.longitude;
        added.inLatitude = added.outLatitude = added.latitude;
    }
    // Comes last because inserting may move the storage, after which s and n no longer refer to
    // the vertices. After the last vertex this appends, which puts the point on the closing
    // segment.
    EditVertices().insert(m_Vertices.begin() + start + 1, added);
}

// Each command acts on what lies under the click and returns FALSE when that is the wrong kind:
// segments for inserting and changing line or curve, vertices for node kinds and deleting. TRUE
// means the command was carried out and the outline flattened.
BOOL CRegion::OnCommand(UINT id, const POINT* click)
{
    if (!click)
        return FALSE;
    const RegionHit hit = HitTest(click->x, click->y, 3);
    if (!ValidVertex(hit.vertex))
        return FALSE;
    // The reference holds only while the vertices stay in place, so it must not be used after
    // InsertPoint or the erase below.
    RegionVertex& v = EditVertices()[static_cast<size_t>(hit.vertex)];
    switch (id) {
    case ID_REGION_INSERT_POINT:
        if (hit.kind != RGN_HIT_SEGMENT)
            return FALSE;
        InsertPoint(hit.vertex, click->x, click->y);
        break;
    case ID_REGION_TO_LINE:
        if (hit.kind != RGN_HIT_SEGMENT)
            return FALSE;
        v.flags &= ~RVF_CURVE;
        break;
    case ID_REGION_TO_CURVE: {
        if (hit.kind != RGN_HIT_SEGMENT || v.IsCurve())
            return FALSE;
        v.flags |= RVF_CURVE;
        SetNodeKind(hit.vertex, RVF_CUSP);
        RegionVertex& n = m_Vertices[static_cast<size_t>(NextVertex(hit.vertex))];
        // The controls go at a third and two thirds of the way, where the curve still runs along
        // the old straight line: anchors at 0 and 9 give controls at 3 and 6.
        const double dLon = (n.longitude - v.longitude) / 3.0;
        const double dLat = (n.latitude - v.latitude) / 3.0;
        v.outLongitude = v.longitude + dLon;
        v.outLatitude = v.latitude + dLat;
        n.inLongitude = n.longitude - dLon;
        n.inLatitude = n.latitude - dLat;
        break;
    }
    case ID_REGION_CUSP:
        if (hit.kind != RGN_HIT_VERTEX)
            return FALSE;
        SetNodeKind(hit.vertex, RVF_CUSP);
        break;
    case ID_REGION_SMOOTH:
    case ID_REGION_SYMMETRICAL:
        if (hit.kind != RGN_HIT_VERTEX)
            return FALSE;
        MakeSmooth(hit.vertex, id == ID_REGION_SYMMETRICAL);
        break;
    case ID_REGION_DELETE_POINT:
        // Two vertices are the least an outline keeps.
        if (hit.kind != RGN_HIT_VERTEX || GetVertexCount() <= 2)
            return FALSE;
        EditVertices().erase(m_Vertices.begin() + hit.vertex);
        // The indices after the deleted vertex have shifted, so the old selection could name
        // another vertex.
        m_nSelectedVertex = -1;
        break;
    default: return FALSE;
    }
    FlattenOutline();
    return TRUE;
}

// ---- record ----

void CRegion::Serialize(CArchive& ar)
{
    CObject::Serialize(ar);
    if (ar.IsStoring()) {
        // The loading part below reads the same fields in the same order and widths, so a change
        // here needs the same change there. Style and width go out as 32 bits whatever their type
        // in memory.
        ar << m_rcBounds.left << m_rcBounds.top << m_rcBounds.right << m_rcBounds.bottom;
        ar << m_dwFlags << static_cast<int32_t>(m_Vertices.size());
        for (const RegionVertex& v : m_Vertices) {
            ar << v.longitude << v.latitude << v.colour << static_cast<int32_t>(v.lineStyle)
               << static_cast<int32_t>(v.width) << v.flags;
            ar << v.inLongitude << v.inLatitude << v.outLongitude << v.outLatitude;
        }
        return;
    }
    RECT bounds;
    DWORD flags = 0;
    int32_t count = 0;
    ar >> bounds.left >> bounds.top >> bounds.right >> bounds.bottom >> flags >> count;
    if (count < 0)
        throw CArchiveException(CArchiveException::genericException, ar.GetFileName());
    // Asked before the vector is made, so a count that is refused costs no memory.
    ar.CheckFits(static_cast<uint64_t>(count), kRegionVertexBytes);
    // Read into a list of its own: if the archive fails halfway, the outline the region held is
    // still whole.
    std::vector<RegionVertex> vertices(static_cast<size_t>(count));
    for (RegionVertex& v : vertices) {
        int32_t style = 0;
        int32_t width = 0;
        ar >> v.longitude >> v.latitude >> v.colour >> style >> width >> v.flags;
        ar >> v.inLongitude >> v.inLatitude >> v.outLongitude >> v.outLatitude;
        v.lineStyle = style;
        v.width = width;
    }
    m_rcBounds = bounds;
    // A drag never outlives the program that started it.
    m_dwFlags = flags & ~RGF_DRAGGING;
    EditVertices() = std::move(vertices);
    // The bounds read from the archive stay in force until the outline is flattened for a view.
    ForgetFlattening();
    m_nSelectedVertex = -1;
}
