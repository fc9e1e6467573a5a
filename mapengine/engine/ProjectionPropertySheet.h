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
//   sheet->SetViewport(m_Extent, manual, ...);  sheet->SetMapShape(mode, m_OutlineBoundary);
//   if (sheet->DoModal() != IDCANCEL) { sheet->GetInitString(); sheet->GetViewport(...); ... }
//
// A page the user never opened gives back what its Set put there.
#pragma once

#include <string>

#include "mapengine/GeoRect.h"
#include "platform/base/wintypes.h"
#include "platform/ui/messagebox.h"

class CMapEngine;

class IProjectionPropertySheet {
public:
    virtual ~IProjectionPropertySheet();

    // factor and offset: the projected size and origin that manual scaling
    // uses (x then y).
    virtual void SetViewport(const CGeoRect& extent, BOOL manual, double xFactor, double xOffset, double yFactor,
                             double yOffset) = 0;
    // The four numbers are written only when manual scaling is on.
    virtual void GetViewport(CGeoRect* extent, BOOL* manual, double* xFactor, double* xOffset, double* yFactor,
                             double* yOffset) = 0;
    // mode: 0 no clipping, 1 the window clipped to the boundary
    // coordinates, 2 clipped to the map boundary.
    virtual void SetMapShape(int mode, const CGeoRect& boundary) = 0;
    virtual void GetMapShape(int* mode, CGeoRect* boundary) = 0;
    // The parameter string as the sheet ends with it; empty for plain
    // longitude and latitude.
    virtual std::string GetInitString() const = 0;

    // IDOK or IDCANCEL.
    virtual int DoModal() = 0;
};
