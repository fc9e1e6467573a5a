// Geographic <-> client transforms, linear and projected.
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "mapengine/engine/MapEngine.h"
#include "platform/base/winmath.h"
#include "tests/support/ScopedXdgDirs.h"

namespace {

struct Engine {
    testsupport::ScopedXdgDirs dirs;
    CMapEngine engine;

    Engine(int w, int h, const CGeoRect& extent, bool border, bool keepAspect)
    {
        engine.SetProjection("");
        engine.m_dwFlags &= ~static_cast<DWORD>(MEF_BORDER | MEF_KEEPASPECT);
        if (border)
            engine.m_dwFlags |= MEF_BORDER;
        if (keepAspect)
            engine.m_dwFlags |= MEF_KEEPASPECT;
        engine.m_HomeExtent.Set(-180, 90, 180, -90);
        engine.m_Extent = extent;
        const int b = engine.BorderOffset();
        engine.m_rcDraw = RECT{b, b, b + w, b + h};
        engine.RecalcScale();
    }
};

}  // namespace

TEST(EngineTransform, LinearCornersCentreAndInverses)
{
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
        for (const Point& p : points) {
            int px = 0;
            int py = 0;
            e.GeoToClient(p.lon, p.lat, &px, &py);
            EXPECT_EQ(px, p.px);
            EXPECT_EQ(py, p.py);
            const auto geo = e.ClientToGeoPoint(POINT{p.px, p.py});
            EXPECT_NEAR(geo.first, p.lon, 1e-9);
            EXPECT_NEAR(geo.second, p.lat, 1e-9);
        }
        RECT rc;
        e.GeoRectToClient(x, &rc);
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
    Engine t(720, 360, {-180, 90, 180, -90}, false, true);
    int x = 0;
    int y = 0;
    // 0.3 degrees is 0.6 pixels; west of the extent -0.6 truncates to 0.
    t.engine.GeoToClient(-179.7, 89.7, &x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    t.engine.GeoToClient(-180.3, 90.3, &x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    t.engine.GeoToClient(-179.2, 89.2, &x, &y);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 1);
}

TEST(EngineTransform, HostileValuesSaturateInsteadOfOverflowing)
{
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
        const double pair[2] = {c.lon, c.lat};
        POINT p;
        t.engine.GeoArrayToClient(pair, &p, 1);
        EXPECT_EQ(p.x, c.x);
        EXPECT_EQ(p.y, c.y);
    }
}

TEST(EngineTransform, ArrayMatchesSinglePoints)
{
    Engine t(1080, 540, {-180, 90, 180, -90}, false, true);
    std::vector<double> pairs;
    for (int i = 0; i < 50; ++i) {
        pairs.push_back(-180.0 + i * 7.3);
        pairs.push_back(90.0 - i * 3.7);
    }
    std::vector<POINT> out(50);
    t.engine.GeoArrayToClient(pairs.data(), out.data(), 50);
    for (int i = 0; i < 50; ++i) {
        POINT p;
        t.engine.GeoToClient(pairs[2 * i], pairs[2 * i + 1], &p);
        EXPECT_EQ(out[i].x, p.x);
        EXPECT_EQ(out[i].y, p.y);
    }
    t.engine.GeoArrayToClient(pairs.data(), out.data(), 0);
}

TEST(EngineTransform, EmptyProjectionStringKeepsTheStringAndGoesLinear)
{
    testsupport::ScopedXdgDirs dirs;
    CMapEngine engine;
    engine.SetProjection("+proj=robin");
    EXPECT_NE(engine.m_dwFlags & MEF_PROJECTED, 0u);
    EXPECT_EQ(engine.m_strProjection, "+proj=robin");
    engine.SetProjection("");
    EXPECT_EQ(engine.m_dwFlags & MEF_PROJECTED, 0u);
    EXPECT_EQ(engine.m_strProjection, "+proj=robin");
}
