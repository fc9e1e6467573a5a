// The City Selection dialog through the dialog runner, on the small place
// table: its list and sorting, the country filter, the inset map, and the
// city the assistant adds.
#include <functional>
#include <string>
#include <vector>

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <gtest/gtest.h>

#include "app/cities/CitySelectionDialog.h"
#include "app/cities/InsetMap.h"
#include "app/cities/NewCityAssistant.h"
#include "mapengine/engine/MapEngine.h"
#include "mapengine/layers/TimeShadeLayer.h"
#include "mapengine/objects/GraphicObject.h"
#include "mapengine/objects/InformationLink.h"
#include "mapengine/objects/SiteObject.h"
#include "platform/base/winmath.h"
#include "platform/ui/dialogs/propertysheet.h"
#include "platform/ui/dialogs/runmodal.h"
#include "platform/ui/dialogs/wizard.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/wnd/wnd.h"
#include "tests/app/CityTestSupport.h"

using namespace citytest;

namespace {

using Names = std::vector<std::string>;

// Each test builds a dialog on m_places.store, and Run opens it and hands it to a callback that
// works on it while DoModal is running. GoogleTest makes a new fixture object for each test, so
// the cities one test adds and the wizard handler it sets do not reach the next.
class CitySelectionDialogTest : public ::testing::Test {
protected:
    // Runs the dialog; act works on it and says how it ends. A wizard the
    // dialog opens goes to m_wizard.
    int Run(CCitySelectionDialog& dlg, std::function<int(CCitySelectionDialog&)> act)
    {
        // The dialog and an assistant opened from it both arrive through this one callback, the
        // second while the first is still inside act. The wizard is therefore looked for first:
        // the reference cast to CCitySelectionDialog below would throw std::bad_cast on it.
        plat::ScopedModalRunner runner([&](QDialog& d) {
            // With no handler set the wizard is cancelled, because calling an empty std::function
            // would throw.
            if (auto* wizard = dynamic_cast<CWizard*>(&d))
                return m_wizard ? m_wizard(*wizard) : IDCANCEL;
            return act(dynamic_cast<CCitySelectionDialog&>(d));
        });
        return dlg.DoModal();
    }
    static Names Listed(const CCitySelectionDialog& d)
    {
        // The names are taken in row order, so comparing the result checks the sorting as well as
        // the contents.
        Names names;
        for (int row = 0; row < d.m_CityList->topLevelItemCount(); ++row)
            names.push_back(d.m_CityList->topLevelItem(row)->text(0).toStdString());
        return names;
    }
    static void Select(CCitySelectionDialog& d, const std::string& name)
    {
        for (int row = 0; row < d.m_CityList->topLevelItemCount(); ++row) {
            QTreeWidgetItem* item = d.m_CityList->topLevelItem(row);
            if (item->text(0).toStdString() == name) {
                // Making the row current is enough for the inset to follow; the inset test reads
                // the new site straight after this call.
                d.m_CityList->setCurrentItem(item);
                return;
            }
        }
        // ADD_FAILURE marks the test as failed but does not leave it, so the caller goes on with
        // the selection it had before.
        ADD_FAILURE() << "no row " << name;
    }
    static void FilterByCountry(CCitySelectionDialog& d, const std::string& country)
    {
        d.GetDlgItemAs<QRadioButton>(IDC_CITY_FILTER_COUNTRY)->click();
        if (!country.empty()) {
            // The handler is called by hand after the text is set, so the refill of the list does
            // not depend on a signal from the combo box. An empty country skips both steps and
            // keeps the entry the filter opens on.
            d.m_CountryCombo->setCurrentText(QString::fromStdString(country));
            d.OnSelChangeCountry();
        }
    }
    // The inset's sites made from a definition.
    static std::vector<CSiteObject*> InsetSites(const CCitySelectionDialog& d)
    {
        std::vector<CSiteObject*> sites;
        CMapEngine* engine = d.m_InsetMap.GetEngine();
        // The engine is tested in the loop condition, so an inset without an engine gives an empty
        // result. Objects without GOF_DEFINITION are passed over.
        for (int i = 0; engine && i < engine->GetObjectCount(); ++i)
            if (engine->GetObject(i)->m_dwFlags & GOF_DEFINITION)
                sites.push_back(dynamic_cast<CSiteObject*>(engine->GetObject(i)));
        return sites;
    }
    // Walks the assistant to a city of France with the name and finishes.
    void AssistantAdds(const std::string& name)
    {
        // This only stores the steps; they are taken when the dialog opens the assistant, so the
        // call must come before OnAddNewCity. The name is captured by value because the stored
        // function is run after this method has returned.
        m_wizard = [name](CWizard& w) {
            auto* countries = w.GetActivePage()->GetDlgItemAs<QListWidget>(IDC_NEWCITY_COUNTRIES);
            countries->setCurrentItem(countries->findItems("France", Qt::MatchExactly).front());
            EXPECT_TRUE(w.PressNext());
            // PressNext has changed the page, so GetActivePage is called anew for the fields of
            // the second one.
            w.GetActivePage()->GetDlgItemAs<QLineEdit>(IDC_NEWCITY_NAME)->setText(QString::fromStdString(name));
            // Degrees and minutes are typed apart: 45 and 45 make a latitude of 45 + 45/60 =
            // 45.75, and 4 and 51 make a longitude of 4 + 51/60 = 4.85, the values the test of the
            // added city expects.
            w.GetActivePage()->GetDlgItemAs<QLineEdit>(IDC_NEWCITY_LAT_DEG)->setText("45");
            w.GetActivePage()->GetDlgItemAs<QLineEdit>(IDC_NEWCITY_LAT_MIN)->setText("45");
            w.GetActivePage()->GetDlgItemAs<QLineEdit>(IDC_NEWCITY_LON_DEG)->setText("4");
            w.GetActivePage()->GetDlgItemAs<QLineEdit>(IDC_NEWCITY_LON_MIN)->setText("51");
            return IDOK;
        };
    }

    PlaceFixture m_places;
    std::function<int(CWizard&)> m_wizard;
};

TEST_F(CitySelectionDialogTest, OpensOnEveryCitySortedByNameWithItsRowTexts)
{
    CCitySelectionDialog dlg(&m_places.store);
    Names names;
    std::vector<std::string> paris;
    // Both starting values are ones the checks below reject, so the test also fails if the
    // callback is not run.
    bool comboEnabled = true;
    int filter = -1;
    Run(dlg, [&](CCitySelectionDialog& d) {
        names = Listed(d);
        // Paris is third in the expected order, hence row 2. A shorter list falls back to row 0,
        // and the comparisons then report the wrong text.
        for (int c = 0; c < 4; ++c)
            paris.push_back(d.m_CityList->topLevelItem(names.size() > 2 ? 2 : 0)->text(c).toStdString());
        comboEnabled = d.m_CountryCombo->isEnabled();
        filter = d.m_nFilter;
        EXPECT_EQ(d.m_CityList->headerItem()->text(0), "City");
        EXPECT_EQ(d.m_CityList->headerItem()->text(3), "Time");
        return IDCANCEL;
    });
    // Byte order: capitals before small letters.
    EXPECT_EQ(names, (Names{"Houston", "Lisbon", "Paris", "Phoenix", "Tokyo", "osaka"}));
    // The table's time is 12:00 UTC, and Paris is two hours ahead of it in June, hence CEST and
    // 2:00 PM.
    EXPECT_EQ(paris, (std::vector<std::string>{"Paris", "CEST", "6/15/2026", "2:00 PM"}));
    EXPECT_FALSE(comboEnabled);
    EXPECT_EQ(filter, 0);
    EXPECT_EQ(dlg.m_CityList->m_nSortColumn, 0);
}

TEST_F(CitySelectionDialogTest, EveryDateTimeAndZoneTextFitsItsColumn)
{
    // The C locale's short date ("15 Jun 2026") is wider than a fifth of the
    // list; it must be shown whole, not cut off.
    const QLocale old;
    for (const QLocale& locale : {QLocale(QLocale::English, QLocale::UnitedStates), QLocale::c()}) {
        // The locale is set before the dialog is built, so that its texts and column widths are
        // made in it. A new dialog for each locale keeps the widths of one from carrying over to
        // the other.
        QLocale::setDefault(locale);
        CCitySelectionDialog dlg(&m_places.store);
        Run(dlg, [&](CCitySelectionDialog& d) {
            CCityListCtrl& list = *d.m_CityList;
            int used = 0;
            for (int c = 0; c < 4; ++c) {
                used += list.header()->sectionSize(c);
                // What the view itself needs to show the column's texts whole.
                EXPECT_GE(list.header()->sectionSize(c), list.NeededWidth(c))
                    << locale.name().toStdString() << " column " << c;
            }
            // The four columns together must still fit the list, so what one column gains in width
            // the others have to give up.
            EXPECT_LE(used, list.width()) << locale.name().toStdString();
            return IDCANCEL;
        });
    }
    // The default locale belongs to the whole process; left changed, it would alter the date texts
    // of later tests.
    QLocale::setDefault(old);
}

TEST_F(CitySelectionDialogTest, EachColumnSortsAscendingThenDescendingOnItsSecondClick)
{
    // A city whose zone is unknown has an empty abbreviation.
    m_places.store.AddCity(City(16, "Nowhere", kFrance, 99, 0, 0));
    // The clicks go to one dialog in turn, so each entry is the state after all those before it.
    // The list opens ascending by name, which is why the first click on column 0 already reverses
    // it. sortColumn is the column while it is ascending and -1 once it is descending, so a third
    // click on column 1 sorts upwards again.
    struct Click {
        int column;
        Names order;
        int sortColumn;
    } clicks[] = {
        {0, {"osaka", "Tokyo", "Phoenix", "Paris", "Nowhere", "Lisbon", "Houston"}, -1},
        {0, {"Houston", "Lisbon", "Nowhere", "Paris", "Phoenix", "Tokyo", "osaka"}, 0},
        // CDT, CEST, JST, JST, MST, WEST; equal keys keep their order.
        {1, {"Nowhere", "Houston", "Paris", "Tokyo", "osaka", "Phoenix", "Lisbon"}, 1},
        {1, {"Lisbon", "Phoenix", "Tokyo", "osaka", "Paris", "Houston", "Nowhere"}, -1},
        {1, {"Nowhere", "Houston", "Paris", "Tokyo", "osaka", "Phoenix", "Lisbon"}, 1},
        // Local times at 12:00 UTC: 5:00, 7:00, 12:00, 13:00, 14:00, 21:00.
        {2, {"Phoenix", "Houston", "Nowhere", "Lisbon", "Paris", "Tokyo", "osaka"}, 2},
        {2, {"Tokyo", "osaka", "Paris", "Lisbon", "Nowhere", "Houston", "Phoenix"}, -1},
        {3, {"Phoenix", "Houston", "Nowhere", "Lisbon", "Paris", "Tokyo", "osaka"}, 3},
        {3, {"Tokyo", "osaka", "Paris", "Lisbon", "Nowhere", "Houston", "Phoenix"}, -1},
    };
    CCitySelectionDialog dlg(&m_places.store);
    Run(dlg, [&](CCitySelectionDialog& d) {
        // Paris is selected once, before the first click, and its row then changes under it: row 3
        // by name, row 2 by zone, row 4 by zone descending.
        Select(d, "Paris");
        for (const Click& c : clicks) {
            SCOPED_TRACE(c.column);
            d.m_CityList->OnColumnClick(c.column);
            EXPECT_EQ(Listed(d), c.order);
            EXPECT_EQ(d.m_CityList->m_nSortColumn, c.sortColumn);
            // The selection moves with its row.
            CCity* selected = nullptr;
            d.m_CityList->GetSelectedCity(&selected);
            EXPECT_EQ(selected ? selected->m_strName : "", "Paris");
        }
        return IDCANCEL;
    });
}

TEST_F(CitySelectionDialogTest, DateAndTimeCompareTheFullLocalTime)
{
    CCity* tokyo = m_places.store.FindCity(kTokyoCity);
    CCity* paris = m_places.store.FindCity(kParisCity);
    // The current instant will do, as the result does not hang on it: Tokyo is seven or eight
    // hours ahead of Paris all year.
    const CTimePoint utc = CTimePoint::GetCurrentTime();
    tokyo->m_SiteTime.Set(utc, m_places.store.TimeZones().Lookup(kTokyo), 0, 0);
    paris->m_SiteTime.Set(utc, m_places.store.TimeZones().Lookup(kParis), 0, 0);
    // The date column and the time column both compare date and time together. At 20:00 UTC in
    // June Paris has 22:00 and Tokyo 5:00 on the next day; by the clock reading alone Tokyo would
    // wrongly come first.
    for (int column : {2, 3}) {
        EXPECT_EQ(CCityListCtrl::CompareCities(paris, tokyo, column, utc), -1);
        EXPECT_EQ(CCityListCtrl::CompareCities(tokyo, paris, column, utc), 1);
        EXPECT_EQ(CCityListCtrl::CompareCities(tokyo, tokyo, column, utc), 0);
    }
    // A column outside 0 to 3 has nothing to compare and counts as equal.
    EXPECT_EQ(CCityListCtrl::CompareCities(paris, tokyo, 4, utc), 0);
}

TEST_F(CitySelectionDialogTest, TheCountryFilterListsTheCitiesOfOneCountryName)
{
    struct Case {
        const char* country;  // empty: the first, as the filter opens
        Names cities;
    } cases[] = {
        {"", {}},  // Atlantis has no city
        {"United States", {"Houston", "Phoenix"}},  // filed under its states
        {"Japan", {"Tokyo", "osaka"}},  // two countries of that name
        {"France", {"Paris"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.country);
        CCitySelectionDialog dlg(&m_places.store);
        Names countries, cities;
        bool enabled = false;
        const int result = Run(dlg, [&](CCitySelectionDialog& d) {
            FilterByCountry(d, c.country);
            for (int i = 0; i < d.m_CountryCombo->count(); ++i)
                countries.push_back(d.m_CountryCombo->itemText(i).toStdString());
            cities = Listed(d);
            enabled = d.m_CountryCombo->isEnabled();
            return IDOK;
        });
        // A name stands in the combo box once, though two countries are called Japan, and Atlantis
        // is offered although it has no city.
        EXPECT_EQ(countries, (Names{"Atlantis", "France", "Japan", "Portugal", "United States"}));
        EXPECT_EQ(cities, c.cities);
        EXPECT_TRUE(enabled);
        EXPECT_EQ(dlg.m_nFilter, 1);
        // OK with no row selected gives IDOK and no city.
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(dlg.m_pSelectedCity, nullptr);
    }
}

TEST_F(CitySelectionDialogTest, OkGivesTheSelectedCity)
{
    CCitySelectionDialog dlg(&m_places.store);
    const int result = Run(dlg, [&](CCitySelectionDialog& d) {
        Select(d, "Lisbon");
        return IDOK;
    });
    EXPECT_EQ(result, IDOK);
    // The dialog hands out the store's own record and not a copy, so the addresses are compared.
    EXPECT_EQ(dlg.m_pSelectedCity, m_places.store.FindCity(kLisbonCity));
}

TEST_F(CitySelectionDialogTest, TheInsetShowsOneSiteForTheSelectedCityOverDayAndNight)
{
    CCitySelectionDialog dlg(&m_places.store);
    Run(dlg, [&](CCitySelectionDialog& d) {
        CMapEngine* engine = d.m_InsetMap.GetEngine();
        EXPECT_NE(engine, nullptr);
        // ASSERT_NE cannot be used here, since it returns without a value and this lambda must
        // return an int. The null check ends the dialog by hand instead.
        if (!engine)
            return IDCANCEL;
        EXPECT_NE(engine->FindLayer(MAPLAYER_TIMESHADE), nullptr);
        EXPECT_TRUE(InsetSites(d).empty());

        // Two cities in turn show that a selection replaces the site: if Tokyo's stayed, there
        // would be two after Paris.
        for (const char* name : {"Tokyo", "Paris"}) {
            Select(d, name);
            const std::vector<CSiteObject*> sites = InsetSites(d);
            EXPECT_EQ(sites.size(), 1u);
            if (sites.size() != 1)
                continue;
            CSiteObject* site = sites[0];
            const CCity* city = d.m_pShownCity;
            EXPECT_EQ(city->m_strName, name);
            EXPECT_EQ(site->m_strText, name);
            EXPECT_DOUBLE_EQ(site->m_dLongitude, city->m_dLongitude);
            EXPECT_DOUBLE_EQ(site->m_dLatitude, city->m_dLatitude);
            EXPECT_EQ(site->m_crLabel, RGB(255, 255, 255));
            EXPECT_TRUE(site->m_dwFlags & GOF_HALO);
            // The site's owner data, like the number of its link, carries the address of the city
            // record and not its id.
            EXPECT_EQ(site->m_dwOwnerData, reinterpret_cast<uintptr_t>(city));
            EXPECT_EQ(site->m_nSymbolCell, 1);
            EXPECT_EQ(site->GetLinkCount(), 1);
            if (site->GetLinkCount() == 1) {
                CInformationLink& link = *site->m_Links[0];
                EXPECT_EQ(link.GetKind(), 5);
                EXPECT_EQ(link.GetCaption(), "More Information");
                EXPECT_EQ(link.GetNumber(), reinterpret_cast<intptr_t>(city));
            }
        }

        // Noon at Greenwich in June: the Sahara in the sun, the Pacific at night.
        CWnd* wnd = d.m_InsetMap.GetWindow();
        // The window is painted before its pixels are read; otherwise the surface could still hold
        // an earlier picture.
        wnd->UpdateWindow();
        // The sum of the three channels runs from 0 to 765, so the limit of 150 below stands for
        // an average of 50 per channel.
        auto brightness = [&](double lon, double lat) {
            POINT pt;
            engine->GeoToClient(lon, lat, &pt);
            const QRgb c = wnd->Surface().pixel(pt.x, pt.y);
            return qRed(c) + qGreen(c) + qBlue(c);
        };
        // At 12:00 UTC the sun time at 10 degrees east is about 12:40. At 170 degrees west it is
        // 170 / 15, or about 11.3 hours, behind Greenwich, which makes it about 0:40.
        EXPECT_GT(brightness(10, 20), 150);
        EXPECT_LT(brightness(-170, -5), 150);

        // Another filter takes the site away.
        FilterByCountry(d, "");
        // The first country, Atlantis, has no city, so the list is empty and no row is left to
        // keep the site.
        EXPECT_TRUE(InsetSites(d).empty());
        EXPECT_EQ(d.m_pShownCity, nullptr);
        return IDCANCEL;
    });
}

TEST_F(CitySelectionDialogTest, WithoutItsTimeShadeTheInsetSaysSoAndTheDialogStillWorks)
{
    // The maker is a hook that outlasts the dialog. A null layer plays the part of a failed load,
    // and the hook has to be in place before the dialog runs.
    CInsetMap::ShadeLayerMaker() = [] { return std::unique_ptr<CTimeShadeLayer>(); };
    auto sink = std::make_shared<plat::RecordingSink>();
    sink->Answer(IDOK);
    plat::ScopedMessageSink scoped(sink);
    CCitySelectionDialog dlg(&m_places.store);
    const int result = Run(dlg, [&](CCitySelectionDialog& d) {
        EXPECT_EQ(d.m_InsetMap.GetEngine()->FindLayer(MAPLAYER_TIMESHADE), nullptr);
        Select(d, "Tokyo");
        EXPECT_EQ(InsetSites(d).size(), 1u);
        return IDOK;
    });
    // The hook is cleared before the ASSERT_EQ below, which leaves the test when it fails and
    // would otherwise pass the failing maker on to later tests.
    CInsetMap::ShadeLayerMaker() = nullptr;
    ASSERT_EQ(sink->boxes.size(), 1u);
    EXPECT_EQ(sink->boxes[0].text, "Unable to load time shade layer");
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dlg.m_pSelectedCity, m_places.store.FindCity(kTokyoCity));
}

TEST_F(CitySelectionDialogTest, AddNewCityListsSelectsAndShowsTheUserCity)
{
    // A plain name, one with a comma and a two-byte UTF-8 letter, and one of 255 bytes must all
    // come through unchanged.
    struct Case {
        std::string name;
    } cases[] = {{"Lyon"}, {"Saint-Denis, La R\xC3\xA9union"}, {std::string(255, 'N')}};
    // The rounds share one store, so the expected id moves on with them: kNextCityId + 1, then +
    // 2, then + 3.
    int32_t nextId = kNextCityId;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.substr(0, 20));
        AssistantAdds(c.name);
        CCitySelectionDialog dlg(&m_places.store);
        int keptByOpener = 0;
        dlg.m_OnCityAdded = [&keptByOpener] { ++keptByOpener; };
        // The assistant holds the whole program while it runs: the dialog
        // can neither start a second one nor close meanwhile.
        auto finish = m_wizard;
        // The steps from AssistantAdds were copied to finish first, because calling m_wizard in
        // here would call this same lambda without end.
        m_wizard = [&](CWizard& w) {
            EXPECT_EQ(w.windowModality(), Qt::ApplicationModal);
            EXPECT_EQ(w.parentWidget(), &dlg);
            return finish(w);
        };
        CCity* added = nullptr;
        Run(dlg, [&](CCitySelectionDialog& d) {
            // The filter is on; the new city switches the dialog to all.
            FilterByCountry(d, "Japan");
            // The call returns after the assistant has closed, so the checks below see its result
            // while the dialog is still open.
            d.OnAddNewCity();
            EXPECT_EQ(d.m_nFilter, 0);
            EXPECT_TRUE(d.GetDlgItemAs<QRadioButton>(IDC_CITY_FILTER_ALL)->isChecked());
            EXPECT_FALSE(d.m_CountryCombo->isEnabled());
            const int row = d.m_CityList->GetSelectedCity(&added);
            EXPECT_EQ(row, d.m_CityList->FindCity(added));
            EXPECT_GE(row, 0);
            // Six cities are there at the start and each round leaves one more, so the rounds list
            // 7, 8 and 9.
            EXPECT_GE(Listed(d).size(), 7u);
            const std::vector<CSiteObject*> sites = InsetSites(d);
            EXPECT_EQ(sites.size(), 1u);
            if (!sites.empty()) {
                EXPECT_EQ(sites[0]->m_strText, c.name);
            }
            return IDCANCEL;
        });
        ASSERT_NE(added, nullptr);
        // The city stays in the table whatever closed the dialog, and the
        // opener was told of it at once.
        EXPECT_EQ(keptByOpener, 1);
        // m_nNextId holds the last id given out, not a free one: the new city gets the number
        // after it, and the counter then equals that city's id.
        EXPECT_EQ(added->m_nId, nextId + 1);
        EXPECT_EQ(m_places.store.Cities().m_nNextId, nextId + 1);
        EXPECT_EQ(m_places.store.FindCity(added->m_nId), added);
        EXPECT_EQ(added->m_strName, c.name);
        EXPECT_EQ(added->m_bUserDefined, 1);
        EXPECT_EQ(added->m_nCountryId, kFrance);
        // The steps enter no time zone; it follows from the choice of France.
        EXPECT_EQ(added->m_nTimeZoneId, kParis);
        EXPECT_DOUBLE_EQ(added->m_dLatitude, 45.75);
        EXPECT_DOUBLE_EQ(added->m_dLongitude, 4.85);
        nextId = added->m_nId;
    }
}

TEST_F(CitySelectionDialogTest, ACancelledAssistantAddsNothing)
{
    m_wizard = [](CWizard&) { return IDCANCEL; };
    CCitySelectionDialog dlg(&m_places.store);
    int keptByOpener = 0;
    dlg.m_OnCityAdded = [&keptByOpener] { ++keptByOpener; };
    Run(dlg, [&](CCitySelectionDialog& d) {
        d.OnAddNewCity();
        EXPECT_EQ(Listed(d).size(), 6u);
        return IDCANCEL;
    });
    EXPECT_EQ(keptByOpener, 0);
    EXPECT_EQ(m_places.store.Cities().GetCount(), 6u);
    // The counter has not moved either, so a cancelled assistant uses up no id.
    EXPECT_EQ(m_places.store.Cities().m_nNextId, kNextCityId);
}

TEST_F(CitySelectionDialogTest, ANewCityNeverReplacesARecordUnderTheNextIds)
{
    // A stale "UserCity.dat" left records where the next id points.
    CPlaceStore& store = m_places.store;
    const CCityTable& cities = store.Cities();
    CCity* held21 = store.AddCity(City(kNextCityId + 1, "Held", kFrance, kParis, 1, 1));
    CCity* held22 = store.AddCity(City(kNextCityId + 2, "Also held", kFrance, kParis, 2, 2));
    CNewCityInfo info(&store);
    info.m_strName = "Fresh";
    CCity* fresh = AddUserCity(store, info);
    ASSERT_NE(fresh, nullptr);
    // The two ids after the counter are taken, so the search goes on to the third, and the counter
    // moves there with it.
    EXPECT_EQ(fresh->m_nId, kNextCityId + 3);
    EXPECT_EQ(cities.m_nNextId, kNextCityId + 3);
    EXPECT_EQ(cities.Lookup(kNextCityId + 1), held21);
    EXPECT_EQ(cities.Lookup(kNextCityId + 2), held22);
    EXPECT_EQ(held21->m_strName, "Held");
    // No id left above the next id: a free one below it is taken.
    store.SetNextCityId(INT32_MAX);
    const size_t before = cities.GetCount();
    CCity* low = AddUserCity(store, info);
    ASSERT_NE(low, nullptr);
    EXPECT_EQ(cities.GetCount(), before + 1);
    // Counting up from INT32_MAX would overflow. The new city gets id 1 instead, and the counter
    // stays where it is.
    EXPECT_EQ(low->m_nId, 1);
    EXPECT_EQ(cities.m_nNextId, INT32_MAX);
}

TEST_F(CitySelectionDialogTest, TheInsetMapOutlivesTheWindowsItsDialogDeleted)
{
    auto parent = std::make_unique<QWidget>();
    parent->resize(300, 200);
    {
        CInsetMap inset;
        ASSERT_TRUE(inset.Create(parent.get(), RECT{10, 10, 151, 78}));
        ASSERT_NE(inset.GetWindow(), nullptr);
        // The world keeps its two-to-one shape inside the rectangle.
        EXPECT_NEAR(RectWidth(inset.m_rcMap), 2 * RectHeight(inset.m_rcMap), 2);
        // Deleting the parent deletes its child windows while the inset still exists. GetWindow
        // must then give null, so that the inset's destructor at the end of the block does not
        // delete them again.
        parent.reset();
        EXPECT_EQ(inset.GetWindow(), nullptr);
    }
    // And the usual order: the map first, its windows with it.
    auto other = std::make_unique<QWidget>();
    {
        CInsetMap inset;
        ASSERT_TRUE(inset.Create(other.get(), RECT{0, 0, 100, 50}));
    }
    // The inset was destroyed at the end of the block and its parent lives on, so a window left
    // behind would still be found here.
    EXPECT_TRUE(other->findChildren<CWnd*>().isEmpty());
}

}  // namespace
