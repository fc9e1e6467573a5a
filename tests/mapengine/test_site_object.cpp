// The site object: creation, its symbol kinds and label, hit tests, the
// mask, CopyFrom and its record, hostile paths and cells included.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mapengine/layers/SiteLayer.h"
#include "mapengine/objects/InformationLink.h"
#include "mapengine/objects/SiteDefinition.h"
#include "mapengine/objects/SiteObject.h"
#include "platform/base/winmath.h"
#include "platform/ui/gdi/convert.h"
#include "platform/ui/gdi/fontmap.h"
#include "platform/ui/messages.h"
#include "tests/mapengine/SiteRig.h"
#include "tests/support/ArchiveBytes.h"

namespace {

// Colours are compared as Px gives them, without alpha. This is the rig's background, so a blue
// pixel is one that nothing was drawn on.
constexpr QRgb kBlue = 0x0000FFu;

// The site belongs to the caller, not to the engine. Name and code are set before BeginCreate,
// which treats an empty name as a new test site and picks the label font by the code. An empty
// name becomes "Test", so tests that want a bare symbol also turn the label off.
std::unique_ptr<CSiteObject> MakeSite(SiteRig& rig, const char* name, double lon, double lat)
{
    auto s = std::make_unique<CSiteObject>();
    s->m_pMapEngine = &rig.engine;
    s->m_strText = name;
    // The rig's surface is 360 by 180 at a pixel to a degree: x = longitude + 180 and y = 90 -
    // latitude, so (-80, 40) lands on (100, 50).
    s->m_dLongitude = lon;
    s->m_dLatitude = lat;
    s->m_nCode = 205;
    s->BeginCreate(FALSE);
    s->m_dwFlags |= GOF_SHOWN;
    return s;
}

std::vector<uint8_t> Store(CSiteObject& s)
{
    CArchive ar;
    ar.WriteObject(&s);
    return ar.GetBuffer();
}

std::unique_ptr<CSiteObject> Load(const std::vector<uint8_t>& bytes)
{
    CArchive in(bytes.data(), bytes.size());
    auto s = ReadOwnedObject<CSiteObject>(in, RUNTIME_CLASS(CSiteObject));
    // Bytes left over would mean that the reader and the writer disagree on the record's length. A
    // record cut short throws before this point.
    EXPECT_EQ(in.Remaining(), 0u);
    return s;
}

int CountPixels(const SiteRig& rig, const RECT& rc, QRgb colour)
{
    int n = 0;
    for (int y = rc.top; y < rc.bottom; ++y)
        for (int x = rc.left; x < rc.right; ++x)
            n += rig.Px(x, y) == colour;
    return n;
}

}  // namespace

TEST(SiteObject, EmptyNameBecomesATestSitePlacedByTheFirstClick)
{
    SiteRig rig;
    CSiteObject s;
    s.m_pMapEngine = &rig.engine;
    ASSERT_TRUE(s.BeginCreate(FALSE));
    EXPECT_EQ(s.m_strText, "Test");
    EXPECT_EQ(s.m_nCode, 211);
    EXPECT_EQ(s.m_nSymbolCell, 0);
    // All ten period bits at once, so a test site belongs to every period.
    EXPECT_EQ(s.m_dwPeriods, 0x555550u);
    EXPECT_EQ(s.m_dwFlags & (GOF_SHOWN | GOF_PLACING | GOF_USER), static_cast<DWORD>(GOF_SHOWN | GOF_PLACING | GOF_USER));
    // The click turns back into 100 - 180 = -80 and 90 - 50 = 40. It only ends the placing and
    // must not begin a drag as well.
    s.OnLButtonDown(&rig.dc, MK_LBUTTON, 100, 50);
    EXPECT_EQ(s.m_dwFlags & (GOF_PLACING | GOF_DRAGGING), 0u);
    EXPECT_DOUBLE_EQ(s.m_dLongitude, -80.0);
    EXPECT_DOUBLE_EQ(s.m_dLatitude, 40.0);
    EXPECT_EQ(s.m_ptAnchor.x, 100);
    EXPECT_EQ(s.m_ptAnchor.y, 50);
}

TEST(SiteObject, OnlyAReleaseAfterAPressOnTheSiteFollowsItsLink)
{
    // Clicks go through the site layer as the engine routes them; the site's
    // anchor is (180, 90). "-" is a release with no press before it.
    struct Case {
        const char* name;
        POINT press;  // {-1, -1}: no press
        POINT release;
        BOOL designMode;
        size_t opened;
    } cases[] = {
        {"press and release on the site", {180, 90}, {180, 90}, FALSE, 1},
        {"release on the site, no press", {-1, -1}, {180, 90}, FALSE, 0},
        {"drag from elsewhere onto the site", {20, 20}, {180, 90}, FALSE, 0},
        {"press on the site, release elsewhere", {180, 90}, {20, 20}, FALSE, 0},
        {"design mode", {180, 90}, {180, 90}, TRUE, 0},
    };
    std::vector<std::string> opened;
    // The opener is shared by the whole process. It is saved here and put back at the end, since
    // the replacement captures the local list by reference and must not outlive it.
    CInformationLink::UrlOpener saved = CInformationLink::Opener();
    CInformationLink::Opener() = [&](const std::string& url) { opened.push_back(url); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        opened.clear();
        SiteRig rig;
        CSiteMapLayer* layer = rig.engine.AddSiteLayer();
        SiteDefinition d;
        d.name = "Linked";
        d.symbol = 1;
        CSiteObject* site = rig.engine.AddSite(d);
        auto web = std::make_unique<CInformationLink>();
        web->SetData("https://chronovista.example/", LINK_WEBPAGE);
        site->AddLink(std::move(web));
        ASSERT_TRUE(rig.engine.CreateMaskBitmap());
        // Drawing gives the site its symbol and label rectangles, which the hit tests use, so it
        // must come before any click.
        layer->Draw(&rig.dc, nullptr, nullptr);
        rig.engine.DeleteMaskBitmap();
        ASSERT_TRUE(site->HitTest(180, 90));
        rig.engine.m_bDesignMode = c.designMode;
        if (c.press.x >= 0)
            layer->OnLButtonDown(&rig.dc, MK_LBUTTON, c.press.x, c.press.y);
        layer->OnLButtonUp(&rig.dc, 0, c.release.x, c.release.y);
        EXPECT_EQ(opened.size(), c.opened);
        EXPECT_EQ(site->m_dwFlags & GOF_DRAGGING, 0u);
        // The same clicks straight on the site: a press elsewhere never
        // reaches it.
        opened.clear();
        // Stands in for the layer's routing: a press is passed on only when it hits the site. The
        // release below goes to the site wherever it falls, so the site itself must remember the
        // press and check the place.
        if (c.press.x >= 0 && site->HitTest(c.press.x, c.press.y))
            site->OnLButtonDown(&rig.dc, MK_LBUTTON, c.press.x, c.press.y);
        site->OnLButtonUp(&rig.dc, 0, c.release.x, c.release.y);
        EXPECT_EQ(opened.size(), c.opened);
    }
    CInformationLink::Opener() = saved;
}

TEST(SiteObject, LabelFontFollowsTheFeatureCode)
{
    // Heights are points * 96 / 72 without the fraction, so 7 points give 9. Code -1 gets the same
    // font as 202 and 205.
    struct Case {
        int code;
        int points;
        LONG weight;
        LONG height;
    };
    const std::vector<Case> cases = {
        {201, 9, 700, -12}, {204, 9, 700, -12}, {202, 9, 400, -12}, {205, 9, 400, -12}, {-1, 9, 400, -12},
        {203, 8, 400, -10}, {206, 8, 400, -10}, {211, 7, 400, -9},
    };
    for (const Case& c : cases) {
        CSiteObject s;
        s.m_strText = "x";
        s.m_nCode = c.code;
        // Set beforehand to show that BeginCreate removes the transient mark and makes the object
        // a user's. No engine is attached, so the font must be chosen without one.
        s.m_dwFlags |= GOF_TRANSIENT;
        s.BeginCreate(FALSE);
        EXPECT_EQ(s.m_nLabelPointSize, c.points) << c.code;
        EXPECT_EQ(s.m_LabelFont.lfWeight, c.weight) << c.code;
        EXPECT_EQ(s.m_LabelFont.lfHeight, c.height) << c.code;
        EXPECT_EQ(plat::FaceName(s.m_LabelFont), "Arial");
        EXPECT_EQ(s.m_dwFlags & (GOF_TRANSIENT | GOF_USER), static_cast<DWORD>(GOF_USER));
    }
    CSiteObject loaded;
    loaded.m_nLabelOffsetX = 500;
    // With TRUE the label offset goes back to 90 twips whatever it was, and the site counts as
    // complete at once instead of at its first drawing.
    loaded.BeginCreate(TRUE);
    EXPECT_EQ(loaded.m_nLabelOffsetX, 90);
    EXPECT_TRUE(loaded.m_dwFlags & GOF_COMPLETE);
}

TEST(SiteObject, StripCellIsDrawnWithItsKeyTransparent)
{
    SiteRig rig;
    ASSERT_FALSE(rig.engine.m_SymbolStrip.IsNull());
    auto s = MakeSite(rig, "Cell", 0, 0);  // anchor (180, 90)
    s->m_nSymbolCell = 3;
    s->Draw(&rig.dc);
    // The rectangle is 10 pixels a side, from the anchor less 5, while the loop checks the whole
    // 11 by 11 cell. The label starts 6 pixels right of the anchor, at 186, clear of the last
    // column checked, 185.
    EXPECT_TRUE(EqualRect(s->m_rcSymbol, RECT{175, 85, 185, 95}));
    const QImage& strip = *rig.engine.m_SymbolStrip.Image();
    int drawn = 0;
    for (int dy = 0; dy < 11; ++dy) {
        for (int dx = 0; dx < 11; ++dx) {
            // Cells lie side by side in the strip, 11 pixels wide, so cell 3 starts at column 33.
            // Magenta is the key colour: there the background must show through.
            const QRgb src = strip.pixel(3 * 11 + dx, dy) & 0xFFFFFFu;
            const QRgb want = src == 0xFF00FFu ? kBlue : src;
            EXPECT_EQ(rig.Px(175 + dx, 85 + dy), want) << dx << "," << dy;
            drawn += src != 0xFF00FFu;
        }
    }
    EXPECT_GT(drawn, 0);
}

TEST(SiteObject, BadCellsOrAMissingStripDrawNoSymbol)
{
    // Each pair is a cell and whether the strip is there. 22 is the last good cell, so 23 is the
    // first past the end; 2 is good but has no strip to come from.
    const std::vector<std::pair<int, bool>> cases = {{-1, true}, {23, true}, {1000, true}, {2, false}};
    for (const auto& c : cases) {
        SiteRig rig;
        if (!c.second)
            rig.engine.m_SymbolStrip.DeleteObject();
        auto s = MakeSite(rig, "", 0, 0);
        s->m_bShowLabel = FALSE;
        s->m_nSymbolCell = c.first;
        s->m_nSymbolKind = SITE_SYMBOL_CELL;
        s->Draw(&rig.dc);
        s->m_nSymbolKind = SITE_SYMBOL_PICTURE;
        // The two kinds read their cell from different fields, so both are given the same value.
        // Both draw on one surface, and the single count below covers them.
        s->m_nPictureCell = c.first;
        s->Draw(&rig.dc);
        EXPECT_EQ(CountPixels(rig, RECT{0, 0, 360, 180}, kBlue), 360 * 180) << c.first;
    }
}

TEST(SiteObject, LabelSitsNinetyTwipsRightOfTheAnchor)
{
    SiteRig rig;
    auto s = MakeSite(rig, "Label", -80, 40);  // anchor (100, 50)
    // While the complete flag is off, the offset is not yet the site's own: the first Draw ignores
    // the 700, sets 90 and turns the flag on. At 15 twips to a pixel, 90 is 6 pixels, hence 106.
    s->m_dwFlags &= ~static_cast<DWORD>(GOF_COMPLETE);
    s->m_nLabelOffsetX = 700;
    s->Draw(&rig.dc);
    EXPECT_EQ(s->m_nLabelOffsetX, 90);
    EXPECT_EQ(s->m_rcLabel.left, 106);
    EXPECT_EQ(s->m_rcLabel.top, 50);
    EXPECT_GT(RectWidth(s->m_rcLabel), 0);
    EXPECT_EQ(RectHeight(s->m_rcLabel), rig.dc.GetTextExtent(std::string("Label")).cy);
    EXPECT_TRUE(s->m_dwFlags & GOF_COMPLETE);
    RECT both;
    UnionRect(both, s->m_rcSymbol, s->m_rcLabel);
    EXPECT_TRUE(EqualRect(s->m_rcBounds, both));
    // Once its own, the offset stays.
    s->m_nLabelOffsetX = 300;
    s->Draw(&rig.dc);
    EXPECT_EQ(s->m_rcLabel.left, 120);
}

TEST(SiteObject, ClockSiteLabelWithHaloThenHighlighted)
{
    SiteRig rig;
    auto s = MakeSite(rig, "MMMM", -80, 40);
    s->m_crLabel = RGB(255, 255, 255);
    s->m_dwFlags |= GOF_HALO | GOF_GLOW;
    s->Draw(&rig.dc);
    EXPECT_GT(CountPixels(rig, s->m_rcLabel, 0xFFFFFFu), 0);
    EXPECT_GT(CountPixels(rig, s->m_rcLabel, 0x000000u), 0);
    // Wiped so that white left by the first drawing cannot be taken for the second's.
    rig.surface.fill(0xFF0000FFu);
    s->m_crLabel = RGB(255, 255, 0);
    s->Draw(&rig.dc);
    EXPECT_EQ(CountPixels(rig, s->m_rcLabel, 0xFFFFFFu), 0);
    EXPECT_GT(CountPixels(rig, s->m_rcLabel, 0xFFFF00u), 0);
}

TEST(SiteObject, YellowBoxWidensTheLabelByThree)
{
    SiteRig rig;
    auto s = MakeSite(rig, "Box", -80, 40);
    s->m_dwFlags |= GOF_LABELBOX;
    s->Draw(&rig.dc);
    const RECT& l = s->m_rcLabel;
    // m_rcLabel stays the text's own area and the box reaches past it. Going outwards on the left,
    // the second pixel is yellow, the third is the frame and the fourth is untouched.
    EXPECT_EQ(rig.Px(l.left - 2, l.top + 1), 0xFFFF00u);
    EXPECT_EQ(rig.Px(l.right + 1, l.top + 1), 0xFFFF00u);
    EXPECT_EQ(rig.Px(l.left - 3, l.top + 1), 0x000000u);  // the pen's frame
    EXPECT_EQ(rig.Px(l.left - 4, l.top + 1), kBlue);
}

TEST(SiteObject, SelectedInDesignModeIsFramedOnceRoundSymbolAndLabel)
{
    // The label overlaps the symbol (95..105 x 45..55) from (102, 53): the
    // frame follows the outline of the two together, and the edges of each
    // that lie inside the other stay as drawn.
    struct Case {
        const char* name;
        int offsetX, offsetY;  // twips, 15 to a pixel
    } const cases[] = {
        {"overlapping down and right", 30, 45},
        {"overlapping up and left", -150, -120},
        {"apart", 300, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SiteRig rig;
        rig.engine.m_bDesignMode = TRUE;
        auto s = MakeSite(rig, "Frame", -80, 40);  // anchor (100, 50)
        // Marked complete so that Draw keeps the given offsets. They put the label's corner at
        // (102, 53), (90, 42) and (120, 50); the last is clear of the symbol, which ends at 105.
        s->m_dwFlags |= GOF_COMPLETE;
        s->m_nLabelOffsetX = c.offsetX;
        s->m_nLabelOffsetY = c.offsetY;
        s->Draw(&rig.dc);
        // The copy must be a deep one, as the surface is filled and drawn on again. It is the
        // reference for every pixel that the frame leaves alone.
        const QImage unselected = rig.surface.copy();
        rig.surface.fill(0xFF0000FFu);
        s->m_dwFlags |= GOF_SELECTED;
        s->Draw(&rig.dc);

        const RECT sym = s->m_rcSymbol;
        const RECT lab = s->m_rcLabel;
        ASSERT_GT(RectWidth(lab), 0);
        const auto inside = [&](int x, int y) {
            return PtInRect(sym, POINT{x, y}) || PtInRect(lab, POINT{x, y});
        };
        // The first pixel that differs, or the count of the outline's.
        const auto check = [&]() -> int {
            int framed = 0;
            for (int y = 0; y < 180; ++y)
                for (int x = 0; x < 360; ++x) {
                    // A pixel is on the outline when it is inside and one of its four neighbours
                    // is not. With the label at (102, 53), its corner is not on it: (101, 53) and
                    // (102, 52) are still in the symbol.
                    const bool edge = inside(x, y) && (!inside(x - 1, y) || !inside(x + 1, y) ||
                                                       !inside(x, y - 1) || !inside(x, y + 1));
                    const QRgb expected = edge ? 0x000000u : (unselected.pixel(x, y) & 0xFFFFFFu);
                    if (rig.Px(x, y) != expected) {
                        ADD_FAILURE() << "pixel " << x << "," << y << (edge ? " of the outline" : " off it");
                        // Stops at the first wrong pixel, to report one failure instead of
                        // thousands; the -1 then fails the check on the count too.
                        return -1;
                    }
                    framed += edge;
                }
            return framed;
        };
        EXPECT_GT(check(), 0);
    }
}

TEST(SiteObject, HitAndIntersectTestsCoverSymbolAndLabel)
{
    SiteRig rig;
    auto s = MakeSite(rig, "Hit", -80, 40);
    s->Draw(&rig.dc);
    const RECT l = s->m_rcLabel;
    struct Case {
        int x, y;
        bool hit;
    };
    // Left and top edges belong to a rectangle, right and bottom do not: the symbol runs from (95,
    // 45) to (105, 55), so (95, 45) hits and (105, 55) misses. The label's corners follow the same
    // rule.
    const std::vector<Case> cases = {
        {100, 50, true}, {95, 45, true}, {105, 55, false}, {94, 50, false}, {l.left, l.top, true},
        {l.right - 1, l.bottom - 1, true}, {l.right, l.top, false}, {l.left, l.bottom, false}, {200, 150, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(s->HitTest(c.x, c.y) != FALSE, c.hit) << c.x << "," << c.y;
    // Shares just the corner (105, 45) with the symbol, which is no overlap.
    const RECT touching{105, 40, 106, 45};
    const RECT overlapping{104, 54, 200, 56};
    EXPECT_FALSE(s->IntersectsRect(&touching));
    EXPECT_TRUE(s->IntersectsRect(&overlapping));
    EXPECT_FALSE(s->IntersectsRect(nullptr));
}

TEST(SiteObject, MaskTakesTheSymbolAndLabelAreas)
{
    SiteRig rig;
    ASSERT_TRUE(rig.engine.CreateMaskBitmap());
    auto s = MakeSite(rig, "Mask", -80, 40);
    s->Draw(&rig.dc);
    const QImage& mask = rig.engine.GetMaskDC()->Image();
    auto white = [&](int x, int y) { return (mask.pixel(x, y) & 0xFFFFFFu) == 0xFFFFFFu; };
    EXPECT_TRUE(white(95, 45));
    EXPECT_TRUE(white(104, 54));
    EXPECT_FALSE(white(105, 55));
    EXPECT_TRUE(white(s->m_rcLabel.right - 1, s->m_rcLabel.bottom - 1));
    EXPECT_FALSE(white(s->m_rcLabel.right, s->m_rcLabel.top));
    // No mask while the button is down on the site.
    rig.engine.DeleteMaskBitmap();
    // A new bitmap starts without the white of the first drawing. The earlier image came from the
    // deleted one, so it is fetched again below.
    ASSERT_TRUE(rig.engine.CreateMaskBitmap());
    s->m_dwFlags |= GOF_DRAGGING;
    s->Draw(&rig.dc);
    EXPECT_FALSE((rig.engine.GetMaskDC()->Image().pixel(95, 45) & 0xFFFFFFu) == 0xFFFFFFu);
    rig.engine.DeleteMaskBitmap();
}

TEST(SiteObject, GlyphSymbolSpansThePointSize)
{
    SiteRig rig;
    auto s = MakeSite(rig, "", 0, 0);  // anchor (180, 90)
    s->m_bShowLabel = FALSE;
    s->m_nSymbolKind = SITE_SYMBOL_GLYPH;
    s->m_chGlyph = 'H';
    s->m_nPointSize = 20;
    s->Draw(&rig.dc);
    // 20 points are 26 whole pixels at 96 dots per inch, 13 above and 13 below the anchor.
    EXPECT_EQ(s->m_rcSymbol.top, 90 - 13);
    EXPECT_EQ(s->m_rcSymbol.bottom, 90 + 13);
    EXPECT_GT(RectWidth(s->m_rcSymbol), 0);
    // Filled in the glyph colour somewhere inside.
    EXPECT_GT(CountPixels(rig, s->m_rcSymbol, 0x00FFFFu) + CountPixels(rig, s->m_rcSymbol, 0x000000u), 0);
}

TEST(SiteObject, CopyFromTakesTheListedFieldsOnly)
{
    CSiteObject a;
    a.m_nCode = 203;
    a.m_nCategory = 8;
    a.m_lObjectID = 99;
    a.m_crHalo = 0x123456;
    a.m_nSymbolCell = 7;
    // The two flags part ways: the halo is copied, the transient mark is not, and the copy comes
    // out marked as a user's object.
    a.m_dwFlags = GOF_TRANSIENT | GOF_HALO;
    a.m_strText = "Copy";
    a.m_dLongitude = 12.5;
    a.m_nFeatureWord = 44;
    a.m_GlyphFont.lfHeight = -10;
    a.m_chGlyph = 'Q';
    a.m_nPictureCell = 5;
    a.m_crLabel = 0xFF;
    CSiteObject b;
    b.CopyFrom(a);
    EXPECT_EQ(b.m_nCode, 203);
    EXPECT_EQ(b.m_strText, "Copy");
    EXPECT_EQ(b.m_dLongitude, 12.5);
    EXPECT_EQ(b.m_nFeatureWord, 44);
    EXPECT_EQ(b.m_chGlyph, 'Q');
    EXPECT_EQ(b.m_nPictureCell, 5);
    EXPECT_EQ(b.m_crLabel, 0xFFu);
    EXPECT_EQ(b.m_GlyphFont.lfHeight, -200);
    EXPECT_EQ(b.m_dwFlags, static_cast<DWORD>(GOF_HALO | GOF_USER));
    // From here on the fields hold the values of a new site, which shows that CopyFrom left them
    // alone.
    EXPECT_EQ(b.m_nCategory, -1);
    EXPECT_EQ(b.m_lObjectID, 0);
    EXPECT_EQ(b.m_crHalo, 0u);
    EXPECT_EQ(b.m_nSymbolCell, -1);
}

TEST(SiteObject, RecordRoundTripsByteForByte)
{
    CSiteObject s;
    s.m_strText = "Sa\xC3\xA3o";  // UTF-8 in memory, 1252 on disk
    s.m_dLongitude = -46.625;
    s.m_dLatitude = -23.5;
    s.m_nSymbolCell = 1;
    s.m_nPictureKind = SITE_PICTURE_ICON;
    s.m_strIconFile = "/nowhere/icon.ico";
    s.m_nIconIndex = 3;
    s.m_chGlyph = '\xE9';
    s.m_nReserved = -5;
    const std::vector<uint8_t> bytes = Store(s);
    auto back = Load(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->m_strText, s.m_strText);
    EXPECT_EQ(back->m_strIconFile, s.m_strIconFile);
    EXPECT_EQ(back->m_nIconIndex, 3);
    EXPECT_EQ(back->m_chGlyph, '\xE9');
    EXPECT_EQ(back->m_nReserved, -5);
    EXPECT_EQ(plat::FaceName(back->m_GlyphFont), "Sitemark Symbols");
    EXPECT_EQ(Store(*back), bytes);
    // The site's part: after the base record (class tag, name, then the base
    // fields), the name is written a second time.
    const std::vector<uint8_t> name1252 = {4, 'S', 'a', 0xE3, 'o'};
    size_t found = 0;
    for (auto it = bytes.begin(); (it = std::search(it, bytes.end(), name1252.begin(), name1252.end())) != bytes.end(); ++it)
        ++found;
    EXPECT_EQ(found, 2u);
}

TEST(SiteObject, HostileRecordValuesAreBounded)
{
    SiteRig rig;
    CSiteObject s;
    s.m_strText = "Hostile";
    std::vector<uint8_t> bytes = Store(s);
    // Patch the record: the symbol cell is the last int32, the glyph face
    // the 32 bytes before it.
    auto put32 = [&](size_t at, int32_t v) {
        // Lowest byte first: 1000, which is 0x3E8, becomes E8 03 00 00. The cast lets negative
        // values be shifted as plain bits.
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
    };
    const size_t cellAt = bytes.size() - 4;
    // All 32 bytes of the face are filled, leaving no terminating zero, so the reader must cut the
    // name to 31 characters.
    std::fill(bytes.begin() + cellAt - 32, bytes.begin() + cellAt, 'A');
    for (int32_t cell : {1000, -50, 22, -1}) {
        put32(cellAt, cell);
        auto back = Load(bytes);
        ASSERT_TRUE(back);
        // Cells are held to -1..22: 1000 comes back as 22, -50 as -1, and the two limits
        // unchanged.
        EXPECT_EQ(back->m_nSymbolCell, cell > 22 ? 22 : cell < -1 ? -1 : cell);
        EXPECT_EQ(plat::FaceName(back->m_GlyphFont), std::string(31, 'A'));
    }
    // Cuts the record short at every seventh length, starting with no bytes at all. Each must
    // throw, so that a half-read site is never handed back.
    for (size_t n = 0; n < bytes.size(); n += 7) {
        CArchive in(bytes.data(), n);
        EXPECT_THROW(ReadOwnedObject<CSiteObject>(in, RUNTIME_CLASS(CSiteObject)), CArchiveException) << n;
    }
}

TEST(SiteObject, PictureFilesAreReadOnlyWhenRegularAndSmall)
{
    SiteRig rig;
    const std::string dir = rig.dirs.Root();
    const std::string bmp = dir + "/pic.bmp";
    QImage pic(4, 2, QImage::Format_RGB32);
    pic.fill(0xFF00FF00u);
    ASSERT_TRUE(pic.save(QString::fromStdString(bmp), "BMP"));
    const std::string fifo = dir + "/fifo.bmp";
    // Opening a FIFO for reading normally blocks while it has no writer, so a loader that did not
    // turn it away would hang the test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string huge = dir + "/huge.bmp";
    {
        std::ofstream f(huge, std::ios::binary);
        f << "BM";
    }
    // Grows the file to one byte past the limit without writing that much data. The stream's own
    // block has closed it first, so "BM" is already in the file.
    ASSERT_EQ(::truncate(huge.c_str(), kMaxSitePictureFile + 1), 0);
    const std::string garbage = dir + "/garbage.bmp";
    {
        std::ofstream f(garbage, std::ios::binary);
        f << "BM\x10\x00\x00\x00 not a bitmap at all";
    }

    struct Case {
        std::string path;
        bool loads;
    };
    const std::vector<Case> cases = {
        {bmp, true}, {fifo, false}, {huge, false}, {dir, false}, {"/dev/zero", false},
        {dir + "/missing.bmp", false}, {garbage, false}, {"", false},
    };
    for (const Case& c : cases) {
        CSiteObject s;
        s.m_strText = "P";
        s.m_nPictureKind = SITE_PICTURE_FILE;
        s.m_strPictureFile = c.path;
        // The picture is read while the record is loaded. A file that is refused costs only the
        // picture: the site itself still comes back.
        auto back = Load(Store(s));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->HasPicture(), c.loads) << c.path;
    }

    auto s = MakeSite(rig, "", 0, 0);
    s->m_bShowLabel = FALSE;
    s->m_nSymbolKind = SITE_SYMBOL_PICTURE;
    s->m_nPictureKind = SITE_PICTURE_FILE;
    s->m_strPictureFile = bmp;
    s->ReloadPicture();
    s->Draw(&rig.dc);
    // The 4 by 2 picture is centred on (180, 90): 2 pixels to each side, 1 above and 1 below. The
    // pixels checked are its first, its last and the one just past it.
    EXPECT_TRUE(EqualRect(s->m_rcSymbol, RECT{178, 89, 182, 91}));
    EXPECT_EQ(rig.Px(178, 89), 0x00FF00u);
    EXPECT_EQ(rig.Px(181, 90), 0x00FF00u);
    EXPECT_EQ(rig.Px(182, 90), kBlue);
}

TEST(SiteObject, IconsComeFromAnIcoOrPngFileAndNothingElse)
{
    SiteRig rig;
    const std::string png = rig.dirs.Root() + "/icon.png";
    QImage icon(32, 32, QImage::Format_ARGB32);
    icon.fill(0x00000000u);
    for (int y = 8; y < 24; ++y)
        for (int x = 8; x < 24; ++x)
            icon.setPixel(x, y, 0xFFFF0000u);
    ASSERT_TRUE(icon.save(QString::fromStdString(png), "PNG"));

    struct Case {
        std::string file;
        int index;
        bool drawn;
    };
    // A PNG holds a single image, so index 0 is the only good one. An empty path and a directory
    // draw nothing either.
    const std::vector<Case> cases = {{png, 0, true}, {png, -1, false}, {png, 1, false}, {"", 0, false},
                                     {rig.dirs.Root(), 0, false}};
    for (const Case& c : cases) {
        rig.surface.fill(0xFF0000FFu);
        auto s = MakeSite(rig, "", 0, 0);
        s->m_bShowLabel = FALSE;
        s->m_nSymbolKind = SITE_SYMBOL_PICTURE;
        s->m_nPictureKind = SITE_PICTURE_ICON;
        s->m_strIconFile = c.file;
        s->m_nIconIndex = c.index;
        s->Draw(&rig.dc);
        // The 32 by 32 icon starts at (164, 74), so (180, 90) shows its pixel (16, 16), in the red
        // square, and (165, 75) its pixel (1, 1), which is transparent.
        EXPECT_EQ(rig.Px(180, 90) == 0xFF0000u, c.drawn) << c.file << " " << c.index;
        // Transparent where the icon is.
        EXPECT_EQ(rig.Px(165, 75), kBlue);
        if (c.drawn) {
            EXPECT_TRUE(EqualRect(s->m_rcSymbol, RECT{164, 74, 196, 106}));
        }
    }
}

TEST(SiteObject, DrawMaskGivesTheShapeItself)
{
    SiteRig rig;
    auto s = MakeSite(rig, "MW", -80, 40);
    s->m_nSymbolCell = 0;
    s->Draw(&rig.dc);
    QImage mask(360, 180, QImage::Format_RGB32);
    mask.fill(0xFF000000u);
    CDC dc(&mask);
    s->DrawMask(&dc);
    const QImage& strip = *rig.engine.m_SymbolStrip.Image();
    // Cell 0 starts at column 0 of the strip. Unlike the engine's mask, which takes the whole
    // symbol and label areas, this one is white only where the cell is not the key colour.
    for (int dy = 0; dy < 11; ++dy)
        for (int dx = 0; dx < 11; ++dx)
            EXPECT_EQ((mask.pixel(95 + dx, 45 + dy) & 0xFFFFFFu) == 0xFFFFFFu,
                      (strip.pixel(dx, dy) & 0xFFFFFFu) != 0xFF00FFu)
                << dx << "," << dy;
    int white = 0;
    int black = 0;
    for (int y = s->m_rcLabel.top; y < s->m_rcLabel.bottom; ++y)
        for (int x = s->m_rcLabel.left; x < s->m_rcLabel.right; ++x)
            ((mask.pixel(x, y) & 0xFFFFFFu) == 0xFFFFFFu ? white : black)++;
    // Both colours within the label mean that the letters were drawn and not a filled rectangle.
    EXPECT_GT(white, 0);
    EXPECT_GT(black, 0);
}

TEST(SiteObject, HighlightEffectsAndTheirUndo)
{
    struct Case {
        DWORD mode;
        bool hidden;
    };
    const std::vector<Case> cases = {{GOF_GLOW, false}, {GOF_DARKEN, false}, {GOF_JUMP, false}, {GOF_SHOW, true}};
    for (const Case& c : cases) {
        SiteRig rig;
        auto s = MakeSite(rig, "MMMM", -80, 40);
        s->m_nSymbolCell = 0;
        s->m_crLabel = RGB(255, 255, 255);
        s->m_dwFlags |= GOF_HALO | c.mode;
        s->Draw(&rig.dc);
        // Hidden only after the drawing, so that its bounds are already worked out when
        // BeginHighlight has to show it.
        if (c.hidden)
            s->m_dwFlags &= ~static_cast<DWORD>(GOF_SHOWN);
        rig.surface.fill(0xFF0000FFu);
        const QImage before = rig.surface.copy();
        s->BeginHighlight(&rig.dc);
        EXPECT_TRUE(s->m_dwFlags & GOF_HIGHLIGHTED) << c.mode;
        EXPECT_TRUE(s->m_dwFlags & GOF_MASK) << c.mode;
        EXPECT_NE(rig.surface, before) << c.mode;
        if (c.mode == GOF_GLOW) {
            EXPECT_GT(CountPixels(rig, s->m_rcBounds, 0xFFFF00u), 0);
            EXPECT_EQ(rig.Px(s->m_rcBounds.right, s->m_rcBounds.top), kBlue);
        } else if (c.mode == GOF_DARKEN) {
            // A 50 % grey dither over everything but the object.
            EXPECT_EQ(CountPixels(rig, RECT{8, 8, 16, 16}, 0x808080u), 32);
            EXPECT_EQ(CountPixels(rig, RECT{8, 8, 16, 16}, kBlue), 32);
            EXPECT_EQ(CountPixels(rig, s->m_rcBounds, 0x808080u), 0);
        } else if (c.mode == GOF_JUMP) {
            EXPECT_GT(CountPixels(rig, s->m_rcBounds, 0x808080u), 0);
        } else {
            EXPECT_TRUE(s->m_dwFlags & GOF_SHOWN);
        }
        // A second begin changes nothing.
        const QImage during = rig.surface.copy();
        s->BeginHighlight(&rig.dc);
        EXPECT_EQ(rig.surface, during) << c.mode;
        s->EndHighlight(&rig.dc);
        EXPECT_EQ(rig.surface, before) << c.mode;
        EXPECT_FALSE(s->m_dwFlags & GOF_HIGHLIGHTED);
        // A site shown just for the highlight is hidden again afterwards; the others stay shown.
        EXPECT_EQ((s->m_dwFlags & GOF_SHOWN) != 0, !c.hidden) << c.mode;
    }
}

TEST(SiteObject, AbsurdPlacesAndSizesStayInBounds)
{
    SiteRig rig;
    struct Case {
        double lon, lat;
        int pointSize, offsetX, symbolKind;
    };
    // 1e300 does not fit an integer, and sizes at the ends of the int range overflow when scaled
    // or negated in 32 bits. Whatever the input, the anchor must be held to kCoordLimit.
    const std::vector<Case> cases = {
        {1e300, -1e300, 20, 90, SITE_SYMBOL_CELL},
        {0, 0, INT32_MAX, INT32_MAX, SITE_SYMBOL_GLYPH},
        {-1e300, 1e300, INT32_MIN, INT32_MIN, SITE_SYMBOL_GLYPH},
    };
    for (const Case& c : cases) {
        auto s = MakeSite(rig, "Far", c.lon, c.lat);
        s->m_nPointSize = c.pointSize;
        s->m_nLabelOffsetX = c.offsetX;
        s->m_nSymbolKind = c.symbolKind;
        s->Draw(&rig.dc);
        EXPECT_LE(std::abs(s->m_ptAnchor.x), plat::kCoordLimit);
        EXPECT_LE(std::abs(s->m_ptAnchor.y), plat::kCoordLimit);
        const double lonlat[2] = {c.lon, c.lat};
        // Has no expectation of its own: it is enough that the call returns for such values. The
        // pair is longitude, then latitude.
        s->SetGeoBox(lonlat);
    }
}
