// Text placement and DrawText geometry, checked against the font metrics.
#include <cstring>
#include <vector>

#include <QApplication>
#include <QFontMetrics>
#include <gtest/gtest.h>

#include "platform/ui/gdi/convert.h"
#include "platform/ui/gdi/dc.h"
#include "platform/ui/gdi/fontmap.h"

namespace {

// A negative height asks for a character height and a positive one for a cell height. A weight of
// 0 leaves the choice to the mapping, which the tests expect to be normal.
LOGFONTA Font(const char* face, LONG height, LONG weight = 0)
{
    LOGFONTA lf;
    lf.lfHeight = height;
    lf.lfWeight = weight;
    plat::SetFaceName(lf, face);
    return lf;
}

TEST(FontMap, FacesHeightsAndWeights)
{
    struct Case {
        const char* face;
        const char* family;
    } faces[] = {
        {"Arial", "Liberation Sans"},
        {"Courier New", "Liberation Mono"},
        {"MS Sans Serif", "Sans Serif"},
        {"Helv", "Sans Serif"},
    };
    for (const Case& k : faces)
        EXPECT_EQ(plat::ToQFont(Font(k.face, -13)).family(), QString::fromLatin1(k.family)) << k.face;
    // A face the mapping does not know falls back to the family of the application font.
    EXPECT_EQ(plat::ToQFont(Font("Sitemark Symbols", -13)).family(), QApplication::font().family());

    EXPECT_EQ(plat::ToQFont(Font("Arial", -13)).pixelSize(), 13);
    // A height of 0 asks for the default size, which is 12 pixels here.
    EXPECT_EQ(plat::ToQFont(Font("Arial", 0)).pixelSize(), 12);
    EXPECT_EQ(plat::ToQFont(Font("Arial", -13, 0)).weight(), QFont::Normal);
    EXPECT_EQ(plat::ToQFont(Font("Arial", -13, FW_BOLD)).weight(), QFont::Bold);
    // A positive height is the cell height.
    const int cell = QFontMetrics(plat::ToQFont(Font("Arial", 20))).height();
    // Qt takes whole pixel sizes, so the cell that results may miss the requested height by a
    // pixel.
    EXPECT_NEAR(cell, 20, 1);
}

TEST(FontMap, FaceNameIsCodePage1252WithByte31Forced)
{
    LOGFONTA lf;
    // All 32 bytes are filled, leaving no terminator. Reading must still stop after 31 characters
    // instead of running past the array.
    std::memset(lf.lfFaceName, 'A', sizeof lf.lfFaceName);
    EXPECT_EQ(plat::FaceName(lf), std::string(31, 'A'));
    // Byte 0xE9 is e-acute in code page 1252, and FaceName returns UTF-8, where the same letter
    // takes the two bytes C3 A9.
    lf.lfFaceName[0] = static_cast<char>(0xE9);
    lf.lfFaceName[1] = 0;
    EXPECT_EQ(plat::FaceName(lf), "\xC3\xA9");
    // Writing cuts at 31 characters as well, so that the last byte can hold the terminator.
    plat::SetFaceName(lf, std::string(40, 'b'));
    EXPECT_EQ(plat::FaceName(lf), std::string(31, 'b'));
    EXPECT_EQ(lf.lfFaceName[31], 0);
}

TEST(FontMap, PointTenthsAndBack)
{
    // Ten points at 96 dpi are 10 * 96 / 72 = 13.33 pixels, rounded to 13. Eight points give
    // 10.67, rounded to 11, and nine give exactly 12. The sign marks a character height.
    EXPECT_EQ(plat::PointTenthsToHeight(100), -13);
    EXPECT_EQ(plat::PointTenthsToHeight(80), -11);
    EXPECT_EQ(plat::PointTenthsToHeight(90), -12);
    // Height and weight survive the trip through QFont, but the face comes back as the mapped
    // family, not as the name that was asked for.
    const LOGFONTA lf = plat::FromQFont(plat::ToQFont(Font("Arial", -15, FW_BOLD)));
    EXPECT_EQ(lf.lfHeight, -15);
    EXPECT_EQ(lf.lfWeight, FW_BOLD);
    EXPECT_EQ(plat::FaceName(lf), "Liberation Sans");
    CFont f;
    f.CreatePointFont(100, "Arial");
    EXPECT_EQ(f.GetLogFont().lfHeight, -13);
}

// Gives each test a white 200 by 100 picture, a device context drawing on it and a 13-pixel Arial.
// The image must be declared before dc, because members are built in declaration order and dc
// takes the image's address.
struct TextFixture : ::testing::Test {
    TextFixture() : image(plat::MakeImage(200, 100, RGB(255, 255, 255))), dc(&image)
    {
        font.CreateFontIndirect(Font("Arial", -13));
        dc.SelectObject(font);
    }
    // Measures the fixture's own font, not whatever dc has selected. Tests that select a turned
    // copy still get the upright width and height from here.
    QFontMetrics Metrics() const { return QFontMetrics(font.QtFont()); }
    // Converts to COLORREF so that pixels compare directly with RGB(), whose byte order differs
    // from that of QRgb.
    COLORREF At(int x, int y) const { return plat::FromQRgb(image.pixel(x, y)); }
    QImage image;
    CDC dc;
    CFont font;
};

TEST_F(TextFixture, ExtentIsAdvanceAndHeight)
{
    const SIZE s = dc.GetTextExtent("Hello");
    EXPECT_EQ(s.cx, Metrics().horizontalAdvance("Hello"));
    EXPECT_EQ(s.cy, Metrics().height());
    TEXTMETRICA tm;
    ASSERT_TRUE(dc.GetTextMetrics(&tm));
    EXPECT_EQ(tm.tmHeight, Metrics().height());
    // Ascent and descent must split the height with no rest, so a baseline worked out from either
    // edge is the same.
    EXPECT_EQ(tm.tmAscent + tm.tmDescent, tm.tmHeight);
}

// Blanks leave no ink, so the blue that appears is the background cell alone and its edges can be
// probed exactly.
TEST_F(TextFixture, OpaqueTextOutFillsTheCellFromItsTopLeft)
{
    dc.SetBkColor(RGB(0, 0, 255));
    dc.TextOut(10, 20, "    ");
    const int w = Metrics().horizontalAdvance("    ");
    const int h = Metrics().height();
    EXPECT_EQ(At(10, 20), RGB(0, 0, 255));
    // The cell is half open: its last pixel is at 10 + w - 1 and 20 + h - 1, and the pixels at 10
    // + w and 20 + h stay white.
    EXPECT_EQ(At(10 + w - 1, 20 + h - 1), RGB(0, 0, 255));
    EXPECT_EQ(At(10 + w, 20), RGB(255, 255, 255));
    EXPECT_EQ(At(9, 20), RGB(255, 255, 255));
    EXPECT_EQ(At(10, 20 + h), RGB(255, 255, 255));
    // In transparent mode the cell is not filled, so the red set next must not show up.
    dc.SetBkMode(TRANSPARENT);
    dc.SetBkColor(RGB(255, 0, 0));
    dc.TextOut(10, 60, "    ");
    EXPECT_EQ(At(10, 60), RGB(255, 255, 255));
}

TEST_F(TextFixture, TextAlignmentMovesTheCell)
{
    dc.SetBkColor(RGB(0, 0, 255));
    // The reference point becomes the corner just past the cell, so drawing at (100, 50) paints up
    // to (99, 49) and starts at (100 - w, 50 - h).
    dc.SetTextAlign(TA_RIGHT | TA_BOTTOM);
    dc.TextOut(100, 50, "  ");
    const int w = Metrics().horizontalAdvance("  ");
    const int h = Metrics().height();
    EXPECT_EQ(At(99, 49), RGB(0, 0, 255));
    EXPECT_EQ(At(100 - w, 50 - h), RGB(0, 0, 255));
    EXPECT_EQ(At(100, 49), RGB(255, 255, 255));
    EXPECT_EQ(At(99, 50), RGB(255, 255, 255));
}

TEST_F(TextFixture, TextInkUsesTheTextColourOnly)
{
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(255, 0, 0));
    dc.TextOut(5, 5, "WWWW");
    // Pixels that are neither pure red nor white can come only from blending at the letter edges,
    // so they are counted apart.
    int red = 0, other = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x) {
            const COLORREF c = At(x, y);
            if (c == RGB(255, 0, 0))
                ++red;
            else if (c != RGB(255, 255, 255))
                ++other;
        }
    // Without this, a call that drew nothing would also pass the check below.
    EXPECT_GT(red, 10);
    EXPECT_EQ(other, 0);  // never anti-aliased
}

TEST_F(TextFixture, CalcRectBreaksAfterBlanks)
{
    const QFontMetrics fm = Metrics();
    const int two = fm.horizontalAdvance("aaa bbb");
    // The box has no height to begin with. DT_CALCRECT takes the width as the limit for breaking
    // and writes the bottom itself.
    RECT rc{10, 5, 10 + two, 5};
    // Two words fit exactly, so the third starts a second line. The blank at the break is not
    // counted, which keeps the right edge at 10 + two. The return value is a height, not a bottom
    // coordinate: 2 lines, without the 5 of the top edge.
    const int h = dc.DrawText("aaa bbb ccc", &rc, DT_CALCRECT | DT_WORDBREAK);
    EXPECT_EQ(h, 2 * fm.height());
    EXPECT_EQ(rc.bottom, 5 + 2 * fm.height());
    EXPECT_EQ(rc.right, 10 + two);
    EXPECT_EQ(rc.left, 10);
}

TEST_F(TextFixture, CalcRectCases)
{
    const QFontMetrics fm = Metrics();
    const int lh = fm.height();
    // Each row gives the line count and the width of the widest line. In the tab row, y begins at
    // the first tab stop, eight average characters in, so the width of x does not matter. With
    // DT_SINGLELINE a line feed takes no room, so the two words measure as one.
    struct Case {
        const char* text;
        int boxWidth;
        UINT format;
        int lines;
        int width;
    } cases[] = {
        // An over-wide word stands alone and widens the result.
        {"a extraordinarily b", fm.horizontalAdvance("a b"), DT_WORDBREAK, 3, fm.horizontalAdvance("extraordinarily")},
        {"one\ntwo three", 1000, DT_WORDBREAK, 2, fm.horizontalAdvance("two three")},
        {"one\r\ntwo", 1000, 0, 2, fm.horizontalAdvance("one")},
        {"one\ntwo", 1000, DT_SINGLELINE, 1, fm.horizontalAdvance("onetwo")},
        {"&File", 1000, DT_SINGLELINE, 1, fm.horizontalAdvance("File")},
        {"&File", 1000, DT_SINGLELINE | DT_NOPREFIX, 1, fm.horizontalAdvance("&File")},
        {"a&&b", 1000, DT_SINGLELINE, 1, fm.horizontalAdvance("a&b")},
        {"x\ty", 1000, DT_SINGLELINE | DT_EXPANDTABS, 1, fm.averageCharWidth() * 8 + fm.horizontalAdvance("y")},
        {"aaa    ", 1000, DT_WORDBREAK, 1, fm.horizontalAdvance("aaa")},
    };
    for (const Case& k : cases) {
        // Left and top are 0, so right and bottom can be read directly as width and height.
        RECT rc{0, 0, k.boxWidth, 0};
        const int h = dc.DrawText(k.text, &rc, DT_CALCRECT | k.format);
        EXPECT_EQ(h, k.lines * lh) << k.text;
        EXPECT_EQ(rc.bottom, k.lines * lh) << k.text;
        EXPECT_EQ(rc.right, k.width) << k.text;
    }
}

TEST_F(TextFixture, EllipsisFitsTheBox)
{
    // The box holds eight of the sixteen letters, so the text has to be shortened.
    const int box = Metrics().horizontalAdvance("abcdefgh");
    RECT rc{0, 0, box, 0};
    dc.DrawText("abcdefghijklmnop", &rc, DT_CALCRECT | DT_SINGLELINE | DT_END_ELLIPSIS);
    EXPECT_LE(rc.right, box);
    // A width of 0 would also fit the box, so some text must be left.
    EXPECT_GT(rc.right, 0);
}

TEST_F(TextFixture, DrawingIsClippedUnlessNoClip)
{
    dc.SetBkColor(RGB(0, 0, 255));
    // Ten blanks are wider than the 10-pixel box, so the cell would run on past x = 20 if it were
    // not clipped there.
    RECT rc{10, 10, 20, 60};
    dc.DrawText("          ", &rc, DT_SINGLELINE);
    EXPECT_EQ(At(10, 10), RGB(0, 0, 255));
    EXPECT_EQ(At(19, 10), RGB(0, 0, 255));
    EXPECT_EQ(At(20, 10), RGB(255, 255, 255));
    RECT rc2{10, 40, 20, 90};
    // With DT_NOCLIP the same overrun is let through, and the first column past the box turns
    // blue.
    dc.DrawText("          ", &rc2, DT_SINGLELINE | DT_NOCLIP);
    EXPECT_EQ(At(20, 40), RGB(0, 0, 255));
}

TEST_F(TextFixture, CentredAndVerticallyCentredSingleLine)
{
    const QFontMetrics fm = Metrics();
    dc.SetBkColor(RGB(0, 0, 255));
    RECT rc{0, 0, 100, 50};
    const int w = fm.horizontalAdvance("  ");
    const int h = fm.height();
    dc.DrawText("  ", &rc, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    // Odd leftovers round down: a height of 15 in a box of 50 leaves 35, so the cell starts at 17
    // with one more pixel below than above.
    const int x = (100 - w) / 2;
    const int y = (50 - h) / 2;
    EXPECT_EQ(At(x, y), RGB(0, 0, 255));
    EXPECT_EQ(At(x + w - 1, y + h - 1), RGB(0, 0, 255));
    EXPECT_EQ(At(x - 1, y), RGB(255, 255, 255));
    EXPECT_EQ(At(x, y - 1), RGB(255, 255, 255));
}

}  // namespace

namespace {

TEST_F(TextFixture, EscapementRotatesTheCellCounterClockwise)
{
    LOGFONTA lf = font.GetLogFont();
    // Escapement counts tenths of a degree counter-clockwise, so 900 is a quarter turn.
    lf.lfEscapement = 900;
    dc.SelectObject(CFont(lf));
    dc.SetBkColor(RGB(0, 0, 255));
    const int w = Metrics().horizontalAdvance("      ");
    const int h = Metrics().height();
    dc.TextOut(50, 80, "      ");
    // Read upward from (50, 80): the cell spans x 50..50+h and y 80-w..80.
    EXPECT_EQ(At(50 + h / 2, 80 - w / 2), RGB(0, 0, 255));
    // Three pixels below and three to the left of the start must stay white. A clockwise turn
    // would run downward and colour the first of them.
    EXPECT_EQ(At(50 + h / 2, 80 + 3), RGB(255, 255, 255));
    EXPECT_EQ(At(50 - 3, 80 - w / 2), RGB(255, 255, 255));
}

// The most negative escapement a document can hold turns the text as far as
// it says (84.8 degrees short of whole turns, as -84.8 degrees does), where
// negating it overflowed.
TEST_F(TextFixture, TheMostNegativeEscapementTurnsAsItsAngleSays)
{
    // Draws the same blanks at the given angle on a cleared picture and hands back a deep copy,
    // because the next call paints over the image.
    auto drawn = [this](LONG escapement) {
        image.fill(0xFFFFFFFFu);
        LOGFONTA lf = font.GetLogFont();
        lf.lfEscapement = escapement;
        dc.SelectObject(CFont(lf));
        dc.SetBkColor(RGB(0, 0, 255));
        dc.TextOut(100, 50, "     ");
        return image.copy();
    };
    // INT32_MIN is -2147483648, which is 596523 whole turns of 3600 and a remainder of -848, so
    // the two pictures must be equal.
    const QImage extreme = drawn(INT32_MIN);
    EXPECT_EQ(extreme, drawn(-848));
    // Turning the other way must look different, or the equality above would say nothing about the
    // sign.
    EXPECT_NE(extreme, drawn(848));
}

}  // namespace

namespace {

TEST_F(TextFixture, ExtTextOutOpaqueAndClipped)
{
    dc.SetBkColor(RGB(0, 0, 255));
    const RECT rc{10, 10, 30, 40};
    // The text starts inside the rectangle and is far wider than it. ETO_OPAQUE fills the
    // rectangle and ETO_CLIPPED holds the letters in.
    dc.ExtTextOut(12, 12, ETO_OPAQUE | ETO_CLIPPED, &rc, "WWWWWWWWWW");
    EXPECT_EQ(At(10, 10), RGB(0, 0, 255));
    // This corner lies below the line of text, so its colour comes from the rectangle fill and not
    // from the text cell.
    EXPECT_EQ(At(29, 39), RGB(0, 0, 255));
    for (int y = 0; y < 100; ++y)
        EXPECT_EQ(At(30, y), RGB(255, 255, 255)) << y;  // the text stayed inside
    const RECT none{0, 0, 0, 0};
    // With neither flag set the rectangle plays no part, so an empty one must not suppress the
    // text.
    EXPECT_TRUE(dc.ExtTextOut(100, 60, 0, &none, "    "));
    EXPECT_EQ(At(100, 60), RGB(0, 0, 255));  // plain OPAQUE text cell
}

}  // namespace

namespace {

// Turned texts draw as TextOut draws them, letter by letter with one call.
TEST_F(TextFixture, TurnedTextUprightMatchesTextOut)
{
    dc.SetTextColor(RGB(0, 0, 0));
    dc.SetBkMode(TRANSPARENT);
    dc.TextOut(20, 30, "Rhine");
    const QImage byTextOut = image.copy();
    // The picture must be white again, or ink left by TextOut would hide what the second drawing
    // misses.
    image.fill(0xFFFFFFFFu);
    // The second piece starts where the advance of the first ends, just as TextOut would place it
    // within one string.
    const CDC::TurnedText letters[] = {{20, 30, 0, "Rhi"}, {20 + Metrics().horizontalAdvance("Rhi"), 30, 0, "ne"}};
    dc.TurnedTextOut(letters, 2);
    // (Split where no kerning pair joins the pieces.)
    EXPECT_EQ(image, byTextOut);
}

// The expected picture is built from plain TextOut calls, and HaloTextOut must match it in each of
// the 180 combinations of pixel format, look and placement.
TEST_F(TextFixture, HaloTextDrawsWhatFiveTextOutsDraw)
{
    enum Clip { kWhole, kRect, kHoled };
    struct Case {
        const char* what;
        int bkMode;
        UINT align;
        int escapement;
        Clip clip;
        int x, y;
        // False where nothing can reach the picture. It skips the check that the drawing changed
        // something and does not demand an untouched picture.
        bool inked = true;
    } cases[] = {
        {"plain", TRANSPARENT, TA_LEFT | TA_TOP, 0, kWhole, 30, 40},
        {"centred on the baseline", TRANSPARENT, TA_CENTER | TA_BASELINE, 0, kWhole, 100, 50},
        {"right-aligned at the bottom", TRANSPARENT, TA_RIGHT | TA_BOTTOM, 0, kWhole, 150, 60},
        {"clipped", TRANSPARENT, TA_LEFT | TA_TOP, 0, kRect, 30, 40},
        {"clipped round a hole", TRANSPARENT, TA_LEFT | TA_TOP, 0, kHoled, 30, 40},
        {"at the top-left edge", TRANSPARENT, TA_LEFT | TA_TOP, 0, kWhole, -3, -2},
        {"at the bottom-right edge", TRANSPARENT, TA_LEFT | TA_TOP, 0, kWhole, 170, 92},
        {"wholly outside", TRANSPARENT, TA_LEFT | TA_TOP, 0, kWhole, 400, 300, false},
        {"opaque", OPAQUE, TA_LEFT | TA_TOP, 0, kWhole, 30, 40},
        {"turned", TRANSPARENT, TA_LEFT | TA_TOP, 300, kWhole, 60, 70},
    };
    // The text is UTF-8. The blank and the empty string are marked as not inked, since they leave
    // no letters to see.
    struct Look {
        const char* face;
        LONG height;
        LONG weight;
        BYTE italic;
        const char* text;
        bool inked = true;
        BYTE underline = 0;
    } looks[] = {
        {"Arial", -13, 0, 0, "Halo Town"},
        {"Arial", -11, FW_BOLD, 0, "S\xc3\xa3o Paulo"},
        {"Arial", -24, 0, 1, "fjord Wyl"},
        {"Courier New", -9, 0, 0, "i.l|1"},
        {"MS Sans Serif", -8, 0, 0, " ", false},
        {"Arial", -13, 0, 0, "", false},
        // Kerned pairs, figures and marks; a tab; a line under the text.
        {"Arial", -12, FW_BOLD, 0, "AVAWAY To 1/4 \xc3\x85ngstr\xc3\xb6m"},
        {"Times New Roman", -17, 0, 0, "Tab\tstop"},
        {"Arial", -12, 0, 0, "Under Lined", true, 1},
    };
    // One format ignores alpha and the other stores premultiplied colour, so a drawing that writes
    // pixels directly must suit both.
    const QImage::Format formats[] = {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied};
    const QImage pattern = [] {
        QImage p = plat::MakeImage(200, 100);
        // Red holds x and green holds twice y, so no two pixels share a colour, and a background
        // pixel that was moved, blended or cleared by mistake shows up.
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 200; ++x)
                p.setPixel(x, y, qRgb(x, y * 2, (x ^ y) & 0xFF));
        return p;
    }();
    for (const QImage::Format format : formats) {
        for (const Look& look : looks) {
            for (const Case& c : cases) {
                SCOPED_TRACE(testing::Message() << c.what << ", " << look.face << " " << look.height << " \""
                                                << look.text << "\", format " << format);
                LOGFONTA lf = Font(look.face, look.height, look.weight);
                lf.lfItalic = look.italic;
                lf.lfUnderline = look.underline;
                lf.lfEscapement = c.escapement;
                CFont f;
                f.CreateFontIndirect(lf);
                const QString text = QString::fromUtf8(look.text);
                // Each call starts from a fresh pattern and a new CDC, so no clip, colour or ink
                // carries over between the two ways of drawing.
                auto draw = [&](bool halo) {
                    image = pattern.convertToFormat(format);
                    CDC d(&image);
                    d.SelectObject(f);
                    d.SetBkMode(c.bkMode);
                    d.SetBkColor(RGB(0, 0, 255));
                    d.SetTextAlign(c.align);
                    d.SetTextColor(RGB(255, 255, 0));
                    if (c.clip == kRect)
                        d.IntersectClipRect(RECT{35, 30, 60, 60});
                    // Cutting a hole across the text makes the clip more than a single rectangle,
                    // so clipping to its bounds would paint inside the hole.
                    if (c.clip == kHoled)
                        d.ExcludeClipRect(RECT{38, 42, 52, 48});
                    if (halo) {
                        d.HaloTextOut(c.x, c.y, text, RGB(10, 20, 30));
                    } else {
                        // SetTextColor returns the colour it replaces, which is kept for the text
                        // itself.
                        const COLORREF colour = d.SetTextColor(RGB(10, 20, 30));
                        // The order counts: the text goes last so that it covers the halo, and in
                        // opaque mode each of the five calls also fills its cell over what came
                        // before.
                        d.TextOut(c.x, c.y - 1, text);
                        d.TextOut(c.x - 1, c.y, text);
                        d.TextOut(c.x, c.y + 1, text);
                        d.TextOut(c.x + 1, c.y, text);
                        d.SetTextColor(colour);
                        d.TextOut(c.x, c.y, text);
                    }
                    // The halo colour is an argument, so it must not be left behind as the text
                    // colour.
                    EXPECT_EQ(d.GetTextColor(), RGB(255, 255, 0));
                    return image.copy();
                };
                const QImage five = draw(false);
                const QImage one = draw(true);
                EXPECT_EQ(one, five);
                // Two untouched pictures would be equal as well, so where ink is expected the
                // reference must differ from the pattern.
                if (c.inked && look.inked) {
                    EXPECT_NE(five, pattern.convertToFormat(format));
                }
            }
        }
    }
}

// A turned letter is the font's own rendering of it at its angle, to the
// degree: what TextOut draws with that escapement, pixel for pixel, and
// not an upright letter sampled at the angle.
TEST_F(TextFixture, TurnedLettersAreTheFontsOwnRenderingAtTheirAngle)
{
    // The angle is rounded to the nearest whole degree: 123 tenths is drawn as 120, and -476 as
    // -480. The reference is therefore drawn at drawnAt, not at escapement.
    struct Case {
        const char* text;
        int escapement;  // tenths of a degree
        int drawnAt;     // the whole-degree angle it is drawn at, in tenths
        int bkMode;
        UINT align;
        int height;
    };
    const Case cases[] = {
        {"W", 0, 0, TRANSPARENT, TA_LEFT | TA_TOP, -13},
        {"W", 300, 300, TRANSPARENT, TA_LEFT | TA_TOP, -13},
        {"R", 450, 450, TRANSPARENT, TA_LEFT | TA_TOP, -21},
        {"a", 900, 900, TRANSPARENT, TA_LEFT | TA_TOP, -16},
        {"g", 1370, 1370, TRANSPARENT, TA_LEFT | TA_TOP, -16},
        {"S", -250, -250, TRANSPARENT, TA_LEFT | TA_TOP, -32},
        {"e", 3150, 3150, TRANSPARENT, TA_CENTER | TA_BASELINE, -16},
        {"k", 123, 120, TRANSPARENT, TA_LEFT | TA_TOP, -16},    // to the degree
        {"k", -476, -480, TRANSPARENT, TA_LEFT | TA_TOP, -16},
        {"Mo", 600, 600, OPAQUE, TA_LEFT | TA_TOP, -16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " at " << c.escapement);
        LOGFONTA lf = Font("Arial", c.height);
        QImage turned = plat::MakeImage(200, 100, RGB(255, 255, 255));
        {
            CDC out(&turned);
            // The font is upright here, as the angle comes from the letter. lf gets its escapement
            // only later, for the reference picture.
            out.SelectObject(CFont(lf));
            out.SetBkMode(c.bkMode);
            out.SetBkColor(RGB(0, 0, 255));
            out.SetTextAlign(c.align);
            const CDC::TurnedText letter{90, 50, c.escapement, c.text};
            out.TurnedTextOut(&letter, 1);
        }
        QImage own = plat::MakeImage(200, 100, RGB(255, 255, 255));
        {
            CDC out(&own);
            // For TextOut the angle has to be part of the font, so it must be set before the font
            // is selected.
            lf.lfEscapement = c.drawnAt;
            out.SelectObject(CFont(lf));
            out.SetBkMode(c.bkMode);
            out.SetBkColor(RGB(0, 0, 255));
            out.SetTextAlign(c.align);
            out.TextOut(90, 50, c.text);
        }
        // Counts pixels of pure black, the text colour when none is set, so that two blank
        // pictures cannot pass as a match.
        int inked = 0;
        for (int y = 0; y < own.height(); ++y)
            for (int x = 0; x < own.width(); ++x)
                inked += own.pixel(x, y) == 0xFF000000u;
        EXPECT_GT(inked, 10);
        EXPECT_EQ(turned, own);
    }
}

TEST_F(TextFixture, TurnedTextOpaqueCellTurnsCounterClockwise)
{
    dc.SetBkColor(RGB(0, 0, 255));
    // Width and height are measured upright. After the quarter turn the width runs along y and the
    // height along x.
    const int w = Metrics().horizontalAdvance("      ");
    const int h = Metrics().height();
    const CDC::TurnedText blank{50, 80, 900, "      "};
    dc.TurnedTextOut(&blank, 1);
    // As TextOut with escapement 900: the cell runs upward from (50, 80).
    EXPECT_EQ(At(50 + h / 2, 80 - w / 2), RGB(0, 0, 255));
    EXPECT_EQ(At(50 + h / 2, 80 + 3), RGB(255, 255, 255));
    EXPECT_EQ(At(50 - 3, 80 - w / 2), RGB(255, 255, 255));
}

TEST_F(TextFixture, TurnedTextInkSwapsItsSidesAtAQuarterTurnAndKeepsToTheClip)
{
    dc.SetBkMode(TRANSPARENT);
    // Joins the pixels that are not white into one bounding box. The mask drops alpha, and a
    // picture without ink gives an empty box.
    auto inkBox = [this] {
        QRect box;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if ((image.pixel(x, y) & 0xFFFFFFu) != 0xFFFFFFu)
                    box |= QRect(x, y, 1, 1);
        return box;
    };
    const CDC::TurnedText flat{60, 40, 0, "Wide"};
    dc.TurnedTextOut(&flat, 1);
    const QRect across = inkBox();
    image.fill(0xFFFFFFFFu);
    const CDC::TurnedText up{60, 90, 900, "Wide"};
    dc.TurnedTextOut(&up, 1);
    const QRect upward = inkBox();
    // A quarter turn exchanges the sides of the box. One pixel is allowed because the turned
    // letters are rasterised anew.
    EXPECT_NEAR(upward.width(), across.height(), 1);
    EXPECT_NEAR(upward.height(), across.width(), 1);

    image.fill(0xFFFFFFFFu);
    // The clip's right edge is exclusive, so column 69 is the last that may hold ink.
    dc.IntersectClipRect(0, 0, 70, 100);
    dc.TurnedTextOut(&flat, 1);
    EXPECT_LE(inkBox().right(), 69);
    // An empty box ends at -1 and would pass the check above, so some ink must remain.
    EXPECT_GT(inkBox().width(), 0);
}

// Kept turned texts draw what a plain drawing draws, pixel for pixel and
// with the same touched bounds, while the texts, font, alignment and clip
// bounds are the same, and again after any of them changed; their colour
// may change freely.
TEST_F(TextFixture, KeptTurnedTextsDrawWhatAPlainDrawingDraws)
{
    // One drawing in a sequence. The order of the steps matters, because what is kept from one
    // step is what the next is compared with.
    struct Step {
        const char* name;
        std::vector<CDC::TurnedText> texts;
        LOGFONTA font;
        UINT align;
        RECT clip[2];  // the second may be empty
        COLORREF colour;
    };
    const std::vector<CDC::TurnedText> curve = {
        {20, 60, 300, "R"}, {30, 52, 250, "h"}, {40, 46, 120, "i"}, {47, 44, 0, "n"}, {58, 45, -200, "e"}};
    std::vector<CDC::TurnedText> moved = curve;
    // One letter moves by a pixel while the rest stay, so this must not be taken for a shift of
    // the whole text.
    moved[2].x += 1;
    std::vector<CDC::TurnedText> renamed = moved;
    renamed[4].text = "o";
    // The whole text moved by whole pixels, its letters within the bounds
    // before and after, or reaching past them.
    auto shifted = [](std::vector<CDC::TurnedText> texts, int dx, int dy) {
        // The list is passed by value, so the caller's letters keep their places.
        for (CDC::TurnedText& t : texts) {
            t.x += dx;
            t.y += dy;
        }
        return texts;
    };
    std::vector<CDC::TurnedText> shiftedTurned = shifted(curve, 9, -4);
    // The positions match a plain shift by (9, -4), but one letter now stands at one degree
    // instead of upright, so comparing positions alone would reuse the wrong picture.
    shiftedTurned[3].escapement = 10;
    // Letters laid one over another many times.
    const std::vector<CDC::TurnedText> stacked(400, CDC::TurnedText{60, 50, 450, "W"});
    // A letter at an angle no other step uses, so that its mask is not made
    // before it first stands on the picture.
    const std::vector<CDC::TurnedText> offPicture = {{-60, 40, 1230, "Zq"}, {50, 50, 0, "n"}};
    const LOGFONTA arial = Font("Arial", -13);
    const RECT whole{0, 0, 200, 100};
    const RECT none{0, 0, 0, 0};
    // Shifts are given from the original curve, not from the step before: going from (9, -4) to
    // (-6, 21) is a move of (-15, 25). The two clip rectangles together have the bounds of the
    // whole picture but leave parts of it out, so equal bounds do not mean an equal clip.
    const Step steps[] = {
        {"first", curve, arial, TA_LEFT | TA_TOP, {whole, none}, RGB(0, 0, 0)},
        {"again", curve, arial, TA_LEFT | TA_TOP, {whole, none}, RGB(0, 0, 0)},
        {"colour", curve, arial, TA_LEFT | TA_TOP, {whole, none}, RGB(200, 0, 0)},
        {"letter moved", moved, arial, TA_LEFT | TA_TOP, {whole, none}, RGB(200, 0, 0)},
        {"letter changed", renamed, arial, TA_LEFT | TA_TOP, {whole, none}, RGB(200, 0, 0)},
        {"font", renamed, Font("Times New Roman", -15, FW_BOLD), TA_LEFT | TA_TOP, {whole, none}, RGB(0, 0, 0)},
        {"alignment", renamed, arial, TA_CENTER | TA_BASELINE, {whole, none}, RGB(0, 0, 0)},
        {"clip", curve, arial, TA_LEFT | TA_TOP, {{33, 0, 200, 100}, none}, RGB(0, 0, 0)},
        {"same clip bounds", curve, arial, TA_LEFT | TA_TOP, {{33, 0, 200, 100}, none}, RGB(0, 0, 0)},
        {"two clip rectangles", curve, arial, TA_LEFT | TA_TOP, {{0, 0, 45, 50}, {40, 48, 200, 100}}, RGB(0, 0, 0)},
        {"none", {}, arial, TA_LEFT | TA_TOP, {whole, none}, RGB(0, 0, 0)},
        {"after none", curve, arial, TA_LEFT | TA_TOP, {whole, none}, RGB(0, 0, 0)},
        {"stacked", stacked, arial, TA_LEFT | TA_TOP, {whole, none}, RGB(0, 0, 0)},
        {"before the moves", curve, arial, TA_LEFT | TA_TOP, {whole, none}, RGB(0, 0, 0)},
        {"moved right and up", shifted(curve, 9, -4), arial, TA_LEFT | TA_TOP, {whole, none}, RGB(0, 0, 0)},
        {"moved left and down", shifted(curve, -6, 21), arial, TA_LEFT | TA_TOP, {whole, none}, RGB(0, 90, 0)},
        {"moved one letter turned", shiftedTurned, arial, TA_LEFT | TA_TOP, {whole, none}, RGB(0, 0, 0)},
        {"moved past the left edge", shifted(curve, -25, 0), arial, TA_LEFT | TA_TOP, {whole, none}, RGB(0, 0, 0)},
        {"moved back within", shifted(curve, 3, 0), arial, TA_LEFT | TA_TOP, {whole, none}, RGB(0, 0, 0)},
        {"moved past the bottom", shifted(curve, 3, 45), arial, TA_LEFT | TA_TOP, {whole, none}, RGB(0, 0, 0)},
        {"moved within a clip", shifted(curve, 60, 0), arial, TA_LEFT | TA_TOP, {{33, 0, 200, 100}, none},
         RGB(0, 0, 0)},
        {"moved out of the clip", shifted(curve, 30, 0), arial, TA_LEFT | TA_TOP, {{33, 0, 200, 100}, none},
         RGB(0, 0, 0)},
        {"moved, other font", shifted(curve, 31, 0), Font("Times New Roman", -15, FW_BOLD), TA_LEFT | TA_TOP,
         {whole, none}, RGB(0, 0, 0)},
        {"partly off the picture", {{-5, -4, 300, "Edge"}, {190, 95, 0, "Far"}}, arial, TA_LEFT | TA_TOP,
         {whole, none}, RGB(0, 0, 0)},
        {"a letter wholly off the picture", offPicture, arial, TA_LEFT | TA_TOP, {whole, none}, RGB(0, 0, 0)},
        {"moved, that letter onto it", shifted(offPicture, 100, 0), arial, TA_LEFT | TA_TOP, {whole, none},
         RGB(0, 0, 0)},
    };
    // Declared outside the loop so that it lives through all the steps; a new one for each step
    // would never have anything to reuse.
    CDC::KeptTurnedText kept;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        QImage images[2] = {plat::MakeImage(200, 100, RGB(255, 255, 255)),
                            plat::MakeImage(200, 100, RGB(255, 255, 255))};
        QRect touched[2];
        // The first pass draws without keeping and serves as the reference, and the second draws
        // the same step through kept.
        for (int k = 0; k < 2; ++k) {
            CDC canvas(&images[k]);
            CRgn clip;
            clip.CreateRectRgnIndirect(step.clip[0]);
            // The second rectangle is joined only when it has a width, and the region serves as
            // both source and target of the union.
            if (step.clip[1].right > step.clip[1].left) {
                CRgn second;
                second.CreateRectRgnIndirect(step.clip[1]);
                clip.CombineRgn(clip, second, RGN_OR);
            }
            canvas.SelectClipRgn(&clip);
            canvas.SelectObject(CFont(step.font));
            canvas.SetTextAlign(step.align);
            canvas.SetTextColor(step.colour);
            canvas.SetBkMode(TRANSPARENT);
            // Discards whatever has been recorded so far, so the bounds taken after the drawing
            // belong to the text alone.
            canvas.TakeTouchedBounds();
            // For the step without texts the count is 0 and data() may be null, so the count is
            // what says there is nothing to read.
            const int n = static_cast<int>(step.texts.size());
            if (k == 0)
                canvas.TurnedTextOut(step.texts.data(), n);
            else
                canvas.TurnedTextOut(step.texts.data(), n, kept);
            touched[k] = canvas.TakeTouchedBounds();
        }
        EXPECT_TRUE(images[1] == images[0]);
        // A reused drawing must report the same changed area as a new one, or a caller that
        // repaints by these bounds would miss part of it.
        EXPECT_EQ(touched[1], touched[0]);
    }
}

TEST_F(TextFixture, KeptBlankTextsMovedFromEndToEndOfIntLightNothing)
{
    // Each move is whole pixels and within reach of the last, but together
    // they run from near the least int to near the greatest.
    const QImage blank = image;
    dc.SetBkMode(TRANSPARENT);
    CDC::KeptTurnedText kept;
    constexpr int kStep = 1 << 20;
    // The roughly four thousand steps of 1048576 add up to almost 2 to the power of 32, more than
    // an int can hold, so an offset summed up from the first position would overflow. The loop
    // counts in 64 bits, and each x it passes on still fits an int.
    for (int64_t x = int64_t{INT32_MIN} + 10; x < int64_t{INT32_MAX} - kStep; x += kStep) {
        const CDC::TurnedText text{static_cast<int>(x), 40, 300, "   "};
        dc.TakeTouchedBounds();
        dc.TurnedTextOut(&text, 1, kept);
        // Blanks in transparent mode light no pixel, so the touched bounds must stay null wherever
        // the text stands. The assertion stops at the first failing position instead of reporting
        // thousands.
        ASSERT_TRUE(dc.TakeTouchedBounds().isNull());
    }
    EXPECT_TRUE(image == blank);
}

}  // namespace
