// The engine's commands: offered to the layers first, then the view, scale,
// layer and history commands of its own; menu states; the layer stack's
// activation; progress notices to the owner.
#include <algorithm>

#include "mapengine/MapUiFactory.h"
#include "mapengine/engine/FeatureSelectorSheet.h"
#include "mapengine/engine/MapEngine.h"
#include "mapengine/objects/MapEngineMenu.h"
#include "mapengine/engine/ProjectionPropertySheet.h"
#include "mapengine/layers/GridScalePropertySheet.h"
#include "mapengine/layers/MapScaleLayer.h"
#include "mapengine/layers/SiteLayer.h"
#include "mapengine/layers/ThematicLayer.h"
#include "mapengine/objects/GraphicObject.h"
#include "mapengine/objects/ObjectPropertySheet.h"
#include "platform/base/paths.h"
#include "platform/base/winmath.h"
#include "platform/ui/messages.h"
#include "platform/ui/wnd/keys.h"

namespace {

// Commands whose work lies in parts of the map editor that the program does
// not have yet: they stay in the menus, greyed.
bool IsUnbuilt(UINT id)
{
    // None of these ids has a case in OnCommand either, so one that arrives without the menu is
    // offered to the layers and otherwise comes back FALSE.
    switch (id) {
    case ID_NEW_LINE:                // shapes the thematic layer cannot make
    case ID_NEW_ARC:
    case ID_NEW_ELLIPSE:
    case ID_NEW_RECTANGLE:
        return true;
    default:
        return false;
    }
}

}  // namespace

// One factory serves every engine in the process. It is built on the first call and handed out by
// reference, so a caller installs a maker by assigning to the result. Until then the std::function
// is empty and tests false, which GetCommandState and OnCommand check before they rely on it.
CMapEngine::LayerFactory& CMapEngine::ThematicLayerMaker()
{
    static LayerFactory factory;
    return factory;
}

// Searches downward from the layer drawn last: with the kind at indices 0 and 2 it gives index 2,
// where FindLayer from its default start gives 0. The stack keeps ownership of the layer returned.
CMapLayer* CMapEngine::FindTopLayer(int kind) const
{
    for (int i = GetLayerCount() - 1; i >= 0; --i) {
        if (m_Layers[static_cast<size_t>(i)]->m_nKind == kind)
            return m_Layers[static_cast<size_t>(i)].get();
    }
    return nullptr;
}

void CMapEngine::SetLayerActive(int index, BOOL active, int kind)
{
    // Both values must be -1 for the whole stack to change. This only sets flags: nothing is
    // repainted, so a caller that needs the change on screen invalidates.
    if (index == -1 && kind == -1) {
        for (auto& layer : m_Layers)
            layer->m_bActive = active;
        return;
    }
    // A kind found in the stack wins over the index: index 0 with a kind held by layers 1 and 3
    // changes layer 3. Only when no layer has the kind does the index count.
    CMapLayer* layer = kind != -1 ? FindTopLayer(kind) : nullptr;
    if (!layer)
        layer = GetLayer(index);
    if (layer)
        layer->m_bActive = active;
}

void CMapEngine::BeginProgress(const char* text, int high, int low)
{
    // Both limits share wParam, high above bit 15 and low below it: high 100 and low 0 give
    // 0x640000. The mask keeps a negative low out of the upper half, so -1 arrives as 0xFFFF.
    // Without an owner the progress calls do nothing.
    if (m_pOwner)
        plat::SendMessage(m_pOwner, WM_MAPENGINE_PROGRESS_BEGIN,
                          (static_cast<WPARAM>(static_cast<UINT>(high)) << 16) | (static_cast<UINT>(low) & 0xFFFF),
                          reinterpret_cast<LPARAM>(text));
}

void CMapEngine::StepProgress(int n)
{
    if (m_pOwner)
        plat::SendMessage(m_pOwner, WM_MAPENGINE_PROGRESS_STEP, static_cast<WPARAM>(n), 0);
}

void CMapEngine::EndProgress()
{
    if (m_pOwner)
        plat::SendMessage(m_pOwner, WM_MAPENGINE_PROGRESS_END, 0, 0);
}

std::string CMapEngine::PolygonIndexPath(const std::string& dataPath)
{
    // Only the file name's extension changes: folders may hold dots too.
    return plat::ReplaceExtension(dataPath, "lst");
}

void CMapEngine::ZoomOut(bool ctrl)
{
    // While the zoom box is on, Zoom Out only leaves that mode; the extent stays as it is and the
    // next call zooms.
    if (m_dwFlags & MEF_ZOOMBOX) {
        m_dwFlags &= ~static_cast<DWORD>(MEF_ZOOMBOX);
        return;
    }
    CGeoRect& e = m_Extent;
    if (ctrl) {
        e = m_HomeExtent;
        m_dwFlags |= MEF_KEEPASPECT;
    } else {
        // Half a side added at each edge doubles the extent: longitudes 0 to 40 give hw 20 and
        // become -20 to 60. Latitudes run from north (y1) to south (y2), so hh is negative.
        const double hw = (e.x2 - e.x1) / 2.0;
        const double hh = (e.y2 - e.y1) / 2.0;
        e.Inflate(hw, hh, hw, hh);
        // Kept on the world while it still fits in longitude.
        if (e.x2 - e.x1 <= 360.0) {
            // The extent is shifted, not cut, so its width survives: -200 to 100 becomes -180 to
            // 120. One shift is enough, because a width of at most 360 cannot then stick out on
            // the other side.
            if (e.x1 < -180.0)
                e.Offset(-180.0 - e.x1, 0.0);
            else if (e.x2 > 180.0)
                e.Offset(180.0 - e.x2, 0.0);
            // The same shift for latitude, with y1 as the north edge: 100 to 40 becomes 90 to 30.
            if (e.y1 > 90.0)
                e.Offset(0.0, 90.0 - e.y1);
            else if (e.y2 < -90.0)
                e.Offset(0.0, -90.0 - e.y2);
        }
        // With the flag off, RecalcScale gives each axis its own scale and leaves the doubled
        // extent alone. The ctrl branch sets it, so the home extent gets one common scale.
        m_dwFlags &= ~static_cast<DWORD>(MEF_KEEPASPECT);
    }
    // The scales must follow the new extent before UpdateView, which starts by deriving scroll
    // ranges from them and, when passed FALSE, rescales only while the border is shown.
    RecalcScale();
    UpdateView(ctrl ? TRUE : FALSE);
    InvalidateAll();
}

BOOL CMapEngine::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT notify = HIWORD(wParam);
    // A layer that returns nonzero ends the search, so it can take over even an id the engine has
    // a case for. Layers get the full wParam and the point of the last right-button release.
    for (int i = GetLayerCount() - 1; i >= 0; --i) {
        CMapLayer* layer = GetLayer(i);
        if (layer && layer->OnCommand(wParam, notify, lParam, &m_ptLastRButtonUp))
            return TRUE;
    }
    const UINT id = LOWORD(wParam);
    // The lowest scale layer. GetCommandState looks it up the same way, so the ticks in the menu
    // belong to the layer whose flags are toggled here.
    CMapLayer* scale = FindLayer(MAPLAYER_SCALE);
    switch (id) {
    case ID_ZOOM_IN:
        m_dwFlags ^= MEF_ZOOMBOX;
        return TRUE;
    case ID_ZOOM_OUT:
        // A negative GetKeyState result means the key is down.
        ZoomOut(GetKeyState(VK_CONTROL) < 0);
        return TRUE;
    case ID_BACK:
        m_Navigator.Back();
        return TRUE;
    case ID_FORWARD:
        m_Navigator.Forward();
        return TRUE;
    case ID_SCALES:
        // The border changes the drawing rectangle, so the scale must follow. TRUE matters when
        // the border goes off: UpdateView would then skip the rescale by itself.
        m_dwFlags ^= MEF_BORDER;
        UpdateView(TRUE);
        return TRUE;
    case ID_GRID:
    case ID_HEMISPHERE_LETTERS:
    case ID_TIME_ZONES:
        if (scale) {
            scale->m_dwFlags ^= id == ID_GRID ? MSF_GRID : id == ID_HEMISPHERE_LETTERS ? MSF_HEMISPHERE : MSF_TIMEZONES;
            InvalidateAll();
        }
        return TRUE;
    case ID_DESIGN_VIEW: {
        // Objects look different in the design view (handles, hatching):
        // both ways the map is drawn again.
        if (CMapLayer* theme = FindTopLayer(MAPLAYER_THEMATIC)) {
            // Leaving the design view keeps the thematic layer active; entering it activates the
            // topmost one without touching the other layers.
            if (m_bDesignMode) {
                m_bDesignMode = FALSE;
            } else {
                theme->m_bActive = TRUE;
                m_bDesignMode = TRUE;
            }
            InvalidateAll();
            return TRUE;
        }
        if (!ThematicLayerMaker())
            return TRUE;
        std::unique_ptr<CMapLayer> layer = ThematicLayerMaker()();
        if (!layer)
            return TRUE;
        // Runs while the new layer is still outside the stack, so the new layer alone ends up
        // active.
        SetLayerActive(-1, FALSE, -1);
        layer->m_bActive = TRUE;
        layer->m_pMapEngine = this;
        layer->m_strName = "Theme";
        // A layer that fails to attach never enters the stack; the unique_ptr destroys it on
        // return.
        if (!layer->Attach(layer->m_strName))
            return TRUE;
        // The new layer takes the index of the lowest scale layer and pushes that one up, so the
        // scale still draws over it: a scale at 2 moves to 3. Without a scale layer the new one
        // goes on top.
        int at = 0;
        if (!FindLayer(MAPLAYER_SCALE, &at))
            at = GetLayerCount();
        InsertLayer(at, std::move(layer));
        m_bDesignMode = TRUE;
        InvalidateAll();
        return TRUE;
    }
    case ID_NEW_CURVED_ARROW:
    case ID_NEW_CURVED_TEXT:
    case ID_NEW_SYMBOL:
    case ID_NEW_SITE:
    case ID_NEW_REGION:
    case ID_NEW_TEXT_BLOCK:
        // The thematic layers share the engine's objects: one new object,
        // made by the topmost.
        if (auto* theme = dynamic_cast<CThematicMapLayer*>(FindTopLayer(MAPLAYER_THEMATIC)))
            theme->NewObjectFor(id);
        return TRUE;
    // The kind alone is not enough: a topmost layer of the thematic kind but another class fails
    // the cast, and the command counts as handled with nothing done.
    case ID_OBJECT_DELETE:
        if (auto* theme = dynamic_cast<CThematicMapLayer*>(FindTopLayer(MAPLAYER_THEMATIC)))
            theme->DeleteSelectedObject();
        return TRUE;
    case ID_OBJECT_ADDFEATURE:
        if (auto* theme = dynamic_cast<CThematicMapLayer*>(FindTopLayer(MAPLAYER_THEMATIC)))
            theme->AddSelectedToFeatureDatabase();
        return TRUE;
    case ID_AUTO_SITE_PLOTTING:
        // The first use adds the site layer; later uses only show or hide the topmost one, which
        // stays in the stack.
        if (CMapLayer* site = FindTopLayer(MAPLAYER_SITE)) {
            site->m_bVisible = !site->m_bVisible;
            InvalidateAll();
        } else {
            AddSiteLayer();
        }
        return TRUE;
    case ID_REFRESH_SELECTED: {
        // The top layer only: its chosen object redraws itself.
        CMapLayer* top = GetLayer(GetLayerCount() - 1);
        // An empty stack asks for index -1, hence the null test; the casts below give null for a
        // null layer as well.
        if (top && top->m_nKind == MAPLAYER_THEMATIC)
            top->m_dwFlags &= ~static_cast<DWORD>(TLF_MENUOPEN);
        CGraphicObject* chosen = nullptr;
        if (auto* site = dynamic_cast<CSiteMapLayer*>(top))
            chosen = site->HitObject();
        else if (auto* theme = dynamic_cast<CThematicMapLayer*>(top))
            chosen = theme->HitObject();
        if (chosen)
            chosen->Refresh();
        return TRUE;
    }
    case ID_OBJECT_PROPERTIES:
        if (CMapLayer* captured = GetLayer(m_nCaptureLayer)) {
            // The capture is cleared before the properties are shown, so code that runs meanwhile
            // no longer finds this layer as the captured one.
            m_nCaptureLayer = -1;
            if (auto* site = dynamic_cast<CSiteMapLayer*>(captured))
                site->ShowSelectedProperties();
            else if (auto* theme = dynamic_cast<CThematicMapLayer*>(captured))
                theme->ShowSelectedProperties();
        }
        return TRUE;
    case ID_SHOW_SITE:
        ShowFeatureSelector(*this);
        return TRUE;
    case ID_GRID_PROPERTIES:
        if (CMapLayer* top = FindTopLayer(MAPLAYER_SCALE))
            top->ShowProperties();
        return TRUE;
    case ID_PROJECTION_PROPERTIES:
        ShowProjectionProperties();
        return TRUE;
    case ID_QT_SUBDIVIDE:
    case ID_QT_MERGE:
        ToggleQuadTreeMode(id == ID_QT_SUBDIVIDE ? MEF_QTSUBDIVIDE : MEF_QTMERGE);
        return TRUE;
    case ID_POLYGON_INDEX:
        BuildPolygonIndexFromFile();
        return TRUE;
    default:
        return FALSE;
    }
}

CMapEngine::CommandState CMapEngine::GetCommandState(UINT id) const
{
    // Starts enabled and unticked, so an id without a rule shows as an ordinary item. The tests
    // after the switch overwrite its result, which makes their order matter.
    CommandState state;
    const CMapLayer* scale = FindLayer(MAPLAYER_SCALE);
    const CMapLayer* theme = FindTopLayer(MAPLAYER_THEMATIC);
    switch (id) {
    case ID_ZOOM_IN: state.checked = (m_dwFlags & MEF_ZOOMBOX) != 0; break;
    case ID_BACK: state.enabled = m_Navigator.CanGoBack() != FALSE; break;
    case ID_FORWARD: state.enabled = m_Navigator.CanGoForward() != FALSE; break;
    case ID_SCALES: state.checked = (m_dwFlags & MEF_BORDER) != 0; break;
    case ID_GRID: state.checked = scale && (scale->m_dwFlags & MSF_GRID); break;
    case ID_HEMISPHERE_LETTERS: state.checked = scale && (scale->m_dwFlags & MSF_HEMISPHERE); break;
    case ID_TIME_ZONES: state.checked = scale && (scale->m_dwFlags & MSF_TIMEZONES); break;
    case ID_DESIGN_VIEW:
        state.checked = m_bDesignMode != FALSE;
        // Matches OnCommand, which needs either a thematic layer to switch or a maker to create
        // one.
        state.enabled = theme != nullptr || static_cast<bool>(ThematicLayerMaker());
        break;
    case ID_AUTO_SITE_PLOTTING: {
        const CMapLayer* site = FindTopLayer(MAPLAYER_SITE);
        state.checked = site && site->m_bVisible;
        break;
    }
    case ID_QT_SUBDIVIDE: state.checked = (m_dwFlags & MEF_QTSUBDIVIDE) != 0; break;
    case ID_QT_MERGE: state.checked = (m_dwFlags & MEF_QTMERGE) != 0; break;
    case ID_POLYGON_INDEX: state.enabled = (m_dwFlags & (MEF_QTSUBDIVIDE | MEF_QTMERGE)) != 0; break;
    case ID_OBJECT_PROPERTIES: state.enabled = MapUiFactoryFor(MapUiPart::ObjectSheet) != nullptr; break;
    case ID_GRID_PROPERTIES: state.enabled = scale && MapUiFactoryFor(MapUiPart::GridScaleSheet); break;
    case ID_PROJECTION_PROPERTIES: state.enabled = MapUiFactoryFor(MapUiPart::ProjectionSheet) != nullptr; break;
    default: break;
    }
    // A numeric range: any id numbered between these two falls under the rule, so new ids placed
    // there do too. The layer must be active, not merely present.
    if ((id >= ID_NEW_CURVED_ARROW && id <= ID_NEW_RECTANGLE) || id == ID_SHOW_SITE)
        state.enabled = theme && theme->m_bActive;
    // The sheet comes from the user-interface library; without it, grey.
    if (id == ID_SHOW_SITE && !MapUiFactoryFor(MapUiPart::FeatureSelector))
        state.enabled = false;
    // Needs only a thematic layer; whether an object is selected is not looked at.
    if (id == ID_OBJECT_DELETE || id == ID_OBJECT_ADDFEATURE)
        state.enabled = theme != nullptr;
    // Comes last, so that ID_NEW_RECTANGLE, which the range test enables under an active thematic
    // layer, turns grey again.
    if (IsUnbuilt(id))
        state.enabled = false;
    return state;
}

CMapMenu CMapEngine::PrepareMenu(int index) const
{
    CMapMenu menu = LoadEngineMenu(index);
    for (UINT id : menu.CommandIds()) {
        const CommandState state = GetCommandState(id);
        // The second argument is the greyed state, so an enabled command passes FALSE.
        menu.EnableMenuItem(id, state.enabled ? FALSE : TRUE);
        menu.CheckMenuItem(id, state.checked ? TRUE : FALSE);
    }
    return menu;
}
