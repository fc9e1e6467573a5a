// The "Map Features" sheet: which feature codes and which periods the map
// shows. Five pages of feature codes (populated places, other points,
// borders, elevations, water), the time periods and an empty colour page.
// After OK, ApplySelection gives the engine the pages' codes, in page
// order, and the time page's periods.
#pragma once

#include <string>

#include "mapengine/engine/FeatureSelectorSheet.h"
#include "mapui/features/PPGColorSelector.h"
#include "mapui/features/PPGPlaceSelector.h"
#include "mapui/features/PPGTimeSelector.h"
#include "platform/ui/dialogs/propertysheet.h"

class CMapView;

class CFeatureSelector : public CPropertySheet, public IFeatureSelector {
public:
    CFeatureSelector(const std::string& caption, CMapView* engine, UINT firstPage = 0);

    // Sets up and adds the seven pages from the engine's selection.
    void InitPages();
    int DoModal() override { return CPropertySheet::DoModal(); }
    void ApplySelection() override;

    CMapView* m_pMapEngine;
    CPPGPlaceSelector m_PopulatedPlacesPage{"Populated Places"};
    CPPGPlaceSelector m_OtherPointsPage{"Other Points"};
    CPPGPlaceSelector m_BordersPage{"Borders"};
    CPPGPlaceSelector m_ElevationsPage{"Elevations"};
    CPPGPlaceSelector m_WaterPage{"Water"};
    CPPGTimeSelector m_TimePage;
    CPPGColorSelector m_ColorPage;
};
