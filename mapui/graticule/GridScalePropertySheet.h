// "Graticule / Scale Properties": the sheet of the graticule and scale
// layer, with the Graticule and Scale Border pages. It moves the layer's
// values through IGridScalePropertySheet (mapengine/layers/
// GridScalePropertySheet.h) and never sees the layer. The spacing travels
// as a compact degree text; the layer sanitises what comes back.
#pragma once

#include <string>

#include "mapengine/layers/GridScalePropertySheet.h"
#include "mapui/graticule/PPGGrid.h"
#include "mapui/graticule/PPGScaleBorder.h"
#include "platform/ui/dialogs/propertysheet.h"

// FormatDegrees flags of the spacing text: degrees, minutes and seconds
// while not zero, no hemisphere letter.
constexpr int kSpacingTextFlags = 0x10;

class CGridScaleProperties : public CPropertySheet, public IGridScalePropertySheet {
public:
    CGridScaleProperties(const std::string& caption, QWidget* parent, UINT firstPage = 0);

    // The graticule page, then the scale border page.
    void AddPages();

    void SetGrid(const GridValues& grid) override;
    void GetGrid(GridValues& grid) override;
    void SetScaleBorder(const ScaleBorderValues& border) override;
    void GetScaleBorder(ScaleBorderValues& border) override;

    int DoModal() override { return CPropertySheet::DoModal(); }
    BOOL OnInitDialog() override;

    CPPGGrid m_GridPage;
    CPPGScaleBorder m_ScaleBorderPage;
};
