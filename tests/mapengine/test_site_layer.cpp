// The site layer: the mask rules, the sixteen label places, the layout of
// definition sites, and the mouse routing to the sites.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mapengine/objects/MapEngineMenu.h"
#include "mapengine/engine/MapEngineWnd.h"
#include "mapengine/layers/SiteLayer.h"
#include "mapengine/objects/ObjectMenu.h"
#include "mapengine/objects/SiteDefinition.h"
#include "mapengine/objects/SiteObject.h"
#include "platform/base/winmath.h"
#include "tests/mapengine/SiteRig.h"
#include "tests/support/WholeWorldView.h"

namespace {

// Black stands for free space. The default size equals that of kClient, so the two can be used
// together.
QImage BlackMask(int w = 360, int h = 180)
{
    QImage m(w, h, QImage::Format_RGB32);
    m.fill(0xFF000000u);
    return m;
}

const RECT kClient{0, 0, 360, 180};

// True only for a shared area; rectangles that merely touch along an edge do not overlap.
bool Overlap(const RECT& a, const RECT& b)
{
    RECT c;
    return IntersectRect(c, a, b);
}

}  // namespace

TEST(SiteLayer, SpaceIsFreeOnlyWhereTheMaskIsBlack)
{
    QImage mask = BlackMask();
    mask.setPixel(50, 50, 0xFFFFFFFFu);
    struct Case {
        const char* what;
        RECT rc;
        bool withMask;
        bool taken;
    };
    // Boxes leave out their right and bottom edges, so the white pixel at 50,50 lies outside
    // {40,45,50,55} but inside {50,50,60,60}. The client is stricter: a right side of 360 already
    // counts as outside, although the box's last column is 359.
    const std::vector<Case> cases = {
        {"all black", {10, 10, 40, 22}, true, false},
        {"one white pixel inside", {45, 45, 55, 55}, true, true},
        {"white pixel on the right edge", {40, 45, 50, 55}, true, false},
        {"white pixel on the bottom edge", {45, 40, 55, 50}, true, false},
        {"white pixel at the top-left", {50, 50, 60, 60}, true, true},
        {"touching the right edge of the client", {330, 10, 360, 22}, true, true},
        {"touching the bottom edge of the client", {10, 170, 40, 180}, true, true},
        {"left of the client", {-1, 10, 30, 22}, true, true},
        {"no mask: only the client counts", {45, 45, 55, 55}, false, false},
        {"no mask, outside", {350, 10, 380, 22}, false, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CSiteMapLayer::IsSpaceTaken(c.withMask ? &mask : nullptr, kClient, c.rc), c.taken) << c.what;
}

TEST(SiteLayer, EveryMaskFormatTellsTakenSpaceAsAPixelByPixelReading)
{
    // Specks of white among near-whites, whites of any alpha and greys, on
    // masks of odd sizes, read through boxes that run off them on any side.
    const QRgb specks[] = {0xFFFFFFFFu, 0x00FFFFFFu, 0x80FFFFFFu, 0xFFFFFFFEu, 0xFFFEFFFFu, 0xFF7F7F7Fu, 0xFFFFFF00u};
    uint32_t seed = 12345;
    // Gives 0 to n-1 from a fixed seed, so a failure repeats with the same mask and box numbers. A
    // count of 0 would divide by zero, which is why the callers pass at least 1.
    const auto next = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    int taken = 0, cases = 0;
    for (int m = 0; m < 12; ++m) {
        // Widths of 1 to 97 and heights of 1 to 41 include rows whose bytes do not fill whole
        // words. A 5 pixel row in RGB888 takes 15 bytes and is padded to 16, so a reader must step
        // by the row length and not by the width.
        const int w = 1 + static_cast<int>(next(97));
        const int h = 1 + static_cast<int>(next(41));
        QImage argb(w, h, QImage::Format_ARGB32);
        argb.fill(0xFF000000u);
        const int count = static_cast<int>(next(8));
        for (int i = 0; i < count; ++i)
            argb.setPixel(static_cast<int>(next(w)), static_cast<int>(next(h)), specks[next(7)]);
        // The same colours in three layouts: four bytes with alpha, four bytes without it, and
        // three packed bytes. Alpha must not matter, so the white specks with alpha 0 and 0x80
        // count as white in all of them.
        const QImage rgb = argb.convertToFormat(QImage::Format_RGB32);
        const QImage packed = rgb.convertToFormat(QImage::Format_RGB888);
        // The client is 20 pixels larger than the mask each way, so a box can leave the mask and
        // still be inside the client.
        const RECT client{0, 0, w + 20, h + 20};
        for (int b = 0; b < 60; ++b) {
            // Corners start from 5 pixels before the mask to 4 past its size, and the boxes are 0
            // to 69 wide and 0 to 19 high. A box of no size covers no pixel, but its corners are
            // still tested against the client.
            const LONG left = static_cast<LONG>(next(w + 10)) - 5, top = static_cast<LONG>(next(h + 10)) - 5;
            const RECT rc{left, top, left + static_cast<LONG>(next(70)), top + static_cast<LONG>(next(20))};
            bool white = false;
            // The loops are clipped to the mask, so the part of a box beyond it counts as free.
            // This plain reading is what the three formats are compared with.
            for (LONG y = std::max<LONG>(rc.top, 0); y < std::min<LONG>(rc.bottom, h); ++y)
                for (LONG x = std::max<LONG>(rc.left, 0); x < std::min<LONG>(rc.right, w); ++x)
                    white = white || (argb.pixel(x, y) & 0xFFFFFFu) == 0xFFFFFFu;
            // Both corners inside the client (its right and bottom edges
            // outside), or the box is taken whatever the mask holds.
            const auto inside = [&client](LONG x, LONG y) {
                return x >= client.left && x < client.right && y >= client.top && y < client.bottom;
            };
            const bool expected = white || !inside(rc.left, rc.top) || !inside(rc.right, rc.bottom);
            EXPECT_EQ(CSiteMapLayer::IsSpaceTaken(&argb, client, rc), expected) << m << " " << b;
            EXPECT_EQ(CSiteMapLayer::IsSpaceTaken(&rgb, client, rc), expected) << m << " " << b;
            EXPECT_EQ(CSiteMapLayer::IsSpaceTaken(&packed, client, rc), expected) << m << " " << b;
            taken += expected ? 1 : 0;
            ++cases;
        }
    }
    // Both answers come up often enough to mean something.
    EXPECT_GT(taken, cases / 10);
    // Twelve masks with 60 boxes each make 720 cases, so between 73 and 647 of them must be taken.
    EXPECT_LT(taken, cases * 9 / 10);
}

TEST(SiteLayer, SixteenLabelPlacesInTheirOrder)
{
    // With this anchor and extent the first place is 100+2, 60 and the third is 100-2-30, 60-12,
    // which gives 68,48. The fourth is centred above: 100-15, 60-1-12, or 85,47.
    const POINT a{100, 60};
    const SIZE e{30, 12};
    // x+-2 and 4, y+-1, 2 and 4; h2 = 6, w2 = 15.
    const std::vector<RECT> places = {
        {102, 60, 132, 72}, {102, 54, 132, 66}, {68, 48, 98, 60},  {85, 47, 115, 59},
        {102, 48, 132, 60}, {85, 61, 115, 73},  {68, 54, 98, 66},  {68, 60, 98, 72},
        {104, 62, 134, 74}, {104, 54, 134, 66}, {66, 46, 96, 58},  {85, 44, 115, 56},
        {104, 46, 134, 58}, {85, 64, 115, 76},  {66, 54, 96, 66},  {66, 62, 96, 74},
    };
    RECT got;
    QImage mask = BlackMask();
    EXPECT_EQ(CSiteMapLayer::ChooseLabelPosition(&mask, kClient, e, a, false, &got), kLabelPlaced);
    EXPECT_TRUE(EqualRect(got, places[0]));
    // With only one place black, that place is the one found.
    for (size_t i = 0; i < places.size(); ++i) {
        // All places have the same size but different corners, so each of the others covers at
        // least one white pixel and only place i can be accepted.
        QImage only = BlackMask();
        only.fill(0xFFFFFFFFu);
        for (int y = places[i].top; y < places[i].bottom; ++y)
            for (int x = places[i].left; x < places[i].right; ++x)
                only.setPixel(x, y, 0xFF000000u);
        const int found = CSiteMapLayer::ChooseLabelPosition(&only, kClient, e, a, false, &got);
        EXPECT_EQ(found, kLabelPlaced) << i;
        EXPECT_TRUE(EqualRect(got, places[i])) << i;
        // Passing true limits the search to the first eight places, so a free place from index 8
        // on is not found.
        EXPECT_EQ(CSiteMapLayer::ChooseLabelPosition(&only, kClient, e, a, true, &got), i < 8 ? kLabelPlaced : kLabelNoPlace) << i;
    }
    // Nothing free: the last place tried.
    mask.fill(0xFFFFFFFFu);
    // Even without a free place the rectangle is filled in. It is the last one tried: index 15 for
    // the full search and index 7 for the short one.
    EXPECT_EQ(CSiteMapLayer::ChooseLabelPosition(&mask, kClient, e, a, false, &got), kLabelNoPlace);
    EXPECT_TRUE(EqualRect(got, places[15]));
    EXPECT_EQ(CSiteMapLayer::ChooseLabelPosition(&mask, kClient, e, a, true, &got), kLabelNoPlace);
    EXPECT_TRUE(EqualRect(got, places[7]));
}

namespace {

// Adds the site layer to the shared rig, so that cities created through City have a layer to draw
// them. The engine owns the layer; the pointer here is borrowed.
struct LayerRig : SiteRig {
    CSiteMapLayer* layer = nullptr;
    LayerRig()
    {
        layer = engine.AddSiteLayer();
    }
    CSiteObject* City(const char* name, double lon, double lat)
    {
        SiteDefinition d;
        d.name = name;
        d.longitude = lon;
        d.latitude = lat;
        d.symbol = 1;
        CSiteObject* s = engine.AddSite(d);
        s->m_crLabel = RGB(255, 255, 255);
        s->m_dwFlags |= GOF_HALO | GOF_GLOW;
        return s;
    }
    // Unlike a forced layout, this does not set SLF_REBUILD. The first call lays out because a new
    // layer has the flag set; a later call only redraws, unless something sets the flag again.
    void Render()
    {
        ASSERT_TRUE(engine.CreateMaskBitmap());
        layer->Draw(&dc, nullptr, reinterpret_cast<uint32_t*>(surface.bits()));
        engine.DeleteMaskBitmap();
    }
};

}  // namespace

TEST(SiteLayer, NewLayerAndItsPlaceInTheStack)
{
    SiteRig rig;
    auto shade = std::make_unique<CMapLayer>();
    shade->m_nKind = MAPLAYER_TIMESHADE;
    auto grid = std::make_unique<CMapLayer>();
    grid->m_nKind = MAPLAYER_SCALE;
    grid->m_bActive = TRUE;
    // The layers are handed over to the engine, so only the engine's accessors are used to reach
    // them from here on.
    rig.engine.InsertLayer(0, std::move(shade));
    rig.engine.InsertLayer(1, std::move(grid));
    CSiteMapLayer* layer = rig.engine.AddSiteLayer();
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(rig.engine.GetLayerCount(), 3);
    EXPECT_EQ(rig.engine.GetLayer(2), layer);
    EXPECT_EQ(layer->m_nKind, MAPLAYER_SITE);
    EXPECT_EQ(layer->m_strKindName, "Site");
    EXPECT_EQ(layer->m_strSource, "Default");
    EXPECT_TRUE(layer->m_bActive);
    // The scale layer went in active, so this shows that adding the site layer takes the active
    // state away from it.
    EXPECT_FALSE(rig.engine.GetLayer(1)->m_bActive);
    EXPECT_TRUE(layer->m_dwFlags & SLF_REBUILD);
    // A second call returns the existing layer instead of stacking another.
    EXPECT_EQ(rig.engine.AddSiteLayer(), layer);
    EXPECT_EQ(rig.engine.GetLayerCount(), 3);
}

TEST(SiteLayer, FourCloseCitiesGetFourSeparateLabels)
{
    LayerRig rig;
    std::vector<CSiteObject*> sites = {rig.City("Alpha", 0, 0), rig.City("Bravo", -6, 4), rig.City("Charlie", 4, -18),
                                       rig.City("Delta", -10, -6)};
    rig.Render();
    // The draw clears the flag once the labels are laid out, which is what lets the next draw keep
    // them.
    EXPECT_FALSE(rig.layer->m_dwFlags & SLF_REBUILD);
    EXPECT_EQ(rig.layer->m_nUnplaced, 0);
    for (size_t i = 0; i < sites.size(); ++i) {
        const RECT& li = sites[i]->m_rcLabel;
        EXPECT_GT(RectWidth(li), 0);
        EXPECT_TRUE(PtInRect(kClient, POINT{li.left, li.top}));
        // Labels in the definition sites' font: 9 points.
        EXPECT_EQ(sites[i]->m_LabelFont.lfHeight, -12);
        // The font height of -12 and this size agree at 96 dots per inch: 9 * 96 / 72 = 12, with
        // the minus sign marking a character height.
        EXPECT_EQ(sites[i]->m_nLabelPointSize, 9);
        // The loop includes the site itself, since a label has to keep off its own dot as well;
        // only the comparison of labels skips it.
        for (size_t j = 0; j < sites.size(); ++j) {
            // The black frame of a symbol's mask box may be touched.
            const POINT a = sites[j]->m_ptAnchor;
            EXPECT_FALSE(Overlap(li, RECT{a.x - 2, a.y - 2, a.x + 2, a.y + 2})) << i << " on symbol " << j;
            if (j != i) {
                EXPECT_FALSE(Overlap(li, sites[j]->m_rcLabel)) << i << " and " << j;
            }
        }
    }
    // The first city takes the first place: right of it, top at its anchor.
    EXPECT_EQ(sites[0]->m_rcLabel.left, sites[0]->m_ptAnchor.x + 2);
    // This is the first of the sixteen places, 2 pixels right of the anchor, free because nothing
    // was placed before it.
    EXPECT_EQ(sites[0]->m_rcLabel.top, sites[0]->m_ptAnchor.y);
    // The offsets keep the label where the layout put it.
    const RECT before = sites[2]->m_rcLabel;
    // Wiping the surface does not touch the layout. The second render runs without SLF_REBUILD, so
    // the label's rectangle must come out the same from the stored position.
    rig.surface.fill(0xFF0000FFu);
    rig.Render();
    EXPECT_TRUE(EqualRect(before, sites[2]->m_rcLabel));
    EXPECT_EQ(rig.engine.GetObjectCount(), 4);
}

TEST(SiteLayer, TwoCitiesAFewPixelsApart)
{
    LayerRig rig;
    CSiteObject* a = rig.City("Left", 0, 0);
    CSiteObject* b = rig.City("Right", 3, 1);
    rig.Render();
    EXPECT_FALSE(Overlap(a->m_rcLabel, b->m_rcLabel));
    const POINT pa = a->m_ptAnchor;
    const POINT pb = b->m_ptAnchor;
    // The boxes differ on purpose in size: the second label must clear a 10 pixel square round the
    // first dot, while the first label need only clear the inner 4 pixels of the second.
    EXPECT_FALSE(Overlap(b->m_rcLabel, RECT{pa.x - 5, pa.y - 5, pa.x + 5, pa.y + 5}));
    EXPECT_FALSE(Overlap(a->m_rcLabel, RECT{pb.x - 2, pb.y - 2, pb.x + 2, pb.y + 2}));
    EXPECT_EQ(rig.layer->m_nUnplaced, 0);
}

TEST(SiteLayer, ALabelWithNoFreePlaceKeepsTheLastOneTried)
{
    LayerRig rig;
    CSiteObject* s = rig.City("Crowded", 0, 0);
    ASSERT_TRUE(rig.engine.CreateMaskBitmap());
    // The mask is filled by hand between its creation and the draw, which is why Render is not
    // used. With everything white, the layout can only fall back on its last place.
    rig.engine.GetMaskDC()->Image().fill(0xFFFFFFFFu);
    rig.layer->Draw(&rig.dc, nullptr, nullptr);
    rig.engine.DeleteMaskBitmap();
    EXPECT_EQ(rig.layer->m_nUnplaced, 1);
    rig.dc.SelectObject(CFont(rig.layer->m_LabelLogFonts[1]));
    const SIZE e = rig.dc.GetTextExtent(std::string("Crowded"));
    const POINT a = s->m_ptAnchor;
    // The last place ends 4 pixels left of the anchor and starts 2 below it, so its left side
    // depends on the measured text width.
    EXPECT_EQ(s->m_rcLabel.left, a.x - e.cx - 4);
    EXPECT_EQ(s->m_rcLabel.top, a.y + 2);
}

TEST(SiteLayer, RedrawsWithoutRebuildDrawOnlyItsShownSites)
{
    LayerRig rig;
    CSiteObject* s = rig.City("Shown", -80, 40);
    rig.Render();
    rig.surface.fill(0xFF0000FFu);
    // Not laid out again: a label moved by hand stays where it is.
    s->m_nLabelOffsetY = 300;  // 20 pixels down
    rig.Render();
    // The offset of 300 gives 20 pixels, or 15 units to a pixel. A new layout would have replaced
    // it, so this also shows that none took place.
    EXPECT_EQ(s->m_rcLabel.top, s->m_ptAnchor.y + 20);
    // This area is far from the site and its label, so a draw limited to it must leave the blue in
    // the label's rectangle untouched.
    const DirtyRectList away = {RECT{300, 150, 310, 160}};
    rig.surface.fill(0xFF0000FFu);
    rig.layer->Draw(&rig.dc, &away, nullptr);
    EXPECT_EQ(rig.Px(s->m_rcLabel.left + 1, s->m_rcLabel.top + 1), 0x0000FFu);
    // Clearing the flag hides the site. The next draw has no dirty list to limit it, so an
    // unchanged surface proves that the site was left out for being hidden.
    s->m_dwFlags &= ~static_cast<DWORD>(GOF_SHOWN);
    rig.surface.fill(0xFF0000FFu);
    rig.layer->Draw(&rig.dc, nullptr, nullptr);
    EXPECT_EQ(rig.surface.copy(0, 0, 360, 180), [] {
        QImage i(360, 180, QImage::Format_RGB32);
        i.fill(0xFF0000FFu);
        return i;
    }());
}

TEST(SiteLayer, HitTestsTakeTheTopmostSite)
{
    LayerRig rig;
    CSiteObject* first = rig.City("One", 0, 0);
    // Both sites share one position; the one created later lies on top and has to win the hit
    // test.
    CSiteObject* second = rig.City("Two", 0, 0);
    rig.Render();
    const POINT a = first->m_ptAnchor;
    EXPECT_TRUE(rig.layer->HitTest(a.x, a.y));
    EXPECT_EQ(rig.layer->HitObject(), second);
    EXPECT_EQ(rig.engine.ObjectAt(a.x, a.y, GOF_DEFINITION), second);
    // A miss also clears the remembered hit, so HitObject does not go on reporting the site found
    // before.
    EXPECT_FALSE(rig.layer->HitTest(5, 5));
    EXPECT_EQ(rig.layer->HitObject(), nullptr);
    // An object the engine removed is never reached through the layer.
    EXPECT_TRUE(rig.layer->HitTest(a.x, a.y));
    // The layer remembers a hit just before this removal. The calls that follow must cope with a
    // site that is gone: the hit reads as null and the button release finds nothing to act on.
    rig.engine.RemoveObjects(GOF_DEFINITION);
    EXPECT_EQ(rig.layer->HitObject(), nullptr);
    rig.layer->OnRButtonUp(&rig.dc, 0, a.x, a.y);
    // Set by hand to look as if a popup were open, so the command gets past that state and is
    // refused because no object is left to take it.
    rig.layer->m_dwFlags |= SLF_MENUOPEN;
    EXPECT_FALSE(rig.layer->OnCommand(50000, 0, 0, nullptr));
}

namespace {

// Stands in for the parent window and records the value sent with each context menu message. All
// messages still go on to the base class.
class Owner : public CWnd {
public:
    std::vector<WPARAM> contextMenus;
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        if (msg == WM_MAPENGINE_CONTEXTMENU)
            contextMenus.push_back(wParam);
        return CWnd::WindowProc(msg, wParam, lParam);
    }
};

}  // namespace

TEST(SiteLayer, RightClicksNotifyTheOwnerAndShowTheDesignMenuOnly)
{
    testsupport::ScopedXdgDirs dirs;
    // Declared before the engine, so it is destroyed after it and the engine's pointer to its
    // owner stays valid throughout.
    Owner owner;
    owner.resize(300, 200);
    CMapEngine engine;
    engine.SetOwner(&owner);
    testsupport::PresetWholeWorld(engine, 360, 180);
    ASSERT_TRUE(engine.Create(RECT{0, 0, 360, 180}, &owner, 5000, MEO_CONTEXTMESSAGE, WS_CHILD | WS_VISIBLE));
    auto* wnd = static_cast<CMapEngineWnd*>(engine.GetWindow());
    engine.OnTimerWindow(kMapEngineTimerId);
    CSiteMapLayer* layer = engine.AddSiteLayer();
    ASSERT_NE(layer, nullptr);
    CSiteObject* s = engine.AddSiteFromDefinition(FormatClockSiteDefinition(0.0, 0.0, "Null Island", 1));
    ASSERT_NE(s, nullptr);
    // Both halves of the 64 bits are in use, so a value cut to 32 bits on its way to the owner
    // would not compare equal.
    const uintptr_t city = static_cast<uintptr_t>(0x7FEDCBA987654321ULL);
    s->m_dwOwnerData = city;
    s->m_crLabel = RGB(255, 255, 255);
    wnd->InvalidateRect(nullptr);
    // Paints at once instead of waiting for the event loop, so the label's rectangle and the
    // pixels can be read right after it.
    wnd->UpdateWindow();
    ASSERT_GT(RectWidth(s->m_rcLabel), 0);
    // The render drew the site: its symbol cell (left of where the label
    // may begin) and its label's letters.
    int white = 0;
    for (int y = s->m_rcLabel.top; y < s->m_rcLabel.bottom; ++y)
        for (int x = s->m_rcLabel.left; x < s->m_rcLabel.right; ++x)
            white += (wnd->Surface().pixel(x, y) & 0xFFFFFFu) == 0xFFFFFFu;
    EXPECT_GT(white, 0);
    // Symbol 1 starts at x = 11 in the strip. Its first 7 columns land on anchor.x-5 to
    // anchor.x+1, just short of anchor.x+2 where the label may begin, so no letter can cover them.
    const QImage& strip = *engine.m_SymbolStrip.Image();
    int same = 0;
    int inked = 0;
    for (int dy = 0; dy < 11; ++dy) {
        for (int dx = 0; dx < 7; ++dx) {
            const QRgb src = strip.pixel(11 + dx, dy) & 0xFFFFFFu;
            // Magenta marks the transparent pixels of the strip; they are not drawn, so the map
            // shows through and there is nothing to compare.
            if (src == 0xFF00FFu)
                continue;
            ++inked;
            same += (wnd->Surface().pixel(s->m_ptAnchor.x - 5 + dx, s->m_ptAnchor.y - 5 + dy) & 0xFFFFFFu) == src;
        }
    }
    EXPECT_EQ(same, inked);

    std::vector<CObjectMenu> shown;
    // The hook is shared by all menus and the replacement refers to the local list, so the saved
    // one must be put back before the test ends. Returning 0 means that no command was chosen.
    CObjectMenu::Tracker saved = CObjectMenu::TrackerHook();
    CObjectMenu::TrackerHook() = [&](const CObjectMenu& menu, POINT, CWnd*) {
        shown.push_back(menu);
        return 0u;
    };
    const POINT a = s->m_ptAnchor;
    CClientDC dc(wnd);
    ASSERT_TRUE(layer->HitTest(a.x, a.y));
    layer->OnRButtonDown(&dc, MK_RBUTTON, a.x, a.y);
    layer->OnRButtonUp(&dc, 0, a.x, a.y);
    // Outside design mode a right click sends one message with the site's data and opens no popup.
    EXPECT_EQ(owner.contextMenus, std::vector<WPARAM>{city});
    EXPECT_TRUE(shown.empty());

    // The same through the engine's window, as the mouse sends it.
    wnd->WindowProc(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(a.x, a.y));
    wnd->WindowProc(WM_RBUTTONUP, 0, MAKELPARAM(a.x, a.y));
    EXPECT_EQ(owner.contextMenus, (std::vector<WPARAM>{city, city}));
    EXPECT_TRUE(shown.empty());

    engine.m_bDesignMode = TRUE;
    layer->OnRButtonDown(&dc, MK_RBUTTON, a.x, a.y);
    // In design mode the press selects the site; the popup follows on release.
    EXPECT_TRUE(s->m_dwFlags & GOF_SELECTED);
    layer->OnRButtonUp(&dc, 0, a.x, a.y);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].GetMenuItemCount(), 3);
    EXPECT_TRUE(shown[0].FindItem(ID_OBJECT_ADDFEATURE)->flags & MF_GRAYED);
    EXPECT_TRUE(shown[0].FindItem(ID_OBJECT_PROPERTIES)->flags & MF_GRAYED);
    // Delete belongs to the thematic layer, which did not open this popup.
    EXPECT_TRUE(shown[0].FindItem(ID_OBJECT_DELETE)->flags & MF_GRAYED);
    // The owner is notified in design mode too: this is the third message, after the two sent by
    // the earlier clicks.
    EXPECT_EQ(owner.contextMenus.size(), 3u);
    // A left press elsewhere deselects the site.
    layer->OnLButtonDown(&dc, MK_LBUTTON, 5, 5);
    EXPECT_FALSE(s->m_dwFlags & GOF_SELECTED);
    CObjectMenu::TrackerHook() = saved;
}

TEST(SiteLayer, RecordRoundTrip)
{
    LayerRig rig;
    rig.Render();
    // Values set here must come back from the record, which shows that the reader does not merely
    // leave its own defaults in place.
    rig.layer->m_nReserved = 3;
    rig.layer->m_dwPeriodMask = 0x555550;
    CArchive out;
    out.WriteObject(rig.layer);
    const std::vector<uint8_t> bytes = out.GetBuffer();
    CArchive in(bytes.data(), bytes.size());
    auto back = ReadOwnedObject<CSiteMapLayer>(in, RUNTIME_CLASS(CMapLayer));
    ASSERT_TRUE(back);
    // Nothing may be left over, or an object stored after this one would be read from the wrong
    // position.
    EXPECT_EQ(in.Remaining(), 0u);
    EXPECT_EQ(back->m_strSource, "Default");
    EXPECT_EQ(back->m_nReserved, 3);
    EXPECT_EQ(back->m_LabelLogFonts[3].lfHeight, -9);
    EXPECT_EQ(back->m_LabelLogFonts[0].lfWeight, 700);
    // Writing the copy again and comparing bytes also covers fields without a check of their own,
    // such as the period mask.
    CArchive again;
    again.WriteObject(back.get());
    EXPECT_EQ(again.GetBuffer(), bytes);
}

namespace {

// An object of the layer whose design popup is another one of menu 133.
class PopupObject : public CGraphicObject {
public:
    int popup = MENU_REGIONOBJECT;
    std::vector<std::pair<UINT, POINT>> commands;
    // Outside design mode -1 stands for no popup; otherwise the test decides through the field
    // which popup is asked for.
    int GetContextMenuIndex() const override { return InDesignMode() ? popup : -1; }
    // Accepts any point, so the routing is tested without depending on a shape.
    BOOL HitTest(int, int) override { return TRUE; }
    BOOL OnCommand(UINT id, const POINT* click) override
    {
        // A missing click point is recorded as -1,-1, which keeps it apart from the real point the
        // test expects.
        commands.emplace_back(id, click ? *click : POINT{-1, -1});
        return TRUE;
    }
};

}  // namespace

TEST(SiteLayer, TheDesignPopupIsTheOneTheObjectNames)
{
    LayerRig rig;
    auto object = GraphicObjectPtr(new PopupObject);
    // The engine takes over the object. The cast back is valid because the returned pointer is the
    // object just inserted.
    auto* o = static_cast<PopupObject*>(rig.engine.InsertObject(0, std::move(object)));
    o->m_pMapEngine = &rig.engine;
    o->m_dwFlags = GOF_DEFINITION | GOF_SHOWN;
    o->m_rcBounds = RECT{100, 50, 140, 70};
    rig.engine.m_bDesignMode = TRUE;

    std::vector<CObjectMenu> shown;
    CObjectMenu::Tracker saved = CObjectMenu::TrackerHook();
    CObjectMenu::TrackerHook() = [&](const CObjectMenu& menu, POINT, CWnd*) {
        shown.push_back(menu);
        return 0u;
    };
    // The same object asks for two popups in turn, so the menu must be looked up on each click.
    // The conversions to int give the list a single type.
    for (int popup : {int(MENU_REGIONOBJECT), int(MENU_GOBJECTDESIGN)}) {
        o->popup = popup;
        rig.layer->OnRButtonDown(&rig.dc, MK_RBUTTON, 110, 60);
        rig.layer->OnRButtonUp(&rig.dc, 0, 110, 60);
    }
    CObjectMenu::TrackerHook() = saved;
    ASSERT_EQ(shown.size(), 2u);
    // The item counts of 15 and 3, and the first command of each, tell the two popups apart.
    EXPECT_EQ(shown[0].GetMenuItemCount(), 15);
    EXPECT_EQ(shown[0].GetItem(0).id, ID_REGION_INSERT_POINT);
    EXPECT_TRUE(shown[0].GetItem(2).flags & MF_SEPARATOR);
    EXPECT_EQ(shown[1].GetMenuItemCount(), 3);
    EXPECT_EQ(shown[1].GetItem(0).id, ID_OBJECT_DELETE);

    // The command chosen comes back to the object with the menu's point.
    POINT at{110, 60};
    // The hook reported no choice, so the command is delivered by hand, with the click point
    // passed by address. The object must receive it exactly once.
    EXPECT_TRUE(rig.layer->OnCommand(ID_REGION_CUSP, 0, 0, &at));
    ASSERT_EQ(o->commands.size(), 1u);
    EXPECT_EQ(o->commands[0].first, ID_REGION_CUSP);
    EXPECT_EQ(o->commands[0].second.x, 110);
    EXPECT_EQ(o->commands[0].second.y, 60);
}
