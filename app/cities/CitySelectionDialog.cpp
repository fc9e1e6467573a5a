/*
 * Lets the user pick a city from a list, filtered by country if wanted, and marks the selected one
 * on a small map. A change of filter removes the map's site, empties the list, reads the radio
 * buttons into m_nFilter and fills the list again. A selection leads to ShowSelectedCity, which
 * swaps the site on the map and remembers its city in m_pShownCity. OnOK keeps the choice in
 * m_pSelectedCity, while a city from the assistant goes into the place store and the list is
 * rebuilt to include it.
 */
#include "app/cities/CitySelectionDialog.h"

#include <climits>
#include <memory>

#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

#include "app/cities/CitySite.h"
#include "app/cities/NewCityAssistant.h"
#include "mapengine/engine/MapEngine.h"
#include "mapengine/objects/GraphicObject.h"
#include "mapengine/objects/SiteObject.h"
#include "platform/base/cnum.h"
#include "platform/base/winmath.h"
#include "platform/ui/dialogs/sortedlists.h"
#include "platform/ui/locale/nls.h"
#include "platform/ui/messagebox.h"
#include "timecore/DisplayClock.h"

namespace {

constexpr COLORREF kInsetLabel = RGB(255, 255, 255);

}  // namespace

CCity* AddUserCity(CPlaceStore& places, const CNewCityInfo& info)
{
    auto city = std::make_unique<CCity>();
    city->m_strName = info.m_strName;
    city->m_nCountryId = info.m_nCountryId;
    city->m_nTimeZoneId = info.m_nTimeZoneId;
    city->m_dLatitude = info.m_dLatitude;
    city->m_dLongitude = info.m_dLongitude;
    // Ownership passes to the store, so callers must not delete the city they get back.
    return places.AddUserCity(std::move(city));
}

CCitySelectionDialog::CCitySelectionDialog(CPlaceStore* places, QWidget* parent)
    : CDialog(254, 183, "City Selection Dialog", parent), m_pPlaces(places)
{
}

CCitySelectionDialog::~CCitySelectionDialog() = default;

void CCitySelectionDialog::BuildControls(plat::DialogTemplate& t)
{
    t.Add(-1, 7, 7, 135, 42, new QGroupBox(QStringLiteral("&Filter cities by:")));
    // "C&ountry" is 8 units wider than its template: this system's
    // sans-serif needs them.
    auto* all = t.Add(IDC_CITY_FILTER_ALL, 14, 17, 23, 10, new QRadioButton(QStringLiteral("&All")));
    auto* country = t.Add(IDC_CITY_FILTER_COUNTRY, 41, 17, 48, 10, new QRadioButton(QStringLiteral("C&ountry")));
    m_CountryCombo = t.Add(IDC_CITY_COUNTRIES, 13, 31, 122, 13, new QComboBox);
    // The template's 138 units are the open list's height.
    m_CountryCombo->setMaxVisibleItems((138 - 13) / 8);
    m_CityList = t.Add(IDC_CITY_LIST, 7, 54, 240, 102, new CCityListCtrl);
    auto* ok = t.Add(IDOK, 144, 162, 50, 14, new QPushButton(QStringLiteral("OK")));
    t.Add(IDCANCEL, 197, 162, 50, 14, new QPushButton(QStringLiteral("Cancel")));
    auto* frame = t.Add(IDC_CITY_INSET_FRAME, 153, 7, 94, 42, new QFrame);
    frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    frame->hide();
    auto* addNew = t.Add(IDC_CITY_ADD_NEW, 7, 162, 60, 14, new QPushButton(QStringLiteral("Add &New City")));
    addNew->setAutoDefault(false);
    ok->setDefault(true);

    connect(all, &QRadioButton::clicked, this, [this] { plat::Guarded([this] { OnFilterAll(); }); });
    connect(country, &QRadioButton::clicked, this, [this] { plat::Guarded([this] { OnFilterCountry(); }); });
    // Qt sends activated only for the user's own choice, so refilling the combo box in
    // OnFilterCountry does not run this handler as well.
    connect(m_CountryCombo, QOverload<int>::of(&QComboBox::activated), this,
            [this](int) { plat::Guarded([this] { OnSelChangeCountry(); }); });
    connect(m_CityList, &QTreeWidget::itemSelectionChanged, this,
            [this] { plat::Guarded([this] { ShowSelectedCity(); }); });
    // A click on the row already selected changes no selection, so this signal is what shows its
    // city again. When both signals arrive, the second run only replaces the site with an equal
    // one.
    connect(m_CityList, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem*, int) { plat::Guarded([this] { ShowSelectedCity(); }); });
    connect(addNew, &QPushButton::clicked, this, [this] { plat::Guarded([this] { OnAddNewCity(); }); });
}

void CCitySelectionDialog::DoDataExchange(CDataExchange* pDX) { DDX_Radio(pDX, IDC_CITY_FILTER_ALL, m_nFilter); }

BOOL CCitySelectionDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Needed before the first fill, which ends by fitting the columns from these widths.
    m_CityList->SetUpColumns();
    OnFilterAll();

    QWidget* frame = GetDlgItem(IDC_CITY_INSET_FRAME);
    const QRect g = frame->geometry();
    RECT rc{g.x(), g.y(), g.x() + g.width(), g.y() + g.height()};
    // A negative amount shrinks the rectangle: 100 by 50 becomes 98 by 48. Create then puts the
    // world's rectangle in m_rcMap, and the frame takes its size below.
    InflateRect(rc, -1, -1);
    m_InsetMap.Create(this, rc);
    frame->resize(RectWidth(m_InsetMap.m_rcMap), RectHeight(m_InsetMap.m_rcMap));
    return TRUE;
}

void CCitySelectionDialog::FillCityList()
{
    // One instant for the whole list, so that its rows agree.
    const CTimePoint utc = CDisplayClock::Present();
    int row = 0;
    for (const auto& [id, city] : m_pPlaces->Cities().GetMap())
        AddCityRow(city.get(), row, utc);
    m_CityList->Sort(TRUE);
    m_CityList->FitColumnsToTexts();
}

void CCitySelectionDialog::AddCityRow(CCity* city, int& row, const CTimePoint& utc)
{
    // Countries are matched by name, not by id, so two with the same name share one combo box
    // entry and both their cities are listed. Leaving here skips ++row, which keeps the row
    // numbers without gaps.
    if (m_nFilter == 1 && m_CountryCombo->currentText().toStdString() != city->GetCountryName())
        return;
    CTimeZone* zone = m_pPlaces->TimeZones().Lookup(city->m_nTimeZoneId);
    // Stored in the city itself, and set before the texts because the date and time are read from
    // it. The list's sorting by date or time later reads the same value.
    city->m_SiteTime.Set(utc, zone, city->m_dLatitude, city->m_dLongitude);
    const SYSTEMTIME local = city->m_SiteTime.GetLocalTime().GetAsSystemTime();
    const plat::Nls nls;
    const CCityListCtrl::RowTexts texts{city->GetName(), city->GetZoneAbbreviation(),
                                        nls.FormatDate(local, DATE_SHORTDATE), nls.FormatTime(local, TIME_NOSECONDS)};
    m_CityList->InsertCity(row, city, texts);
    ++row;
}

void CCitySelectionDialog::OnFilterCountry()
{
    // Done before the list is cleared: with m_pShownCity null, a selection change reported by the
    // clearing finds no city to draw again.
    RemoveInsetSite();
    m_CountryCombo->clear();
    m_CityList->clear();
    // Brings the clicked radio button into m_nFilter, which AddCityRow tests, so it has to precede
    // FillCityList.
    UpdateData(TRUE);
    m_CountryCombo->setEnabled(true);
    for (const auto& [id, country] : m_pPlaces->Countries().GetMap()) {
        const QString name = QString::fromStdString(country->m_strName);
        if (m_CountryCombo->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
            plat::InsertSorted(m_CountryCombo, country->m_strName);
    }
    m_CountryCombo->setCurrentIndex(m_CountryCombo->count() > 0 ? 0 : -1);
    FillCityList();
}

void CCitySelectionDialog::OnFilterAll()
{
    RemoveInsetSite();
    m_CountryCombo->clear();
    m_CityList->clear();
    UpdateData(TRUE);
    m_CountryCombo->setEnabled(false);
    FillCityList();
}

void CCitySelectionDialog::OnSelChangeCountry()
{
    RemoveInsetSite();
    m_CityList->clear();
    UpdateData(TRUE);
    FillCityList();
}

void CCitySelectionDialog::ShowSelectedCity()
{
    // The list also reports changes while it fills, before the map exists,
    // and there is none when it could not be made.
    CMapEngine* engine = m_InsetMap.GetEngine();
    if (!engine)
        return;
    if (engine->FindLayer(MAPLAYER_SITE))
        engine->SetLayerActive(-1, TRUE, MAPLAYER_SITE);
    else
        engine->AddSiteLayer();
    // The old site is found through m_pShownCity, so it must go before that pointer changes. Its
    // removal also nulls the pointer, and with no row selected the map is then left without a
    // site.
    RemoveInsetSite();
    CCity* selected = nullptr;
    if (m_CityList->GetSelectedCity(&selected) >= 0)
        m_pShownCity = selected;
    if (!m_pShownCity)
        return;
    CSiteObject* site = engine->AddSite(CitySiteFields(*m_pShownCity, 5, "More Information"));
    if (!site)
        return;
    // The key by which FindInsetSite finds this site again; without it RemoveInsetSite would leave
    // the site on the map.
    site->m_dwOwnerData = reinterpret_cast<uintptr_t>(m_pShownCity);
    site->m_crLabel = kInsetLabel;
    site->m_dwFlags |= GOF_HALO;
    engine->Refresh();
}

CSiteObject* CCitySelectionDialog::FindInsetSite() const
{
    CMapEngine* engine = m_InsetMap.GetEngine();
    if (!engine || !m_pShownCity)
        return nullptr;
    return dynamic_cast<CSiteObject*>(
        engine->FindObjectByOwner(GOF_DEFINITION, reinterpret_cast<uintptr_t>(m_pShownCity)));
}

void CCitySelectionDialog::RemoveInsetSite()
{
    CMapEngine* engine = m_InsetMap.GetEngine();
    if (!engine || !m_pShownCity || !engine->FindLayer(MAPLAYER_SITE))
        return;
    CSiteObject* site = FindInsetSite();
    if (!site)
        return;
    engine->RemoveObject(site);
    m_pShownCity = nullptr;
    engine->Refresh();
}

void CCitySelectionDialog::OnOK()
{
    CCity* city = nullptr;
    // With no row selected, m_pSelectedCity keeps its value and the dialog still ends with IDOK.
    if (m_CityList->GetSelectedCity(&city) >= 0)
        m_pSelectedCity = city;
    EndDialog(IDOK);
}

void CCitySelectionDialog::OnAddNewCity()
{
    CNewCityInfo info(m_pPlaces);
    if (RunNewCityAssistant(info, this) <= 0)
        return;
    CCity* city = AddUserCity(*m_pPlaces, info);
    if (!city) {
        plat::MessageBox(this, "The city could not be added: every city number is taken.", "Chronovista",
                         MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (m_OnCityAdded)
        m_OnCityAdded();
    // setChecked sends no clicked signal, so OnFilterAll is called by hand. The button has to be
    // checked first, since OnFilterAll reads the filter from it and a remaining country filter
    // could hide the new city.
    if (auto* all = GetDlgItemAs<QRadioButton>(IDC_CITY_FILTER_ALL))
        all->setChecked(true);
    OnFilterAll();
    const int row = m_CityList->FindCity(city);
    if (row < 0)
        return;
    QTreeWidgetItem* item = m_CityList->topLevelItem(row);
    m_CityList->setFocus();
    m_CityList->scrollToItem(item);
    // The selection change puts the new city on the inset map through ShowSelectedCity.
    m_CityList->setCurrentItem(item);
    item->setSelected(true);
}
