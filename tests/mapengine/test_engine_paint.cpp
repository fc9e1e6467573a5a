// The engine's window: creation, re-layout, scroll bars and the paint path
// (partial copies, full renders, dirty rectangles, deferral), read back from
// the retained surface.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include "mapengine/engine/MapEngine.h"
#include "mapengine/engine/MapEngineWnd.h"
#include "mapengine/layers/MapScaleLayer.h"
#include "mapengine/layers/SiteLayer.h"
#include "mapengine/layers/TimeShadeLayer.h"
#include "mapengine/objects/GraphicObject.h"
#include "platform/base/winmath.h"
#include "platform/ui/gdi/sysmetrics.h"
#include "tests/mapengine/MessageRecorder.h"
#include "tests/support/ScopedXdgDirs.h"
#include "tests/support/WholeWorldView.h"

namespace {

class Owner : public CWnd {
public:
    int painted = 0;
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        if (msg == WM_MAPENGINE_PAINTED)
            ++painted;
        return CWnd::WindowProc(msg, wParam, lParam);
    }
};

// Fills its rectangle and logs each draw: "name/full" in a render,
// "name/dirty" in a dirty repaint, "name/direct" on the window.
class PaintLayer : public CMapLayer {
public:
    PaintLayer(std::vector<std::string>* log, std::string name, LONG kind, RECT rc, COLORREF colour)
        : m_log(log), m_rc(rc), m_colour(colour)
    {
        m_strName = std::move(name);
        m_nKind = kind;
        m_bVisible = TRUE;
    }
    BOOL Attach(const std::string& name) override
    {
        m_attachOptions = m_pMapEngine ? m_pMapEngine->m_dwOptions : 0;
        m_attachedAs = name;
        return TRUE;
    }
    void Draw(CDC* dc, const DirtyRectList* dirty, uint32_t* bits) override
    {
        m_log->push_back(m_strName + (dirty ? "/dirty" : bits ? "/full" : "/direct"));
        dc->FillSolidRect(m_rc, m_colour);
    }
    std::vector<std::string>* m_log;
    RECT m_rc;
    COLORREF m_colour;
    DWORD m_attachOptions = 0;
    std::string m_attachedAs;
};

// Writes its colour straight into the render image's pixels, as the time
// shade does, over its rectangle (client-sized, top-down rows).
class PixelLayer : public PaintLayer {
public:
    using PaintLayer::PaintLayer;
    void Draw(CDC* dc, const DirtyRectList* dirty, uint32_t* bits) override
    {
        m_log->push_back(m_strName + (dirty ? "/dirty" : bits ? "/full" : "/direct"));
        if (!bits)
            return;
        const int width = dc->Image().width();
        const QRgb px = 0xFF000000u | (GetRValue(m_colour) << 16) | (GetGValue(m_colour) << 8) | GetBValue(m_colour);
        for (int y = m_rc.top; y < m_rc.bottom; ++y)
            for (int x = m_rc.left; x < m_rc.right; ++x)
                bits[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] = px;
    }
};

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr QRgb kRedPx = 0xFFFF0000u;
constexpr QRgb kGreenPx = 0xFF00FF00u;
constexpr QRgb kBluePx = 0xFF0000FFu;

struct Rig {
    testsupport::ScopedXdgDirs dirs;
    Owner owner;
    CMapEngine engine;
    CMapEngineWnd* wnd = nullptr;
    std::vector<std::string> log;

    explicit Rig(bool noDefer = true)
    {
        owner.resize(300, 200);
        engine.SetOwner(&owner);
        testsupport::PresetWholeWorld(engine, 200, 100, noDefer ? DWORD{MEF_NODEFER} : 0u);
        EXPECT_TRUE(engine.Create(RECT{0, 0, 200, 100}, &owner, 5000, 0x30, WS_CHILD | WS_VISIBLE));
        wnd = static_cast<CMapEngineWnd*>(engine.GetWindow());
    }
    template <class Layer = PaintLayer>
    PaintLayer* Add(const std::string& name, LONG kind, RECT rc, COLORREF colour)
    {
        auto layer = std::make_unique<Layer>(&log, name, kind, rc, colour);
        PaintLayer* p = layer.get();
        engine.InsertLayer(engine.GetLayerCount(), std::move(layer));
        return p;
    }
    // The re-layout that the 1 ms timer after the first size runs.
    void Relayout() { engine.OnTimerWindow(kMapEngineTimerId); }
    void PaintAll()
    {
        wnd->InvalidateRect(nullptr);
        wnd->UpdateWindow();
    }
    QRgb Px(int x, int y) const { return wnd->Surface().pixel(x, y); }
};

}  // namespace

TEST(EnginePaint, CreationRunsBeforeTheOptionsAreStoredAndStartsTheRelayout)
{
    testsupport::ScopedXdgDirs dirs;
    std::vector<std::string> log;
    PaintLayer* made = nullptr;
    CMapEngine::DefaultLayerMaker() = [&] {
        auto layer = std::make_unique<PaintLayer>(&log, "Grid/Scale", MAPLAYER_SCALE, RECT{0, 0, 1, 1}, kRed);
        made = layer.get();
        return layer;
    };
    {
        Owner owner;
        CMapEngine engine;
        engine.m_dwFlags |= MEF_NODEFER;
        ASSERT_TRUE(engine.Create(RECT{0, 0, 200, 100}, &owner, 5000, 0x30, WS_CHILD | WS_VISIBLE));
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->m_attachOptions, 1u);
        EXPECT_EQ(made->m_attachedAs, "Grid/Scale");
        EXPECT_EQ(made->m_pMapEngine, &engine);
        EXPECT_EQ(engine.m_dwOptions, 0x30u);
        EXPECT_EQ(engine.GetOwner(), &owner);
        EXPECT_EQ(engine.m_nID, 5000u);
        // Not preset: the world and the default projection string.
        EXPECT_EQ(engine.m_Extent, CGeoRect(-180, 90, 180, -90));
        EXPECT_EQ(engine.m_strProjection, "+proj=gall +lon_0=0");
        // The size after creation asks for a 1 ms re-layout.
        EXPECT_EQ(engine.m_nTimerID, kMapEngineTimerId);
        EXPECT_EQ(engine.m_nTimerMs, 1u);
        EXPECT_NE(engine.m_dwFlags & MEF_RELAYOUTPENDING, 0u);
        EXPECT_EQ(engine.m_dwFlags & MEF_RENDERALLOWED, 0u);
        engine.OnTimerWindow(kMapEngineTimerId);
        EXPECT_EQ(engine.m_nTimerID, 0u);
        EXPECT_EQ(engine.m_dwFlags & MEF_RELAYOUTPENDING, 0u);
        EXPECT_NE(engine.m_dwFlags & MEF_RENDERALLOWED, 0u);
        EXPECT_TRUE(EqualRect(engine.m_rcClient, RECT{0, 0, 200, 100}));
    }
    CMapEngine::DefaultLayerMaker() = nullptr;
}

TEST(EnginePaint, FullPaintRendersBottomToTopAndNotifiesOnce)
{
    Rig r;
    r.Add("A", 1, RECT{0, 0, 100, 100}, kRed);
    r.Add("B", 2, RECT{50, 0, 150, 100}, kGreen);
    PaintLayer* hidden = r.Add("C", 3, RECT{0, 0, 200, 100}, kBlue);
    hidden->m_bVisible = FALSE;
    r.Relayout();
    const int before = r.owner.painted;
    r.PaintAll();
    EXPECT_EQ(r.log, (std::vector<std::string>{"A/full", "B/full"}));
    EXPECT_EQ(r.owner.painted, before + 1);
    EXPECT_EQ(r.Px(10, 10), kRedPx);
    EXPECT_EQ(r.Px(75, 10), kGreenPx);
    EXPECT_EQ(r.Px(140, 90), kGreenPx);
    EXPECT_TRUE(r.engine.m_bViewImageValid);
    // No thematic or site layer: the object-layer base is the picture.
    ASSERT_FALSE(r.engine.m_ObjectLayerBase.IsNull());
    EXPECT_EQ(r.engine.m_ObjectLayerBase.Image()->pixel(75, 10), kGreenPx);
    EXPECT_EQ(r.engine.m_Navigator.GetCount(), 1);
    EXPECT_EQ(r.engine.GetMaskDC(), nullptr);
}

TEST(EnginePaint, PartialInvalidationCopiesTheSavedViewBack)
{
    Rig r;
    PaintLayer* a = r.Add("A", 1, RECT{0, 0, 200, 100}, kRed);
    r.Relayout();
    r.PaintAll();
    r.log.clear();
    const int painted = r.owner.painted;

    // Scribble on the surface, then repaint 10 x 10 of it.
    {
        CClientDC dc(r.wnd);
        dc.FillSolidRect(RECT{0, 0, 200, 100}, kBlue);
    }
    a->m_colour = kGreen;
    RECT area{20, 30, 30, 40};
    r.wnd->InvalidateRect(&area);
    r.wnd->UpdateWindow();
    EXPECT_TRUE(r.log.empty());
    EXPECT_EQ(r.owner.painted, painted);
    EXPECT_EQ(r.Px(20, 30), kRedPx);
    EXPECT_EQ(r.Px(29, 39), kRedPx);
    EXPECT_EQ(r.Px(30, 39), kBluePx);
    EXPECT_EQ(r.Px(19, 30), kBluePx);

    // The whole client area always renders.
    r.PaintAll();
    EXPECT_EQ(r.log, (std::vector<std::string>{"A/full"}));
    EXPECT_EQ(r.Px(0, 0), kGreenPx);
}

TEST(EnginePaint, TheSavedViewSharesTheScreenUntilTheScreenIsDrawnOn)
{
    Rig r;
    r.Add("A", 1, RECT{0, 0, 200, 100}, kRed);
    r.Relayout();
    r.PaintAll();
    const QImage& surface = r.wnd->Surface();
    ASSERT_EQ(surface.size(), QSize(200, 100));
    // One picture, held twice.
    EXPECT_EQ(r.engine.m_SavedView.Image()->constBits(), surface.constBits());
    {
        CClientDC dc(r.wnd);
        dc.FillSolidRect(RECT{0, 0, 50, 50}, kBlue);
    }
    EXPECT_EQ(r.Px(10, 10), kBluePx);
    EXPECT_EQ(r.engine.m_SavedView.Image()->pixel(10, 10), kRedPx);
    EXPECT_NE(r.engine.m_SavedView.Image()->constBits(), r.wnd->Surface().constBits());
}

// A redraw of dirty rectangles over the object base leaves the saved view
// holding what the window shows and sharing its pixels, as after a render,
// rather than a copy of its own beside the window's; a window drawn on
// since the render gets the rectangles in both, its scribble left out of
// the saved view.
TEST(EnginePaint, ARedrawOfDirtyRectanglesKeepsTheSavedViewSharingTheScreen)
{
    for (const bool scribbled : {false, true}) {
        SCOPED_TRACE(scribbled ? "window drawn on before" : "window as rendered");
        Rig r;
        r.Add("shade", MAPLAYER_TIMESHADE, RECT{0, 0, 200, 100}, kRed);
        PaintLayer* site = r.Add("site", MAPLAYER_SITE, RECT{100, 0, 200, 100}, kGreen);
        r.Relayout();
        r.PaintAll();
        ASSERT_EQ(r.engine.m_SavedView.Image()->constBits(), r.wnd->Surface().constBits());
        if (scribbled) {
            CClientDC dc(r.wnd);
            dc.FillSolidRect(RECT{0, 0, 20, 20}, kBlue);
        }
        site->m_colour = kBlue;
        const RECT dirty{120, 10, 140, 30};
        r.engine.RedrawDirtyRects(&dirty);
        EXPECT_EQ(r.Px(130, 20), kBluePx);
        EXPECT_EQ(r.Px(150, 50), kGreenPx);
        EXPECT_EQ(r.Px(50, 50), kRedPx);
        const QImage& saved = *r.engine.m_SavedView.Image();
        EXPECT_EQ(saved.pixel(130, 20), kBluePx);
        EXPECT_EQ(saved.pixel(150, 50), kGreenPx);
        EXPECT_EQ(saved.pixel(10, 10), kRedPx);
        EXPECT_EQ(r.Px(10, 10), scribbled ? kBluePx : kRedPx);
        EXPECT_EQ(saved.constBits() == r.wnd->Surface().constBits(), !scribbled);
        // The object base stays as the render left it.
        EXPECT_EQ(r.engine.m_ObjectLayerBase.Image()->pixel(130, 20), kRedPx);
    }
}

// An object far off the map marks a rectangle whose sides are further
// apart than an int holds: the window's part of it is still drawn again.
TEST(EnginePaint, ADirtyRectangleFarBeyondTheWindowRedrawsItsPartInside)
{
    const RECT cases[] = {
        {-2000000000, -2000000000, 2000000000, 2000000000},
        {INT32_MIN, 10, INT32_MAX, 30},
        {120, INT32_MIN, 140, INT32_MAX},
    };
    for (const RECT& dirty : cases) {
        SCOPED_TRACE(dirty.left);
        Rig r;
        r.Add("shade", MAPLAYER_TIMESHADE, RECT{0, 0, 200, 100}, kRed);
        PaintLayer* site = r.Add("site", MAPLAYER_SITE, RECT{100, 0, 200, 100}, kGreen);
        r.Relayout();
        r.PaintAll();
        site->m_colour = kBlue;
        r.engine.RedrawDirtyRects(&dirty);
        EXPECT_EQ(r.Px(130, 20), kBluePx);
        EXPECT_EQ(r.engine.m_SavedView.Image()->pixel(130, 20), kBluePx);
        EXPECT_TRUE(r.engine.m_DirtyRects.empty());
    }
}

TEST(EnginePaint, ScaleLayerRuleAndObjectBase)
{
    Rig r;
    r.Add("shade", MAPLAYER_TIMESHADE, RECT{0, 0, 200, 100}, kRed);
    PaintLayer* grid = r.Add("grid", MAPLAYER_SCALE, RECT{0, 0, 10, 10}, kBlue);
    r.Add("site", MAPLAYER_SITE, RECT{100, 0, 200, 100}, kGreen);
    grid->m_bVisible = TRUE;
    r.Relayout();
    r.PaintAll();
    // Without the border flag or grid bits the graticule layer is skipped,
    // visible or not.
    EXPECT_EQ(r.log, (std::vector<std::string>{"shade/full", "site/full"}));
    // The object-layer base is the picture before the site layer.
    EXPECT_EQ(r.engine.m_ObjectLayerBase.Image()->pixel(150, 50), kRedPx);
    EXPECT_EQ(r.engine.m_GridBase.Image()->pixel(5, 5), kRedPx);

    r.log.clear();
    grid->m_bVisible = FALSE;
    grid->m_dwFlags = 0x8;
    r.PaintAll();
    EXPECT_EQ(r.log, (std::vector<std::string>{"shade/full", "grid/full", "site/full"}));
    EXPECT_EQ(r.Px(5, 5), kBluePx);
    EXPECT_EQ(r.engine.m_GridBase.Image()->pixel(5, 5), kRedPx);

    // The grid base repaint follows the same rule.
    r.log.clear();
    r.engine.RedrawFromGridBase();
    EXPECT_EQ(r.log, (std::vector<std::string>{"grid/direct", "site/direct"}));
}

TEST(EnginePaint, ALayerWritingPixelsDrawsOnTheScreenAboveAnyLayer)
{
    // The pixel layer covers x 50..199; the drawing layer below it x 0..99.
    // Saving a base before a drawing layer must not leave the pixel layer
    // writing into that base.
    struct Case {
        const char* name;
        LONG belowKind;  // the drawing layer under the pixel layer
        DWORD belowFlags;
        LONG pixelKind;
        QRgb gridBase;    // what the grid base holds at (75, 50), 0 for none
        QRgb objectBase;  // what the object-layer base holds at (75, 50)
        QRgb objectBaseRight;  // and at (150, 50)
    } cases[] = {
        {"graticule below", MAPLAYER_SCALE, 0x8, MAPLAYER_TIMESHADE, 0xFF000000u, kGreenPx, kGreenPx},
        {"site below", MAPLAYER_SITE, 0, MAPLAYER_TIMESHADE, 0, 0xFF000000u, 0xFF000000u},
        {"site below a site", MAPLAYER_SITE, 0, MAPLAYER_SITE, 0, 0xFF000000u, 0xFF000000u},
        {"plain layer below", 1, 0, MAPLAYER_TIMESHADE, 0, kGreenPx, kGreenPx},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig r;
        PaintLayer* below = r.Add("below", c.belowKind, RECT{0, 0, 100, 100}, kBlue);
        below->m_dwFlags = c.belowFlags;
        r.Add<PixelLayer>("pixels", c.pixelKind, RECT{50, 0, 200, 100}, kGreen);
        r.Relayout();
        r.PaintAll();
        EXPECT_EQ(r.log, (std::vector<std::string>{"below/full", "pixels/full"}));
        EXPECT_EQ(r.Px(25, 50), kBluePx);
        EXPECT_EQ(r.Px(75, 50), kGreenPx);
        EXPECT_EQ(r.Px(150, 50), kGreenPx);
        EXPECT_EQ(r.engine.m_SavedView.Image()->pixel(150, 50), kGreenPx);
        if (c.gridBase) {
            EXPECT_EQ(r.engine.m_GridBase.Image()->pixel(75, 50), c.gridBase);
        }
        EXPECT_EQ(r.engine.m_ObjectLayerBase.Image()->pixel(75, 50), c.objectBase);
        EXPECT_EQ(r.engine.m_ObjectLayerBase.Image()->pixel(150, 50), c.objectBaseRight);
    }
}

TEST(EnginePaint, TimeShadeAboveTheGraticuleWithScalesShown)
{
    Rig r;
    // The engine's own graticule layer (index 0) shows its scales in the
    // border; the time shade lies above it and covers the map.
    r.engine.m_dwFlags |= MEF_BORDER;
    r.engine.UpdateView(FALSE);
    r.Relayout();
    ASSERT_EQ(r.engine.GetLayer(0)->m_nKind, MAPLAYER_SCALE);
    SYSTEMTIME st;
    st.wYear = 2026;
    st.wMonth = 3;
    st.wDay = 20;
    st.wHour = 12;
    CTimePoint noon;
    noon.SetFromSystemTime(st);
    auto shade = std::make_unique<CTimeShadeLayer>();
    ASSERT_TRUE(shade->IsLoaded());
    shade->SetTime(&noon);
    r.engine.InsertLayer(1, std::move(shade));
    r.PaintAll();

    const RECT draw = r.engine.m_rcDraw;
    ASSERT_TRUE(EqualRect(draw, RECT{25, 25, 175, 75}));
    // What the time shade alone writes into a client-sized image.
    QImage expect(200, 100, QImage::Format_RGB32);
    expect.fill(0xFF000000u);
    CTimeShadeLayer alone;
    alone.m_pMapEngine = &r.engine;
    alone.SetTime(&noon);
    alone.Draw(nullptr, nullptr, reinterpret_cast<uint32_t*>(expect.bits()));
    int differing = 0;
    int lit = 0;
    for (int y = draw.top; y < draw.bottom; ++y)
        for (int x = draw.left; x < draw.right; ++x) {
            differing += r.Px(x, y) != expect.pixel(x, y);
            lit += expect.pixel(x, y) != 0xFF000000u;
        }
    EXPECT_EQ(differing, 0);
    // Most of the map is not black: the probe sees the shade itself.
    EXPECT_GT(lit, RectWidth(draw) * RectHeight(draw) / 4);
    // The graticule's frame: the raised outer edge, the corner squares at
    // the frame inset and the frame's face where the labels stand.
    EXPECT_EQ(r.Px(0, 50), 0xFFC0C0C0u);
    EXPECT_EQ(r.Px(1, 50), 0xFFFFFFFFu);
    EXPECT_EQ(r.Px(20, 20), 0xFF000000u);
    EXPECT_EQ(r.Px(180, 80), 0xFF000000u);
    EXPECT_EQ(r.Px(100, 8), 0xFFC0C0C0u);
    // The grid base is the picture before the graticule: no shade in it.
    int gridBaseLit = 0;
    for (int y = draw.top; y < draw.bottom; ++y)
        for (int x = draw.left; x < draw.right; ++x)
            gridBaseLit += r.engine.m_GridBase.Image()->pixel(x, y) != 0xFF000000u;
    EXPECT_EQ(gridBaseLit, 0);
    EXPECT_EQ(*r.engine.m_SavedView.Image(), r.wnd->Surface().copy(0, 0, 200, 100));
}

TEST(EnginePaint, DirtyRectanglesMergeOnceAndRepaintOnTheSurface)
{
    {
        testsupport::ScopedXdgDirs dirs;
        CMapEngine engine;
        engine.AddDirtyRect(RECT{0, 0, 10, 10});
        engine.AddDirtyRect(RECT{20, 0, 30, 10});
        engine.AddDirtyRect(RECT{5, 5, 25, 8});
        ASSERT_EQ(engine.m_DirtyRects.size(), 2u);
        EXPECT_TRUE(EqualRect(engine.m_DirtyRects[0], RECT{0, 0, 25, 10}));
        EXPECT_TRUE(EqualRect(engine.m_DirtyRects[1], RECT{20, 0, 30, 10}));
        engine.AddDirtyRect(RECT{40, 40, 50, 50});
        EXPECT_EQ(engine.m_DirtyRects.size(), 3u);
        engine.ClearDirtyRects();
        EXPECT_TRUE(engine.m_DirtyRects.empty());
    }

    Rig r;
    r.Add("shade", MAPLAYER_TIMESHADE, RECT{0, 0, 200, 100}, kRed);
    PaintLayer* site = r.Add("site", MAPLAYER_SITE, RECT{0, 0, 200, 100}, kGreen);
    // A graticule line over the objects, drawn only with its grid on.
    PaintLayer* grid = r.Add("grid", MAPLAYER_SCALE, RECT{12, 0, 13, 100}, kRed);
    grid->m_dwFlags = MSF_GRID;
    r.Relayout();
    r.PaintAll();
    r.log.clear();
    site->m_colour = kBlue;
    grid->m_colour = RGB(255, 255, 0);
    const int painted = r.owner.painted;
    RECT dirty{10, 10, 20, 20};
    r.engine.RedrawDirtyRects(&dirty);
    // Everything from the first object layer up, the layers below not.
    EXPECT_EQ(r.log, (std::vector<std::string>{"site/dirty", "grid/direct"}));
    EXPECT_TRUE(r.engine.m_DirtyRects.empty());
    EXPECT_EQ(r.Px(10, 10), kBluePx);
    EXPECT_EQ(r.Px(19, 19), kBluePx);
    EXPECT_EQ(r.Px(20, 20), kGreenPx);
    // The line is drawn again over the objects, inside the rectangle only.
    EXPECT_EQ(r.Px(12, 15), 0xFFFFFF00u);
    EXPECT_EQ(r.Px(12, 25), kRedPx);
    // Nothing is left invalid, so no copy from the saved view erases it.
    EXPECT_TRUE(r.wnd->InvalidRegion().isEmpty());
    r.wnd->UpdateWindow();
    EXPECT_EQ(r.Px(15, 15), kBluePx);
    EXPECT_EQ(r.owner.painted, painted);
    // The saved view holds what the window shows: a partial paint copying
    // from it puts back the new picture, not the old.
    EXPECT_EQ(r.engine.m_SavedView.Image()->pixel(15, 15), kBluePx);
    EXPECT_EQ(r.engine.m_SavedView.Image()->pixel(25, 25), kGreenPx);
    RECT part{14, 14, 16, 16};
    r.wnd->InvalidateRect(&part);
    r.wnd->UpdateWindow();
    EXPECT_EQ(r.Px(15, 15), kBluePx);
    // Nor is the object-layer base, nor the history's picture of the view,
    // which holds the same pixels as the base.
    EXPECT_EQ(r.engine.m_ObjectLayerBase.Image()->pixel(15, 15), kRedPx);
    ASSERT_EQ(r.engine.m_Navigator.GetCount(), 1);
    const QImage& kept = r.engine.m_Navigator.GetAt(0)->m_Image;
    ASSERT_EQ(kept.size(), QSize(200, 100));
    EXPECT_EQ(kept.pixel(15, 15), kRedPx);
    EXPECT_EQ(kept.constBits(), r.engine.m_ObjectLayerBase.Image()->constBits());
    // The same view rendered again: its one snapshot takes the new base
    // instead of keeping the old picture beside it.
    const uchar* oldBase = r.engine.m_ObjectLayerBase.Image()->constBits();
    r.PaintAll();
    ASSERT_EQ(r.engine.m_Navigator.GetCount(), 1);
    EXPECT_NE(r.engine.m_ObjectLayerBase.Image()->constBits(), oldBase);
    EXPECT_EQ(r.engine.m_Navigator.GetAt(0)->m_Image.constBits(), r.engine.m_ObjectLayerBase.Image()->constBits());
}

namespace {

// A site-layer object that inverts its bounds: a pixel drawn twice shows
// as never drawn.
class InvertingObject : public CGraphicObject {
public:
    int draws = 0;
    void Draw(CDC* dc, const RECT* clip) override
    {
        ++draws;
        dc->SaveDC();
        if (clip)
            dc->IntersectClipRect(*clip);
        const RECT& b = m_rcBounds;
        dc->BitBlt(b.left, b.top, b.right - b.left, b.bottom - b.top, nullptr, 0, 0, DSTINVERT);
        dc->RestoreDC(-1);
    }
};

}  // namespace

TEST(EnginePaint, AnObjectInOverlappingDirtyRectanglesIsDrawnOncePerPixel)
{
    // Rectangles 1 and 2 are apart; 3 meets both, merges into 1 only, and
    // the merged one overlaps 2 (x 20..24). The fourth lies inside the
    // union already listed and adds nothing to draw.
    Rig r;
    r.engine.AddSiteLayer();
    GraphicObjectPtr made(new InvertingObject);
    auto* o = static_cast<InvertingObject*>(made.get());
    o->m_pMapEngine = &r.engine;
    o->m_dwFlags = GOF_DEFINITION | GOF_SHOWN;
    o->m_rcBounds = RECT{0, 0, 200, 100};
    r.engine.m_GraphicObjectArray.push_back(std::move(made));
    r.Relayout();
    r.PaintAll();
    ASSERT_EQ(o->draws, 0);  // a full render lays out sites only
    ASSERT_EQ(r.Px(10, 5), 0xFF000000u);

    for (const RECT& d : {RECT{0, 0, 10, 10}, RECT{20, 0, 30, 10}, RECT{5, 5, 25, 8}, RECT{0, 0, 10, 10}})
        r.engine.AddDirtyRect(d);
    ASSERT_EQ(r.engine.m_DirtyRects.size(), 2u);
    r.engine.RedrawDirtyRects(nullptr);
    const QRgb white = 0xFFFFFFFFu, black = 0xFF000000u;
    const struct {
        int x, y;
        QRgb px;
    } probes[] = {{0, 0, white}, {9, 9, white}, {22, 3, white}, {24, 9, white}, {29, 9, white},
                  {15, 5, white}, {30, 5, black}, {15, 10, black}, {50, 50, black}};
    for (const auto& p : probes)
        EXPECT_EQ(r.Px(p.x, p.y), p.px) << p.x << "," << p.y;
}

TEST(EnginePaint, ARenderThatFindsTheMaskDrawsNothingAndBlanksNothing)
{
    Rig r;
    r.Add("A", 1, RECT{0, 0, 200, 100}, kRed);
    r.Relayout();
    r.PaintAll();
    r.log.clear();
    ASSERT_TRUE(r.engine.CreateMaskBitmap());
    EXPECT_FALSE(r.engine.CreateMaskBitmap());
    r.PaintAll();
    EXPECT_TRUE(r.log.empty());
    EXPECT_EQ(r.Px(50, 50), kRedPx);
    EXPECT_EQ(r.engine.m_SavedView.Image()->pixel(50, 50), kRedPx);
    EXPECT_EQ(r.engine.m_ObjectLayerBase.Image()->pixel(50, 50), kRedPx);
    r.engine.DeleteMaskBitmap();
}

TEST(EnginePaint, DeferralTimersAndOneNoticePerPass)
{
    struct Case {
        DWORD extraFlags;
        UINT ms;
    } cases[] = {{0, 2000}, {MEF_SCROLLING, 750}};
    for (const Case& c : cases) {
        Rig r(false);
        // Without the no-deferral flag the re-layout waits 100 ms.
        EXPECT_EQ(r.engine.m_nTimerMs, 100u);
        r.Add("A", 1, RECT{0, 0, 200, 100}, kRed);
        r.Relayout();
        r.engine.m_dwFlags |= c.extraFlags;
        const int painted = r.owner.painted;
        r.PaintAll();
        // Deferred: nothing drawn, the owner told all the same.
        EXPECT_TRUE(r.log.empty());
        EXPECT_EQ(r.owner.painted, painted + 1);
        EXPECT_EQ(r.engine.m_nTimerID, kMapEngineTimerId);
        EXPECT_EQ(r.engine.m_nTimerMs, c.ms);
        EXPECT_NE(r.engine.m_dwFlags & MEF_RENDERDEFERRED, 0u);
        EXPECT_EQ(r.engine.m_dwFlags & MEF_RENDERALLOWED, 0u);
        EXPECT_FALSE(r.engine.m_bViewImageValid);

        // The timer runs the re-layout, which allows rendering again.
        r.engine.OnTimerWindow(kMapEngineTimerId);
        r.wnd->UpdateWindow();
        EXPECT_EQ(r.log, (std::vector<std::string>{"A/full"}));
        EXPECT_EQ(r.owner.painted, painted + 2);
        EXPECT_EQ(r.engine.m_dwFlags & MEF_RENDERDEFERRED, 0u);
        EXPECT_EQ(r.engine.m_dwFlags & MEF_SCROLLING, 0u);
        EXPECT_TRUE(r.engine.m_bViewImageValid);
    }
}

TEST(EnginePaint, SuspendedPaintingWaitsAndScrollingWithoutCtrlHoldsRenders)
{
    Rig r;
    r.Add("A", 1, RECT{0, 0, 200, 100}, kRed);
    r.Relayout();
    r.engine.SuspendPainting(TRUE);
    r.PaintAll();
    EXPECT_TRUE(r.log.empty());
    EXPECT_FALSE(r.wnd->InvalidRegion().isEmpty());
    r.engine.SuspendPainting(FALSE);
    r.wnd->UpdateWindow();
    EXPECT_EQ(r.log, (std::vector<std::string>{"A/full"}));

    r.log.clear();
    r.engine.OnScroll(0, MSB_THUMBTRACK, 10, false);
    EXPECT_NE(r.engine.m_dwFlags & MEF_NOSCROLLRENDER, 0u);
    r.PaintAll();
    EXPECT_TRUE(r.log.empty());
    r.engine.OnScroll(0, MSB_ENDSCROLL, 10, false);
    EXPECT_EQ(r.engine.m_dwFlags & (MEF_NOSCROLLRENDER | MEF_SCROLLING), 0u);
    r.wnd->UpdateWindow();
    EXPECT_EQ(r.log, (std::vector<std::string>{"A/full"}));
}

TEST(EnginePaint, RefreshMarksSiteLayersAndInvalidates)
{
    Rig r;
    PaintLayer* site = r.Add("site", MAPLAYER_SITE, RECT{0, 0, 1, 1}, kRed);
    PaintLayer* other = r.Add("other", 1, RECT{0, 0, 1, 1}, kRed);
    r.Relayout();
    r.PaintAll();
    r.engine.Refresh();
    EXPECT_EQ(site->m_dwFlags & 0x1, 0x1u);
    EXPECT_EQ(other->m_dwFlags & 0x1, 0u);
    EXPECT_EQ(r.wnd->InvalidRegion().boundingRect(), QRect(0, 0, 200, 100));
}

TEST(EnginePaint, ScrollBarsShowOnlyWhileZoomedIn)
{
    Rig r;
    r.Relayout();
    EXPECT_FALSE(r.wnd->HorzBar()->isVisibleTo(r.wnd));
    EXPECT_FALSE(r.wnd->VertBar()->isVisibleTo(r.wnd));
    EXPECT_TRUE(EqualRect(r.wnd->MapClientRect(), RECT{0, 0, 200, 100}));

    r.engine.m_Extent.Set(-90, 45, 90, -45);
    r.engine.UpdateScrollRanges();
    EXPECT_TRUE(r.wnd->HorzBar()->isVisibleTo(r.wnd));
    EXPECT_TRUE(r.wnd->VertBar()->isVisibleTo(r.wnd));
    const MapScrollInfo& h = r.engine.HorzScrollInfo();
    EXPECT_EQ(r.wnd->HorzBar()->pageStep(), h.nPage);
    EXPECT_EQ(r.wnd->HorzBar()->maximum(), h.nMax - h.nPage + 1);
    EXPECT_EQ(r.wnd->HorzBar()->value(), h.nPos);
    EXPECT_TRUE(EqualRect(r.wnd->MapClientRect(), RECT{0, 0, 184, 84}));

    // With the bars shown the whole window still renders in full.
    r.Add("A", 1, RECT{0, 0, 200, 100}, kRed);
    r.PaintAll();
    r.log.clear();
    r.PaintAll();
    EXPECT_EQ(r.log, (std::vector<std::string>{"A/full"}));
    EXPECT_EQ(r.engine.m_SavedView.GetSize().cx, 184);
}

TEST(EnginePaint, OutlineRegionFollowsTheBoundary)
{
    Rig r;
    r.Relayout();
    ASSERT_TRUE(r.engine.BuildOutlineRegion(FALSE));
    // 72 + 36 + 72 + 36 steps of 5 degrees, none repeated at this scale.
    EXPECT_EQ(r.engine.m_OutlinePoints.size(), 216u);
    EXPECT_TRUE(r.engine.m_OutlineRgn.PtInRegion(100, 50));
    ASSERT_TRUE(r.engine.BuildOutlineRegion(TRUE));
    const RECT box = plat::FromQRect(r.engine.m_OutlineRgn.Region().boundingRect());
    EXPECT_TRUE(EqualRect(box, r.engine.m_rcDraw));
}

TEST(EnginePaint, DestroyingTheOwnerResetsTheEngine)
{
    testsupport::ScopedXdgDirs dirs;
    CMapEngine engine;
    {
        Owner owner;
        engine.m_dwFlags |= MEF_NODEFER;
        ASSERT_TRUE(engine.Create(RECT{0, 0, 50, 50}, &owner, 5000, 1, WS_CHILD));
        ASSERT_NE(engine.GetWindow(), nullptr);
    }
    EXPECT_EQ(engine.GetWindow(), nullptr);
    EXPECT_EQ(engine.GetOwner(), nullptr);
    EXPECT_EQ(engine.GetLayerCount(), 0);
}

TEST(EnginePaint, ANewEngineStartsWithTheGraticuleLayer)
{
    testsupport::ScopedXdgDirs dirs;
    Owner owner;
    CMapEngine engine;
    engine.m_dwFlags |= MEF_NODEFER;
    ASSERT_TRUE(engine.Create(RECT{0, 0, 360, 180}, &owner, 5000, 0x30, WS_CHILD | WS_VISIBLE));
    ASSERT_EQ(engine.GetLayerCount(), 1);
    EXPECT_EQ(engine.GetLayer(0)->m_nKind, MAPLAYER_SCALE);
    EXPECT_EQ(engine.GetLayer(0)->m_strName, "Grid/Scale");
    EXPECT_EQ(engine.GetLayer(0)->m_pMapEngine, &engine);
    EXPECT_NE(engine.FindLayer(MAPLAYER_SCALE), nullptr);
    int start = 1;
    EXPECT_EQ(engine.FindLayer(MAPLAYER_SCALE, &start), nullptr);
    EXPECT_EQ(start, 1);
}

TEST(EnginePaint, ADocumentThatCannotBeReadFailsTheCreation)
{
    testsupport::ScopedXdgDirs dirs;
    MessageRecorder boxes;
    Owner owner;
    CMapEngine engine;
    engine.m_strDocPath = dirs.Root() + "/missing.map";
    EXPECT_FALSE(engine.Create(RECT{0, 0, 100, 50}, &owner, 5000, 0x30, WS_CHILD));
    EXPECT_EQ(engine.GetWindow(), nullptr);
    EXPECT_EQ(boxes.Boxes().size(), 1u);
}

TEST(EnginePaint, AnEightBitScreenShowsAndSavesTheDitheredPicture)
{
    Rig r;
    r.Add("A", 1, RECT{0, 0, 100, 100}, RGB(200, 30, 90));
    r.Add("B", 1, RECT{100, 0, 200, 100}, RGB(255, 255, 255));
    r.Relayout();
    plat::SetDisplayDepthOverride(8);
    r.PaintAll();
    plat::SetDisplayDepthOverride(0);
    ASSERT_FALSE(r.engine.m_SavedView.IsNull());
    for (QPoint p : {QPoint(10, 10), QPoint(150, 50), QPoint(199, 99)})
        EXPECT_EQ(r.Px(p.x(), p.y()), r.engine.m_SavedView.Image()->pixel(p)) << p.x();
    EXPECT_EQ(r.Px(150, 50), 0xFFFFFFFFu);
    // The object-layer base keeps the undithered picture.
    EXPECT_EQ(r.engine.m_ObjectLayerBase.Image()->pixel(10, 10), 0xFFC81E5Au);
}

namespace {

class ScrollLog : public CMapEngine {
public:
    std::vector<UINT> codes;
    void OnScroll(int bar, UINT code, int pos, bool ctrlDown) override
    {
        codes.push_back(code);
        CMapEngine::OnScroll(bar, code, pos, ctrlDown);
    }
};

// A laid-out engine whose scroll bars range over its extent.
struct ScrollRig {
    testsupport::ScopedXdgDirs dirs;
    Owner owner;
    ScrollLog engine;

    bool Create()
    {
        engine.m_dwFlags |= MEF_NODEFER;
        engine.m_dwFlags &= ~static_cast<DWORD>(MEF_BORDER);
        if (!engine.Create(RECT{0, 0, 200, 100}, &owner, 5000, 0x30, WS_CHILD | WS_VISIBLE))
            return false;
        engine.OnTimerWindow(kMapEngineTimerId);
        engine.m_Extent.Set(-90, 45, 90, -45);
        engine.UpdateScrollRanges();
        return true;
    }
    CMapEngineWnd* Wnd() { return static_cast<CMapEngineWnd*>(engine.GetWindow()); }
};

}  // namespace

TEST(EnginePaint, ScrollBarActionsBecomeScrollMessagesAndAReleaseEndsThem)
{
    ScrollRig r;
    ASSERT_TRUE(r.Create());
    ScrollLog& engine = r.engine;
    CMapEngineWnd* wnd = r.Wnd();
    wnd->HorzBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    wnd->HorzBar()->triggerAction(QAbstractSlider::SliderPageStepSub);
    EXPECT_NE(engine.m_dwFlags & MEF_SCROLLING, 0u);
    wnd->VertBar()->setSliderDown(true);
    wnd->VertBar()->triggerAction(QAbstractSlider::SliderMove);
    wnd->VertBar()->setSliderDown(false);
    EXPECT_EQ(engine.codes, (std::vector<UINT>{MSB_LINEDOWN, MSB_PAGEUP, MSB_THUMBTRACK, MSB_ENDSCROLL}));
    EXPECT_EQ(engine.m_dwFlags & (MEF_SCROLLING | MEF_NOSCROLLRENDER), 0u);
    EXPECT_NE(engine.m_dwFlags & MEF_RENDERALLOWED, 0u);
}

TEST(EnginePaint, AQuietSpellAfterAScrollBarActionEndsTheScrollOnce)
{
    ScrollRig r;
    ASSERT_TRUE(r.Create());
    ScrollLog& engine = r.engine;
    CMapEngineWnd* wnd = r.Wnd();
    wnd->HorzBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    const auto spin = [](int ms, const std::function<bool()>& done) {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    };
    spin(5000, [&] { return engine.codes.size() >= 2; });
    EXPECT_EQ(engine.codes, (std::vector<UINT>{MSB_LINEDOWN, MSB_ENDSCROLL}));
    EXPECT_EQ(engine.m_dwFlags & MEF_SCROLLING, 0u);
    // The quiet spell is timed once, not again and again.
    spin(static_cast<int>(3 * kScrollQuietMs), [] { return false; });
    EXPECT_EQ(engine.codes.size(), 2u);
}

TEST(EnginePaint, PaintingKeepsTheInsetDrawingRectangle)
{
    Rig r;
    r.engine.m_dwFlags |= MEF_BORDER;
    r.engine.UpdateView(FALSE);
    r.Relayout();
    const RECT inset{25, 25, 175, 75};
    ASSERT_TRUE(EqualRect(r.engine.m_rcDraw, inset));
    r.Add("A", 1, RECT{0, 0, 200, 100}, kRed);
    r.PaintAll();
    EXPECT_TRUE(EqualRect(r.engine.m_rcDraw, inset));
    // The map is clipped to the drawing rectangle.
    EXPECT_EQ(r.Px(30, 30), kRedPx);
    EXPECT_NE(r.Px(10, 10), kRedPx);
}

TEST(EnginePaint, EverySizeChangeRedrawsTheWholeWindow)
{
    for (bool relayout : {true, false}) {
        SCOPED_TRACE(relayout ? "with a re-layout" : "while the scroll ranges are set");
        Rig r;
        r.Add("A", 1, RECT{0, 0, 10, 10}, kRed);
        r.Relayout();
        r.PaintAll();
        r.log.clear();
        if (!relayout)
            r.engine.m_dwFlags &= ~static_cast<DWORD>(MEF_SIZERELAYOUT);
        r.wnd->MoveWindow(RECT{0, 0, 260, 130});
        if (relayout) {
            // The owner that placed the window need not wait for the timer.
            EXPECT_NE(r.engine.m_dwFlags & MEF_RELAYOUTPENDING, 0u);
            r.engine.RelayoutNow();
            EXPECT_EQ(r.engine.m_dwFlags & MEF_RELAYOUTPENDING, 0u);
        }
        EXPECT_EQ(r.wnd->InvalidRegion(), QRegion(0, 0, 260, 130));
        r.wnd->UpdateWindow();
        EXPECT_EQ(r.log, (std::vector<std::string>{"A/full"}));
    }
}

namespace {

// What the window shows on the screen: its paint, as the window system
// would have it.
QImage Shown(CMapEngineWnd* wnd) { return wnd->grab().toImage().convertToFormat(QImage::Format_RGB32); }

struct OverStack {
    const char* name;
    // kind, rectangle, colour, writes pixels; the last object layer's
    // colour is changed for the redraws.
    struct Layer {
        LONG kind;
        RECT rc;
        COLORREF colour;
        bool pixels;
    };
    std::vector<Layer> layers;
};

std::vector<PaintLayer*> Build(Rig& r, const OverStack& stack)
{
    std::vector<PaintLayer*> made;
    int n = 0;
    for (const OverStack::Layer& l : stack.layers) {
        const std::string name = "L" + std::to_string(n++);
        PaintLayer* p = l.pixels ? r.Add<PixelLayer>(name, l.kind, l.rc, l.colour) : r.Add(name, l.kind, l.rc, l.colour);
        if (l.kind == MAPLAYER_SCALE)
            p->m_dwFlags = 0x8;
        made.push_back(p);
    }
    return made;
}

const std::vector<OverStack>& OverStacks()
{
    static const std::vector<OverStack> stacks = {
        {"shade and sites",
         {{MAPLAYER_TIMESHADE, {0, 0, 200, 100}, kRed, true}, {MAPLAYER_SITE, {100, 0, 200, 60}, kGreen, false}}},
        {"a plain layer, regions and sites over one another",
         {{1, {0, 0, 200, 100}, kBlue, false},
          {MAPLAYER_THEMATIC, {20, 10, 120, 90}, kRed, false},
          {MAPLAYER_SITE, {90, 40, 180, 70}, kGreen, false}}},
        {"a graticule shown under the sites",
         {{MAPLAYER_TIMESHADE, {0, 0, 200, 100}, kRed, true},
          {MAPLAYER_SCALE, {0, 0, 30, 30}, kBlue, false},
          {MAPLAYER_SITE, {10, 10, 60, 50}, kGreen, false}}},
        {"no object layer", {{1, {0, 0, 200, 100}, kGreen, false}, {1, {50, 20, 90, 80}, kRed, false}}},
    };
    return stacks;
}

}  // namespace

// A window that draws the layers above the object-layer base at each paint
// shows what one keeping them drawn shows, after a render, a redraw of
// dirty rectangles, a partial paint, a plain mouse move and a click.
TEST(EnginePaint, PaintingTheLayersAboveTheBaseShowsWhatKeepingThemShows)
{
    for (const OverStack& stack : OverStacks()) {
        SCOPED_TRACE(stack.name);
        Rig kept;
        Rig over;
        over.engine.SetPaintsAboveBase(true);
        std::vector<PaintLayer*> keptLayers = Build(kept, stack);
        std::vector<PaintLayer*> overLayers = Build(over, stack);
        for (Rig* r : {&kept, &over}) {
            r->Relayout();
            r->PaintAll();
        }
        EXPECT_TRUE(Shown(over.wnd) == Shown(kept.wnd)) << "after the render";

        // A changed layer asks for the redraw of what it covers, in parts.
        keptLayers.back()->m_colour = kBlue;
        overLayers.back()->m_colour = kBlue;
        const RECT changed = keptLayers.back()->m_rc;
        const RECT left{changed.left, changed.top, (changed.left + changed.right) / 2, changed.bottom};
        const RECT right{left.right, changed.top, changed.right, changed.bottom};
        for (Rig* r : {&kept, &over}) {
            r->engine.AddDirtyRect(left);
            r->engine.RedrawDirtyRects(&right);
        }
        EXPECT_TRUE(Shown(over.wnd) == Shown(kept.wnd)) << "after a redraw of dirty rectangles";

        const RECT part{5, 5, 40, 40};
        for (Rig* r : {&kept, &over}) {
            r->wnd->InvalidateRect(&part);
            r->wnd->UpdateWindow();
        }
        EXPECT_TRUE(Shown(over.wnd) == Shown(kept.wnd)) << "after a partial paint";

        for (Rig* r : {&kept, &over})
            r->wnd->WindowProc(WM_MOUSEMOVE, 0, MAKELPARAM(120, 50));
        EXPECT_TRUE(Shown(over.wnd) == Shown(kept.wnd)) << "after a plain move";

        for (Rig* r : {&kept, &over}) {
            r->wnd->WindowProc(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(120, 50));
            r->wnd->WindowProc(WM_LBUTTONUP, 0, MAKELPARAM(120, 50));
        }
        // The window holds the whole picture, as one that keeps it, until
        // its next paint.
        EXPECT_FALSE(over.engine.ShowsBaseAlone());
        EXPECT_TRUE(over.wnd->Surface() == kept.wnd->Surface());
        EXPECT_TRUE(*over.engine.m_SavedView.Image() == *kept.engine.m_SavedView.Image());
        EXPECT_TRUE(Shown(over.wnd) == Shown(kept.wnd)) << "after a click";
        EXPECT_TRUE(over.engine.ShowsBaseAlone());

        for (Rig* r : {&kept, &over})
            r->PaintAll();
        EXPECT_TRUE(Shown(over.wnd) == Shown(kept.wnd)) << "after the next render";
    }
}

// A render keeps its whole picture until the window has painted it, as
// its owner may read what the layers laid out before then; from then on
// the base, the window's pixels and the saved view are one picture, the
// layers above drawn at each paint; a redraw of dirty rectangles draws
// nothing at once and has the next paint draw them there.
TEST(EnginePaint, PaintingTheLayersAboveTheBaseHoldsOnePicture)
{
    Rig r;
    r.engine.SetPaintsAboveBase(true);
    r.Add<PixelLayer>("shade", MAPLAYER_TIMESHADE, RECT{0, 0, 200, 100}, kRed);
    PaintLayer* site = r.Add("site", MAPLAYER_SITE, RECT{100, 0, 200, 100}, kGreen);
    r.Relayout();
    r.PaintAll();
    EXPECT_EQ(r.log, (std::vector<std::string>{"shade/full", "site/full"}));
    EXPECT_FALSE(r.engine.ShowsBaseAlone());
    EXPECT_EQ(r.Px(150, 50), kGreenPx);
    EXPECT_EQ(Shown(r.wnd).pixel(150, 50), kGreenPx);
    ASSERT_TRUE(r.engine.ShowsBaseAlone());
    const uchar* base = r.engine.m_ObjectLayerBase.Image()->constBits();
    EXPECT_EQ(r.wnd->Surface().constBits(), base);
    EXPECT_EQ(r.engine.m_SavedView.Image()->constBits(), base);
    EXPECT_EQ(r.Px(150, 50), kRedPx);
    r.log.clear();
    EXPECT_EQ(Shown(r.wnd).pixel(150, 50), kGreenPx);
    EXPECT_EQ(r.log, (std::vector<std::string>{"site/dirty"}));

    r.log.clear();
    site->m_colour = kBlue;
    const RECT dirty{120, 10, 140, 30};
    r.engine.RedrawDirtyRects(&dirty);
    EXPECT_TRUE(r.log.empty());
    EXPECT_TRUE(r.engine.m_DirtyRects.empty());
    const QImage shown = Shown(r.wnd);
    EXPECT_EQ(r.log, (std::vector<std::string>{"site/dirty"}));
    EXPECT_EQ(shown.pixel(130, 20), kBluePx);
    EXPECT_EQ(shown.pixel(50, 50), kRedPx);
    EXPECT_EQ(r.wnd->Surface().constBits(), base);
    EXPECT_EQ(r.engine.m_SavedView.Image()->constBits(), base);

    // A partial paint finds the saved view holding the window's pixels:
    // nothing is copied and no copy made.
    const RECT part{10, 10, 20, 20};
    r.wnd->InvalidateRect(&part);
    r.wnd->UpdateWindow();
    EXPECT_EQ(r.wnd->Surface().constBits(), base);

    // Turned off, the window keeps the whole picture again.
    r.engine.SetPaintsAboveBase(false);
    EXPECT_FALSE(r.engine.ShowsBaseAlone());
    EXPECT_NE(r.wnd->Surface().constBits(), base);
    EXPECT_EQ(r.engine.m_SavedView.Image()->constBits(), r.wnd->Surface().constBits());
    EXPECT_EQ(r.Px(130, 20), kBluePx);
    EXPECT_EQ(r.engine.m_ObjectLayerBase.Image()->pixel(130, 20), kRedPx);
}

// Where the base alone would not do, the window keeps the whole picture: a
// graticule above the object layers (its grid base would be missing), an
// 8-bit screen (it shows the dithered picture).
TEST(EnginePaint, PaintingTheLayersAboveTheBaseFallsBackToWholePictures)
{
    for (const bool eightBits : {false, true}) {
        SCOPED_TRACE(eightBits ? "8-bit screen" : "graticule above the sites");
        Rig r;
        r.engine.SetPaintsAboveBase(true);
        r.Add("shade", MAPLAYER_TIMESHADE, RECT{0, 0, 200, 100}, kRed);
        r.Add("site", MAPLAYER_SITE, RECT{100, 0, 200, 100}, kGreen);
        if (!eightBits)
            r.Add("grid", MAPLAYER_SCALE, RECT{0, 0, 10, 10}, kBlue)->m_dwFlags = 0x8;
        r.Relayout();
        if (eightBits)
            plat::SetDisplayDepthOverride(8);
        r.PaintAll();
        Shown(r.wnd);
        plat::SetDisplayDepthOverride(0);
        EXPECT_FALSE(r.engine.ShowsBaseAlone());
        EXPECT_NE(r.wnd->Surface().constBits(), r.engine.m_ObjectLayerBase.Image()->constBits());
    }
}
