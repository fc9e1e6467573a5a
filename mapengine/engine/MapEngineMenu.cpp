/*
 * Describes the map's popup menus as plain data and turns them into Qt menus only when they are
 * shown. LoadEngineMenu builds a new tree of items for a menu index, and items in it can then be
 * ticked or greyed by command id, at whatever depth they sit. TrackMapMenu passes the finished
 * tree to a replaceable tracker; the default one fills a QMenu, waits for the user and returns the
 * chosen id, or 0 for none. Separators and popup headings carry no command, so searches pass over
 * them.
 */
#include "mapengine/engine/MapEngineMenu.h"

#include <QAction>
#include <QMenu>

#include "platform/ui/wnd/wnd.h"

void CMapMenu::AppendMenu(UINT flags, UINT id, const std::string& text)
{
    Item item;
    item.id = id;
    item.flags = flags;
    item.text = text;
    m_Items.push_back(std::move(item));
}

// Returns the new submenu for the caller to fill. The item holds it through a shared pointer, so
// the reference stays good when later appends make m_Items reallocate: only the pointer moves, not
// the submenu.
CMapMenu& CMapMenu::AppendPopup(const std::string& text)
{
    Item item;
    item.flags = MF_POPUP;
    item.text = text;
    item.popup = std::make_shared<CMapMenu>(text);
    // Copied, not moved: the return below still needs item.popup, which a move would leave null.
    m_Items.push_back(item);
    return *item.popup;
}

// The cast lets both versions share one search. Find changes nothing, and the result is const
// again.
const CMapMenu::Item* CMapMenu::FindItem(UINT id) const { return const_cast<CMapMenu*>(this)->Find(id); }

// Searches depth first and returns the first match in menu order, or null. The pointer is good
// only until items are added to or removed from the menu that holds it.
CMapMenu::Item* CMapMenu::Find(UINT id)
{
    for (Item& item : m_Items) {
        if (item.popup) {
            if (Item* inner = item.popup->Find(id))
                return inner;
        } else if (!(item.flags & MF_SEPARATOR) && item.id == id) {
            return &item;
        }
    }
    return nullptr;
}

// Unlike Find, this changes each item with the id, in submenus too. The result tells whether one
// was found, not the earlier state as the Windows function of this name does.
BOOL CMapMenu::CheckMenuItem(UINT id, BOOL check)
{
    BOOL found = FALSE;
    for (Item& item : m_Items) {
        if (item.popup) {
            // The |= calls into each popup even after a match, so a second copy of the command is
            // updated as well.
            found |= item.popup->CheckMenuItem(id, check);
        } else if (!(item.flags & MF_SEPARATOR) && item.id == id) {
            item.flags = check ? (item.flags | MF_CHECKED) : (item.flags & ~MF_CHECKED);
            found = TRUE;
        }
    }
    return found;
}

// Mind the sense: a non-zero argument greys the item and zero enables it.
BOOL CMapMenu::EnableMenuItem(UINT id, BOOL grey)
{
    BOOL found = FALSE;
    for (Item& item : m_Items) {
        if (item.popup) {
            found |= item.popup->EnableMenuItem(id, grey);
        } else if (!(item.flags & MF_SEPARATOR) && item.id == id) {
            item.flags = grey ? (item.flags | MF_GRAYED) : (item.flags & ~MF_GRAYED);
            found = TRUE;
        }
    }
    return found;
}

// Lists the commands in the order shown, each submenu's in place of its heading. An id used twice
// appears twice.
std::vector<UINT> CMapMenu::CommandIds() const
{
    std::vector<UINT> ids;
    for (const Item& item : m_Items) {
        if (item.popup) {
            const std::vector<UINT> inner = item.popup->CommandIds();
            ids.insert(ids.end(), inner.begin(), inner.end());
        } else if (!(item.flags & MF_SEPARATOR)) {
            ids.push_back(item.id);
        }
    }
    return ids;
}

namespace {

void AddBackForward(CMapMenu& m)
{
    m.AppendMenu(MF_STRING, ID_BACK, "&Back");
    m.AppendMenu(MF_STRING, ID_FORWARD, "&Forward");
}

void AddZoom(CMapMenu& m)
{
    m.AppendMenu(MF_STRING, ID_ZOOM_IN, "Zoom &In");
    m.AppendMenu(MF_STRING, ID_ZOOM_OUT, "Zoom &Out");
}

// Shared by the scale menu and the grid submenus of two view menus, so a change here shows in all
// three.
void AddScaleItems(CMapMenu& m)
{
    m.AppendMenu(MF_STRING, ID_SCALES, "&Scales");
    m.AppendMenu(MF_STRING, ID_GRID, "&Grid");
    m.AppendMenu(MF_STRING, ID_HEMISPHERE_LETTERS, "&Hemisphere Letters");
    m.AppendMenu(MF_STRING, ID_TIME_ZONES, "Time &Zones");
    m.AppendMenu(MF_STRING, ID_GRID_PROPERTIES, "&Properties");
}

}  // namespace

// Builds a new menu on each call, so ticks and greying set on one do not carry over to the next.
// An index not listed gives an empty menu.
CMapMenu LoadEngineMenu(int index)
{
    switch (index) {
    case MENU_SIMPLE_VIEW: {
        CMapMenu m("_SIMPLE_VIEW_");
        AddBackForward(m);
        AddZoom(m);
        return m;
    }
    case MENU_VIEW: {
        CMapMenu m("_VIEW_");
        AddBackForward(m);
        AddScaleItems(m.AppendPopup("&Grid / Scales"));
        CMapMenu& layer = m.AppendPopup("Active &Layer");
        layer.AppendMenu(MF_STRING, ID_LAYER_DELETE, "&Delete");
        layer.AppendMenu(MF_STRING, ID_LAYER_PROPERTIES, "&Properties");
        CMapMenu& theme = m.AppendPopup("&Thematic");
        theme.AppendMenu(MF_STRING, ID_DESIGN_VIEW, "&Design View");
        theme.AppendMenu(MF_STRING, ID_NEW_CURVED_ARROW, "Curved &Arrow");
        theme.AppendMenu(MF_STRING, ID_NEW_CURVED_TEXT, "Curved &Text");
        theme.AppendMenu(MF_STRING, ID_NEW_TEXT_BLOCK, "Text &Block");
        theme.AppendMenu(MF_STRING, ID_NEW_SYMBOL, "&Symbol");
        theme.AppendMenu(MF_STRING, ID_NEW_REGION, "&Region");
        theme.AppendMenu(MF_STRING, ID_NEW_SITE, "&Site");
        theme.AppendMenu(MF_STRING, ID_SHOW_SITE, "Sho&w Site");
        theme.AppendMenu(MF_STRING, ID_AUTO_SITE_PLOTTING, "A&uto Site Plotting");
        AddZoom(m);
        m.AppendMenu(MF_STRING, ID_PROJECTION_PROPERTIES, "&Properties...");
        return m;
    }
    case MENU_ADDSITE: {
        CMapMenu m("_ADDSITE_");
        m.AppendMenu(MF_STRING, ID_NEW_CITY, "New &City...");
        m.AppendMenu(MF_STRING, ID_NEW_GEOLABEL, "New &Geopolitical Label...");
        return m;
    }
    case MENU_MAPSCALE: {
        CMapMenu m("_MAPSCALE_");
        AddScaleItems(m);
        return m;
    }
    case MENU_GOBJECTDESIGN: {
        CMapMenu m("_GOBJECTDESIGN_");
        m.AppendMenu(MF_STRING, ID_OBJECT_DELETE, "&Delete");
        m.AppendMenu(MF_STRING, ID_OBJECT_PROPERTIES, "P&roperties");
        m.AppendMenu(MF_STRING, ID_OBJECT_ADDFEATURE, "&Add Feature");
        return m;
    }
    case MENU_THEME: {
        CMapMenu m("_THEME_");
        m.AppendMenu(MF_STRING, ID_DESIGN_VIEW, "&New Thematic Layer");
        m.AppendMenu(MF_STRING, ID_NEW_CURVED_ARROW, "New Curved &Arrow");
        m.AppendMenu(MF_STRING, ID_NEW_CURVED_TEXT, "New Curved &Text");
        m.AppendMenu(MF_STRING, ID_NEW_TEXT_BLOCK, "New Text &Block");
        m.AppendMenu(MF_STRING, ID_NEW_SYMBOL, "New &Symbol");
        m.AppendMenu(MF_STRING, ID_NEW_SITE, "New &Point");
        m.AppendMenu(MF_STRING, ID_NEW_LINE, "New &Line");
        m.AppendMenu(MF_STRING, ID_NEW_ARC, "New Ar&c");
        m.AppendMenu(MF_STRING, ID_NEW_REGION, "New P&olygon");
        m.AppendMenu(MF_STRING, ID_NEW_ELLIPSE, "New &Ellipse");
        m.AppendMenu(MF_STRING, ID_NEW_RECTANGLE, "New &Rectangle");
        m.AppendMenu(MF_STRING, ID_SHOW_SITE, "Sho&w Site");
        return m;
    }
    case MENU_REGIONOBJECT: {
        // Fifteen entries: the region object removes items and separators
        // by position when it fills the popup, so this layout is fixed.
        CMapMenu m("_REGIONOBJECT_");
        m.AppendMenu(MF_STRING, ID_REGION_INSERT_POINT, "&Insert Point");
        m.AppendMenu(MF_STRING, ID_REGION_DELETE_POINT, "Delete &Point");
        // Separators take up positions too: counted from 0 they stand at 2, 6, 9 and 13, with
        // Properties last at 14.
        m.AppendSeparator();
        m.AppendMenu(MF_STRING, ID_REGION_ADD_SEGMENT, "&Add Segment");
        m.AppendMenu(MF_STRING, ID_REGION_DELETE_SEGMENT, "Delete S&egment");
        m.AppendMenu(MF_STRING, ID_OBJECT_DELETE, "Delete Re&gion");
        m.AppendSeparator();
        m.AppendMenu(MF_STRING, ID_REGION_TO_LINE, "To &Line");
        m.AppendMenu(MF_STRING, ID_REGION_TO_CURVE, "To &Curve");
        m.AppendSeparator();
        m.AppendMenu(MF_STRING, ID_REGION_CUSP, "C&usp");
        m.AppendMenu(MF_STRING, ID_REGION_SMOOTH, "&Smooth");
        m.AppendMenu(MF_STRING, ID_REGION_SYMMETRICAL, "S&ymmetrical");
        m.AppendSeparator();
        m.AppendMenu(MF_STRING, ID_OBJECT_PROPERTIES, "&Properties");
        return m;
    }
    case MENU_GOBJECT: {
        CMapMenu m("_GOBJECT_");
        m.AppendMenu(MF_STRING, ID_DUMMY_ITEM, "Dummy Item");
        return m;
    }
    case MENU_SIMPLE2_VIEW: {
        CMapMenu m("_SIMPLE2_VIEW_");
        AddScaleItems(m.AppendPopup("&Grid / Scales"));
        AddZoom(m);
        m.AppendMenu(MF_STRING, ID_PROJECTION_PROPERTIES, "&Properties...");
        return m;
    }
    default:
        return CMapMenu();
    }
}

namespace {

// Copies the model into a Qt menu, calling itself for submenus. A submenu made by addMenu belongs
// to its parent menu and is deleted with it.
void FillQMenu(QMenu* menu, const CMapMenu& model)
{
    for (int i = 0; i < model.GetMenuItemCount(); ++i) {
        const CMapMenu::Item& item = model.GetItem(i);
        if (item.flags & MF_SEPARATOR) {
            menu->addSeparator();
        } else if (item.popup) {
            FillQMenu(menu->addMenu(QString::fromStdString(item.text)), *item.popup);
        } else {
            QAction* action = menu->addAction(QString::fromStdString(item.text));
            // The command id travels with the action, so RunQMenu can read it back from whichever
            // action was chosen, in a submenu or not.
            action->setData(item.id);
            action->setEnabled(!(item.flags & MF_GRAYED));
            // Must come before setChecked, which has no effect on an action that is not checkable.
            // Unticked items stay plain and do not show an empty box.
            action->setCheckable((item.flags & MF_CHECKED) != 0);
            action->setChecked((item.flags & MF_CHECKED) != 0);
        }
    }
}

// exec runs its own event loop until the menu closes and gives null if nothing was picked. The id
// is read while popup still exists, as the action is destroyed with it. An item with id 0 could
// not be told from no choice.
UINT RunQMenu(const CMapMenu& model, POINT screen, CWnd* owner)
{
    QMenu popup(owner);
    FillQMenu(&popup, model);
    QAction* chosen = popup.exec(QPoint(screen.x, screen.y));
    return chosen ? chosen->data().toUInt() : 0;
}

}  // namespace

// Returns a reference to the one tracker the program shares, so assigning to it replaces how menus
// are shown, for instance by a function that answers without a screen.
MapMenuTracker& MapMenuTrackerHook()
{
    static MapMenuTracker tracker = RunQMenu;
    return tracker;
}

UINT TrackMapMenu(const CMapMenu& menu, POINT screen, CWnd* owner)
{
    // An emptied hook shows nothing and counts as no choice.
    return MapMenuTrackerHook() ? MapMenuTrackerHook()(menu, screen, owner) : 0;
}
