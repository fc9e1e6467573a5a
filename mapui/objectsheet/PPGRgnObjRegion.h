// The "Region" page of a region's sheet: the fill colour, shown in a
// swatch, and whether the region is transparent.
#pragma once

#include "mapengine/objects/ObjectSheetValues.h"
#include "mapui/controls/ColorWnd.h"
#include "platform/ui/dialogs/propertysheet.h"

constexpr int IDC_REGION_COLOR = 1018;
constexpr int IDC_REGION_TRANSPARENT = 1012;
constexpr int IDC_REGION_SWATCH = 1028;

class CPPGRgnObjRegion : public CPropertyPage {
public:
    CPPGRgnObjRegion() : CPropertyPage(144, 127, "Region") {}

    CColorWnd m_wndFill;
    RegionFillValues m_Values;

    BOOL OnInitDialog() override;

protected:
    void BuildControls(plat::DialogTemplate& t) override;
    void DoDataExchange(CDataExchange* pDX) override;
};
