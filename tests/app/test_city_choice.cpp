// Choosing cities from the Clocks tray of the real control, with the shipped
// tables: Add Another Clock and Change this Clock's City through the City
// Selection dialog (run by the dialog runner), and a user city that lives
// on in "UserCity.dat" after a restart.
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include <QLineEdit>
#include <QListWidget>
#include <gtest/gtest.h>

#include "app/cities/CitySelectionDialog.h"
#include "app/cities/NewCityAssistant.h"
#include "app/clocks/ClocksTray.h"
#include "app/control/ChronovistaCtrl.h"
#include "app/settings/SettingsTable.h"
#include "app/trays/MoreInformationTray.h"
#include "app/trays/TimeDifferenceTray.h"
#include "app/widgets/TrayContainer.h"
#include "mapengine/engine/MapEngine.h"
#include "mapengine/objects/GraphicObject.h"
#include "platform/base/files.h"
#include "platform/base/settings.h"
#include "platform/ui/dialogs/propertysheet.h"
#include "platform/ui/dialogs/runmodal.h"
#include "platform/ui/dialogs/wizard.h"
#include "platform/ui/wnd/wnd.h"
#include "tests/support/FakeNow.h"
#include "tests/support/ScopedXdgDirs.h"

namespace {

// Members are destroyed in reverse order, so the control goes first, while its parent window, the
// fake time and the scoped directories still exist. A new member that the control relies on
// belongs above ctrl.
struct Program {
    testsupport::ScopedXdgDirs dirs;
    testsupport::FakeNow now;
    CWnd parent;
    std::unique_ptr<CChronovistaCtrl> ctrl;

    Program() { parent.Create(RECT{0, 0, 800, 600}); }
    // Returns void because ASSERT_TRUE needs it. A failed Create ends this function but not the
    // test that called it.
    void Start()
    {
        ctrl = std::make_unique<CChronovistaCtrl>();
        ASSERT_TRUE(ctrl->Create(RECT{0, 0, 800, 600}, &parent, 1001));
    }
    void Restart()
    {
        // The old control must be gone before the new one is built: assigning in Start alone would
        // construct the second while the first still lived. Pointers taken from the old control
        // are fetched again after this call.
        ctrl.reset();
        Start();
    }
    CClocksTray* Tray() const { return dynamic_cast<CClocksTray*>(ctrl->GetTrayContainer()->GetTray(0)); }
    // The clock menu's command on clock index.
    void Command(int index, UINT id) const
    {
        // The index reaches the tray only as a point in the middle of that clock's slot. With a
        // slot 60 wide, index 2 gives x = 2 * 60 + 30 = 150. The menu itself is dropped; it is
        // built so that the command that follows applies to the clock under the point.
        const int slot = Tray()->GetSlotWidth();
        Tray()->BuildContextMenu(POINT{index * slot + slot / 2, 20});
        Tray()->OnCommand(id);
    }
    std::string ClockCity(int index) const { return ctrl->GetClock(index)->GetCity()->m_strName; }
    // Clock sites on the map, by city name.
    int SitesOf(const std::string& name) const
    {
        int n = 0;
        CMapEngine* engine = ctrl->GetMapEngine();
        for (int i = 0; i < engine->GetObjectCount(); ++i) {
            CGraphicObject* object = engine->GetObject(i);
            // The flag is tested first because the owner data is read as a CCity only for objects
            // that carry it; swapping the two conditions would cast the data of other objects.
            if ((object->m_dwFlags & GOF_DEFINITION) &&
                reinterpret_cast<CCity*>(object->m_dwOwnerData)->m_strName == name)
                ++n;
        }
        return n;
    }
    // Empty when the key can't be opened or the value is not a DWORD. An empty optional equals no
    // number, so a missing entry fails the comparison instead of passing as 0.
    std::optional<DWORD> Stored(const char* key, const std::string& name) const
    {
        const CRegistryKey k = appsettings::OpenSettingsKey(key);
        if (!k.IsOpen())
            return std::nullopt;
        const CRegistryValue v = k.QueryValue(name.c_str());
        if (v.GetType() != REG_DWORD)
            return std::nullopt;
        return v.GetDword();
    }
    std::string UserCityFile() const { return dirs.DataHome() + "/Orvandel/Chronovista/UserCity.dat"; }
};

// Picks the city of that name in the dialog, or first lets the assistant
// add a city of France with that name.
std::function<int(QDialog&)> Choose(const std::string& name, bool throughAssistant = false)
{
    // Captures by value, since the function outlives this call. One runner may meet both dialogs:
    // OnAddNewCity opens the assistant while City Selection is still running, and the same
    // function is then entered again with the wizard.
    return [name, throughAssistant](QDialog& d) {
        if (auto* w = dynamic_cast<CWizard*>(&d)) {
            auto* countries = w->GetActivePage()->GetDlgItemAs<QListWidget>(IDC_NEWCITY_COUNTRIES);
            // The country must be in the list: front() on an empty result is undefined.
            countries->setCurrentItem(countries->findItems("France", Qt::MatchExactly).front());
            EXPECT_TRUE(w->PressNext());
            // Next has changed the active page, so the fields below are looked up on the new page
            // and not on the one held above.
            EXPECT_EQ(w->GetActiveId(), IDD_NEWCITY_CITY);
            w->GetActivePage()->GetDlgItemAs<QLineEdit>(IDC_NEWCITY_NAME)->setText(QString::fromStdString(name));
            // Only the degree fields are filled in. The test that restarts the control reads these
            // back as latitude 45.0 and longitude 4.0.
            w->GetActivePage()->GetDlgItemAs<QLineEdit>(IDC_NEWCITY_LAT_DEG)->setText("45");
            w->GetActivePage()->GetDlgItemAs<QLineEdit>(IDC_NEWCITY_LON_DEG)->setText("4");
            return IDOK;
        }
        // A reference cast throws on any other kind of dialog, so an unexpected one can't pass
        // unnoticed.
        auto& dlg = dynamic_cast<CCitySelectionDialog&>(d);
        if (throughAssistant) {
            dlg.OnAddNewCity();
            return IDOK;  // the new city is the selected row
        }
        // Exact match on column 0. Of several cities with the same name the first row is taken;
        // with none, the failure is recorded and the selection stays as it was.
        const auto rows = dlg.m_CityList->findItems(QString::fromStdString(name), Qt::MatchExactly, 0);
        EXPECT_FALSE(rows.isEmpty()) << name;
        if (!rows.isEmpty())
            dlg.m_CityList->setCurrentItem(rows.front());
        return IDOK;
    };
}

TEST(CityChoice, TheClockMenuOffersAddingAndChangingCities)
{
    Program p;
    p.Start();
    const CMenu onClock = p.Tray()->BuildContextMenu(POINT{5, 20});
    EXPECT_FALSE(onClock.FindItem(ID_CLOCK_ADD)->IsGrayed());
    EXPECT_FALSE(onClock.FindItem(ID_CLOCK_CHANGE_CITY)->IsGrayed());
    // One whole slot beyond the last clock: 12 clocks end at 12 slot widths, and this point lies
    // at 13.
    const int past = p.Tray()->GetSlotWidth() * (p.Tray()->GetClockCount() + 1);
    const CMenu onSpace = p.Tray()->BuildContextMenu(POINT{past, 20});
    EXPECT_FALSE(onSpace.FindItem(ID_CLOCK_ADD)->IsGrayed());
}

TEST(CityChoice, AnAddedUserCityClockIsOnTheMapSavedAndBackAfterARestart)
{
    Program p;
    p.Start();
    // Read before the city is added. The counter holds the last number given out, so the new city
    // is expected to get nextId + 1.
    const int32_t nextId = p.ctrl->Places().Cities().m_nNextId;
    {
        plat::ScopedModalRunner runner(Choose("Lyon, Rh\xC3\xB4ne", true));
        p.Command(1, ID_CLOCK_ADD);
    }
    ASSERT_EQ(p.ctrl->GetClockCount(), 13);
    // The new clock takes the index of the one clicked, and the clock that stood there moves up by
    // one.
    EXPECT_EQ(p.ClockCity(1), "Lyon, Rh\xC3\xB4ne");
    EXPECT_EQ(p.ClockCity(2), "Denver");
    EXPECT_EQ(p.SitesOf("Lyon, Rh\xC3\xB4ne"), 1);
    const CCity* lyon = p.ctrl->GetClock(1)->GetCity();
    EXPECT_EQ(lyon->m_nId, nextId + 1);
    // Saved at once: the file and the clock list.
    EXPECT_TRUE(std::ifstream(p.UserCityFile()).good());
    EXPECT_EQ(p.Stored(appsettings::kClockInfoKey, "ClockCount"), 13u);
    EXPECT_EQ(p.Stored(appsettings::kClockInfoKey, "Clock1"), static_cast<DWORD>(nextId + 1));

    p.Restart();
    ASSERT_EQ(p.ctrl->GetClockCount(), 13);
    EXPECT_EQ(p.ClockCity(1), "Lyon, Rh\xC3\xB4ne");
    const CCity* back = p.ctrl->GetClock(1)->GetCity();
    EXPECT_EQ(back->m_nId, nextId + 1);
    EXPECT_EQ(back->m_bUserDefined, 1);
    EXPECT_DOUBLE_EQ(back->m_dLatitude, 45.0);
    EXPECT_DOUBLE_EQ(back->m_dLongitude, 4.0);
    EXPECT_EQ(back->GetCountryName(), "France");
    EXPECT_EQ(p.SitesOf("Lyon, Rh\xC3\xB4ne"), 1);
    // Loading the saved city must leave the counter at that city's number, neither behind it,
    // where the number could be given out twice, nor further on.
    EXPECT_EQ(p.ctrl->Places().Cities().m_nNextId, nextId + 1);
}

TEST(CityChoice, ACityAddedInACancelledDialogIsStillSaved)
{
    Program p;
    p.Start();
    {
        plat::ScopedModalRunner runner([](QDialog& d) {
            // Choose does the work in both dialogs, but its answer counts only for the assistant.
            // The city is therefore accepted there, and City Selection around it is then
            // cancelled.
            const int answer = Choose("Annecy", true)(d);
            return dynamic_cast<CWizard*>(&d) ? answer : IDCANCEL;
        });
        p.Command(0, ID_CLOCK_ADD);
    }
    EXPECT_EQ(p.ctrl->GetClockCount(), 12);
    ASSERT_TRUE(std::ifstream(p.UserCityFile()).good());
    p.Restart();
    bool found = false;
    for (const auto& [id, city] : p.ctrl->Places().Cities().GetMap())
        found = found || (city->m_strName == "Annecy" && city->m_bUserDefined);
    EXPECT_TRUE(found);
}

TEST(CityChoice, ACityIsSavedAsSoonAsTheAssistantAddsItWhileTheDialogIsStillOpen)
{
    // A session that ends while City Selection is still open (killed, or
    // the machine going down) keeps the city the user described.
    Program p;
    p.Start();
    std::vector<std::string> savedWhileOpen;
    {
        plat::ScopedModalRunner runner([&](QDialog& d) {
            auto& dlg = dynamic_cast<CCitySelectionDialog&>(d);
            for (const char* name : {"Annecy", "Chamonix"}) {
                // Takes over from the outer runner for the nested assistant, which the outer
                // function could not cast to City Selection. It ends with each pass of the loop.
                plat::ScopedModalRunner assistant(Choose(name));
                dlg.OnAddNewCity();
                // A fresh store filled from the file shows what is on disk at this moment,
                // independent of the cities the control holds in memory.
                CPlaceStore saved;
                saved.LoadUserCities(p.UserCityFile());
                std::string names;
                for (const auto& [id, city] : saved.Cities().GetMap())
                    names += (names.empty() ? "" : ", ") + city->m_strName;
                savedWhileOpen.push_back(names);
            }
            return IDCANCEL;
        });
        p.Command(0, ID_CLOCK_ADD);
    }
    EXPECT_EQ(savedWhileOpen, (std::vector<std::string>{"Annecy", "Annecy, Chamonix"}));
}

TEST(CityChoice, AChangedCityMovesTheClockItsSiteAndTheInformationTraysAlong)
{
    Program p;
    p.Start();
    // Both information trays start on the home clock, Seattle.
    auto* info = dynamic_cast<CMoreInformationTray*>(p.ctrl->GetTrayContainer()->GetTray(2));
    auto* diff = dynamic_cast<CTimeDifferenceTray*>(p.ctrl->GetTrayContainer()->GetTray(1));
    ASSERT_EQ(info->GetClock().GetCity()->m_strName, "Seattle");
    {
        plat::ScopedModalRunner runner(Choose("Paris"));
        p.Command(0, ID_CLOCK_CHANGE_CITY);
    }
    EXPECT_EQ(p.ctrl->GetClockCount(), 12);
    EXPECT_EQ(p.ClockCity(0), "Paris");
    EXPECT_EQ(p.SitesOf("Seattle"), 0);
    EXPECT_EQ(p.SitesOf("Paris"), 1);
    EXPECT_EQ(info->GetClock().GetCity()->m_strName, "Paris");
    EXPECT_EQ(diff->LeftClock().GetCity()->m_strName, "Paris");
    EXPECT_EQ(diff->RightClock().GetCity()->m_strName, "Paris");
    // The clock list and the information trays' setting both store the city's number, not its
    // name.
    const DWORD paris = static_cast<DWORD>(p.ctrl->GetClock(0)->GetCity()->m_nId);
    EXPECT_EQ(p.Stored(appsettings::kClockInfoKey, "Clock0"), paris);
    EXPECT_EQ(p.Stored(appsettings::kGeneralKey, appsettings::kAstronClock), paris);

    // Cancel changes nothing.
    {
        plat::ScopedModalRunner runner([](QDialog&) { return IDCANCEL; });
        p.Command(0, ID_CLOCK_CHANGE_CITY);
    }
    EXPECT_EQ(p.ClockCity(0), "Paris");
    EXPECT_EQ(p.SitesOf("Paris"), 1);
}

TEST(CityChoice, TheInformationTraysStayOnACityAnotherClockStillShows)
{
    Program p;
    p.Start();
    {
        plat::ScopedModalRunner runner(Choose("Seattle"));
        // Inserted at index 1, so the original Seattle clock keeps index 0 and is the one changed
        // below.
        p.Command(1, ID_CLOCK_ADD);  // a second Seattle clock
    }
    ASSERT_EQ(p.ClockCity(1), "Seattle");
    {
        plat::ScopedModalRunner runner(Choose("Paris"));
        p.Command(0, ID_CLOCK_CHANGE_CITY);
    }
    auto* info = dynamic_cast<CMoreInformationTray*>(p.ctrl->GetTrayContainer()->GetTray(2));
    // Unlike in the test before, Seattle still has a clock, so the tray has no reason to follow
    // clock 0 to Paris.
    EXPECT_EQ(info->GetClock().GetCity()->m_strName, "Seattle");
    EXPECT_EQ(p.SitesOf("Seattle"), 1);
    EXPECT_EQ(p.SitesOf("Paris"), 1);
}

}  // namespace

// Every change of the clocks is on disk at once, in one replacement of the
// settings file: a kill afterwards loses nothing, and a kill during the
// save leaves the old clocks or the new ones.
TEST(CityChoice, EveryChangeOfTheClocksIsOneReplacementOfTheSettingsAtOnce)
{
    Program p;
    p.Start();
    int renames = 0;
    const auto previous = plat::SetAtomicRenameOverride([&](const std::string& from, const std::string& to) {
        // The length test keeps size() - 12 from wrapping round on a short path. Other files
        // renamed into place are not counted.
        if (to.size() >= 12 && to.compare(to.size() - 12, 12, "settings.reg") == 0)
            ++renames;
        // The real rename still takes place, so the settings reach the disk and can be read back
        // below.
        return ::rename(from.c_str(), to.c_str());
    });
    // The cases run in order on the same control, and each count builds on the one before: 12
    // clocks at the start, 11 after the removal, 12 again after the addition.
    const struct {
        const char* name;
        std::function<void()> change;
        DWORD count;  // the clocks stored afterwards
    } cases[] = {
        {"remove", [&] { p.Command(2, ID_CLOCK_REMOVE); }, 11},
        {"clock options",
         [&] {
             plat::ScopedModalRunner runner([](QDialog&) { return IDOK; });
             p.Command(0, ID_CLOCK_OPTIONS);
         },
         11},
        {"add",
         [&] {
             plat::ScopedModalRunner runner(Choose("Denver"));
             p.Command(0, ID_CLOCK_ADD);
         },
         12},
        {"change city",
         [&] {
             plat::ScopedModalRunner runner(Choose("Seattle"));
             p.Command(1, ID_CLOCK_CHANGE_CITY);
         },
         12},
        {"hide", [&] { p.ctrl->Hide(); }, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the saves of the previous case, so that the expected 1 is this change's alone.
        renames = 0;
        c.change();
        EXPECT_EQ(renames, 1);
        // Reads the settings from disk again; without it Stored could answer from memory and prove
        // nothing about the file.
        plat::ReloadSettings();
        EXPECT_EQ(p.Stored(appsettings::kClockInfoKey, "ClockCount"), c.count);
    }
    // The override refers to the local counter, so it must be taken out before the test returns.
    // An ASSERT in the loop above would skip this line.
    plat::SetAtomicRenameOverride(previous);
}
