// The design view as its user meets it: an engine created with its menus
// in a real window, switched to the design view from its menu, objects of
// every kind made by clicks, selected, moved, deleted with the key and
// through their popups, drawn with their progress notices, and stored.
#include <string>
#include <vector>

#include <QImage>
#include <gtest/gtest.h>

#include "mapengine/layers/SiteLayer.h"
#include "mapengine/objects/BezierArrow.h"
#include "mapengine/objects/BezierText.h"
#include "mapengine/objects/ObjectPropertySheet.h"
#include "mapengine/objects/RegionObject.h"
#include "mapengine/objects/SiteDefinition.h"
#include "mapengine/objects/SiteObject.h"
#include "mapengine/objects/TextBlock.h"
#include "platform/base/archive.h"
#include "tests/mapengine/DesignViewHost.h"
#include "tests/mapengine/FakeMapUi.h"
#include "tests/support/ScopedXdgDirs.h"

namespace {

// New curved texts ask for their text; this answers for the user.
struct TextPrompt {
    FakeMapUi ui;
    TextPrompt()
    {
        ui.textAttributes = [](CBezierText::Attributes& a) {
            a.text = "Danube";
            a.colour = RGB(0, 0, 160);
            return true;
        };
    }
};

struct DesignRig {
    testsupport::ScopedXdgDirs dirs;
    TextPrompt prompt;
    DesignViewHost host;

    explicit DesignRig(DesignViewLayout layout = DesignViewLayout()) : host(layout)
    {
        EXPECT_EQ(host.ChooseMapCommand(ID_DESIGN_VIEW), ID_DESIGN_VIEW);
        EXPECT_TRUE(host.engine.m_bDesignMode);
    }
    CMapEngine& Engine() { return host.engine; }
    // Runs a creator from the engine's menu, then the placing clicks.
    CGraphicObject* Create(UINT command, const std::vector<POINT>& clicks)
    {
        const int before = Engine().GetObjectCount();
        if (host.ChooseMapCommand(command) != command)
            return nullptr;
        if (Engine().GetObjectCount() != before + 1)
            return nullptr;
        CGraphicObject* made = Engine().GetObject(before);
        for (const POINT& p : clicks)
            host.Click(p);
        return made;
    }
    CRegionObject* Region(POINT centre)
    {
        return dynamic_cast<CRegionObject*>(Create(ID_NEW_REGION, {centre}));
    }
};

const std::vector<POINT> kCurveClicks{{60, 120}, {100, 60}, {160, 60}, {200, 120}};

// A point where the design view hands the press to the object.
POINT HitPointOf(DesignRig& rig, CGraphicObject* o)
{
    // From the middle row out: away from the handles at the corners.
    const RECT b = o->m_rcBounds;
    const int middle = (b.top + b.bottom) / 2;
    for (int d = 0; d <= RectHeight(b) / 2 + 1; ++d)
        for (int y : {middle + d, middle - d})
            for (int x = b.left; x < b.right; ++x)
                if (rig.host.Theme()->HitTest(x, y) && rig.host.Theme()->HitObject() == o)
                    return POINT{x, y};
    ADD_FAILURE() << "no point of the object takes a press";
    return POINT{-1, -1};
}

int Differences(const QImage& a, const QImage& b, const RECT& within)
{
    int n = 0;
    for (int y = std::max<int>(within.top, 0); y < std::min<int>(within.bottom, a.height()); ++y)
        for (int x = std::max<int>(within.left, 0); x < std::min<int>(within.right, a.width()); ++x)
            n += (a.pixel(x, y) & 0xFFFFFFu) != (b.pixel(x, y) & 0xFFFFFFu);
    return n;
}

}  // namespace

TEST(DesignView, TheMenuSwitchesItOnAndOffAndEnablesTheCreators)
{
    testsupport::ScopedXdgDirs dirs;
    DesignViewHost host;
    // Before: Design View can make its layer; the creators wait for it.
    EXPECT_EQ(host.ChooseMapCommand(ID_NEW_SITE), 0u);
    const CMenu& first = host.shownMenus.back();
    EXPECT_FALSE(first.FindItem(ID_DESIGN_VIEW)->IsGrayed());
    EXPECT_FALSE(first.FindItem(ID_DESIGN_VIEW)->IsChecked());
    EXPECT_EQ(host.engine.GetObjectCount(), 0);

    ASSERT_EQ(host.ChooseMapCommand(ID_DESIGN_VIEW), ID_DESIGN_VIEW);
    CThematicMapLayer* theme = host.Theme();
    ASSERT_NE(theme, nullptr);
    EXPECT_TRUE(host.engine.m_bDesignMode);
    EXPECT_TRUE(theme->m_bActive);
    EXPECT_TRUE(theme->m_bAttached);
    EXPECT_EQ(theme->m_strName, "Theme");
    EXPECT_EQ(theme->m_strKindName, "Theme");
    // Below the graticule layer.
    int grid = 0;
    ASSERT_NE(host.engine.FindLayer(MAPLAYER_SCALE, &grid), nullptr);
    EXPECT_EQ(host.engine.GetLayer(grid - 1), theme);

    host.ChooseMapCommand(0);
    const CMenu& on = host.shownMenus.back();
    EXPECT_TRUE(on.FindItem(ID_DESIGN_VIEW)->IsChecked());
    for (UINT id : {ID_NEW_CURVED_ARROW, ID_NEW_CURVED_TEXT, ID_NEW_TEXT_BLOCK, ID_NEW_SYMBOL, ID_NEW_REGION,
                    ID_NEW_SITE})
        EXPECT_FALSE(on.FindItem(id)->IsGrayed()) << id;

    // Off and on again: the same layer, no second one.
    ASSERT_EQ(host.ChooseMapCommand(ID_DESIGN_VIEW), ID_DESIGN_VIEW);
    EXPECT_FALSE(host.engine.m_bDesignMode);
    ASSERT_EQ(host.ChooseMapCommand(ID_DESIGN_VIEW), ID_DESIGN_VIEW);
    EXPECT_TRUE(host.engine.m_bDesignMode);
    EXPECT_EQ(host.Theme(), theme);
    int themes = 0;
    for (int i = 0; i < host.engine.GetLayerCount(); ++i)
        themes += host.engine.GetLayer(i)->m_nKind == MAPLAYER_THEMATIC;
    EXPECT_EQ(themes, 1);
}

TEST(DesignView, EachKindIsMadeByItsClicksWithItsCursor)
{
    struct Case {
        UINT command;
        int kind;
        std::vector<POINT> clicks;
        bool cursorFromResource;  // a placing cursor of our own art
    };
    const Case cases[] = {
        {ID_NEW_SITE, GOK_SITE, {{180, 90}}, false},
        {ID_NEW_SYMBOL, GOK_SITE, {{180, 90}}, false},
        {ID_NEW_REGION, GOK_REGION, {{180, 90}}, true},
        {ID_NEW_TEXT_BLOCK, GOK_TEXTBLOCK, {{250, 90}}, true},
        {ID_NEW_CURVED_TEXT, GOK_CURVEDTEXT, kCurveClicks, true},
        {ID_NEW_CURVED_ARROW, GOK_CURVEDARROW, kCurveClicks, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        DesignRig rig;
        const QImage before = rig.host.Map()->Surface().copy();
        ASSERT_EQ(rig.host.ChooseMapCommand(c.command), c.command);
        ASSERT_EQ(rig.Engine().GetObjectCount(), 1);
        CGraphicObject* o = rig.Engine().GetObject(0);
        EXPECT_EQ(o->m_nKind, c.kind);
        EXPECT_TRUE(o->m_dwFlags & GOF_PLACING);
        EXPECT_TRUE(o->m_dwFlags & GOF_USER);
        if (c.cursorFromResource) {
            EXPECT_EQ(rig.host.Map()->cursor().shape(), Qt::BitmapCursor);
            // The pointer wanders over the map: the placing cursor stays.
            rig.host.MoveTo(POINT{20, 20});
            rig.host.MoveTo(POINT{300, 150});
            EXPECT_EQ(rig.host.Map()->cursor().shape(), Qt::BitmapCursor);
        }
        for (size_t i = 0; i < c.clicks.size(); ++i) {
            EXPECT_TRUE(o->m_dwFlags & GOF_PLACING) << "click " << i;
            rig.host.Click(c.clicks[i]);
        }
        ASSERT_EQ(rig.Engine().GetObjectCount(), 1);
        EXPECT_FALSE(o->m_dwFlags & GOF_PLACING);
        EXPECT_TRUE(o->m_dwFlags & GOF_SHOWN);
        EXPECT_EQ(CWnd::GetCapture(), nullptr);
        EXPECT_NE(rig.host.Map()->cursor().shape(), Qt::BitmapCursor);
        rig.host.Repaint();
        EXPECT_GT(RectWidth(o->m_rcBounds), 0);
        EXPECT_GT(Differences(before, rig.host.Map()->Surface(), o->m_rcBounds), 0);
        if (c.kind == GOK_SITE) {
            auto* site = static_cast<CSiteObject*>(o);
            EXPECT_EQ(site->m_ptAnchor.x, 180);
            EXPECT_EQ(site->m_ptAnchor.y, 90);
            EXPECT_EQ(site->m_strText, "Test");
            EXPECT_EQ(site->m_bShowLabel != FALSE, c.command == ID_NEW_SITE);
            EXPECT_EQ(site->m_nSymbolKind, c.command == ID_NEW_SITE ? SITE_SYMBOL_CELL : SITE_SYMBOL_GLYPH);
        }
        if (c.kind == GOK_CURVEDTEXT) {
            EXPECT_EQ(o->m_strText, "Danube");
        }
    }
}

TEST(DesignView, ACancelledCurvedTextMakesNothing)
{
    testsupport::ScopedXdgDirs dirs;
    DesignViewHost host;
    host.ChooseMapCommand(ID_DESIGN_VIEW);
    {
        FakeMapUi cancelled;
        cancelled.textAttributes = [](CBezierText::Attributes&) { return false; };
        EXPECT_EQ(host.ChooseMapCommand(ID_NEW_CURVED_TEXT), ID_NEW_CURVED_TEXT);
    }
    EXPECT_EQ(host.engine.GetObjectCount(), 0);
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
}

TEST(DesignView, APlacingSiteTakesTheNextPressWhereverItFalls)
{
    DesignRig rig;
    CRegionObject* region = rig.Region(POINT{180, 90});
    ASSERT_NE(region, nullptr);
    ASSERT_EQ(rig.host.ChooseMapCommand(ID_NEW_SITE), ID_NEW_SITE);
    CThematicMapLayer* theme = rig.host.Theme();
    for (POINT p : {POINT{1, 1}, POINT{130, 90}, POINT{359, 179}})
        EXPECT_TRUE(theme->HitTest(p.x, p.y));
    // On the region's outline: the site, not the region, takes the press.
    rig.host.Click(POINT{130, 90});
    auto* site = static_cast<CSiteObject*>(rig.Engine().GetObject(1));
    EXPECT_FALSE(site->m_dwFlags & GOF_PLACING);
    EXPECT_EQ(site->m_ptAnchor.x, 130);
    EXPECT_FALSE(region->m_dwFlags & GOF_SELECTED);
}

TEST(DesignView, SelectMoveAndDeleteWithTheKeyTouchOnlyThatObject)
{
    DesignRig rig;
    CRegionObject* region = rig.Region(POINT{180, 90});
    auto* site = static_cast<CSiteObject*>(rig.Create(ID_NEW_SITE, {{40, 40}}));
    ASSERT_NE(region, nullptr);
    ASSERT_NE(site, nullptr);
    rig.host.Repaint();
    const QImage empty = [&] {
        DesignViewHost bare;
        return bare.Map()->Surface().copy();
    }();
    const RECT siteBounds = site->m_rcBounds;
    const RECT start = region->m_rcBounds;

    // A click on the outline selects it; the site stays as it was.
    rig.host.Click(POINT{130, 90});
    EXPECT_TRUE(region->m_dwFlags & GOF_SELECTED);
    EXPECT_FALSE(site->m_dwFlags & GOF_SELECTED);
    EXPECT_TRUE(EqualRect(region->m_rcBounds, start));

    // Dragging the outline moves the whole region.
    rig.host.Drag(POINT{130, 90}, POINT{150, 100}, 5);
    EXPECT_EQ(region->m_rcBounds.left, start.left + 20);
    EXPECT_EQ(region->m_rcBounds.top, start.top + 10);
    EXPECT_EQ(region->m_rcBounds.right, start.right + 20);
    EXPECT_TRUE(region->m_dwFlags & GOF_SELECTED);
    EXPECT_TRUE(EqualRect(site->m_rcBounds, siteBounds));
    EXPECT_EQ(site->m_ptAnchor.x, 40);
    // The drag's feedback erased itself step by step: what the window shows
    // is what a full paint draws.
    const QImage afterDrag = rig.host.Map()->Surface().copy();
    rig.host.Repaint();
    EXPECT_EQ(Differences(afterDrag, rig.host.Map()->Surface(), RECT{0, 0, 360, 180}), 0);

    // A click on empty map deselects it.
    rig.host.Click(POINT{300, 20});
    EXPECT_FALSE(region->m_dwFlags & GOF_SELECTED);

    // The Delete key takes the selected object and its picture at once.
    rig.host.Click(POINT{150, 100});
    ASSERT_TRUE(region->m_dwFlags & GOF_SELECTED);
    const RECT moved = region->m_rcBounds;
    rig.host.Key(Qt::Key_Delete);
    ASSERT_EQ(rig.Engine().GetObjectCount(), 1);
    EXPECT_EQ(rig.Engine().GetObject(0), site);
    EXPECT_EQ(Differences(empty, rig.host.Map()->Surface(), moved), 0);
    // Nothing else is selected, so a second press deletes nothing.
    rig.host.Key(Qt::Key_Delete);
    EXPECT_EQ(rig.Engine().GetObjectCount(), 1);
}

TEST(DesignView, TheDeleteKeyTakesASelectedSiteOfTheSiteLayerToo)
{
    DesignRig rig;
    CSiteMapLayer* sites = rig.Engine().AddSiteLayer();
    ASSERT_NE(sites, nullptr);
    CSiteObject* clock = rig.Engine().AddSiteFromDefinition(FormatClockSiteDefinition(0.0, 0.0, "Null Island", 1));
    ASSERT_NE(clock, nullptr);
    rig.host.Repaint();
    ASSERT_TRUE(PtInRect(clock->m_rcBounds, clock->m_ptAnchor));
    // A right press in the design view selects it; its popup is the site
    // layer's, where Delete is not offered.
    EXPECT_EQ(rig.host.RightClickChoosing(clock->m_ptAnchor, ID_OBJECT_DELETE), 0u);
    EXPECT_TRUE(clock->m_dwFlags & GOF_SELECTED);
    ASSERT_EQ(rig.Engine().GetObjectCount(), 1);
    rig.host.Key(Qt::Key_Delete);
    EXPECT_EQ(rig.Engine().GetObjectCount(), 0);
}

TEST(DesignView, PopupsFollowTheObjectAndTheDesignView)
{
    DesignRig rig;
    CRegionObject* region = rig.Region(POINT{180, 90});
    auto* site = static_cast<CSiteObject*>(rig.Create(ID_NEW_SITE, {{40, 40}}));
    ASSERT_NE(region, nullptr);
    ASSERT_NE(site, nullptr);
    rig.host.Repaint();

    rig.host.RightClickChoosing(POINT{130, 90}, 0);
    ASSERT_FALSE(rig.host.shownMenus.empty());
    // The region's own popup: its outline commands and Delete Region.
    const CMenu regionMenu = rig.host.shownMenus.back();
    EXPECT_NE(regionMenu.FindItem(ID_REGION_ADD_SEGMENT), nullptr);
    EXPECT_FALSE(regionMenu.FindItem(ID_OBJECT_DELETE)->IsGrayed());
    EXPECT_TRUE(region->m_dwFlags & GOF_SELECTED);

    rig.host.RightClickChoosing(site->m_ptAnchor, 0);
    const CMenu siteMenu = rig.host.shownMenus.back();
    EXPECT_EQ(siteMenu.GetMenuItemCount(), 3);
    EXPECT_FALSE(siteMenu.FindItem(ID_OBJECT_DELETE)->IsGrayed());
    EXPECT_TRUE(siteMenu.FindItem(ID_OBJECT_PROPERTIES)->IsGrayed());
    // The feature code of a test site is known, its category is not.
    EXPECT_TRUE(siteMenu.FindItem(ID_OBJECT_ADDFEATURE)->IsGrayed());
    // Selecting the site let go of the region.
    EXPECT_FALSE(region->m_dwFlags & GOF_SELECTED);
    EXPECT_TRUE(site->m_dwFlags & GOF_SELECTED);

    // Outside the design view the popup lists the object's links.
    ASSERT_EQ(rig.host.ChooseMapCommand(ID_DESIGN_VIEW), ID_DESIGN_VIEW);
    rig.host.Repaint();
    rig.host.RightClickChoosing(site->m_ptAnchor, 0);
    const CMenu links = rig.host.shownMenus.back();
    ASSERT_EQ(links.GetMenuItemCount(), 1);
    EXPECT_EQ(links.GetItem(0).id, kNoLinksCommand);
    EXPECT_TRUE(links.GetItem(0).IsGrayed());
    EXPECT_EQ(site->m_pLinkMenu, nullptr);

    // Delete from the popup takes the object it was opened for.
    ASSERT_EQ(rig.host.ChooseMapCommand(ID_DESIGN_VIEW), ID_DESIGN_VIEW);
    rig.host.Repaint();
    EXPECT_EQ(rig.host.RightClickChoosing(POINT{130, 90}, ID_OBJECT_DELETE), ID_OBJECT_DELETE);
    ASSERT_EQ(rig.Engine().GetObjectCount(), 1);
    EXPECT_EQ(rig.Engine().GetObject(0), site);
}

TEST(DesignView, DeleteTakesThePopupsObjectWhenTheIndexesMoveMeanwhile)
{
    DesignRig rig;
    auto* first = static_cast<CSiteObject*>(rig.Create(ID_NEW_SITE, {{40, 40}}));
    auto* second = static_cast<CSiteObject*>(rig.Create(ID_NEW_SITE, {{200, 120}}));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    rig.host.Repaint();
    CGraphicObject* inserted = nullptr;
    // While the popup is open something else puts an object at the front
    // (as a site layer's rebuild does): every index moves by one.
    const UINT chosen = rig.host.RightClickChoosing(second->m_ptAnchor, ID_OBJECT_DELETE, [&] {
        auto extra = GraphicObjectPtr(new CSiteObject);
        extra->m_pMapEngine = &rig.Engine();
        extra->m_dwFlags |= GOF_USER | GOF_SHOWN;
        inserted = rig.Engine().InsertObject(0, std::move(extra));
    });
    EXPECT_EQ(chosen, ID_OBJECT_DELETE);
    ASSERT_EQ(rig.Engine().GetObjectCount(), 2);
    EXPECT_EQ(rig.Engine().GetObject(0), inserted);
    EXPECT_EQ(rig.Engine().GetObject(1), first);

    // A popup whose object went away while it was open does nothing.
    rig.host.RightClickChoosing(first->m_ptAnchor, ID_OBJECT_DELETE, [&] { rig.Engine().RemoveObject(first); });
    ASSERT_EQ(rig.Engine().GetObjectCount(), 1);
    EXPECT_EQ(rig.Engine().GetObject(0), inserted);
}

TEST(DesignView, EveryPaintReportsItsProgressWithTheCountInTheLowHalf)
{
    DesignRig rig;
    rig.host.progress.clear();
    rig.host.Repaint();
    // No objects: no notices.
    EXPECT_TRUE(rig.host.progress.empty());

    rig.Create(ID_NEW_SITE, {{40, 40}});
    CGraphicObject* hidden = rig.Create(ID_NEW_SITE, {{100, 40}});
    rig.Region(POINT{200, 100});
    ASSERT_EQ(rig.Engine().GetObjectCount(), 3);
    hidden->m_dwFlags &= ~static_cast<DWORD>(GOF_SHOWN);
    rig.host.progress.clear();
    rig.host.Repaint();
    ASSERT_EQ(rig.host.progress.size(), 5u);
    EXPECT_EQ(rig.host.progress[0].msg, WM_MAPENGINE_PROGRESS_BEGIN);
    EXPECT_EQ(rig.host.progress[0].wParam, 3u);
    EXPECT_EQ(rig.host.progress[0].text, "User defined objects:");
    for (WPARAM i = 1; i <= 3; ++i) {
        EXPECT_EQ(rig.host.progress[i].msg, WM_MAPENGINE_PROGRESS_STEP);
        EXPECT_EQ(rig.host.progress[i].wParam, i);
    }
    EXPECT_EQ(rig.host.progress[4].msg, WM_MAPENGINE_PROGRESS_END);
}

TEST(DesignView, ADocumentWithEveryKindRoundTripsByteForByte)
{
    DesignRig rig;
    ASSERT_NE(rig.Create(ID_NEW_CURVED_TEXT, kCurveClicks), nullptr);
    ASSERT_NE(rig.Create(ID_NEW_CURVED_ARROW, {{60, 160}, {100, 140}, {160, 140}, {200, 160}}), nullptr);
    ASSERT_NE(rig.Create(ID_NEW_SYMBOL, {{30, 30}}), nullptr);
    ASSERT_NE(rig.Create(ID_NEW_SITE, {{330, 30}}), nullptr);
    ASSERT_NE(rig.Region(POINT{180, 90}), nullptr);
    ASSERT_NE(rig.Create(ID_NEW_TEXT_BLOCK, {{320, 150}}), nullptr);
    rig.host.Repaint();

    CArchive out;
    rig.Engine().SerializeDocument(out);
    const std::vector<uint8_t> bytes = out.GetBuffer();

    CMapEngine loaded;
    CArchive in(bytes.data(), bytes.size());
    loaded.SerializeDocument(in);
    EXPECT_EQ(in.Remaining(), 0u);
    ASSERT_NE(dynamic_cast<CThematicMapLayer*>(loaded.FindTopLayer(MAPLAYER_THEMATIC)), nullptr);
    ASSERT_EQ(loaded.GetObjectCount(), 6);
    const int kinds[] = {GOK_CURVEDTEXT, GOK_CURVEDARROW, GOK_SITE, GOK_SITE, GOK_REGION, GOK_TEXTBLOCK};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(loaded.GetObject(i)->m_nKind, kinds[i]) << i;
    EXPECT_NE(dynamic_cast<CBezierText*>(loaded.GetObject(0)), nullptr);
    EXPECT_NE(dynamic_cast<CBezierArrow*>(loaded.GetObject(1)), nullptr);
    EXPECT_NE(dynamic_cast<CTextBlock*>(loaded.GetObject(5)), nullptr);

    CArchive again;
    loaded.SerializeDocument(again);
    EXPECT_EQ(again.GetBuffer(), bytes);
}

TEST(DesignView, ThematicLayerRecordAndConstruction)
{
    CThematicMapLayer layer;
    EXPECT_EQ(layer.m_nKind, MAPLAYER_THEMATIC);
    EXPECT_EQ(layer.m_strName, "Unloaded");
    EXPECT_TRUE(layer.m_bVisible);
    EXPECT_FALSE(layer.m_bActive);
    EXPECT_FALSE(layer.m_bAttached);
    EXPECT_EQ(layer.m_dScaleX, 1.0);
    EXPECT_EQ(layer.m_dwFlags, 0u);
    layer.m_strName = "Theme";
    CArchive out;
    out.WriteObject(&layer);
    const std::vector<uint8_t> bytes = out.GetBuffer();
    CArchive in(bytes.data(), bytes.size());
    auto back = ReadOwnedObject<CThematicMapLayer>(in, RUNTIME_CLASS(CMapLayer));
    ASSERT_TRUE(back);
    EXPECT_EQ(in.Remaining(), 0u);
    EXPECT_EQ(back->m_strName, "Theme");
    CArchive again;
    again.WriteObject(back.get());
    EXPECT_EQ(again.GetBuffer(), bytes);
}

TEST(DesignView, DestroyingTheLayerDeletesOnlyTheUsersObjects)
{
    DesignRig rig;
    rig.Create(ID_NEW_SITE, {{40, 40}});
    rig.Region(POINT{200, 100});
    rig.Engine().AddSiteLayer();
    ASSERT_NE(rig.Engine().AddSiteFromDefinition(FormatClockSiteDefinition(0.0, 0.0, "Null Island", 1)), nullptr);
    ASSERT_EQ(rig.Engine().GetObjectCount(), 3);
    int at = 0;
    ASSERT_NE(rig.Engine().FindLayer(MAPLAYER_THEMATIC, &at), nullptr);
    rig.Engine().m_Layers.erase(rig.Engine().m_Layers.begin() + at);
    ASSERT_EQ(rig.Engine().GetObjectCount(), 1);
    EXPECT_TRUE(rig.Engine().GetObject(0)->m_dwFlags & GOF_DEFINITION);
}


namespace {

// What the window shows, against what a full paint of the same view shows.
int DifferencesFromFullPaint(DesignViewHost& host)
{
    const QImage shown = host.Shown();
    host.Repaint();
    const QImage full = host.Shown();
    const RECT all{0, 0, full.width(), full.height()};
    return Differences(shown, full, all);
}

}  // namespace

TEST(DesignView, WhatTheWindowShowsAfterEachEditIsWhatAFullPaintShows)
{
    // Every kind under the graticule's lines and numbers, which a repaint
    // of the objects alone would wipe where they change.
    struct Case {
        const char* name;
        UINT command;
        std::vector<POINT> clicks;
        std::function<void(CGraphicObject*)> edit;  // as a property sheet's OK does
        bool moves;  // a drag moves it (sites stay where they were placed)
    };
    const Case cases[] = {
        {"curved text", ID_NEW_CURVED_TEXT, kCurveClicks,
         [](CGraphicObject* o) { o->m_strText = "Danube Delta"; }, true},
        {"curved arrow", ID_NEW_CURVED_ARROW, kCurveClicks,
         [](CGraphicObject* o) {
             auto* arrow = static_cast<CBezierArrow*>(o);
             arrow->m_crStart = RGB(255, 0, 0);
             arrow->m_nBorderWidth = 3;
         },
         true},
        {"region", ID_NEW_REGION, {{180, 90}},
         [](CGraphicObject* o) { static_cast<CRegionObject*>(o)->m_crFill = RGB(200, 40, 40); }, true},
        {"text block", ID_NEW_TEXT_BLOCK, {{250, 90}},
         [](CGraphicObject* o) {
             static_cast<CTextBlock*>(o)->m_strDisplayText = "A longer text in the box, over two lines";
         },
         true},
        {"site", ID_NEW_SITE, {{180, 90}}, [](CGraphicObject* o) { o->m_strText = "A much longer name"; }, false},
        {"symbol", ID_NEW_SYMBOL, {{180, 90}},
         [](CGraphicObject* o) { static_cast<CSiteObject*>(o)->m_crGlyphFill = RGB(0, 200, 0); }, false},
    };
    // Also inside the border, whose scales and corners lie over the map.
    DesignViewLayout gridded;
    gridded.grid = true;
    DesignViewLayout bordered = gridded;
    bordered.border = true;
    bordered.width = 420;
    bordered.height = 240;
    for (const DesignViewLayout& layout : {gridded, bordered})
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SCOPED_TRACE(layout.border ? "bordered" : "unbordered");
        DesignRig rig(layout);
        const QImage start = rig.host.Shown();
        CGraphicObject* o = rig.Create(c.command, c.clicks);
        ASSERT_NE(o, nullptr);
        rig.host.Repaint();

        const POINT at = HitPointOf(rig, o);
        rig.host.Click(at);
        ASSERT_TRUE(o->m_dwFlags & GOF_SELECTED);
        EXPECT_EQ(DifferencesFromFullPaint(rig.host), 0) << "select";

        const RECT before = o->m_rcBounds;
        rig.host.Drag(at, POINT{at.x + 23, at.y + 17}, 5);
        ASSERT_EQ(EqualRect(before, o->m_rcBounds), !c.moves);
        EXPECT_EQ(DifferencesFromFullPaint(rig.host), 0) << "move";

        c.edit(o);
        RedrawEditedObject(*o);
        EXPECT_EQ(DifferencesFromFullPaint(rig.host), 0) << "edit";

        rig.host.Key(Qt::Key_Delete);
        ASSERT_EQ(rig.Engine().GetObjectCount(), 0);
        const QImage shown = rig.host.Shown();
        EXPECT_EQ(Differences(shown, start, RECT{0, 0, shown.width(), shown.height()}), 0) << "delete";
    }
}

TEST(DesignView, ADraggedCurvedTextShowsAtItsNewPlaceThroughLaterPartialPaints)
{
    DesignRig rig;
    ASSERT_NE(rig.Region(POINT{300, 60}), nullptr);
    CGraphicObject* text = rig.Create(ID_NEW_CURVED_TEXT, kCurveClicks);
    ASSERT_NE(rig.Create(ID_NEW_CURVED_ARROW, {{60, 160}, {100, 140}, {160, 140}, {200, 160}}), nullptr);
    ASSERT_NE(rig.Create(ID_NEW_TEXT_BLOCK, {{320, 150}}), nullptr);
    ASSERT_NE(text, nullptr);
    rig.host.Repaint();
    const POINT at = HitPointOf(rig, text);
    const RECT old = text->m_rcBounds;
    rig.host.Drag(at, POINT{at.x, at.y + 60}, 6);
    ASSERT_EQ(text->m_rcBounds.top, old.top + 60);
    const QImage shown = rig.host.Shown();
    // The window system asks again for part of what the window shows
    // (another window passed over it, say): the old place stays empty.
    rig.host.Map()->InvalidateRect(&old);
    const QImage exposed = rig.host.Shown();
    rig.host.Repaint();
    const QImage full = rig.host.Shown();
    const RECT all{0, 0, full.width(), full.height()};
    EXPECT_EQ(Differences(shown, full, all), 0);
    EXPECT_EQ(Differences(exposed, full, all), 0);
}

TEST(DesignView, ACurvedTextTooLongForItsCurveCanBeStretchedUntilItShowsOrDeleted)
{
    DesignRig rig;
    rig.prompt.ui.textAttributes = [](CBezierText::Attributes& a) {
        a.text = "Mouths of the Danube";
        a.colour = RGB(255, 255, 0);
        return true;
    };
    const std::vector<POINT> shortCurve{{150, 90}, {160, 80}, {170, 80}, {180, 90}};
    auto* text = static_cast<CBezierText*>(rig.Create(ID_NEW_CURVED_TEXT, shortCurve));
    auto* other = static_cast<CBezierText*>(rig.Create(ID_NEW_CURVED_TEXT, {{150, 150}, {160, 140}, {170, 140}, {180, 150}}));
    ASSERT_NE(text, nullptr);
    ASSERT_NE(other, nullptr);
    rig.host.Repaint();
    // Hidden, with no letters, but its bounds hold its control points and
    // the design view hands it the presses on them.
    EXPECT_FALSE(text->m_dwFlags & GOF_SHOWN);
    EXPECT_TRUE(text->m_GlyphQuads.empty());
    for (const POINT& p : shortCurve) {
        EXPECT_TRUE(PtInRect(text->m_rcBounds, p));
        ASSERT_TRUE(rig.host.Theme()->HitTest(p.x, p.y));
        EXPECT_EQ(rig.host.Theme()->HitObject(), text);
    }
    EXPECT_FALSE(rig.host.Theme()->HitTest(165, 120));

    // The end dragged far out: the text fits and shows again.
    rig.host.Drag(shortCurve[3], POINT{350, 90}, 5);
    EXPECT_TRUE(text->m_dwFlags & GOF_SHOWN);
    EXPECT_GE(text->m_nPointSize, text->m_nMinSize);
    EXPECT_FALSE(text->m_GlyphQuads.empty());
    EXPECT_EQ(DifferencesFromFullPaint(rig.host), 0);
    int lit = 0;
    const QImage shown = rig.host.Shown();
    for (int y = text->m_rcBounds.top; y < text->m_rcBounds.bottom; ++y)
        for (int x = text->m_rcBounds.left; x < text->m_rcBounds.right; ++x)
            lit += (shown.pixel(x, y) & 0xFFFFFFu) == 0xFFFF00u;
    EXPECT_GT(lit, 20);

    // The one still hidden is deleted from its popup.
    EXPECT_FALSE(other->m_dwFlags & GOF_SHOWN);
    EXPECT_EQ(rig.host.RightClickChoosing(POINT{150, 150}, ID_OBJECT_DELETE), ID_OBJECT_DELETE);
    ASSERT_EQ(rig.Engine().GetObjectCount(), 1);
    EXPECT_EQ(rig.Engine().GetObject(0), text);
}
