// The New City Assistant through the dialog runner, on the small place
// table: the way through its pages, their texts, and what Finish accepts.
#include <functional>
#include <string>
#include <vector>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <gtest/gtest.h>

#include "app/cities/NewCityAssistant.h"
#include "platform/ui/dialogs/propertysheet.h"
#include "platform/ui/dialogs/runmodal.h"
#include "platform/ui/dialogs/wizard.h"
#include "platform/ui/messagebox.h"
#include "tests/app/CityTestSupport.h"

using namespace citytest;

namespace {

// Gives each test the small place table, an empty record and a sink that catches message boxes, so
// that a refused Finish can be checked without a box waiting for a user.
class NewCityAssistantTest : public ::testing::Test {
protected:
    NewCityAssistantTest() : m_info(&m_places.store), m_sink(std::make_shared<plat::RecordingSink>()), m_scoped(m_sink)
    {
    }

    // Runs the assistant; act drives it and says how the runner ends.
    int Run(std::function<int(CWizard&)> act)
    {
        // The runner stands in for the modal loop only during this call. Its return value is the
        // dialog's result: IDCANCEL leaves the assistant without Finish.
        plat::ScopedModalRunner runner([&](QDialog& d) { return act(dynamic_cast<CWizard&>(d)); });
        return RunNewCityAssistant(m_info);
    }

    // Looks on the active page only, so an id must belong to the page now shown, and the item has
    // to be fetched again after Next or Back.
    template <class W>
    static W* Item(CWizard& w, int id)
    {
        return w.GetActivePage()->GetDlgItemAs<W>(id);
    }
    // The text must match exactly one entry. A name listed twice, as Japan is in the country list,
    // can't be chosen this way.
    static void Choose(CWizard& w, int listId, const std::string& text)
    {
        auto* list = Item<QListWidget>(w, listId);
        ASSERT_NE(list, nullptr);
        const auto found = list->findItems(QString::fromStdString(text), Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << text;
        list->setCurrentItem(found.front());
    }
    // A missing list gives an empty vector, so that the comparison in the test fails and nothing
    // is read through a null pointer.
    static std::vector<std::string> Entries(CWizard& w, int listId)
    {
        std::vector<std::string> out;
        auto* list = Item<QListWidget>(w, listId);
        for (int i = 0; list && i < list->count(); ++i)
            out.push_back(list->item(i)->text().toStdString());
        return out;
    }
    static void Type(CWizard& w, int id, const std::string& text)
    {
        Item<QLineEdit>(w, id)->setText(QString::fromStdString(text));
    }
    // Reads an edit field or a label. A control that is missing or of another kind gives a text of
    // its own, so it can't pass for an empty field.
    static std::string Text(CWizard& w, int id)
    {
        QWidget* item = w.GetActivePage()->GetDlgItem(id);
        if (auto* edit = qobject_cast<QLineEdit*>(item))
            return edit->text().toStdString();
        if (auto* label = qobject_cast<QLabel*>(item))
            return label->text().toStdString();
        return "(none)";
    }
    // From the country page to the name page through the given choices
    // (an empty choice leaves the page's own selection).
    static void WalkToCityPage(CWizard& w, const std::string& country, const std::string& state,
                               const std::string& zone)
    {
        // Each assertion leaves only this helper, not the test that called it.
        Choose(w, IDC_NEWCITY_COUNTRIES, country);
        ASSERT_TRUE(w.PressNext());
        // The assistant decides which pages come up, so the helper asks where it is after each
        // Next. A state or zone given for a page that is skipped is not used.
        if (w.GetActiveId() == IDD_NEWCITY_STATE) {
            if (!state.empty())
                Choose(w, IDC_NEWCITY_STATES, state);
            ASSERT_TRUE(w.PressNext());
        }
        if (w.GetActiveId() == IDD_NEWCITY_TIMEZONE) {
            if (!zone.empty())
                Choose(w, IDC_NEWCITY_ZONES, zone);
            ASSERT_TRUE(w.PressNext());
        }
        // Every walk must end on the name page, since the callers go on to read and fill its
        // fields.
        ASSERT_EQ(w.GetActiveId(), IDD_NEWCITY_CITY);
    }

    // Declared before the record, which is built with the address of the store in it. The sink
    // likewise comes before the object that puts it in force.
    PlaceFixture m_places;
    CNewCityInfo m_info;
    std::shared_ptr<plat::RecordingSink> m_sink;
    plat::ScopedMessageSink m_scoped;
};

TEST_F(NewCityAssistantTest, CountryPageListsEveryCountrySortedWithTheFirstSelected)
{
    std::vector<std::string> entries;
    std::string title;
    DWORD buttons = 0;
    // The page exists only while the runner is at work, so title, entries and buttons are copied
    // out for the checks that follow.
    Run([&](CWizard& w) {
        title = w.windowTitle().toStdString();
        entries = Entries(w, IDC_NEWCITY_COUNTRIES);
        buttons = w.GetWizardButtons();
        EXPECT_EQ(Item<QListWidget>(w, IDC_NEWCITY_COUNTRIES)->currentRow(), 0);
        return IDCANCEL;
    });
    EXPECT_EQ(title, "New City Assistant");
    // Two countries of the same name are both listed; the sort doesn't merge them.
    EXPECT_EQ(entries, (std::vector<std::string>{"Atlantis", "France", "Japan", "Japan", "Portugal",
                                                 "United States"}));
    // The first page has no Back, and Finish is shown but disabled.
    EXPECT_EQ(buttons, PSWIZB_NEXT | PSWIZB_DISABLEDFINISH);
}

// Walks to the name page and back for each kind of country and notes every page on the way. The
// page ids are 211 for the country, 215 for the state, 212 for the zone and 213 for the name.
// Texas, with a state and two zones, passes through all four.
TEST_F(NewCityAssistantTest, NextAndBackFollowTheStatesAndZonesOfTheChoice)
{
    struct Case {
        const char* country;
        const char* state;
        std::vector<int> forward;  // pages from the country page on
        std::vector<int> back;     // pages Back gives from the name page on
        // The walk never picks a zone, so this is the page's own selection where there are
        // several: the Azores for Portugal and Chicago for Texas, the first of their lists.
        int zone;                  // the zone the record holds
    } cases[] = {
        // One zone, no states: the state and zone pages are skipped.
        {"France", "", {211, 213}, {213, 211}, kParis},
        // Several zones, no states: Back from the zone page skips the state page.
        {"Portugal", "", {211, 212, 213}, {213, 212, 211}, kAzores},
        // A state with one zone skips the zone page both ways.
        {"United States", "Arizona", {211, 215, 213}, {213, 215, 211}, kPhoenix},
        {"United States", "Texas", {211, 215, 212, 213}, {213, 212, 215, 211}, kChicago},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.country) + "/" + c.state);
        // A new record for each case, because the record keeps the choices made and would carry
        // them into the next run.
        CNewCityInfo info(&m_places.store);
        std::vector<int> forward, back;
        std::vector<DWORD> buttons;
        plat::ScopedModalRunner runner([&](QDialog& d) {
            auto& w = dynamic_cast<CWizard&>(d);
            forward.push_back(w.GetActiveId());
            // Noted together with the page id on each arrival, so that entry i of both lists
            // speaks of the same page.
            buttons.push_back(w.GetWizardButtons());
            Choose(w, IDC_NEWCITY_COUNTRIES, c.country);
            while (w.GetActiveId() != IDD_NEWCITY_CITY) {
                if (w.GetActiveId() == IDD_NEWCITY_STATE)
                    Choose(w, IDC_NEWCITY_STATES, c.state);
                // A refused Next would leave the loop on the same page for ever, so the run ends
                // here and the page lists show where it stopped.
                if (!w.PressNext())
                    return IDCANCEL;
                forward.push_back(w.GetActiveId());
                buttons.push_back(w.GetWizardButtons());
            }
            back.push_back(w.GetActiveId());
            // PressBack gives false when there is no page before this one, which ends the loop on
            // the country page.
            while (w.PressBack())
                back.push_back(w.GetActiveId());
            return IDCANCEL;
        });
        EXPECT_EQ(RunNewCityAssistant(info), 0);
        EXPECT_EQ(forward, c.forward);
        EXPECT_EQ(back, c.back);
        // The run was cancelled and still the zone is in the record: the choices are written while
        // the user moves through the pages, not first at Finish.
        EXPECT_EQ(info.m_nTimeZoneId, c.zone);
        for (size_t i = 0; i < forward.size() && i < buttons.size(); ++i) {
            // Next gives way to Finish on the name page. The pages between have Back and Next,
            // with Finish disabled.
            const DWORD expect = forward[i] == 211   ? (PSWIZB_NEXT | PSWIZB_DISABLEDFINISH)
                                 : forward[i] == 213 ? (PSWIZB_BACK | PSWIZB_FINISH)
                                                     : (PSWIZB_BACK | PSWIZB_NEXT | PSWIZB_DISABLEDFINISH);
            EXPECT_EQ(buttons[i], expect) << "page " << forward[i];
        }
    }
}

// The wording and the label follow the page before: the state where one was chosen, otherwise the
// country.
TEST_F(NewCityAssistantTest, ZonePageNamesTheStateOrTheCountry)
{
    struct Case {
        const char* country;
        const char* state;
        const char* text;
        const char* label;
        std::vector<std::string> zones;
    } cases[] = {
        {"United States", "Texas",
         "Below are the timezones for the state you selected. Choose the appropriate timezone and click Next to "
         "continue.",
         "&Timezones for Texas:", {"America/Chicago", "America/Denver"}},
        {"Portugal", "",
         "Below are the timezones for the country you selected. Choose the appropriate timezone and click Next to "
         "continue.",
         "&Timezones for Portugal:", {"Atlantic/Azores", "Europe/Lisbon"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.country);
        Run([&](CWizard& w) {
            Choose(w, IDC_NEWCITY_COUNTRIES, c.country);
            EXPECT_TRUE(w.PressNext());
            // An empty state stands for a country without states, where the first Next already
            // leads to the zones.
            if (*c.state) {
                Choose(w, IDC_NEWCITY_STATES, c.state);
                EXPECT_TRUE(w.PressNext());
            }
            EXPECT_EQ(w.GetActiveId(), IDD_NEWCITY_TIMEZONE);
            // The explaining text has the id -1, so it is found by that id on the active page.
            EXPECT_EQ(Text(w, -1), c.text);
            // The ampersand marks the shortcut letter and is part of the label's text as it is
            // read here.
            EXPECT_EQ(Text(w, IDC_NEWCITY_ZONES_LABEL), c.label);
            EXPECT_EQ(Entries(w, IDC_NEWCITY_ZONES), c.zones);
            return IDCANCEL;
        });
    }
}

TEST_F(NewCityAssistantTest, StatePageListsOnlyTheCountrysStatesAndKeepsTheChoice)
{
    Run([&](CWizard& w) {
        Choose(w, IDC_NEWCITY_COUNTRIES, "United States");
        EXPECT_TRUE(w.PressNext());
        // Arizona and Texas are all the table has for this country, and the first of them is
        // selected on arrival.
        EXPECT_EQ(Entries(w, IDC_NEWCITY_STATES), (std::vector<std::string>{"Arizona", "Texas"}));
        EXPECT_EQ(Item<QListWidget>(w, IDC_NEWCITY_STATES)->currentItem()->text(), "Arizona");
        Choose(w, IDC_NEWCITY_STATES, "Texas");
        EXPECT_TRUE(w.PressNext());
        EXPECT_TRUE(w.PressBack());
        // Coming back shows the state chosen before.
        EXPECT_EQ(Item<QListWidget>(w, IDC_NEWCITY_STATES)->currentItem()->text(), "Texas");
        return IDCANCEL;
    });
}

// A chosen state is shown with its country in brackets and the label changes to match. The zone
// reads as its abbreviations followed by its name, with one abbreviation alone for Phoenix.
// Setting a QLineEdit's text puts the cursor at the end, so the page has to move it back for the
// start to show.
TEST_F(NewCityAssistantTest, NamePageShowsThePlaceAndTheZone)
{
    struct Case {
        const char* country;
        const char* state;
        const char* zone;
        const char* label;
        const char* place;
        const char* zoneText;
    } cases[] = {
        {"United States", "Texas", "America/Denver", "State:", "Texas (United States)", "MST/MDT (America/Denver)"},
        {"United States", "Arizona", "", "State:", "Arizona (United States)", "MST (America/Phoenix)"},
        {"France", "", "", "Country:", "France", "CET/CEST (Europe/Paris)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.place);
        Run([&](CWizard& w) {
            WalkToCityPage(w, c.country, c.state, c.zone);
            EXPECT_EQ(Text(w, IDC_NEWCITY_COUNTRY_LABEL), c.label);
            EXPECT_EQ(Text(w, IDC_NEWCITY_COUNTRY), c.place);
            EXPECT_EQ(Text(w, IDC_NEWCITY_ZONE), c.zoneText);
            // A field too narrow for its text shows the start of it.
            for (int id : {IDC_NEWCITY_COUNTRY, IDC_NEWCITY_ZONE})
                EXPECT_EQ(Item<QLineEdit>(w, id)->cursorPosition(), 0) << id;
            return IDCANCEL;
        });
    }
}

TEST_F(NewCityAssistantTest, AStateCountryLeftForOneWithoutStatesShowsTheCountry)
{
    Run([&](CWizard& w) {
        WalkToCityPage(w, "United States", "Texas", "America/Denver");
        // Three steps back, over the zone and the state to the country page, with Texas and Denver
        // still chosen.
        EXPECT_TRUE(w.PressBack());
        EXPECT_TRUE(w.PressBack());
        EXPECT_TRUE(w.PressBack());
        EXPECT_EQ(w.GetActiveId(), IDD_NEWCITY_COUNTRY);
        WalkToCityPage(w, "France", "", "");
        EXPECT_EQ(Text(w, IDC_NEWCITY_COUNTRY_LABEL), "Country:");
        EXPECT_EQ(Text(w, IDC_NEWCITY_COUNTRY), "France");
        return IDCANCEL;
    });
    // Going on with France must clear the state. A Texas left in the record would put the new city
    // in a state of another country.
    EXPECT_EQ(m_info.m_nStateId, 0);
    EXPECT_EQ(m_info.m_nCountryId, kFrance);
}

// The longitude's seconds stay empty and count as 0, and north is left as it was set at first.
TEST_F(NewCityAssistantTest, FinishFillsTheRecord)
{
    const int result = Run([&](CWizard& w) {
        WalkToCityPage(w, "United States", "Texas", "America/Denver");
        Type(w, IDC_NEWCITY_NAME, "El Paso");
        Type(w, IDC_NEWCITY_LAT_DEG, "31");
        Type(w, IDC_NEWCITY_LAT_MIN, "45");
        Type(w, IDC_NEWCITY_LAT_SEC, "36");
        Type(w, IDC_NEWCITY_LON_DEG, "106");
        Type(w, IDC_NEWCITY_LON_MIN, "29");
        // West makes the longitude negative; the fields themselves hold plain positive numbers.
        Item<QRadioButton>(w, IDC_NEWCITY_WEST)->setChecked(true);
        EXPECT_TRUE(w.PressFinish());
        return IDOK;
    });
    EXPECT_GT(result, 0);
    EXPECT_EQ(m_info.m_nCountryId, kUnitedStates);
    EXPECT_EQ(m_info.m_nStateId, kTexas);
    EXPECT_EQ(m_info.m_nTimeZoneId, kDenver);
    EXPECT_EQ(m_info.m_strName, "El Paso");
    // 31 + 0.75 + 0.01 = 31.76 degrees.
    EXPECT_DOUBLE_EQ(m_info.m_dLatitude, 31 + 45 / 60.0 + 36 / 3600.0);
    EXPECT_DOUBLE_EQ(m_info.m_dLongitude, -(106 + 29 / 60.0));
    EXPECT_TRUE(m_sink->boxes.empty());
}

// Each case starts from a good entry and spoils one field, so the message can come from that field
// alone. Fields not typed in are empty and count as 0.
TEST_F(NewCityAssistantTest, FinishRefusesEachBadFieldWithItsMessage)
{
    static const char kNameCharacters[] =
        "The city name can only use the letters and signs of Western European languages.";
    struct Case {
        int field;
        const char* text;
        const char* message;
    } cases[] = {
        {IDC_NEWCITY_NAME, "", "Please enter a city name."},
        // The user's file could not give these names back.
        {IDC_NEWCITY_NAME, "\xC5\x81\xC3\xB3" "d\xC5\xBA", kNameCharacters},  // Lodz with its Polish letters
        {IDC_NEWCITY_NAME, "\xE6\x9D\xB1\xE4\xBA\xAC", kNameCharacters},   // Tokyo in kanji
        {IDC_NEWCITY_LAT_DEG, "91", "The latitude must be between 0 and 90."},
        {IDC_NEWCITY_LAT_DEG, "-5", "The latitude must be between 0 and 90."},
        {IDC_NEWCITY_LAT_MIN, "60", "The minutes value must be between 0 and 59."},
        {IDC_NEWCITY_LAT_MIN, "-1", "The minutes value must be between 0 and 59."},
        {IDC_NEWCITY_LAT_SEC, "60", "The seconds value must be between 0 and 59"},
        {IDC_NEWCITY_LON_DEG, "181", "The longitude must be between 0 and 180."},
        {IDC_NEWCITY_LON_MIN, "75", "The minutes value must be between 0 and 59."},
        {IDC_NEWCITY_LON_SEC, "-2", "The seconds value must be between 0 and 59"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.field) + " " + c.text);
        m_sink->Clear();
        // The answer for the one box expected. Clearing first keeps the boxes of the case before
        // out of the count.
        m_sink->Answer(IDOK);
        int stayedOn = 0;
        const int result = Run([&](CWizard& w) {
            WalkToCityPage(w, "France", "", "");
            Type(w, IDC_NEWCITY_NAME, "Lyon");
            // For the name cases this replaces Lyon, as the whole text of the field is set anew.
            Type(w, c.field, c.text);
            EXPECT_FALSE(w.PressFinish());
            // Read inside the runner, while the page is still there: a refused Finish must leave
            // the user on the page with the bad field.
            stayedOn = w.GetActiveId();
            return IDCANCEL;
        });
        EXPECT_EQ(result, 0);
        EXPECT_EQ(stayedOn, IDD_NEWCITY_CITY);
        // One box and no more, even though the check runs over several fields.
        ASSERT_EQ(m_sink->boxes.size(), 1u);
        EXPECT_EQ(m_sink->boxes[0].title, "Chronovista");
        EXPECT_EQ(m_sink->boxes[0].text, c.message);
        EXPECT_EQ(m_sink->boxes[0].type, MB_OK | MB_ICONERROR);
    }
}

// Tests the conversion without the dialog. ReadCoordinate gives 0 and the degrees for good input,
// otherwise the id of a message and the field at fault. 10 degrees with 60 seconds, for example,
// names the seconds, and 12 degrees with +6 minutes gives 12 + 6/60 = 12.1.
TEST_F(NewCityAssistantTest, DegreeEntriesGiveDegrees)
{
    struct Case {
        const char* d;
        const char* m;
        const char* s;
        // The greatest degree value, 90 for a latitude and 180 for a longitude. It also picks
        // which message a bad degree entry gets.
        int limit;
        bool negative;
        UINT message;
        CoordinateField field;
        double degrees;
    } cases[] = {
        {"45", "30", "0", 90, true, 0, CoordinateField::None, -45.5},
        {"90", "30", "0", 90, false, 0, CoordinateField::None, 90.0},  // held at the limit
        {"180", "59", "59", 180, true, 0, CoordinateField::None, -180.0},
        {"12", "", "", 90, false, 0, CoordinateField::None, 12.0},  // empty fields count 0
        {" 12 ", "+6", "", 90, false, 0, CoordinateField::None, 12.1},  // blanks and a sign around a number
        // Text that is no number is refused like a value out of range.
        {"4x", "", "", 90, false, IDS_NEWCITY_BAD_LATITUDE, CoordinateField::Degrees, 0},
        {"12abc", "0", "0", 180, false, IDS_NEWCITY_BAD_LONGITUDE, CoordinateField::Degrees, 0},
        {"10", "6x", "", 90, false, IDS_NEWCITY_BAD_MINUTES, CoordinateField::Minutes, 0},
        {"10", "0", "5.5", 90, false, IDS_NEWCITY_BAD_SECONDS, CoordinateField::Seconds, 0},
        {"-", "", "", 90, false, IDS_NEWCITY_BAD_LATITUDE, CoordinateField::Degrees, 0},
        {"1 2", "", "", 90, false, IDS_NEWCITY_BAD_LATITUDE, CoordinateField::Degrees, 0},
        {"99999999999", "", "", 180, false, IDS_NEWCITY_BAD_LONGITUDE, CoordinateField::Degrees, 0},
        {"", "", "36", 90, false, 0, CoordinateField::None, 0.01},
        {"181", "0", "0", 180, false, IDS_NEWCITY_BAD_LONGITUDE, CoordinateField::Degrees, 0},
        {"10", "-1", "0", 90, false, IDS_NEWCITY_BAD_MINUTES, CoordinateField::Minutes, 0},
        {"10", "0", "60", 90, false, IDS_NEWCITY_BAD_SECONDS, CoordinateField::Seconds, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.d) + " " + c.m + " " + c.s);
        double value = 0;
        // Starts as something other than None, so that a good entry passes only if the call writes
        // the field.
        CoordinateField field = CoordinateField::Seconds;
        const UINT message = ReadCoordinate(c.d, c.m, c.s, c.limit, c.limit == 90 ? IDS_NEWCITY_BAD_LATITUDE
                                                                                    : IDS_NEWCITY_BAD_LONGITUDE,
                                            c.negative, &value, &field);
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(field, c.field);
        // The degrees are compared for good entries alone; the 0 in the refused cases is a filler.
        if (message == 0) {
            EXPECT_DOUBLE_EQ(value, c.degrees);
        }
    }
}

TEST_F(NewCityAssistantTest, HemispheresAndFieldsKeepTheUsersChoiceAfterBackAndNext)
{
    Run([&](CWizard& w) {
        WalkToCityPage(w, "Portugal", "", "Atlantic/Azores");
        // North and east at first.
        EXPECT_TRUE(Item<QRadioButton>(w, IDC_NEWCITY_NORTH)->isChecked());
        EXPECT_TRUE(Item<QRadioButton>(w, IDC_NEWCITY_EAST)->isChecked());
        Type(w, IDC_NEWCITY_NAME, "Horta");
        Type(w, IDC_NEWCITY_LAT_DEG, "38");
        Item<QRadioButton>(w, IDC_NEWCITY_SOUTH)->setChecked(true);
        Item<QRadioButton>(w, IDC_NEWCITY_WEST)->setChecked(true);
        // Portugal has two zones, so Back goes to the zone page and Next returns from there to the
        // name page.
        EXPECT_TRUE(w.PressBack());
        EXPECT_TRUE(w.PressNext());
        EXPECT_TRUE(Item<QRadioButton>(w, IDC_NEWCITY_SOUTH)->isChecked());
        EXPECT_TRUE(Item<QRadioButton>(w, IDC_NEWCITY_WEST)->isChecked());
        // North and east are what the page starts with. Checking them too shows that the return
        // doesn't set the starting choice again.
        EXPECT_FALSE(Item<QRadioButton>(w, IDC_NEWCITY_NORTH)->isChecked());
        EXPECT_FALSE(Item<QRadioButton>(w, IDC_NEWCITY_EAST)->isChecked());
        EXPECT_EQ(Text(w, IDC_NEWCITY_NAME), "Horta");
        EXPECT_EQ(Text(w, IDC_NEWCITY_LAT_DEG), "38");
        return IDCANCEL;
    });
}

TEST_F(NewCityAssistantTest, NamesKeepCommasAndTheirFull255Characters)
{
    // 1 + 253 + 1 = 255 characters. The last one differs from the filling, so a name cut one too
    // short would show.
    const std::string longName = "L" + std::string(253, 'x') + "g";
    struct Case {
        std::string typed;
        // The name after Finish. The 262 characters of the third case are cut to the first 255,
        // and an e followed by a combining diaeresis becomes the single letter.
        std::string kept;
    } cases[] = {
        {"Washington, D.C.", "Washington, D.C."},
        {longName, longName},
        {longName + "TOOLONG", longName},
        // Letters of code page 1252 are kept, a decomposed one as the
        // single letter the file holds.
        {"Durr\xC3\xABs", "Durr\xC3\xABs"},
        {"Durre\xCC\x88s", "Durr\xC3\xABs"},
        {"\xC5\xA0ibenik \xE2\x82\xAC", "\xC5\xA0ibenik \xE2\x82\xAC"},
    };
    for (const Case& c : cases) {
        CNewCityInfo info(&m_places.store);
        plat::ScopedModalRunner runner([&](QDialog& d) {
            auto& w = dynamic_cast<CWizard&>(d);
            WalkToCityPage(w, "France", "", "");
            Type(w, IDC_NEWCITY_NAME, c.typed);
            return IDOK;  // Finish runs on the runner's OK
        });
        // 1 is the result of a finished run, against 0 for a cancelled one.
        EXPECT_EQ(RunNewCityAssistant(info), 1);
        EXPECT_EQ(info.m_strName, c.kept);
    }
}

}  // namespace
