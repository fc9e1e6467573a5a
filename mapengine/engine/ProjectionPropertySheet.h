// The projection sheet of a map engine ("Map Engine Properties"), as the
// engine sees it: the projection's parameter string, the viewport and the
// shape of the window. The sheet and its pages live in the user-interface
// library above the engine (mapui), whose factory makes it
// (mapengine/MapUiFactory.h); without one the engine's "&Properties..."
// stays grey.
//
// The engine's command fills the sheet, runs it and takes its values back:
//
//   auto sheet = ui->MakeProjectionPropertySheet("Map Engine Properties", m_strProjection, this, 0);
//   sheet->SetViewport(viewport);  sheet->SetMapShape(shape);
//   if (sheet->DoModal() != IDCANCEL) { sheet->GetInitString(); sheet->GetViewport(viewport); ... }
//
// A page the user never opened gives back what its Set put there.
#pragma once

#include <string>

#include "mapengine/GeoRect.h"
#include "platform/base/wintypes.h"
#include "platform/ui/messagebox.h"

class CMapEngine;

// "Viewport": the limits shown, and manual scaling with the projected size
// (factor) and origin (offset) it uses. The page shows the limits as
// degree texts.
struct ViewportValues {
    CGeoRect extent;
    BOOL manual = FALSE;
    double xFactor = 0;
    double xOffset = 0;
    double yFactor = 0;
    double yOffset = 0;
    // Set by the engine only: the drawing rectangle a view keeping the
    // aspect widens the limits to (empty when it stretches them instead).
    RECT fitTo{0, 0, 0, 0};
};

// "Map Shape". mode: 0 no clipping, 1 the window clipped to the boundary
// coordinates, 2 clipped to the map boundary.
struct MapShapeValues {
    int mode = 0;
    CGeoRect boundary;
};

class IProjectionPropertySheet {
public:
    virtual ~IProjectionPropertySheet();

    virtual void SetViewport(const ViewportValues& viewport) = 0;
    // The four numbers are written only when manual scaling is on.
    virtual void GetViewport(ViewportValues& viewport) = 0;
    virtual void SetMapShape(const MapShapeValues& shape) = 0;
    virtual void GetMapShape(MapShapeValues& shape) = 0;
    // The parameter string as the sheet ends with it; empty for plain
    // longitude and latitude.
    virtual std::string GetInitString() const = 0;

    // IDOK or IDCANCEL.
    virtual int DoModal() = 0;
};
