// The engine's input: mouse and keys offered to the layers from the top,
// copies of the mouse for the owner, the context notice, the zoom box and
// zoom clicks, the rubber band on the surface, and the scroll bars.
#include <cmath>
#include <string>
#include <vector>

#include <QMouseEvent>
#include <gtest/gtest.h>

#include "mapengine/engine/MapEngineWnd.h"
#include "mapengine/projection/ProjDriver.h"
#include "tests/mapengine/EngineInputRig.h"
#include "tests/support/WholeWorldView.h"

using Log = std::vector<std::string>;

TEST(EngineInput, PressesGoFromTheTopToTheFirstVisibleLayerHitAndCaptureIt)
{
    InputRig r;
    r.Add("bottom", 1, RECT{0, 0, 360, 180});
    r.Add("hidden", 2, RECT{0, 0, 360, 180}, FALSE);
    r.Add("middle", 3, RECT{100, 50, 200, 100});
    r.Add("top", 4, RECT{0, 0, 10, 10});

    r.Message(WM_LBUTTONDOWN, 150, 70);
    // The layer above the one hit saw the press too; the hidden one did not.
    EXPECT_EQ(r.log, (Log{"top:ldown", "middle:ldown"}));
    EXPECT_EQ(r.engine.m_nCaptureLayer, 2);
    EXPECT_EQ(r.engine.m_dwFlags & MEF_DRAGGING, 0u);

    // While captured, moves and the release go to the captured layer,
    // wherever the pointer is.
    r.log.clear();
    r.Message(WM_MOUSEMOVE, 5, 5, MK_LBUTTON);
    r.Message(WM_LBUTTONUP, 5, 5);
    EXPECT_EQ(r.log, (Log{"middle:move", "middle:lup"}));
    EXPECT_EQ(r.engine.m_nCaptureLayer, -1);

    // Without a capture the first visible layer hit gets them.
    r.log.clear();
    r.Message(WM_MOUSEMOVE, 5, 5);
    r.Message(WM_LBUTTONUP, 300, 150);
    EXPECT_EQ(r.log, (Log{"top:move", "bottom:lup"}));
}

TEST(EngineInput, CtrlShiftAndTheEditModesSkipTheLayersAndStartADrag)
{
    struct Case {
        const char* what;
        UINT keys;
        DWORD flags;
        bool offered;
    };
    const std::vector<Case> cases = {
        {"plain press", 0, 0, true},
        {"ctrl only", MK_CONTROL, 0, true},
        {"ctrl and shift", MK_CONTROL | MK_SHIFT, 0, false},
        {"zoom box", 0, MEF_ZOOMBOX, false},
        {"subdivide mode", 0, MEF_QTSUBDIVIDE, false},
        {"merge mode", 0, MEF_QTMERGE, false},
    };
    for (const Case& c : cases) {
        InputRig r;
        r.Add("layer", 1, RECT{0, 0, 360, 180});
        r.engine.m_dwFlags |= c.flags;
        r.Message(WM_LBUTTONDOWN, 20, 30, c.keys);
        EXPECT_EQ(!r.log.empty(), c.offered) << c.what;
        EXPECT_EQ((r.engine.m_dwFlags & MEF_DRAGGING) != 0, !c.offered) << c.what;
        if (!c.offered) {
            const RECT start{20, 30, 20, 30};
            EXPECT_TRUE(EqualRect(r.engine.m_rcDragStart, start)) << c.what;
        }
    }
}

TEST(EngineInput, NoDragWithoutLayersOrOutsideTheDrawingRectangle)
{
    InputRig r;
    r.engine.m_dwFlags |= MEF_ZOOMBOX;
    r.Message(WM_LBUTTONDOWN, 20, 30);
    EXPECT_EQ(r.engine.m_dwFlags & MEF_DRAGGING, 0u);
    r.Add("layer", 1, RECT{0, 0, 0, 0});
    r.engine.m_rcDraw = RECT{10, 10, 100, 100};
    r.Message(WM_LBUTTONDOWN, 5, 30);
    EXPECT_EQ(r.engine.m_dwFlags & MEF_DRAGGING, 0u);
    r.Message(WM_LBUTTONDOWN, 50, 30);
    EXPECT_NE(r.engine.m_dwFlags & MEF_DRAGGING, 0u);
    EXPECT_EQ(r.engine.m_nDragKind, 8);
    EXPECT_TRUE(EqualRect(r.engine.m_rcDragRef, r.engine.m_rcDraw));
}

TEST(EngineInput, RightClicksCaptureAndCursorAndKeysGoFromTheTop)
{
    InputRig r(0);
    RecordingLayer* bottom = r.Add("bottom", 1, RECT{0, 0, 360, 180});
    RecordingLayer* top = r.Add("top", 2, RECT{0, 0, 10, 10});
    r.Add("hidden", 3, RECT{0, 0, 360, 180}, FALSE);

    r.Message(WM_RBUTTONDOWN, 50, 50);
    EXPECT_EQ(r.log, (Log{"top:rdown", "bottom:rdown"}));
    EXPECT_EQ(r.engine.m_nCaptureLayer, 0);
    r.Message(WM_RBUTTONUP, 50, 50);
    EXPECT_EQ(r.engine.m_nCaptureLayer, -1);

    // The cursor is asked of visible layers until one sets it; the engine
    // always answers TRUE.
    r.log.clear();
    top->m_setsCursor = TRUE;
    LRESULT result = 0;
    r.engine.OnWindowMessage(WM_SETCURSOR, 0, MAKELPARAM(HTCLIENT, WM_MOUSEMOVE), &result);
    EXPECT_EQ(result, TRUE);
    EXPECT_EQ(r.log, (Log{"top:cursor"}));
    top->m_setsCursor = FALSE;
    r.log.clear();
    r.engine.OnWindowMessage(WM_SETCURSOR, 0, MAKELPARAM(HTCLIENT, WM_MOUSEMOVE), &result);
    EXPECT_EQ(result, TRUE);
    EXPECT_EQ(r.log, (Log{"top:cursor", "bottom:cursor"}));
    (void)bottom;

    // Keys reach every layer, the hidden one too.
    r.log.clear();
    r.engine.OnWindowMessage(WM_KEYDOWN, 0x41, MAKELPARAM(1, 0), &result);
    EXPECT_EQ(r.log, (Log{"hidden:key", "top:key", "bottom:key"}));
}

TEST(EngineInput, TheOwnerGetsPostedCopiesOfTheMouseOnlyWithOption0x20)
{
    for (DWORD options : {DWORD(MEO_MOUSECOPIES), DWORD(0)}) {
        InputRig r(options);
        r.Add("layer", 1, RECT{0, 0, 360, 180});
        r.Message(WM_LBUTTONDOWN, 11, 12, MK_LBUTTON);
        r.Message(WM_MOUSEMOVE, 13, 14, MK_LBUTTON | MK_SHIFT);
        r.Message(WM_LBUTTONUP, 15, 16);
        r.Message(WM_RBUTTONDOWN, 17, 18, MK_RBUTTON);
        r.Message(WM_RBUTTONUP, 19, 20);
        // Posted, not sent: nothing has arrived but the cursor notice.
        EXPECT_EQ(r.owner.Ids(), (std::vector<UINT>{WM_MAPENGINE_CURSORPOS}));
        r.owner.messages.clear();
        r.owner.Deliver();
        if (options == 0) {
            EXPECT_TRUE(r.owner.messages.empty());
            continue;
        }
        ASSERT_EQ(r.owner.messages.size(), 5u);
        const std::vector<RecordedMessage> expected = {
            {WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(11, 12), {}},
            {WM_MOUSEMOVE, MK_LBUTTON | MK_SHIFT, MAKELPARAM(13, 14), {}},
            {WM_LBUTTONUP, 0, MAKELPARAM(15, 16), {}},
            {WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(17, 18), {}},
            {WM_RBUTTONUP, 0, MAKELPARAM(19, 20), {}},
        };
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(r.owner.messages[i].msg, expected[i].msg) << i;
            EXPECT_EQ(r.owner.messages[i].wParam, expected[i].wParam) << i;
            EXPECT_EQ(r.owner.messages[i].lParam, expected[i].lParam) << i;
        }
    }
}

// The owner's hover learns that the mouse has left the map, after the moves
// before it; the layers hear nothing of it.
TEST(EngineInput, TheMouseLeavingReachesTheOwnerAfterItsMovesOnlyWithOption0x20)
{
    for (DWORD options : {DWORD(MEO_MOUSECOPIES), DWORD(0)}) {
        InputRig r(options);
        r.Add("layer", 1, RECT{0, 0, 360, 180});
        r.Message(WM_MOUSEMOVE, 13, 14);
        r.Message(WM_MOUSELEAVE, 0, 0);
        r.owner.messages.clear();
        r.owner.Deliver();
        EXPECT_EQ(r.owner.Ids(), options ? (std::vector<UINT>{WM_MOUSEMOVE, WM_MOUSELEAVE}) : std::vector<UINT>{});
        EXPECT_EQ(r.log, (Log{"layer:move"})) << options;
    }
}

TEST(EngineInput, MovesSetTheCursorTextsAndTellTheOwner)
{
    InputRig r(0);
    r.Message(WM_MOUSEMOVE, 10, 20);  // 170 W, 70 N
    ASSERT_EQ(r.owner.Ids(), (std::vector<UINT>{WM_MAPENGINE_CURSORPOS}));
    EXPECT_EQ(r.owner.messages[0].wParam, 0u);
    EXPECT_EQ(r.owner.messages[0].lParam, 0);
    EXPECT_EQ(r.engine.m_strCursorLon.substr(0, 3), "170");
    EXPECT_EQ(r.engine.m_strCursorLon.back(), 'W');
    EXPECT_EQ(r.engine.m_strCursorLat.substr(0, 2), "70");
    EXPECT_EQ(r.engine.m_strCursorLat.back(), 'N');
    // Outside the world the texts are one blank each.
    r.Message(WM_MOUSEMOVE, 400, -10);
    EXPECT_EQ(r.engine.m_strCursorLon, " ");
    EXPECT_EQ(r.engine.m_strCursorLat, " ");
}

TEST(EngineInput, RightReleasesOpenMenusNotifyTheOwnerOrGoToObjectLayers)
{
    struct Case {
        const char* what;
        DWORD options;
        std::string menu;  // empty: none tracked
        bool notice;
    };
    const std::vector<Case> cases = {
        {"simple view", MEO_SIMPLEMENU | MEO_VIEWMENU | MEO_CONTEXTMESSAGE, "_SIMPLE_VIEW_", false},
        {"simple 2 before view", MEO_SIMPLE2MENU | MEO_VIEWMENU, "_SIMPLE2_VIEW_", false},
        {"view", MEO_VIEWMENU | MEO_CONTEXTMESSAGE, "_VIEW_", false},
        {"main control (0x30)", MEO_CONTEXTMESSAGE | MEO_MOUSECOPIES, "", true},
        {"inset map (1)", 1, "", false},
    };
    for (const Case& c : cases) {
        InputRig r(c.options);
        r.Add("grid", MAPLAYER_SCALE, RECT{0, 0, 360, 180});
        r.Message(WM_RBUTTONUP, 30, 40);
        EXPECT_EQ(r.engine.m_ptLastRButtonUp.x, 30) << c.what;
        EXPECT_EQ(r.engine.m_ptLastRButtonUp.y, 40) << c.what;
        ASSERT_EQ(r.menus.size(), c.menu.empty() ? 0u : 1u) << c.what;
        if (!c.menu.empty()) {
            EXPECT_EQ(r.menus[0].GetName(), c.menu) << c.what;
        }
        std::vector<RecordedMessage> notices;
        for (const auto& m : r.owner.messages) {
            if (m.msg == WM_MAPENGINE_CONTEXTMENU)
                notices.push_back(m);
        }
        ASSERT_EQ(notices.size(), c.notice ? 1u : 0u) << c.what;
        if (c.notice) {
            EXPECT_EQ(notices[0].wParam, 0u);
            // Without a window screen and client coordinates agree.
            EXPECT_EQ(notices[0].screen.x, 30);
            EXPECT_EQ(notices[0].screen.y, 40);
        }
    }

    // An active, visible site layer that is hit takes the release, keeps
    // the capture and nothing else happens.
    InputRig r(MEO_CONTEXTMESSAGE);
    RecordingLayer* site = r.Add("site", MAPLAYER_SITE, RECT{0, 0, 100, 100});
    site->m_bActive = TRUE;
    r.engine.m_nCaptureLayer = 0;
    r.Message(WM_RBUTTONUP, 30, 40);
    EXPECT_EQ(r.log, (Log{"site:rup"}));
    EXPECT_EQ(r.engine.m_nCaptureLayer, 0);
    EXPECT_TRUE(r.owner.messages.empty());
    // Inactive, it is passed over.
    site->m_bActive = FALSE;
    r.log.clear();
    r.Message(WM_RBUTTONUP, 30, 40);
    EXPECT_TRUE(r.log.empty());
    EXPECT_EQ(r.engine.m_nCaptureLayer, -1);
    EXPECT_EQ(r.owner.Ids(), (std::vector<UINT>{WM_MAPENGINE_CONTEXTMENU}));
}

TEST(EngineInput, TheBorderRingOpensTheScaleMenuEvenOverASiteLabel)
{
    InputRig r(MEO_VIEWMENU);
    r.engine.m_nBorderWidth = 20;
    r.engine.m_rcDraw = RECT{20, 20, 340, 160};
    r.Add("grid", MAPLAYER_SCALE, RECT{0, 0, 0, 0});
    RecordingLayer* site = r.Add("site", MAPLAYER_SITE, RECT{0, 0, 360, 180});
    site->m_bActive = TRUE;
    r.Message(WM_RBUTTONUP, 5, 5);
    ASSERT_EQ(r.menus.size(), 1u);
    EXPECT_EQ(r.menus[0].GetName(), "_MAPSCALE_");
    EXPECT_TRUE(r.log.empty());
    // Inside the drawing rectangle the site layer has it.
    r.Message(WM_RBUTTONUP, 100, 100);
    EXPECT_EQ(r.log, (Log{"site:rup"}));
    EXPECT_EQ(r.menus.size(), 1u);
}

TEST(EngineInput, AChosenMenuCommandRunsOnTheEngine)
{
    InputRig r(MEO_SIMPLEMENU);
    r.Add("grid", MAPLAYER_SCALE, RECT{0, 0, 0, 0});
    r.answer = ID_ZOOM_IN;
    r.Message(WM_RBUTTONUP, 30, 40);
    EXPECT_NE(r.engine.m_dwFlags & MEF_ZOOMBOX, 0u);
    EXPECT_EQ(r.log, (Log{"grid:command"}));
}

namespace {

// Drags a zoom box from (x0, y0) to (x1, y1) and releases there.
void ZoomDrag(InputRig& r, int x0, int y0, int x1, int y1)
{
    r.engine.m_dwFlags |= MEF_ZOOMBOX;
    r.Message(WM_LBUTTONDOWN, x0, y0, MK_LBUTTON);
    r.Message(WM_MOUSEMOVE, x1, y1, MK_LBUTTON);
    r.Message(WM_LBUTTONUP, x1, y1);
}

void ExpectExtent(const CGeoRect& e, double x1, double y1, double x2, double y2, const char* what)
{
    EXPECT_NEAR(e.x1, x1, 1e-9) << what;
    EXPECT_NEAR(e.y1, y1, 1e-9) << what;
    EXPECT_NEAR(e.x2, x2, 1e-9) << what;
    EXPECT_NEAR(e.y2, y2, 1e-9) << what;
}

}  // namespace

TEST(EngineZoom, BoxesClicksAndTheirEdges)
{
    struct Case {
        const char* what;
        int x0, y0, x1, y1;
        double ex1, ey1, ex2, ey2;
    };
    // The world at one pixel per degree: x = lon + 180, y = 90 - lat. The
    // band keeps the drawing rectangle's 2:1 shape.
    const std::vector<Case> cases = {
        {"a 5 pixel drag is a click: half the extent about the point", 180, 90, 185, 90, -85, 45, 95, -45},
        {"a click near the north-west corner stays inside", 2, 3, 2, 3, -180, 90, 0, 0},
        {"a click near the south-east corner stays inside", 359, 179, 359, 179, 0, 0, 180, -90},
        {"a box 40 pixels wide", 100, 40, 140, 40, -80, 50, -40, 30},
        {"a box past the bottom ends at the home rectangle", 100, 150, 200, 150, -80, -60, -20, -90},
        {"a box past the right edge ends at the home rectangle", 300, 20, 400, 20, 120, 70, 180, 40},
        {"a drag to the left counts as a click", 200, 90, 100, 90, -170, 45, 10, -45},
    };
    for (const Case& c : cases) {
        InputRig r;
        r.Add("layer", 1, RECT{0, 0, 0, 0});
        ZoomDrag(r, c.x0, c.y0, c.x1, c.y1);
        ExpectExtent(r.engine.m_Extent, c.ex1, c.ey1, c.ex2, c.ey2, c.what);
        EXPECT_EQ(r.engine.m_dwFlags & (MEF_ZOOMBOX | MEF_DRAGGING | MEF_KEEPASPECT), 0u) << c.what;
    }
}

TEST(EngineZoom, CtrlKeepsZoomModeAndAReleaseWithoutAPressChangesNothing)
{
    InputRig r;
    r.Add("layer", 1, RECT{0, 0, 0, 0});
    r.engine.m_dwFlags |= MEF_ZOOMBOX;
    r.Message(WM_LBUTTONDOWN, 180, 90);
    r.Message(WM_LBUTTONUP, 180, 90, MK_CONTROL);
    EXPECT_NE(r.engine.m_dwFlags & MEF_ZOOMBOX, 0u);
    const CGeoRect once = r.engine.m_Extent;
    ExpectExtent(once, -90, 45, 90, -45, "ctrl click");
    // A release that no press in the map started leaves the view.
    r.Message(WM_LBUTTONUP, 10, 10);
    ExpectExtent(r.engine.m_Extent, once.x1, once.y1, once.x2, once.y2, "stray release");
    EXPECT_EQ(r.engine.m_dwFlags & MEF_ZOOMBOX, 0u);
}

TEST(EngineZoom, KeepAspectClicksTakeThePaddedDirectionFromTheWindow)
{
    InputRig r;
    // A 360 x 90 window over the world with one scale: the width limits
    // it, so the height of a quarter comes from the window.
    r.engine.m_dwFlags |= MEF_KEEPASPECT | MEF_WIDTHLIMITS;
    r.engine.m_rcDraw = RECT{0, 0, 360, 90};
    r.engine.m_dScaleX = 1.0;
    r.engine.m_dScaleY = -1.0;
    const CGeoRect e = r.engine.ClickZoomExtent(POINT{180, 90});
    ExpectExtent(e, -90, 22.5, 90, -22.5, "width limits");
    r.engine.m_dwFlags &= ~static_cast<DWORD>(MEF_WIDTHLIMITS);
    r.engine.m_rcDraw = RECT{0, 0, 720, 180};
    const CGeoRect f = r.engine.ClickZoomExtent(POINT{180, 90});
    ExpectExtent(f, -180, 45, 180, -45, "height limits");
}

TEST(EngineZoom, ZoomOutDoublesShiftsOntoTheWorldOrGoesHome)
{
    struct Case {
        const char* what;
        CGeoRect start;
        bool ctrl;
        CGeoRect expected;
    };
    const std::vector<Case> cases = {
        {"whole world: 720 x 360, not shifted", {-180, 90, 180, -90}, false, {-360, 180, 360, -180}},
        {"north-west corner shifted east and south", {-170, 80, -130, 60}, false, {-180, 90, -100, 50}},
        {"south-east corner shifted west and north", {130, -60, 170, -80}, false, {100, -50, 180, -90}},
        {"in the middle it stays centred", {-20, 20, 20, -20}, false, {-40, 40, 40, -40}},
        {"with ctrl the home extent", {-20, 20, 20, -20}, true, {-180, 90, 180, -90}},
    };
    for (const Case& c : cases) {
        InputRig r;
        r.engine.m_Extent = c.start;
        r.engine.ZoomOut(c.ctrl);
        ExpectExtent(r.engine.m_Extent, c.expected.x1, c.expected.y1, c.expected.x2, c.expected.y2, c.what);
        EXPECT_EQ((r.engine.m_dwFlags & MEF_KEEPASPECT) != 0, c.ctrl) << c.what;
    }
    // In zoom mode Zoom Out only leaves it.
    InputRig r;
    r.engine.m_Extent.Set(-20, 20, 20, -20);
    r.engine.m_dwFlags |= MEF_ZOOMBOX;
    r.engine.ZoomOut(false);
    EXPECT_EQ(r.engine.m_dwFlags & MEF_ZOOMBOX, 0u);
    ExpectExtent(r.engine.m_Extent, -20, 20, 20, -20, "zoom mode");
}

namespace {

class PlainOwner : public CWnd {};

// An engine with its window: one press, moves and a release go through Qt.
struct WindowRig {
    testsupport::ScopedXdgDirs dirs;
    PlainOwner owner;
    CMapEngine engine;
    CMapEngineWnd* wnd = nullptr;
    std::vector<std::string> log;

    WindowRig()
    {
        owner.resize(400, 200);
        testsupport::AimAtWholeWorld(engine, "", MEF_NODEFER, MEF_BORDER);
        engine.m_bViewPreset = TRUE;
        CMapEngine::DefaultLayerMaker() = [this] {
            return std::make_unique<RecordingLayer>(&log, "layer", 1, RECT{0, 0, 360, 180});
        };
        EXPECT_TRUE(engine.Create(RECT{0, 0, 360, 180}, &owner, 5000, MEO_MOUSECOPIES, WS_CHILD | WS_VISIBLE));
        CMapEngine::DefaultLayerMaker() = nullptr;
        wnd = static_cast<CMapEngineWnd*>(engine.GetWindow());
        engine.OnTimerWindow(kMapEngineTimerId);
    }
    void Mouse(QEvent::Type type, Qt::MouseButton button, int x, int y)
    {
        const QPointF p(x, y);
        QMouseEvent e(type, p, wnd->mapToGlobal(p), button, type == QEvent::MouseButtonRelease ? Qt::NoButton : button,
                      Qt::NoModifier);
        QCoreApplication::sendEvent(wnd, &e);
    }
};

}  // namespace

TEST(EngineWindow, QtDoubleClicksDoNotDeliverASecondPress)
{
    WindowRig r;
    ASSERT_NE(r.wnd, nullptr);
    r.log.clear();
    r.Mouse(QEvent::MouseButtonPress, Qt::LeftButton, 50, 50);
    r.Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, 50, 50);
    r.Mouse(QEvent::MouseButtonDblClick, Qt::LeftButton, 50, 50);
    r.Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, 50, 50);
    EXPECT_EQ(std::count(r.log.begin(), r.log.end(), "layer:ldown"), 1);
    EXPECT_EQ(std::count(r.log.begin(), r.log.end(), "layer:lup"), 2);
    EXPECT_EQ(std::count(r.log.begin(), r.log.end(), "layer:ldbl"), 0);
}

TEST(EngineWindow, TheZoomBandIsInvertedOnTheSurfaceAndDrawingItAgainRemovesIt)
{
    WindowRig r;
    ASSERT_NE(r.wnd, nullptr);
    QImage& surface = r.wnd->Surface();
    surface.fill(0xFF102030u);
    r.engine.m_dwFlags |= MEF_ZOOMBOX;
    r.Mouse(QEvent::MouseButtonPress, Qt::LeftButton, 100, 40);
    r.Mouse(QEvent::MouseMove, Qt::LeftButton, 140, 40);
    // The band is 40 x 20 (the window's shape); its edges are inverted.
    const QRgb inverted = 0xFFEFDFCFu;
    EXPECT_EQ(surface.pixel(100, 50), inverted);
    EXPECT_EQ(surface.pixel(120, 60), inverted);
    EXPECT_EQ(surface.pixel(140, 50), inverted);
    EXPECT_EQ(surface.pixel(120, 40), inverted);
    EXPECT_EQ(surface.pixel(120, 50), 0xFF102030u);
    // The next move takes the old band away.
    r.Mouse(QEvent::MouseMove, Qt::LeftButton, 120, 40);
    EXPECT_EQ(surface.pixel(140, 50), 0xFF102030u);
    EXPECT_EQ(surface.pixel(120, 60), 0xFF102030u);
    EXPECT_EQ(surface.pixel(110, 45), 0xFF102030u);
    EXPECT_EQ(surface.pixel(100, 45), inverted);
    EXPECT_EQ(surface.pixel(110, 50), inverted);
}

TEST(EngineScroll, LinesAndPagesStopAtTheHomeEdgeAndThumbsFollowTheTrack)
{
    struct Case {
        const char* what;
        int bar;
        UINT code;
        CGeoRect start;
        CGeoRect expected;
    };
    const std::vector<Case> cases = {
        {"line right: a tenth of the width", 0, MSB_LINEDOWN, {-100, 90, -40, -90}, {-94, 90, -34, -90}},
        {"page left stops at the west edge", 0, MSB_PAGEUP, {-150, 90, -90, -90}, {-180, 90, -120, -90}},
        {"already at the east edge: no move", 0, MSB_PAGEDOWN, {120, 90, 180, -90}, {120, 90, 180, -90}},
        {"line down goes south", 1, MSB_LINEDOWN, {-180, 60, 180, 20}, {-180, 56, 180, 16}},
        {"page up stops at the north edge", 1, MSB_PAGEUP, {-180, 60, 180, 20}, {-180, 90, 180, 50}},
    };
    for (const Case& c : cases) {
        InputRig r;
        r.engine.m_Extent = c.start;
        r.engine.UpdateScrollRanges();
        r.engine.ScrollView(c.bar, c.code, 0, false);
        ExpectExtent(r.engine.m_Extent, c.expected.x1, c.expected.y1, c.expected.x2, c.expected.y2, c.what);
        EXPECT_NE(r.engine.m_dwFlags & MEF_NOSCROLLRENDER, 0u) << c.what;
        EXPECT_NE(r.engine.m_dwFlags & MEF_SCROLLING, 0u) << c.what;
        const MapScrollInfo& info = c.bar == 0 ? r.engine.HorzScrollInfo() : r.engine.VertScrollInfo();
        const double offset = c.bar == 0 ? c.expected.x1 + 180 : 90 - c.expected.y1;
        EXPECT_EQ(info.nPos, static_cast<int>(offset + 0.5)) << c.what;
    }

    InputRig r;
    r.engine.m_Extent.Set(-180, 90, -120, -90);
    r.engine.UpdateScrollRanges();
    ASSERT_EQ(r.engine.HorzScrollInfo().nMax, 360);
    r.engine.ScrollView(0, MSB_THUMBTRACK, 90, true);
    ExpectExtent(r.engine.m_Extent, -90, 90, -30, -90, "thumb");
    EXPECT_EQ(r.engine.HorzScrollInfo().nPos, 90);
    EXPECT_EQ(r.engine.m_dwFlags & MEF_NOSCROLLRENDER, 0u);
    r.engine.ScrollView(0, MSB_ENDSCROLL, 90, false);
    EXPECT_EQ(r.engine.m_dwFlags & (MEF_SCROLLING | MEF_NOSCROLLRENDER), 0u);
    EXPECT_NE(r.engine.m_dwFlags & MEF_RENDERALLOWED, 0u);
}

TEST(EngineWindow, ACtrlShiftDragMovesOnlyAnOutlineThatTheReleaseTakesAway)
{
    WindowRig r;
    ASSERT_NE(r.wnd, nullptr);
    QImage& surface = r.wnd->Surface();
    const QRgb base = 0xFF102030u;
    const QRgb inverted = 0xFFEFDFCFu;
    surface.fill(base);
    const CGeoRect view = r.engine.m_Extent;
    r.engine.m_nDragKind = -1;
    r.engine.m_rcDragRef = RECT{10, 10, 30, 20};
    const UINT keys = MK_LBUTTON | MK_CONTROL | MK_SHIFT;
    r.log.clear();
    r.engine.OnLButtonDown(keys, POINT{50, 50});
    r.engine.OnMouseMove(keys, POINT{60, 55});
    EXPECT_TRUE(r.log.empty());  // the layers are not asked
    EXPECT_TRUE(EqualRect(r.engine.m_rcRubberBand, RECT{20, 15, 40, 25}));
    EXPECT_EQ(surface.pixel(20, 20), inverted);
    EXPECT_EQ(surface.pixel(30, 25), inverted);
    EXPECT_EQ(surface.pixel(30, 20), base);
    r.engine.OnLButtonUp(MK_CONTROL | MK_SHIFT, POINT{60, 55});
    EXPECT_EQ(surface.pixel(20, 20), base);
    EXPECT_EQ(surface.pixel(30, 25), base);
    EXPECT_EQ(r.engine.m_Extent, view);
    EXPECT_EQ(r.engine.m_dwFlags & MEF_DRAGGING, 0u);

    // After a zoom box the drag kind stays that of the box.
    r.engine.m_dwFlags |= MEF_ZOOMBOX;
    r.engine.OnLButtonDown(MK_LBUTTON, POINT{100, 50});
    r.engine.OnLButtonUp(0, POINT{100, 50});
    EXPECT_EQ(r.engine.m_nDragKind, 8);
}

// On Robinson the window's corners lie off the map: the cursor texts go
// blank there, and a zoom box or click that starts there leaves the view
// as it was instead of going to a longitude wrapped round the world.
TEST(EngineZoom, OffTheProjectedMapThereIsNothingToZoomTo)
{
    struct Case {
        const char* what;
        int x0, y0, x1, y1;
        bool zooms;
    };
    const std::vector<Case> cases = {
        {"a box from the north-west corner", 0, 0, 100, 50, false},
        {"a box from the south-west corner", 5, 170, 105, 179, false},
        {"a click in the corner", 2, 2, 2, 2, false},
        {"a box on the map", 120, 60, 220, 60, true},
        {"a click on the map", 180, 90, 180, 90, true},
    };
    for (const Case& c : cases) {
        InputRig r;
        r.Add("layer", 1, RECT{0, 0, 0, 0});
        r.engine.SetProjection("+proj=robin");
        ASSERT_TRUE(r.engine.RecalcScale());
        const CGeoRect before = r.engine.m_Extent;
        ZoomDrag(r, c.x0, c.y0, c.x1, c.y1);
        const CGeoRect& e = r.engine.m_Extent;
        EXPECT_EQ(e != before, c.zooms) << c.what;
        EXPECT_TRUE(std::isfinite(e.x1) && std::isfinite(e.y1) && std::isfinite(e.x2) && std::isfinite(e.y2))
            << c.what;
        EXPECT_LT(e.x1, e.x2) << c.what;
        EXPECT_GT(e.y1, e.y2) << c.what;
        EXPECT_EQ(r.engine.m_dwFlags & (MEF_ZOOMBOX | MEF_DRAGGING), 0u) << c.what;
    }

    InputRig r(0);
    r.engine.SetProjection("+proj=robin");
    ASSERT_TRUE(r.engine.RecalcScale());
    r.Message(WM_MOUSEMOVE, 3, 3);
    EXPECT_EQ(r.engine.m_strCursorLon, " ");
    EXPECT_EQ(r.engine.m_strCursorLat, " ");
    r.Message(WM_MOUSEMOVE, 90, 90);  // half-way to the west edge on the equator
    EXPECT_EQ(r.engine.m_strCursorLon.substr(0, 2), "90");
    EXPECT_EQ(r.engine.m_strCursorLon.back(), 'W');
}

// Under a projection the library cannot invert no client point has a
// place: a zoom box or click leaves the view as it was, the cursor texts go
// blank, and the map still draws through the forward projection, set up
// once for all of it.
TEST(EngineZoom, WithoutAnInverseNoPointHasAPlaceAndTheMapStillDraws)
{
    const char* const projections[] = {"+proj=boggs", "+proj=wag7", "+proj=vandg2", "+proj=vandg3",
                                       "+proj=vandg4", "+proj=larr", "+proj=lask", "+proj=nicol",
                                       "+proj=apian", "+proj=ortel", "+proj=bacon", "+proj=gins8"};
    int projected = 0;
    for (const char* projection : projections) {
        SCOPED_TRACE(projection);
        InputRig r(0);
        r.Add("layer", 1, RECT{0, 0, 0, 0});
        r.engine.SetProjection(projection);
        // A world whose box cannot be projected falls back to the linear view.
        if (!r.engine.RecalcScale() || !(r.engine.m_dwFlags & MEF_PROJECTED))
            continue;
        ++projected;
        POINT centre{0, 0};
        r.engine.GeoToClient(0.0, 0.0, &centre);
        const long setups = ProjDriverSetupCount();
        const CGeoRect before = r.engine.m_Extent;
        EXPECT_EQ(r.engine.ClientToGeoPoint(centre).first, HUGE_VAL);
        ZoomDrag(r, centre.x, centre.y, centre.x, centre.y);
        ZoomDrag(r, centre.x - 40, centre.y - 20, centre.x + 40, centre.y + 20);
        EXPECT_EQ(r.engine.m_Extent, before);
        EXPECT_EQ(r.engine.m_dwFlags & (MEF_ZOOMBOX | MEF_DRAGGING), 0u);
        r.Message(WM_MOUSEMOVE, centre.x, centre.y);
        EXPECT_EQ(r.engine.m_strCursorLon, " ");
        EXPECT_EQ(r.engine.m_strCursorLat, " ");
        POINT again{0, 0};
        r.engine.GeoToClient(0.0, 0.0, &again);
        EXPECT_EQ(again.x, centre.x);
        EXPECT_EQ(again.y, centre.y);
        EXPECT_EQ(ProjDriverSetupCount(), setups);
    }
    EXPECT_GE(projected, 6);
}

// A zoom box off the projected map changes no view, so nothing paints over
// its band: the release takes the band away itself.
TEST(EngineWindow, AZoomBoxOffTheMapTakesItsBandAway)
{
    WindowRig r;
    ASSERT_NE(r.wnd, nullptr);
    r.engine.SetProjection("+proj=robin");
    ASSERT_TRUE(r.engine.RecalcScale());
    const CGeoRect before = r.engine.m_Extent;
    QImage& surface = r.wnd->Surface();
    surface.fill(0xFF102030u);
    r.engine.m_dwFlags |= MEF_ZOOMBOX;
    r.Mouse(QEvent::MouseButtonPress, Qt::LeftButton, 2, 2);
    r.Mouse(QEvent::MouseMove, Qt::LeftButton, 62, 2);
    ASSERT_EQ(surface.pixel(30, 2), 0xFFEFDFCFu);
    r.Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, 62, 2);
    EXPECT_EQ(r.engine.m_Extent, before);
    EXPECT_EQ(surface.pixel(30, 2), 0xFF102030u);
    EXPECT_EQ(surface.pixel(2, 10), 0xFF102030u);
    EXPECT_EQ(surface.pixel(62, 10), 0xFF102030u);
}

// Zoom clicks at one place go no deeper than about ten centimetres: the
// extent keeps a width and height, the scales stay finite, and Zoom Out
// doubles the view back over the whole world.
TEST(EngineZoom, ClicksStopAtTheSmallestExtentAndZoomOutComesBack)
{
    for (const char* projection : {"", "+proj=gall +lon_0=0"}) {
        SCOPED_TRACE(projection);
        InputRig r;
        r.Add("layer", 1, RECT{0, 0, 0, 0});
        r.engine.SetProjection(projection);
        ASSERT_TRUE(r.engine.RecalcScale());
        double smallest = 360.0;
        for (int i = 0; i < 80; ++i) {
            ZoomDrag(r, 100, 40, 100, 40);
            const CGeoRect& e = r.engine.m_Extent;
            ASSERT_GE(e.x2 - e.x1, 1e-6) << i;
            ASSERT_GE(e.y1 - e.y2, 1e-6) << i;
            ASSERT_TRUE(std::isfinite(r.engine.m_dScaleX) && std::isfinite(r.engine.m_dScaleY)) << i;
            smallest = std::min(smallest, e.x2 - e.x1);
        }
        EXPECT_LT(smallest, 4e-6);
        // Each click keeps its half inside the last extent, so the clicks
        // walk into the corner the point lies towards.
        const auto geo = r.engine.ClientToGeoPoint(POINT{180, 90});
        EXPECT_NEAR(geo.first, -160.0, 1e-5);
        EXPECT_NEAR(geo.second, 90.0, 1e-5);
        for (int i = 0; i < 40; ++i)
            r.engine.ZoomOut(false);
        const CGeoRect& e = r.engine.m_Extent;
        EXPECT_LE(e.x1, -180.0);
        EXPECT_GE(e.x2, 180.0);
        EXPECT_GE(e.y1, 90.0);
        EXPECT_LE(e.y2, -90.0);
    }
}
