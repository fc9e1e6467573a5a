// Fitting the scale, the home rectangle, scroll ranges and the re-layout of
// a window-less engine.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "mapengine/engine/MapEngine.h"
#include "mapengine/objects/GraphicObject.h"
#include "platform/base/winmath.h"
#include "platform/base/settings.h"
#include "tests/mapengine/FakeMapUi.h"
#include "tests/support/ScopedXdgDirs.h"
#include "tests/support/WholeWorldView.h"

namespace {

// An engine set up the way both map windows set theirs up: no border, no
// deferral, linear.
struct LinearEngine {
    // Members are built in the order declared, and the engine reads a desktop setting while it is
    // constructed, so the scoped directories must stay ahead of it. They are also destroyed after
    // it.
    testsupport::ScopedXdgDirs dirs;
    CMapEngine engine;

    LinearEngine()
    {
        testsupport::AimAtWholeWorld(engine, "", MEF_NODEFER, MEF_BORDER);
    }
    // This sets the drawing rectangle directly and leaves the client rectangle alone, so a test
    // that depends on both has to set the client as well.
    void Draw(int w, int h) { engine.m_rcDraw = RECT{0, 0, w, h}; }
};

}  // namespace

TEST(EngineReset, DefaultsFollowTheDesktopDragSetting)
{
    testsupport::ScopedXdgDirs dirs;
    {
        // This engine is built before the loop below writes the setting, so it also covers the
        // case of a missing value, which gives the same flags as "0".
        CMapEngine engine;
        EXPECT_EQ(engine.m_dwFlags, 0x8207u);
        EXPECT_EQ(engine.m_nBorderWidth, 25);
        EXPECT_EQ(engine.m_strProjection, "+proj=gall +lon_0=0");
        EXPECT_DOUBLE_EQ(engine.m_dScaleX, 1.0);
        EXPECT_EQ(engine.m_dwOptions, 1u);
        EXPECT_EQ(engine.m_Navigator.GetCurrentIndex(), -1);
    }
    // Only "1" adds the bit 0x400 to the default 0x8207. Since "1" is written first, the later
    // rows also prove that the bit does not stick from one engine to the next.
    struct Case {
        const char* value;
        DWORD flags;
    } cases[] = {{"1", 0x8607u}, {"0", 0x8207u}, {"", 0x8207u}};
    for (const Case& c : cases) {
        HKEY key = nullptr;
        ASSERT_EQ(plat::RegCreateKeyEx(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, nullptr, 0, KEY_ALL_ACCESS,
                                       nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        // The size of a REG_SZ value includes its terminating null, hence the extra byte; the
        // empty string is stored as one byte, not as none.
        plat::RegSetValueEx(key, "DragFullWindows", 0, REG_SZ, reinterpret_cast<const BYTE*>(c.value),
                            static_cast<DWORD>(strlen(c.value) + 1));
        plat::RegCloseKey(key);
        // The engine has to be created after the value is written, because the flags checked here
        // come from its construction.
        CMapEngine engine;
        EXPECT_EQ(engine.m_dwFlags, c.flags) << "DragFullWindows \"" << c.value << "\"";
    }
}

TEST(EngineFit, TableOfFittingCases)
{
    // Scales are pixels per degree, and sy is negative because rows grow downwards while latitude
    // grows upwards. With the aspect kept, the smaller scale wins: 800 by 360 over the world
    // offers 800/360 = 2.22 and 360/180 = 2, so both axes use 2, the height limits, and the home
    // is 720 wide.
    struct Case {
        int w, h;
        CGeoRect extent;
        bool keepAspect;
        double sx, sy;
        bool widthLimits;
        RECT home;
        CGeoRect extentAfter;
    } cases[] = {
        // A tie goes to the relatively taller branch, one row short.
        {720, 360, {-180, 90, 180, -90}, true, 2, -2, true, {0, 0, 720, 359}, {-180, 90, 180, -90}},
        {800, 360, {-180, 90, 180, -90}, true, 2, -2, false, {0, 0, 720, 360}, {-180, 90, 180, -90}},
        {720, 400, {-180, 90, 180, -90}, true, 2, -2, true, {0, 0, 720, 359}, {-180, 90, 180, -90}},
        // Partial extents are padded symmetrically and leave the home empty.
        {800, 360, {-90, 45, 90, -45}, true, 4, -4, false, {0, 0, 0, 0}, {-100, 45, 100, -45}},
        {720, 400, {-90, 45, 90, -45}, true, 4, -4, true, {0, 0, 0, 0}, {-90, 50, 90, -50}},
        // Plain mode: each axis on its own, home rectangle in client terms.
        {720, 360, {-180, 90, 180, -90}, false, 2, -2, false, {0, 0, 720, 360}, {-180, 90, 180, -90}},
        {360, 360, {-180, 90, 180, -90}, false, 1, -2, false, {0, 0, 360, 360}, {-180, 90, 180, -90}},
        {400, 400, {-10, 60, 30, 40}, false, 10, -20, false, {-1700, -600, 1900, 3000}, {-10, 60, 30, 40}},
    };
    for (const Case& c : cases) {
        LinearEngine t;
        t.Draw(c.w, c.h);
        t.engine.m_Extent = c.extent;
        if (c.keepAspect)
            t.engine.m_dwFlags |= MEF_KEEPASPECT;
        else
            t.engine.m_dwFlags &= ~static_cast<DWORD>(MEF_KEEPASPECT);
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << " over " << c.extent.x1 << ", " << c.extent.y1
                                        << ", " << c.extent.x2 << ", " << c.extent.y2);
        EXPECT_TRUE(t.engine.RecalcScale());
        EXPECT_DOUBLE_EQ(t.engine.m_dScaleX, c.sx);
        EXPECT_DOUBLE_EQ(t.engine.m_dScaleY, c.sy);
        EXPECT_EQ((t.engine.m_dwFlags & MEF_WIDTHLIMITS) != 0, c.widthLimits);
        // In plain mode the home rectangle is the whole world in client pixels and may reach far
        // outside the window. For the last row the left edge is (-180 + 10) * 10 = -1700, and the
        // bottom is (-90 - 60) * -20 = 3000.
        EXPECT_TRUE(EqualRect(t.engine.m_rcHome, c.home))
            << t.engine.m_rcHome.left << "," << t.engine.m_rcHome.top << "," << t.engine.m_rcHome.right << ","
            << t.engine.m_rcHome.bottom;
        // Keeping the aspect can widen the extent to fill the window. At 4 pixels a degree, 800
        // pixels show 200 degrees, so -90 to 90 becomes -100 to 100; likewise 400 rows show 100
        // degrees of latitude.
        EXPECT_DOUBLE_EQ(t.engine.m_Extent.x1, c.extentAfter.x1);
        EXPECT_DOUBLE_EQ(t.engine.m_Extent.y1, c.extentAfter.y1);
        EXPECT_DOUBLE_EQ(t.engine.m_Extent.x2, c.extentAfter.x2);
        EXPECT_DOUBLE_EQ(t.engine.m_Extent.y2, c.extentAfter.y2);
    }
}

TEST(EngineFit, AnEmptyDrawingRectangleKeepsTheScale)
{
    // The rectangles are empty in different ways: no size at all, a negative height, and a right
    // edge left of the left one. Fitting to them would give a zero or wrongly signed scale, so the
    // old one must survive while the call still reports success.
    for (RECT draw : {RECT{0, 0, 0, 0}, RECT{0, 0, 720, -41}, RECT{25, 25, 10, 300}}) {
        LinearEngine t;
        t.engine.m_dwFlags |= MEF_KEEPASPECT;
        t.engine.m_rcDraw = draw;
        t.engine.m_dScaleX = 3.0;
        t.engine.m_dScaleY = -3.0;
        EXPECT_TRUE(t.engine.RecalcScale());
        EXPECT_DOUBLE_EQ(t.engine.m_dScaleX, 3.0);
        EXPECT_DOUBLE_EQ(t.engine.m_dScaleY, -3.0);
    }
}

TEST(EngineFit, SetExtentFitsWithKeepAspectAndThenClearsIt)
{
    LinearEngine t;
    t.engine.SetClientRect(RECT{0, 0, 800, 360});
    t.engine.m_rcDraw = RECT{0, 0, 800, 360};
    // The flag is cleared beforehand to show that SetExtent applies the aspect by itself. A plain
    // fit would give 800/180 = 4.44 across and leave the extent alone; the expected 4 and -100 to
    // 100 come from the height, 360/90.
    t.engine.m_dwFlags &= ~static_cast<DWORD>(MEF_KEEPASPECT);
    t.engine.SetExtent(-90, 45, 90, -45);
    EXPECT_EQ(t.engine.m_dwFlags & MEF_KEEPASPECT, 0u);
    EXPECT_DOUBLE_EQ(t.engine.m_Extent.x1, -100);
    EXPECT_DOUBLE_EQ(t.engine.m_Extent.x2, 100);
    EXPECT_DOUBLE_EQ(t.engine.m_dScaleX, 4);
    EXPECT_DOUBLE_EQ(t.engine.m_dScaleY, -4);
}

// The viewport typed in "Map Engine Properties" is taken only when it can be
// a view: limits of no width or height (or narrower than the narrowest
// zoom) keep the extent the engine had, and its scale stays finite.
TEST(EngineFit, AViewportTypedTooNarrowKeepsTheExtent)
{
    struct Sheet : IProjectionPropertySheet {
        CGeoRect typed;
        void SetViewport(const ViewportValues&) override {}
        void GetViewport(ViewportValues& viewport) override { viewport.extent = typed; }
        void SetMapShape(const MapShapeValues&) override {}
        void GetMapShape(MapShapeValues& shape) override { shape.mode = 0; }
        std::string GetInitString() const override { return std::string(); }
        int DoModal() override { return IDOK; }
    };
    // In order: no width, no height, a width of a ten-millionth of a degree, which is not zero but
    // still too narrow, and a usable view of 20 by 20 degrees.
    const struct {
        CGeoRect typed;
        bool taken;
    } cases[] = {
        {{10, 20, 10, 0}, false},
        {{10, 20, 30, 20}, false},
        {{10, 20, 10.0000001, 0}, false},
        {{10, 20, 30, 0}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.typed.x1 << ", " << c.typed.y1 << ", " << c.typed.x2 << ", " << c.typed.y2);
        LinearEngine t;
        t.Draw(720, 360);
        // The starting view is fitted first, so that a change seen later comes from the sheet and
        // not from a first fit.
        ASSERT_TRUE(t.engine.RecalcScale());
        FakeMapUi ui;
        ui.projectionSheet = [&](const std::string&, const std::string&, CMapView*, UINT) {
            auto sheet = std::make_unique<Sheet>();
            sheet->typed = c.typed;
            return sheet;
        };
        const CGeoRect before = t.engine.m_Extent;
        t.engine.ShowProjectionProperties();
        // For the accepted row the test asks only that the extent changed, not that it equals the
        // typed limits.
        EXPECT_EQ(t.engine.m_Extent == before, !c.taken);
        EXPECT_TRUE(std::isfinite(t.engine.m_dScaleX) && std::isfinite(t.engine.m_dScaleY));
    }
}

TEST(EngineFit, ScrollRangesHideAtTheWorldAndShowZoomedIn)
{
    LinearEngine t;
    t.Draw(720, 360);
    t.engine.m_dwFlags |= MEF_KEEPASPECT;
    ASSERT_TRUE(t.engine.RecalcScale());
    EXPECT_TRUE(t.engine.UpdateScrollRanges());
    // These are references into the engine, so the checks further down see each later update
    // without fetching them again.
    const MapScrollInfo& h = t.engine.HorzScrollInfo();
    const MapScrollInfo& v = t.engine.VertScrollInfo();
    EXPECT_EQ(h.nMax, 720);
    // The page is one more than the visible pixels, because a scroll range counts both of its
    // ends. With 720 pixels visible, the page of 721 covers 0 to 720 and the bar hides.
    EXPECT_EQ(h.nPage, 721);
    EXPECT_EQ(h.nPos, 0);
    EXPECT_FALSE(h.Shown());
    EXPECT_EQ(v.nMax, 360);
    EXPECT_EQ(v.nPage, 361);
    EXPECT_FALSE(v.Shown());
    EXPECT_NE(t.engine.m_dwFlags & MEF_SIZERELAYOUT, 0u);

    // A quarter of the world at the same scale.
    t.engine.m_Extent.Set(-90, 45, 90, -45);
    t.engine.UpdateScrollRanges();
    EXPECT_EQ(h.nMax, 720);
    EXPECT_EQ(h.nPage, 361);
    // The position is the distance from the home's edge in pixels: (-90 + 180) * 2 = 180 across
    // and (90 - 45) * 2 = 90 down.
    EXPECT_EQ(h.nPos, 180);
    EXPECT_TRUE(h.Shown());
    EXPECT_EQ(v.nMax, 360);
    EXPECT_EQ(v.nPage, 181);
    EXPECT_EQ(v.nPos, 90);
    EXPECT_TRUE(v.Shown());

    // West of the home extent the position stays at 0.
    t.engine.m_Extent.Set(-200, 45, -20, -45);
    t.engine.UpdateScrollRanges();
    // Unclamped, the position would be (-200 + 180) * 2 = -40.
    EXPECT_EQ(h.nPos, 0);

    // A scale far past the int range saturates instead of overflowing.
    for (double scale : {1e12, -1e12}) {
        t.engine.m_Extent.Set(0, 0, 1, -1);
        t.engine.m_dScaleX = scale;
        t.engine.m_dScaleY = -scale;
        t.engine.UpdateScrollRanges();
        // The sum is done in 64 bits because nMax may sit at the largest int, where adding 1 would
        // overflow. A negative scale can make the range negative, so it is raised to 0 first.
        EXPECT_LE(h.nPage, int64_t(std::max(h.nMax, 0)) + 1) << scale;
        EXPECT_GE(h.nPos, 0) << scale;
    }
}

TEST(EngineFit, AnOutlineFarLargerThanTheClientGivesNoRegion)
{
    LinearEngine t;
    t.engine.m_rcClient = RECT{0, 0, 400, 200};
    t.Draw(400, 200);
    t.engine.m_dwFlags |= MEF_OUTLINESHAPE;
    ASSERT_TRUE(t.engine.RecalcScale());
    // A successful build at an ordinary scale comes first, so that points exist. The refused build
    // below must then clear them and not leave an outline from the old scale.
    EXPECT_TRUE(t.engine.BuildOutlineRegion(FALSE));
    EXPECT_FALSE(t.engine.m_OutlinePoints.empty());

    // 10^9 pixels a degree: Qt would rasterise billions of rows.
    t.engine.m_dScaleX = 1e9;
    t.engine.m_dScaleY = -1e9;
    EXPECT_FALSE(t.engine.BuildOutlineRegion(FALSE));
    EXPECT_TRUE(t.engine.m_OutlinePoints.empty());
    EXPECT_TRUE(t.engine.m_OutlineRgn.Region().isEmpty());
}

TEST(EngineRelayout, GrowingKeepsTheScaleAndShowsMoreOfTheMap)
{
    struct Case {
        CGeoRect before;
        int growX;
        CGeoRect after;
    } cases[] = {
        {{-100, 50, 0, -50}, 100, {-100, 50, 50, -50}},
        // Past 180 the western edge moves instead.
        {{100, 50, 160, -50}, 100, {70, 50, 180, -50}},
    };
    // At 2 pixels a degree, 100 more pixels show 50 more degrees. The first row takes them all in
    // the east, from 0 to 50. The second has room for 20 up to 180, so the other 30 go west, from
    // 100 to 70.
    for (const Case& c : cases) {
        LinearEngine t;
        t.engine.m_dwFlags &= ~static_cast<DWORD>(MEF_KEEPASPECT);
        t.engine.m_Extent = c.before;
        t.engine.m_dScaleX = 2.0;
        t.engine.m_dScaleY = -2.0;
        t.Draw(200, 200);
        // The drawing rectangle still holds the old 200 pixels here; the growth is the new client
        // width less that, so the client has to be changed after it.
        t.engine.SetClientRect(RECT{0, 0, 200 + c.growX, 200});
        t.engine.m_dwFlags |= MEF_RELAYOUTPENDING;
        t.engine.OnRelayoutTimer(1);
        EXPECT_DOUBLE_EQ(t.engine.m_Extent.x1, c.after.x1);
        EXPECT_DOUBLE_EQ(t.engine.m_Extent.x2, c.after.x2);
        EXPECT_DOUBLE_EQ(t.engine.m_Extent.y1, c.after.y1);
        EXPECT_DOUBLE_EQ(t.engine.m_Extent.y2, c.after.y2);
        EXPECT_EQ(t.engine.m_dwFlags & MEF_RELAYOUTPENDING, 0u);
        EXPECT_NE(t.engine.m_dwFlags & MEF_RENDERALLOWED, 0u);
    }
}

TEST(EngineRelayout, AnewGivesALentDrawingRectangleBackWhereNowLeavesIt)
{
    // Nothing asked for a re-layout: RelayoutNow does nothing, RelayoutAnew
    // measures the client again all the same.
    for (const bool anew : {false, true}) {
        LinearEngine t;
        t.engine.SetClientRect(RECT{0, 0, 360, 180});
        t.engine.m_rcDraw = RECT{10, 10, 20, 20};  // lent to the owner
        if (anew)
            t.engine.RelayoutAnew();
        else
            t.engine.RelayoutNow();
        EXPECT_EQ(EqualRect(t.engine.m_rcDraw, RECT{10, 10, 20, 20}), !anew) << anew;
        // Neither call may leave a re-layout pending, or the next timer would lay the view out a
        // second time.
        EXPECT_EQ(t.engine.m_dwFlags & MEF_RELAYOUTPENDING, 0u);
    }
}

TEST(EngineRelayout, ReachingBothEdgesSpansTheLongitudesAndRecentres)
{
    LinearEngine t;
    t.engine.m_dwFlags &= ~static_cast<DWORD>(MEF_KEEPASPECT);
    // The view spans 340 degrees, and 100 more pixels at 2 a degree would add 50. That makes 390,
    // more than the 360 there are, so the scale has to change instead.
    t.engine.m_Extent.Set(-170, 50, 170, -50);
    t.engine.m_dScaleX = 2.0;
    t.engine.m_dScaleY = -2.0;
    t.Draw(680, 200);
    t.engine.SetClientRect(RECT{0, 0, 780, 200});
    t.engine.m_dwFlags |= MEF_RELAYOUTPENDING;
    t.engine.OnRelayoutTimer(1);
    EXPECT_DOUBLE_EQ(t.engine.m_Extent.x1, -180);
    EXPECT_DOUBLE_EQ(t.engine.m_Extent.x2, 180);
    // 780 / 360 pixels per degree, the latitudes recentred on 0.
    const double s = 780.0 / 360.0;
    // The 200 rows show 200 / 2.1667 = 92.3 degrees, half on each side of the equator, so the
    // edges lie near 46.15 and -46.15.
    EXPECT_NEAR(t.engine.m_Extent.y1, 100.0 / s, 1e-9);
    EXPECT_NEAR(t.engine.m_Extent.y2, -100.0 / s, 1e-9);
}

TEST(EngineRelayout, TheWholeWorldRefitsWithKeepAspect)
{
    LinearEngine t;
    // The fixture already shows the whole world. The flag is cleared here so that finding it set
    // afterwards proves the re-layout turned it on; the width limit and the 359 rows are then the
    // tie case of the fitting table.
    t.engine.m_dwFlags &= ~static_cast<DWORD>(MEF_KEEPASPECT);
    t.engine.m_dScaleX = 2.0;
    t.engine.m_dScaleY = -2.0;
    t.Draw(720, 360);
    t.engine.SetClientRect(RECT{0, 0, 720, 360});
    t.engine.m_dwFlags |= MEF_RELAYOUTPENDING;
    t.engine.OnRelayoutTimer(0);
    EXPECT_NE(t.engine.m_dwFlags & MEF_KEEPASPECT, 0u);
    EXPECT_NE(t.engine.m_dwFlags & MEF_WIDTHLIMITS, 0u);
    EXPECT_TRUE(EqualRect(t.engine.m_rcHome, RECT{0, 0, 720, 359}));
}

TEST(EngineReset, RemovesTheObjectsThatLayersMadeAndKeepsTheOthers)
{
    testsupport::ScopedXdgDirs dirs;
    CMapEngine engine;
    // Objects with 0x800, 0x1000 or 0x2000 are to go, and those with 0x10 or 0x4000 stay in order.
    // Two of the doomed ones are neighbours, which catches a loop that skips the element after a
    // removal.
    for (DWORD flags : {0x800u, 0x10u, 0x1000u, 0x2000u, 0x4000u}) {
        GraphicObjectPtr object(new CGraphicObject);
        object->m_dwFlags = flags;
        engine.InsertObject(engine.GetObjectCount(), std::move(object));
    }
    engine.InsertLayer(0, std::make_unique<CMapLayer>());
    engine.m_Extent.Set(1, 2, 3, 4);
    // Wiping the flags shows that the default 0x8207 is put back by ResetView and is not left over
    // from construction.
    engine.m_dwFlags = 0;
    engine.ResetView();
    ASSERT_EQ(engine.GetObjectCount(), 2);
    EXPECT_EQ(engine.GetObject(0)->m_dwFlags, 0x10u);
    EXPECT_EQ(engine.GetObject(1)->m_dwFlags, 0x4000u);
    EXPECT_EQ(engine.GetLayerCount(), 0);
    EXPECT_EQ(engine.m_dwFlags, 0x8207u);
    EXPECT_EQ(engine.m_OutlineBoundary, CGeoRect(-180, 90, 180, -90));
}
