// The graticule and scale sheet ("Graticule / Scale Properties") as the
// graticule layer sees it: line colour, spacing and the two spacing flags,
// then the frame style and its five colours. The sheet lives in the
// user-interface library (mapui), whose factory makes it
// (mapengine/MapUiFactory.h); without one the layer's "&Properties" stays
// grey.
//
//   auto sheet = ui->MakeGridScalePropertySheet("Graticule / Scale Properties", engine, 0);
//   sheet->SetGrid(grid); sheet->SetScaleBorder(border);
//   if (sheet->DoModal() == IDOK) { sheet->GetGrid(grid); sheet->GetScaleBorder(border); }
#pragma once

#include "platform/base/wintypes.h"
#include "platform/ui/messagebox.h"

class CMapView;

// "Graticule": numbers and automatic are the layer's flags 0x10 and 0x20.
struct GridValues {
    COLORREF line = 0;
    // In degrees; the page shows it as a degree text, and a text that is
    // no degree text reads back as far as it goes (0 when nothing does).
    double spacing = 0;
    BOOL numbers = FALSE;
    BOOL automatic = FALSE;
};

// "Scale Border": the frame style and its five colours.
struct ScaleBorderValues {
    // 0 Raised, 1 Flat, 2 Simple, -1 none chosen.
    int style = -1;
    COLORREF background = 0;
    COLORREF darkBox = 0;
    COLORREF lightBox = 0;
    COLORREF timeBox = 0;
    COLORREF corner = 0;
};

class IGridScalePropertySheet {
public:
    virtual ~IGridScalePropertySheet();

    virtual void SetGrid(const GridValues& grid) = 0;
    virtual void GetGrid(GridValues& grid) = 0;
    virtual void SetScaleBorder(const ScaleBorderValues& border) = 0;
    virtual void GetScaleBorder(ScaleBorderValues& border) = 0;

    // IDOK or IDCANCEL.
    virtual int DoModal() = 0;
};
