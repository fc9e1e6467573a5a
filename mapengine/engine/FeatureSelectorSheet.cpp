/*
 * Runs the sheet modally and acts only on OK, applying the selection before the refresh so that
 * the redraw can show it.
 */
#include "mapengine/engine/FeatureSelectorSheet.h"

#include "mapengine/MapUiFactory.h"
#include "mapengine/engine/MapEngine.h"
#include "platform/ui/messagebox.h"

IFeatureSelector::~IFeatureSelector() = default;

void ShowFeatureSelector(CMapEngine& engine)
{
    IMapUiFactory* ui = MapUiFactoryFor(MapUiPart::FeatureSelector);
    if (!ui)
        return;
    std::unique_ptr<IFeatureSelector> sheet = ui->MakeFeatureSelector(engine);
    if (!sheet || sheet->DoModal() != IDOK)
        return;
    sheet->ApplySelection();
    engine.Refresh();
}
