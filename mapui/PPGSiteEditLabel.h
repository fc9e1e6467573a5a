// The "Appearance" page of a site's sheet: a complete copy of the site,
// which the page draws as its preview and edits (label font and colour,
// symbol kind and pickers, the label dragged to its offset).
//
// Its preview and controls are not built yet, so the sheet gives it no tab
// (see GOProperties.h); the copy that SetSite fills is what GetSite gives
// back.
#pragma once

#include "mapengine/objects/SiteObject.h"
#include "platform/ui/dialogs/propertysheet.h"

class CPPGSiteEditLabel : public CPropertyPage {
public:
    CPPGSiteEditLabel() : CPropertyPage(270, 124, "Appearance") {}

    CSiteObject m_Site;
};
