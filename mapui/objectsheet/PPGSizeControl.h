// The "Size Control" page that curved texts, arrows and text blocks share:
// the point size and, with "Automatic", the range it is fitted within;
// "Auto Hide" hides an object that no size fits. A negative value means
// the object does not use it, and its edit is disabled.
#pragma once

#include "mapengine/objects/ObjectSheetValues.h"
#include "platform/ui/dialogs/propertysheet.h"

constexpr int IDC_SIZE_AUTOMATIC = 1084;
constexpr int IDC_SIZE_AUTOHIDE = 1077;
constexpr int IDC_SIZE_POINT = 1074;
constexpr int IDC_SIZE_MIN = 1075;
constexpr int IDC_SIZE_MAX = 1076;

class CPPGSizeControl : public CPropertyPage {
public:
    CPPGSizeControl();

    SizeControlValues m_Values;

    BOOL OnInitDialog() override;

protected:
    void BuildControls(plat::DialogTemplate& t) override;
    void DoDataExchange(CDataExchange* pDX) override;

private:
    void OnAutomatic();
};
