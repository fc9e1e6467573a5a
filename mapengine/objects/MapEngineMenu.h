// The engine's popup menus (resource 133) on the program's one menu model,
// and the engine's command ids. A popup becomes a widget only while it is
// tracked; tests read the model and replace the tracker.
#pragma once

#include <functional>

#include "mapengine/objects/ObjectMenu.h"
#include "platform/base/wintypes.h"
#include "platform/ui/menu.h"

class CWnd;

// Commands of the engine's menus.
enum MapEngineCommand : UINT {
    ID_QT_SUBDIVIDE = 32776,
    ID_QT_MERGE = 32777,
    ID_LAYER_PROPERTIES = 32774,
    ID_LAYER_DELETE = 32775,
    ID_POLYGON_INDEX = 32786,
    ID_ZOOM_IN = 32806,
    ID_ZOOM_OUT = 32807,
    ID_NEW_CITY = 32819,
    ID_NEW_GEOLABEL = 32820,
    ID_GRID = 32840,
    ID_HEMISPHERE_LETTERS = 32841,
    ID_TIME_ZONES = 32842,
    ID_REFRESH_SELECTED = 32859,
    ID_DESIGN_VIEW = 40002,
    ID_NEW_CURVED_ARROW = 40003,
    ID_NEW_CURVED_TEXT = 40004,
    ID_NEW_SYMBOL = 40005,
    ID_NEW_SITE = 40006,
    ID_NEW_REGION = 40007,
    ID_NEW_TEXT_BLOCK = 40008,
    ID_NEW_LINE = 40009,
    ID_NEW_ARC = 40010,
    ID_NEW_ELLIPSE = 40011,
    ID_NEW_RECTANGLE = 40012,
    ID_SCALES = 40013,
    ID_REGION_INSERT_POINT = 40015,
    ID_REGION_TO_LINE = 40019,
    ID_REGION_TO_CURVE = 40020,
    ID_REGION_CUSP = 40021,
    ID_REGION_SMOOTH = 40022,
    ID_REGION_SYMMETRICAL = 40023,
    ID_REGION_DELETE_POINT = 40024,
    ID_REGION_DELETE_SEGMENT = 40025,
    ID_REGION_ADD_SEGMENT = 40028,
    ID_SHOW_SITE = 40029,
    ID_AUTO_SITE_PLOTTING = 40030,
    ID_DUMMY_ITEM = 40035,
    ID_GRID_PROPERTIES = 40036,
    ID_PROJECTION_PROPERTIES = 40038,
    ID_BACK = 40040,
    ID_FORWARD = 40041,
};
// ID_OBJECT_DELETE (40014), ID_OBJECT_PROPERTIES (32861) and
// ID_OBJECT_ADDFEATURE (40039) come with the object menus.

// Sub-menus of menu 133 by index.
enum MapEngineMenuIndex : int {
    MENU_SIMPLE_VIEW = 0,
    MENU_VIEW = 1,
    MENU_ADDSITE = 2,
    MENU_MAPSCALE = 3,
    MENU_GOBJECTDESIGN = 4,
    MENU_THEME = 5,
    MENU_REGIONOBJECT = 6,
    MENU_GOBJECT = 7,
    MENU_SIMPLE2_VIEW = 8,
    MENU_ENGINE_COUNT = 9,
};

using CMapMenu = CMenu;

// A fresh copy of sub-menu index of menu 133; an empty menu for an index
// out of range.
CMapMenu LoadEngineMenu(int index);

// Shows the popup at a screen point and gives the chosen command, 0 for
// none. Tests replace the tracker (the one of the menu model); the default
// runs a QMenu.
using MapMenuTracker = CMenu::Tracker;
MapMenuTracker& MapMenuTrackerHook();
UINT TrackMapMenu(const CMapMenu& menu, POINT screen, CWnd* owner);
