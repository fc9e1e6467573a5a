// Curved arrows: the outline along the curve, head fitting, the gradient
// and its transparent ends, growth, hit tests, the record with its two
// schemas (hostile ones too) and a document round trip.
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "mapengine/draw/GOUtility.h"
#include "mapengine/objects/BezierArrow.h"
#include "platform/ui/messages.h"
#include "tests/mapengine/ObjectRecordRig.h"

namespace {

constexpr QRgb kBluePx = 0x0000FFu;  // the rig's background
// The constants come in pairs because the byte orders differ: a COLORREF keeps red in its lowest
// byte and a QRgb keeps it in bits 16 to 23. RGB(255, 0, 0) is 0x0000FF as a COLORREF but reads
// back from the surface as 0xFF0000.
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr QRgb kRedPx = 0xFF0000u;
constexpr COLORREF kYellow = RGB(255, 255, 0);
constexpr QRgb kYellowPx = 0xFFFF00u;

struct Pt {
    int x, y;
};

// An arrow of fixed size (not following the map scale), shown.
std::unique_ptr<CBezierArrow> MakeArrow(SiteRig& rig, const std::vector<Pt>& points, int size = 10)
{
    // The clicks of a real placing are skipped: points go straight into the geographic array, so
    // the count and the flags must be set by hand below. The loop checks no range, and callers
    // pass exactly four points.
    auto a = std::make_unique<CBezierArrow>();
    a->m_pMapEngine = &rig.engine;
    for (size_t i = 0; i < points.size(); ++i) {
        const auto geo = rig.engine.ClientToGeoPoint(POINT{points[i].x, points[i].y});
        a->m_GeoPoints[i][0] = geo.first;
        a->m_GeoPoints[i][1] = geo.second;
    }
    a->m_nPoints = static_cast<int>(points.size());
    a->m_nPointSize = size;
    // With automatic sizing off, the size passed in stays the one the head is fitted to. The step
    // and head counts expected by the tests are worked out from that number.
    a->m_dwFlags &= ~static_cast<DWORD>(GOF_AUTOSIZE);
    a->m_dwFlags |= GOF_COMPLETE | GOF_SHOWN;
    a->m_crStart = kRed;
    a->m_crStop = kYellow;
    a->m_crBorder = RGB(0, 0, 0);
    return a;
}

std::unique_ptr<CBezierArrow> StraightArrow(SiteRig& rig, int x0, int x1, int size = 10)
{
    // Evenly spaced control points make a cubic curve run at constant speed, so equal steps have
    // equal length. From 10 to 340 the points are 10, 120, 230 and 340, and each of 25 steps is
    // 13.2 pixels.
    const int step = (x1 - x0) / 3;
    return MakeArrow(rig, {{x0, 90}, {x0 + step, 90}, {x0 + 2 * step, 90}, {x1, 90}}, size);
}

int LastStep(const CBezierArrow& a)
{
    // Needs at least two curve points, so the arrow must have been drawn before. The length is cut
    // to whole pixels, so 13.2 counts as 13.
    const POINT& p = a.m_CurvePoints[a.m_CurvePoints.size() - 2];
    const POINT& q = a.m_CurvePoints.back();
    return TruncToInt(std::hypot(q.x - p.x, q.y - p.y));
}

double Width(const CBezierArrow& a, int k)
{
    // The outline runs up one side of the shaft, round the head and back down the other, so points
    // k and 2 * shaft + 4 - k face each other. With 25 steps and 2 in the head, shaft is 23: point
    // 0 faces 50, point 23 faces 27, and the tip is 25.
    const int shaft = a.m_nSteps - a.m_nHeadSteps;
    const POINT& s = a.m_Outline[static_cast<size_t>(k)];
    const POINT& o = a.m_Outline[static_cast<size_t>(2 * shaft + 4 - k)];
    return std::hypot(s.x - o.x, s.y - o.y);
}

// Offsets of the record after the class tag and the base record.
struct RecordLayout {
    size_t head;  // the head steps of schema 2
    size_t degree;
};

RecordLayout Layout(const CBezierArrow& a)
{
    // The base part is written to an archive of its own just to measure its length, so the offsets
    // follow along when the base record grows. The qualified call keeps the arrow's own fields
    // out, and the cast is there because Serialize also loads and so is not const.
    CArchive base;
    const_cast<CBezierArrow&>(a).CGraphicObject::Serialize(base);
    // A class's first object in an archive starts with a two-byte tag, a two-byte schema, a
    // two-byte name length and the name. For this class that makes 6 + 12 = 18 bytes before the
    // base record.
    const size_t start = 2 + 2 + 2 + std::strlen("CBezierArrow") + base.GetBuffer().size();
    return RecordLayout{start, start + 4 * 9};
}

}  // namespace

TEST(BezierArrow, ConstructedWithItsDefaults)
{
    // Read before any draw, because drawing may change the step count. The flags are compared as a
    // plain number, so a changed flag constant fails here just like a changed default.
    CBezierArrow a;
    EXPECT_EQ(a.m_strText, "Arrow");
    EXPECT_EQ(a.m_nKind, GOK_CURVEDARROW);
    EXPECT_EQ(a.m_dwFlags, 0x22100u);
    EXPECT_EQ(a.m_nPointSize, 10);
    EXPECT_EQ(a.m_nMinSize, 3);
    EXPECT_EQ(a.m_nMaxSize, 72);
    EXPECT_EQ(a.m_nSteps, 25);
    EXPECT_EQ(a.m_crStart, 0xFFFFFFu);
    EXPECT_EQ(a.m_crStop, 0xFFFF00u);
    EXPECT_EQ(a.m_nBorderWidth, 1);
    EXPECT_EQ(a.m_nGrowFactor, 1);
}

TEST(BezierArrow, FourClicksPlaceAnArrowThatFollowsTheMapScale)
{
    SiteRig rig;
    rig.engine.m_bDesignMode = TRUE;
    CBezierArrow a;
    a.m_pMapEngine = &rig.engine;
    ASSERT_TRUE(a.BeginCreate(FALSE));
    EXPECT_TRUE(a.m_dwFlags & GOF_PLACING);
    // No Draw call follows, yet the outline is checked below: the fourth click itself has to end
    // the placing, choose the size and draw.
    for (Pt p : {Pt{40, 100}, Pt{120, 60}, Pt{200, 140}, Pt{300, 100}})
        a.OnLButtonDown(&rig.dc, MK_LBUTTON, p.x, p.y);
    EXPECT_EQ(a.m_dwFlags & (GOF_PLACING | GOF_DRAGGING), 0u);
    EXPECT_TRUE(a.m_dwFlags & GOF_SHOWN) << "the automatic size lies in range";
    EXPECT_EQ(a.m_nPointSize, 10);
    // Each side of the shaft has one point more than it has steps, and the head adds two corners
    // and the tip: 2 * (shaft + 1) + 3. A shaft of 23 steps gives 51 points.
    ASSERT_EQ(a.m_Outline.size(), static_cast<size_t>(2 * (a.m_nSteps - a.m_nHeadSteps) + 5));
    // The tip is the curve's end; the head is drawn in the stop colour
    // (0xFFFF00 is cyan as a COLORREF).
    const int shaft = a.m_nSteps - a.m_nHeadSteps;
    EXPECT_EQ(a.m_Outline[static_cast<size_t>(shaft + 2)].x, 300);
    EXPECT_EQ(a.m_Outline[static_cast<size_t>(shaft + 2)].y, 100);
    const RECT head = ColourBox(rig, 0x00FFFFu);
    // The right edge of the box is exclusive, so a tip pixel at x = 300 gives 301 at most.
    EXPECT_GT(head.right, 270);
    EXPECT_LE(head.right, 301);
}

TEST(BezierArrow, PixelsLieInsideTheBoundsAroundTheOutline)
{
    SiteRig rig;
    auto a = MakeArrow(rig, {{40, 120}, {120, 40}, {220, 160}, {320, 60}});
    a->Draw(&rig.dc);
    RECT box{0, 0, 0, 0};
    for (int y = 0; y < rig.surface.height(); ++y)
        for (int x = 0; x < rig.surface.width(); ++x)
            if (rig.Px(x, y) != kBluePx) {
                // One-pixel rectangles with exclusive right and bottom edges. A right edge of 0 in
                // the box therefore means that no pixel was found yet, as even column 0 gives 1.
                RECT px{x, y, x + 1, y + 1};
                if (box.right == 0)
                    box = px;
                UnionRect(box, box, px);
            }
    ASSERT_GT(box.right, 0);
    EXPECT_TRUE(Contains(a->m_rcBounds, box));
    // The bounds are the outline's and control points' box grown by 4.
    LONG minX = 40, maxX = 320;
    // The starting values are the outermost control points, 40 and 320. The outline can reach
    // further because the shaft and head have width.
    for (const POINT& p : a->m_Outline) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
    }
    EXPECT_EQ(a->m_rcBounds.left, minX - 4);
    EXPECT_EQ(a->m_rcBounds.right, maxX + 4);
    // Tail red, head yellow.
    EXPECT_EQ(ColourBox(rig, kYellowPx).right > 0, true);
    // A few pixels in from the tail at (40, 120), where the gradient still has the plain start
    // colour.
    EXPECT_EQ(rig.Px(44, 117), kRedPx);
}

TEST(BezierArrow, ALongLastStepGainsAtMostTenStepsPerDraw)
{
    SiteRig rig;
    // Size 3: the head should be 8 pixels; the last of 25 steps is 13.
    auto a = StraightArrow(rig, 10, 340, 3);
    // Three points are 60 twips, or 4 pixels at 96 dpi, and the head is twice that. A last step of
    // 13 gives 8 / 13 = 0.62, too little. At 35 steps it is still 9 pixels or more, and 8 / 9 =
    // 0.89 misses 0.9 too, so one draw is not enough.
    const double target = 2.0 * CGOUtility::TwipsToPixelsX(60);
    int before = a->m_nSteps;
    // The curve is refined over several draws, each starting from the count the last one left.
    // Five draws leave room for up to 50 more steps.
    for (int draw = 0; draw < 5; ++draw) {
        a->Draw(&rig.dc);
        EXPECT_GE(a->m_nSteps, before);
        EXPECT_LE(a->m_nSteps, before + 10);
        before = a->m_nSteps;
    }
    EXPECT_GT(a->m_nSteps, 25);
    EXPECT_GE(target / LastStep(*a), 0.9);
    EXPECT_EQ(a->m_nHeadSteps, 1);
}

TEST(BezierArrow, ShortLastStepsJoinTheHead)
{
    SiteRig rig;
    // 330 pixels in 25 steps of 13: a 26-pixel head takes two of them.
    auto a = StraightArrow(rig, 10, 340, 10);
    a->Draw(&rig.dc);
    EXPECT_EQ(a->m_nSteps, 25);
    EXPECT_EQ(a->m_nHeadSteps, 2);

    // So short that even every step together is too short.
    auto tiny = StraightArrow(rig, 100, 112, 10);
    tiny->Draw(&rig.dc);
    EXPECT_EQ(tiny->m_nHeadSteps, 2) << "25 / 10";

    // Fewer than ten steps (a stored count) still leave a head step.
    auto few = StraightArrow(rig, 100, 112, 10);
    // Here 5 / 10 gives 0, and the lower limit of one head step takes over. That leaves four shaft
    // steps and an outline of 13 points.
    few->m_nSteps = 5;
    few->Draw(&rig.dc);
    EXPECT_EQ(few->m_nHeadSteps, 1);
    EXPECT_EQ(few->m_Outline.size(), static_cast<size_t>(2 * 4 + 5));
}

TEST(BezierArrow, TheHeadTakesOneStepInsideTheBandAndMoreBelowIt)
{
    // Size 2 wants a 6-pixel head, 3 an 8-pixel, 10 a 26-pixel one; a
    // straight arrow of 75, 150 or 300 pixels has 25 steps of 3, 6 or 12.
    struct Case {
        // Ends of the straight curve, point size and expected head steps. In the third case the
        // third step gives 8 / 9 = 0.89, slightly under the 0.9 seen above, and is still accepted:
        // joining stops once the ratio is no longer too large.
        int x0, x1, size;
        int head;
    };
    const Case cases[] = {
        {10, 160, 2, 1},   // 6 / 6: inside the band, one step
        {10, 160, 3, 2},   // 8 / 6 = 1.33 is above it: two steps
        {10, 85, 3, 3},    // two steps give 8 / 6 = 1.33, still short: three
        {10, 85, 2, 2},    // two steps give 6 / 6: two
        {10, 310, 10, 2},  // two steps give 26 / 24 = 1.08: two
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x1 - c.x0);
        SiteRig rig;
        auto a = StraightArrow(rig, c.x0, c.x1, c.size);
        a->Draw(&rig.dc);
        // The expected head counts hold only for 25 steps. If the draw had added steps, each would
        // be shorter and the comparison would mean nothing.
        ASSERT_EQ(a->m_nSteps, 25);
        EXPECT_EQ(a->m_nHeadSteps, c.head);
    }
}

TEST(BezierArrow, DegenerateCurvesGiveNoNaNAndZeroSizeStopsTheFitting)
{
    SiteRig rig;
    struct Case {
        std::vector<Pt> points;
        int size;
    } cases[] = {
        {{{100, 90}, {100, 90}, {100, 90}, {100, 90}}, 10},  // one point
        {{{100, 90}, {101, 90}, {101, 91}, {102, 91}}, 10},  // steps of no length
        {{{10, 90}, {120, 90}, {230, 90}, {340, 90}}, 0},    // a head of length 0
        {{{10, 90}, {120, 90}, {230, 90}, {340, 90}}, -40},
    };
    for (const Case& c : cases) {
        auto a = MakeArrow(rig, c.points, c.size);
        // Coinciding points give the outline no direction to take its normals from, and a head
        // length of zero or less matches no number of steps. The draw must end in both cases and
        // still leave a full outline.
        a->Draw(&rig.dc);
        EXPECT_GE(a->m_nHeadSteps, 1);
        // Strictly fewer, so that the shaft keeps at least one step.
        EXPECT_LT(a->m_nHeadSteps, a->m_nSteps);
        ASSERT_EQ(a->m_Outline.size(), static_cast<size_t>(2 * (a->m_nSteps - a->m_nHeadSteps) + 5));
        for (const POINT& p : a->m_Outline) {
            // Every point lies near the curve: nothing unwritten or wild.
            EXPECT_LT(std::abs(p.x - 170), 400);
            EXPECT_LT(std::abs(p.y - 90), 200);
        }
    }
}

TEST(BezierArrow, TransparentEndsFadeOnTheMapAndShowWhiteForEditing)
{
    SiteRig rig;
    auto a = StraightArrow(rig, 10, 340, 20);
    a->m_bStartTransparent = TRUE;
    // Without a border, the pixels read below show nothing but the fill.
    a->m_nBorderWidth = 0;
    a->Draw(&rig.dc);
    // At the tail the map shows through, towards the head the stop colour.
    const QRgb tail = rig.Px(14, 90);
    EXPECT_EQ(tail, kBluePx);
    // This lies in the shaft, close behind the head. Yellow laid over blue with share s gives red
    // 255 * s and blue 255 * (1 - s), so s = 0.8 gives 204 and 51, just inside both limits.
    const QRgb nearHead = rig.Px(280, 90);
    EXPECT_GT(qRed(nearHead), 200);
    EXPECT_LT(qBlue(nearHead), 60);
    EXPECT_EQ(rig.Px(330, 90), kYellowPx);

    // Each draw paints over what is there, so the background has to be restored before the next
    // colours can be compared.
    rig.surface.fill(0xFF0000FFu);
    rig.engine.m_bDesignMode = TRUE;
    a->Draw(&rig.dc);
    EXPECT_EQ(rig.Px(14, 90), 0xFFFFFFu) << "a gradient from white";

    rig.surface.fill(0xFF0000FFu);
    rig.engine.m_bDesignMode = FALSE;
    a->m_bStopTransparent = TRUE;
    a->Draw(&rig.dc);
    EXPECT_EQ(ColourBox(rig, kBluePx).right - ColourBox(rig, kBluePx).left, 360) << "nothing at all drawn";
    // The surface needs no new fill here, because the draw before, with both ends transparent and
    // no border, left the background as it was.
    a->m_nBorderWidth = 1;
    a->Draw(&rig.dc);
    EXPECT_GT(ColourBox(rig, 0x000000u).right, 0) << "only the border";
    EXPECT_EQ(ColourBox(rig, kYellowPx).right, 0);
    EXPECT_EQ(ColourBox(rig, kRedPx).right, 0);
}

TEST(BezierArrow, BlendingAHugeArrowWorksOnlyOnWhatTheSurfaceShows)
{
    SiteRig rig;
    // The curve is 800,000 pixels long while the surface is 360 wide. A blending buffer as large
    // as the arrow's bounds would be enormous.
    auto a = MakeArrow(rig, {{-400000, 90}, {-100, 80}, {100, 100}, {400000, 90}}, 400);
    a->m_bStartTransparent = TRUE;
    a->Draw(&rig.dc);
    EXPECT_GT(ColourBox(rig, kYellowPx).right + 1, 0);
    // The shaft crosses the middle of the map, so clipping must keep this visible part.
    EXPECT_NE(rig.Px(180, 90), kBluePx);
}

TEST(BezierArrow, GrowingByTwoMakesTheTailTwiceAsWide)
{
    SiteRig rig;
    auto a = StraightArrow(rig, 10, 340, 10);
    a->m_bGrows = TRUE;
    a->m_nGrowFactor = 2;
    a->Draw(&rig.dc);
    const int shaft = a->m_nSteps - a->m_nHeadSteps;
    const double tail = Width(*a, 0);
    // The width where the shaft meets the head. Outline points are whole pixels, so the ratio of
    // two short widths is only near 2, hence the tolerance.
    const double base = Width(*a, shaft);
    EXPECT_NEAR(tail / base, 2.0, 0.25);
    // Hostile factors give wide or empty shafts, never wild points.
    for (int factor : {0, -3, 1000000}) {
        a->m_nGrowFactor = factor;
        a->Draw(&rig.dc);
        // The limit of 268,435,456 is far outside any surface, yet small enough that the sum or
        // difference of two such coordinates still fits 32 bits.
        for (const POINT& p : a->m_Outline)
            EXPECT_LE(std::abs(p.x), 1 << 28);
    }
}

TEST(BezierArrow, TheOutlineIsHitAndTheMapBesideItIsNot)
{
    SiteRig rig;
    auto a = StraightArrow(rig, 10, 340, 10);
    a->Draw(&rig.dc);
    // Two pixels off the axis is still inside the shaft. The misses are 30 pixels beside it, and
    // on the axis but 5 pixels before the tail.
    EXPECT_TRUE(a->HitTest(100, 92));
    EXPECT_FALSE(a->HitTest(100, 120));
    EXPECT_FALSE(a->HitTest(5, 90));
}

TEST(BezierArrow, AClickWithoutMovementChangesNothing)
{
    SiteRig rig;
    rig.engine.m_bDesignMode = TRUE;
    auto a = StraightArrow(rig, 10, 340, 10);
    // Moves the points off the pixel grid. If a click converted pixels back to coordinates, the
    // 0.4 would be lost and the comparison of bytes below would fail.
    for (auto& p : a->m_GeoPoints)
        p[1] += 0.4;
    a->Draw(&rig.dc);
    double before[4][2];
    std::memcpy(before, a->m_GeoPoints, sizeof before);
    a->OnLButtonDown(&rig.dc, MK_LBUTTON, 100, 90);
    // The press is 20 pixels from the nearest control point, at x = 120, so it takes hold of the
    // whole arrow.
    EXPECT_EQ(a->m_nHitKind, kBezierHitBody);
    a->OnLButtonUp(&rig.dc, 0, 100, 90);
    EXPECT_EQ(std::memcmp(before, a->m_GeoPoints, sizeof before), 0);
    // A real drag moves it.
    a->OnLButtonDown(&rig.dc, MK_LBUTTON, 100, 90);
    a->OnMouseMove(&rig.dc, MK_LBUTTON, 100, 100);
    a->OnLButtonUp(&rig.dc, 0, 100, 100);
    EXPECT_NE(std::memcmp(before, a->m_GeoPoints, sizeof before), 0);
}

TEST(BezierArrow, RecordRoundTripsExactlyAndASchemaOneRecordReads)
{
    SiteRig rig;
    auto a = MakeArrow(rig, {{40, 120}, {120, 40}, {220, 160}, {320, 60}});
    // A seventh has no exact binary form, so storing it with less precision than a double would
    // change its bits.
    a->m_GeoPoints[1][0] = 1.0 / 7.0;
    a->m_bGrows = TRUE;
    a->m_nGrowFactor = 3;
    // Drawing first fits the head, so the record carries a fitted step count and not just the
    // default.
    a->Draw(&rig.dc);
    const std::vector<uint8_t> bytes = StoreObject(*a);
    auto back = LoadObject<CBezierArrow>(bytes);
    ASSERT_TRUE(back);
    // Storing the loaded object again covers the fields that are not compared one by one below.
    EXPECT_EQ(StoreObject(*back), bytes);
    EXPECT_EQ(back->m_nSteps, a->m_nSteps);
    EXPECT_EQ(back->m_nHeadSteps, a->m_nHeadSteps);
    EXPECT_EQ(std::memcmp(back->m_GeoPoints, a->m_GeoPoints, sizeof a->m_GeoPoints), 0);

    // Schema 1: the same record without its head steps.
    std::vector<uint8_t> old = bytes;
    // The schema follows the two-byte class tag with its low byte first, so changing byte 2 alone
    // turns 2 into 1.
    old[2] = 1;
    const RecordLayout at = Layout(*a);
    old.erase(old.begin() + static_cast<long>(at.head), old.begin() + static_cast<long>(at.head) + 4);
    auto first = LoadObject<CBezierArrow>(old);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->m_nHeadSteps, 1);
    EXPECT_EQ(first->m_nSteps, a->m_nSteps);
    // The engine is not taken from the record, so a loaded object needs one before it can draw.
    first->m_pMapEngine = &rig.engine;
    first->Draw(&rig.dc);
    EXPECT_EQ(first->m_nHeadSteps, a->m_nHeadSteps) << "the head is fitted at the next draw";
}

TEST(BezierArrow, HostileRecordsAreRefusedWithTheArchiveError)
{
    SiteRig rig;
    auto a = StraightArrow(rig, 10, 340, 10);
    const std::vector<uint8_t> good = StoreObject(*a);
    const RecordLayout at = Layout(*a);
    auto patch = [&](size_t offset, int32_t v) {
        std::vector<uint8_t> b = good;
        std::memcpy(b.data() + offset, &v, 4);
        return b;
    };
    // Proves the offset: 3 is the degree already stored, so writing it there must change nothing.
    // With a wrong offset the cases below could be refused for some other reason.
    ASSERT_EQ(StoreObject(*LoadObject<CBezierArrow>(patch(at.degree, 3))), good);
    // The degree is followed by the number of placed points and then the steps, four bytes each.
    const size_t steps = at.degree + 8;
    // The arrow was never drawn, so the record holds the default 25 steps. Head counts of 0, 25
    // and 40 are refused because at least one step must go to the head and one to the shaft.
    struct Case {
        std::vector<uint8_t> bytes;
        int cause;
    } cases[] = {
        {patch(at.degree, 2), CArchiveException::genericException},
        {patch(at.degree + 4, 5), CArchiveException::genericException},
        {patch(at.degree + 4, -1), CArchiveException::genericException},
        {patch(steps, 1), CArchiveException::genericException},
        {patch(steps, 10001), CArchiveException::genericException},
        {patch(steps, -25), CArchiveException::genericException},
        {patch(at.head, 0), CArchiveException::genericException},
        {patch(at.head, 25), CArchiveException::genericException},
        {patch(at.head, 40), CArchiveException::genericException},
        {std::vector<uint8_t>(good.begin(), good.end() - 9), CArchiveException::endOfFile},
    };
    for (const Case& c : cases) {
        CArchive in(c.bytes.data(), c.bytes.size());
        try {
            ReadOwnedObject<CGraphicObject>(in, RUNTIME_CLASS(CGraphicObject));
            // Reached only when the read succeeded, which is a failure here. The exception is
            // caught by hand because its cause has to be checked as well.
            ADD_FAILURE() << "read";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, c.cause);
        }
    }
    // Schemas 1 and 2 are the readable ones, so these lie just below, just above and far beyond
    // them.
    for (uint16_t schema : {0, 3, 0x7FFF}) {
        std::vector<uint8_t> b = good;
        std::memcpy(b.data() + 2, &schema, 2);
        CArchive in(b.data(), b.size());
        try {
            ReadOwnedObject<CGraphicObject>(in, RUNTIME_CLASS(CGraphicObject));
            ADD_FAILURE() << "schema " << schema << " read";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, CArchiveException::badSchema);
        }
    }
}

TEST(BezierArrow, DocumentRoundTripKeepsEveryByte)
{
    SiteRig rig;
    auto a = StraightArrow(rig, 10, 340, 10);
    a->Draw(&rig.dc);
    // The engine takes over the object, so the local pointer is empty from here on.
    rig.engine.InsertObject(0, GraphicObjectPtr(a.release()));
    // An arrow with no points that was never drawn must survive the round trip as well.
    rig.engine.InsertObject(1, GraphicObjectPtr(new CBezierArrow));
    ExpectDocumentRoundTrip(rig.engine);
}
