// Text blocks: placing, the fitted text and its alignments, the pointer to
// the anchor, moving, resizing and the anchor check, Automatic on and off,
// and the record.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <QCursor>
#include <QFontMetrics>

#include <gtest/gtest.h>

#include "mapengine/objects/TextBlock.h"
#include "platform/ui/gdi/fontmap.h"
#include "platform/ui/gdi/icons.h"
#include "platform/ui/messages.h"
#include "tests/mapengine/ObjectRecordRig.h"

namespace {

// Drives CTextBlock with mouse messages, draws and records, against a SiteRig whose surface is
// read back pixel by pixel. PlacedBlock gives the starting block, Drag and DragStraight send it a
// press, moves and a release, and Box, Count and ColourBox turn the outcome into rectangles and
// numbers. Geography and pixels are tied by the rig's scale of one pixel per degree, with
// longitude 0 at x = 180 and latitude 0 at y = 90. FitText, GetAnchorSide and BuildOutline are
// static and are tested without a block. A block points to its rig's engine, so the rig is
// declared first and outlives it.
constexpr QRgb kBluePx = 0x0000FFu;
// Colours as rig.Px gives them, without the alpha byte; the fills further down use 0xFF0000FF for
// the same blue because QImage wants it opaque.
constexpr QRgb kGreyPx = 0xC0C0C0u;
constexpr QRgb kBlackPx = 0x000000u;
// The same red in two byte orders: a COLORREF has red in its low byte, a QRgb in bits 16 to 23.
// Text is set with kRed and looked for with kRedPx.
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr QRgb kRedPx = 0xFF0000u;

// A block placed by a click at (200, 100): box (50, 80)-(150, 120).
std::unique_ptr<CTextBlock> PlacedBlock(SiteRig& rig, int x = 200, int y = 100)
{
    auto b = std::make_unique<CTextBlock>();
    b->m_pMapEngine = &rig.engine;
    b->BeginCreate(FALSE);
    // The press alone finishes the placing, so no release follows. The box is 100 x 40 pixels, its
    // right edge 50 pixels left of the click and its middle at the click's height: a click at
    // (300, 150) gives (150, 130)-(250, 170).
    b->OnLButtonDown(&rig.dc, MK_LBUTTON, x, y);
    return b;
}

// Reads the box through GetGeometry, not from m_rcBox, because an Automatic block takes its place
// from the geography and may hold stale pixels in m_rcBox.
RECT Box(const CTextBlock& b)
{
    RECT box;
    POINT anchor;
    b.GetGeometry(&box, &anchor);
    return box;
}

int Count(const SiteRig& rig, QRgb colour)
{
    int n = 0;
    for (int y = 0; y < rig.surface.height(); ++y)
        for (int x = 0; x < rig.surface.width(); ++x)
            n += rig.Px(x, y) == colour;
    return n;
}

// Width of the text on one line in the font lf describes. Call it after FitText has set lfHeight,
// so that both measure at the same size.
int Advance(const LOGFONTA& lf, const char* text)
{
    return QFontMetrics(CFont(lf).QtFont()).horizontalAdvance(QString::fromUtf8(text));
}

LOGFONTA Arial()
{
    LOGFONTA lf;
    lf.lfWeight = FW_NORMAL;
    plat::SetFaceName(lf, "Arial");
    return lf;
}

// Sends a single move straight to the end, so the block never sees a place in between. Tests of a
// refused move need this, as a stop on the way could be accepted.
void DragStraight(CTextBlock& b, SiteRig& rig, POINT from, POINT to)
{
    b.OnLButtonDown(&rig.dc, MK_LBUTTON, from.x, from.y);
    b.OnMouseMove(&rig.dc, MK_LBUTTON, to.x, to.y);
    b.OnLButtonUp(&rig.dc, 0, to.x, to.y);
}

// Passes through the midpoint first, which gives the block an intermediate place to keep if the
// end is refused.
void Drag(CTextBlock& b, SiteRig& rig, POINT from, POINT to)
{
    b.OnLButtonDown(&rig.dc, MK_LBUTTON, from.x, from.y);
    b.OnMouseMove(&rig.dc, MK_LBUTTON, (from.x + to.x) / 2, (from.y + to.y) / 2);
    b.OnMouseMove(&rig.dc, MK_LBUTTON, to.x, to.y);
    b.OnLButtonUp(&rig.dc, 0, to.x, to.y);
}

}  // namespace

TEST(TextBlock, ConstructedWithItsDefaults)
{
    CTextBlock b;
    // m_strText and m_strDisplayText are separate: the tests below change the second one to change
    // what is drawn in the box.
    EXPECT_EQ(b.m_strText, "Text");
    EXPECT_EQ(b.m_nKind, GOK_TEXTBLOCK);
    EXPECT_EQ(b.m_dwFlags, 0x22100u);
    EXPECT_EQ(b.m_crFill, 0xC0C0C0u);
    EXPECT_TRUE(b.m_bBorder);
    EXPECT_TRUE(b.m_bAnchor);
    EXPECT_EQ(b.m_strDisplayText, "This is text in the box");
    EXPECT_EQ(b.m_nHandleSize, 2);
}

TEST(TextBlock, OneClickPlacesTheBoxLeftOfItsAnchor)
{
    SiteRig rig;
    rig.engine.m_bDesignMode = TRUE;
    auto b = PlacedBlock(rig);
    EXPECT_EQ(b->m_dwFlags & (GOF_PLACING | GOF_DRAGGING), 0u);
    EXPECT_EQ(b->m_dwFlags & (GOF_COMPLETE | GOF_SHOWN), static_cast<DWORD>(GOF_COMPLETE | GOF_SHOWN));
    EXPECT_TRUE(EqualRect(Box(*b), RECT{50, 80, 150, 120}));
    // x = 200 is 200 - 180 = 20 degrees east, and y = 100 is 90 - 100 = -10, south of the equator.
    EXPECT_DOUBLE_EQ(b->m_GeoAnchor[0], 20.0);
    EXPECT_DOUBLE_EQ(b->m_GeoAnchor[1], -10.0);
    EXPECT_EQ(b->m_nAnchorSide, kAnchorRight);
    // The bounds take in the box and the anchor with room around them: 4 pixels to the left and
    // top (50 - 4, 80 - 4), 5 to the right and bottom (200 + 5, 120 + 5).
    EXPECT_TRUE(EqualRect(b->m_rcBounds, RECT{46, 76, 205, 125}));

    // Pixels: the border, the grey fill inside the margin, the pointer's
    // fill reaching right to the anchor, and the map around.
    EXPECT_EQ(rig.Px(50, 100), kBlackPx);
    EXPECT_EQ(rig.Px(52, 82), kGreyPx);
    EXPECT_EQ(rig.Px(170, 100), kGreyPx);
    EXPECT_EQ(rig.Px(100, 70), kBluePx);
    // At x = 170 the pointer has already narrowed from its base of 90 to 110, so y = 85 still
    // shows the map.
    EXPECT_EQ(rig.Px(170, 85), kBluePx);
    EXPECT_NE(rig.Px(198, 100), kBluePx);
    EXPECT_EQ(rig.Px(203, 100), kBluePx);
    // The text stays inside the 2 mm (7 pixel) margins.
    b->m_crText = kRed;
    b->Draw(&rig.dc);
    const RECT text = ColourBox(rig, kRedPx);
    // A minimum width makes sure that text was really drawn, since the containment check alone
    // says little about a very small patch.
    EXPECT_GT(text.right - text.left, 40);
    EXPECT_TRUE(Contains(RECT{57, 87, 144, 114}, text));
}

TEST(TextBlock, TheTextTakesTheLargestHeightThatWrapsIntoTheBox)
{
    // 88 x 27 inside the margins of the new block.
    LOGFONTA lf = Arial();
    int width = 0;
    int height = 0;
    // FitText takes inclusive edges: 57 to 143 is 87 pixels across and 87 to 113 is 27 down, the
    // limits checked below. It writes the height it found into lf.
    CTextBlock::FitText("This is text in the box", lf, 57, 87, 143, 113, &width, &height);
    const int fitted = lf.lfHeight;
    EXPECT_GE(fitted, 8);
    EXPECT_LE(height, 27);
    EXPECT_LE(width, 87);
    // One pixel more would not fit.
    LOGFONTA bigger = lf;
    // The box becomes taller by one fitted height while lf starts from the fitted size. The result
    // must be larger, so the height passed in is no ceiling.
    CTextBlock::FitText("This is text in the box", bigger, 57, 87, 143, 113 + fitted, nullptr, nullptr);
    EXPECT_GT(bigger.lfHeight, fitted);
}

TEST(TextBlock, LineFeedsSplitTheTextAndOnlyACarriageReturnIsDropped)
{
    struct Case {
        const char* text;
        const char* widest;
    } cases[] = {
        {"WWWWW\r\nW", "WWWWW"},
        {"WWWWW\nW", "WWWWW"},  // a bare line feed keeps the W before it
        {"W\nWWWWW\n", "WWWWW"},
    };
    for (const Case& c : cases) {
        LOGFONTA lf = Arial();
        int width = 0;
        CTextBlock::FitText(c.text, lf, 0, 0, 399, 59, &width, nullptr);
        // The width handed back is that of the widest line, so it must equal the advance of that
        // line alone. A dropped W or a carriage return measured as a character would change it.
        EXPECT_EQ(width, Advance(lf, c.widest)) << c.text;
    }
    // Two lines in 20 pixels: at most 10 each.
    LOGFONTA lf = Arial();
    CTextBlock::FitText("One\r\nTwo", lf, 0, 0, 199, 19, nullptr, nullptr);
    EXPECT_LE(lf.lfHeight, 10);
    EXPECT_GE(lf.lfHeight, 5);
}

TEST(TextBlock, AWordWiderThanTheBoxShrinksTheFontUntilItFits)
{
    LOGFONTA lf = Arial();
    // The word has no space to break at, so only a smaller font can bring it inside the 80 pixels
    // from 0 to 79.
    CTextBlock::FitText("Extraordinarily", lf, 0, 0, 79, 39, nullptr, nullptr);
    EXPECT_GT(lf.lfHeight, 2);
    EXPECT_LE(Advance(lf, "Extraordinarily"), 80);
    // A box no wider than a character never hangs the wrapping.
    LOGFONTA tiny = Arial();
    // With both edges at 0 the box is one pixel wide. The call has to return, and a height of 0 is
    // an accepted answer.
    CTextBlock::FitText("Extraordinarily long words", tiny, 0, 0, 0, 399, nullptr, nullptr);
    EXPECT_GE(tiny.lfHeight, 0);
}

TEST(TextBlock, MovingTheBoxOntoItsAnchorIsRefused)
{
    SiteRig rig;
    rig.engine.m_bDesignMode = TRUE;
    auto b = PlacedBlock(rig);
    // Moving by 70 would put the box at 120 to 220, over the anchor at x = 200, so the block stays
    // where it was.
    DragStraight(*b, rig, POINT{100, 100}, POINT{170, 100});
    EXPECT_TRUE(EqualRect(Box(*b), RECT{50, 80, 150, 120}));
    // On the way there the box stops at the last place it was allowed.
    Drag(*b, rig, POINT{100, 100}, POINT{170, 100});
    EXPECT_TRUE(EqualRect(Box(*b), RECT{85, 80, 185, 120}));
    // Beyond the anchor the move is taken, and the pointer turns round.
    DragStraight(*b, rig, POINT{100, 100}, POINT{230, 100});
    EXPECT_TRUE(EqualRect(Box(*b), RECT{215, 80, 315, 120}));
    EXPECT_EQ(b->m_nAnchorSide, kAnchorLeft);
    // Without Anchor the box may lie over the point.
    b->m_bAnchor = FALSE;
    DragStraight(*b, rig, POINT{230, 100}, POINT{200, 100});
    EXPECT_TRUE(EqualRect(Box(*b), RECT{185, 80, 285, 120}));
}

TEST(TextBlock, ResizingStopsAtFivePixels)
{
    SiteRig rig;
    rig.engine.m_bDesignMode = TRUE;
    auto b = PlacedBlock(rig);
    b->m_dwFlags |= GOF_SELECTED;
    struct Case {
        POINT press, release;
        RECT want;
    } cases[] = {
        {{150, 120}, {40, 60}, {50, 80, 55, 85}},    // the bottom-right corner stops at 5 x 5
        {{55, 85}, {80, 110}, {50, 80, 80, 110}},    // and goes out again
        {{50, 80}, {90, 200}, {75, 105, 80, 110}},   // the top-left corner stops short of the others
        {{77, 105}, {77, 40}, {75, 40, 80, 110}},    // the top edge goes up alone
    };
    for (const Case& c : cases) {
        Drag(*b, rig, c.press, c.release);
        const RECT got = Box(*b);
        EXPECT_TRUE(EqualRect(got, c.want)) << got.left << "," << got.top << "," << got.right << "," << got.bottom;
    }
}

TEST(TextBlock, DraggingTheAnchorMovesOnlyTheAnchor)
{
    SiteRig rig;
    rig.engine.m_bDesignMode = TRUE;
    auto b = PlacedBlock(rig);
    // Placing may have left dirty areas behind; clearing them means the list checked below comes
    // from this drag.
    rig.engine.ClearDirtyRects();
    Drag(*b, rig, POINT{200, 100}, POINT{100, 160});
    RECT box;
    POINT anchor;
    b->GetGeometry(&box, &anchor);
    EXPECT_TRUE(EqualRect(box, RECT{50, 80, 150, 120}));
    EXPECT_EQ(anchor.x, 100);
    EXPECT_EQ(anchor.y, 160);
    EXPECT_EQ(b->m_nAnchorSide, kAnchorBelow);
    ASSERT_FALSE(rig.engine.m_DirtyRects.empty());
    RECT both;
    // The repaint must cover the old bounds as well as the new ones, or the old pointer towards
    // (200, 100) would stay on the map.
    UnionRect(both, RECT{46, 76, 205, 125}, b->m_rcBounds);
    EXPECT_TRUE(EqualRect(rig.engine.m_DirtyRects.back(), both));
}

TEST(TextBlock, APressOnThePointerStartsNoDragAndReplaysNone)
{
    SiteRig rig;
    rig.engine.m_bDesignMode = TRUE;
    auto b = PlacedBlock(rig);
    // The very first press on the pointer, then a real drag, then the pointer again.
    Drag(*b, rig, POINT{170, 100}, POINT{120, 140});
    EXPECT_TRUE(EqualRect(Box(*b), RECT{50, 80, 150, 120}));
    // This real drag leaves a movement of 40 pixels up behind it. The later press on the pointer
    // must not apply that movement again, nor one of its own.
    Drag(*b, rig, POINT{100, 100}, POINT{100, 60});
    EXPECT_TRUE(EqualRect(Box(*b), RECT{50, 40, 150, 80}));
    EXPECT_EQ(b->HitTestPart(175, 80), kBlockPartPointer);
    Drag(*b, rig, POINT{175, 80}, POINT{175, 20});
    EXPECT_TRUE(EqualRect(Box(*b), RECT{50, 40, 150, 80}));
    EXPECT_EQ(b->m_nDragMode, kBlockPartNone);
}

TEST(TextBlock, AClickWithoutMovementChangesNothing)
{
    SiteRig rig;
    rig.engine.m_bDesignMode = TRUE;
    auto b = PlacedBlock(rig);
    // Fractions of a pixel are put into the geography on purpose. If a release without movement
    // worked the position out again from whole pixels, they would be lost and the byte comparison
    // below would fail.
    b->m_GeoTopLeft[0] += 0.3;
    b->m_GeoAnchor[1] -= 0.7;
    double tl[2], br[2], an[2];
    std::memcpy(tl, b->m_GeoTopLeft, sizeof tl);
    std::memcpy(br, b->m_GeoBottomRight, sizeof br);
    std::memcpy(an, b->m_GeoAnchor, sizeof an);
    for (POINT p : {POINT{100, 100}, POINT{200, 100}}) {
        b->OnLButtonDown(&rig.dc, MK_LBUTTON, p.x, p.y);
        b->OnLButtonUp(&rig.dc, 0, p.x, p.y);
    }
    EXPECT_EQ(std::memcmp(tl, b->m_GeoTopLeft, sizeof tl), 0);
    EXPECT_EQ(std::memcmp(br, b->m_GeoBottomRight, sizeof br), 0);
    EXPECT_EQ(std::memcmp(an, b->m_GeoAnchor, sizeof an), 0);
}

TEST(TextBlock, TheDragFeedbackIsGoneAfterTheRelease)
{
    SiteRig rig;
    rig.engine.m_bDesignMode = TRUE;
    auto b = PlacedBlock(rig);
    b->m_dwFlags |= GOF_SELECTED;
    b->Draw(&rig.dc);
    // The block is drawn selected before the copy is taken, so the handles belong to both images
    // and the comparison sees the drag feedback alone.
    const QImage before = rig.surface.copy();
    b->OnLButtonDown(&rig.dc, MK_LBUTTON, 100, 100);
    b->OnMouseMove(&rig.dc, MK_LBUTTON, 90, 60);
    EXPECT_NE(rig.surface, before);
    b->OnMouseMove(&rig.dc, MK_LBUTTON, 80, 50);
    b->OnLButtonUp(&rig.dc, 0, 80, 50);
    EXPECT_EQ(rig.surface, before) << "the repaint of the dirty area shows the move";
}

TEST(TextBlock, AutomaticOffKeepsTheBlockOnTheWindowWhenTheMapPans)
{
    SiteRig rig;
    auto b = PlacedBlock(rig);
    auto pan = [&](double dx) {
        rig.engine.m_Extent.Offset(dx, 0);
        rig.engine.RecalcScale();
    };
    // Ten degrees are ten pixels, so the box goes from 50 to 40.
    pan(10);
    EXPECT_TRUE(EqualRect(Box(*b), RECT{40, 80, 140, 120})) << "Automatic: the block follows the map";
    b->SetAutomatic(false);
    EXPECT_TRUE(EqualRect(Box(*b), RECT{40, 80, 140, 120})) << "switching keeps it in place";
    pan(10);
    EXPECT_TRUE(EqualRect(Box(*b), RECT{40, 80, 140, 120}));
    // Switching back takes the geography from the present pixels under the present extent. The pan
    // of -20 then moves the box from 40 to 60; coordinates kept from before the switch would land
    // elsewhere.
    b->SetAutomatic(true);
    pan(-20);
    EXPECT_TRUE(EqualRect(Box(*b), RECT{60, 80, 160, 120}));
}

TEST(TextBlock, RightAlignedTextCentredInHeight)
{
    SiteRig rig;
    auto b = PlacedBlock(rig);
    b->m_strDisplayText = "Hi";
    b->m_crText = kRed;
    b->m_nAlignment = 2;
    b->m_bCenterVertically = TRUE;
    b->m_bAnchor = FALSE;
    // Placing has already drawn the default text, so the surface goes back to the map's blue
    // before the new text is measured.
    rig.surface.fill(0xFF0000FFu);
    b->Draw(&rig.dc);
    const RECT text = ColourBox(rig, kRedPx);
    ASSERT_GT(text.right, 0);
    // The right edge of the box less the 7 pixel margin is 143. The text may end up to 4 pixels
    // short of it, as glyphs have space at their sides.
    EXPECT_GE(text.right, 150 - 7 - 4);
    EXPECT_LE(text.right, 150 - 7 + 1);
    EXPECT_LE(std::abs((text.top + text.bottom) / 2 - 100), 4);
    EXPECT_GT(text.left, 100) << "right-aligned";
}

TEST(TextBlock, CentringATextThatFillsTheBoxKeepsItsLastLine)
{
    SiteRig rig;
    auto b = PlacedBlock(rig);
    b->m_crText = kRed;
    b->m_strDisplayText = "One two three four five six seven eight nine ten";
    rig.surface.fill(0xFF0000FFu);
    b->Draw(&rig.dc);
    // The number of red pixels stands for the whole text. If centring pushed a line out of the
    // box, some would be clipped and the count would fall.
    const int top = Count(rig, kRedPx);
    ASSERT_GT(top, 0);
    b->m_bCenterVertically = TRUE;
    rig.surface.fill(0xFF0000FFu);
    b->Draw(&rig.dc);
    EXPECT_EQ(Count(rig, kRedPx), top);
}

TEST(TextBlock, AnAlignmentWithoutAFormatDrawsAsLeft)
{
    SiteRig rig;
    auto b = PlacedBlock(rig);
    b->Draw(&rig.dc);
    const QImage left = rig.surface.copy();
    // One value just below the range, one just above it and one far off. Whole surfaces are
    // compared, so borders and pointer have to match too.
    for (int alignment : {-1, 3, 1000}) {
        b->m_nAlignment = alignment;
        rig.surface.fill(0xFF0000FFu);
        b->Draw(&rig.dc);
        EXPECT_EQ(rig.surface, left) << alignment;
    }
}

TEST(TextBlock, HandlesAndTheAnchorCirclesShowWhenSelected)
{
    SiteRig rig;
    rig.engine.m_bDesignMode = TRUE;
    auto b = PlacedBlock(rig);
    b->m_dwFlags |= GOF_SELECTED;
    b->Draw(&rig.dc);
    // Each sample lies one pixel right of and below a handle's centre, within the handle and off
    // the corner or edge point itself.
    for (POINT p : {POINT{50, 80}, POINT{150, 80}, POINT{150, 120}, POINT{50, 120}, POINT{100, 80}, POINT{150, 100}})
        EXPECT_EQ(rig.Px(p.x + 1, p.y + 1), kBlackPx) << p.x << "," << p.y;
    EXPECT_EQ(rig.Px(200, 100), kBlackPx);
    // A hostile handle size stays bounded.
    b->m_nHandleSize = 0x7FFFFFFF;
    b->Draw(&rig.dc);
    // 205 is the right bound at the default handle size; even the largest int may add no more than
    // 64 pixels to it.
    EXPECT_LE(b->m_rcBounds.right, 205 + 64);
}

TEST(TextBlock, AnchorSideAndOutline)
{
    struct Case {
        int ax, ay, side;
    } cases[] = {
        {200, 100, kAnchorRight}, {0, 100, kAnchorLeft}, {100, 200, kAnchorBelow},
        {100, 0, kAnchorAbove},   {100, 100, kAnchorAbove | kAnchorInside},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CTextBlock::GetAnchorSide(50, 80, 150, 120, c.ax, c.ay), c.side) << c.ax << "," << c.ay;
    POINT out[8];
    CTextBlock::BuildOutline(50, 80, 150, 120, 100, 100, kAnchorAbove | kAnchorInside, out);
    for (const POINT& p : out)
        EXPECT_TRUE(p.x == 50 || p.x == 150) << "an anchor inside draws the box alone";
    CTextBlock::BuildOutline(50, 80, 150, 120, 200, 100, kAnchorRight, out);
    // Points 2 to 4 are the pointer: it leaves the right edge at y = 90, reaches the anchor at x =
    // 200 and returns at y = 110, 10 pixels either side of the middle.
    EXPECT_EQ(out[2].y, 90);
    EXPECT_EQ(out[3].x, 200);
    EXPECT_EQ(out[4].y, 110);
}

TEST(TextBlock, RecordRoundTripsAndAutomaticWritesNoPixels)
{
    SiteRig rig;
    auto b = PlacedBlock(rig);
    // Stale pixels in an Automatic block. They must not reach the record, whose last 24 bytes, six
    // ints for box and anchor, are expected to be 0.
    b->m_rcBox = RECT{1, 2, 3, 4};
    b->m_ptAnchor = POINT{5, 6};
    b->m_strDisplayText = "Two\r\nlines";
    b->m_nAlignment = -1;
    // A third has no exact binary form, so a record that rounded it would fail the byte
    // comparison.
    b->m_GeoAnchor[0] = 1.0 / 3.0;
    const std::vector<uint8_t> bytes = StoreObject(*b);
    const std::vector<uint8_t> tail(bytes.end() - 24, bytes.end());
    EXPECT_EQ(tail, std::vector<uint8_t>(24, 0));
    auto back = LoadObject<CTextBlock>(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(StoreObject(*back), bytes);
    EXPECT_EQ(back->m_strDisplayText, "Two\r\nlines");
    EXPECT_EQ(back->m_nAlignment, -1);
    EXPECT_EQ(std::memcmp(back->m_GeoAnchor, b->m_GeoAnchor, sizeof b->m_GeoAnchor), 0);

    // Switching works the pixels out afresh, replacing the 1, 2, 3, 4 set above. The anchor's
    // longitude of a third of a degree falls on x = 180.
    b->SetAutomatic(false);
    const std::vector<uint8_t> pixels = StoreObject(*b);
    auto fixed = LoadObject<CTextBlock>(pixels);
    ASSERT_TRUE(fixed);
    EXPECT_TRUE(EqualRect(fixed->m_rcBox, RECT{50, 80, 150, 120}));
    EXPECT_EQ(fixed->m_ptAnchor.x, 180);
    EXPECT_EQ(StoreObject(*fixed), pixels);

    // Cutting 24 bytes removes exactly the pixel fields at the end; the other cuts end inside a
    // field or further forward. A short record must throw, not give a half-read object.
    for (size_t cut : {size_t{1}, size_t{24}, size_t{90}}) {
        const std::vector<uint8_t> shorter(bytes.begin(), bytes.end() - static_cast<long>(cut));
        CArchive in(shorter.data(), shorter.size());
        EXPECT_THROW(ReadOwnedObject<CGraphicObject>(in, RUNTIME_CLASS(CGraphicObject)), CArchiveException);
    }
}

TEST(TextBlock, DocumentRoundTripKeepsEveryByte)
{
    SiteRig rig;
    rig.engine.InsertObject(0, GraphicObjectPtr(PlacedBlock(rig).release()));
    // One Automatic block and one fixed to the window, so the document holds both forms of the
    // record. The engine takes ownership of each on insertion.
    auto fixed = PlacedBlock(rig, 300, 150);
    fixed->SetAutomatic(false);
    rig.engine.InsertObject(1, GraphicObjectPtr(fixed.release()));
    ExpectDocumentRoundTrip(rig.engine);
}

TEST(TextBlock, ThePlacingCursorsOfTheNewObjectsAreShipped)
{
    for (int id : {103, 132, 134}) {
        QCursor cursor;
        EXPECT_TRUE(plat::LoadCursor(id, &cursor)) << id;
        EXPECT_EQ(cursor.hotSpot(), QPoint(0, 0)) << id;
        EXPECT_EQ(cursor.pixmap().size(), QSize(32, 32)) << id;
    }
}

TEST(TextBlock, PixelsFromARecordAtTheEdgesOfIntStayUsable)
{
    SiteRig rig;
    rig.engine.m_bDesignMode = TRUE;
    auto b = PlacedBlock(rig);
    b->SetAutomatic(false);
    // Right less left is over 4 billion here and overflows an int. GetGeometry keeps coordinates
    // within 2 to the 28th either way, so that differences fit again.
    b->m_rcBox = RECT{-2147155968, 544434464, 2019906564, 1954047348};
    b->m_ptAnchor = POINT{INT32_MIN, INT32_MAX};
    b->m_dwFlags |= GOF_SELECTED;
    b->Draw(&rig.dc);
    EXPECT_EQ(b->HitTestPart(10, 10), kBlockPartNone);
    Drag(*b, rig, POINT{10, 10}, POINT{20, 20});
    RECT box;
    POINT anchor;
    b->GetGeometry(&box, &anchor);
    EXPECT_LE(box.right, 1 << 28);
    EXPECT_GE(anchor.x, -(1 << 28));
}
