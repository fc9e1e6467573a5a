// The tray base window: its defaults, sliding its contents with the child
// windows, layout on size changes, its fill, and the scroll helper that the
// strip and the trays share.
#include <vector>

#include <gtest/gtest.h>

#include "app/widgets/ScrollArea.h"
#include "app/widgets/Tray.h"
#include "platform/base/winmath.h"
#include "platform/ui/gdi/convert.h"
#include "platform/ui/gdi/syscolors.h"

namespace {

class TestTray : public CTray {
public:
    struct Layout {
        UINT type;
        int cx, cy;
    };
    std::vector<Layout> layouts;
    void SetContentRight(int right) { m_nContentRight = right; }
    void RecalcLayout(UINT type, int cx, int cy) override
    {
        layouts.push_back({type, cx, cy});
        CTray::RecalcLayout(type, cx, cy);
    }
};

COLORREF At(CWnd& w, int x, int y) { return plat::FromQRgb(w.Surface().pixel(x, y)); }

TEST(TrayBase, StartsWithItsDefaults)
{
    CTray tray;
    EXPECT_EQ(tray.GetIndex(), 0);
    EXPECT_EQ(tray.GetScrollStep(), 72);
    EXPECT_EQ(tray.GetScrollOffset(), 0);
    EXPECT_EQ(tray.GetContentRight(), 0);
    EXPECT_TRUE(tray.IsModified());
    EXPECT_FALSE(tray.IsInLeftGroup());
    EXPECT_FALSE(tray.IsSlideRunning());
    EXPECT_EQ(tray.GetControl(), nullptr);
    EXPECT_EQ(tray.GetBackgroundColor(), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_TRUE(tray.GetTitle().empty());
    tray.SetModified(FALSE);
    EXPECT_FALSE(tray.IsModified());
}

TEST(TrayBase, CreateMakesAVisibleChildAndPaintsItsBackground)
{
    CWnd parent;
    ASSERT_TRUE(parent.Create(RECT{0, 0, 300, 200}));
    parent.show();
    TestTray tray;
    ASSERT_TRUE(tray.Create(RECT{20, 20, 220, 180}, &parent, 9));
    EXPECT_EQ(tray.GetId(), 9u);
    EXPECT_EQ(tray.parentWidget(), &parent);
    EXPECT_TRUE(tray.isVisible());
    EXPECT_EQ(tray.geometry(), QRect(20, 20, 200, 160));
    ASSERT_EQ(tray.layouts.size(), 1u);  // the size message of the creation
    EXPECT_EQ(tray.layouts[0].type, SIZE_RESTORED);
    EXPECT_EQ(tray.layouts[0].cx, 200);
    EXPECT_EQ(tray.layouts[0].cy, 160);

    tray.InvalidateRect(nullptr);
    tray.UpdateWindow();
    EXPECT_EQ(At(tray, 0, 0), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(At(tray, 199, 159), GetSysColor(COLOR_BTNSHADOW));

    tray.MoveWindow(RECT{20, 20, 120, 180});
    ASSERT_EQ(tray.layouts.size(), 2u);
    EXPECT_EQ(tray.layouts[1].cx, 100);
}

struct SlideCase {
    int scrollStep;
    int step;
    int lefts;   // SlideLeft calls
    int rights;  // then SlideRight calls
    int offset;
};

TEST(TrayBase, SlidesMoveOffsetContentAndChildren)
{
    const SlideCase cases[] = {
        {72, -1, 1, 0, -72},
        {72, -1, 2, 0, -144},  // twice with the default step
        {72, 5, 2, 1, -72},
        {72, 7, 1, 0, -72},  // 10 steps of 7 and one of 2
        {10, 30, 1, 0, -10},  // less than one step: just the rest
        {12, 0, 1, 0, -12},   // a step of 0 still ends
        // A step wider than the tray (200) moves half of it, up to the end
        // of the contents (500) and back to their start.
        {500, -1, 1, 0, -100},
        {500, 50, 2, 1, -100},
        {500, -1, 4, 0, -300},
        {500, 40, 3, 5, 0},
        {201, -1, 1, 0, -100},
        {200, -1, 1, 0, -200},  // the tray's width is still one step
    };
    for (const SlideCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.scrollStep << " by " << c.step);
        CWnd parent;
        ASSERT_TRUE(parent.Create(RECT{0, 0, 300, 200}));
        TestTray tray;
        ASSERT_TRUE(tray.Create(RECT{0, 0, 200, 100}, &parent, 0));
        tray.SetScrollStep(c.scrollStep);
        tray.SetContentRight(500);
        CWnd child(&tray);
        ASSERT_TRUE(child.Create(RECT{150, 10, 170, 30}));
        for (int i = 0; i < c.lefts; ++i)
            tray.SlideLeft(c.step, nullptr);
        for (int i = 0; i < c.rights; ++i)
            tray.SlideRight(c.step, nullptr);
        EXPECT_EQ(tray.GetScrollOffset(), c.offset);
        EXPECT_EQ(tray.GetContentRight(), 500 + c.offset);
        EXPECT_EQ(child.x(), 150 + c.offset);
        EXPECT_EQ(child.y(), 10);
    }
}

TEST(TrayBase, DirectLayoutCallIsNotASizeChange)
{
    TestTray tray;
    tray.RecalcLayout(CTray::kDirectLayout, 0, 0);  // the base does nothing with it
    ASSERT_EQ(tray.layouts.size(), 1u);
    EXPECT_EQ(tray.layouts[0].type, CTray::kDirectLayout);
}

// A window whose paint fills blue, so the test sees what was repainted.
class FillWnd : public CWnd {
public:
    COLORREF colour = RGB(0, 0, 255);
    int paints = 0;

protected:
    void OnPaint() override
    {
        CPaintDC dc(this);
        ++paints;
        RECT rc;
        GetClientRect(&rc);
        dc.FillSolidRect(rc, colour);
    }
};

TEST(ScrollArea, MovesPixelsInsideTheClipAndInvalidatesTheUncoveredStrip)
{
    FillWnd w;
    ASSERT_TRUE(w.Create(RECT{0, 0, 100, 40}));
    w.UpdateWindow();
    {
        // A red column at x 50.
        CClientDC dc(&w);
        dc.FillSolidRect(50, 0, 1, 40, RGB(255, 0, 0));
        dc.FillSolidRect(5, 0, 1, 40, RGB(255, 0, 0));
    }
    const RECT clip{20, 0, 80, 40};
    trays::ScrollClientArea(&w, -10, 0, &clip);
    EXPECT_EQ(At(w, 40, 20), RGB(255, 0, 0));  // moved
    EXPECT_EQ(At(w, 50, 20), RGB(0, 0, 255));
    EXPECT_EQ(At(w, 5, 20), RGB(255, 0, 0));  // outside the clip: untouched
    EXPECT_EQ(w.InvalidRegion(), QRegion(QRect(70, 0, 10, 40)));

    w.colour = RGB(0, 255, 0);
    w.UpdateWindow();
    EXPECT_EQ(At(w, 75, 20), RGB(0, 255, 0));  // only the strip was repainted
    EXPECT_EQ(At(w, 60, 20), RGB(0, 0, 255));
    EXPECT_EQ(At(w, 85, 20), RGB(0, 0, 255));
}

TEST(ScrollArea, PendingInvalidAreaTravelsWithThePixels)
{
    FillWnd w;
    ASSERT_TRUE(w.Create(RECT{0, 0, 100, 40}));
    w.UpdateWindow();
    const RECT pending{30, 0, 40, 10};
    w.InvalidateRect(&pending);
    const RECT away{90, 30, 95, 35};
    w.InvalidateRect(&away);
    const RECT clip{0, 0, 80, 40};
    trays::ScrollClientArea(&w, 5, 0, &clip);
    const QRegion expected = QRegion(QRect(35, 0, 10, 10)) | QRegion(QRect(0, 0, 5, 40)) | QRegion(QRect(90, 30, 5, 5));
    EXPECT_EQ(w.InvalidRegion(), expected);
}

TEST(ScrollArea, WholeClientAndChildren)
{
    FillWnd w;
    ASSERT_TRUE(w.Create(RECT{0, 0, 100, 40}));
    w.UpdateWindow();
    CWnd child(&w);
    ASSERT_TRUE(child.Create(RECT{10, 10, 20, 20}));
    trays::ScrollClientArea(&w, 30, 4, nullptr);
    EXPECT_EQ(child.pos(), QPoint(40, 14));
    EXPECT_EQ(w.InvalidRegion(), QRegion(QRect(0, 0, 100, 40)) - QRegion(QRect(30, 4, 70, 36)));

    trays::ScrollClientArea(&w, 500, 0, nullptr);  // further than the window is wide
    EXPECT_EQ(w.InvalidRegion(), QRegion(QRect(0, 0, 100, 40)));
    EXPECT_EQ(child.x(), 540);
}

}  // namespace
