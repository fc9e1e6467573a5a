#include "mapengine/engine/FeatureSelectorSheet.h"

#include "mapengine/engine/MapEngine.h"
#include "platform/ui/messagebox.h"

IFeatureSelector::~IFeatureSelector() = default;

FeatureSelectorFactory& FeatureSelectorMaker()
{
    static FeatureSelectorFactory factory;
    return factory;
}

void ShowFeatureSelector(CMapEngine& engine)
{
    if (!FeatureSelectorMaker())
        return;
    std::unique_ptr<IFeatureSelector> sheet = FeatureSelectorMaker()(engine);
    if (!sheet || sheet->DoModal() != IDOK)
        return;
    sheet->ApplySelection();
    engine.Refresh();
}
