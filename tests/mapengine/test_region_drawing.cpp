// The region's drawing is made fast without moving a pixel: a table of
// regions in view and design mode (tint, transparent, curves, dashes, wide
// lines, holes, clips, a projection) is drawn over a patterned map and its
// pixels checked against fingerprints taken from the straightforward
// drawing, and redrawing after the view or the outline changed must match a
// region drawn for the first time.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QImage>
#include <gtest/gtest.h>

#include "mapengine/engine/MapEngine.h"
#include "mapengine/layers/ObjectPainter.h"
#include "mapengine/objects/MapEngineMenu.h"
#include "mapengine/objects/RegionObject.h"
#include "platform/base/winmath.h"
#include "platform/ui/gdi/dc.h"
#include "platform/ui/messages.h"
#include "tests/mapengine/DrawingFingerprint.h"
#include "tests/support/ScopedXdgDirs.h"

namespace {

// Builds a region on a real engine, draws it onto an in-memory image and compares the pixels with
// a stored fingerprint or with those of a region built afresh. SetView has to come before
// AddRegion's region is drawn, and Scene keeps that order; DrawOn then makes one repaint by the
// same Look. The redraw tests draw once so that the region holds whatever it keeps between
// drawings, change the view, the vertices or the clip, and draw again. The last test leaves pixels
// aside and compares the flattened points and rings with a plain walk of the segments.
constexpr int kWidth = 360;
constexpr int kHeight = 180;

// The tables below fill this by position, so the order of the fields is part of every case.
// {false, false, false, false, 2} reaches lineStyle, and a field put in the middle would shift the
// values behind it.
struct Look {
    bool design = false;
    bool selected = false;
    bool transparent = false;
    bool mixedColours = false;
    // Ring gives a style other than 0 to the vertices of even index and leaves the odd ones at 0,
    // so both looks meet within one outline.
    int lineStyle = 0;
    int width = 1;
    bool hole = false;
    bool clipped = false;
    bool projected = false;
    double zoom = 1.0;  // > 1 shows a part of the world, the region running off the map
    bool dirty = false;  // drawn in a repaint of two overlapping dirty rectangles
    double lookAtLongitude = 0;  // the middle of the map when zoomed in
    double lookAtLatitude = 0;
};

struct DrawCase {
    const char* name;
    Look look;
    // Taken over the whole surface, map pattern included. A change to the map's size, the pattern
    // or Ring's shape calls for new values, even if the region's drawing stays the same.
    uint64_t fingerprint;
};

void SetView(CMapEngine& engine, const Look& look)
{
    // Works on the engine alone, so it can also move the view under a region that has already been
    // drawn.
    ShowWorldPart(engine, kWidth, kHeight, look.projected, look.zoom, look.lookAtLongitude, look.lookAtLatitude);
    engine.m_bDesignMode = look.design ? TRUE : FALSE;
}

// A wobbly ring of curves and lines around (cx, cy).
std::unique_ptr<CRegion> Ring(CRegionObject* owner, const Look& look, double cx, double cy, double radius, int count)
{
    auto outline = std::make_unique<CRegion>(owner);
    for (int i = 0; i < count; ++i) {
        const double a = 2 * 3.14159265358979 * i / count;
        // The radius swings between a half and the whole of `radius` in five lobes: for 60 it runs
        // from 30 to 60, with 45 at i = 0.
        const double r = radius * (0.75 + 0.25 * std::sin(5.0 * a));
        RegionVertex v;
        v.longitude = cx + r * std::cos(a);
        v.latitude = cy + r * std::sin(a);
        // The flag governs the segment that leaves the vertex. Vertices 1, 4, 7 and so on start
        // lines and the others curves; the command test below picks its vertices by this pattern.
        v.flags = (i % 3 != 1) ? (RVF_CURVE | RVF_SMOOTH) : 0;
        // Some controls far out, so curves loop and cross.
        const double pull = (i % 4 == 0) ? 0.9 : 0.3;
        // Both controls lie on the tangent at equal distances on opposite sides, which makes each
        // node smooth and symmetrical. For the big ring at i = 0, r is 45 and the pull 0.9, so the
        // vertex (55, 5) gets its out control at (55, 45.5) and its in control at (55, -35.5).
        v.outLongitude = v.longitude - pull * r * std::sin(a);
        v.outLatitude = v.latitude + pull * r * std::cos(a);
        v.inLongitude = v.longitude + pull * r * std::sin(a);
        v.inLatitude = v.latitude - pull * r * std::cos(a);
        // Odd vertices turn red when colours are mixed, while style and width go to the even ones.
        // A mixed and dashed outline therefore changes its look at nearly each vertex.
        v.colour = look.mixedColours && i % 2 ? RGB(250, 20, 20) : RGB(10, 10, 10);
        v.lineStyle = (look.lineStyle && i % 2 == 0) ? look.lineStyle : 0;
        v.width = (look.width > 1 && i % 2 == 0) ? look.width : 1;
        outline->AddVertex(v);
    }
    return outline;
}

CRegionObject* AddRegion(CMapEngine& engine, const Look& look)
{
    auto object = GraphicObjectPtr(new CRegionObject);
    // The engine takes the object over, and the raw pointer that comes back is borrowed: it is
    // good only as long as the engine lives.
    auto* region = static_cast<CRegionObject*>(engine.InsertObject(engine.GetObjectCount(), std::move(object)));
    // Set by hand before any drawing, because DrawOn reaches the engine through the region.
    region->m_pMapEngine = &engine;
    // The flags that a placing click would leave are set directly, so no mouse input is needed
    // here.
    region->m_dwFlags |= GOF_COMPLETE | GOF_SHOWN;
    if (look.selected)
        region->m_dwFlags |= GOF_SELECTED;
    region->m_bTransparent = look.transparent;
    region->m_crFill = RGB(200, 120, 60);
    // The tint comes from tables made out of m_crFill, so they are built after the colour is set.
    region->BuildTintTables();
    // The order of the outlines matters to the edits below: the big ring is number 0, the hole, if
    // there is one, number 1, and the small ring the last.
    region->AppendRegion(Ring(region, look, 10, 5, 60, 23));
    if (look.hole)
        region->AppendRegion(Ring(region, look, 15, 0, 25, 9));
    // A second, small region close to a pixel: its curve steps repeat.
    region->AppendRegion(Ring(region, look, -120, -50, 1.5, 6));
    if (look.selected) {
        // Vertex 3 of the big ring counts as selected. The outline has to be appended before it is
        // named here.
        region->m_nSelectedRegion = 0;
        region->m_nSelectedVertex = 3;
    }
    return region;
}

// Each drawing gets a new map, since the tint changes the pixels under it and would add up on a
// reused surface.
QImage Map() { return PatternedMap(kWidth, kHeight); }

void DrawOn(QImage& surface, CRegionObject& region, const Look& look)
{
    CDC dc(&surface);
    // This branch wins over `clipped`: a look with both set is drawn through the dirty rectangles
    // alone.
    if (look.dirty) {
        // The two overlap from (100, 60) to (120, 90). A tint applied once for each rectangle
        // would show there as a darker patch.
        const DirtyRectList rects{RECT{30, 20, 120, 90}, RECT{100, 60, 300, 170}};
        region.UpdateBounds();  // as its placing or reading leaves it
        // The filter lets everything through, and the engine holds just the region from AddRegion.
        // The region is drawn here by way of the engine's objects, not by a direct call.
        DrawObjectsOnce(&dc, *region.m_pMapEngine, &rects, [](const CGraphicObject&) { return true; });
        return;
    }
    const RECT clip{40, 30, 250, 140};
    region.Draw(&dc, look.clipped ? &clip : nullptr);
}

// The members are built from the top down and destroyed in reverse, so `dirs` is there before the
// engine and outlasts it. `region` points into the engine and must not be used after the Scene is
// gone.
struct Scene {
    testsupport::ScopedXdgDirs dirs;
    CMapEngine engine;
    CRegionObject* region = nullptr;
    explicit Scene(const Look& look)
    {
        SetView(engine, look);
        region = AddRegion(engine, look);
    }
};

// The far view looks at (55, 5), which is vertex 0 of the big ring: 10 + 60 * 0.75 = 55. At zoom
// 40 a piece of the outline thus stays on the map while the rest runs off it.
const DrawCase kCases[] = {
    {"ViewTint", {}, 0x5e1f37374624ad9aull},
    {"ViewTintColours", {false, false, false, true}, 0x0510b247db1aaca0ull},
    {"ViewDashed", {false, false, false, false, 2}, 0xb951166ab47b1ecbull},
    {"ViewWide", {false, false, false, false, 0, 4}, 0x913d09ea29fd93a2ull},
    {"ViewHole", {false, false, false, false, 0, 1, true}, 0x420da89cec1cfe17ull},
    {"ViewClipped", {false, false, false, false, 0, 1, true, true}, 0x94cc98700a1f9d59ull},
    {"ViewProjected", {false, false, false, false, 0, 1, true, false, true}, 0xc245224ccd4b5ec9ull},
    {"ViewZoomed", {false, false, false, false, 1, 3, false, false, false, 4.0}, 0xa23a1316977fa380ull},
    // So far in that the outline runs thousands of pixels off the map.
    {"ViewZoomedFar",
     {false, false, false, false, 0, 1, true, false, false, 40.0, false, 55, 5},
     0x383e40c3efed18b6ull},
    {"ViewTransparent", {false, false, true, true, 3}, 0x553c367a9159af90ull},
    {"ViewDirtyRectangles", {false, false, false, false, 0, 1, true, false, false, 1.0, true}, 0xe6051e9fb41a9741ull},
    {"ViewDirtyRectanglesDashed", {false, false, false, true, 2, 1, true, false, false, 1.0, true}, 0x8c4f24541f715a67ull},
    {"DesignHatch", {true}, 0x8c9aa985eee0e728ull},
    {"DesignSelected", {true, true, false, true, 0, 1, true}, 0x9e4e0e8287b829e2ull},
    {"DesignDashedWide", {true, false, false, false, 4, 5}, 0xf8509c5aa90a4f36ull},
    {"DesignTransparent", {true, true, true}, 0x9c46c1927d142b12ull},
    {"DesignClippedProjected", {true, false, false, false, 0, 1, true, true, true}, 0xecb15ff1c42ef6ffull},
    {"DesignDirtyRectangles", {true, true, false, false, 0, 1, true, false, false, 1.0, true}, 0x597dda3d42768429ull},
};

}  // namespace

TEST(RegionDrawing, EveryPixelIsTheStraightforwardDrawingsOwn)
{
    for (const DrawCase& c : kCases) {
        SCOPED_TRACE(c.name);
        // A new engine and region for each case keep one look's drawing from helping or spoiling
        // the next.
        Scene scene(c.look);
        QImage surface = Map();
        DrawOn(surface, *scene.region, c.look);
        const uint64_t got = Fingerprint(surface);
        // On a mismatch the value found is printed in hex, the notation of the table.
        EXPECT_EQ(got, c.fingerprint) << std::hex << got;
        // Drawn again, on a fresh map, the same.
        QImage again = Map();
        DrawOn(again, *scene.region, c.look);
        // Compares whole images. It catches a first drawing that leaves the region in a state from
        // which the second comes out differently.
        EXPECT_TRUE(again == surface);
    }
}

TEST(RegionDrawing, ARedrawAfterTheViewOrTheOutlineChangedIsAFirstDrawing)
{
    for (const DrawCase& c : kCases) {
        SCOPED_TRACE(c.name);
        Look other = c.look;
        // Scale and projection both change, for instance from 1 to 1.5 and from plain to
        // projected, while style, hole and clip stay. The same outlines thus have to land on other
        // pixels.
        other.zoom = c.look.zoom * 1.5;
        other.projected = !c.look.projected;
        Scene scene(c.look);
        QImage first = Map();
        DrawOn(first, *scene.region, c.look);

        // The view changes under the drawn region.
        SetView(scene.engine, other);
        QImage moved = Map();
        DrawOn(moved, *scene.region, other);
        Scene fresh(other);
        QImage expected = Map();
        DrawOn(expected, *fresh.region, other);
        EXPECT_TRUE(moved == expected);

        // A vertex moves, a colour and a width change.
        auto edit = [](CRegionObject* r) {
            // Goes through EditVertices, the accessor for changes, on the big ring. Vertex 2
            // starts a curve, so its moved control bends a segment, and the width of 2 makes a
            // thin outline a mixed one.
            RegionVertex& v = r->GetRegion(0)->EditVertices()[2];
            v.longitude += 7.25;
            v.outLatitude -= 3.5;
            v.colour = RGB(0, 200, 0);
            v.width = 2;
        };
        // The edit comes on top of the moved view, so the region has by now drawn twice with other
        // data.
        edit(scene.region);
        QImage edited = Map();
        DrawOn(edited, *scene.region, other);
        // `fresh` has been drawn already and would not serve as a first drawing, so a third Scene
        // is built and edited before it draws at all.
        Scene refresh(other);
        edit(refresh.region);
        QImage expectedEdit = Map();
        DrawOn(expectedEdit, *refresh.region, other);
        EXPECT_TRUE(edited == expectedEdit);
    }
}

TEST(RegionDrawing, ARedrawAfterAThinOutlineChangedOrThroughAnotherClipIsAFirstDrawing)
{
    // Edits that keep every outline solid and one pixel wide.
    struct Edit {
        const char* name;
        // Run once on a drawn region and once on an undrawn one, so an edit may depend on nothing
        // but the region it is given.
        std::function<void(CRegionObject*)> edit;
    };
    // GetRegion(1) exists in each look, as the small ring is always appended. "nothing" shows that
    // the plain redraw holds, which tells a failing edit from a failing repaint.
    const Edit edits[] = {
        {"vertex moved", [](CRegionObject* r) { r->GetRegion(0)->EditVertices()[5].latitude += 4.5; }},
        {"control moved", [](CRegionObject* r) { r->GetRegion(0)->EditVertices()[0].outLongitude += 0.75; }},
        {"other outline moved", [](CRegionObject* r) { r->GetRegion(1)->EditVertices()[1].longitude -= 1.0; }},
        {"vertex appended",
         [](CRegionObject* r) {
             // A copy of vertex 3, so the original stays where it is. Its controls keep their
             // places while the vertex moves down by 9, and as the new last vertex it reshapes the
             // closing segment.
             RegionVertex v = r->GetRegion(0)->Vertices()[3];
             v.latitude -= 9;
             r->GetRegion(0)->AddVertex(v);
         }},
        {"hole added", [](CRegionObject* r) { r->AppendRegion(Ring(r, Look{}, 0, 10, 20, 7)); }},
        {"other outline removed", [](CRegionObject* r) { r->m_Regions.pop_back(); }},
        {"outlines swapped", [](CRegionObject* r) { std::swap(r->m_Regions[0], r->m_Regions[1]); }},
        {"colour", [](CRegionObject* r) { r->GetRegion(0)->EditVertices()[1].colour = RGB(0, 0, 230); }},
        {"nothing", [](CRegionObject*) {}},
    };
    // These looks keep style 0, width 1 and a single colour, and vary the clip, the hole, the
    // dirty rectangles and the zoom.
    const Look looks[] = {Look{}, Look{false, false, false, false, 0, 1, false, true},
                          Look{false, false, false, false, 0, 1, true},
                          Look{false, false, false, false, 0, 1, true, true},
                          Look{false, false, false, false, 0, 1, true, false, false, 1.0, true},
                          Look{false, false, false, false, 0, 1, false, false, false, 4.0},
                          Look{false, false, false, false, 0, 1, false, false, false, 40.0, false, 55, 5}};
    for (const Look& look : looks) {
        // The label leaves out the hole and the size of the zoom, so two looks can share one: zoom
        // 4 and zoom 40 both read "whole, zoomed".
        const std::string view = std::string(look.clipped ? "clipped" : "whole") + (look.dirty ? ", dirty" : "") +
                                 (look.zoom > 1 ? ", zoomed" : "");
        for (const Edit& e : edits) {
            SCOPED_TRACE(view + ", " + e.name);
            Scene scene(look);
            QImage first = Map();
            // This image is not compared. The drawing is there to give the region something to
            // keep before the edit.
            DrawOn(first, *scene.region, look);
            e.edit(scene.region);
            QImage edited = Map();
            DrawOn(edited, *scene.region, look);
            Scene fresh(look);
            e.edit(fresh.region);
            QImage expected = Map();
            DrawOn(expected, *fresh.region, look);
            EXPECT_TRUE(edited == expected);
        }
        // Drawn through one clip, then through another or none.
        for (const Look& second : looks) {
            // The geometry and the view must agree, so that the clip is all that differs. The
            // seven looks give 15 pairs: 4 without a hole, 9 with one, and each of the two zoomed
            // looks with itself.
            if (second.zoom != look.zoom || second.hole != look.hole)
                continue;
            SCOPED_TRACE(view + ", then another clip");
            Scene scene(look);
            QImage first = Map();
            DrawOn(first, *scene.region, look);
            QImage again = Map();
            DrawOn(again, *scene.region, second);
            Scene fresh(second);
            QImage expected = Map();
            DrawOn(expected, *fresh.region, second);
            EXPECT_TRUE(again == expected);
        }
    }
}

TEST(RegionDrawing, ARedrawAfterAnOutlineCommandOrDragIsAFirstDrawing)
{
    // The outline's own edits, at points of its drawn flattening: the ring
    // of AddRegion has curves leaving vertices 0, 2, 3, 5, 6, ... and a
    // line leaving vertex 1.
    auto anchor = [](CRegion& r, int vertex) {
        const std::vector<FlatPoint>& flat = r.FlatPoints();
        // Looks up where the vertex begins among the flattened points, which are in client pixels.
        // The outline has to be flattened already.
        const FlatPoint& p = flat[static_cast<size_t>(CRegion::FindFlatPoint(flat, vertex))];
        return POINT{p.x, p.y};
    };
    auto alongCurve = [](CRegion& r, int vertex) {
        const std::vector<FlatPoint>& flat = r.FlatPoints();
        // Half the steps of a curve past its first point lies well away from both vertices, so a
        // click there means the segment. Meant for a vertex that a curve leaves.
        const FlatPoint& p = flat[static_cast<size_t>(CRegion::FindFlatPoint(flat, vertex) + kCurveSteps / 2)];
        return POINT{p.x, p.y};
    };
    auto command = [](UINT id, POINT at) {
        // The point is captured by value and survives the probe's measurement. The expectation
        // matters: a refused command would leave nothing to redraw.
        return [id, at](CRegion& r, CDC&) { EXPECT_TRUE(r.OnCommand(id, &at)); };
    };
    auto drag = [](POINT from, int dx, int dy, int selected = -1) {
        return [from, dx, dy, selected](CRegion& r, CDC& dc) {
            // Set before the press, since a control point can be taken only for the selected
            // vertex; -1 stands for no selection.
            r.m_nSelectedVertex = selected;
            r.OnLButtonDown(&dc, MK_LBUTTON, from.x, from.y);
            // Two moves, so the second starts from an outline already changed by the first. The
            // halves are cut toward zero: a drag by (-7, 5) goes to (-3, 2) first.
            r.OnMouseMove(&dc, MK_LBUTTON, from.x + dx / 2, from.y + dy / 2);
            r.OnMouseMove(&dc, MK_LBUTTON, from.x + dx, from.y + dy);
            r.OnLButtonUp(&dc, 0, from.x + dx, from.y + dy);
        };
    };
    // Each Scene with the default look is built alike, so points measured on this one fit the
    // regions edited later.
    Scene probe(Look{});
    CRegion& ring = *probe.region->GetRegion(0);
    // The probe is never drawn, so its points have to be made before anchor and alongCurve read
    // them.
    ring.FlattenOutline();
    const POINT a1 = anchor(ring, 1);
    const POINT a2 = anchor(ring, 2);
    // Vertex 1 starts a line, so the middle between the two anchors lies on the segment itself.
    const POINT lineMiddle{(a1.x + a2.x) / 2, (a1.y + a2.y) / 2};
    const RegionVertex& v6 = ring.Vertices()[6];
    const POINT control6 = ring.Project(v6.outLongitude, v6.outLatitude);
    struct Edit {
        const char* name;
        std::function<void(CRegion&, CDC&)> edit;
    };
    const Edit edits[] = {
        {"insert point", command(ID_REGION_INSERT_POINT, alongCurve(ring, 0))},
        {"to line", command(ID_REGION_TO_LINE, alongCurve(ring, 3))},
        {"to curve", command(ID_REGION_TO_CURVE, lineMiddle)},
        // The ring's nodes are smooth and symmetrical already: a cusp's
        // control moves alone first.
        {"smooth",
         [&](CRegion& r, CDC& dc) {
             command(ID_REGION_CUSP, anchor(r, 6))(r, dc);
             drag(control6, -7, 5, 6)(r, dc);
             command(ID_REGION_SMOOTH, anchor(r, 6))(r, dc);
         }},
        {"symmetrical",
         [&](CRegion& r, CDC& dc) {
             command(ID_REGION_CUSP, anchor(r, 6))(r, dc);
             drag(control6, 12, 9, 6)(r, dc);
             command(ID_REGION_SYMMETRICAL, anchor(r, 6))(r, dc);
         }},
        {"delete point", command(ID_REGION_DELETE_POINT, anchor(ring, 7))},
        {"vertex dragged", drag(anchor(ring, 8), 9, -6)},
        {"control dragged", drag(control6, -7, 5, 6)},
        {"segment dragged", drag(alongCurve(ring, 9), 4, 7)},
    };
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.name);
        Scene scene(Look{});
        QImage first = Map();
        DrawOn(first, *scene.region, Look{});
        QImage scratch = Map();
        // The mouse handlers want a device context. Whatever they draw goes to this scratch map
        // and stays out of the images compared.
        CDC feedback(&scratch);
        e.edit(*scene.region->GetRegion(0), feedback);
        QImage edited = Map();
        DrawOn(edited, *scene.region, Look{});
        // Guards the case itself: an edit that missed its target would leave both drawings the
        // same and prove nothing.
        EXPECT_FALSE(edited == first);
        Scene fresh(Look{});
        // The finished vertices are copied over instead of repeating the edit, so the two regions
        // agree in data and differ only in how they came to it.
        fresh.region->GetRegion(0)->EditVertices() = scene.region->GetRegion(0)->Vertices();
        QImage expected = Map();
        DrawOn(expected, *fresh.region, Look{});
        EXPECT_TRUE(edited == expected);
    }
}

// A flattening places its vertices from a packed copy of their
// coordinates kept while they stay the same: its points, bounds and look
// are those of the straightforward walk that places each vertex in turn,
// and its ring, made only when asked for, is that walk without repeated
// points, in views plain, projected and zoomed far in, for outlines of
// lines and curves in many looks, again after edits that move vertices,
// change their kinds and looks, and add and remove some. Asked for after
// the view moved and other outlines flattened, points and ring are still
// those of the flattening.
TEST(RegionDrawing, AFlatteningFromPackedVerticesIsTheVertexByVertexWalks)
{
    struct View {
        const char* name;
        bool projected;
        double zoom, longitude, latitude;
    };
    const View views[] = {{"world", false, 1, 0, 0},
                          {"projected", true, 1, 0, 0},
                          {"zoomed", false, 6, 20, 10},
                          {"zoomed far", false, 300, 21, 9.5},
                          {"projected zoomed", true, 5, 15, 5}};
    // A fixed seed gives the same outlines on each run. An added or removed call of `next` changes
    // the ones that follow.
    uint32_t state = 99;
    auto next = [&](double lo, double hi) {
        // The product wraps modulo 2^32 by the rules of unsigned arithmetic. The upper 24 bits
        // then become a fraction below 1, so `hi` is never reached. The first call makes
        // 1178692198 out of 99, the fraction 0.2744 and, between -160 and 160, about -72.2.
        state = state * 1664525u + 1013904223u;
        return lo + (hi - lo) * (state >> 8) / 16777216.0;
    };
    auto randomVertex = [&](double cx, double cy, double r) {
        RegionVertex v;
        const double a = next(0, 6.283185307179586);
        // The angle is random and not sorted, so an outline readily crosses itself.
        v.longitude = cx + r * std::cos(a);
        v.latitude = cy + r * std::sin(a);
        v.flags = next(0, 1) < 0.6 ? (RVF_CURVE | RVF_SMOOTH) : 0;
        v.outLongitude = v.longitude + next(-r, r);
        v.outLatitude = v.latitude + next(-r, r);
        v.inLongitude = v.longitude + next(-r, r);
        v.inLatitude = v.latitude + next(-r, r);
        v.colour = next(0, 1) < 0.8 ? RGB(10, 10, 10) : RGB(250, 20, 20);
        // One vertex in five or so gets a style from 1 to 4, as the cast drops the fraction and 5
        // is out of reach.
        v.lineStyle = next(0, 1) < 0.8 ? 0 : static_cast<int>(next(1, 5));
        v.width = next(0, 1) < 0.8 ? 1 : 3;
        return v;
    };
    // The walk's points without those repeating the one before, nor those
    // at the end repeating the first.
    auto ringOf = [](const std::vector<FlatPoint>& walked) {
        std::vector<POINT> ring;
        for (const FlatPoint& p : walked) {
            // Compares pixels only, not looks: A A B C C A becomes A B C A here, and the loop
            // below takes off the last A.
            if (ring.empty() || ring.back().x != p.x || ring.back().y != p.y)
                ring.push_back(POINT{p.x, p.y});
        }
        // The size check keeps one point when the whole outline falls on a single pixel.
        while (ring.size() > 1 && ring.back().x == ring.front().x && ring.back().y == ring.front().y)
            ring.pop_back();
        return ring;
    };
    auto sameRing = [](const RegionPath& path, const std::vector<POINT>& ring) {
        // Fewer than two points make no ring, and the path then has to stay entirely empty.
        // Otherwise it holds one count and exactly these points in order.
        if (ring.size() < 2)
            return path.Empty() && path.points.empty();
        return path.counts == std::vector<INT>{static_cast<INT>(ring.size())} &&
               std::equal(ring.begin(), ring.end(), path.points.begin(), path.points.end(),
                          [](const POINT& a, const POINT& b) { return a.x == b.x && a.y == b.y; });
    };
    // Flattened, then asked for its ring and points at once, or only after
    // `between` moved the view and flattened other outlines.
    auto check = [&](CRegion& outline, const std::string& what, const std::function<void()>& between = nullptr) {
        SCOPED_TRACE(what);
        outline.FlattenOutline();
        // Copied now, because the same member is read again after the walk.
        const RECT bounds = outline.m_rcBounds;
        std::vector<FlatPoint> walked;
        outline.FlattenSegments(walked, 0, outline.GetVertexCount() - 1, true);
        EXPECT_TRUE(EqualRect(bounds, outline.m_rcBounds));
        if (between)
            between();
        RegionPath once;
        // The ring is asked for before the points and, by the other call, once more after them.
        // Neither order may change the result.
        outline.AddFlatPathOnce(once);
        EXPECT_TRUE(sameRing(once, ringOf(walked)));
        const std::vector<FlatPoint> flat = outline.FlatPoints();
        RegionPath kept;
        outline.AddFlatPath(kept, 0, 0);
        EXPECT_TRUE(sameRing(kept, ringOf(walked)));
        // The loop below indexes both lists with one counter, so the sizes are settled first. A
        // failed ASSERT leaves this lambda only, and the test goes on with its next outline.
        ASSERT_EQ(flat.size(), walked.size());
        ASSERT_EQ(outline.FlatPointCount(), walked.size());
        CRegion::FlatLook look;
        // The expected look is gathered from the walk: one point that is not thin and solid, or
        // has another colour than the first, clears its flag for good.
        look.colour = walked.empty() ? 0 : walked[0].colour;
        for (size_t i = 0; i < flat.size(); ++i) {
            const FlatPoint& a = flat[i];
            const FlatPoint& b = walked[i];
            ASSERT_TRUE(a.x == b.x && a.y == b.y && a.flags == b.flags && a.vertex == b.vertex && a.step == b.step &&
                        a.lineStyle == b.lineStyle && a.width == b.width && a.colour == b.colour)
                << i;
            look.thinSolid = look.thinSolid && IsThinSolid(b);
            look.oneColour = look.oneColour && b.colour == look.colour;
        }
        EXPECT_EQ(outline.FlatPointsLook().thinSolid, look.thinSolid);
        EXPECT_EQ(outline.FlatPointsLook().oneColour, look.oneColour);
        EXPECT_EQ(outline.FlatPointsLook().colour, look.colour);
    };
    for (const View& view : views) {
        testsupport::ScopedXdgDirs dirs;
        CMapEngine engine;
        ShowWorldPart(engine, kWidth, kHeight, view.projected, view.zoom, view.longitude, view.latitude);
        // Never inserted into the engine. It serves as the outlines' owner and leads them to the
        // view.
        CRegionObject owner;
        owner.m_pMapEngine = &engine;
        for (int k = 0; k < 12; ++k) {
            const std::string what = std::string(view.name) + " " + std::to_string(k);
            CRegion outline(&owner);
            // The smallest radii shrink an outline to a pixel or so in the world view, which
            // brings out the repeated points and the empty ring.
            const double cx = next(-160, 160), cy = next(-70, 70), r = next(0.01, 30);
            const int count = static_cast<int>(next(1, 40));
            for (int i = 0; i < count; ++i)
                outline.AddVertex(randomVertex(cx, cy, r));
            check(outline, what);
            CRegion later(outline);
            // Changed after being copied from a flattened outline, so what the copy brought along
            // no longer fits its vertices.
            later.EditVertices()[0].latitude += 0.5;
            check(later, what + " asked later", [&] {
                CRegion other(outline);
                // A plain view is tried projected and then plain; a projected one is tried plain
                // both times, with the other outline moved further by r.
                for (const bool projected : {!view.projected, false}) {
                    ShowWorldPart(engine, kWidth, kHeight, projected, view.zoom * 1.5, view.longitude + 1,
                                  view.latitude);
                    other.EditVertices()[0].longitude += r;
                    other.FlattenOutline();
                    RegionPath path;
                    other.AddFlatPathOnce(path);
                }
            });
            // The check before left the view zoomed and shifted. Without this the edited outline
            // and those after it would be tested in a view other than the one in their label.
            ShowWorldPart(engine, kWidth, kHeight, view.projected, view.zoom, view.longitude, view.latitude);
            // Moved, turned from line to curve and back, restyled, one
            // added and one taken away.
            std::vector<RegionVertex>& v = outline.EditVertices();
            v[0].longitude += next(-r, r);
            v[0].flags ^= RVF_CURVE;
            v.back().colour = RGB(0, 200, 0);
            v.back().width = 1;
            v.back().lineStyle = 0;
            v.push_back(randomVertex(cx, cy, r));
            // Counted after the addition: an outline of 3 grows to 4 and returns to 3, while one
            // of 1 or 2 keeps its new vertex.
            if (v.size() > 3)
                v.erase(v.begin() + 1);
            check(outline, what + " edited");
        }
    }
}
