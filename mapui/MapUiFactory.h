// The map's dialogs as the user-interface library makes them: every part
// of IMapUiFactory (mapengine/MapUiFactory.h) is offered. The program
// installs one at start-up:
//
//   CMapUiFactory mapUi;
//   CScopedMapUiFactory installed(&mapUi);
#pragma once

#include "mapengine/MapUiFactory.h"

class CMapUiFactory : public IMapUiFactory {
public:
    bool Offers(MapUiPart part) const override;
    std::unique_ptr<IObjectPropertySheet> MakeObjectPropertySheet(const std::string& caption, CMapView* owner,
                                                                  UINT firstPage) override;
    std::unique_ptr<IProjectionPropertySheet> MakeProjectionPropertySheet(const std::string& caption,
                                                                          const std::string& initString,
                                                                          CMapView* engine,
                                                                          UINT firstPage) override;
    std::unique_ptr<IGridScalePropertySheet> MakeGridScalePropertySheet(const std::string& caption,
                                                                        CMapView* engine,
                                                                        UINT firstPage) override;
    std::unique_ptr<IFeatureSelector> MakeFeatureSelector(CMapView& engine) override;
    // The dialog opens with its own defaults, not the new object's.
    bool AskTextAttributes(CurvedTextAttributes& attributes) override;
};
