/*
 * Keeps the engine's popups as constant tables and builds a menu from one on request.
 * LoadEngineMenu picks the table by index and gives the caller a menu of its own, which can be
 * changed without touching the table. TrackMapMenu then shows it and returns the chosen command. A
 * table is one flat list of rows, in which MF_POPUP opens a sub-menu and MF_END closes it.
 */
#include "mapengine/objects/MapEngineMenu.h"

#include <iterator>

#include "platform/ui/wnd/wnd.h"

namespace {

// These macros expand to bare rows without a trailing comma, so tables can mix them with rows of
// their own; a change here reaches each table that uses them.
#define CV_BACK_FORWARD {MF_STRING, ID_BACK, "&Back"}, {MF_STRING, ID_FORWARD, "&Forward"}
#define CV_ZOOM {MF_STRING, ID_ZOOM_IN, "Zoom &In"}, {MF_STRING, ID_ZOOM_OUT, "Zoom &Out"}
#define CV_SCALE_ITEMS                                                                                   \
    {MF_STRING, ID_SCALES, "&Scales"}, {MF_STRING, ID_GRID, "&Grid"},                                    \
        {MF_STRING, ID_HEMISPHERE_LETTERS, "&Hemisphere Letters"}, {MF_STRING, ID_TIME_ZONES, "Time &Zones"}, \
        {MF_STRING, ID_GRID_PROPERTIES, "&Properties"}

const MenuEntry kSimpleView[] = {CV_BACK_FORWARD, CV_ZOOM};

// The 27 rows make 8 top-level entries, since those from MF_POPUP to MF_END fold into one. The
// three Properties items have separate ids, for grid, layer and projection.
const MenuEntry kView[] = {
    CV_BACK_FORWARD,
    {MF_POPUP, 0, "&Grid / Scales"},
    CV_SCALE_ITEMS,
    {MF_END},
    {MF_POPUP, 0, "Active &Layer"},
    {MF_STRING, ID_LAYER_DELETE, "&Delete"},
    {MF_STRING, ID_LAYER_PROPERTIES, "&Properties"},
    {MF_END},
    {MF_POPUP, 0, "&Thematic"},
    {MF_STRING, ID_DESIGN_VIEW, "&Design View"},
    {MF_STRING, ID_NEW_CURVED_ARROW, "Curved &Arrow"},
    {MF_STRING, ID_NEW_CURVED_TEXT, "Curved &Text"},
    {MF_STRING, ID_NEW_TEXT_BLOCK, "Text &Block"},
    {MF_STRING, ID_NEW_SYMBOL, "&Symbol"},
    {MF_STRING, ID_NEW_REGION, "&Region"},
    {MF_STRING, ID_NEW_SITE, "&Site"},
    {MF_STRING, ID_SHOW_SITE, "Sho&w Site"},
    {MF_STRING, ID_AUTO_SITE_PLOTTING, "A&uto Site Plotting"},
    {MF_END},
    CV_ZOOM,
    {MF_STRING, ID_PROJECTION_PROPERTIES, "&Properties..."},
};

const MenuEntry kAddSite[] = {
    {MF_STRING, ID_NEW_CITY, "New &City..."},
    {MF_STRING, ID_NEW_GEOLABEL, "New &Geopolitical Label..."},
};

const MenuEntry kMapScale[] = {CV_SCALE_ITEMS};

// CObjectMenu::Popup copies this table and drops sub-menus, so it has to stay flat.
const MenuEntry kObjectDesign[] = {
    {MF_STRING, ID_OBJECT_DELETE, "&Delete"},
    {MF_STRING, ID_OBJECT_PROPERTIES, "P&roperties"},
    {MF_STRING, ID_OBJECT_ADDFEATURE, "&Add Feature"},
};

// Shares command ids with the Thematic sub-menu of kView under other captions: ID_NEW_REGION is
// Region there and New Polygon here. Tell commands apart by id, not by text.
const MenuEntry kTheme[] = {
    {MF_STRING, ID_DESIGN_VIEW, "&New Thematic Layer"},
    {MF_STRING, ID_NEW_CURVED_ARROW, "New Curved &Arrow"},
    {MF_STRING, ID_NEW_CURVED_TEXT, "New Curved &Text"},
    {MF_STRING, ID_NEW_TEXT_BLOCK, "New Text &Block"},
    {MF_STRING, ID_NEW_SYMBOL, "New &Symbol"},
    {MF_STRING, ID_NEW_SITE, "New &Point"},
    {MF_STRING, ID_NEW_LINE, "New &Line"},
    {MF_STRING, ID_NEW_ARC, "New Ar&c"},
    {MF_STRING, ID_NEW_REGION, "New P&olygon"},
    {MF_STRING, ID_NEW_ELLIPSE, "New &Ellipse"},
    {MF_STRING, ID_NEW_RECTANGLE, "New &Rectangle"},
    {MF_STRING, ID_SHOW_SITE, "Sho&w Site"},
};

// Fifteen entries: the region object removes items and separators by
// position when it fills the popup, so this layout is fixed.
const MenuEntry kRegionObject[] = {
    {MF_STRING, ID_REGION_INSERT_POINT, "&Insert Point"},
    {MF_STRING, ID_REGION_DELETE_POINT, "Delete &Point"},
    {MF_SEPARATOR},
    {MF_STRING, ID_REGION_ADD_SEGMENT, "&Add Segment"},
    {MF_STRING, ID_REGION_DELETE_SEGMENT, "Delete S&egment"},
    {MF_STRING, ID_OBJECT_DELETE, "Delete Re&gion"},
    {MF_SEPARATOR},
    {MF_STRING, ID_REGION_TO_LINE, "To &Line"},
    {MF_STRING, ID_REGION_TO_CURVE, "To &Curve"},
    {MF_SEPARATOR},
    {MF_STRING, ID_REGION_CUSP, "C&usp"},
    {MF_STRING, ID_REGION_SMOOTH, "&Smooth"},
    {MF_STRING, ID_REGION_SYMMETRICAL, "S&ymmetrical"},
    {MF_SEPARATOR},
    {MF_STRING, ID_OBJECT_PROPERTIES, "&Properties"},
};

const MenuEntry kObject[] = {{MF_STRING, ID_DUMMY_ITEM, "Dummy Item"}};

const MenuEntry kSimple2View[] = {
    {MF_POPUP, 0, "&Grid / Scales"},
    CV_SCALE_ITEMS,
    {MF_END},
    CV_ZOOM,
    {MF_STRING, ID_PROJECTION_PROPERTIES, "&Properties..."},
};

#undef CV_BACK_FORWARD
#undef CV_ZOOM
#undef CV_SCALE_ITEMS

struct EnginePopup {
    const char* name;
    const MenuEntry* rows;
    size_t count;
};

// std::size accepts arrays but not pointers, so the count follows the table's rows and a pointer
// fails to compile.
#define CV_POPUP(name, table) {name, table, std::size(table)}
// The position is the index, so the order must match MapEngineMenuIndex: MENU_THEME, 5, takes the
// sixth entry. The compiler does not notice two entries swapped.
const EnginePopup kPopups[MENU_ENGINE_COUNT] = {
    CV_POPUP("_SIMPLE_VIEW_", kSimpleView),     CV_POPUP("_VIEW_", kView),
    CV_POPUP("_ADDSITE_", kAddSite),            CV_POPUP("_MAPSCALE_", kMapScale),
    CV_POPUP("_GOBJECTDESIGN_", kObjectDesign), CV_POPUP("_THEME_", kTheme),
    CV_POPUP("_REGIONOBJECT_", kRegionObject),  CV_POPUP("_GOBJECT_", kObject),
    CV_POPUP("_SIMPLE2_VIEW_", kSimple2View),
};
#undef CV_POPUP

}  // namespace

CMapMenu LoadEngineMenu(int index)
{
    if (index < 0 || index >= MENU_ENGINE_COUNT)
        return CMapMenu();
    const EnginePopup& popup = kPopups[index];
    return CMenu::FromTable(popup.rows, popup.count, popup.name);
}

// This is CMenu's own hook, so replacing it also affects plain menus tracked elsewhere;
// CObjectMenu and CLinkMenu have separate ones.
MapMenuTracker& MapMenuTrackerHook() { return CMenu::TrackerHook(); }

UINT TrackMapMenu(const CMapMenu& menu, POINT screen, CWnd* owner) { return menu.Track(screen, owner); }
