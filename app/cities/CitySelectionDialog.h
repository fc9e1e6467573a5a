// The City Selection dialog: every city the main control knows (shipped
// and the user's own), optionally only those of one country, in a sortable
// list, with an inset world map that shows day and night and the city
// chosen in the list. "Add &New City" runs the New City Assistant and adds
// its city to the place store as a user city.
#pragma once

#include <functional>

#include "app/cities/CityListCtrl.h"
#include "app/cities/InsetMap.h"
#include "platform/ui/dialogs/dialog.h"
#include "timecore/PlaceStore.h"

class CNewCityInfo;
class CSiteObject;
class QComboBox;

constexpr int IDD_CITY_SELECTION = 201;
constexpr int IDC_CITY_COUNTRIES = 1000;
constexpr int IDC_CITY_LIST = 1001;
constexpr int IDC_CITY_FILTER_COUNTRY = 1003;
constexpr int IDC_CITY_FILTER_ALL = 1004;
constexpr int IDC_CITY_INSET_FRAME = 1005;
constexpr int IDC_CITY_ADD_NEW = 232;

// A user city made from what the assistant found out, under the store's
// next free id. Null when no id is left.
CCity* AddUserCity(CPlaceStore& places, const CNewCityInfo& info);

class CCitySelectionDialog : public CDialog {
public:
    explicit CCitySelectionDialog(CPlaceStore* places, QWidget* parent = nullptr);
    ~CCitySelectionDialog() override;

    BOOL OnInitDialog() override;
    void OnOK() override;

    void OnFilterAll();
    void OnFilterCountry();
    void OnSelChangeCountry();
    void ShowSelectedCity();
    void OnAddNewCity();

    // The inset's site of the shown city, null when there is none.
    CSiteObject* FindInsetSite() const;
    // Called after each city the assistant adds, so that the opener keeps it
    // at once rather than when the dialog ends.
    std::function<void()> m_OnCityAdded;

    CCityListCtrl* m_CityList = nullptr;
    QComboBox* m_CountryCombo = nullptr;
    int m_nFilter = 0;  // 0 "&All", 1 "C&ountry"
    CInsetMap m_InsetMap;
    // After IDOK: the chosen city, null when no row was selected.
    CCity* m_pSelectedCity = nullptr;
    // The city whose site the inset shows.
    CCity* m_pShownCity = nullptr;
    // The cities listed, and where new ones go.
    CPlaceStore* m_pPlaces;

protected:
    void BuildControls(plat::DialogTemplate& t) override;
    void DoDataExchange(CDataExchange* pDX) override;

private:
    void FillCityList();
    void AddCityRow(CCity* city, int& row, const CTimePoint& utc);
    void RemoveInsetSite();
};
