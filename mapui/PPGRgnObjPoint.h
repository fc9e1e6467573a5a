// The "Point" page of a region's sheet: the clicked vertex's position as
// degree texts.
//
// Its edits are not built yet, so the sheet gives it no tab (see
// GOProperties.h); the texts SetRegionPoint writes are what GetRegionPoint
// reads.
#pragma once

#include <string>

#include "platform/ui/dialogs/propertysheet.h"

class CPPGRgnObjPoint : public CPropertyPage {
public:
    CPPGRgnObjPoint() : CPropertyPage(144, 127, "Point") {}

    std::string m_strLatitude;
    std::string m_strLongitude;
};
