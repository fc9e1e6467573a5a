// The "Type & Size" page of a site's sheet: a capital type and a size
// class, offered but never stored in the site.
#pragma once

#include "platform/ui/dialogs/propertysheet.h"

constexpr int IDC_SITE_CAPITAL_FIRST = 1065;
constexpr int IDC_SITE_SIZE_FIRST = 1058;

class CPPGSiteTypePriority : public CPropertyPage {
public:
    CPPGSiteTypePriority() : CPropertyPage(195, 127, "Type && Size") {}

    // -1: none chosen.
    int m_nCapital = -1;
    int m_nSize = -1;

protected:
    void BuildControls(plat::DialogTemplate& t) override;
    void DoDataExchange(CDataExchange* pDX) override;
};
