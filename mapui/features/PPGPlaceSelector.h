// One page of the "Map Features" sheet for a group of feature codes: a
// check list of the codes it offers (checked: the map shows them), and a
// preview of the records that the checked codes and the page's own period
// boxes let through, in which a click puts a feature on the map (see
// CFeatureListCtrl). Typing in "&Search:" scrolls the preview to the first
// name at or after the text.
//
// The selected codes start as the offered codes the engine shows, also for
// a page never opened, so that OK keeps the engine's selection.
#pragma once

#include <string>

#include "mapengine/FeatureCodes.h"
#include "mapengine/FeatureFilter.h"
#include "mapui/features/FeatureListCtrl.h"
#include "platform/ui/dialogs/propertysheet.h"
#include "platform/ui/gdi/imagelist.h"

class CMapView;
class QListWidget;

constexpr int IDC_FEATURE_LIST = 1040;
constexpr int IDC_FEATURE_SEARCH = 1025;
constexpr int IDC_FEATURE_CODES = 1044;
constexpr int IDC_PLACE_OT = 1030;
constexpr int IDC_PLACE_NT = 1031;
constexpr int IDC_PLACE_MODERN = 1032;

class CPPGPlaceSelector : public CPropertyPage {
public:
    // title: the tab's caption.
    explicit CPPGPlaceSelector(const std::string& title);

    // The selected codes: the offered codes that the engine shows.
    void InitSelectedCodes();
    void InitPeriodChecks();
    void FillCodeList();
    // Rows for the records the filter passes; with columns, the columns
    // are set up first.
    void FillFeatureList(bool withColumns);

    BOOL OnInitDialog() override;
    void OnOK() override;

    void OnSearchUpdate();
    void OnCodeListSelChange();
    void OnModern();
    void OnNT();
    void OnOT();

    QListWidget* m_CodeList = nullptr;
    CFeatureListCtrl* m_FeatureList = nullptr;
    std::string m_strSearch;
    BOOL m_nModern = FALSE;
    BOOL m_nNT = FALSE;  // 2: some of its periods
    BOOL m_nOT = FALSE;
    CImageList m_ImageList;
    CFeatureCodeSet m_OfferedCodes;
    CFeatureCodeSet m_SelectedCodes;
    CFeatureFilter m_Filter;
    CMapView* m_pMapEngine = nullptr;
    std::string m_strTitle;

protected:
    void BuildControls(plat::DialogTemplate& t) override;
    void DoDataExchange(CDataExchange* pDX) override;

private:
    // Sets or clears the periods in the preview's mask as the box says and
    // shows the preview again.
    void OnPeriodBox(BOOL& box, DWORD periods, bool threeStates);
    void RefillFeatureList();
};
