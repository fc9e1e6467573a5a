// Region outlines on their own (no engine: a pixel is a truncated degree):
// flattening, hit tests, the node commands, drags and the record.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mapengine/objects/CurveSteps.h"
#include "mapengine/objects/MapEngineMenu.h"
#include "mapengine/objects/GraphicObject.h"
#include "mapengine/objects/Region.h"
#include "platform/base/winmath.h"
#include "platform/ui/gdi/dc.h"
#include "platform/ui/messages.h"
#include "tests/support/ArchiveBytes.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Puts both controls on the anchor, so a line vertex has defined values to move, flatten and
// store; the flags stay at their default, which the record test below expects to be 0.
RegionVertex Line(double lon, double lat)
{
    RegionVertex v;
    v.longitude = lon;
    v.latitude = lat;
    v.inLongitude = v.outLongitude = lon;
    v.inLatitude = v.outLatitude = lat;
    return v;
}

// The outgoing control comes before the incoming one here, while the stored record has them the
// other way round. A segment is shaped by the outgoing control of its first vertex and the
// incoming control of the next, and the first vertex's flag says whether it is a curve.
RegionVertex Curve(double lon, double lat, double outLon, double outLat, double inLon, double inLat,
                   DWORD kind = RVF_CUSP)
{
    return RegionVertex::Curve(lon, lat, outLon, outLat, inLon, inLat, kind);
}

// A 100 x 40 square of lines with its corner at (50, 50).
CRegion Box()
{
    // Segment i runs from vertex i to the next, so segment 0 is the top side and segment 3 closes
    // the outline from (50, 90) back to (50, 50). The tests below name sides and corners by these
    // indices.
    CRegion r;
    r.AddVertex(Line(50, 50));
    r.AddVertex(Line(150, 50));
    r.AddVertex(Line(150, 90));
    r.AddVertex(Line(50, 90));
    return r;
}

// The cubic at t, in doubles.
std::pair<double, double> Cubic(const RegionVertex& a, const RegionVertex& b, double t)
{
    // The weights at t = 0.5 are 1/8, 3/8, 3/8 and 1/8. The vertex a gives its outgoing control
    // and b its incoming one; a's incoming control belongs to the segment before and plays no
    // part.
    const double u = 1 - t;
    const double x = u * u * u * a.longitude + 3 * u * u * t * a.outLongitude + 3 * u * t * t * b.inLongitude +
                     t * t * t * b.longitude;
    const double y = u * u * u * a.latitude + 3 * u * u * t * a.outLatitude + 3 * u * t * t * b.inLatitude +
                     t * t * t * b.latitude;
    return {x, y};
}

// Goes through WriteObject, so the bytes begin with the class tag, schema and name ahead of the
// region's own fields, just as ReadOwnedObject wants them.
std::vector<uint8_t> Store(CRegion& r)
{
    CArchive ar;
    ar.WriteObject(&r);
    return ar.GetBuffer();
}

POINT P(int x, int y) { return POINT{x, y}; }

}  // namespace

TEST(RegionGeometry, FlatteningGivesOnePointPerLineAndSixteenPerCurve)
{
    struct Case {
        std::vector<bool> curves;
        size_t points;
    };
    // Points are counted by the vertex that starts a segment: line, curve, line makes 1 + 16 + 1 =
    // 18. A lone curve vertex closes on itself and still gives its 16.
    const std::vector<Case> cases = {
        {{false, false, false, false}, 4},
        {{true, true, true, true}, 64},
        {{false, true, false}, 18},
        {{true}, 16},
        {{}, 0},
    };
    for (const Case& c : cases) {
        CRegion r;
        for (size_t i = 0; i < c.curves.size(); ++i) {
            const double x = 10.0 + 30.0 * static_cast<double>(i);
            r.AddVertex(c.curves[i] ? Curve(x, 10, x + 5, 0, x - 5, 20) : Line(x, 10));
        }
        r.FlattenOutline();
        const auto& pts = r.FlatPoints();
        ASSERT_EQ(pts.size(), c.points);
        int anchors = 0;
        for (const FlatPoint& p : pts) {
            anchors += (p.flags & FPF_ANCHOR) != 0;
            // The anchor flag and step 0 must agree both ways, so code may test either one to find
            // where a segment starts.
            EXPECT_EQ((p.flags & FPF_ANCHOR) != 0, p.step == 0);
        }
        EXPECT_EQ(anchors, static_cast<int>(c.curves.size()));
    }

    // Steps follow the cubic, truncated; the bounds take the controls.
    CRegion r;
    // The cubic here runs (0, 0), (0, 64), (64, 0), (64, 0), since a line vertex has its incoming
    // control on its anchor. At k = 8 that gives x = 24 + 8 = 32 and y = 24.
    r.AddVertex(Curve(0, 0, 0, 64, 64, 64));
    r.AddVertex(Line(64, 0));
    r.FlattenOutline();
    const auto& pts = r.FlatPoints();
    ASSERT_EQ(pts.size(), 17u);
    for (int k = 1; k < 16; ++k) {
        const auto expect = Cubic(r.Vertices()[0], r.Vertices()[1], k / 16.0);
        EXPECT_EQ(pts[static_cast<size_t>(k)].x, TruncToInt(expect.first)) << k;
        EXPECT_EQ(pts[static_cast<size_t>(k)].y, TruncToInt(expect.second)) << k;
        EXPECT_EQ(pts[static_cast<size_t>(k)].flags, FPF_CURVESTEP);
        EXPECT_EQ(pts[static_cast<size_t>(k)].step, k);
    }
    // The curve itself climbs no higher than 4/9 of 64, about 28, so the bottom of 64 can come
    // only from a control. The right and bottom edges are the largest coordinates themselves, not
    // one past them.
    EXPECT_TRUE(EqualRect(r.m_rcBounds, RECT{0, 0, 64, 64}));

    // A part of the outline, wrapping past the last vertex.
    CRegion box = Box();
    std::vector<FlatPoint> part;
    // Both end segments are included: starting at 3 and ending at 0 yields the points of segments
    // 3 and 0, one each because both are lines.
    box.FlattenSegments(part, 3, 0, false);
    ASSERT_EQ(part.size(), 2u);
    EXPECT_EQ(part[0].vertex, 3);
    EXPECT_EQ(part[1].vertex, 0);
    EXPECT_EQ(box.NextVertex(3), 0);
    EXPECT_EQ(box.PrevVertex(0), 3);
}

// The flat points, made only when first asked for, are those of the last
// flattening: a vertex moved or restyled since shows only after the next.
TEST(RegionGeometry, FlatPointsAreThoseOfTheLastFlattening)
{
    CRegion r;
    r.AddVertex(Curve(0, 0, 0, 64, 64, 64));
    r.AddVertex(Line(64, 0));
    r.FlattenOutline();
    // The copy is asked for its points while its vertices are still as they were flattened, so it
    // serves as the reference for the regions that are edited first and asked later.
    CRegion eager = r;
    const std::vector<FlatPoint> before = eager.FlatPoints();
    r.EditVertices()[0].longitude = 32;
    r.EditVertices()[1].colour = RGB(255, 0, 0);
    // A later change of the same flattening leaves them as they were too,
    // a vertex added included.
    CRegion twice = r;
    // This region was copied after the edits above and has not been asked for points yet, so it
    // now carries two rounds of changes on top of one flattening.
    twice.EditVertices()[1].colour = RGB(0, 255, 0);
    twice.AddVertex(Line(10, 10));
    ASSERT_EQ(twice.FlatPoints().size(), before.size());
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(twice.FlatPoints()[i].colour, before[i].colour) << i;
    // The first request on r itself comes only here, after its edits. Points built from the
    // current vertices would give 32 for the first x and red for the last colour.
    ASSERT_EQ(r.FlatPoints().size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(r.FlatPoints()[i].x, before[i].x) << i;
        EXPECT_EQ(r.FlatPoints()[i].colour, before[i].colour) << i;
    }
    // The stamp tells a holder of derived data whether the flattening has changed: it must differ
    // after an edit is flattened, and stay the same when flattening finds nothing new.
    const uint64_t stamp = r.FlatStamp();
    r.FlattenOutline();
    EXPECT_NE(r.FlatStamp(), stamp);
    EXPECT_EQ(r.FlatPoints()[0].x, 32);
    // The last flat point is the single point of vertex 1, a line, so it shows that vertex's
    // colour.
    EXPECT_EQ(r.FlatPoints().back().colour, RGB(255, 0, 0));
    // Flattened again unchanged, the flattening holds.
    const uint64_t again = r.FlatStamp();
    r.FlattenOutline();
    EXPECT_EQ(r.FlatStamp(), again);
}

TEST(RegionGeometry, SegmentHitsWithinOnePixel)
{
    struct Case {
        POINT a, b, p;
        bool hit;
    };
    // Two conditions meet here: a box one pixel larger than the segment, with right and bottom
    // edges excluded, and the distance to the line. For (0, 0) to (10, 10), the point (5, 6) lies
    // about 0.71 away and hits, while (3, 6) is inside the box but about 2.12 away. For the point
    // at (4, 4), (5, 5) misses at about 1.41.
    const std::vector<Case> cases = {
        {P(0, 0), P(10, 0), P(5, 0), true},
        {P(0, 0), P(10, 0), P(5, 1), true},
        {P(0, 0), P(10, 0), P(5, -1), true},
        {P(0, 0), P(10, 0), P(5, 2), false},
        {P(0, 0), P(10, 0), P(-1, 0), true},   // the box reaches one before
        {P(0, 0), P(10, 0), P(11, 0), true},   // and one past
        {P(0, 0), P(10, 0), P(12, 0), false},  // its right edge is excluded
        {P(0, 0), P(10, 10), P(5, 6), true},
        {P(0, 0), P(10, 10), P(3, 6), false},
        // A step of no length is a point, and the distance is to it.
        {P(4, 4), P(4, 4), P(4, 5), true},
        {P(4, 4), P(4, 4), P(5, 5), false},
        {P(4, 4), P(4, 4), P(4, 4), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CRegion::HitSegment(c.a, c.b, c.p), c.hit) << c.p.x << "," << c.p.y;
}

TEST(RegionGeometry, HitTestFindsControlsThenAnchorsThenSegments)
{
    CRegion r;
    r.AddVertex(Curve(20, 20, 40, 0, 0, 40, RVF_SMOOTH));
    r.AddVertex(Curve(80, 20, 100, 40, 60, 0));
    r.AddVertex(Line(50, 80));
    // A segment hit reports the vertex that starts the segment. A miss reports vertex -1 but
    // leaves the selection alone, so the reported vertex and the selected one can differ.
    struct Case {
        int selected;
        POINT at;
        int tolerance;
        int kind;
        int vertex;
        int selectedAfter;
    };
    r.FlattenOutline();
    // Step 3 of the first curve is t = 3/16, which truncates to (31, 10). That is well over 3
    // pixels from the anchor at (20, 20), so the vertex cannot claim the hit first.
    const FlatPoint& onCurve = r.FlatPoints()[3];
    const std::vector<Case> cases = {
        {-1, P(22, 21), 3, RGN_HIT_VERTEX, 0, 0},
        {-1, P(onCurve.x, onCurve.y), 3, RGN_HIT_SEGMENT, 0, 0},
        {-1, P(20, 20), 0, RGN_HIT_VERTEX, 0, 0},
        {-1, P(40, 0), 3, RGN_HIT_NONE, -1, -1},     // controls only count when selected
        {0, P(41, 1), 3, RGN_HIT_OUTCONTROL, 0, 0},
        {1, P(60, 2), 3, RGN_HIT_INCONTROL, 1, 1},
        {1, P(41, 1), 3, RGN_HIT_OUTCONTROL, 0, 0},  // the previous curve's control selects it
        {0, P(62, 0), 3, RGN_HIT_INCONTROL, 1, 1},   // the next vertex's control selects it
        {1, P(100, 40), 3, RGN_HIT_OUTCONTROL, 1, 1},
        {0, P(35, 50), 3, RGN_HIT_SEGMENT, 2, 2},    // on the line from (50, 80) to (20, 20)
        {2, P(200, 200), 3, RGN_HIT_NONE, -1, 2},    // a miss keeps the selection
    };
    for (const Case& c : cases) {
        // The selection is set afresh for each case because HitTest both reads it, to decide which
        // controls count, and changes it on a hit.
        r.m_nSelectedVertex = c.selected;
        const RegionHit hit = r.HitTest(c.at.x, c.at.y, c.tolerance);
        EXPECT_EQ(hit.kind, c.kind) << c.at.x << "," << c.at.y;
        EXPECT_EQ(hit.vertex, c.vertex) << c.at.x << "," << c.at.y;
        EXPECT_EQ(r.m_nSelectedVertex, c.selectedAfter) << c.at.x << "," << c.at.y;
        // The result is also kept in the region, and a miss overwrites the earlier hit there.
        EXPECT_EQ(r.m_nHitKind, c.kind);
        EXPECT_EQ(r.m_nHitVertex, c.vertex);
    }
}

TEST(RegionGeometry, InsertPointSplitsCurvesExactlyAndPlacesItOnLines)
{
    // On a curve at step 8: the halves together are the old curve.
    CRegion r;
    r.AddVertex(Curve(0, 0, 0, 160, 160, 160));
    r.AddVertex(Line(160, 0));
    r.FlattenOutline();
    // These are copies, not references: the command inserts into the vertex list and rewrites the
    // controls on both sides, and the old curve is needed for the comparison.
    const RegionVertex a = r.Vertices()[0];
    const RegionVertex b = r.Vertices()[1];
    // Between flattened points 8 and 9, clear of the segment before.
    const FlatPoint& p8 = r.FlatPoints()[8];
    const FlatPoint& p9 = r.FlatPoints()[9];
    // With p8 at (80, 60) and p9 at (94, 51), the click lands on (87, 55). It chooses the step
    // only; the curve is split at that step's parameter, 8/16, so the new vertex sits at (80, 60)
    // and not under the click.
    const POINT click{(p8.x + p9.x) / 2, (p8.y + p9.y) / 2};
    ASSERT_EQ(r.HitTestStep(click.x, click.y), 8);
    ASSERT_TRUE(r.OnCommand(ID_REGION_INSERT_POINT, &click));
    ASSERT_EQ(r.GetVertexCount(), 3);
    const RegionVertex& added = r.Vertices()[1];
    const auto half = Cubic(a, b, 0.5);
    EXPECT_DOUBLE_EQ(added.longitude, half.first);
    EXPECT_DOUBLE_EQ(added.latitude, half.second);
    EXPECT_TRUE(added.IsCurve());
    for (double t : {0.1, 0.3, 0.5, 0.7, 0.9}) {
        const auto old = Cubic(a, b, t);
        // Each half has its own parameter from 0 to 1: t = 0.3 on the old curve is 0.6 on the
        // first half, and t = 0.7 is 0.4 on the second.
        const auto now = t <= 0.5 ? Cubic(r.Vertices()[0], added, t * 2) : Cubic(added, r.Vertices()[2], t * 2 - 1);
        EXPECT_NEAR(now.first, old.first, 1e-9) << t;
        EXPECT_NEAR(now.second, old.second, 1e-9) << t;
    }

    // On a line: at the click, straight on both sides, its controls at its
    // anchor.
    CRegion box = Box();
    // The box has not been flattened by the test, so the command has to find the segment without
    // relying on the caller for that.
    const POINT onTop{100, 50};
    ASSERT_TRUE(box.OnCommand(ID_REGION_INSERT_POINT, &onTop));
    ASSERT_EQ(box.GetVertexCount(), 5);
    const RegionVertex& v = box.Vertices()[1];
    EXPECT_DOUBLE_EQ(v.longitude, 100);
    EXPECT_DOUBLE_EQ(v.latitude, 50);
    EXPECT_FALSE(v.IsCurve());
    EXPECT_FALSE(box.Vertices()[0].IsCurve());
    EXPECT_DOUBLE_EQ(v.inLongitude, 100);
    EXPECT_DOUBLE_EQ(v.outLatitude, 50);

    // Only a segment takes the command.
    const POINT onCorner{150, 50};
    // A corner lies on two segments as well, but the vertex hit comes first, so the command is
    // turned down there.
    EXPECT_FALSE(box.OnCommand(ID_REGION_INSERT_POINT, &onCorner));
    const POINT nowhere{0, 170};
    EXPECT_FALSE(box.OnCommand(ID_REGION_INSERT_POINT, &nowhere));
    EXPECT_EQ(box.GetVertexCount(), 5);
}

TEST(RegionGeometry, ToCurveLooksTheSameAndToLineStraightensAgain)
{
    CRegion r = Box();
    r.FlattenOutline();
    const POINT onTop{100, 50};
    // An identifier the region does not know returns false even when the point lies on the
    // outline, which lets a caller tell that nothing was done.
    EXPECT_FALSE(r.OnCommand(ID_REGION_TO_LINE + 1000, &onTop));
    ASSERT_TRUE(r.OnCommand(ID_REGION_TO_CURVE, &onTop));
    const RegionVertex& s = r.Vertices()[0];
    EXPECT_EQ(s.flags & (RVF_CURVE | RVF_NODEKINDS), RVF_CURVE | RVF_CUSP);
    // The controls go to the thirds of the side, 83.33 and 116.67. A cubic with its controls there
    // runs along the straight line at even speed, so the shape does not change.
    EXPECT_NEAR(s.outLongitude, 50 + 100.0 / 3, 1e-12);
    EXPECT_NEAR(r.Vertices()[1].inLongitude, 150 - 100.0 / 3, 1e-12);
    r.FlattenOutline();
    // One side is now a curve and three are still lines: 16 + 3 = 19.
    ASSERT_EQ(r.FlatPoints().size(), 19u);
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(r.FlatPoints()[static_cast<size_t>(k)].y, 50) << k;
    // A curve already is not made one again.
    EXPECT_FALSE(r.OnCommand(ID_REGION_TO_CURVE, &onTop));
    ASSERT_TRUE(r.OnCommand(ID_REGION_TO_LINE, &onTop));
    EXPECT_FALSE(r.Vertices()[0].IsCurve());
    // No flattening is called for after the command, and flat points are those of the last one, so
    // ID_REGION_TO_LINE must have flattened the outline itself.
    EXPECT_EQ(r.FlatPoints().size(), 4u);
}

TEST(RegionGeometry, SmoothAndSymmetricalTurnTheControlsApart)
{
    // The controls turn to lie across the bisector of their angles, the
    // one that came first (by angle) to its left; Smooth keeps each length,
    // Symmetrical gives both their mean.
    struct Case {
        UINT command;
        DWORD kind;
        double inX, inY, outX, outY;  // the controls' offsets from the anchor
        double inAngle, outAngle;
        double inLength, outLength;
    };
    // In the first row the angles are 0 and 90 degrees, so the bisector is at 45; a quarter turn
    // either way gives -45 for the incoming control and 135 for the outgoing. Lengths 10 and 20
    // stay under Smooth and both become 15 under Symmetrical.
    const std::vector<Case> cases = {
        // Incoming at 0 degrees and the shorter, outgoing at 90 degrees.
        {ID_REGION_SMOOTH, RVF_SMOOTH, 10, 0, 0, 20, -kPi / 4, 3 * kPi / 4, 10, 20},
        {ID_REGION_SYMMETRICAL, RVF_SYMMETRICAL, 10, 0, 0, 20, -kPi / 4, 3 * kPi / 4, 15, 15},
        // The incoming the longer.
        {ID_REGION_SMOOTH, RVF_SMOOTH, 30, 0, 0, 10, -kPi / 4, 3 * kPi / 4, 30, 10},
        {ID_REGION_SYMMETRICAL, RVF_SYMMETRICAL, 30, 0, 0, 10, -kPi / 4, 3 * kPi / 4, 20, 20},
        // Incoming at 90 degrees, outgoing at 0: they turn the other way.
        {ID_REGION_SMOOTH, RVF_SMOOTH, 0, 30, 10, 0, 3 * kPi / 4, -kPi / 4, 30, 10},
        {ID_REGION_SYMMETRICAL, RVF_SYMMETRICAL, 0, 30, 10, 0, 3 * kPi / 4, -kPi / 4, 20, 20},
        {ID_REGION_SMOOTH, RVF_SMOOTH, 0, 10, 20, 0, 3 * kPi / 4, -kPi / 4, 10, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.command << " in " << c.inX << "," << c.inY);
        CRegion r;
        // All three vertices are curves, so the anchor has a curve on either side and both of its
        // controls are in use.
        r.AddVertex(Curve(50, 50, 50 + c.outX, 50 + c.outY, 50 + c.inX, 50 + c.inY));
        r.AddVertex(Curve(120, 50, 130, 50, 110, 50));
        r.AddVertex(Curve(90, 110, 80, 110, 100, 110));
        const POINT anchor{50, 50};
        ASSERT_TRUE(r.OnCommand(c.command, &anchor));
        const RegionVertex& v = r.Vertices()[0];
        EXPECT_EQ(v.flags & RVF_NODEKINDS, c.kind);
        const double inX = v.inLongitude - 50, inY = v.inLatitude - 50;
        const double outX = v.outLongitude - 50, outY = v.outLatitude - 50;
        EXPECT_NEAR(std::atan2(inY, inX), c.inAngle, 1e-12);
        EXPECT_NEAR(std::atan2(outY, outX), c.outAngle, 1e-12);
        EXPECT_NEAR(std::hypot(inX, inY), c.inLength, 1e-12);
        EXPECT_NEAR(std::hypot(outX, outY), c.outLength, 1e-12);
        // The anchor has not moved while its controls turned, so the same click still finds it.
        // The cusp command is checked for the node kind alone.
        ASSERT_TRUE(r.OnCommand(ID_REGION_CUSP, &anchor));
        EXPECT_EQ(r.Vertices()[0].flags & RVF_NODEKINDS, RVF_CUSP);
    }
}

TEST(RegionGeometry, DeletePointKeepsTwoVertices)
{
    CRegion r = Box();
    // The selected vertex is the one about to go. The index must be cleared with it, or 2 would
    // come to mean the next corner, (50, 90).
    r.m_nSelectedVertex = 2;
    const POINT corner{150, 90};
    ASSERT_TRUE(r.OnCommand(ID_REGION_DELETE_POINT, &corner));
    EXPECT_EQ(r.GetVertexCount(), 3);
    EXPECT_EQ(r.m_nSelectedVertex, -1);
    const POINT first{50, 50};
    ASSERT_TRUE(r.OnCommand(ID_REGION_DELETE_POINT, &first));
    ASSERT_EQ(r.GetVertexCount(), 2);
    // Two are the least: the command does nothing now, and the outline
    // still flattens, draws and hits.
    for (POINT at : {POINT{150, 50}, POINT{50, 90}})
        EXPECT_FALSE(r.OnCommand(ID_REGION_DELETE_POINT, &at));
    EXPECT_EQ(r.GetVertexCount(), 2);
    r.FlattenOutline();
    EXPECT_EQ(r.FlatPoints().size(), 2u);
    // What is left runs from (150, 50) to (50, 90) and back, and (100, 70) is the middle of it.
    EXPECT_EQ(r.HitTest(100, 70, 3).kind, RGN_HIT_SEGMENT);
    // Without a click nothing happens at all.
    EXPECT_FALSE(r.OnCommand(ID_REGION_CUSP, nullptr));
}

TEST(RegionGeometry, AnEmptyOutlineIsHarmless)
{
    CRegion r;
    r.FlattenOutline();
    EXPECT_TRUE(r.FlatPoints().empty());
    EXPECT_EQ(r.HitTest(0, 0, 3).kind, RGN_HIT_NONE);
    EXPECT_EQ(r.HitTestStep(0, 0), -1);
    RegionPath path;
    r.AddPath(path, 0, 0);
    EXPECT_TRUE(path.Empty());
    QImage image(20, 20, QImage::Format_RGB32);
    image.fill(0xFFFFFFFFu);
    CDC dc(&image);
    r.DrawOutline(&dc, 0, 0);
    r.DrawHandles(&dc, 3, 0);
    // A whole press, move and release must pass without a vertex to take hold of, and without
    // leaving drag feedback where the press fell.
    r.OnLButtonDown(&dc, 0, 1, 1);
    r.OnMouseMove(&dc, 0, 5, 5);
    r.OnLButtonUp(&dc, 0, 5, 5);
    const POINT at{1, 1};
    EXPECT_FALSE(r.OnCommand(ID_REGION_INSERT_POINT, &at));
    EXPECT_EQ(image.pixel(1, 1), 0xFFFFFFFFu);
}

TEST(RegionGeometry, DraggingMovesVerticesControlsAndWholeOutlines)
{
    QImage image(300, 200, QImage::Format_RGB32);
    // On black, whatever the XOR feedback leaves behind shows as a pixel that is not zero, which
    // is what the count further down relies on.
    image.fill(0xFF000000u);
    CDC dc(&image);

    // A segment drag by (10, 5) moves every vertex and control with it.
    CRegion r;
    r.AddVertex(Curve(50, 50, 80, 40, 40, 80));
    r.AddVertex(Curve(150, 50, 160, 80, 120, 40));
    r.AddVertex(Line(100, 120));
    const std::vector<RegionVertex> before = r.Vertices();
    r.FlattenOutline();
    const POINT on{r.FlatPoints()[5].x, r.FlatPoints()[5].y};
    r.OnLButtonDown(&dc, MK_LBUTTON, on.x, on.y);
    ASSERT_TRUE(r.m_dwFlags & RGF_DRAGGING);
    r.OnMouseMove(&dc, MK_LBUTTON, on.x + 4, on.y + 2);
    // Offsets are taken from the press, not from the last move: the two moves end at (10, 5), not
    // at the sum (14, 7).
    r.OnMouseMove(&dc, MK_LBUTTON, on.x + 10, on.y + 5);
    EXPECT_EQ(r.Vertices()[0].longitude, before[0].longitude);  // not until the release
    r.OnLButtonUp(&dc, 0, on.x + 10, on.y + 5);
    EXPECT_FALSE(r.m_dwFlags & RGF_DRAGGING);
    EXPECT_TRUE(r.m_dwFlags & RGF_CHANGED);
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_DOUBLE_EQ(r.Vertices()[i].longitude, before[i].longitude + 10) << i;
        EXPECT_DOUBLE_EQ(r.Vertices()[i].latitude, before[i].latitude + 5) << i;
        // The third vertex starts a line, so its outgoing control shapes no segment and is left
        // out.
        if (i < 2) {
            EXPECT_DOUBLE_EQ(r.Vertices()[i].outLongitude, before[i].outLongitude + 10) << i;
            EXPECT_DOUBLE_EQ(r.Vertices()[i].outLatitude, before[i].outLatitude + 5) << i;
        }
    }
    EXPECT_DOUBLE_EQ(r.Vertices()[1].inLongitude, before[1].inLongitude + 10);
    // The feedback was drawn by XOR and taken away step by step: only the
    // last one is left on the image.
    int lit = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x)
            lit += (image.pixel(x, y) & 0xFFFFFFu) != 0;
    EXPECT_GT(lit, 0);

    // A press and release in place, or a drag back to the start, change
    // nothing.
    const std::vector<RegionVertex> moved = r.Vertices();
    r.FlattenOutline();
    const POINT again{r.FlatPoints()[5].x, r.FlatPoints()[5].y};
    // The changed flag is still set from the first drag and has to be cleared, or the next check
    // could not tell whether this press set it.
    r.m_dwFlags = 0;
    r.OnLButtonDown(&dc, MK_LBUTTON, again.x, again.y);
    r.OnLButtonUp(&dc, 0, again.x, again.y);
    EXPECT_FALSE(r.m_dwFlags & RGF_CHANGED);
    r.OnLButtonDown(&dc, MK_LBUTTON, again.x, again.y);
    r.OnMouseMove(&dc, MK_LBUTTON, again.x + 7, again.y);
    r.OnMouseMove(&dc, MK_LBUTTON, again.x, again.y);
    r.OnLButtonUp(&dc, 0, again.x, again.y);
    // Exact equality is meant here: a drag that ends where it began must leave the very same
    // doubles.
    for (size_t i = 0; i < moved.size(); ++i) {
        EXPECT_EQ(r.Vertices()[i].longitude, moved[i].longitude) << i;
        EXPECT_EQ(r.Vertices()[i].outLatitude, moved[i].outLatitude) << i;
    }

    // Dragging a vertex carries its controls along.
    CRegion v;
    v.AddVertex(Curve(50, 50, 60, 40, 40, 60));
    v.AddVertex(Curve(150, 50, 160, 60, 140, 40));
    v.AddVertex(Curve(100, 120, 90, 120, 110, 120));
    // The press falls on the anchor of vertex 1 and the drag is by (20, 10), so the incoming
    // longitude goes from 140 to 160 and the outgoing latitude from 60 to 70.
    v.OnLButtonDown(&dc, MK_LBUTTON, 150, 50);
    v.OnMouseMove(&dc, MK_LBUTTON, 170, 60);
    v.OnLButtonUp(&dc, 0, 170, 60);
    EXPECT_DOUBLE_EQ(v.Vertices()[1].longitude, 170);
    EXPECT_DOUBLE_EQ(v.Vertices()[1].inLongitude, 160);
    EXPECT_DOUBLE_EQ(v.Vertices()[1].outLatitude, 70);
}

TEST(RegionGeometry, DraggingAControlMovesTheOppositeByTheNodeKind)
{
    QImage image(300, 200, QImage::Format_RGB32);
    image.fill(0xFF000000u);
    CDC dc(&image);
    struct Case {
        DWORD kind;
        double oppLon, oppLat;  // the incoming control after the drag
    };
    // The outgoing control ends at offset (20, -20). Symmetrical mirrors that to (-20, 20). Smooth
    // takes the opposite direction but keeps the incoming length of 20, so it moves about 14.14
    // along both axes. Cusp leaves the incoming control where it was.
    const std::vector<Case> cases = {
        {RVF_SYMMETRICAL, 80, 120},  // its mirror through the anchor
        {RVF_SMOOTH, 100 - 20 / std::sqrt(2.0), 100 + 20 / std::sqrt(2.0)},
        {RVF_CUSP, 80, 100},
    };
    for (const Case& c : cases) {
        CRegion r;
        r.AddVertex(Curve(100, 100, 120, 100, 80, 100, c.kind));
        r.AddVertex(Curve(200, 100, 200, 150, 200, 50));
        r.AddVertex(Curve(150, 180, 170, 180, 130, 180));
        // Controls are found only around the selected vertex; without this the press at (120, 100)
        // would not take hold of the control.
        r.m_nSelectedVertex = 0;
        r.OnLButtonDown(&dc, MK_LBUTTON, 120, 100);  // its outgoing control
        r.OnMouseMove(&dc, MK_LBUTTON, 120, 80);
        r.OnLButtonUp(&dc, 0, 120, 80);
        const RegionVertex& v = r.Vertices()[0];
        EXPECT_DOUBLE_EQ(v.outLongitude, 120);
        EXPECT_DOUBLE_EQ(v.outLatitude, 80);
        EXPECT_NEAR(v.inLongitude, c.oppLon, 1e-9) << c.kind;
        EXPECT_NEAR(v.inLatitude, c.oppLat, 1e-9) << c.kind;
        EXPECT_DOUBLE_EQ(v.longitude, 100);
    }
}

TEST(RegionGeometry, OutOfRangeLineStylesAndWidthsDrawSolidAndBounded)
{
    for (int style : {-5, 2, 99}) {
        QImage image(40, 20, QImage::Format_RGB32);
        image.fill(0xFFFFFFFFu);
        CDC dc(&image);
        CRegion r;
        r.AddVertex(Line(2, 10));
        r.AddVertex(Line(30, 10));
        // The third vertex lies below row 10, so the two solid sides that meet there do not run
        // along the dashed one and fill its gaps.
        r.AddVertex(Line(16, 18));
        r.EditVertices()[0].lineStyle = style;
        r.DrawOutline(&dc, 0, 0);
        int drawn = 0;
        // Columns 4 to 28 are 25 pixels, a little inside both ends, where the slanting sides come
        // back to the row.
        for (int x = 4; x < 29; ++x)
            drawn += (image.pixel(x, 10) & 0xFFFFFFu) == 0;
        if (style == 2)
            EXPECT_LT(drawn, 20);  // a real dash pattern leaves gaps
        else
            EXPECT_EQ(drawn, 25) << style;
    }
    // A width from a file is kept within what the Line page offers.
    QImage image(100, 100, QImage::Format_RGB32);
    image.fill(0xFFFFFFFFu);
    CDC dc(&image);
    CRegion wide;
    wide.AddVertex(Line(10, 50));
    wide.AddVertex(Line(90, 50));
    wide.EditVertices()[0].width = 1 << 30;
    wide.DrawOutline(&dc, 0, 0);
    EXPECT_EQ(image.pixel(50, 50) & 0xFFFFFFu, 0u);
    // A line centred on row 50 reaches about half its width downwards, so a row the full greatest
    // width below stays white only if the stored width was cut down.
    EXPECT_EQ(image.pixel(50, 50 + kMaxRegionLineWidth) & 0xFFFFFFu, 0xFFFFFFu);
}

TEST(RegionGeometry, FarOutlinesDrawOnlyWhatShows)
{
    // A dashed segment across hundreds of millions of pixels is drawn only
    // where it shows.
    QImage image(50, 50, QImage::Format_RGB32);
    image.fill(0xFFFFFFFFu);
    CDC dc(&image);
    CRegion r;
    r.AddVertex(Line(-2.0e8, 25));
    r.AddVertex(Line(2.0e8, 25));
    // With two vertices the outline runs out and back over the same row, so both segments need the
    // dashed style; a solid one would cover the gaps.
    r.EditVertices()[0].lineStyle = 5;
    r.EditVertices()[1].lineStyle = 5;
    r.DrawOutline(&dc, 0, 0);
    int drawn = 0;
    for (int x = 0; x < 50; ++x)
        drawn += (image.pixel(x, 25) & 0xFFFFFFu) == 0;
    EXPECT_GT(drawn, 10);
    EXPECT_LT(drawn, 50);
}

TEST(RegionGeometry, RecordReadsBackExactly)
{
    CRegion r;
    r.AddVertex(Curve(-12.5, 40.25, -10, 41, -13, 39, RVF_SMOOTH));
    r.AddVertex(Line(3.75, -8.5));
    r.EditVertices()[1].colour = RGB(1, 2, 3);
    r.EditVertices()[1].lineStyle = 6;
    r.EditVertices()[1].width = 4;
    // These bounds do not fit the vertices on purpose: reading them back unchanged shows that they
    // come from the record and are not worked out again.
    r.m_rcBounds = RECT{-3, 4, 500, 600};
    r.m_dwFlags = RGF_CHANGED;
    const std::vector<uint8_t> bytes = Store(r);
    CArchive in(bytes.data(), bytes.size());
    auto back = ReadOwnedObject<CRegion>(in, RUNTIME_CLASS(CRegion));
    ASSERT_TRUE(back);
    EXPECT_EQ(in.Remaining(), 0u);
    // Writing the object again and comparing bytes covers the fields that are not checked one by
    // one below.
    EXPECT_EQ(Store(*back), bytes);
    ASSERT_EQ(back->GetVertexCount(), 2);
    EXPECT_EQ(back->Vertices()[0].flags, RVF_CURVE | RVF_SMOOTH);
    EXPECT_EQ(back->Vertices()[0].inLatitude, 39);
    EXPECT_EQ(back->Vertices()[1].lineStyle, 6);
    EXPECT_TRUE(EqualRect(back->m_rcBounds, RECT{-3, 4, 500, 600}));

    // The record itself: bounds, flags, count, then 64 bytes a vertex.
    ArchiveBytes expect;
    // A class met for the first time in an archive is written as the tag 0xFFFF, its schema, the
    // length of its name and the name, here 1 and 7 letters.
    expect.u16(0xFFFF).u16(1).u16(7).raw("CRegion");
    expect.i32(-3).i32(4).i32(500).i32(600).u32(RGF_CHANGED).i32(2);
    // A vertex is stored as longitude, latitude, colour, line style, width and flags, then the
    // incoming control and the outgoing one: 16 + 16 + 32 = 64 bytes.
    expect.f64(-12.5).f64(40.25).u32(0).i32(0).i32(1).u32(RVF_CURVE | RVF_SMOOTH).f64(-13).f64(39).f64(-10).f64(41);
    expect.f64(3.75).f64(-8.5).u32(RGB(1, 2, 3)).i32(6).i32(4).u32(0).f64(3.75).f64(-8.5).f64(3.75).f64(-8.5);
    EXPECT_EQ(bytes, expect.bytes());
}

TEST(RegionGeometry, HostileRecordsAreRefused)
{
    // The count is the last field of the header, so vertex bytes can be added straight after it.
    auto header = [](int32_t count) {
        ArchiveBytes b;
        b.u16(0xFFFF).u16(1).u16(7).raw("CRegion");
        b.i32(0).i32(0).i32(10).i32(10).u32(0).i32(count);
        return b;
    };
    // Eight zero values of 8 bytes make exactly one vertex of 64.
    ArchiveBytes oneVertex = header(1);
    for (int i = 0; i < 8; ++i)
        oneVertex.u64(0);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int cause;
    };
    ArchiveBytes truncated = header(1);
    truncated.f64(1).f64(2);
    ArchiveBytes schema;
    // The record stops after the class name, so the schema must be refused before the region's own
    // fields are read; otherwise the cause would be the end of the data.
    schema.u16(0xFFFF).u16(2).u16(7).raw("CRegion");
    // Two vertices need 128 bytes and 100 are there. A count of 1000000 would need 64000000, and
    // must fail as missing data and not by first making room for them.
    const std::vector<Case> cases = {
        {"negative count", header(-1).bytes(), CArchiveException::genericException},
        {"count beyond the bytes", header(1000000).bytes(), CArchiveException::endOfFile},
        {"count of 64-byte vertices", header(2).raw(std::vector<uint8_t>(100, 0)).bytes(),
         CArchiveException::endOfFile},
        {"truncated vertex", truncated.bytes(), CArchiveException::endOfFile},
        {"unknown schema", schema.bytes(), CArchiveException::badSchema},
    };
    for (const Case& c : cases) {
        CArchive in(c.bytes.data(), c.bytes.size());
        try {
            ReadOwnedObject<CRegion>(in, RUNTIME_CLASS(CRegion));
            // Reached only when the read did not throw, which is itself the failure.
            ADD_FAILURE() << c.what;
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, c.cause) << c.what;
        }
    }
    // The same header with a whole vertex behind it must load, which shows that the refusals above
    // come from the fault put into each record and not from the header.
    CArchive in(oneVertex.data(), oneVertex.size());
    auto ok = ReadOwnedObject<CRegion>(in, RUNTIME_CLASS(CRegion));
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->GetVertexCount(), 1);
}

// The curve's steps worked out side by side in doubles are those of the
// walk in integers: small curves as a map's regions have, long ones, and
// ends at the limits of 32 bits, where any rounding would show.
TEST(RegionCurveSteps, TheWalkInLanesGivesTheIntegerWalksSteps)
{
    struct Case {
        const char* what;
        POINT p[4];
    };
    std::vector<Case> cases = {
        {"a point", {{5, 5}, {5, 5}, {5, 5}, {5, 5}}},
        {"short and bent", {{10, 10}, {13, 8}, {15, 14}, {11, 16}}},
        {"negative", {{-7, -3}, {-20, 9}, {4, -15}, {-1, -1}}},
        {"the limits", {{INT32_MIN, INT32_MAX}, {INT32_MAX, INT32_MIN}, {INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MAX}}},
        {"a loop at the limits", {{INT32_MAX, 0}, {INT32_MIN, INT32_MAX}, {INT32_MIN, INT32_MIN}, {INT32_MAX, 1}}},
    };
    // A fixed start and unsigned arithmetic that wraps give the same scattered curves on each run,
    // so a failing case can be repeated.
    uint32_t state = 5;
    auto next = [&state](int64_t lo, int64_t hi) {
        state = state * 1664525u + 1013904223u;
        const uint64_t wide = (uint64_t{state} << 32) ^ (state * 2654435761u);
        // Both ends are included. The arithmetic is in 64 bits because the span from INT32_MIN to
        // INT32_MAX holds 2^32 values, one more than 32 bits can count.
        return static_cast<LONG>(lo + static_cast<int64_t>(wide % static_cast<uint64_t>(hi - lo + 1)));
    };
    for (int k = 0; k < 200; ++k) {
        // The sizes take turns: within about 40, within about 300000, and the whole 32-bit range,
        // where -reach - 1 is exactly INT32_MIN.
        const int64_t reach = k % 3 == 0 ? 40 : k % 3 == 1 ? 300000 : INT32_MAX;
        Case c{"scattered", {}};
        for (POINT& p : c.p)
            p = POINT{next(-reach - 1, reach), next(-reach - 1, reach)};
        cases.push_back(c);
    }
    for (const Case& c : cases) {
        std::vector<POINT> lanes, integers;
        curve_steps::Walk(c.p[0], c.p[1], c.p[2], c.p[3], [&](int x, int y, int s) {
            // Steps must arrive in order and numbered from 1, because the number is checked
            // against how many came before.
            EXPECT_EQ(s, static_cast<int>(lanes.size()) + 1);
            lanes.push_back(POINT{x, y});
        });
        curve_steps::WalkInIntegers(c.p[0], c.p[1], c.p[2], c.p[3],
                                    [&](int x, int y, int) { integers.push_back(POINT{x, y}); });
        // Neither end of the curve is passed to the callback, so there is one point fewer than
        // there are steps.
        ASSERT_EQ(lanes.size(), size_t{curve_steps::kSteps - 1}) << c.what;
        for (size_t i = 0; i < lanes.size(); ++i) {
            EXPECT_EQ(lanes[i].x, integers[i].x) << c.what << " step " << i + 1;
            EXPECT_EQ(lanes[i].y, integers[i].y) << c.what << " step " << i + 1;
        }
    }
}
