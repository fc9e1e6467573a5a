// The "Name & Position" page of a site's sheet: the name and the position
// as degree texts. The two Israel-grid texts are shown but never filled or
// read by the sheet. Typing does not enable Apply; OK takes the texts.
#pragma once

#include <string>

#include "platform/ui/dialogs/propertysheet.h"

constexpr int IDC_SITE_NAME = 1002;
constexpr int IDC_SITE_LATITUDE = 1056;
constexpr int IDC_SITE_LONGITUDE = 1057;
constexpr int IDC_SITE_ISRAEL_X = 1080;
constexpr int IDC_SITE_ISRAEL_Y = 1081;

class CPPGSiteNamePos : public CPropertyPage {
public:
    CPPGSiteNamePos() : CPropertyPage(195, 101, "Name && Position") {}

    std::string m_strIsraelX;
    std::string m_strIsraelY;
    std::string m_strLatitude;
    std::string m_strLongitude;
    std::string m_strName;

protected:
    void BuildControls(plat::DialogTemplate& t) override;
    void DoDataExchange(CDataExchange* pDX) override;
};
