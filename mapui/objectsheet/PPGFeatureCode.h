// The "Feature Code" page of the object sheets: a feature category (one
// bit, 1 to 256) and a feature code of that category, both chosen from
// lists named from the string table.
#pragma once

#include "mapengine/objects/ObjectSheetValues.h"
#include "platform/ui/dialogs/propertysheet.h"

class CMapView;
class QListWidget;

constexpr int IDC_FEATURE_CATEGORY_LIST = 1044;
constexpr int IDC_FEATURE_CODE_LIST = 1138;

class CPPGFeatureCode : public CPropertyPage {
public:
    CPPGFeatureCode() : CPropertyPage(174, 127, "Feature Code") {}

    BOOL OnInitDialog() override;
    // The selections become the category and code; a list without one
    // leaves its member as it was.
    void OnOK() override;
    // The codes of the selected category (of the first one when none is
    // selected) that have names.
    void FillCodeList();

    QListWidget* m_CodeList = nullptr;
    QListWidget* m_CategoryList = nullptr;
    CMapView* m_pMapEngine = nullptr;
    FeatureCodeValues m_Values;

protected:
    void BuildControls(plat::DialogTemplate& t) override;
};
