// The engine's commands: the menus as models with their ticks and greyed
// items, layers offered each command first, the view and scale commands,
// Back and Forward through the history, Design View and the site layer,
// the layer stack, progress notices and the polygon index's file name.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mapengine/layers/MapScaleLayer.h"
#include "mapengine/layers/SiteLayer.h"
#include "platform/ui/wnd/keys.h"
#include "tests/mapengine/EngineInputRig.h"

using Log = std::vector<std::string>;
using Ids = std::vector<UINT>;

// The test loads a menu per table row and compares its command ids as one flat, ordered list, so a
// moved, lost or doubled entry fails the row. Several ids appear in more than one menu, for
// example 40013 in the view, map scale and second simple menus, so changing a shared command
// touches several rows.
TEST(EngineMenu, Menu133HoldsItsNinePopupsInOrder)
{
    struct Case {
        int index;
        const char* name;
        Ids ids;
    };
    const std::vector<Case> cases = {
        {MENU_SIMPLE_VIEW, "_SIMPLE_VIEW_", {40040, 40041, 32806, 32807}},
        {MENU_VIEW, "_VIEW_",
         {40040, 40041, 40013, 32840, 32841, 32842, 40036, 32775, 32774, 40002, 40003, 40004, 40008, 40005, 40007,
          40006, 40029, 40030, 32806, 32807, 40038}},
        {MENU_ADDSITE, "_ADDSITE_", {32819, 32820}},
        {MENU_MAPSCALE, "_MAPSCALE_", {40013, 32840, 32841, 32842, 40036}},
        {MENU_GOBJECTDESIGN, "_GOBJECTDESIGN_", {40014, 32861, 40039}},
        {MENU_THEME, "_THEME_", {40002, 40003, 40004, 40008, 40005, 40006, 40009, 40010, 40007, 40011, 40012, 40029}},
        {MENU_REGIONOBJECT, "_REGIONOBJECT_",
         {40015, 40024, 40028, 40025, 40014, 40019, 40020, 40021, 40022, 40023, 32861}},
        {MENU_GOBJECT, "_GOBJECT_", {40035}},
        {MENU_SIMPLE2_VIEW, "_SIMPLE2_VIEW_", {40013, 32840, 32841, 32842, 40036, 32806, 32807, 40038}},
    };
    for (const Case& c : cases) {
        const CMapMenu m = LoadEngineMenu(c.index);
        EXPECT_EQ(m.GetName(), c.name);
        EXPECT_EQ(m.CommandIds(), c.ids) << c.name;
    }
    // MENU_ENGINE_COUNT lies one past the last index and -1 one before the first. Both must give a
    // menu with no items, so a caller with a bad index gets something it can still query.
    EXPECT_EQ(LoadEngineMenu(MENU_ENGINE_COUNT).GetMenuItemCount(), 0);
    EXPECT_EQ(LoadEngineMenu(-1).GetMenuItemCount(), 0);

    const CMapMenu view = LoadEngineMenu(MENU_VIEW);
    // There are eight entries here against the 21 ids in the table, because GetMenuItemCount
    // counts the top level alone while CommandIds also walks the submenus.
    ASSERT_EQ(view.GetMenuItemCount(), 8);
    EXPECT_EQ(view.GetItem(2).text, "&Grid / Scales");
    EXPECT_EQ(view.GetItem(3).text, "Active &Layer");
    EXPECT_EQ(view.GetItem(4).text, "&Thematic");
    EXPECT_EQ(view.FindItem(40038)->text, "&Properties...");
    EXPECT_EQ(view.FindItem(40036)->text, "&Properties");
}

TEST(EngineMenu, CommandsOfPartsNotBuiltAreGreyedAndTicksFollowTheState)
{
    InputRig r;
    RecordingLayer* grid = r.Add("grid", MAPLAYER_SCALE, RECT{0, 0, 0, 0});
    // The hemisphere flag is left out on purpose: with two ticks expected on and one off, a menu
    // that ticked all three from a single test of the layer would fail below.
    grid->m_dwFlags = MSF_GRID | MSF_TIMEZONES;
    // These two flags live on the engine, not on the layer. The border shows up as the tick of
    // ID_SCALES and the zoom box as the tick of ID_ZOOM_IN.
    r.engine.m_dwFlags |= MEF_BORDER | MEF_ZOOMBOX;

    const CMapMenu view = r.engine.PrepareMenu(MENU_VIEW);
    // The result of FindItem is dereferenced without a check, so these helpers may be given only
    // ids that the view menu holds. An id taken out of the menu would crash here instead of
    // failing an expectation.
    auto grey = [&](UINT id) { return (view.FindItem(id)->flags & MF_GRAYED) != 0; };
    auto tick = [&](UINT id) { return (view.FindItem(id)->flags & MF_CHECKED) != 0; };
    for (UINT id : {40036u, 40038u, 40029u, 40002u, 40003u, 40004u, 40005u, 40006u, 40007u, 40008u})
        EXPECT_TRUE(grey(id)) << id;
    // Nothing in the history yet.
    EXPECT_TRUE(grey(ID_BACK));
    EXPECT_TRUE(grey(ID_FORWARD));
    for (UINT id : {32806u, 32807u, 40013u, 32840u, 32841u, 32842u, 40030u, 32774u, 32775u})
        EXPECT_FALSE(grey(id)) << id;
    EXPECT_TRUE(tick(ID_SCALES));
    EXPECT_TRUE(tick(ID_GRID));
    EXPECT_FALSE(tick(ID_HEMISPHERE_LETTERS));
    EXPECT_TRUE(tick(ID_TIME_ZONES));
    EXPECT_TRUE(tick(ID_ZOOM_IN));
    EXPECT_FALSE(tick(ID_AUTO_SITE_PLOTTING));

    const CMapMenu design = r.engine.PrepareMenu(MENU_GOBJECTDESIGN);
    // These come from the design menu, so the items are looked up in that menu and not through the
    // helpers above, which are bound to the view menu.
    for (UINT id : {ID_OBJECT_DELETE, ID_OBJECT_PROPERTIES, ID_OBJECT_ADDFEATURE})
        EXPECT_NE(design.FindItem(id)->flags & MF_GRAYED, 0u) << id;
    // The quadtree modes are offered; the polygon-run index only in one.
    for (UINT id : {32776u, 32777u})
        EXPECT_TRUE(r.engine.GetCommandState(id).enabled) << id;
    EXPECT_FALSE(r.engine.GetCommandState(32786u).enabled);
}

TEST(EngineCommands, LayersAreOfferedEachCommandFromTheTopFirst)
{
    InputRig r;
    r.Add("bottom", 1, RECT{0, 0, 0, 0});
    RecordingLayer* middle = r.Add("middle", 2, RECT{0, 0, 0, 0});
    r.Add("top", 3, RECT{0, 0, 0, 0});
    // Middle claims this one command, which makes the order visible: top is asked and declines,
    // middle takes it, and bottom must not appear in the log.
    middle->m_takesCommand = ID_ZOOM_IN;
    // A popup command acts on the place where the menu was opened. The engine hands this stored
    // point to the layers with the command, and middle records it for the check below.
    r.engine.m_ptLastRButtonUp = POINT{7, 8};

    EXPECT_TRUE(r.engine.OnCommand(ID_ZOOM_IN, 0));
    EXPECT_EQ(r.log, (Log{"top:command", "middle:command"}));
    EXPECT_EQ(middle->m_lastPoint.x, 7);
    EXPECT_EQ(middle->m_lastPoint.y, 8);
    // The layer took it: the engine's own handler did not run.
    EXPECT_EQ(r.engine.m_dwFlags & MEF_ZOOMBOX, 0u);

    // Nobody handles New City: every layer saw it, the engine declines.
    r.log.clear();
    // FALSE tells the caller that neither a layer nor the engine wanted the command. Zoom In above
    // returned TRUE although the engine's own handler was skipped.
    EXPECT_FALSE(r.engine.OnCommand(ID_NEW_CITY, 0));
    EXPECT_EQ(r.log, (Log{"top:command", "middle:command", "bottom:command"}));

    // Through the window message the same way.
    r.log.clear();
    LRESULT result = 0;
    // The return value says that the message was handled and the last argument carries the window
    // procedure's result, so the two are checked apart. WM_COMMAND brings the command id in
    // wParam.
    EXPECT_TRUE(r.engine.OnWindowMessage(WM_COMMAND, ID_ZOOM_IN, 0, &result));
    EXPECT_EQ(result, TRUE);
}

TEST(EngineCommands, ScalesGridLettersZonesAndTheGraticuleProperties)
{
    InputRig r;
    // Two graticule layers tell the search directions apart: the flag commands below change the
    // lower one, while the properties command goes to the upper one.
    RecordingLayer* first = r.Add("first", MAPLAYER_SCALE, RECT{0, 0, 0, 0});
    RecordingLayer* second = r.Add("second", MAPLAYER_SCALE, RECT{0, 0, 0, 0});
    struct Case {
        UINT id;
        DWORD flag;
    };
    // Sending a command twice must set the flag and then clear it. Each flag is masked out by
    // itself, and the second layer must stay at 0 throughout, which rules out a loop over all
    // graticule layers.
    for (const Case& c : {Case{ID_GRID, MSF_GRID}, Case{ID_HEMISPHERE_LETTERS, MSF_HEMISPHERE},
                          Case{ID_TIME_ZONES, MSF_TIMEZONES}}) {
        EXPECT_TRUE(r.engine.OnCommand(c.id, 0));
        EXPECT_EQ(first->m_dwFlags & c.flag, c.flag) << c.id;
        EXPECT_TRUE(r.engine.OnCommand(c.id, 0));
        EXPECT_EQ(first->m_dwFlags & c.flag, 0u) << c.id;
        EXPECT_EQ(second->m_dwFlags, 0u) << c.id;
    }
    // The starting state is read and not assumed, so the check holds whether the rig begins with a
    // border or without: one command must change the bit and a second must restore it.
    const DWORD before = r.engine.m_dwFlags & MEF_BORDER;
    r.engine.OnCommand(ID_SCALES, 0);
    EXPECT_NE(r.engine.m_dwFlags & MEF_BORDER, before);
    r.engine.OnCommand(ID_SCALES, 0);
    EXPECT_EQ(r.engine.m_dwFlags & MEF_BORDER, before);

    // The topmost graticule layer shows its properties.
    r.log.clear();
    r.engine.OnCommand(ID_GRID_PROPERTIES, 0);
    // Layers also log being offered the command before the engine handles it, so only the last
    // entry is compared.
    EXPECT_EQ(r.log.back(), "second:properties");
}

TEST(EngineCommands, ZoomInTogglesTheBoxAndZoomOutReadsCtrl)
{
    InputRig r;
    r.engine.OnCommand(ID_ZOOM_IN, 0);
    EXPECT_NE(r.engine.m_dwFlags & MEF_ZOOMBOX, 0u);
    EXPECT_TRUE(r.engine.GetCommandState(ID_ZOOM_IN).checked);
    r.engine.OnCommand(ID_ZOOM_IN, 0);
    EXPECT_EQ(r.engine.m_dwFlags & MEF_ZOOMBOX, 0u);

    // Twenty degrees either side of 0 gives both outcomes a distinct result: with Ctrl held the
    // view jumps to the home extent, without it the spans double about the centre, from 40 to 80
    // degrees, giving -40 to 40.
    r.engine.m_Extent.Set(-20, 20, 20, -20);
    bool ctrl = true;
    // The value -32768 has just the top bit of a SHORT set, which is how a key state reports a key
    // held down. The lambda captures ctrl by reference, so changing the variable later releases
    // the key without installing a new query.
    plat::SetKeyStateQuery([&](int vk) -> SHORT { return vk == VK_CONTROL && ctrl ? SHORT(-32768) : SHORT(0); });
    r.engine.OnCommand(ID_ZOOM_OUT, 0);
    EXPECT_EQ(r.engine.m_Extent, r.engine.m_HomeExtent);
    ctrl = false;
    r.engine.m_Extent.Set(-20, 20, 20, -20);
    r.engine.OnCommand(ID_ZOOM_OUT, 0);
    EXPECT_EQ(r.engine.m_Extent, CGeoRect(-40, 40, 40, -40));
    // The query refers to the local variable ctrl, so it has to be removed before this scope ends;
    // a later key lookup would otherwise read a dead variable.
    plat::SetKeyStateQuery(nullptr);
}

TEST(EngineCommands, BackAndForwardWalkTheViewHistory)
{
    InputRig r;
    // Push is given no extent, so the extent must be set on the engine first. The views differ
    // only in their western edge, which is enough to identify them later.
    auto visit = [&](double x1) {
        r.engine.m_Extent.Set(x1, 40, x1 + 40, 20);
        r.engine.m_Navigator.Push(QImage(), nullptr);
    };
    visit(-100);
    visit(0);
    visit(100);
    ASSERT_EQ(r.engine.m_Navigator.GetCount(), 3);
    EXPECT_TRUE(r.engine.GetCommandState(ID_BACK).enabled);
    EXPECT_FALSE(r.engine.GetCommandState(ID_FORWARD).enabled);

    // The newest entry is the view now on screen, so from -100, 0, 100 the first Back lands on 0
    // and the second on -100.
    r.engine.OnCommand(ID_BACK, 0);
    EXPECT_DOUBLE_EQ(r.engine.m_Extent.x1, 0);
    r.engine.OnCommand(ID_BACK, 0);
    EXPECT_DOUBLE_EQ(r.engine.m_Extent.x1, -100);
    EXPECT_FALSE(r.engine.GetCommandState(ID_BACK).enabled);
    // At the oldest view Back does nothing.
    r.engine.OnCommand(ID_BACK, 0);
    EXPECT_DOUBLE_EQ(r.engine.m_Extent.x1, -100);
    EXPECT_TRUE(r.engine.GetCommandState(ID_FORWARD).enabled);
    r.engine.OnCommand(ID_FORWARD, 0);
    EXPECT_DOUBLE_EQ(r.engine.m_Extent.x1, 0);
    r.engine.OnCommand(ID_FORWARD, 0);
    EXPECT_DOUBLE_EQ(r.engine.m_Extent.x1, 100);
    EXPECT_FALSE(r.engine.GetCommandState(ID_FORWARD).enabled);
}

TEST(EngineCommands, DesignViewSwitchesAThematicLayerOrMakesOneBelowTheGraticule)
{
    {
        InputRig r;
        r.Add("grid", MAPLAYER_SCALE, RECT{0, 0, 0, 0});
        // No thematic layer and nothing to make one: greyed, and nothing happens.
        EXPECT_FALSE(r.engine.GetCommandState(ID_DESIGN_VIEW).enabled);
        // The command is sent even though it is greyed, since a shortcut or a direct call can
        // bypass the menu; the handler itself must leave the mode and the layer count alone.
        r.engine.OnCommand(ID_DESIGN_VIEW, 0);
        EXPECT_FALSE(r.engine.m_bDesignMode);
        EXPECT_EQ(r.engine.GetLayerCount(), 1);
    }
    {
        InputRig r;
        RecordingLayer* theme = r.Add("theme", MAPLAYER_THEMATIC, RECT{0, 0, 0, 0});
        EXPECT_TRUE(r.engine.GetCommandState(ID_DESIGN_VIEW).enabled);
        r.engine.OnCommand(ID_DESIGN_VIEW, 0);
        EXPECT_TRUE(r.engine.m_bDesignMode);
        EXPECT_TRUE(theme->m_bActive);
        EXPECT_TRUE(r.engine.GetCommandState(ID_DESIGN_VIEW).checked);
        r.engine.OnCommand(ID_DESIGN_VIEW, 0);
        EXPECT_FALSE(r.engine.m_bDesignMode);
    }
    {
        InputRig r;
        std::vector<std::string> log;
        // The shade layer starts active so that the test can see it lose that state when the new
        // thematic layer is activated.
        r.Add("shade", MAPLAYER_TIMESHADE, RECT{0, 0, 0, 0})->m_bActive = TRUE;
        r.Add("grid", MAPLAYER_SCALE, RECT{0, 0, 0, 0});
        // The maker is a hook shared through the class, not a member of this engine. It is cleared
        // right after the command, because the first block relies on there being none.
        CMapEngine::ThematicLayerMaker() = [&] {
            return std::make_unique<RecordingLayer>(&log, "Theme", MAPLAYER_THEMATIC, RECT{0, 0, 0, 0});
        };
        r.engine.OnCommand(ID_DESIGN_VIEW, 0);
        CMapEngine::ThematicLayerMaker() = nullptr;
        // The order is now shade at 0, the new layer at 1 and the graticule at 2, so the grid
        // still draws over the theme.
        ASSERT_EQ(r.engine.GetLayerCount(), 3);
        EXPECT_EQ(r.engine.GetLayer(1)->m_nKind, MAPLAYER_THEMATIC);
        EXPECT_TRUE(r.engine.GetLayer(1)->m_bActive);
        EXPECT_FALSE(r.engine.GetLayer(0)->m_bActive);
        EXPECT_TRUE(r.engine.m_bDesignMode);
    }
}

TEST(EngineCommands, AutoSitePlottingAddsTheSiteLayerOnTopThenTogglesIt)
{
    InputRig r;
    r.Add("shade", MAPLAYER_TIMESHADE, RECT{0, 0, 0, 0});
    r.Add("grid", MAPLAYER_SCALE, RECT{0, 0, 0, 0});
    EXPECT_FALSE(r.engine.GetCommandState(ID_AUTO_SITE_PLOTTING).checked);
    r.engine.OnCommand(ID_AUTO_SITE_PLOTTING, 0);
    ASSERT_EQ(r.engine.GetLayerCount(), 3);
    CMapLayer* site = r.engine.GetLayer(2);
    EXPECT_EQ(site->m_nKind, MAPLAYER_SITE);
    EXPECT_TRUE(site->m_bActive);
    EXPECT_FALSE(r.engine.GetLayer(0)->m_bActive);
    // The initial visibility is read, not assumed. What matters is that the tick agrees with it,
    // and that the second command flips it without adding a fourth layer.
    const BOOL visible = site->m_bVisible;
    EXPECT_EQ(r.engine.GetCommandState(ID_AUTO_SITE_PLOTTING).checked, visible != FALSE);
    r.engine.OnCommand(ID_AUTO_SITE_PLOTTING, 0);
    EXPECT_EQ(r.engine.GetLayerCount(), 3);
    EXPECT_NE(site->m_bVisible, visible);
    EXPECT_EQ(r.engine.GetCommandState(ID_AUTO_SITE_PLOTTING).checked, site->m_bVisible != FALSE);
    // A capture-free Properties does nothing.
    r.engine.m_nCaptureLayer = -1;
    // TRUE even with no captured layer: the command counts as handled though there is nothing to
    // show.
    EXPECT_TRUE(r.engine.OnCommand(ID_OBJECT_PROPERTIES, 0));
}

TEST(EngineLayers, FindSetActiveAndTheTopmostOfAKind)
{
    InputRig r;
    r.Add("a", 10, RECT{0, 0, 0, 0});
    r.Add("b", 6, RECT{0, 0, 0, 0});
    r.Add("c", 10, RECT{0, 0, 0, 0});

    // The start argument works both ways. Searching from 1 passes over the match at 0 and writes
    // back the index found, 2; a failed search leaves it at the layer count, 3.
    int start = 1;
    EXPECT_EQ(r.engine.FindLayer(10, &start), r.engine.GetLayer(2));
    EXPECT_EQ(start, 2);
    start = 3;
    EXPECT_EQ(r.engine.FindLayer(10, &start), nullptr);
    EXPECT_EQ(start, 3);
    start = 0;
    EXPECT_EQ(r.engine.FindLayer(11, &start), nullptr);
    EXPECT_EQ(start, 3);
    EXPECT_EQ(r.engine.FindTopLayer(10), r.engine.GetLayer(2));

    struct Case {
        const char* what;
        int index;
        BOOL active;
        int kind;
        std::vector<BOOL> expected;
    };
    // The kind has priority over the index: row two names index 0 but activates layer 2, the last
    // of kind 10. The index counts when the kind is -1 or absent from the stack, and -1 for both
    // means all layers.
    const std::vector<Case> cases = {
        {"all on", -1, TRUE, -1, {TRUE, TRUE, TRUE}},
        {"the last of a kind", 0, TRUE, 10, {FALSE, FALSE, TRUE}},
        {"a kind nobody has falls back to the index", 1, TRUE, 11, {FALSE, TRUE, FALSE}},
        {"a kind nobody has and a bad index", 7, TRUE, 11, {FALSE, FALSE, FALSE}},
        {"by index", 0, TRUE, -1, {TRUE, FALSE, FALSE}},
        {"a bad index alone", -5, TRUE, -1, {FALSE, FALSE, FALSE}},
    };
    for (const Case& c : cases) {
        // All layers are switched off first, so a row's result does not depend on the row before
        // it.
        r.engine.SetLayerActive(-1, FALSE, -1);
        r.engine.SetLayerActive(c.index, c.active, c.kind);
        std::vector<BOOL> got;
        for (int i = 0; i < r.engine.GetLayerCount(); ++i)
            got.push_back(r.engine.GetLayer(i)->m_bActive);
        EXPECT_EQ(got, c.expected) << c.what;
    }
}

TEST(EngineCommands, ProgressNoticesGoToTheOwner)
{
    InputRig r;
    const char* text = "Drawing";
    r.engine.BeginProgress(text, 3, 70000);
    r.engine.StepProgress(5);
    r.engine.EndProgress();
    ASSERT_EQ(r.owner.Ids(), (Ids{WM_MAPENGINE_PROGRESS_BEGIN, WM_MAPENGINE_PROGRESS_STEP, WM_MAPENGINE_PROGRESS_END}));
    // The two numbers share one wParam, 3 in the high word and the other cut to 16 bits: 70000
    // becomes 4464. Without the mask its overflow would spill into the high word.
    EXPECT_EQ(r.owner.messages[0].wParam, (WPARAM(3) << 16) | (70000 & 0xFFFF));
    // The message carries the caller's pointer itself, so the text must outlive the owner's use of
    // it.
    EXPECT_EQ(r.owner.messages[0].lParam, reinterpret_cast<LPARAM>(text));
    EXPECT_EQ(r.owner.messages[1].wParam, 5u);
    EXPECT_EQ(r.owner.messages[2].wParam, 0u);
}

TEST(EngineCommands, ThePolygonIndexReplacesOnlyTheFileNamesExtension)
{
    struct Case {
        const char* in;
        const char* out;
    };
    // The rows cover a dot in a directory name, which must survive, a name with two dots, of which
    // only the last part goes, and a name with no extension, which gains one.
    for (const Case& c : {Case{"/home/a.b/maps/w.sdf", "/home/a.b/maps/w.lst"},
                          Case{"/data/world.v2.sdf", "/data/world.v2.lst"}, Case{"/data/world", "/data/world.lst"}})
        EXPECT_EQ(CMapEngine::PolygonIndexPath(c.in), c.out) << c.in;
}
