/*
 * Runs a property sheet that edits which feature codes and periods the engine's map uses.
 * InitPages gives each page the engine and the codes it may offer, and the pages work on their own
 * copies. ApplySelection then merges the five place pages into the document's code set and writes
 * the period mask back.
 */
#include "mapui/features/FeatureSelector.h"

#include "mapengine/MapView.h"
#include "mapengine/objects/MapDocument.h"
#include "platform/ui/wnd/wnd.h"

namespace {

// Mountain, camp, ruins, airport, small island.
constexpr int kOtherPoints[] = {519, 254, 393, 231, 506};
// Elevations leave these to "Other Points".
constexpr int kNotElevations[] = {506, 519};

QWidget* EngineWindow(CMapView* engine) { return engine ? engine->ViewWindow() : nullptr; }

}  // namespace

CFeatureSelector::CFeatureSelector(const std::string& caption, CMapView* engine, UINT firstPage)
    : CPropertySheet(caption, EngineWindow(engine), firstPage), m_pMapEngine(engine)
{
}

// The engine and the offered codes must be in place before InitSelectedCodes runs. The AddPage
// calls set the order of the pages.
void CFeatureSelector::InitPages()
{
    CPPGPlaceSelector* places[] = {&m_PopulatedPlacesPage, &m_OtherPointsPage, &m_BordersPage, &m_ElevationsPage,
                                   &m_WaterPage};
    for (CPPGPlaceSelector* page : places)
        page->m_pMapEngine = m_pMapEngine;
    m_PopulatedPlacesPage.m_OfferedCodes.AddCategory(FCAT_POPULATED_PLACE);
    for (int code : kOtherPoints)
        m_OtherPointsPage.m_OfferedCodes.Add(code);
    m_BordersPage.m_OfferedCodes.AddCategory(FCAT_ADMINISTRATIVE);
    m_ElevationsPage.m_OfferedCodes.AddCategory(FCAT_HYPSOGRAPHIC);
    // Removal has to follow AddCategory. A code offered on two pages could be cleared on one and
    // still be added by the other.
    for (int code : kNotElevations)
        m_ElevationsPage.m_OfferedCodes.Remove(code);
    m_WaterPage.m_OfferedCodes.AddCategory(FCAT_HYDROGRAPHIC);
    // A page the user never opens keeps the engine's selection.
    for (CPPGPlaceSelector* page : places)
        page->InitSelectedCodes();
    m_TimePage.m_pMapEngine = m_pMapEngine;
    m_TimePage.m_dwPeriodMask = m_pMapEngine ? m_pMapEngine->m_dwPeriodMask : 0;
    m_ColorPage.m_pMapEngine = m_pMapEngine;
    for (CPPGPlaceSelector* page : places)
        AddPage(page);
    AddPage(&m_TimePage);
    AddPage(&m_ColorPage);
}

void CFeatureSelector::ApplySelection()
{
    if (!m_pMapEngine)
        return;
    CFeatureCodeSet& codes = m_pMapEngine->Document().m_FeatureCodes;
    // Copy must come first, as it starts the set afresh; the appends then add to it.
    codes.Copy(m_PopulatedPlacesPage.m_SelectedCodes);
    codes.Append(m_OtherPointsPage.m_SelectedCodes);
    codes.Append(m_BordersPage.m_SelectedCodes);
    codes.Append(m_ElevationsPage.m_SelectedCodes);
    codes.Append(m_WaterPage.m_SelectedCodes);
    m_pMapEngine->m_dwPeriodMask = m_TimePage.m_dwPeriodMask;
}
