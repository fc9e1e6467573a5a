// The graticule and scale sheet ("Graticule / Scale Properties") as the
// graticule layer sees it: line colour, spacing and the two spacing flags,
// then the frame style and its five colours. The sheet lives in the
// user-interface library (mapui), whose factory makes it
// (mapengine/MapUiFactory.h); without one the layer's "&Properties" stays
// grey.
//
//   auto sheet = ui->MakeGridScalePropertySheet("Graticule / Scale Properties", engine, 0);
//   sheet->SetGrid(...); sheet->SetScaleBorder(...);
//   if (sheet->DoModal() == IDOK) { sheet->GetGrid(...); sheet->GetScaleBorder(...); }
#pragma once

#include "platform/base/wintypes.h"
#include "platform/ui/messagebox.h"

class CMapEngine;

class IGridScalePropertySheet {
public:
    virtual ~IGridScalePropertySheet();

    // spacing in degrees; numbers and automatic are the layer's flags 0x10
    // and 0x20.
    virtual void SetGrid(COLORREF line, double spacing, BOOL numbers, BOOL automatic) = 0;
    // The spacing is read back from its degree text; a text that is no
    // degree text reads as far as it goes (0 when nothing does).
    virtual void GetGrid(COLORREF* line, double* spacing, BOOL* numbers, BOOL* automatic) = 0;
    // style: 0 Raised, 1 Flat, 2 Simple, -1 none chosen.
    virtual void SetScaleBorder(int style, COLORREF background, COLORREF darkBox, COLORREF lightBox,
                                COLORREF timeBox, COLORREF corner) = 0;
    virtual void GetScaleBorder(int* style, COLORREF* background, COLORREF* darkBox, COLORREF* lightBox,
                                COLORREF* timeBox, COLORREF* corner) = 0;

    // IDOK or IDCANCEL.
    virtual int DoModal() = 0;
};
