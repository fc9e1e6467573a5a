// The "Type & Size" page of a site's sheet: a capital type and a size
// class, offered but never stored in the site.
//
// Its radios are not built yet, so the sheet gives it no tab (see
// GOProperties.h).
#pragma once

#include "platform/ui/dialogs/propertysheet.h"

class CPPGSiteTypePriority : public CPropertyPage {
public:
    CPPGSiteTypePriority() : CPropertyPage(195, 127, "Type && Size") {}

    // -1: none chosen.
    int m_nCapital = -1;
    int m_nSize = -1;
};
