// The "Map Features" sheet of the engine's command 40029, as the engine
// sees it: which feature codes and time periods the map shows. The sheet
// and its pages live in the user-interface library above the engine
// (mapui), which registers its maker at start-up; without a maker the
// command stays grey.
//
// The engine runs it so:
//
//   std::unique_ptr<IFeatureSelector> sheet = FeatureSelectorMaker()(*this);
//   if (sheet && sheet->DoModal() == IDOK) { sheet->ApplySelection(); Refresh(); }
#pragma once

#include <functional>
#include <memory>

class CMapEngine;

class IFeatureSelector {
public:
    virtual ~IFeatureSelector();
    // IDOK or IDCANCEL.
    virtual int DoModal() = 0;
    // The pages' codes and periods become the engine's.
    virtual void ApplySelection() = 0;
};

// Makes the sheet for the engine, its pages set up from the engine's
// shown codes and period mask.
using FeatureSelectorFactory = std::function<std::unique_ptr<IFeatureSelector>(CMapEngine& engine)>;
FeatureSelectorFactory& FeatureSelectorMaker();

// Runs the sheet for the engine and, after OK, applies the selection and
// refreshes the map. Nothing without a maker.
void ShowFeatureSelector(CMapEngine& engine);
