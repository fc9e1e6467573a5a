/*
 * Checks the drawing helpers of CGOUtility by drawing into small images through a CDC and
 * comparing pixels. The unit conversions depend on a resolution that SetDeviceResolution stores
 * for the whole class, so it must run before them. Styled lines carry a phase from segment to
 * segment, and the caller owns it. The polygon hit test is compared pixel by pixel with the fill
 * routine, so that a hit means the same as a painted pixel.
 */
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <QImage>
#include <gtest/gtest.h>

#include "mapengine/draw/GOUtility.h"
#include "mapengine/engine/MapEngine.h"
#include "platform/ui/gdi/dc.h"
#include "platform/ui/gdi/polyfill.h"
#include "tests/support/ScopedXdgDirs.h"

namespace {

QImage WhiteImage(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(0xFFFFFFFFu);
    return img;
}

// The mask drops the top byte, which is not part of the colour.
bool IsBlack(const QImage& img, int x, int y) { return (img.pixel(x, y) & 0xFFFFFF) == 0; }

}  // namespace

TEST(GOUtility, TwipsAt96Dpi)
{
    QImage img = WhiteImage(1, 1);
    CDC dc(&img);
    CGOUtility::SetDeviceResolution(&dc);
    // An inch has 1440 twips, so at 96 pixels per inch one pixel is 15 twips.
    EXPECT_EQ(CGOUtility::TwipsToPixelsX(1440), 96);
    EXPECT_EQ(CGOUtility::PixelsToTwipsY(96), 1440);
    EXPECT_EQ(CGOUtility::TwipsToPixelsY(225), 15);  // 15.0 exactly
    EXPECT_EQ(CGOUtility::TwipsToPixelsX(-15), -1);  // rounds half away from zero
}

TEST(GOUtility, NudgeKeepsTruncationHonest)
{
    EXPECT_EQ(std::trunc(CGOUtility::NudgeAwayFromZero(-0.9999999999)), -1.0);
    // The nudge is 0.0000005 away from zero. It is enough for a value just short of a whole number
    // to reach it before truncation: 12.999999999 gives 13, not 12.
    EXPECT_NEAR(CGOUtility::NudgeAwayFromZero(-0.9999999999), -1.0000005, 1e-9);
    EXPECT_EQ(std::trunc(CGOUtility::NudgeAwayFromZero(12.999999999)), 13.0);
}

TEST(GOUtility, DashedLineContinuesAcrossSegments)
{
    QImage img = WhiteImage(14, 1);
    CDC dc(&img);
    int phase = 0;
    // Alternating lengths of drawn and skipped runs, ended by a zero. This one draws 2 and skips
    // 1.
    const char pattern[] = {2, 1, 0};
    CGOUtility::DrawStyledLine(&dc, 0, 0, 6, 0, 1, &phase, pattern, RGB(0, 0, 0));
    // The end point is not drawn, so x 0 to 5 use 6 units. The phase counts on without being
    // reduced to the pattern length.
    EXPECT_EQ(phase, 6);
    const bool first[6] = {true, true, false, true, true, false};
    for (int x = 0; x < 6; ++x)
        EXPECT_EQ(IsBlack(img, x, 0), first[x]) << x;
    // A phase of 6 is two full patterns of 3, so this segment starts a new dash at x 6.
    CGOUtility::DrawStyledLine(&dc, 6, 0, 9, 0, 1, &phase, pattern, RGB(0, 0, 0));
    EXPECT_TRUE(IsBlack(img, 6, 0));
    EXPECT_TRUE(IsBlack(img, 7, 0));
    EXPECT_FALSE(IsBlack(img, 8, 0));
}

TEST(GOUtility, WideDashesAreRowsOfDotsThatLeaveOutTheirFirstWidthLessOne)
{
    // A line from x 1 to x 28 on row 3 in pattern 2, 1. Each drawn pixel is a
    // dot width wide centred on it; the first unit of a run leaves out its
    // first width - 1 pixels, so dashes of width w do not run into the gap.
    struct Case {
        int width;
        const char* row;  // row 3, x 0..29
        int phase;
    } cases[] = {
        {1, ".##.##.##.##.##.##.##.##.##.", 27},
        {2, ".####..####..####..####..###..", 27},
        {3, "..######...######...######....", 27},
    };
    // Runs are multiplied by the line width. At width 2 a dash is 4 pixels and a gap 2: the first
    // run starts at x 1, leaves that pixel out, and puts dots at 2, 3 and 4, which cover x 1 to 4.
    const char pattern[] = {2, 1, 0};
    for (const Case& c : cases) {
        QImage img = WhiteImage(30, 7);
        CDC dc(&img);
        dc.SelectObject(CPen(PS_SOLID, 5, RGB(1, 2, 3)));
        dc.SelectObject(CBrush(RGB(4, 5, 6)));
        int phase = 0;
        CGOUtility::DrawStyledLine(&dc, 1, 3, 28, 3, c.width, &phase, pattern, RGB(0, 0, 0));
        EXPECT_EQ(phase, c.phase) << c.width;
        std::string row;
        for (int x = 0; x < static_cast<int>(std::strlen(c.row)); ++x)
            row += IsBlack(img, x, 3) ? '#' : '.';
        EXPECT_EQ(row, c.row) << c.width;
        // The dots reach width / 2 above the line and no further.
        for (int x = 0; x < 30; ++x) {
            // A dot covers width rows starting at 3 - width / 2. At width 2 these are rows 2 and
            // 3, so rows 1 and 4 must stay white.
            EXPECT_FALSE(IsBlack(img, x, 3 - c.width / 2 - 1)) << c.width << " x " << x;
            EXPECT_FALSE(IsBlack(img, x, 3 + c.width - c.width / 2)) << c.width << " x " << x;
        }
        // Two segments with the phase carried draw the same as one.
        QImage split = WhiteImage(30, 7);
        CDC splitDC(&split);
        int carried = 0;
        // The segment stops short of x 12, which the next one draws, so 11 + 16 steps make the
        // same 27. At width 3 the carried phase of 11 lies 2 pixels into a dash, past the pixels
        // left out, so drawing must resume at once.
        CGOUtility::DrawStyledLine(&splitDC, 1, 3, 12, 3, c.width, &carried, pattern, RGB(0, 0, 0));
        CGOUtility::DrawStyledLine(&splitDC, 12, 3, 28, 3, c.width, &carried, pattern, RGB(0, 0, 0));
        EXPECT_EQ(carried, c.phase);
        EXPECT_EQ(split, img) << c.width;
        // The pen and brush of the DC are what they were.
        EXPECT_EQ(dc.GetCurrentPen().Width(), 5);
        EXPECT_EQ(dc.GetCurrentPen().Color(), RGB(1, 2, 3));
        EXPECT_EQ(dc.GetCurrentBrush().Color(), RGB(4, 5, 6));
    }
}

TEST(GOUtility, StylesOutsideTheTableDrawSolidAndNoneDrawsNothing)
{
    // Both sides of the table fall back to its first entry, so an out-of-range style is never used
    // as an index.
    EXPECT_EQ(DashPatternForStyle(-1), kDashPatterns[0]);
    EXPECT_EQ(DashPatternForStyle(10), kDashPatterns[0]);
    QImage img = WhiteImage(6, 1);
    CDC dc(&img);
    int phase = 0;
    CGOUtility::DrawStyledLine(&dc, 0, 0, 6, 0, 0, &phase, DashPatternForStyle(1), RGB(0, 0, 0));
    for (int x = 0; x < 6; ++x)
        EXPECT_FALSE(IsBlack(img, x, 0));
    // Width 0 counts as 1: no division by zero, a dotted line.
    CGOUtility::DrawStyledLine(&dc, 0, 0, 6, 0, 0, &phase, DashPatternForStyle(2), RGB(0, 0, 0));
    EXPECT_TRUE(IsBlack(img, 0, 0));
    EXPECT_FALSE(IsBlack(img, 1, 0));
}

TEST(GOUtility, InflateSquareAndZeroLengthEdge)
{
    const POINT square[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const std::vector<POINT> out = CGOUtility::InflatePolygon(square, 4, 2);
    // A corner moves along the outward normal of the edge that starts at it, not along the
    // bisector. Corner (10, 0) starts the right-hand edge and goes to (12, 0).
    const POINT expect[] = {{0, -2}, {12, 0}, {10, 12}, {-2, 10}};
    ASSERT_EQ(out.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(out[i].x, expect[i].x) << i;
        EXPECT_EQ(out[i].y, expect[i].y) << i;
    }
    // A pole mapped to one point: the repeated vertex takes the normal of
    // the edge before it.
    const POINT pole[] = {{0, 0}, {0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const std::vector<POINT> p = CGOUtility::InflatePolygon(pole, 5, 2);
    // The edge from the first point to its twin has no direction, so the normal comes from the
    // closing edge, which runs up the left side.
    EXPECT_EQ(p[0].x, -2);
    EXPECT_EQ(p[0].y, 0);
    // With no edge of any length there is no normal to use, and the points stay where they are.
    const POINT dot[] = {{3, 3}, {3, 3}};
    const std::vector<POINT> d = CGOUtility::InflatePolygon(dot, 2, 2);
    EXPECT_EQ(d[0].x, 3);
    EXPECT_EQ(d[1].y, 3);
}

TEST(GOUtility, KeyAndMaskBlitsOnTwoPixels)
{
    QImage src(2, 1, QImage::Format_RGB32);
    src.setPixel(0, 0, 0xFFFF00FFu);  // the key
    src.setPixel(1, 0, 0xFF0000FFu);
    CBitmap srcBmp;
    srcBmp.Attach(src);
    CDC srcDC;
    srcDC.CreateCompatibleDC();
    srcDC.SelectObject(&srcBmp);

    QImage dst = WhiteImage(2, 1);
    CDC dc(&dst);
    // The key is a COLORREF, which stores red lowest, while the image pixels store blue lowest.
    // Magenta reads the same in both.
    CGOUtility::DrawTransparent(&dc, 0, 0, 2, 1, &srcDC, 0, 0, RGB(255, 0, 255));
    EXPECT_EQ(dst.pixel(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(dst.pixel(1, 0), 0xFF0000FFu);

    QImage maskImg(2, 1, QImage::Format_RGB32);
    maskImg.setPixel(0, 0, 0xFFFFFFFFu);
    maskImg.setPixel(1, 0, 0xFF000000u);
    CBitmap mask;
    mask.Attach(maskImg);
    QImage dst2 = WhiteImage(2, 1);
    CDC dc2(&dst2);
    CGOUtility::DrawMasked(&dc2, 0, 0, 2, 1, &srcDC, 0, 0, &mask, 0, 0);
    // The source pixel here has the key colour and is still copied, since the mask alone decides.
    EXPECT_EQ(dst2.pixel(0, 0), 0xFFFF00FFu);  // white mask: source
    EXPECT_EQ(dst2.pixel(1, 0), 0xFFFFFFFFu);  // black mask: kept
    srcDC.SelectObject(static_cast<CBitmap*>(nullptr));
}

TEST(GOUtility, SymbolCellsOutsideTheStripDrawNothing)
{
    QImage img = WhiteImage(20, 20);
    CDC dc(&img);
    const POINT centre{10, 10};
    // Cell 0 is a valid index, so here the missing strip itself has to stop the drawing.
    CGOUtility::DrawSymbolCell(&dc, nullptr, 0, &centre);  // no strip
    CGOUtility::DrawSymbolCell(&dc, nullptr, -1, &centre);
    CGOUtility::DrawSymbolCell(&dc, nullptr, 23, &centre);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(img.pixel(x, y), 0xFFFFFFFFu);
}


TEST(GOUtility, SymbolCellsPastTheTwentyThirdDrawNothingWithAStripLoaded)
{
    // The engine's own strip of 23 cells, and a wider one whose cells past
    // the 23rd exist but are never ours to draw.
    QImage wide(30 * kSymbolCellSize, kSymbolCellSize, QImage::Format_RGB32);
    wide.fill(0xFF000000u);
    struct Case {
        bool wideStrip;
        int index;
        bool draws;
    } cases[] = {
        {false, 0, true}, {false, 22, true}, {false, 23, false}, {false, -1, false},
        {true, 22, true},  {true, 23, false},  {true, 29, false},  {true, 30, false},
    };
    for (const Case& c : cases) {
        testsupport::ScopedXdgDirs dirs;
        CMapEngine engine;
        if (c.wideStrip)
            ASSERT_TRUE(engine.m_SymbolStrip.Attach(wide));
        else
            ASSERT_TRUE(engine.m_SymbolStrip.LoadBitmap(119));
        // Makes sure the strip really holds the 23 cells, so that an empty result comes from the
        // index check and not from a narrow bitmap.
        ASSERT_GE(engine.m_SymbolStrip.GetSize().cx, kSymbolCellCount * kSymbolCellSize);
        QImage img = WhiteImage(20, 20);
        CDC dc(&img);
        const POINT centre{10, 10};
        CGOUtility::DrawSymbolCell(&dc, &engine.SymbolStrip(), c.index, &centre);
        int drawn = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x)
                drawn += img.pixel(x, y) != 0xFFFFFFFFu;
        EXPECT_EQ(drawn > 0, c.draws) << c.wideStrip << " cell " << c.index;
    }
}

TEST(GOUtility, PointInPolygonHitsWhatAPolygonFillPaints)
{
    const std::vector<std::vector<POINT>> shapes = {
        {{2, 2}, {30, 4}, {18, 28}},                                  // a triangle
        {{16, 1}, {22, 30}, {1, 11}, {31, 11}, {9, 30}},              // a star crossing itself
        {{0, 0}, {20, 0}, {20, 20}, {0, 20}, {5, 5}, {15, 5}, {15, 15}, {5, 15}},  // a square wound twice
        {{10, 3}, {10, 3}, {25, 25}, {3, 25}},                        // a repeated corner
    };
    for (const auto& shape : shapes) {
        // The two fill modes differ where a shape overlaps itself, as in the middle of the star.
        for (bool winding : {true, false}) {
            QImage painted(34, 34, QImage::Format_Grayscale8);
            painted.fill(0);
            const INT count = static_cast<INT>(shape.size());
            // The origin of (-1, -1) shifts the mask by one pixel, so point (x, y) is found at (x
            // + 1, y + 1). That leaves room to test points just outside the shapes.
            plat::FillPolygonMask(painted, QPoint(-1, -1), shape.data(), &count, 1, winding);
            for (int y = -1; y < 33; ++y)
                for (int x = -1; x < 33; ++x)
                    ASSERT_EQ(CGOUtility::PointInPolygon(shape.data(), count, x, y, winding),
                              painted.constScanLine(y + 1)[x + 1] != 0)
                        << shape.size() << " points, " << (winding ? "winding" : "alternate") << " at " << x << ","
                        << y;
        }
    }
    const POINT two[] = {{0, 0}, {9, 9}};
    // The point lies on the line between the two corners, but fewer than three points enclose
    // nothing.
    EXPECT_FALSE(CGOUtility::PointInPolygon(two, 2, 4, 4, true));
    // With a count of 0 the null pointer must not be read.
    EXPECT_FALSE(CGOUtility::PointInPolygon(nullptr, 0, 0, 0, true));
}
