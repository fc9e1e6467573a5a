// Pixel rules of the device context: fills, frames, line ends, interiors.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/winmath.h"
#include "platform/ui/gdi/chunkrows.h"
#include "platform/ui/gdi/convert.h"
#include "platform/ui/gdi/gdi.h"
#include "platform/ui/gdi/linedda.h"
#include "platform/ui/gdi/pixelruns.h"
#include "platform/ui/gdi/rowspans.h"

namespace {

const COLORREF kWhite = RGB(255, 255, 255);
const COLORREF kRed = RGB(255, 0, 0);
const COLORREF kBlue = RGB(0, 0, 255);
const COLORREF kGreen = RGB(0, 255, 0);

struct Canvas {
    explicit Canvas(int w = 20, int h = 20, COLORREF fill = kWhite) : image(plat::MakeImage(w, h, fill)), dc(&image) {}
    COLORREF At(int x, int y) const { return plat::FromQRgb(image.pixel(x, y)); }
    QImage image;
    CDC dc;
};

TEST(GdiImage, EveryImageIsRgb32At96Dpi)
{
    const QImage img = plat::MakeImage(3, 2, kRed);
    EXPECT_EQ(img.format(), QImage::Format_RGB32);
    EXPECT_EQ(img.dotsPerMeterX(), 3780);
    EXPECT_EQ(img.dotsPerMeterY(), 3780);
    EXPECT_EQ(qAlpha(img.pixel(2, 1)), 0xFF);
    EXPECT_EQ(plat::FromQRgb(img.pixel(2, 1)), kRed);
}

TEST(GdiImage, DibRowsCountFromTheBottom)
{
    QImage img = plat::MakeImage(2, 3);
    img.setPixel(0, 2, qRgb(1, 2, 3));
    plat::DibRows rows(img);
    EXPECT_EQ(rows.row(0)[0] & 0xFFFFFF, 0x010203u);
    EXPECT_EQ(rows.row(0), reinterpret_cast<uint32_t*>(img.scanLine(2)));
    EXPECT_EQ(rows.row(2), reinterpret_cast<uint32_t*>(img.scanLine(0)));
}

TEST(GdiImage, RectAndColourConversions)
{
    const QRect q = plat::ToQRect(RECT{2, 3, 7, 5});
    EXPECT_EQ(q, QRect(2, 3, 5, 2));
    const RECT back = plat::FromQRect(q);
    EXPECT_EQ(back.right, 7);
    EXPECT_EQ(back.bottom, 5);
    EXPECT_EQ(plat::ToQColor(RGB(10, 20, 30)), QColor(10, 20, 30));
    EXPECT_EQ(plat::FromQColor(QColor(10, 20, 30)), RGB(10, 20, 30));
}

// The box of points, two a step, is the one point by point: for every
// count up to a few steps past the lanes, with the extremes anywhere.
TEST(GdiImage, TheBoxOfPointsHoldsEachOneEdgesIncluded)
{
    std::vector<POINT> points;
    uint32_t state = 3;
    for (int i = 0; i < 23; ++i) {
        state = state * 1664525u + 1013904223u;
        const int x = static_cast<int>(state >> 20) - 2048;
        const int y = static_cast<int>((state >> 8) & 4095) - 2048;
        points.push_back(POINT{x, y});
    }
    points[7] = POINT{INT32_MIN, INT32_MAX};
    points[12] = POINT{INT32_MAX, INT32_MIN};
    EXPECT_TRUE(plat::BoxOfPoints(points.data(), 0).Empty());
    for (size_t count = 1; count <= points.size(); ++count) {
        SCOPED_TRACE(count);
        for (size_t from : {size_t{0}, size_t{1}}) {
            if (from >= count)
                continue;
            const plat::PointBox got = plat::BoxOfPoints(points.data() + from, count - from);
            plat::PointBox want;
            for (size_t i = from; i < count; ++i) {
                want.left = std::min<int64_t>(want.left, points[i].x);
                want.top = std::min<int64_t>(want.top, points[i].y);
                want.right = std::max<int64_t>(want.right, points[i].x);
                want.bottom = std::max<int64_t>(want.bottom, points[i].y);
            }
            EXPECT_EQ(got.left, want.left);
            EXPECT_EQ(got.top, want.top);
            EXPECT_EQ(got.right, want.right);
            EXPECT_EQ(got.bottom, want.bottom);
        }
    }
}

TEST(GdiShapes, FillRectExcludesRightAndBottom)
{
    Canvas c;
    c.dc.FillRect(RECT{2, 3, 6, 8}, CBrush(kRed));
    EXPECT_EQ(c.At(2, 3), kRed);
    EXPECT_EQ(c.At(5, 7), kRed);
    EXPECT_EQ(c.At(6, 7), kWhite);
    EXPECT_EQ(c.At(5, 8), kWhite);
    EXPECT_EQ(c.At(1, 3), kWhite);
    EXPECT_EQ(c.At(2, 2), kWhite);
}

TEST(GdiShapes, FrameRectIsOnePixelInside)
{
    Canvas c;
    c.dc.FrameRect(RECT{2, 2, 8, 7}, CBrush(kRed));
    EXPECT_EQ(c.At(2, 2), kRed);
    EXPECT_EQ(c.At(7, 6), kRed);
    EXPECT_EQ(c.At(7, 2), kRed);
    EXPECT_EQ(c.At(2, 6), kRed);
    EXPECT_EQ(c.At(3, 3), kWhite);
    EXPECT_EQ(c.At(8, 2), kWhite);
    EXPECT_EQ(c.At(2, 7), kWhite);
}

TEST(GdiShapes, RectanglePenInsideAndFillWithin)
{
    Canvas c;
    c.dc.SelectObject(CPen(PS_SOLID, 1, kRed));
    c.dc.SelectObject(CBrush(kBlue));
    c.dc.Rectangle(2, 2, 8, 7);
    EXPECT_EQ(c.At(2, 2), kRed);
    EXPECT_EQ(c.At(7, 2), kRed);
    EXPECT_EQ(c.At(7, 6), kRed);
    EXPECT_EQ(c.At(2, 6), kRed);
    EXPECT_EQ(c.At(3, 3), kBlue);
    EXPECT_EQ(c.At(6, 5), kBlue);
    EXPECT_EQ(c.At(8, 4), kWhite);
    EXPECT_EQ(c.At(4, 7), kWhite);
}

TEST(GdiShapes, RectangleWithNullPenFillsOnePixelLess)
{
    Canvas c;
    c.dc.SelectStockObject(NULL_PEN);
    c.dc.SelectObject(CBrush(kBlue));
    c.dc.Rectangle(2, 2, 8, 7);
    EXPECT_EQ(c.At(2, 2), kBlue);
    EXPECT_EQ(c.At(6, 5), kBlue);
    EXPECT_EQ(c.At(7, 5), kWhite);
    EXPECT_EQ(c.At(6, 6), kWhite);
}

TEST(GdiShapes, RectangleWithNullBrushLeavesInterior)
{
    Canvas c;
    c.dc.SelectStockObject(NULL_BRUSH);
    c.dc.Rectangle(2, 2, 8, 7);
    EXPECT_EQ(c.At(2, 2), RGB(0, 0, 0));
    EXPECT_EQ(c.At(4, 4), kWhite);
}

TEST(GdiShapes, EllipseFitsItsRectangle)
{
    Canvas c;
    c.dc.SelectObject(CPen(PS_SOLID, 1, kRed));
    c.dc.SelectObject(CBrush(kBlue));
    c.dc.Ellipse(2, 4, 13, 15);  // 11 x 11, centre (7, 9)
    EXPECT_EQ(c.At(7, 9), kBlue);
    EXPECT_EQ(c.At(2, 9), kRed);
    EXPECT_EQ(c.At(12, 9), kRed);
    EXPECT_EQ(c.At(7, 4), kRed);
    EXPECT_EQ(c.At(7, 14), kRed);
    EXPECT_EQ(c.At(13, 9), kWhite);
    EXPECT_EQ(c.At(1, 9), kWhite);
    EXPECT_EQ(c.At(7, 15), kWhite);
    EXPECT_EQ(c.At(2, 4), kWhite);
    EXPECT_EQ(c.At(12, 14), kWhite);
}

TEST(GdiShapes, EllipseOfEmptyRectangleDrawsNothing)
{
    Canvas c;
    const QImage before = c.image.copy();
    c.dc.Ellipse(5, 5, 5, 9);
    c.dc.Rectangle(5, 5, 9, 5);
    EXPECT_EQ(c.image, before);
}

TEST(GdiLines, LineToOmitsTheEndPixel)
{
    struct Case {
        int x1, y1, x2, y2;
    } cases[] = {{2, 5, 10, 5}, {5, 2, 5, 12}, {2, 2, 9, 9}, {10, 3, 2, 7}, {12, 15, 4, 2}};
    for (const Case& k : cases) {
        Canvas c;
        c.dc.SelectObject(CPen(PS_SOLID, 1, kRed));
        c.dc.MoveTo(k.x1, k.y1);
        c.dc.LineTo(k.x2, k.y2);
        EXPECT_EQ(c.At(k.x1, k.y1), kRed) << k.x1 << "," << k.y1;
        EXPECT_EQ(c.At(k.x2, k.y2), kWhite) << k.x2 << "," << k.y2;
        const POINT pos = c.dc.GetCurrentPosition();
        EXPECT_EQ(pos.x, k.x2);
        EXPECT_EQ(pos.y, k.y2);
    }
}

TEST(GdiLines, DiagonalVisitsOnePixelPerStep)
{
    Canvas c;
    c.dc.MoveTo(1, 1);
    c.dc.LineTo(6, 6);
    for (int i = 1; i < 6; ++i)
        EXPECT_EQ(c.At(i, i), RGB(0, 0, 0));
    EXPECT_EQ(c.At(2, 1), kWhite);
}

TEST(GdiLines, DotPenIsThreeOnThreeOff)
{
    Canvas c;
    c.dc.SelectObject(CPen(PS_DOT, 1, kRed));
    c.dc.MoveTo(0, 3);
    c.dc.LineTo(13, 3);
    const bool on[13] = {1, 1, 1, 0, 0, 0, 1, 1, 1, 0, 0, 0, 1};
    for (int x = 0; x < 13; ++x)
        EXPECT_EQ(c.At(x, 3), on[x] ? kRed : kWhite) << x;
}

TEST(GdiLines, HugeCoordinatesDrawOnlyTheVisiblePart)
{
    Canvas c;
    c.dc.MoveTo(-2000000000, 5);
    c.dc.LineTo(2000000000, 5);
    for (int x = 0; x < 20; ++x)
        EXPECT_EQ(c.At(x, 5), RGB(0, 0, 0));
    EXPECT_EQ(c.At(3, 4), kWhite);
}

TEST(GdiLines, WidePenHasRoundCapsAndFullWidth)
{
    Canvas c(30, 20);
    c.dc.SelectObject(CPen(PS_SOLID, 5, kRed));
    c.dc.MoveTo(8, 10);
    c.dc.LineTo(18, 10);
    EXPECT_EQ(c.At(12, 10), kRed);
    EXPECT_EQ(c.At(12, 8), kRed);
    EXPECT_EQ(c.At(12, 12), kRed);
    EXPECT_EQ(c.At(12, 14), kWhite);
    EXPECT_EQ(c.At(7, 10), kRed);   // the cap reaches past the start
    EXPECT_EQ(c.At(19, 10), kRed);  // and past the end
    EXPECT_EQ(c.At(24, 10), kWhite);
}

TEST(GdiLines, PolylineLeavesTheLastPointOut)
{
    Canvas c;
    const POINT pts[] = {{2, 2}, {8, 2}, {8, 8}};
    c.dc.Polyline(pts, 3);
    EXPECT_EQ(c.At(2, 2), RGB(0, 0, 0));
    EXPECT_EQ(c.At(8, 2), RGB(0, 0, 0));
    EXPECT_EQ(c.At(8, 7), RGB(0, 0, 0));
    EXPECT_EQ(c.At(8, 8), kWhite);
}

TEST(GdiShapes, PolygonFillsInteriorAndOutlinesVertices)
{
    Canvas c;
    c.dc.SelectObject(CPen(PS_SOLID, 1, kRed));
    c.dc.SelectObject(CBrush(kBlue));
    const POINT pts[] = {{2, 2}, {16, 2}, {16, 16}, {2, 16}};
    c.dc.Polygon(pts, 4);
    EXPECT_EQ(c.At(9, 9), kBlue);
    EXPECT_EQ(c.At(2, 2), kRed);
    EXPECT_EQ(c.At(16, 16), kRed);
    EXPECT_EQ(c.At(16, 9), kRed);
    EXPECT_EQ(c.At(17, 9), kWhite);
}

TEST(GdiShapes, PolygonFillModes)
{
    // A pentagram: the centre is inside for winding, outside for alternate.
    const POINT star[] = {{10, 1}, {16, 18}, {1, 7}, {19, 7}, {4, 18}};
    for (int mode : {ALTERNATE, WINDING}) {
        Canvas c;
        c.dc.SelectStockObject(NULL_PEN);
        c.dc.SelectObject(CBrush(kBlue));
        c.dc.SetPolyFillMode(mode);
        c.dc.Polygon(star, 5);
        EXPECT_EQ(c.At(10, 10), mode == WINDING ? kBlue : kWhite) << mode;
        EXPECT_EQ(c.At(10, 4), kBlue);
    }
}

TEST(GdiRop2, XorAndNotTwiceRestoreEveryPixel)
{
    Canvas base(24, 24);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x)
            base.image.setPixel(x, y, qRgb(x * 10, y * 10, (x * y) & 0xFF));
    const QImage original = base.image.copy();
    const POINT tri[] = {{3, 3}, {20, 6}, {8, 21}};
    for (int rop : {R2_XORPEN, R2_NOT}) {
        for (int width : {1, 4}) {
            CDC& dc = base.dc;
            dc.SetROP2(rop);
            dc.SelectObject(CPen(PS_SOLID, width, kGreen));
            dc.SelectObject(CBrush(kRed));
            for (int pass = 0; pass < 2; ++pass) {
                dc.MoveTo(1, 1);
                dc.LineTo(22, 15);
                dc.LineTo(4, 20);
                dc.Rectangle(2, 2, 12, 12);
                dc.Ellipse(5, 5, 20, 17);
                dc.Polygon(tri, 3);
                dc.DrawFocusRect(RECT{1, 1, 23, 23});
            }
            EXPECT_EQ(base.image, original) << rop << " width " << width;
        }
    }
}

TEST(GdiRop2, XorChangesWhatItCovers)
{
    Canvas c(10, 10, RGB(0x0F, 0xF0, 0x33));
    c.dc.SetROP2(R2_XORPEN);
    c.dc.SelectObject(CPen(PS_SOLID, 1, RGB(0xFF, 0xFF, 0x00)));
    c.dc.MoveTo(0, 0);
    c.dc.LineTo(5, 0);
    EXPECT_EQ(c.At(0, 0), RGB(0xF0, 0x0F, 0x33));
    c.dc.SetROP2(R2_NOT);
    c.dc.MoveTo(0, 1);
    c.dc.LineTo(5, 1);
    EXPECT_EQ(c.At(0, 1), RGB(0xF0, 0x0F, 0xCC));
}

TEST(GdiPixels, SetAndGetPixelRespectTheClip)
{
    Canvas c;
    EXPECT_EQ(c.dc.SetPixel(3, 4, kRed), kRed);
    EXPECT_EQ(c.dc.GetPixel(3, 4), kRed);
    EXPECT_EQ(c.dc.GetPixel(-1, 4), CLR_INVALID);
    EXPECT_EQ(c.dc.GetPixel(20, 0), CLR_INVALID);
    c.dc.IntersectClipRect(0, 0, 5, 5);
    EXPECT_EQ(c.dc.SetPixel(7, 7, kRed), CLR_INVALID);
    EXPECT_EQ(c.At(7, 7), kWhite);
}

TEST(GdiClip, IntersectExcludeAndSelect)
{
    Canvas c;
    c.dc.IntersectClipRect(2, 2, 10, 10);
    c.dc.ExcludeClipRect(4, 4, 6, 6);
    c.dc.FillSolidRect(RECT{0, 0, 20, 20}, kRed);
    EXPECT_EQ(c.At(2, 2), kRed);
    EXPECT_EQ(c.At(9, 9), kRed);
    EXPECT_EQ(c.At(10, 9), kWhite);
    EXPECT_EQ(c.At(1, 5), kWhite);
    EXPECT_EQ(c.At(4, 4), kWhite);
    EXPECT_EQ(c.At(6, 6), kRed);
    RECT box;
    EXPECT_EQ(c.dc.GetClipBox(&box), COMPLEXREGION);
    EXPECT_EQ(box.left, 2);
    EXPECT_EQ(box.right, 10);
    c.dc.SelectClipRgn(nullptr);
    c.dc.FillSolidRect(RECT{0, 0, 20, 20}, kBlue);
    EXPECT_EQ(c.At(4, 4), kBlue);

    // A region combined with AND keeps only what both allow.
    c.dc.IntersectClipRect(0, 0, 8, 20);
    CRgn two;
    two.CreateRectRgn(2, 0, 4, 20);
    CRgn other;
    other.CreateRectRgn(6, 0, 12, 20);
    two.CombineRgn(two, other, RGN_OR);
    EXPECT_EQ(c.dc.ExtSelectClipRgn(&two, RGN_AND), COMPLEXREGION);
    EXPECT_EQ(c.dc.ExtSelectClipRgn(&two, RGN_XOR), ERROR);
    c.dc.FillSolidRect(RECT{0, 0, 20, 20}, kRed);
    EXPECT_EQ(c.At(1, 5), kBlue);
    EXPECT_EQ(c.At(3, 5), kRed);
    EXPECT_EQ(c.At(5, 5), kBlue);
    EXPECT_EQ(c.At(7, 5), kRed);
    EXPECT_EQ(c.At(9, 5), kBlue);
}

TEST(GdiClip, SaveAndRestoreState)
{
    Canvas c;
    const int depth = c.dc.SaveDC();
    c.dc.SetTextColor(kRed);
    c.dc.IntersectClipRect(0, 0, 2, 2);
    c.dc.SelectObject(CPen(PS_SOLID, 3, kRed));
    EXPECT_TRUE(c.dc.RestoreDC(depth));
    EXPECT_EQ(c.dc.GetTextColor(), RGB(0, 0, 0));
    EXPECT_EQ(c.dc.GetCurrentPen().Width(), 1);
    RECT box;
    EXPECT_EQ(c.dc.GetClipBox(&box), SIMPLEREGION);
    EXPECT_EQ(box.right, 20);
    EXPECT_FALSE(c.dc.RestoreDC(-1));
}

TEST(GdiEdges, RaisedAndSunkenRingsOwnTheirCorners)
{
    struct Case {
        UINT edge;
        int outerTL, outerBR, innerTL, innerBR;
    } cases[] = {
        {EDGE_RAISED, COLOR_3DLIGHT, COLOR_3DDKSHADOW, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW},
        {EDGE_SUNKEN, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT, COLOR_3DDKSHADOW, COLOR_3DLIGHT},
    };
    for (const Case& k : cases) {
        Canvas c(10, 10, kRed);
        RECT rc{1, 1, 9, 9};
        c.dc.DrawEdge(&rc, k.edge, BF_RECT | BF_ADJUST);
        EXPECT_EQ(c.At(1, 1), GetSysColor(k.outerTL));
        EXPECT_EQ(c.At(7, 1), GetSysColor(k.outerTL));
        EXPECT_EQ(c.At(8, 1), GetSysColor(k.outerBR));  // top-right corner
        EXPECT_EQ(c.At(1, 8), GetSysColor(k.outerBR));  // bottom-left corner
        EXPECT_EQ(c.At(8, 8), GetSysColor(k.outerBR));
        EXPECT_EQ(c.At(2, 2), GetSysColor(k.innerTL));
        EXPECT_EQ(c.At(7, 2), GetSysColor(k.innerBR));
        EXPECT_EQ(c.At(2, 7), GetSysColor(k.innerBR));
        EXPECT_EQ(c.At(4, 4), kRed);
        EXPECT_EQ(c.At(0, 0), kRed);
        EXPECT_EQ(rc.left, 3);
        EXPECT_EQ(rc.top, 3);
        EXPECT_EQ(rc.right, 7);
        EXPECT_EQ(rc.bottom, 7);
    }
}

TEST(GdiEdges, MiddleFillsWithButtonFace)
{
    Canvas c(10, 10, kRed);
    RECT rc{0, 0, 10, 10};
    c.dc.DrawEdge(&rc, EDGE_RAISED, BF_RECT | BF_MIDDLE);
    EXPECT_EQ(c.At(5, 5), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(rc.right, 10);
}

}  // namespace

namespace {

TEST(GdiHostile, AbsurdCoordinatesDrawTheVisiblePartAndNeverOverflow)
{
    const int big = 2000000000;
    Canvas c;
    c.dc.SelectObject(CBrush(kBlue));
    c.dc.FillRect(RECT{-big, -big, big, big}, CBrush(kRed));
    EXPECT_EQ(c.At(19, 19), kRed);
    c.dc.Rectangle(-big, -big, big, big);
    EXPECT_EQ(c.At(10, 10), kBlue);
    c.dc.Ellipse(-big, -big, big, big);
    c.dc.DrawFocusRect(RECT{-big, -big, big, big});
    const POINT far[] = {{-big, -big}, {big, -big}, {big, big}, {-big, big}};
    c.dc.SelectObject(CBrush(kGreen));
    c.dc.Polygon(far, 4);
    EXPECT_EQ(c.At(10, 10), kGreen);
    c.dc.SelectObject(CPen(PS_SOLID, 3, kRed));
    c.dc.Polyline(far, 4);
    QImage src = plat::MakeImage(4, 4, kRed);
    CDC sdc(&src);
    c.dc.BitBlt(-big, -big, big, big, &sdc, big, big, SRCCOPY);
    c.dc.TransparentBlit(big, big, big, big, &sdc, -big, -big);
    c.dc.TextOut(big, big, "x");
    RECT rc{-big, -big, big, big};
    c.dc.DrawText("a b c", &rc, DT_CALCRECT | DT_WORDBREAK);
    EXPECT_EQ(c.image.size(), QSize(20, 20));
}

}  // namespace

namespace {

TEST(GdiShapes, PolyPolygonLeavesHolesUnderAlternate)
{
    const POINT pts[] = {{2, 2}, {18, 2}, {18, 18}, {2, 18}, {6, 6}, {14, 6}, {14, 14}, {6, 14}};
    const INT counts[] = {4, 4};
    Canvas c;
    c.dc.SelectStockObject(NULL_PEN);
    c.dc.SelectObject(CBrush(kBlue));
    c.dc.PolyPolygon(pts, counts, 2);
    EXPECT_EQ(c.At(3, 3), kBlue);
    EXPECT_EQ(c.At(10, 10), kWhite);
    EXPECT_EQ(c.At(17, 17), kBlue);
    EXPECT_EQ(c.At(18, 17), kWhite);  // pixel centres on the right edge are outside
}

}  // namespace

namespace {

TEST(GdiBrushes, HatchLinesOverOpaqueOrTransparentBackground)
{
    CBrush hatch;
    ASSERT_TRUE(hatch.CreateHatchBrush(HS_DIAGCROSS, kRed));
    EXPECT_FALSE(CBrush().CreateHatchBrush(9, kRed));
    Canvas c;
    c.dc.SetBkMode(TRANSPARENT);
    c.dc.FillRect(RECT{0, 0, 8, 8}, hatch);
    EXPECT_EQ(c.At(3, 3), kRed);  // on the diagonal
    EXPECT_EQ(c.At(4, 3), kRed);  // on the other diagonal
    EXPECT_EQ(c.At(1, 3), kWhite);
    c.dc.SetBkMode(OPAQUE);
    c.dc.SetBkColor(kBlue);
    c.dc.FillRect(RECT{8, 0, 16, 8}, hatch);
    EXPECT_EQ(c.At(9, 3), kBlue);
    EXPECT_EQ(c.At(11, 3), kRed);
}

TEST(GdiShapes, FrameRgnDrawsTheBorderInside)
{
    Canvas c;
    CRgn rgn;
    rgn.CreateRectRgn(2, 2, 12, 10);
    c.dc.FrameRgn(rgn, CBrush(kRed), 2, 1);
    EXPECT_EQ(c.At(2, 5), kRed);
    EXPECT_EQ(c.At(3, 5), kRed);
    EXPECT_EQ(c.At(4, 5), kWhite);
    EXPECT_EQ(c.At(11, 5), kRed);
    EXPECT_EQ(c.At(6, 2), kRed);
    EXPECT_EQ(c.At(6, 3), kWhite);
    EXPECT_EQ(c.At(12, 5), kWhite);
}

TEST(GdiShapes, DrawIconBlendsItsImage)
{
    QImage picture(4, 4, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    picture.setPixel(1, 1, qRgba(255, 0, 0, 255));
    const QIcon icon(QPixmap::fromImage(picture));
    Canvas c;
    EXPECT_TRUE(c.dc.DrawIcon(5, 5, icon, 4, 4));
    EXPECT_EQ(c.At(6, 6), kRed);
    EXPECT_EQ(c.At(5, 5), kWhite);
    EXPECT_FALSE(c.dc.DrawIcon(0, 0, QIcon(), 4, 4));
}

// The clip of the first rectangle, joined by the second unless it is empty.
void SelectTwoRectClip(CDC& dc, const RECT (&clip)[2])
{
    CRgn rgn;
    rgn.CreateRectRgnIndirect(clip[0]);
    if (clip[1].right > clip[1].left) {
        CRgn second;
        second.CreateRectRgnIndirect(clip[1]);
        rgn.CombineRgn(rgn, second, RGN_OR);
    }
    dc.SelectClipRgn(&rgn);
}

}  // namespace

TEST(GdiPixels, MapChannelsTintsTheLitVisiblePartOfAMask)
{
    Canvas c;
    BYTE half[256];
    BYTE none[256];
    BYTE same[256];
    for (int v = 0; v < 256; ++v) {
        half[v] = static_cast<BYTE>(v / 2);
        none[v] = 0;
        same[v] = static_cast<BYTE>(v);
    }
    QImage mask(6, 4, QImage::Format_Grayscale8);
    mask.fill(0);
    mask.scanLine(0)[0] = 255;
    mask.scanLine(3)[5] = 200;  // clipped away
    mask.scanLine(1)[2] = 127;  // below half lit: left alone
    mask.scanLine(1)[3] = 128;
    c.dc.IntersectClipRect(0, 0, 9, 20);
    c.dc.MapChannels(mask, QPoint(4, 6), half, none, same);
    EXPECT_EQ(c.At(4, 6), RGB(127, 0, 255));
    EXPECT_EQ(c.At(7, 7), RGB(127, 0, 255));
    EXPECT_EQ(c.At(6, 7), kWhite);
    EXPECT_EQ(c.At(9, 9), kWhite);  // outside the clip
    EXPECT_EQ(c.At(5, 6), kWhite);
    // Only 8-bit masks are taken.
    QImage wrong(2, 2, QImage::Format_RGB32);
    wrong.fill(0xFFFFFFFFu);
    c.dc.MapChannels(wrong, QPoint(0, 10), half, half, half);
    EXPECT_EQ(c.At(0, 10), kWhite);
}

// Runs kept from a shape draw what the shape drew: the fill's through the
// tint tables, the outline's as a thin solid pen, through one clip
// rectangle or several, with the same touched bounds.
TEST(GdiPixels, KeptRunsDrawWhatTheirShapeDrew)
{
    // A self-crossing star with a hole, a sliver and a two-point ring.
    const POINT points[] = {{20, 2},  {32, 38}, {2, 14}, {38, 14}, {8, 38}, {18, 18}, {22, 18},
                            {22, 22}, {18, 22}, {5, 30}, {6, 31},  {7, 30}, {30, 3},  {36, 9}};
    const INT counts[] = {5, 4, 3, 2};
    BYTE dark[256];
    for (int v = 0; v < 256; ++v)
        dark[v] = static_cast<BYTE>(v * 3 / 4);
    const QRect area(4, 0, 30, 36);
    auto pattern = [](Canvas& c) {
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                c.image.setPixel(x, y, qRgb(x * 6, y * 6, (x ^ y) * 4));
    };
    const plat::PixelRuns inside = plat::PolygonRuns(points, counts, 4, false, QRect(0, 0, 40, 40));
    const plat::PixelRuns outline = plat::ThinRingRuns(points, counts, 4);
    const RECT clips[][2] = {
        {{0, 0, 40, 40}, {0, 0, 0, 0}}, {{3, 5, 27, 33}, {0, 0, 0, 0}}, {{0, 0, 15, 20}, {12, 10, 40, 30}}};
    for (const auto& clip : clips) {
        Canvas drawn(40, 40);
        Canvas kept(40, 40);
        for (Canvas* c : {&drawn, &kept}) {
            pattern(*c);
            SelectTwoRectClip(c->dc, clip);
            c->dc.TakeTouchedBounds();
        }
        drawn.dc.MapChannelsInPolygons(area, points, counts, 4, dark, dark, dark);
        kept.dc.MapChannelsInRuns(area, inside, dark, dark, dark);
        EXPECT_EQ(kept.dc.TakeTouchedBounds(), drawn.dc.TakeTouchedBounds());
        drawn.dc.SelectObject(CPen(PS_SOLID, 1, kRed));
        drawn.dc.SelectObject(CBrush::Null());
        drawn.dc.PolyPolygon(points, counts, 4);
        kept.dc.SetPixelRuns(outline, kRed);
        EXPECT_EQ(kept.dc.TakeTouchedBounds(), drawn.dc.TakeTouchedBounds());
        EXPECT_TRUE(kept.image == drawn.image) << clip[0].left << "," << clip[0].top;
    }
    // A ring of one point draws nothing, so none of the rings draws.
    const INT single[] = {5, 1};
    EXPECT_TRUE(plat::ThinRingRuns(points, single, 2).empty());
}

// Runs set within an area are those set through the clip narrowed to the
// area, with the same touched bounds, and the clip stays as it was.
TEST(GdiPixels, RunsSetWithinAnAreaAreThoseSetThroughTheClipNarrowedToIt)
{
    const plat::PixelRuns runs = {{-3, 0, 10}, {0, 0, 40}, {5, -4, 3}, {12, 6, 30}, {13, 2, 5}, {13, 20, 38},
                                  {20, 0, 12}, {31, 9, 33}, {39, 35, 60}, {50, 0, 40}};
    const RECT clips[][2] = {{{0, 0, 0, 0}, {0, 0, 0, 0}},
                             {{3, 5, 27, 33}, {0, 0, 0, 0}},
                             {{0, 0, 15, 20}, {12, 10, 40, 30}},
                             {{30, 32, 40, 40}, {0, 0, 0, 0}}};
    const QRect areas[] = {QRect(4, 0, 30, 36), QRect(-5, -5, 60, 60), QRect(10, 10, 0, 7), QRect(0, 14, 40, 5)};
    for (const auto& clip : clips) {
        for (const QRect& area : areas) {
            SCOPED_TRACE(std::to_string(clip[0].left) + "," + std::to_string(clip[0].top) + " / " +
                         std::to_string(area.left()) + "," + std::to_string(area.top()));
            Canvas narrowed(40, 40);
            Canvas within(40, 40);
            for (Canvas* c : {&narrowed, &within}) {
                if (clip[0].right > clip[0].left)
                    SelectTwoRectClip(c->dc, clip);
                c->dc.TakeTouchedBounds();
            }
            RECT before;
            const int kind = within.dc.GetClipBox(&before);
            narrowed.dc.SaveDC();
            narrowed.dc.IntersectClipRect(area.left(), area.top(), area.left() + area.width(),
                                          area.top() + area.height());
            narrowed.dc.SetPixelRuns(runs, kRed);
            narrowed.dc.RestoreDC(-1);
            within.dc.SetPixelRunsIn(area, runs, kRed);
            EXPECT_EQ(within.dc.TakeTouchedBounds(), narrowed.dc.TakeTouchedBounds());
            EXPECT_TRUE(within.image == narrowed.image);
            RECT after;
            EXPECT_EQ(within.dc.GetClipBox(&after), kind);
            EXPECT_TRUE(EqualRect(after, before));
        }
    }
}

namespace {

// A star of five points with a hole, a triangle and a line, and a shape
// reaching off a 40 x 40 picture.
const POINT star[] = {{20, 2},  {32, 38}, {2, 14}, {38, 14}, {8, 38}, {18, 18}, {22, 18},
                      {22, 22}, {18, 22}, {5, 30}, {6, 31},  {7, 30}, {30, 3},  {36, 9}};
const INT starCounts[] = {5, 4, 3, 2};
const POINT far[] = {{-30, 25}, {12, 22}, {70, 36}, {8, 39}};
const INT farCounts[] = {4};

// A 40 x 40 canvas given pixels that differ everywhere and the clip (none
// when the first rectangle is empty), its touched bounds emptied.
void PaintAndClip(Canvas& canvas, const RECT (&clip)[2])
{
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            canvas.image.setPixel(x, y, qRgb(x * 6, y * 6, (x ^ y) * 4));
    if (clip[0].right > clip[0].left)
        SelectTwoRectClip(canvas.dc, clip);
    canvas.dc.TakeTouchedBounds();
}

// each(case, its rows, clip, area, with an outline) for every case (its
// inside and outline runs kept as rows), clip and area, with an outline and
// without, under a trace that names them.
template <class Case, size_t Cases, size_t Clips, size_t Areas, class Each>
void ForEachTry(const Case (&cases)[Cases], const RECT (&clips)[Clips][2], const QRect (&areas)[Areas], Each&& each)
{
    for (const Case& c : cases) {
        plat::RowSpans spans;
        ASSERT_TRUE(plat::RowSpans::Make(c.inside, c.outline, spans)) << c.what;
        for (const auto& clip : clips) {
            for (const QRect& area : areas) {
                for (const bool withOutline : {true, false}) {
                    SCOPED_TRACE(std::string(c.what) + " / clip " + std::to_string(clip[0].left) + "," +
                                 std::to_string(clip[0].top) + " / area " + std::to_string(area.left()) + "," +
                                 std::to_string(area.top()) + (withOutline ? " / outline" : ""));
                    each(c, spans, clip, area, withOutline);
                }
            }
        }
    }
}

}  // namespace

// Rows kept as one block draw what the two lists of runs they were made
// from draw, a multiply and then a set of the outline: the same pixels and
// touched bounds, with and without an outline colour, for shapes from a
// star with a hole to runs out of order, overlapping or empty, through no
// clip, one rectangle or two, within areas on, across and off the shape.
TEST(GdiPixels, RowSpansDrawWhatTheirRunsDraw)
{
    struct Case {
        const char* what;
        plat::PixelRuns inside;
        plat::PixelRuns outline;
    };
    const Case cases[] = {
        {"star with a hole", plat::PolygonRuns(star, starCounts, 4, false, QRect(0, 0, 40, 40)),
         plat::ThinRingRuns(star, starCounts, 4)},
        {"reaching off the picture", plat::PolygonRuns(far, farCounts, 1, true, QRect(-40, 0, 120, 40)),
         plat::ThinRingRuns(far, farCounts, 1)},
        {"out of order, overlapping, empty",
         {{13, 20, 38}, {2, 0, 40}, {13, 2, 25}, {7, 9, 9}, {-3, 0, 10}, {39, 35, 60}, {20, 12, 4}},
         {{13, 22, 23}, {2, 5, 6}, {5, -4, 3}, {2, 1, 3}, {30, 9, 33}}},
        {"outline only", {}, {{3, 3, 9}, {4, 3, 4}, {4, 8, 9}, {5, 3, 9}}},
        {"nothing", {}, {}},
    };
    const RECT clips[][2] = {{{0, 0, 0, 0}, {0, 0, 0, 0}},
                             {{3, 5, 27, 33}, {0, 0, 0, 0}},
                             {{0, 0, 15, 20}, {12, 10, 40, 30}},
                             {{30, 32, 40, 40}, {0, 0, 0, 0}}};
    const QRect areas[] = {QRect(0, 0, 40, 40), QRect(4, 0, 30, 36), QRect(-5, -5, 60, 60), QRect(10, 10, 0, 7),
                           QRect(0, 14, 40, 5), QRect(41, 0, 5, 5)};
    const COLORREF tint = RGB(200, 120, 33);
    ForEachTry(
        cases, clips, areas,
        [&](const Case& c, const plat::RowSpans& spans, const RECT(&clip)[2], const QRect& area, bool withOutline) {
            Canvas lists(40, 40);
            Canvas rows(40, 40);
            for (Canvas* canvas : {&lists, &rows})
                PaintAndClip(*canvas, clip);
            lists.dc.MultiplyInRuns(area, c.inside, tint);
            if (withOutline)
                lists.dc.SetPixelRunsIn(area, c.outline, kBlue);
            rows.dc.MultiplyAndSetRows(area, spans, tint, withOutline ? &kBlue : nullptr);
            EXPECT_EQ(rows.dc.TakeTouchedBounds(), lists.dc.TakeTouchedBounds());
            EXPECT_TRUE(rows.image == lists.image);
        });
}

// Rows kept as chunks of four pixels lay what the same rows laid as runs
// lay, pixels and touched bounds, with and without an outline, for a star
// with a hole, a shape reaching off the picture, runs out of order and an
// outline alone, over areas whose last chunk reaches past the area; where a
// chunk would reach out of the picture or the one clip rectangle, or the
// clip is two rectangles, nothing is laid and the call says so; inside runs
// sharing a pixel (which the runs tint twice) are not kept as chunks.
TEST(GdiPixels, ChunkRowsLayWhatTheirRunsLay)
{
    struct Case {
        const char* what;
        plat::PixelRuns inside;
        plat::PixelRuns outline;
        bool chunks;  // the inside runs share no pixel
    };
    const Case cases[] = {
        {"star with a hole", plat::PolygonRuns(star, starCounts, 4, false, QRect(0, 0, 40, 40)),
         plat::ThinRingRuns(star, starCounts, 4), true},
        {"reaching off the picture", plat::PolygonRuns(far, farCounts, 1, true, QRect(-40, 0, 120, 40)),
         plat::ThinRingRuns(far, farCounts, 1), true},
        {"out of order, empty",
         {{13, 20, 38}, {2, 0, 40}, {13, 2, 19}, {7, 9, 9}, {-3, 0, 10}, {39, 35, 60}},
         {{13, 22, 23}, {2, 5, 6}, {5, -4, 3}, {2, 1, 3}, {30, 9, 33}},
         true},
        {"overlapping", {{8, 20, 38}, {8, 30, 36}, {16, 5, 20}, {16, 10, 12}}, {}, false},
        {"outline only", {}, {{3, 3, 9}, {4, 3, 4}, {4, 8, 9}, {5, 3, 9}}, true},
    };
    const RECT clips[][2] = {
        {{0, 0, 0, 0}, {0, 0, 0, 0}}, {{3, 2, 39, 33}, {0, 0, 0, 0}}, {{0, 0, 15, 20}, {12, 10, 40, 30}}};
    // Of 40, 30, 33, 31, 40 and 7 columns: 10, 8, 9, 8, 10 and 2 chunks.
    const QRect areas[] = {QRect(0, 0, 40, 40), QRect(4, 0, 30, 36), QRect(3, 2, 33, 30),
                           QRect(9, 0, 31, 40), QRect(0, 14, 40, 5), QRect(33, 5, 7, 9)};
    const COLORREF tint = RGB(200, 120, 33);
    ForEachTry(
        cases, clips, areas,
        [&](const Case& c, const plat::RowSpans& spans, const RECT(&clip)[2], const QRect& area, bool withOutline) {
            std::vector<uint8_t> masks{7};  // appended after what is there
            ASSERT_EQ(plat::AppendChunkMasks(area, spans.View(), withOutline, masks), c.chunks);
            if (!c.chunks) {
                EXPECT_EQ(masks.size(), 1u);
                return;
            }
            ASSERT_EQ(masks.size(), 1 + static_cast<size_t>((area.width() + 3) / 4) * area.height());
            Canvas runs(40, 40);
            Canvas chunks(40, 40);
            for (Canvas* canvas : {&runs, &chunks})
                PaintAndClip(*canvas, clip);
            const QImage before = chunks.image.copy();
            const QRect reach(area.left(), area.top(), 4 * ((area.width() + 3) / 4), area.height());
            const QRect one = clip[0].right <= clip[0].left   ? QRect(0, 0, 40, 40)
                              : clip[1].right <= clip[1].left ? plat::ToQRect(clip[0])
                                                              : QRect();
            const bool lays = one.contains(reach);
            EXPECT_EQ(chunks.dc.SetChunkRows(area, masks.data() + 1, tint, kBlue), lays);
            if (!lays) {
                EXPECT_TRUE(chunks.dc.TakeTouchedBounds().isNull());
                EXPECT_TRUE(chunks.image == before);
                return;
            }
            runs.dc.MultiplyAndSetRows(area, spans, tint, withOutline ? &kBlue : nullptr);
            EXPECT_EQ(chunks.dc.TakeTouchedBounds(), runs.dc.TakeTouchedBounds());
            EXPECT_TRUE(chunks.image == runs.image);
        });
    // An empty area keeps nothing.
    plat::RowSpans spans;
    ASSERT_TRUE(plat::RowSpans::Make({{1, 0, 4}}, {}, spans));
    std::vector<uint8_t> masks;
    EXPECT_FALSE(plat::AppendChunkMasks(QRect(2, 2, 0, 5), spans.View(), true, masks));
    EXPECT_TRUE(masks.empty());
}

// Asking for a picture's pixels ahead of a drawing changes none of them
// and touches no bounds, for areas on, across and off the picture, empty,
// larger than it and at the ends of int, clipped or not.
TEST(GdiPixels, PixelsAskedForAheadStayAsTheyAre)
{
    const QRect areas[] = {QRect(3, 4, 10, 6),    QRect(-5, -5, 12, 12), QRect(35, 35, 20, 20),
                           QRect(50, 50, 4, 4),   QRect(10, 10, 0, 5),   QRect(-100, -100, 400, 400),
                           QRect(QPoint(INT32_MIN / 2, INT32_MIN / 2), QPoint(INT32_MAX / 2, INT32_MAX / 2))};
    const RECT clips[][2] = {{{0, 0, 0, 0}, {0, 0, 0, 0}}, {{0, 0, 15, 20}, {12, 10, 40, 30}}};
    for (const auto& clip : clips) {
        for (const QRect& area : areas) {
            Canvas canvas(40, 40);
            PaintAndClip(canvas, clip);
            const QImage before = canvas.image.copy();
            canvas.dc.PrefetchPixels(area);
            EXPECT_TRUE(canvas.dc.TakeTouchedBounds().isNull());
            EXPECT_TRUE(canvas.image == before);
        }
    }
}

// The block gives back the runs it was made from, row by row in the order
// each list had them, without the empty ones; runs further apart than its
// 16-bit columns and rows hold are refused, leaving it empty.
TEST(GdiPixels, RowSpansKeepTheirRunsOrRefuseThem)
{
    const plat::PixelRuns inside = {{5, 10, 20}, {3, 0, 4}, {5, 2, 6}, {4, 9, 9}, {3, -7, -2}};
    const plat::PixelRuns outline = {{7, 1, 2}, {3, 8, 9}, {5, 30, 31}};
    plat::RowSpans spans;
    ASSERT_TRUE(plat::RowSpans::Make(inside, outline, spans));
    EXPECT_EQ(spans.Left(), -7);
    EXPECT_EQ(spans.Top(), 3);
    EXPECT_EQ(spans.Rows(), 5);
    auto same = [](const plat::PixelRuns& a, const plat::PixelRuns& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const plat::PixelRun& p, const plat::PixelRun& q) {
            return p.y == q.y && p.x0 == q.x0 && p.x1 == q.x1;
        });
    };
    EXPECT_TRUE(same(spans.Inside(), {{3, 0, 4}, {3, -7, -2}, {5, 10, 20}, {5, 2, 6}}));
    EXPECT_TRUE(same(spans.Outline(), {{3, 8, 9}, {5, 30, 31}, {7, 1, 2}}));

    struct Refused {
        const char* what;
        plat::PixelRuns inside;
        plat::PixelRuns outline;
    };
    const Refused refused[] = {
        {"columns too wide", {{0, 0, 10}}, {{0, 65530, 65536}}},
        {"rows too far apart", {{-30000, 0, 1}, {35535, 0, 1}}, {}},
        {"at the ends of int", {{0, INT32_MIN, INT32_MIN + 1}}, {{0, INT32_MAX - 1, INT32_MAX}}},
    };
    // More runs in a row than a 16-bit count holds, rows in order and not.
    Refused crowded{"a crowded row", plat::PixelRuns(65536, plat::PixelRun{0, 0, 1}), {}};
    Refused crowdedOutOfOrder{"a crowded row out of order", crowded.inside, {{1, 0, 1}, {0, 0, 1}}};
    for (const Refused* r : {&crowded, &crowdedOutOfOrder}) {
        EXPECT_FALSE(plat::RowSpans::Make(r->inside, r->outline, spans)) << r->what;
        EXPECT_TRUE(spans.Empty()) << r->what;
    }
    for (const Refused& r : refused) {
        EXPECT_FALSE(plat::RowSpans::Make(r.inside, r.outline, spans)) << r.what;
        EXPECT_TRUE(spans.Empty()) << r.what;
    }
    // Just within: 65,535 columns and rows.
    EXPECT_TRUE(plat::RowSpans::Make({{0, 0, 65535}}, {{65534, 0, 1}}, spans));
    EXPECT_EQ(spans.Rows(), 65535);

    // Rows at the ends of int are kept and given back, in order or not.
    struct Kept {
        const char* what;
        plat::PixelRuns inside;
        plat::PixelRuns outline;
    };
    const Kept ends[] = {
        {"the last row", {{INT32_MAX, 3, 9}}, {{INT32_MAX, 4, 5}}},
        {"the last two rows", {{INT32_MAX - 1, 0, 2}, {INT32_MAX, 1, 3}}, {{INT32_MAX, 7, 8}}},
        {"the last two rows out of order", {{INT32_MAX, 1, 3}, {INT32_MAX - 1, 0, 2}}, {}},
        {"the first row", {{INT32_MIN, -5, 5}}, {{INT32_MIN + 1, 0, 1}}},
    };
    for (const Kept& k : ends) {
        ASSERT_TRUE(plat::RowSpans::Make(k.inside, k.outline, spans)) << k.what;
        plat::PixelRuns byRow = k.inside;
        std::stable_sort(byRow.begin(), byRow.end(),
                         [](const plat::PixelRun& a, const plat::PixelRun& b) { return a.y < b.y; });
        EXPECT_TRUE(same(spans.Inside(), byRow)) << k.what;
        EXPECT_TRUE(same(spans.Outline(), k.outline)) << k.what;
        int rows = 0;
        spans.ForEachRow(INT32_MIN, INT32_MAX, [&](int, const uint16_t*, int, const uint16_t*, int) { ++rows; });
        EXPECT_EQ(rows, spans.Rows()) << k.what;
    }
}

// A multiply by a colour worked out in lanes gives what its tables give,
// for every channel value, on runs of every length from one pixel on.
TEST(GdiPixels, AMultiplyInRunsIsTheMultiplyTablesOwn)
{
    const COLORREF colours[] = {RGB(0, 0, 0), RGB(255, 255, 255), RGB(200, 200, 44), RGB(1, 128, 254)};
    plat::PixelRuns runs;
    for (int y = 0; y < 256; ++y) {
        const int length = 1 + y % 19;
        for (int x = y % 3; x + length <= 256; x += length + 1 + y % 2)
            runs.push_back(plat::PixelRun{y, x, x + length});
    }
    for (COLORREF colour : colours) {
        BYTE red[256], green[256], blue[256];
        for (int v = 0; v < 256; ++v) {
            red[v] = static_cast<BYTE>(v * GetRValue(colour) / 255);
            green[v] = static_cast<BYTE>(v * GetGValue(colour) / 255);
            blue[v] = static_cast<BYTE>(v * GetBValue(colour) / 255);
        }
        Canvas tables(256, 256);
        Canvas lanes(256, 256);
        for (Canvas* c : {&tables, &lanes}) {
            for (int y = 0; y < 256; ++y)
                for (int x = 0; x < 256; ++x)
                    c->image.setPixel(x, y, qRgb(x, y, (x * 7 + y) & 255));
            c->dc.TakeTouchedBounds();
        }
        const QRect area(0, 0, 256, 256);
        tables.dc.MapChannelsInRuns(area, runs, red, green, blue);
        lanes.dc.MultiplyInRuns(area, runs, colour);
        EXPECT_EQ(lanes.dc.TakeTouchedBounds(), tables.dc.TakeTouchedBounds());
        EXPECT_TRUE(lanes.image == tables.image) << std::hex << colour;
    }
}

namespace {

// Repeatable whole numbers from lo to hi.
struct Scatter {
    uint32_t state;
    int operator()(int lo, int hi)
    {
        state = state * 1664525u + 1013904223u;
        return lo + static_cast<int>((state >> 8) % static_cast<uint32_t>(hi - lo + 1));
    }
};

// One to `most` rings as a map's regions flatten to: points round a centre
// within the ranges given, each at 0.7 to 1 of the radius.
void AddWobblyRings(std::vector<POINT>& points, std::vector<INT>& counts, Scatter& next, int most, QRect centres,
                    int maxRadius, int minPoints, int maxPoints)
{
    const int rings = next(1, most);
    for (int ring = 0; ring < rings; ++ring) {
        const double cx = next(centres.left(), centres.right()), cy = next(centres.top(), centres.bottom());
        const double radius = next(2, maxRadius);
        const int n = next(minPoints, maxPoints);
        for (int i = 0; i < n; ++i) {
            const double a = 6.283185307179586 * i / n;
            const double r = radius * (0.7 + 0.3 * next(0, 100) / 100.0);
            points.push_back(POINT{static_cast<LONG>(std::lround(cx + r * std::cos(a))),
                                   static_cast<LONG>(std::lround(cy + r * std::sin(a)))});
        }
        counts.push_back(n);
    }
}

}  // namespace

// Polygon runs hold exactly the pixels whose centre the rule puts inside:
// small polygons (crossings counted into rows) and one with more crossings
// than that takes (rows walked), within the area, under both rules.
TEST(GdiPixels, PolygonRunsAreThePixelsWhoseCentreIsInside)
{
    // Inside at the centre of (x, y): the rule over the crossings left of
    // it, each worked out as the walk works it out.
    auto inside = [](const std::vector<POINT>& pts, const std::vector<INT>& counts, bool winding, int x, int y) {
        const double yc = y + 0.5;
        int w = 0;
        size_t first = 0;
        for (INT n : counts) {
            for (INT i = 0; i < n; ++i) {
                const POINT a = pts[first + static_cast<size_t>(i)];
                const POINT b = pts[first + static_cast<size_t>((i + 1) % n)];
                if (a.y == b.y)
                    continue;
                const bool down = b.y > a.y;
                const POINT top = down ? a : b;
                const POINT bottom = down ? b : a;
                if (!(top.y <= yc && yc < bottom.y))
                    continue;
                const double slope = (double(bottom.x) - top.x) / (double(bottom.y) - top.y);
                if (top.x + (yc - top.y) * slope <= x + 0.5)
                    w += winding ? (down ? 1 : -1) : 1;
            }
            first += static_cast<size_t>(n);
        }
        return winding ? w != 0 : (w % 2) != 0;
    };
    struct Case {
        const char* what;
        std::vector<POINT> points;
        std::vector<INT> counts;
        QRect area;
        int rowStep;
    };
    std::vector<Case> cases = {
        {"star", {{20, 2}, {32, 38}, {2, 14}, {38, 14}, {8, 38}}, {5}, QRect(0, 0, 40, 40), 1},
        {"star clipped", {{20, 2}, {32, 38}, {2, 14}, {38, 14}, {8, 38}}, {5}, QRect(9, 7, 17, 20), 1},
        {"square with a hole, off the area",
         {{-10, -10}, {30, -10}, {30, 30}, {-10, 30}, {5, 5}, {15, 5}, {15, 15}, {5, 15}},
         {4, 4},
         QRect(0, 0, 25, 25),
         1},
    };
    Scatter next{7};
    for (int k = 0; k < 12; ++k) {
        Case c{"scatter", {}, {}, QRect(0, 0, 48, 48), 1};
        const int n = next(3, 40);
        for (int i = 0; i < n; ++i)
            c.points.push_back(POINT{next(-6, 54), next(-6, 54)});
        c.counts.push_back(n);
        cases.push_back(c);
    }
    // Rings as flattened curves leave them: steps of a pixel or two, most
    // of one row (crossed halfway), repeats, two rings at once, reaching
    // past the area's edges and left of column 0.
    for (int k = 0; k < 8; ++k) {
        Case c{"flattened rings", {}, {}, k % 2 ? QRect(-4, 3, 30, 26) : QRect(0, 0, 48, 48), 1};
        AddWobblyRings(c.points, c.counts, next, 2, QRect(QPoint(-2, 0), QPoint(40, 44)), 20, 30, 120);
        cases.push_back(c);
    }
    // A zigzag of 2,000 edges each 300 rows long, 180 of them in the area:
    // 360,000 crossings; the last row of the area is among those checked.
    Case big{"many long edges", {}, {}, QRect(0, 0, 2100, 186), 37};
    for (int i = 0; i < 2000; ++i)
        big.points.push_back(POINT{i + (i % 2) * 3, (i % 2) ? 310 : 5});
    big.counts.push_back(2000);
    cases.push_back(big);
    for (const Case& c : cases) {
        for (bool winding : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (winding ? ", winding" : ", alternate"));
            const plat::PixelRuns runs =
                plat::PolygonRuns(c.points.data(), c.counts.data(), static_cast<int>(c.counts.size()), winding, c.area);
            for (int y = c.area.top(); y <= c.area.bottom(); y += c.rowStep) {
                std::vector<bool> got(static_cast<size_t>(c.area.width()), false);
                for (const plat::PixelRun& r : runs) {
                    if (r.y != y)
                        continue;
                    for (int x = r.x0; x < r.x1; ++x)
                        got[static_cast<size_t>(x - c.area.left())] = true;
                }
                for (int x = c.area.left(); x <= c.area.right(); ++x)
                    ASSERT_EQ(got[static_cast<size_t>(x - c.area.left())], inside(c.points, c.counts, winding, x, y))
                        << x << "," << y;
            }
            for (size_t i = 1; i < runs.size(); ++i)
                ASSERT_TRUE(runs[i].y > runs[i - 1].y || runs[i].x0 > runs[i - 1].x1) << "order or joins at " << i;
        }
    }
}

// The runs of thin rings are their lines' pixels, whether the rings lie in
// a small box (marked) or reach far (sorted), off the picture or not.
TEST(GdiPixels, ThinRingRunsAreTheLinePixelsOfTheRings)
{
    struct Case {
        const char* what;
        std::vector<POINT> points;
        std::vector<INT> counts;
    };
    std::vector<Case> cases = {
        {"star and square", {{20, 2}, {32, 38}, {2, 14}, {38, 14}, {8, 38}, {18, 18}, {22, 18}, {22, 22}, {18, 22}},
         {5, 4}},
        // Boxes one 64-pixel word wide and more: runs that end on a word's
        // last pixel, start on its first, or span words.
        {"a box 64 wide", {{0, 0}, {63, 0}, {63, 5}, {0, 5}}, {4}},
        {"a box 65 wide", {{-7, 2}, {57, 2}, {57, 9}, {-7, 9}}, {4}},
        {"rows across three words", {{3, 1}, {150, 1}, {150, 4}, {60, 40}, {3, 4}}, {5}},
        {"a single row", {{5, 5}, {200, 5}}, {2}},
        {"left of and above the picture", {{-30, -8}, {-2, -40}, {-9, -9}}, {3}},
        {"two points, a line out and back", {{3, 3}, {9, 5}}, {2}},
        {"reaching far", {{0, 0}, {90000, 7}, {5, 60000}}, {3}},
        {"one far, one near", {{-70000, 3}, {4, 4}, {4, 9}, {1, 1}, {6, 2}, {2, 6}}, {3, 3}},
        // Steps to neighbouring pixels and repeats, as a flattened curve
        // makes them; near and, beside a far ring, sorted.
        {"neighbouring steps",
         {{10, 10}, {11, 10}, {12, 11}, {12, 12}, {12, 12}, {11, 13}, {10, 13}, {9, 12}, {9, 11}, {10, 10}}, {10}},
        {"neighbouring steps beside a far ring",
         {{10, 10}, {11, 9}, {12, 10}, {11, 11}, {11, 11}, {10, 12}, {9, 11}, {0, 0}, {80000, 5}, {3, 70000}},
         {7, 3}},
    };
    // Wobbly rings as a map's regions flatten to, one and two at a time.
    Scatter next{11};
    for (int k = 0; k < 6; ++k) {
        Case c{"wobbly rings", {}, {}};
        AddWobblyRings(c.points, c.counts, next, 2, QRect(QPoint(-50, -20), QPoint(150, 60)), 70, 20, 200);
        cases.push_back(c);
    }
    for (const Case& c : cases) {
        std::vector<QPoint> pixels;
        size_t first = 0;
        for (INT n : c.counts) {
            for (INT i = 0; i < n; ++i) {
                const POINT a = c.points[first + static_cast<size_t>(i)];
                const POINT b = c.points[first + static_cast<size_t>((i + 1) % n)];
                plat::LineDDA(a.x, a.y, b.x, b.y, [&](int x, int y) { pixels.push_back(QPoint(x, y)); });
            }
            first += static_cast<size_t>(n);
        }
        const plat::PixelRuns expected = plat::RunsOfPixels(pixels);
        const int rings = static_cast<int>(c.counts.size());
        const plat::PointsInBox boxed(c.points.data(), c.points.size());
        for (const bool knownBox : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (knownBox ? ", box known" : ""));
            const plat::PixelRuns runs = knownBox ? plat::ThinRingRuns(boxed, c.counts.data(), rings)
                                                  : plat::ThinRingRuns(c.points.data(), c.counts.data(), rings);
            ASSERT_EQ(runs.size(), expected.size());
            for (size_t i = 0; i < runs.size(); ++i) {
                EXPECT_EQ(runs[i].y, expected[i].y) << i;
                EXPECT_EQ(runs[i].x0, expected[i].x0) << i;
                EXPECT_EQ(runs[i].x1, expected[i].x1) << i;
            }
        }
        // Rings counting more points than were given with their box.
        std::vector<INT> over = c.counts;
        ++over.back();
        EXPECT_TRUE(plat::ThinRingRuns(boxed, over.data(), rings).empty()) << c.what;
    }
}

// Rows made straight from rings, filled and outlined in one grid of bits,
// are those kept from the fill's and the outline's lists of runs: the same
// block, its corner and its rows, for shapes within one 64-pixel word and
// across several, with holes, self-crossings, lone points, level rings,
// rings that draw no outline, and boxes too large for the grid.
TEST(GdiPixels, RowSpansOfRingsAreThoseOfTheirFillAndOutline)
{
    struct Case {
        std::string what;
        std::vector<POINT> points;
        std::vector<INT> counts;
    };
    std::vector<Case> cases = {
        {"star with a hole, a sliver and a two-point ring",
         {{20, 2}, {32, 38}, {2, 14}, {38, 14}, {8, 38}, {18, 18}, {22, 18}, {22, 22}, {18, 22}, {5, 30}, {6, 31},
          {7, 30}, {30, 3}, {36, 9}},
         {5, 4, 3, 2}},
        {"a box 64 wide", {{0, 0}, {63, 0}, {63, 5}, {0, 5}}, {4}},
        {"a box 65 wide", {{-7, 2}, {57, 2}, {57, 9}, {-7, 9}}, {4}},
        {"a box 128 wide, far left and up", {{-5000, -300}, {-4873, -290}, {-4990, -260}}, {3}},
        {"rows across three words", {{3, 1}, {150, 1}, {150, 4}, {60, 40}, {3, 4}}, {5}},
        {"a single row", {{5, 5}, {200, 5}}, {2}},
        {"a single point", {{7, 7}}, {1}},
        {"a lone point beside a triangle: no outline", {{0, 0}, {30, 4}, {4, 30}, {50, 50}}, {3, 1}},
        {"an empty ring beside a triangle", {{0, 0}, {30, 4}, {4, 30}}, {3, 0}},
        {"a diamond on one column", {{10, 0}, {11, 5}, {10, 10}, {9, 5}}, {4}},
        {"touching squares", {{0, 0}, {8, 0}, {8, 8}, {0, 8}, {8, 0}, {16, 0}, {16, 8}, {8, 8}}, {4, 4}},
        {"reaching too far for the grid", {{0, 0}, {90000, 7}, {5, 6000}}, {3}},
        {"a wide box of few points", {{0, 0}, {3000, 0}, {3000, 3000}, {0, 3000}}, {4}},
    };
    // Scattered self-crossing rings and wobbly ones as regions flatten to,
    // one to three at a time, small and up to a few words wide.
    Scatter next{23};
    for (int k = 0; k < 40; ++k) {
        Case c{"scatter " + std::to_string(k), {}, {}};
        const int n = next(3, 60);
        const int reach = k % 2 ? 60 : 200;
        for (int i = 0; i < n; ++i)
            c.points.push_back(POINT{next(-reach, reach), next(-reach / 3, reach / 3)});
        c.counts.push_back(n);
        cases.push_back(c);
    }
    for (int k = 0; k < 60; ++k) {
        Case c{"wobbly " + std::to_string(k), {}, {}};
        AddWobblyRings(c.points, c.counts, next, 3, QRect(QPoint(-100, -40), QPoint(1180, 580)), k % 3 ? 25 : 90,
                       20, 300);
        cases.push_back(c);
    }
    auto same = [](const plat::PixelRuns& a, const plat::PixelRuns& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const plat::PixelRun& p, const plat::PixelRun& q) {
            return p.y == q.y && p.x0 == q.x0 && p.x1 == q.x1;
        });
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int rings = static_cast<int>(c.counts.size());
        const plat::PointsInBox boxed(c.points.data(), c.points.size());
        const plat::PointBox& box = boxed.Box();
        const QRect whole(QPoint(static_cast<int>(box.left), static_cast<int>(box.top)),
                          QPoint(static_cast<int>(box.right), static_cast<int>(box.bottom)));
        plat::RowSpans lists;
        const bool listsKept =
            plat::RowSpans::Make(plat::PolygonRuns(c.points.data(), c.counts.data(), rings, false, whole),
                                 plat::ThinRingRuns(boxed, c.counts.data(), rings), lists);
        plat::RowSpans grid;
        ASSERT_EQ(plat::RowSpans::MakeOfRings(boxed, c.counts.data(), rings, grid), listsKept);
        EXPECT_EQ(grid.Empty(), lists.Empty());
        EXPECT_EQ(grid.Rows(), lists.Rows());
        if (!lists.Empty()) {
            EXPECT_EQ(grid.Left(), lists.Left());
            EXPECT_EQ(grid.Top(), lists.Top());
        }
        EXPECT_TRUE(same(grid.Inside(), lists.Inside()));
        EXPECT_TRUE(same(grid.Outline(), lists.Outline()));
    }
    // No rings, no points, or rings counting more points than there are
    // keep nothing.
    plat::RowSpans none;
    EXPECT_TRUE(plat::RowSpans::MakeOfRings(plat::PointsInBox(nullptr, 0), nullptr, 0, none));
    EXPECT_TRUE(none.Empty());
    const POINT triangle[] = {{0, 0}, {30, 4}, {4, 30}};
    const INT tooMany[] = {3, 4};
    EXPECT_TRUE(plat::RowSpans::MakeOfRings(plat::PointsInBox(triangle, 3), tooMany, 2, none));
    EXPECT_TRUE(none.Empty());
    const INT one[] = {4};
    EXPECT_TRUE(plat::RowSpans::MakeOfRings(plat::PointsInBox(triangle, 3), one, 1, none));
    EXPECT_TRUE(none.Empty());
}
