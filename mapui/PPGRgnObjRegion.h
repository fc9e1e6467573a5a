// The "Region" page of a region's sheet: the fill colour and whether the
// region is transparent.
//
// Its controls are not built yet, so the sheet gives it no tab (see
// GOProperties.h); the values go from SetRegionFill to GetRegionFill
// unchanged.
#pragma once

#include "platform/ui/dialogs/propertysheet.h"

class CPPGRgnObjRegion : public CPropertyPage {
public:
    CPPGRgnObjRegion() : CPropertyPage(144, 127, "Region") {}

    COLORREF m_crFill = 0;
    BOOL m_bTransparent = FALSE;
};
