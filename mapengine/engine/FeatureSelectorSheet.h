// The "Map Features" sheet of the engine's command 40029, as the engine
// sees it: which feature codes and time periods the map shows. The sheet
// and its pages live in the user-interface library above the engine
// (mapui), whose factory makes it (mapengine/MapUiFactory.h); without one
// the command stays grey.
//
// The engine runs it so:
//
//   std::unique_ptr<IFeatureSelector> sheet = ui->MakeFeatureSelector(*this);
//   if (sheet && sheet->DoModal() == IDOK) { sheet->ApplySelection(); Refresh(); }
#pragma once

class CMapEngine;

class IFeatureSelector {
public:
    virtual ~IFeatureSelector();
    // IDOK or IDCANCEL.
    virtual int DoModal() = 0;
    // The pages' codes and periods become the engine's.
    virtual void ApplySelection() = 0;
};

// Runs the sheet for the engine and, after OK, applies the selection and
// refreshes the map. Nothing without a factory that offers it.
void ShowFeatureSelector(CMapEngine& engine);
