// Fixed system colours, metrics and device capabilities.
#include <QApplication>
#include <QPalette>
#include <gtest/gtest.h>

#include "platform/ui/gdi/convert.h"
#include "platform/ui/gdi/dc.h"
#include "platform/ui/gdi/polyfill.h"
#include "platform/ui/gdi/syscolors.h"
#include "platform/ui/gdi/sysmetrics.h"

namespace {

// Each index is compared with a literal colour, and two of the same values are then looked for in
// the Qt palette, so both routes to a system colour must agree.
TEST(SystemColours, FixedTable)
{
    struct Case {
        int index;
        COLORREF colour;
    } cases[] = {
        {COLOR_BTNFACE, RGB(192, 192, 192)},   {COLOR_3DLIGHT, RGB(192, 192, 192)},
        {COLOR_MENU, RGB(192, 192, 192)},      {COLOR_SCROLLBAR, RGB(192, 192, 192)},
        {COLOR_BTNSHADOW, RGB(128, 128, 128)}, {COLOR_GRAYTEXT, RGB(128, 128, 128)},
        {COLOR_INACTIVECAPTION, RGB(128, 128, 128)}, {COLOR_BTNHIGHLIGHT, RGB(255, 255, 255)},
        {COLOR_WINDOW, RGB(255, 255, 255)},    {COLOR_HIGHLIGHTTEXT, RGB(255, 255, 255)},
        {COLOR_BTNTEXT, RGB(0, 0, 0)},         {COLOR_WINDOWTEXT, RGB(0, 0, 0)},
        {COLOR_MENUTEXT, RGB(0, 0, 0)},        {COLOR_3DDKSHADOW, RGB(0, 0, 0)},
        {COLOR_HIGHLIGHT, RGB(0, 0, 128)},     {COLOR_ACTIVECAPTION, RGB(0, 0, 128)},
    };
    for (const Case& k : cases)
        EXPECT_EQ(GetSysColor(k.index), k.colour) << k.index;
    // The palette belongs to the application, so this call must come before the two reads below.
    plat::ApplySystemPalette();
    EXPECT_EQ(QApplication::palette().color(QPalette::Button), QColor(192, 192, 192));
    EXPECT_EQ(QApplication::palette().color(QPalette::Highlight), QColor(0, 0, 128));
}

TEST(SystemMetrics, FixedValues)
{
    struct Case {
        int index, value;
    } cases[] = {{SM_CYCAPTION, 19}, {SM_CXVSCROLL, 16}, {SM_CYHSCROLL, 16}, {SM_CXBORDER, 1},
                 {SM_CYBORDER, 1},   {SM_CXEDGE, 2},     {SM_CYEDGE, 2},     {SM_CXICON, 32},
                 {SM_CYICON, 32},    {SM_CXSMICON, 16},  {SM_CYSMICON, 16},  {SM_SLOWMACHINE, 0}};
    for (const Case& k : cases)
        EXPECT_EQ(GetSystemMetrics(k.index), k.value) << k.index;
    // The screen width depends on the display the test runs on, so its sign is all that can be
    // checked.
    EXPECT_GT(GetSystemMetrics(SM_CXSCREEN), 0);
}

TEST(DeviceCaps, NinetySixDpiAndAnOverridableDepth)
{
    // The width of 30 is what HORZRES must report below: the horizontal size comes from the image,
    // not from the screen.
    QImage img = plat::MakeImage(30, 20);
    CDC dc(&img);
    EXPECT_EQ(dc.GetDeviceCaps(LOGPIXELSX), 96);
    EXPECT_EQ(dc.GetDeviceCaps(LOGPIXELSY), 96);
    EXPECT_EQ(dc.GetDeviceCaps(BITSPIXEL), 32);
    // RASTERCAPS is a set of flags, so the palette bit is masked out before it is compared.
    EXPECT_EQ(dc.GetDeviceCaps(RASTERCAPS) & RC_PALETTE, 0);
    EXPECT_EQ(dc.GetDeviceCaps(HORZRES), 30);
    // The override reaches a device context that already exists: dc was built before this call,
    // yet reports 8 bits and a palette after it. Passing 0 lifts it again, which later tests in
    // the same process rely on.
    plat::SetDisplayDepthOverride(8);
    EXPECT_EQ(dc.GetDeviceCaps(BITSPIXEL), 8);
    EXPECT_EQ(dc.GetDeviceCaps(RASTERCAPS) & RC_PALETTE, RC_PALETTE);
    plat::SetDisplayDepthOverride(0);
    EXPECT_EQ(dc.GetDeviceCaps(BITSPIXEL), 32);
}

TEST(Regions, PolygonAndCombine)
{
    CRgn a, b, c;
    a.CreateRectRgn(0, 0, 10, 10);
    b.CreateRectRgn(5, 5, 15, 15);
    EXPECT_EQ(c.CombineRgn(a, b, RGN_AND), SIMPLEREGION);
    // QRect::right() is the last column inside, while RECT::right is one past it. The overlap
    // covers columns 5 to 9, so the converted box ends at 10.
    const RECT box = plat::FromQRect(c.Region().boundingRect());
    EXPECT_EQ(box.left, 5);
    EXPECT_EQ(box.right, 10);
    EXPECT_TRUE(a.PtInRegion(9, 9));
    EXPECT_FALSE(a.PtInRegion(10, 9));
    // The long side is the line x + y = 20, so (3, 3) with sum 6 is inside and (18, 18) with sum
    // 36 is outside, though both lie in the bounding box.
    const POINT tri[] = {{0, 0}, {20, 0}, {0, 20}};
    CRgn t;
    EXPECT_TRUE(t.CreatePolygonRgn(tri, 3, WINDING));
    EXPECT_TRUE(t.PtInRegion(3, 3));
    EXPECT_FALSE(t.PtInRegion(18, 18));
    QImage img = plat::MakeImage(20, 20);
    CDC dc(&img);
    // The fill covers the whole image, so the pixel that stays black at (18, 18) shows that the
    // clip follows the triangle and not its bounding box.
    dc.SelectClipRgn(&t);
    dc.FillSolidRect(RECT{0, 0, 20, 20}, RGB(255, 0, 0));
    EXPECT_EQ(plat::FromQRgb(img.pixel(3, 3)), RGB(255, 0, 0));
    EXPECT_EQ(plat::FromQRgb(img.pixel(18, 18)), RGB(0, 0, 0));
}

// Polygons far beyond any window (a hostile scale) keep their fill where a
// window can show it, without Qt rasterising billions of rows.
TEST(Regions, AHugePolygonKeepsItsFillNearTheWindow)
{
    // Below the diagonal y = x through the origin.
    const POINT huge[] = {{-2000000000, -2000000000}, {2000000000, 2000000000}, {-2000000000, 2000000000}};
    // The spike goes out and returns along the same line, so it encloses no area and must not
    // upset the odd-even count that ALTERNATE uses inside the square.
    const POINT wound[] = {{-100, -100}, {100, -100}, {100, 100}, {-100, 100}, {-100, -100},
                           {-1900000000, 0}, {-100, -100}};  // a spike far out and back
    CRgn a, b;
    a.CreatePolygonRgn(huge, 3, WINDING);
    b.CreatePolygonRgn(wound, 7, ALTERNATE);
    // With y growing downward, the filled side is y > x. The far probes sit 10 pixels or more off
    // the diagonal, so a slope that lost precision in scaling down would show.
    EXPECT_TRUE(a.PtInRegion(-10, 10));
    EXPECT_TRUE(a.PtInRegion(-16000, 16000 - 10));
    EXPECT_FALSE(a.PtInRegion(10, -10));
    EXPECT_FALSE(a.PtInRegion(16000, 16000 - 10));
    EXPECT_TRUE(b.PtInRegion(50, 50));
    EXPECT_FALSE(b.PtInRegion(150, 50));
    // The corners lie two billion out, but the stored region must end near 16384 from the origin,
    // which still leaves room for the probes at 16000.
    const RECT box = plat::FromQRect(a.Region().boundingRect());
    EXPECT_GE(box.left, -16384);
    EXPECT_LE(box.bottom, 16385);
}

// A region covers exactly the pixels that a polygon fill paints, under
// both fill rules, for a self-crossing star.
TEST(Regions, APolygonRegionHoldsThePixelsAFillPaints)
{
    // The corners are joined by skipping a tip each time, so the outline winds twice round the
    // middle: WINDING fills it and ALTERNATE leaves it open.
    const POINT star[] = {{20, 2}, {32, 38}, {2, 14}, {38, 14}, {8, 38}};
    for (const bool winding : {true, false}) {
        CRgn region;
        region.CreatePolygonRgn(star, 5, winding ? WINDING : ALTERNATE);
        QImage mask(40, 40, QImage::Format_Grayscale8);
        mask.fill(0);
        const INT counts[] = {5};
        plat::FillPolygonMask(mask, QPoint(0, 0), star, counts, 1, winding);
        int covered = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) {
                // Grayscale8 holds one byte per pixel, so x indexes the scan line directly.
                const bool painted = mask.constScanLine(y)[x] != 0;
                covered += painted;
                ASSERT_EQ(region.PtInRegion(x, y) != FALSE, painted) << x << "," << y << " winding " << winding;
            }
        // An empty region and an empty mask would agree everywhere, so a minimum of painted pixels
        // is required too.
        EXPECT_GT(covered, 100);
    }
}

}  // namespace
