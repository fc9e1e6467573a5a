// The "Projection" page of the projection sheet: the sorted list of named
// projections and the parameter string, which the user may also type.
#pragma once

#include <string>

#include "platform/ui/dialogs/propertysheet.h"

constexpr int IDC_PROJECTION_LIST = 1000;
constexpr int IDC_PROJECTION_INIT_STRING = 1001;

class CProjectionInitProperties;

class CProjectionListPage : public CPropertyPage {
public:
    CProjectionListPage();

    // The text of the parameter edit.
    std::string m_strInitString;

    BOOL OnInitDialog() override;
    // Puts the focus into the parameter edit with its text selected.
    void FocusInitString();

protected:
    void BuildControls(plat::DialogTemplate& t) override;
    void DoDataExchange(CDataExchange* pDX) override;

private:
    CProjectionInitProperties* Sheet() const;
    void OnSelChangeList();
    void OnChangeInitString();
};
