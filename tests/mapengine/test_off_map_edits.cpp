// Editing objects on a projected map: a step to a client point that has no
// place on the map (a corner of Robinson's world) changes nothing, while a
// step on the map still moves the object.
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "mapengine/engine/MapEngine.h"
#include "mapengine/objects/BezierText.h"
#include "mapengine/objects/Region.h"
#include "mapengine/objects/RegionObject.h"
#include "mapengine/objects/SiteObject.h"
#include "mapengine/objects/TextBlock.h"
#include "platform/ui/gdi/dc.h"
#include "platform/ui/messages.h"
#include "tests/support/ScopedXdgDirs.h"
#include "tests/support/WholeWorldView.h"

namespace {

// A client pixel in the top left corner of the 720 x 360 view, which Robinson's rounded world
// leaves empty. The label box case tells its two passes apart by this y, so its on-map point needs
// another one.
constexpr POINT kOffMap{4, 4};

// The order of the members matters: they are built from top to bottom and destroyed in reverse, so
// the scoped directories are in place for the engine's whole life and the image outlives the dc
// that draws on it.
struct RobinsonRig {
    testsupport::ScopedXdgDirs dirs;
    CMapEngine engine;
    QImage surface{720, 360, QImage::Format_RGB32};
    CDC dc{&surface};

    RobinsonRig()
    {
        EXPECT_TRUE(testsupport::ShowWholeWorld(engine, 720, 360, "+proj=robin"));
        surface.fill(0xFFFFFFFFu);
    }
    POINT Client(double lon, double lat) const
    {
        POINT p{0, 0};
        engine.GeoToClient(lon, lat, &p);
        return p;
    }
};

// Six numbers per vertex: the vertex, then its in and out controls. Equal results mean that
// neither moved. An object without regions gives an empty vector, which the placement case relies
// on.
std::vector<double> Coordinates(const CRegionObject& o)
{
    std::vector<double> all;
    for (int i = 0; i < o.GetRegionCount(); ++i)
        for (const RegionVertex& v : o.GetRegion(i)->Vertices())
            all.insert(all.end(), {v.longitude, v.latitude, v.inLongitude, v.inLatitude, v.outLongitude,
                                   v.outLatitude});
    return all;
}

// The count goes first, so a newly placed point shows even if its coordinates equal what the slot
// held before. The loop reads the whole array, slots past the count included.
std::vector<double> Coordinates(const CBezierObject& b)
{
    std::vector<double> all{static_cast<double>(b.m_nPoints)};
    for (const auto& p : b.m_GeoPoints)
        all.insert(all.end(), {p[0], p[1]});
    return all;
}

// A region object holding one outline placed around the middle of the map.
struct PlacedRegion {
    CRegionObject object;
    CRegion* outline = nullptr;
    explicit PlacedRegion(RobinsonRig& rig)
    {
        object.m_pMapEngine = &rig.engine;
        outline = object.AddRectangleOutline(360, 180);
        EXPECT_NE(outline, nullptr);
        // Fills the flat points, which the outline moves below read without drawing first.
        outline->FlattenOutline();
    }
    // Plays a whole gesture straight on the outline, past its object, with a single move. The
    // release passes 0 because the button is no longer held.
    void Drag(RobinsonRig& rig, POINT from, POINT to)
    {
        outline->OnLButtonDown(&rig.dc, MK_LBUTTON, from.x, from.y);
        outline->OnMouseMove(&rig.dc, MK_LBUTTON, to.x, to.y);
        outline->OnLButtonUp(&rig.dc, 0, to.x, to.y);
    }
};

struct Edit {
    std::vector<double> before, after;
};

// A curve of four points across the middle of the map.
std::unique_ptr<CBezierText> StraightCurve(RobinsonRig& rig)
{
    auto t = std::make_unique<CBezierText>();
    t->m_pMapEngine = &rig.engine;
    t->m_strText = "Po";
    for (int i = 0; i < 4; ++i) {
        t->m_GeoPoints[i][0] = -30.0 + 20.0 * i;
        t->m_GeoPoints[i][1] = 0.0;
    }
    // The points were written straight into the array, so the count and the flags have to be set
    // by hand.
    t->m_nPoints = 4;
    t->m_dwFlags |= GOF_COMPLETE | GOF_SHOWN;
    return t;
}

}  // namespace

// Runs each editor twice with the same code, first to kOffMap and then to the case's own point.
// The second run guards the first: if a press missed its target, the off-map run would pass for
// the wrong reason, but the on-map run would change nothing and fail.
TEST(OffMapEdits, AStepOffTheProjectedMapLeavesTheObjectWhereItWas)
{
    struct Case {
        const char* editor;
        // Makes the object, takes one step to `to` and reads the stored
        // coordinates before and after it.
        std::function<Edit(RobinsonRig&, POINT to)> run;
        POINT onMap;
    };
    const std::vector<Case> cases = {
        {"region vertex drag",
         [](RobinsonRig& rig, POINT to) {
             PlacedRegion r(rig);
             Edit e{Coordinates(r.object), {}};
             const RegionVertex& v = r.outline->Vertices()[0];
             r.Drag(rig, rig.Client(v.longitude, v.latitude), to);
             e.after = Coordinates(r.object);
             return e;
         },
         {340, 150}},
        {"region control drag",
         [](RobinsonRig& rig, POINT to) {
             PlacedRegion r(rig);
             Edit e{Coordinates(r.object), {}};
             r.outline->m_nSelectedVertex = 0;
             const RegionVertex& v = r.outline->Vertices()[0];
             r.Drag(rig, rig.Client(v.outLongitude, v.outLatitude), to);
             e.after = Coordinates(r.object);
             return e;
         },
         {340, 150}},
        {"region outline move",
         [](RobinsonRig& rig, POINT to) {
             PlacedRegion r(rig);
             Edit e{Coordinates(r.object), {}};
             // Flat points are client pixels already, so the press needs no projection. Grabbing
             // the line rather than a vertex moves the whole outline.
             const FlatPoint& on = r.outline->FlatPoints()[5];
             r.Drag(rig, POINT{on.x, on.y}, to);
             e.after = Coordinates(r.object);
             return e;
         },
         {360, 200}},
        {"region placement",
         [](RobinsonRig& rig, POINT to) {
             CRegionObject o;
             o.m_pMapEngine = &rig.engine;
             o.BeginCreate(FALSE);
             Edit e{Coordinates(o), {}};
             o.OnLButtonDown(&rig.dc, MK_LBUTTON, to.x, to.y);
             e.after = Coordinates(o);
             // Off the map it is still waiting for its place.
             EXPECT_EQ(static_cast<bool>(o.m_dwFlags & GOF_PLACING), e.after.empty());
             return e;
         },
         {360, 180}},
        {"curve point placement",
         [](RobinsonRig& rig, POINT to) {
             CBezierText t;
             t.m_pMapEngine = &rig.engine;
             t.m_dwFlags |= GOF_PLACING;
             Edit e{Coordinates(t), {}};
             t.OnLButtonDown(&rig.dc, MK_LBUTTON, to.x, to.y);
             e.after = Coordinates(t);
             return e;
         },
         {300, 200}},
        {"curve point drag",
         [](RobinsonRig& rig, POINT to) {
             rig.engine.m_bDesignMode = TRUE;
             auto t = StraightCurve(rig);
             t->Draw(&rig.dc);
             Edit e{Coordinates(*t), {}};
             const POINT from = rig.Client(t->m_GeoPoints[0][0], t->m_GeoPoints[0][1]);
             t->OnLButtonDown(&rig.dc, MK_LBUTTON, from.x, from.y);
             t->OnMouseMove(&rig.dc, MK_LBUTTON, to.x, to.y);
             t->OnLButtonUp(&rig.dc, 0, to.x, to.y);
             e.after = Coordinates(*t);
             // The rig is shared, so the mode is put back for the cases that follow.
             rig.engine.m_bDesignMode = FALSE;
             return e;
         },
         {280, 160}},
        {"text block geometry",
         [](RobinsonRig& rig, POINT to) {
             CTextBlock b;
             b.m_pMapEngine = &rig.engine;
             b.m_dwFlags |= GOF_AUTOSIZE;
             b.SetGeometry(RECT{340, 170, 380, 190}, POINT{340, 170});
             auto read = [&b] {
                 return std::vector<double>{b.m_GeoTopLeft[0],     b.m_GeoTopLeft[1], b.m_GeoBottomRight[0],
                                            b.m_GeoBottomRight[1], b.m_GeoAnchor[0],  b.m_GeoAnchor[1]};
             };
             Edit e{read(), {}};
             // The top left corner and the anchor go to `to`, while 380, 190 stays on the map. Off
             // the map the whole call must be refused: storing just the good parts could leave a
             // half-changed block.
             b.SetGeometry(RECT{to.x, to.y, 380, 190}, to);
             e.after = read();
             return e;
         },
         {300, 150}},
        {"site placement",
         [](RobinsonRig& rig, POINT to) {
             CSiteObject s;
             s.m_pMapEngine = &rig.engine;
             s.m_dLongitude = 10.0;
             s.m_dLatitude = 20.0;
             s.m_dwFlags |= GOF_PLACING;
             Edit e{{s.m_dLongitude, s.m_dLatitude}, {}};
             s.OnLButtonDown(nullptr, MK_LBUTTON, to.x, to.y);
             e.after = {s.m_dLongitude, s.m_dLatitude};
             // One line for both passes: the site is still being placed exactly when its
             // coordinates did not change.
             EXPECT_EQ(static_cast<bool>(s.m_dwFlags & GOF_PLACING), e.after == e.before);
             return e;
         },
         {300, 150}},
        {"label box at the pole",
         [](RobinsonRig& rig, POINT to) {
             // This editor takes a longitude and latitude, so `to` just picks the latitude: y 4
             // gives 89.9 and y 100 gives 30.0. The large point size makes the box tall enough to
             // cross the pole at 89.9.
             CTextBlock b;
             b.m_pMapEngine = &rig.engine;
             b.m_nPointSize = 40;
             const double start[2] = {0.0, 0.0};
             b.SetGeoBox(start);
             Edit e{{b.m_GeoBox[0], b.m_GeoBox[1], b.m_GeoBox[2], b.m_GeoBox[3]}, {}};
             // Off the map the box would reach past the top of the world.
             const double at[2] = {0.0, to.y == kOffMap.y ? 89.9 : 30.0};
             b.SetGeoBox(at);
             e.after = {b.m_GeoBox[0], b.m_GeoBox[1], b.m_GeoBox[2], b.m_GeoBox[3]};
             return e;
         },
         {360, 100}},
    };
    RobinsonRig rig;
    // HUGE_VAL marks a point without a place. If the corner had one, the off-map runs would test
    // an ordinary step.
    ASSERT_EQ(rig.engine.ClientToGeoPoint(kOffMap).first, HUGE_VAL);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.editor);
        ASSERT_NE(rig.engine.ClientToGeoPoint(c.onMap).first, HUGE_VAL);
        const Edit off = c.run(rig, kOffMap);
        // The doubles are compared exactly, so a refused step may not even write back the same
        // place after rounding it to whole pixels.
        EXPECT_EQ(off.after, off.before);
        // Where doubles have infinity HUGE_VAL is infinite, so this catches the marker stored as a
        // coordinate, even if it was there before the step.
        for (double d : off.after)
            EXPECT_TRUE(std::isfinite(d));
        const Edit on = c.run(rig, c.onMap);
        EXPECT_NE(on.after, on.before);
        for (double d : on.after)
            EXPECT_TRUE(std::isfinite(d));
    }
}

// A whole-outline move refused off the map changes nothing: the document
// counts no change, the object stays as it was (not made the user's), no
// rectangle is drawn again, and the drag's feedback goes from the screen as
// it came. The same move on the map is a change.
TEST(OffMapEdits, ARefusedOutlineMoveIsNoChange)
{
    for (const bool onMap : {false, true}) {
        SCOPED_TRACE(onMap ? "on the map" : "off the map");
        RobinsonRig rig;
        rig.engine.m_bDesignMode = TRUE;
        PlacedRegion r(rig);
        // Starts with the user flag off and the transient flag on, the opposite of what an
        // accepted move leaves, so both can show a change.
        r.object.m_dwFlags = (r.object.m_dwFlags & ~static_cast<DWORD>(GOF_USER)) | GOF_TRANSIENT;
        // A copy, not a reference: it is still used after the press, when the outline may have
        // rebuilt its flat points.
        const FlatPoint on = r.outline->FlatPoints()[5];
        r.object.OnLButtonDown(&rig.dc, MK_LBUTTON, on.x, on.y);
        ASSERT_EQ(r.object.SelectedRegion(), r.outline);
        // The baselines are taken after the press, so what selecting the outline draws or marks
        // does not count as part of the move.
        rig.engine.m_DirtyRects.clear();
        const QImage before = rig.surface.copy();
        const uint64_t generation = rig.engine.Document().Generation();
        const std::vector<double> coordinates = Coordinates(r.object);

        const POINT to = onMap ? POINT{on.x + 20, on.y + 10} : kOffMap;
        // A first step on the map draws feedback in both passes, so the refused move has something
        // to remove from the screen.
        r.object.OnMouseMove(&rig.dc, MK_LBUTTON, on.x + 10, on.y + 5);
        r.object.OnMouseMove(&rig.dc, MK_LBUTTON, to.x, to.y);
        EXPECT_NE(rig.surface, before);  // the feedback shows
        r.object.OnLButtonUp(&rig.dc, 0, to.x, to.y);

        // These comparisons are true for "unchanged", so the same line asks for no change off the
        // map and for a change on it.
        EXPECT_EQ(Coordinates(r.object) == coordinates, !onMap);
        EXPECT_EQ(rig.engine.Document().Generation() == generation, !onMap);
        EXPECT_EQ(rig.engine.m_DirtyRects.empty(), !onMap);
        EXPECT_EQ((r.object.m_dwFlags & GOF_USER) == 0, !onMap);
        EXPECT_EQ((r.object.m_dwFlags & GOF_TRANSIENT) != 0, !onMap);
        EXPECT_EQ(r.outline->m_dwFlags & (RGF_CHANGED | RGF_DRAGGING), 0u);
        if (!onMap) {
            EXPECT_EQ(rig.surface, before);
        }
    }
}

