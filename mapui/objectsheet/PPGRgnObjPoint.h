// The "Point" page of a region's sheet: the clicked vertex's position as
// degree texts with hemisphere letters, which the sheet writes and reads.
// Editing them does not enable Apply.
#pragma once

#include <string>

#include "platform/ui/dialogs/propertysheet.h"

constexpr int IDC_POINT_LATITUDE = 1035;
constexpr int IDC_POINT_LONGITUDE = 1036;

class CPPGRgnObjPoint : public CPropertyPage {
public:
    CPPGRgnObjPoint() : CPropertyPage(144, 127, "Point") {}

    std::string m_strLatitude;
    std::string m_strLongitude;

protected:
    void BuildControls(plat::DialogTemplate& t) override;
    void DoDataExchange(CDataExchange* pDX) override;
};
