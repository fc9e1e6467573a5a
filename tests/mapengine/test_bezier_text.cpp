// Curved text: placing, fitting and hiding, drawing along the curve, the
// drag of the whole text and of its control points, its record (hostile
// ones too) and the feature database.
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mapengine/FeatureRecordFile.h"
#include "mapengine/objects/BezierText.h"
#include "platform/ui/gdi/fontmap.h"
#include "platform/ui/messages.h"
#include "tests/mapengine/FakeMapUi.h"
#include "tests/mapengine/MessageRecorder.h"
#include "tests/mapengine/ObjectRecordRig.h"
#include "tests/support/ArchiveBytes.h"
#include "tests/support/FileBytes.h"

namespace {

constexpr COLORREF kGreen = RGB(0, 128, 0);
// With only the middle byte set, the value is the same in COLORREF and QRgb order, so it can be
// compared with surface pixels directly.
constexpr QRgb kGreenPx = 0x008000u;

struct Pt {
    int x, y;
};

std::unique_ptr<CBezierText> MakeText(SiteRig& rig, const std::string& text, const std::vector<Pt>& points)
{
    // Fewer than four points are allowed: the count follows the list and the other coordinates
    // stay zero. The complete flag is set in any case, so a test of a half-placed curve has to
    // clear it again. Size and automatic hiding keep their defaults, so a draw may refit or hide
    // the text.
    auto t = std::make_unique<CBezierText>();
    t->m_pMapEngine = &rig.engine;
    t->m_strText = text;
    t->m_crText = kGreen;
    for (size_t i = 0; i < points.size(); ++i) {
        const auto geo = rig.engine.ClientToGeoPoint(POINT{points[i].x, points[i].y});
        t->m_GeoPoints[i][0] = geo.first;
        t->m_GeoPoints[i][1] = geo.second;
    }
    t->m_nPoints = static_cast<int>(points.size());
    t->m_dwFlags |= GOF_COMPLETE;
    return t;
}

// A straight curve along y = 90 from x0 to x1, control points evenly spaced.
std::unique_ptr<CBezierText> StraightText(SiteRig& rig, const std::string& text, int x0, int x1)
{
    // From 30 to 330 the control points fall at 30, 130, 230 and 330, which are the positions
    // pressed and hit in the tests below. The last point is x1 itself, so a remainder of the
    // division does not shorten the curve.
    const int step = (x1 - x0) / 3;
    return MakeText(rig, text, {{x0, 90}, {x0 + step, 90}, {x0 + 2 * step, 90}, {x1, 90}});
}

using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

std::vector<uint8_t> PointBlock(const std::vector<double>& values)
{
    // Longitude and latitude alternate, eight bytes each, so four points make 64 bytes. The number
    // of values is not checked, which lets a test build blocks that are too short or too long.
    ArchiveBytes b;
    for (double v : values)
        b.f64(v);
    return b.bytes();
}

// A scoped prompt for new curved texts.
struct PromptAnswer {
    FakeMapUi ui;
    explicit PromptAnswer(bool ok, std::string text = "Rhine")
    {
        // The answer is captured by value because the callback runs long after the constructor's
        // arguments are gone. The attributes are filled in even for a cancelled prompt, so a
        // caller has to go by the result.
        ui.textAttributes = [ok, text](CBezierText::Attributes& a) {
            a.text = text;
            a.colour = kGreen;
            return ok;
        };
    }
};

}  // namespace

TEST(BezierText, ConstructedWithItsDefaults)
{
    CBezierText t;
    EXPECT_EQ(t.m_nKind, GOK_CURVEDTEXT);
    EXPECT_EQ(t.m_dwFlags, 0x28300u);
    // The default size lies inside the range of 7 to 24, but fitting may replace it at the first
    // draw, so it is read before any.
    EXPECT_EQ(t.m_nPointSize, 12);
    EXPECT_EQ(t.m_nMinSize, 7);
    EXPECT_EQ(t.m_nMaxSize, 24);
    EXPECT_EQ(t.m_nCategory, -1);
    EXPECT_EQ(t.m_nCode, -1);
    EXPECT_EQ(t.m_dwPeriods, 0x555550u);
    EXPECT_TRUE(t.m_strText.empty());
    EXPECT_EQ(t.m_nDegree, 3);
}

TEST(BezierText, FourClicksPlaceTheCurveAndDrawTheTextAtOnce)
{
    SiteRig rig;
    rig.engine.m_bDesignMode = TRUE;
    {
        // The inner scope removes the cancelling prompt before the accepting one is set up.
        PromptAnswer cancel(false);
        CBezierText t;
        t.m_pMapEngine = &rig.engine;
        EXPECT_FALSE(t.BeginCreate(FALSE));
    }
    PromptAnswer ok(true, "Rhine");
    CBezierText t;
    t.m_pMapEngine = &rig.engine;
    ASSERT_TRUE(t.BeginCreate(FALSE));
    EXPECT_EQ(t.m_strText, "Rhine");
    EXPECT_TRUE(t.m_dwFlags & GOF_PLACING);
    const Pt clicks[4] = {{40, 100}, {120, 100}, {200, 100}, {280, 100}};
    for (int i = 0; i < 4; ++i) {
        // Checked before each of the four clicks, so the third click must not draw the text
        // either.
        EXPECT_EQ(ColourBox(rig, kGreenPx).right, 0) << "nothing drawn before the fourth click";
        t.OnLButtonDown(&rig.dc, MK_LBUTTON, clicks[i].x, clicks[i].y);
        // Moves and releases while placing change nothing.
        t.OnMouseMove(&rig.dc, MK_LBUTTON, 10, 10);
        t.OnLButtonUp(&rig.dc, 0, 10, 10);
        // The stray move and release at (10, 10) must neither add a point nor shift the one just
        // placed.
        EXPECT_EQ(t.m_nPoints, i + 1);
    }
    EXPECT_EQ(t.m_dwFlags & (GOF_PLACING | GOF_DRAGGING), 0u);
    EXPECT_TRUE(t.m_dwFlags & GOF_COMPLETE);
    EXPECT_TRUE(t.m_dwFlags & GOF_SHOWN);
    // The rig shows one degree per pixel with the origin at (180, 90). A click at (280, 100) is
    // therefore longitude 280 - 180 = 100 and latitude 90 - 100 = -10.
    EXPECT_DOUBLE_EQ(t.m_GeoPoints[3][0], 100.0);
    EXPECT_DOUBLE_EQ(t.m_GeoPoints[3][1], -10.0);
    // Fitted: the largest size from 24 down that fits 160 pixels of legs.
    EXPECT_EQ(t.m_nPointSize, 24);
    const RECT drawn = ColourBox(rig, kGreenPx);
    EXPECT_GT(drawn.right - drawn.left, 20);
    EXPECT_TRUE(Contains(t.m_rcBounds, drawn));
    // One cell for each letter of the name.
    EXPECT_EQ(t.m_GlyphQuads.size(), 5u);
}

TEST(BezierText, LettersFollowTheCurveInsideTheirCells)
{
    SiteRig rig;
    // A rising diagonal: every letter is turned by 45 degrees.
    auto t = MakeText(rig, "MMMM", {{60, 160}, {110, 110}, {160, 60}, {210, 10}});
    // With automatic hiding on, the draw would fit a size of its own in place of the 14 set next.
    t->m_dwFlags &= ~static_cast<DWORD>(GOF_AUTOHIDE);
    t->m_nPointSize = 14;
    t->Draw(&rig.dc);
    ASSERT_EQ(t->m_GlyphQuads.size(), 4u);
    for (const auto& cell : t->m_GlyphQuads) {
        // The cell's baseline side runs up and to the right.
        EXPECT_GT(cell[1].x, cell[0].x);
        EXPECT_LT(cell[1].y, cell[0].y);
    }
    const RECT drawn = ColourBox(rig, kGreenPx);
    EXPECT_TRUE(Contains(t->m_rcBounds, drawn));
    // Letters of 14 points are about 19 pixels high at 96 dpi, so a level line of text could not
    // span 60 rows.
    EXPECT_GT(drawn.bottom - drawn.top, 60) << "the text climbs with the curve";
    // A point in the middle of a cell hits; the corner of the map does not.
    const auto& c = t->m_GlyphQuads[1];
    // Halfway between two opposite corners is the centre of the cell, whatever its rotation.
    EXPECT_TRUE(t->HitTest((c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2));
    EXPECT_FALSE(t->HitTest(5, 5));
}

TEST(BezierText, AutoHideFitsTheLargestSizeOrHides)
{
    SiteRig rig;
    // Twenty characters on 30 pixels do not fit even at the smallest allowed size, 7.
    auto t = StraightText(rig, "A name much too long", 150, 180);
    t->Draw(&rig.dc);
    EXPECT_FALSE(t->m_dwFlags & GOF_SHOWN);
    EXPECT_EQ(ColourBox(rig, kGreenPx).right, 0);

    // Stretched, it shows again at the largest size that fits.
    auto wide = StraightText(rig, "A name much too long", 10, 310);
    // Only the curve is exchanged; the object stays the one that was hidden. The draw must
    // therefore decide again and not keep the hidden state.
    std::memcpy(t->m_GeoPoints, wide->m_GeoPoints, sizeof t->m_GeoPoints);
    t->Draw(&rig.dc);
    EXPECT_TRUE(t->m_dwFlags & GOF_SHOWN);
    const int fitted = t->m_nPointSize;
    EXPECT_GE(fitted, 7);
    EXPECT_LE(fitted, 24);
    EXPECT_TRUE(t->TextFits(&rig.dc));
    // The next larger size has to fail, or the fitted one was not the largest. At 24 the upper
    // limit ended the search, so nothing follows about the next size.
    if (fitted < 24) {
        t->m_nPointSize = fitted + 1;
        EXPECT_FALSE(t->TextFits(&rig.dc));
    }
}

TEST(BezierText, WithoutAutoHideAHiddenTextShowsAgainAtItsPointSize)
{
    SiteRig rig;
    auto t = StraightText(rig, "A name much too long", 150, 180);
    t->Draw(&rig.dc);
    ASSERT_FALSE(t->m_dwFlags & GOF_SHOWN);
    t->m_dwFlags &= ~static_cast<DWORD>(GOF_AUTOHIDE);
    // Set after the first draw, because the failed fitting may have left another size behind. From
    // here the text is drawn at 10 points even though it is longer than its curve.
    t->m_nPointSize = 10;
    t->Draw(&rig.dc);
    EXPECT_TRUE(t->m_dwFlags & GOF_SHOWN);
    EXPECT_EQ(t->m_nPointSize, 10);
    EXPECT_GT(ColourBox(rig, kGreenPx).right, 0);
}

TEST(BezierText, HostileSizeRangesEndTheFittingAtOnce)
{
    SiteRig rig;
    // The two letters would fit 300 pixels at ordinary sizes, so a hidden result comes from the
    // range alone: above the largest font, below the smallest, or with its ends reversed. Stepping
    // through the full integer range would take billions of tries and overflow at its lower end.
    struct Case {
        int minSize, maxSize;
        bool shown;
    } cases[] = {
        {INT32_MIN, INT32_MAX, true},  // fits somewhere below the largest font
        {INT32_MAX - 1, INT32_MAX, false},
        {INT32_MIN, INT32_MIN + 1, false},
        {30, 7, false},
    };
    for (const Case& c : cases) {
        auto t = StraightText(rig, "Po", 10, 310);
        t->m_nMinSize = c.minSize;
        t->m_nMaxSize = c.maxSize;
        t->Draw(&rig.dc);
        EXPECT_EQ((t->m_dwFlags & GOF_SHOWN) != 0, c.shown) << c.minSize << ".." << c.maxSize;
    }
}

// A hostile record's text of many thousand letters: fitting it measured the
// whole text at each of the sizes tried (seconds for one text), and one so
// wide that its width ran past the font's measures was taken to fit a short
// curve. Longer than any name, it never fits; one as long still can.
TEST(BezierText, ATextLongerThanAnyNameNeverFits)
{
    SiteRig rig;
    // The first two cases share a curve of 200,000 pixels and differ by a single letter, so only
    // the length limit can tell them apart. The limit itself still counts as fitting.
    struct Case {
        int letters;
        int x0, x1;
        bool shown;
    } const cases[] = {
        {kMaxFittedLetters, -100000, 100000, true},
        {kMaxFittedLetters + 1, -100000, 100000, false},
        {100000, 10, 310, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.letters);
        auto t = StraightText(rig, std::string(static_cast<size_t>(c.letters), 'W'), c.x0, c.x1);
        // The widest range of font sizes, so a text within the limit gets its chance at the
        // smallest size.
        t->m_nMinSize = kMinFontPoints;
        t->m_nMaxSize = kMaxFontPoints;
        t->Draw(&rig.dc);
        EXPECT_EQ((t->m_dwFlags & GOF_SHOWN) != 0, c.shown);
        // The same, given after a short text was drawn on its curve.
        auto u = StraightText(rig, "W", c.x0, c.x1);
        u->m_nMinSize = kMinFontPoints;
        u->m_nMaxSize = kMaxFontPoints;
        u->Draw(&rig.dc);
        EXPECT_TRUE(u->m_dwFlags & GOF_SHOWN);
        // The text changes after a successful draw, with a fitted size and a shown flag already in
        // place. The next draw must measure the new text and not rely on what the single letter
        // left behind.
        u->m_strText = t->m_strText;
        u->Draw(&rig.dc);
        EXPECT_EQ((u->m_dwFlags & GOF_SHOWN) != 0, c.shown);
    }
}

TEST(BezierText, AnEmptyTextHasNoCellsAndIsHitOnlyAtItsControlPoints)
{
    SiteRig rig;
    rig.engine.m_bDesignMode = TRUE;
    auto t = StraightText(rig, "", 30, 330);
    t->m_dwFlags |= GOF_SELECTED;
    t->Draw(&rig.dc);
    EXPECT_TRUE(t->m_GlyphQuads.empty());
    // Without letters the curve is reduced to its starting point, so later code still finds one
    // point there.
    ASSERT_EQ(t->m_CurvePoints.size(), 1u);
    EXPECT_EQ(t->m_CurvePoints[0].x, 30);
    EXPECT_EQ(t->m_CurvePoints[0].y, 90);
    EXPECT_TRUE(t->HitTest(30, 90));
    EXPECT_TRUE(t->HitTest(130, 91));
    // This lies on the curve, but between two control points and with no letter to hit.
    EXPECT_FALSE(t->HitTest(80, 90));
    // Outside design mode the control points no longer count, which leaves an empty text nothing
    // to hit.
    rig.engine.m_bDesignMode = FALSE;
    EXPECT_FALSE(t->HitTest(30, 90));
}

TEST(BezierText, ControlPointHitsReachTwoOrThreePixels)
{
    SiteRig rig;
    rig.engine.m_bDesignMode = TRUE;
    // With an empty text no letter cell can be hit in place of a control point.
    auto t = StraightText(rig, "", 30, 330);
    t->Draw(&rig.dc);
    // The end points reach three pixels and the inner ones two, measured along each axis
    // separately. That is why (33, 93) still hits the point at (30, 90), although it is more than
    // four pixels away diagonally.
    struct Case {
        int x, y, kind, index;
    } cases[] = {
        {30, 90, kBezierHitControl, 0}, {33, 93, kBezierHitControl, 0}, {34, 90, kBezierHitNone, -1},
        {30, 94, kBezierHitNone, -1},   {132, 92, kBezierHitControl, 1}, {133, 90, kBezierHitNone, -1},
        {130, 93, kBezierHitNone, -1},  {327, 87, kBezierHitControl, 3},
    };
    for (const Case& c : cases) {
        // Starts at a value that is never expected, so a miss has to write -1 itself.
        int index = -2;
        EXPECT_EQ(t->HitTestPart(c.x, c.y, &index), c.kind) << c.x << "," << c.y;
        EXPECT_EQ(index, c.index) << c.x << "," << c.y;
    }
}

TEST(BezierText, DraggingAnEndPointCarriesItsHandle)
{
    SiteRig rig;
    rig.engine.m_bDesignMode = TRUE;
    // The press position and the points that must follow it. An end point takes its neighbour
    // along, which keeps the direction of the curve at that end, while an inner point moves alone.
    struct Case {
        Pt press;
        std::vector<int> moved;
    } cases[] = {
        {{30, 90}, {0, 1}},
        {{130, 90}, {1}},
        {{330, 90}, {2, 3}},
    };
    for (const Case& c : cases) {
        auto t = StraightText(rig, "Po", 30, 330);
        t->Draw(&rig.dc);
        double before[4][2];
        std::memcpy(before, t->m_GeoPoints, sizeof before);
        t->OnLButtonDown(&rig.dc, MK_LBUTTON, c.press.x, c.press.y);
        t->OnMouseMove(&rig.dc, MK_LBUTTON, c.press.x + 4, c.press.y + 2);
        // The second move is again measured from the press. If the moves were added up, the points
        // would shift by 14 and 7 and not by 10 and 5.
        t->OnMouseMove(&rig.dc, MK_LBUTTON, c.press.x + 10, c.press.y + 5);
        t->OnLButtonUp(&rig.dc, 0, c.press.x + 10, c.press.y + 5);
        EXPECT_FALSE(t->m_dwFlags & GOF_DRAGGING);
        for (int i = 0; i < 4; ++i) {
            const bool moves = std::find(c.moved.begin(), c.moved.end(), i) != c.moved.end();
            EXPECT_DOUBLE_EQ(t->m_GeoPoints[i][0], before[i][0] + (moves ? 10 : 0)) << c.press.x << " point " << i;
            // Latitude falls as y grows, so five pixels down are five degrees less.
            EXPECT_DOUBLE_EQ(t->m_GeoPoints[i][1], before[i][1] - (moves ? 5 : 0)) << c.press.x << " point " << i;
        }
        EXPECT_TRUE(t->m_dwFlags & GOF_USER);
    }
}

TEST(BezierText, DraggingTheTextMovesEveryPointAndMarksTheUnion)
{
    SiteRig rig;
    rig.engine.m_bDesignMode = TRUE;
    auto t = StraightText(rig, "Danube", 30, 330);
    t->m_dwFlags |= GOF_TRANSIENT;
    t->Draw(&rig.dc);
    // A copy, because the drag changes the bounds and the old ones are needed for the union below.
    const RECT before = t->m_rcBounds;
    const auto& cell = t->m_GlyphQuads[2];
    // Taken by value before the drag, since the cells are laid out anew when the text moves.
    const Pt press{(cell[0].x + cell[2].x) / 2, (cell[0].y + cell[2].y) / 2};
    t->OnLButtonDown(&rig.dc, MK_LBUTTON, press.x, press.y);
    EXPECT_EQ(t->m_nHitKind, kBezierHitBody);
    // Cleared after the press, so that only what the drag marks is counted.
    rig.engine.ClearDirtyRects();
    t->OnMouseMove(&rig.dc, MK_LBUTTON, press.x, press.y + 20);
    EXPECT_FALSE(t->m_dwFlags & GOF_TRANSIENT);
    t->OnLButtonUp(&rig.dc, 0, press.x, press.y + 20);
    EXPECT_DOUBLE_EQ(t->m_GeoPoints[0][1], 0.0 - 20);
    EXPECT_DOUBLE_EQ(t->m_GeoPoints[3][1], 0.0 - 20);
    // One rectangle has to cover both the old and the new place. Marking only the new one would
    // leave the old letters on the map.
    ASSERT_EQ(rig.engine.m_DirtyRects.size(), 1u);
    RECT both;
    UnionRect(both, before, t->m_rcBounds);
    EXPECT_TRUE(EqualRect(rig.engine.m_DirtyRects[0], both));
    EXPECT_EQ(t->m_rcBounds.top, before.top + 20);
}

TEST(BezierText, AClickWithoutMovementChangesNothing)
{
    SiteRig rig;
    rig.engine.m_bDesignMode = TRUE;
    auto t = StraightText(rig, "Po", 30, 330);
    // Points between pixels: converting pixels back would move them.
    for (auto& p : t->m_GeoPoints) {
        p[0] += 0.37;
        p[1] -= 0.61;
    }
    t->Draw(&rig.dc);
    double before[4][2];
    std::memcpy(before, t->m_GeoPoints, sizeof before);
    // One end point and one inner point. The press may be slightly off the point because a hit has
    // a tolerance.
    for (Pt press : {Pt{30, 89}, Pt{130, 89}}) {
        t->OnLButtonDown(&rig.dc, MK_LBUTTON, press.x, press.y);
        t->OnLButtonUp(&rig.dc, 0, press.x, press.y);
        // Away and back again is no movement either.
        t->OnLButtonDown(&rig.dc, MK_LBUTTON, press.x, press.y);
        // The release decides: it is back at the press position, so the detour of seven pixels
        // must leave the coordinates untouched to the last bit.
        t->OnMouseMove(&rig.dc, MK_LBUTTON, press.x + 7, press.y);
        t->OnLButtonUp(&rig.dc, 0, press.x, press.y);
        EXPECT_EQ(std::memcmp(before, t->m_GeoPoints, sizeof before), 0);
    }
}

TEST(BezierText, TheEditFeedbackRemovesItselfWhenDrawnTwice)
{
    SiteRig rig;
    rig.engine.m_bDesignMode = TRUE;
    auto t = StraightText(rig, "Po", 30, 330);
    t->Draw(&rig.dc);
    // An independent copy of the pixels, which later drawing cannot change.
    const QImage before = rig.surface.copy();
    t->DrawEditFeedback(&rig.dc, t->m_ClientPoints);
    EXPECT_NE(rig.surface, before);
    // The same client points have to be passed again. With others, the first outline would stay on
    // the surface and a second would be added.
    t->DrawEditFeedback(&rig.dc, t->m_ClientPoints);
    EXPECT_EQ(rig.surface, before);
}

TEST(BezierText, RecordRoundTripsExactlyWithTheTextTwice)
{
    SiteRig rig;
    auto t = StraightText(rig, "Mekong", 30, 330);
    // Neither a third nor -0.1 has an exact binary form, so any loss of precision in the record
    // shows up in the comparison of bytes.
    t->m_GeoPoints[1][0] = 1.0 / 3.0;
    t->m_GeoPoints[2][1] = -0.1;
    t->m_LogFont.lfItalic = 1;
    const std::vector<uint8_t> bytes = StoreObject(*t);
    auto back = LoadObject<CBezierText>(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(StoreObject(*back), bytes);
    EXPECT_EQ(std::memcmp(back->m_GeoPoints, t->m_GeoPoints, sizeof t->m_GeoPoints), 0);
    EXPECT_EQ(back->m_strText, "Mekong");
    EXPECT_EQ(back->m_LogFont.lfItalic, 1);
    EXPECT_EQ(back->m_nPoints, 4);
    const std::string all(bytes.begin(), bytes.end());
    // Seven bytes are compared: the length 6 and the six letters. The check after it makes sure
    // that the first occurrence of the text lies earlier in the record.
    EXPECT_EQ(all.substr(all.size() - 7), "\x06Mekong") << "the text ends the record a second time";
    EXPECT_NE(all.find("Mekong"), all.size() - 6);
}

TEST(BezierText, ACurveSavedWhilePlacedKeepsTheArchiveAligned)
{
    SiteRig rig;
    auto half = MakeText(rig, "Half", {{10, 10}, {20, 20}});
    // The helper marks each curve as complete, and this one is meant to be still in the middle of
    // its placing.
    half->m_dwFlags &= ~static_cast<DWORD>(GOF_COMPLETE);
    auto next = StraightText(rig, "Next", 30, 330);
    CArchive out;
    out.WriteObject(half.get());
    // Both objects share one archive, so a first record that is read with another length than it
    // was written would make the second start at the wrong byte.
    out.WriteObject(next.get());
    const std::vector<uint8_t> bytes = out.GetBuffer();
    CArchive in(bytes.data(), bytes.size());
    auto a = ReadOwnedObject<CGraphicObject>(in, RUNTIME_CLASS(CGraphicObject));
    auto b = ReadOwnedObject<CGraphicObject>(in, RUNTIME_CLASS(CGraphicObject));
    EXPECT_EQ(in.Remaining(), 0u);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(static_cast<CBezierText*>(a.get())->m_nPoints, 2);
    // The two points that were never placed are read back as zero and not left to chance.
    EXPECT_DOUBLE_EQ(static_cast<CBezierText*>(a.get())->m_GeoPoints[2][0], 0.0);
    EXPECT_EQ(b->m_strText, "Next");
}

TEST(BezierText, HostileRecordsAreRefusedWithTheArchiveError)
{
    SiteRig rig;
    auto t = StraightText(rig, "Volga", 30, 330);
    const std::vector<uint8_t> good = StoreObject(*t);
    // The curve header follows the base record, the colour and the font.
    CArchive probe;
    t->CGraphicObject::Serialize(probe);
    // Six bytes of tag, schema and name length, the name and the base record come first, then four
    // bytes of colour and 60 of font. The degree follows, and the number of placed points comes
    // right after it.
    const size_t header = 2 + 2 + 2 + std::strlen("CBezierText") + probe.GetBuffer().size() + 4 + 60;
    auto patched = [&](int32_t degree, int32_t placed) {
        std::vector<uint8_t> b = good;
        std::memcpy(b.data() + header, &degree, 4);
        std::memcpy(b.data() + header + 4, &placed, 4);
        return b;
    };
    ASSERT_EQ(StoreObject(*LoadObject<CBezierText>(patched(3, 4))), good) << "the offsets are right";
    // Only degree 3 is accepted, with 0 to 4 placed points. A count of 5 would lead past the array
    // of four points. The last record is cut short by 20 bytes.
    const std::vector<std::vector<uint8_t>> hostile = {
        patched(2, 3), patched(4, 4), patched(-1, 0), patched(3, 5), patched(3, -1),
        patched(0x7FFFFFFF, 4), std::vector<uint8_t>(good.begin(), good.end() - 20),
    };
    for (const auto& bytes : hostile) {
        CArchive in(bytes.data(), bytes.size());
        EXPECT_THROW(ReadOwnedObject<CGraphicObject>(in, RUNTIME_CLASS(CGraphicObject)), CArchiveException);
    }
}

TEST(BezierText, DocumentRoundTripKeepsEveryByte)
{
    SiteRig rig;
    rig.engine.InsertObject(0, GraphicObjectPtr(StraightText(rig, "Nile", 30, 330).release()));
    // A complete curve with an empty text has to keep its place in the document too.
    rig.engine.InsertObject(1, GraphicObjectPtr(MakeText(rig, "", {{1, 2}, {3, 4}, {5, 6}, {7, 8}}).release()));
    ExpectDocumentRoundTrip(rig.engine);
}

TEST(BezierText, CreateFromFeatureTakesTheFourPointsOfItsBlock)
{
    SiteRig rig;
    MessageRecorder boxes;
    const std::string records = rig.dirs.Root() + "/f.dat";
    const std::string blocks = rig.dirs.Root() + "/f.blk";
    // Both files are created empty, since the store and the engine open them below.
    WriteFileBytes(records, {});
    WriteFileBytes(blocks, {});
    FeatureRecord r;
    r.strName = "Amazon";
    r.nCategory = 2;
    r.nCode = 393;
    r.dwPeriodMask = 0x10;
    r.dwWord = 77;

    CBezierText closed;
    closed.m_pMapEngine = &rig.engine;
    EXPECT_FALSE(closed.CreateFromFeature(r)) << "no feature database open";

    CFeatureBlockStore store;
    ASSERT_TRUE(store.Open(blocks));
    // The good block holds exactly four points. The others have three points, five points, no data
    // at all, or a latitude that is not a number.
    const int64_t good = store.AppendBlock(1, PointBlock({-100, -3, -40, -2, 20, -1, 80, 0}).data(), 64);
    const int64_t small = store.AppendBlock(1, PointBlock({1, 2, 3, 4, 5, 6}).data(), 48);
    const int64_t large = store.AppendBlock(1, PointBlock({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}).data(), 80);
    const int64_t bare = store.AppendBlock(0, nullptr, 0);
    const int64_t nan = store.AppendBlock(1, PointBlock({1, 2, 3, NAN, 5, 6, 7, 8}).data(), 64);
    // Closed before the engine opens the same file, so that the appended blocks can be read from
    // it.
    store.Close();
    ASSERT_TRUE(rig.engine.OpenFeatureDatabase(records, blocks));

    // The last position lies far past the end of the file, so the read itself must fail cleanly.
    struct Case {
        int64_t position;
        bool ok;
    } cases[] = {{good, true}, {small, false}, {large, false}, {bare, false}, {nan, false}, {100000, false}};
    for (const Case& c : cases) {
        CBezierText t;
        t.m_pMapEngine = &rig.engine;
        r.dwBlockPosition = static_cast<DWORD>(c.position);
        EXPECT_EQ(t.CreateFromFeature(r) != FALSE, c.ok) << c.position;
        // A refused feature is not checked any further, and its object is dropped without being
        // drawn.
        if (!c.ok)
            continue;
        EXPECT_EQ(t.m_strText, "Amazon");
        EXPECT_EQ(t.m_nCategory, 2);
        EXPECT_EQ(t.m_nCode, 393);
        EXPECT_EQ(t.m_dwPeriods, 0x10u);
        EXPECT_EQ(t.m_nFeatureWord, 77);
        EXPECT_EQ(t.m_nPoints, 4);
        EXPECT_TRUE(t.m_dwFlags & GOF_COMPLETE);
        EXPECT_DOUBLE_EQ(t.m_GeoPoints[0][0], -100);
        EXPECT_DOUBLE_EQ(t.m_GeoPoints[3][1], 0);
        // A negative height asks GDI for the character height without the leading above it.
        EXPECT_EQ(t.m_LogFont.lfHeight, -14);
        EXPECT_EQ(plat::FaceName(t.m_LogFont), "Arial");
        t.Draw(&rig.dc);
        EXPECT_TRUE(t.m_dwFlags & GOF_SHOWN);
    }
    // Refusals are reported through the result alone; no message box may appear.
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST(BezierText, AddFeatureWithoutAFeatureFileShowsItsMessage)
{
    SiteRig rig;
    MessageRecorder boxes;
    auto t = StraightText(rig, "Orinoco", 30, 330);
    // Set to a nonzero value so that the reset to 0 is visible. It happens even though adding the
    // record failed.
    t->m_nFeatureWord = 5;
    t->AddToFeatureDatabase();
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Unable to add new feature record.");
    EXPECT_EQ(boxes.Boxes()[0].title, "Chronovista");
    EXPECT_EQ(boxes.Boxes()[0].type, static_cast<UINT>(MB_OK));
    EXPECT_EQ(t->m_nFeatureWord, 0);
}

TEST(BezierText, AddFeatureAppendsTheRecordAndItsPointBlock)
{
    SiteRig rig;
    MessageRecorder boxes;
    const std::string records = rig.dirs.Root() + "/f.dat";
    const std::string blocks = rig.dirs.Root() + "/f.blk";
    WriteFileBytes(records, {});
    // A hundred bytes are already in the file, so the new block must be appended at position 100
    // and not written over them.
    WriteFileBytes(blocks, std::vector<uint8_t>(100, 0xAA));
    ASSERT_TRUE(rig.engine.OpenFeatureDatabase(records, blocks));
    auto t = StraightText(rig, "A river with a long name", 30, 330);
    t->m_GeoPoints[0][0] = -150.1234567;
    t->m_GeoPoints[0][1] = 0.25;
    t->m_nCategory = 2;
    t->m_nCode = 393;
    t->m_dwPeriods = 0x50;
    t->AddToFeatureDatabase();
    EXPECT_TRUE(boxes.Boxes().empty());

    ASSERT_EQ(rig.engine.m_FeatureRecords.GetRecordCount(), 1u);
    FeatureRecord r;
    ASSERT_TRUE(rig.engine.m_FeatureRecords.GetRecord(0, r));
    // The name is cut to 19 characters, which drops the last word.
    EXPECT_EQ(r.strName, "A river with a long");
    EXPECT_EQ(r.nCategory, 2);
    EXPECT_EQ(r.nCode, 393);
    // Degrees are stored as whole millionths and cut, not rounded: -150.1234567 becomes
    // -150123456, where rounding would give -150123457.
    EXPECT_EQ(r.nLongitude, -150123456);
    EXPECT_EQ(r.nLatitude, 250000);
    EXPECT_EQ(r.dwPeriodMask, 0x50u);
    EXPECT_EQ(r.dwWord, 0u);
    EXPECT_EQ(r.dwBlockPosition, 100u);
    // The 100 old bytes, eight bytes of block header and eight doubles for the four points.
    EXPECT_EQ(ReadFileBytes(blocks).size(), 100u + 8 + 64);

    // The new feature reads back as the same curve.
    CBezierText copy;
    copy.m_pMapEngine = &rig.engine;
    ASSERT_TRUE(copy.CreateFromFeature(r));
    // The block keeps full doubles, so the curve returns bit for bit even though the record's own
    // longitude lost its last digit.
    EXPECT_EQ(std::memcmp(copy.m_GeoPoints, t->m_GeoPoints, sizeof t->m_GeoPoints), 0);
}

TEST(BezierText, CopyStyleTakesFontAndColourOnly)
{
    CBezierText a;
    CBezierText b;
    b.m_crText = kGreen;
    b.m_LogFont.lfWeight = 700;
    // Differs from the default of 12, so the last check shows that the point size is not part of
    // the style.
    b.m_nPointSize = 30;
    a.CopyStyle(&b);
    EXPECT_EQ(a.m_crText, kGreen);
    EXPECT_EQ(a.m_LogFont.lfWeight, 700);
    EXPECT_EQ(a.m_nPointSize, 12);
}
