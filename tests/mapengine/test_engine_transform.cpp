// Geographic <-> client transforms, linear and projected.
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "mapengine/engine/MapEngine.h"
#include "mapengine/projection/ProjDriver.h"
#include "platform/base/winmath.h"
#include "tests/mapengine/MessageRecorder.h"
#include "tests/support/ScopedXdgDirs.h"
#include "tests/support/WholeWorldView.h"

namespace {

// The frame flags a set-up turns on.
DWORD Frame(bool border, bool keepAspect)
{
    return (border ? DWORD{MEF_BORDER} : 0u) | (keepAspect ? DWORD{MEF_KEEPASPECT} : 0u);
}

// The linear set-up: an empty projection, a drawing rectangle of w by h pixels moved in by the
// border, and any extent. The dirs member stands before the engine so that it is built first and
// destroyed last.
struct Engine {
    testsupport::ScopedXdgDirs dirs;
    CMapEngine engine;

    Engine(int w, int h, const CGeoRect& extent, bool border, bool keepAspect)
    {
        // The order matters. The frame flags go in first because BorderOffset depends on them, and
        // the extent is replaced after the whole-world set-up, which would otherwise win.
        // RecalcScale comes last, once the extent and the drawing rectangle are both final.
        testsupport::AimAtWholeWorld(engine, "", Frame(border, keepAspect));
        engine.m_Extent = extent;
        const int b = engine.BorderOffset();
        engine.m_rcDraw = RECT{b, b, b + w, b + h};
        engine.RecalcScale();
    }
};

}  // namespace

TEST(EngineTransform, LinearCornersCentreAndInverses)
{
    // The first two extents give 2 pixels per degree both ways. The last two give 10 pixels per
    // degree of longitude and 20 of latitude, so they fill the square only with the aspect left
    // free.
    struct Case {
        int w, h;
        CGeoRect extent;
        bool border;
        bool keepAspect;
    } cases[] = {
        {720, 360, {-180, 90, 180, -90}, false, true},
        {720, 360, {-180, 90, 180, -90}, true, true},
        {400, 400, {-10, 60, 30, 40}, false, false},
        {400, 400, {-10, 60, 30, 40}, true, false},
    };
    for (const Case& c : cases) {
        Engine t(c.w, c.h, c.extent, c.border, c.keepAspect);
        const CMapEngine& e = t.engine;
        // A border takes 25 pixels; without one the offset is 0. Every expected pixel below is
        // moved by this amount on both axes.
        const int b = c.border ? 25 : 0;
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " border " << c.border);
        ASSERT_EQ(e.BorderOffset(), b);
        const CGeoRect& x = e.m_Extent;
        struct Point {
            double lon, lat;
            int px, py;
        } points[] = {
            {x.x1, x.y1, b, b},
            {x.x2, x.y1, b + c.w, b},
            {x.x1, x.y2, b, b + c.h},
            {x.x2, x.y2, b + c.w, b + c.h},
            {(x.x1 + x.x2) / 2, (x.y1 + x.y2) / 2, b + c.w / 2, b + c.h / 2},
        };
        // Latitude falls as y grows. In the third case the centre is 10 E, 50 N: (10 + 10) * 10 =
        // 200 across and (60 - 50) * 20 = 200 down.
        for (const Point& p : points) {
            int px = 0;
            int py = 0;
            e.GeoToClient(p.lon, p.lat, &px, &py);
            EXPECT_EQ(px, p.px);
            EXPECT_EQ(py, p.py);
            // The inverse starts from the expected pixel, which falls exactly on the point, so no
            // truncation is lost and the tolerance can be this tight.
            const auto geo = e.ClientToGeoPoint(POINT{p.px, p.py});
            EXPECT_NEAR(geo.first, p.lon, 1e-9);
            EXPECT_NEAR(geo.second, p.lat, 1e-9);
        }
        RECT rc;
        e.GeoRectToClient(x, &rc);
        // The right and bottom edges are b + w and b + h, one past the last pixel, as usual for a
        // RECT. The way back to the extent relies on that.
        EXPECT_TRUE(EqualRect(rc, RECT{b, b, b + c.w, b + c.h}));
        const CGeoRect back = e.ClientRectToGeo(rc);
        EXPECT_NEAR(back.x1, x.x1, 1e-9);
        EXPECT_NEAR(back.y1, x.y1, 1e-9);
        EXPECT_NEAR(back.x2, x.x2, 1e-9);
        EXPECT_NEAR(back.y2, x.y2, 1e-9);
    }
}

TEST(EngineTransform, PixelsTruncateTowardZero)
{
    // At 2 pixels per degree a pixel is half a degree, so the offsets below fall between whole
    // pixels on both axes.
    Engine t(720, 360, {-180, 90, 180, -90}, false, true);
    int x = 0;
    int y = 0;
    // 0.3 degrees is 0.6 pixels; west of the extent -0.6 truncates to 0.
    t.engine.GeoToClient(-179.7, 89.7, &x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    // Taking the floor, or rounding to the nearest, would give -1 here. Pixel 0 therefore also
    // takes points just outside the extent.
    t.engine.GeoToClient(-180.3, 90.3, &x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    // 0.8 degrees is 1.6 pixels, which gives 1 where rounding would give 2.
    t.engine.GeoToClient(-179.2, 89.2, &x, &y);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 1);
}

TEST(EngineTransform, HostileValuesSaturateInsteadOfOverflowing)
{
    // The border is on so that adding 25 to a value already at the limit gets exercised: INT32_MAX
    // has to stay put, while INT32_MIN moves up to INT32_MIN + 25. Since y runs against latitude,
    // an infinite north ends at the low limit. NaN counts as 0 and leaves just the border.
    Engine t(720, 360, {-180, 90, 180, -90}, true, true);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double lon, lat;
        int x, y;
    } cases[] = {
        // The border offset is added to the saturated value without wrapping.
        {HUGE_VAL, HUGE_VAL, INT32_MAX, INT32_MIN + 25},
        {-HUGE_VAL, -HUGE_VAL, INT32_MIN + 25, INT32_MAX},
        {1e300, -1e300, INT32_MAX, INT32_MAX},
        {nan, nan, 25, 25},
    };
    for (const Case& c : cases) {
        int x = 0;
        int y = 0;
        t.engine.GeoToClient(c.lon, c.lat, &x, &y);
        EXPECT_EQ(x, c.x) << c.lon;
        EXPECT_EQ(y, c.y) << c.lat;
        // The array transform has to saturate in the same way, so each pair also goes through it
        // as an array of one.
        const double pair[2] = {c.lon, c.lat};
        POINT p;
        t.engine.GeoArrayToClient(pair, &p, 1);
        EXPECT_EQ(p.x, c.x);
        EXPECT_EQ(p.y, c.y);
    }
}

TEST(EngineTransform, ArrayMatchesSinglePoints)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (const bool border : {false, true}) {
        // 3 pixels per degree. The steps of 7.3 and 3.7 degrees then land mostly between pixels,
        // which brings truncation into the comparison, and the last latitude, -91.3, is past the
        // south edge.
        Engine t(1080, 540, {-180, 90, 180, -90}, border, true);
        std::vector<double> pairs;
        for (int i = 0; i < 50; ++i) {
            pairs.push_back(-180.0 + i * 7.3);
            pairs.push_back(90.0 - i * 3.7);
        }
        // Values that must saturate or count as 0, exactly as one point does.
        for (double v : {nan, inf, -inf, 1e300, -1e300, 7.1e8, -7.1e8}) {
            // Each value serves as a longitude with its negative as the latitude, so both axes see
            // both signs. At 3 pixels per degree 7.1e8 becomes about 2.13e9, just under the limit
            // of a 32-bit int, so it must come through unsaturated.
            pairs.push_back(v);
            pairs.push_back(-v);
        }
        const int n = static_cast<int>(pairs.size() / 2);
        std::vector<POINT> out(static_cast<size_t>(n));
        t.engine.GeoArrayToClient(pairs.data(), out.data(), n);
        for (int i = 0; i < n; ++i) {
            POINT p;
            t.engine.GeoToClient(pairs[2 * i], pairs[2 * i + 1], &p);
            EXPECT_EQ(out[i].x, p.x) << i << " border " << border;
            EXPECT_EQ(out[i].y, p.y) << i << " border " << border;
        }
        // A count of 0 is allowed; the call has only to return.
        t.engine.GeoArrayToClient(pairs.data(), out.data(), 0);
    }
}

TEST(EngineTransform, EmptyProjectionStringKeepsTheStringAndGoesLinear)
{
    testsupport::ScopedXdgDirs dirs;
    CMapEngine engine;
    engine.SetProjection("+proj=robin");
    EXPECT_NE(engine.m_dwFlags & MEF_PROJECTED, 0u);
    EXPECT_EQ(engine.m_strProjection, "+proj=robin");
    // The flag and the string part ways here: the flag alone tells whether the engine projects,
    // and a string that is not empty proves nothing.
    engine.SetProjection("");
    EXPECT_EQ(engine.m_dwFlags & MEF_PROJECTED, 0u);
    EXPECT_EQ(engine.m_strProjection, "+proj=robin");
}

namespace {

// An engine on "+proj=robin" fitted automatically over the world.
struct RobinEngine {
    testsupport::ScopedXdgDirs dirs;
    CMapEngine engine;
    // A driver of the test's own, apart from the engine's projection, that supplies the reference
    // values.
    CProjectionLib driver;

    // RecalcScale is left to the test, which can then change flags or the projected box before the
    // scales are worked out.
    RobinEngine(bool border, bool keepAspect)
    {
        testsupport::AimAtWholeWorld(engine, "+proj=robin", Frame(border, keepAspect));
        const int b = engine.BorderOffset();
        engine.m_rcDraw = RECT{b, b, b + 720, b + 360};
    }
    // Projects one point to the projection's own units, with y growing northward. A failed run is
    // recorded as a failure but does not stop the test.
    std::pair<double, double> Forward(double lon, double lat)
    {
        const double in[2] = {lon, lat};
        double out[2] = {0, 0};
        EXPECT_TRUE(driver.Run("+proj=robin", in, out, 1));
        return {out[0], out[1]};
    }
};

}  // namespace

TEST(EngineTransform, ProjectedThroughRobinsonAgreesWithTheDriver)
{
    for (bool border : {false, true}) {
        for (bool keepAspect : {false, true}) {
            RobinEngine t(border, keepAspect);
            CMapEngine& e = t.engine;
            SCOPED_TRACE(testing::Message() << "border " << border << " keep aspect " << keepAspect);
            ASSERT_TRUE(e.RecalcScale());
            ASSERT_NE(e.m_dwFlags & MEF_PROJECTED, 0u);

            // The box of the world: origin at (min x, max y).
            const auto west = t.Forward(-180, 0);
            const auto east = t.Forward(180, 0);
            // Robinson is widest on the equator and draws each pole as a straight line, so these
            // four points are enough to give the box.
            const auto north = t.Forward(0, 90);
            const auto south = t.Forward(0, -90);
            EXPECT_NEAR(e.m_dProjOriginX, west.first, 1e-6);
            EXPECT_NEAR(e.m_dProjOriginY, north.second, 1e-6);
            EXPECT_NEAR(e.m_dProjSizeX, east.first - west.first, 1e-6);
            EXPECT_NEAR(e.m_dProjSizeY, north.second - south.second, 1e-6);
            EXPECT_GT(e.m_dProjScaleX, 0.0);

            const int b = e.BorderOffset();
            struct Point {
                double lon, lat;
            } points[] = {{0, 0}, {-180, 0}, {180, 0}, {0, 90}, {0, -90}, {-120, 45}, {135, -60}, {10.5, 51.25}};
            std::vector<double> pairs;
            for (const Point& p : points) {
                const auto xy = t.Forward(p.lon, p.lat);
                // The border is added after truncation. With a border, -0.6 pixels gives 0 + 25 =
                // 25; adding first would truncate 24.4 to 24.
                const int ex = TruncToInt((xy.first - e.m_dProjOriginX) * e.m_dProjScaleX) + b;
                // The origin is the largest y, so the difference is zero or negative on the map,
                // and the minus sign turns it into pixels counted downward.
                const int ey = TruncToInt(-((xy.second - e.m_dProjOriginY) * e.m_dProjScaleY)) + b;
                int x = 0;
                int y = 0;
                e.GeoToClient(p.lon, p.lat, &x, &y);
                EXPECT_EQ(x, ex) << p.lon << ", " << p.lat;
                EXPECT_EQ(y, ey) << p.lon << ", " << p.lat;
                pairs.push_back(p.lon);
                pairs.push_back(p.lat);
            }
            std::vector<POINT> out(std::size(points));
            e.GeoArrayToClient(pairs.data(), out.data(), static_cast<int>(out.size()));
            for (size_t i = 0; i < out.size(); ++i) {
                POINT single;
                e.GeoToClient(pairs[2 * i], pairs[2 * i + 1], &single);
                EXPECT_EQ(out[i].x, single.x);
                EXPECT_EQ(out[i].y, single.y);
            }

            // The world fills the fitted rectangle: west edge at b, north at b.
            POINT nw;
            e.GeoToClient(-180, 0, &nw);
            EXPECT_EQ(nw.x, b);
            POINT n;
            e.GeoToClient(0, 90, &n);
            EXPECT_EQ(n.y, b);

            // The inverse brings client points back within a pixel.
            for (const Point& p : {Point{0, 0}, Point{-120, 45}, Point{135, -60}}) {
                POINT c;
                e.GeoToClient(p.lon, p.lat, &c);
                const auto geo = e.ClientToGeoPoint(c);
                // The world's 360 degrees over 720 pixels make half a degree per pixel on the
                // equator. Parallels shorten toward the poles, so a pixel spans more there, and
                // the factor of 1.5 allows 0.75 degrees.
                const double degreesPerPixel = 360.0 / 720.0 * 1.5;
                EXPECT_NEAR(geo.first, p.lon, degreesPerPixel) << p.lon;
                EXPECT_NEAR(geo.second, p.lat, degreesPerPixel) << p.lat;
            }
        }
    }
}

TEST(EngineTransform, ManualProjectedScalingUsesTheLinearHomeRectangle)
{
    RobinEngine t(false, false);
    CMapEngine& e = t.engine;
    // With automatic fitting off, the box set by hand below is what the scales come from. It has
    // to be in place before RecalcScale.
    e.m_dwFlags &= ~static_cast<DWORD>(MEF_AUTOPROJSCALE);
    e.m_dProjSizeX = 36000000.0;
    e.m_dProjSizeY = 18000000.0;
    e.m_dProjOriginX = -18000000.0;
    e.m_dProjOriginY = 9000000.0;
    ASSERT_TRUE(e.RecalcScale());
    // 720 pixels over 36,000,000 units is 0.00002 pixels per unit. Pixel 360 is then 18,000,000
    // units from the origin at -18,000,000, which is 0, the middle of the map.
    EXPECT_DOUBLE_EQ(e.m_dProjScaleX, 720.0 / 36000000.0);
    EXPECT_DOUBLE_EQ(e.m_dProjScaleY, 360.0 / 18000000.0);
    // No division by zero on the way back.
    const auto geo = e.ClientToGeoPoint(POINT{360, 180});
    EXPECT_NEAR(geo.first, 0.0, 1e-6);
    EXPECT_NEAR(geo.second, 0.0, 1e-6);
}

TEST(EngineTransform, AFailedProjectedFittingFallsBackToLinear)
{
    // The recorder has to be in place before anything can raise a message box. The count of one
    // below covers the set-up as well as RecalcScale.
    MessageRecorder boxes;
    testsupport::ScopedXdgDirs dirs;
    CMapEngine engine;
    testsupport::AimAtWholeWorld(engine, "+proj=nonesuch");
    engine.m_rcDraw = RECT{0, 0, 720, 360};
    // A false result still leaves a usable engine: the projected flag is cleared and the linear
    // scales hold, so 0, 0 lands in the middle at 2 pixels per degree.
    EXPECT_FALSE(engine.RecalcScale());
    EXPECT_EQ(engine.m_dwFlags & MEF_PROJECTED, 0u);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "A projection error has occurred.");
    POINT p;
    engine.GeoToClient(0, 0, &p);
    EXPECT_EQ(p.x, 360);
    EXPECT_EQ(p.y, 180);
}

TEST(EngineTransform, AProjectionThatCannotRunGivesSaturatedPixels)
{
    testsupport::ScopedXdgDirs dirs;
    CMapEngine engine;
    // The state is set by hand and RecalcScale is not called, since its fallback would clear the
    // projected flag. The border goes off so that the limits appear without 25 added.
    engine.m_dwFlags &= ~static_cast<DWORD>(MEF_BORDER);
    engine.m_dwFlags |= MEF_PROJECTED;
    engine.m_strProjection = "+proj=nonesuch";
    engine.m_dProjScaleX = 1.0;
    engine.m_dProjScaleY = 1.0;
    POINT p;
    engine.GeoToClient(0, 0, &p);
    // High x and low y are what a point at plus infinity gives, because y is negated on its way to
    // pixels.
    EXPECT_EQ(p.x, INT32_MAX);
    EXPECT_EQ(p.y, INT32_MIN);
    const double pairs[4] = {0, 0, 10, 10};
    POINT out[2];
    engine.GeoArrayToClient(pairs, out, 2);
    // The second point is checked so that a failure cannot leave the later entries of the output
    // unwritten.
    EXPECT_EQ(out[1].x, INT32_MAX);
    EXPECT_EQ(out[1].y, INT32_MIN);
}

// The main map and City Selection's inset both make their engine with id
// 5000, so their projections share the driver's key: points taken in turn
// through two views must land where each view alone puts them.
TEST(EngineTransform, TwoViewsTakenInTurnEachKeepTheirOwnProjection)
{
    testsupport::ScopedXdgDirs dirs;
    struct View {
        const char* projection;
        CGeoRect extent;
        CMapEngine engine;
    } views[] = {{"+proj=robin", CGeoRect(-180, 90, 180, -90), {}},
                 {"+proj=gall +lon_0=0", CGeoRect(-180, 90, 180, -90), {}},
                 {"", CGeoRect(-30, 70, 60, 20), {}}};
    for (View& v : views) {
        v.engine.m_Projection.SetKey(5000);
        testsupport::AimAtWholeWorld(v.engine, v.projection);
        // The extent replaces the one from the set-up and must be in place before RecalcScale. For
        // the linear view it leaves some of the points below, such as 120 W, outside the extent,
        // where the transform still has to give a steady pixel.
        v.engine.m_Extent = v.extent;
        v.engine.m_rcDraw = RECT{0, 0, 720, 360};
        ASSERT_TRUE(v.engine.RecalcScale()) << v.projection;
    }
    const double points[][2] = {{0, 0}, {-120, 45}, {135, -60}, {10.5, 51.25}};
    constexpr size_t kViews = std::size(views);
    constexpr size_t kPoints = std::size(points);
    POINT alone[kViews][kPoints];
    std::pair<double, double> backAlone[kViews][kPoints];
    // The baseline: each view runs through its points with no other view in between.
    for (size_t v = 0; v < kViews; ++v) {
        for (size_t p = 0; p < kPoints; ++p) {
            views[v].engine.GeoToClient(points[p][0], points[p][1], &alone[v][p]);
            backAlone[v][p] = views[v].engine.ClientToGeoPoint(alone[v][p]);
        }
    }
    // The projected views differ from each other, or the check shows nothing.
    EXPECT_NE(alone[0][1].y, alone[1][1].y);
    // The loops are now the other way round, with the views innermost, so each call comes from a
    // different view than the one before.
    for (size_t p = 0; p < kPoints; ++p) {
        for (size_t v = 0; v < kViews; ++v) {
            SCOPED_TRACE(testing::Message() << "view " << views[v].projection << " point " << p);
            POINT pt;
            views[v].engine.GeoToClient(points[p][0], points[p][1], &pt);
            EXPECT_EQ(pt.x, alone[v][p].x);
            EXPECT_EQ(pt.y, alone[v][p].y);
        }
    }
    for (size_t p = 0; p < kPoints; ++p) {
        for (size_t v = 0; v < kViews; ++v) {
            SCOPED_TRACE(testing::Message() << "view " << views[v].projection << " point " << p);
            // Exact equality is meant: the same pixel through the same projection has to give the
            // same doubles, however the calls are mixed.
            EXPECT_EQ(views[v].engine.ClientToGeoPoint(alone[v][p]), backAlone[v][p]);
        }
    }
}

// Robinson's corners lie off the map, and the library answers for them by
// wrapping a longitude past 180 onto the other side of the world: such a
// client point has no place on the map, while every one on it has.
TEST(EngineTransform, ClientPointsOffTheProjectedMapHaveNoPlace)
{
    for (bool keepAspect : {false, true}) {
        SCOPED_TRACE(keepAspect);
        RobinEngine t(false, keepAspect);
        CMapEngine& e = t.engine;
        ASSERT_TRUE(e.RecalcScale());
        // The map narrows toward the poles, so 30, 20 lies inside the rectangle but beside the
        // map, while 1, 180 is on the map because the equator spans nearly the full width.
        struct Case {
            POINT client;
            bool onMap;
        } cases[] = {{{0, 0}, false},    {{719, 0}, false},  {{0, 359}, false}, {{719, 359}, false},
                     {{30, 20}, false},  {{360, 180}, true}, {{360, 1}, true},  {{1, 180}, true},
                     {{600, 300}, true}, {{100, 90}, true}};
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.client.x << ", " << c.client.y);
            const auto geo = e.ClientToGeoPoint(c.client);
            if (!c.onMap) {
                // HUGE_VAL in both coordinates is the sign for no place. A caller has to test for
                // it before using the result as a longitude and latitude.
                EXPECT_EQ(geo.first, HUGE_VAL);
                EXPECT_EQ(geo.second, HUGE_VAL);
                continue;
            }
            ASSERT_NE(geo.first, HUGE_VAL);
            POINT back;
            e.GeoToClient(geo.first, geo.second, &back);
            // One pixel of slack is needed, since a result a hair under a whole pixel truncates to
            // the pixel before it.
            EXPECT_LE(std::abs(back.x - c.client.x), 1);
            EXPECT_LE(std::abs(back.y - c.client.y), 1);
        }
    }
}

// A client point read back as a place takes the projection set up once,
// however often the view turns between the two directions.
TEST(EngineTransform, ClientAndGeographicPointsInTurnSetTheProjectionUpOnce)
{
    RobinEngine t(false, true);
    CMapEngine& e = t.engine;
    ASSERT_TRUE(e.RecalcScale());
    POINT p{0, 0};
    // This call comes before the count is read, so a set-up made on first use is not counted
    // against the loop.
    e.GeoToClient(10.0, 20.0, &p);
    const long before = ProjDriverSetupCount();
    for (int i = 0; i < 20; ++i) {
        const auto geo = e.ClientToGeoPoint(POINT{300 + i, 150});
        ASSERT_NE(geo.first, HUGE_VAL);
        e.GeoToClient(geo.first, geo.second, &p);
        EXPECT_LE(std::abs(p.x - (300 + i)), 1);
        // A point in the corner, off the map, is asked for in each round too, so that turning it
        // down must not cost a new set-up either.
        EXPECT_EQ(e.ClientToGeoPoint(POINT{2, 2}).first, HUGE_VAL);
    }
    // The counter only has meaning as a difference. A single extra set-up, for instance one made
    // just for the inverse direction, would fail here.
    EXPECT_EQ(ProjDriverSetupCount(), before);
}

