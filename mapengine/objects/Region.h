// One closed outline of a region object: a ring of vertices in longitude
// and latitude, each starting a straight or a cubic segment to the next,
// each segment with its own colour, line style and width. The outline
// flattens itself into client pixels, hit-tests its anchors, control
// points and segments, follows drags and carries out the vertex commands.
//
// Without an engine (no owner and none set) client pixels are the
// geographic values truncated, so the geometry works on its own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mapengine/draw/GOUtility.h"
#include "mapengine/MapView.h"
#include "mapengine/objects/ObjectSheetValues.h"
#include "platform/base/archive.h"
#include "platform/base/wintypes.h"

class CDC;
class CRegionObject;

// Vertex flags.
constexpr DWORD RVF_CURVE = 0x2;
constexpr DWORD RVF_CUSP = 0x4;
constexpr DWORD RVF_SMOOTH = 0x8;
constexpr DWORD RVF_SYMMETRICAL = 0x10;
constexpr DWORD RVF_NODEKINDS = RVF_CUSP | RVF_SMOOTH | RVF_SYMMETRICAL;

struct RegionVertex {
    double longitude = 0.0;
    double latitude = 0.0;
    DWORD flags = 0;
    // Colour, line style and width of the segment leaving the vertex.
    COLORREF colour = 0;
    int lineStyle = 0;
    int width = 1;
    // First control point of the curve leaving the vertex.
    double outLongitude = 0.0;
    double outLatitude = 0.0;
    // Second control point of the curve arriving at the vertex.
    double inLongitude = 0.0;
    double inLatitude = 0.0;

    bool IsCurve() const { return (flags & RVF_CURVE) != 0; }

    // A vertex starting a curve, with its node kind and both controls.
    static RegionVertex Curve(double lon, double lat, double outLon, double outLat, double inLon, double inLat,
                              DWORD kind = RVF_CUSP)
    {
        RegionVertex v;
        v.longitude = lon;
        v.latitude = lat;
        v.flags = RVF_CURVE | kind;
        v.outLongitude = outLon;
        v.outLatitude = outLat;
        v.inLongitude = inLon;
        v.inLatitude = inLat;
        return v;
    }
};

// Flat point flags.
constexpr DWORD FPF_ANCHOR = 0x1;
constexpr DWORD FPF_CURVESTEP = 0x2;

// One point of the flattened outline, in client pixels, with the style of
// the segment it starts.
struct FlatPoint {
    int x = 0;
    int y = 0;
    int lineStyle = 0;
    DWORD flags = 0;
    int vertex = 0;
    int step = 0;  // 0 for the anchor, 1 to 15 along a curve
    int width = 1;
    COLORREF colour = 0;
};

// Hit kinds of HitTest.
constexpr int RGN_HIT_NONE = -1;
constexpr int RGN_HIT_VERTEX = 0;
constexpr int RGN_HIT_SEGMENT = 1;
constexpr int RGN_HIT_INCONTROL = 17;
constexpr int RGN_HIT_OUTCONTROL = 18;

// Outline flags.
constexpr DWORD RGF_CHANGED = 0x20;
constexpr DWORD RGF_DRAGGING = 0x40;

// Steps of a flattened curve segment.
constexpr int kCurveSteps = 16;
// A record vertex takes this many bytes, so a count is checked against it.
constexpr size_t kRegionVertexBytes = 64;

// The smallest rectangle holding both, flat ones included (outline
// bounds hold their extreme points, so a straight outline has no height).
RECT SpanOfBounds(const RECT& a, const RECT& b);

// The point starts a solid line one pixel wide (a style outside the dash
// table draws solid).
inline bool IsThinSolid(const FlatPoint& p)
{
    if (p.width > 1)
        return false;
    if (p.lineStyle < 0 || p.lineStyle >= kLineStyleCount)
        return true;
    const unsigned char first = static_cast<unsigned char>(kDashPatterns[p.lineStyle][0]);
    return first == 255 || first == 0;
}

struct RegionHit {
    int kind = RGN_HIT_NONE;
    int vertex = -1;
};

// The filled areas of one or more outlines, gathered before filling: one
// closed figure per outline.
struct RegionPath {
    std::vector<POINT> points;
    std::vector<INT> counts;
    bool Empty() const { return counts.empty(); }
};

class CRegion : public CObject {
    DECLARE_SERIAL(CRegion)

public:
    CRegion() = default;
    explicit CRegion(CRegionObject* owner) : m_pOwner(owner) {}

    void Serialize(CArchive& ar) override;

    int GetVertexCount() const { return static_cast<int>(m_Vertices.size()); }
    int NextVertex(int i) const;
    int PrevVertex(int i) const;
    // The engine that places the outline: the owner's, if it has one.
    const CMapView* Engine() const;

    // Client point of a geographic one, and back.
    POINT Project(double lon, double lat) const;
    // False, leaving lon and lat alone, for a point off the map.
    bool Unproject(int x, int y, double* lon, double* lat) const;

    // Flattens the vertices first to last (wrapping) and the segments
    // leaving them into list.
    void FlattenSegments(std::vector<FlatPoint>& list, int first, int last, bool growBounds);
    void FlattenOutline();
    // The last flattening holds for the vertices and the view as they are.
    bool FlatteningHolds() const;
    // Asks memory for the outline's own fields (step 0) or for the packed
    // points a new view's flattening reads (step 1).
    void PrefetchFlattening(int step) const;
    // The points of the last flattening, made when first asked for: a map
    // drawing needs only the ring they enclose.
    const std::vector<FlatPoint>& FlatPoints() const;
    size_t FlatPointCount() const { return m_nFlatPointCount; }
    // Tells the last flattening from every other of any outline: while it
    // stays the same, so do the ring and the look.
    uint64_t FlatStamp() const { return m_nFlatStamp; }
    // How the segments of the last flattening draw: whether all are solid
    // and one pixel wide, and all in the first one's colour (0 when there
    // are none).
    struct FlatLook {
        bool thinSolid = true;
        bool oneColour = true;
        COLORREF colour = 0;
    };
    const FlatLook& FlatPointsLook() const { return m_FlatLook; }

    // Adds the closed outline, offset by (-dx, -dy), to the path. The
    // Flat forms use the points of the last flattening.
    void AddPath(RegionPath& path, int dx, int dy);
    void AddFlatPath(RegionPath& path, int dx, int dy) const;
    // The same unmoved, for a path read once: the ring is not kept for it
    // when it was not kept already.
    void AddFlatPathOnce(RegionPath& path) const;
    // The styled segments, offset by (-dx, -dy).
    void DrawOutline(CDC* dc, int dx, int dy);
    void DrawFlatOutline(CDC* dc, int dx, int dy) const;
    void DrawHandles(CDC* dc, int tolerance, int selectedVertex);
    void DrawVertexHandle(CDC* dc, const FlatPoint& anchor, bool selected) const;
    static int FindFlatPoint(const std::vector<FlatPoint>& list, int vertex);

    RegionHit HitTest(int x, int y, int tolerance);
    // Step (0 to 15) of the first flattened segment the point hits, -1 none.
    int HitTestStep(int x, int y);
    static bool HitSegment(POINT a, POINT b, POINT p);

    // The drag of the selected outline in design mode. A release that moves
    // the outline, or ends a drag of a vertex or control, sets RGF_CHANGED;
    // a whole-outline move refused off the map only takes its feedback off.
    void OnLButtonDown(CDC* dc, UINT keys, int x, int y);
    void OnMouseMove(CDC* dc, UINT keys, int x, int y);
    void OnLButtonUp(CDC* dc, UINT keys, int x, int y);

    // The vertex commands; FALSE when the click hits nothing the command
    // works on.
    BOOL OnCommand(UINT id, const POINT* click);

    // Appends a vertex; the creator sets what differs from a new record.
    RegionVertex& AddVertex(const RegionVertex& v);

    const std::vector<RegionVertex>& Vertices() const { return m_Vertices; }
    // The vertices to change: the next flattening places them anew, so
    // finish the change before the outline flattens or draws again.
    std::vector<RegionVertex>& EditVertices()
    {
        // Flat points not made yet are made from the vertices as the last
        // flattening took them: those are set aside before the first change.
        if (!m_bFlatPointsMade && !m_bFlatVerticesAside) {
            m_FlatVertices = m_Vertices;
            m_bFlatVerticesAside = true;
        }
        m_bFlatKnown = false;
        m_bPackedKnown = false;
        return m_Vertices;
    }

    RECT m_rcBounds{0, 0, 0, 0};
    CRegionObject* m_pOwner = nullptr;
    DWORD m_dwFlags = 0;
    int m_nSelectedVertex = -1;
    int m_nHitKind = RGN_HIT_NONE;
    int m_nHitVertex = -1;

private:
    // What one drag step drew, so that drawing it again removes it.
    struct HandleShape {
        POINT anchor{0, 0};
        bool selected = false;
        std::vector<POINT> controls;
        std::vector<std::pair<POINT, POINT>> guides;
    };
    struct Feedback {
        std::vector<POINT> line;
        bool closed = false;
        std::vector<HandleShape> handles;
    };
    HandleShape ShapeOfHandle(const FlatPoint& anchor, bool selected) const;
    // The selected form of the vertex's handle where the vertex is now.
    HandleShape SelectedHandleOf(int vertex) const;
    static void DrawHandleShape(CDC* dc, const HandleShape& shape);
    static void DrawFeedback(CDC* dc, const Feedback& f);
    // The open polyline from the vertex before to the vertex after, and
    // the vertex's handle.
    Feedback VertexFeedback(int vertex);
    void DragVertex(int x, int y);
    void DragControl(int x, int y);
    bool ValidVertex(int i) const { return i >= 0 && i < GetVertexCount(); }
    void SetNodeKind(int vertex, DWORD kind);
    void MakeSmooth(int vertex, bool symmetrical);
    void InsertPoint(int start, int x, int y);

    // What places the flat points: a flattening is redone only when the
    // vertices or the view they were placed in changed.
    struct PlacingView {
        const CMapView* engine = nullptr;
        DWORD projected = 0;
        int border = 0;
        std::string projection;
        double numbers[8] = {};
    };
    PlacingView CurrentView() const;
    CMapView::LinearPlacing Linear(const PlacingView& view) const;
    static bool SameView(const PlacingView& a, const PlacingView& b);
    bool FlatPointsCurrent(const PlacingView& view) const;

    // What a flattening reads of the vertices, packed together and kept
    // while they stay the same, so that a new view reads a few cold bytes
    // a vertex rather than the whole of each: in the order they are
    // placed, each vertex's point and, when it starts a curve, its out
    // control and the next vertex's in control; which vertices start
    // curves; how many flat points they make and how their segments draw.
    struct PackedVertices {
        std::vector<double> pairs;
        std::vector<uint8_t> curves;
        size_t flatCount = 0;
        FlatLook look;
    };
    const PackedVertices& Packed();
    // Places the packed points in the view of the flattening, kept where a
    // projection placed them, else into the thread's scratch.
    const POINT* PlaceVertices();
    // The points the last flattening placed: kept, or placed again alike.
    const POINT* PlacedPoints() const;
    // Writes the ring of the last flattening (a point it repeats left
    // out) to out, which holds flatCount + 1 points, from out + 1, and
    // gives how many there are.
    size_t WriteRing(const POINT* placed, POINT* out) const;
    // The ring, from the kept one when there is one.
    void AppendRing(std::vector<POINT>& out) const;
    const std::vector<POINT>& FlatRing() const;
    void MakeFlatPoints() const;
    void ForgetFlattening();

    std::vector<RegionVertex> m_Vertices;
    PackedVertices m_Packed;
    bool m_bPackedKnown = false;
    // Where the last flattening placed the packed points, in their order,
    // when a projection placed them: all the flat points are made from
    // these alone. Placed without one, they are placed again from the
    // packed points in the numbers of m_FlatView when asked for.
    std::vector<POINT> m_Placed;
    bool m_bPlacedKept = false;
    mutable std::vector<FlatPoint> m_FlatPoints;
    mutable bool m_bFlatPointsMade = false;
    size_t m_nFlatPointCount = 0;
    uint64_t m_nFlatStamp = 0;
    // The flat points without repeats, as the path and the lines take them,
    // made when first asked for: the first drawing of a map reads them
    // once, while they are made.
    mutable std::vector<POINT> m_FlatRing;
    mutable bool m_bFlatRingMade = false;
    FlatLook m_FlatLook;
    // The last flattening placed the vertices as they are: no change went
    // through EditVertices since.
    bool m_bFlatKnown = false;
    PlacingView m_FlatView;
    // The vertices as the last flattening took them, once an edit (a
    // vertex added or removed) changed them before the flat points were
    // made: those are made from them when first asked for, and must match
    // m_Placed. Until such an edit they are the vertices themselves, which
    // a drawing of a thousand regions then need not copy.
    std::vector<RegionVertex> m_FlatVertices;
    bool m_bFlatVerticesAside = false;
    RECT m_rcFlatBounds{0, 0, 0, 0};
    std::vector<FlatPoint> m_DragPoints;
    bool m_bFeedbackShown = false;
    Feedback m_Feedback;
    int m_nDragKind = RGN_HIT_NONE;
    int m_nDragVertex = -1;
    POINT m_ptDown{0, 0};
};
