/*
 * Makes the map's dialogs behind the interfaces the engine knows. The sheets are handed to the
 * caller, who owns them and decides when to show them, while the text attributes dialog is run
 * here to its end and only its result is passed back. The factory itself keeps no state between
 * calls.
 */
#include "mapui/MapUiFactory.h"

#include "mapengine/MapView.h"
#include "mapui/features/FeatureSelector.h"
#include "mapui/graticule/GridScalePropertySheet.h"
#include "mapui/objectsheet/ObjectPropertySheet.h"
#include "mapui/objectsheet/TextAttributesDlg.h"
#include "mapui/projection/ProjectionPropertySheet.h"
#include "platform/ui/wnd/wnd.h"

namespace {

// A null view gives a null window, so the sheets that use this can be made without an engine.
CWnd* EngineWindow(CMapView* view) { return view ? view->ViewWindow() : nullptr; }

}  // namespace

bool CMapUiFactory::Offers(MapUiPart) const { return true; }

std::unique_ptr<IObjectPropertySheet> CMapUiFactory::MakeObjectPropertySheet(const std::string& caption,
                                                                             CMapView* owner, UINT firstPage)
{
    return std::make_unique<CGOProperties>(caption, owner, firstPage);
}

std::unique_ptr<IProjectionPropertySheet> CMapUiFactory::MakeProjectionPropertySheet(const std::string& caption,
                                                                                     const std::string& initString,
                                                                                     CMapView* engine,
                                                                                     UINT firstPage)
{
    // Its parent is the top window of the engine's window.
    CWnd* window = EngineWindow(engine);
    // The window is asked for its own window() only when there is one; otherwise the sheet gets a
    // null parent.
    return std::make_unique<CProjectionInitProperties>(caption, initString, window ? window->window() : nullptr,
                                                       firstPage);
}

std::unique_ptr<IGridScalePropertySheet> CMapUiFactory::MakeGridScalePropertySheet(const std::string& caption,
                                                                                   CMapView* engine,
                                                                                   UINT firstPage)
{
    return std::make_unique<CGridScaleProperties>(caption, EngineWindow(engine), firstPage);
}

std::unique_ptr<IFeatureSelector> CMapUiFactory::MakeFeatureSelector(CMapView& engine)
{
    // Held by its concrete type until InitPages has run, because the caller receives only the
    // interface, with the pages already set up.
    auto sheet = std::make_unique<CFeatureSelector>("Map Features", &engine);
    sheet->InitPages();
    return sheet;
}

bool CMapUiFactory::AskTextAttributes(CurvedTextAttributes& attributes)
{
    CTextAttributesDlg dlg;
    // Any result but IDOK returns before the first assignment, so the caller's attributes stay
    // untouched on cancel.
    if (dlg.DoModal() != IDOK)
        return false;
    attributes.text = dlg.m_strText;
    attributes.font = dlg.m_LogFont;
    attributes.colour = dlg.m_crText;
    return true;
}
