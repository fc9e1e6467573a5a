// The "Name & Position" page of a site's sheet: the name and the position
// as degree texts (the two Israel-grid texts are never filled or read).
//
// Its edits are not built yet, so the sheet gives it no tab (see
// GOProperties.h); the texts SetSite writes are what GetSite reads.
#pragma once

#include <string>

#include "platform/ui/dialogs/propertysheet.h"

class CPPGSiteNamePos : public CPropertyPage {
public:
    CPPGSiteNamePos() : CPropertyPage(195, 101, "Name && Position") {}

    std::string m_strIsraelX;
    std::string m_strIsraelY;
    std::string m_strLatitude;
    std::string m_strLongitude;
    std::string m_strName;
};
