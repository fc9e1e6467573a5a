// The world-clock control offscreen, with temporary settings and data
// folders and a fake clock.
#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/clocks/ClockFaceSettings.h"
#include "app/clocks/ClocksTray.h"
#include "app/control/ChronovistaCtrl.h"
#include "app/settings/SettingsTable.h"
#include "tests/support/ArchiveBytes.h"
#include "tests/support/FakeNow.h"
#include "tests/support/FileBytes.h"
#include "tests/support/ScopedXdgDirs.h"
#include <QCoreApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>

#include "app/trays/AboutTray.h"
#include "app/trays/MoreInformationTray.h"
#include "app/trays/TimeDifferenceTray.h"
#include "app/widgets/TrayContainer.h"
#include "mapengine/engine/MapEngine.h"
#include "mapengine/layers/ThematicLayer.h"
#include "mapengine/objects/GraphicObject.h"
#include "mapengine/objects/SiteObject.h"
#include "platform/base/files.h"
#include "platform/base/paths.h"
#include "platform/base/settings.h"
#include "platform/base/winmath.h"
#include "platform/ui/escape.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/messages.h"
#include "platform/ui/wnd/keys.h"
#include "timecore/PlaceStore.h"

namespace {

// Counts the ticks the control sends its parent.
class Parent : public CWnd {
public:
    int ticks = 0;
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        if (msg == WM_CLOCK_TICK)
            ++ticks;
        return CWnd::WindowProc(msg, wParam, lParam);
    }
};

struct Fixture {
    testsupport::ScopedXdgDirs dirs;
    testsupport::FakeNow now;
    Parent parent;
    std::unique_ptr<CChronovistaCtrl> ctrl;

    Fixture() { parent.Create(RECT{0, 0, 800, 600}); }
    void Make(int width = 800, int height = 600)
    {
        ctrl = std::make_unique<CChronovistaCtrl>();
        ASSERT_TRUE(ctrl->Create(RECT{0, 0, width, height}, &parent, 1001));
    }
    // Shows the control, paints its map and lets hovering begin.
    CMapEngine* PaintMap()
    {
        parent.show();
        CMapEngine* engine = ctrl->GetMapEngine();
        auto* wnd = dynamic_cast<CWnd*>(engine->GetWindow());
        EXPECT_NE(wnd, nullptr);
        if (wnd) {
            wnd->Invalidate();
            wnd->UpdateWindow();
        }
        ctrl->WindowProc(WM_MAPENGINE_PAINTED, 0, 0);
        return engine;
    }
    std::vector<std::string> ClockCities() const
    {
        std::vector<std::string> names;
        for (int i = 0; i < ctrl->GetClockCount(); ++i)
            names.push_back(ctrl->GetClock(i)->GetCity()->m_strName);
        return names;
    }
};

void SetDword(const char* key, const std::string& name, DWORD value)
{
    HKEY h = nullptr;
    const std::string path = std::string(appsettings::kProgramKey) + "\\" + key;
    ASSERT_EQ(plat::RegCreateKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h,
                                   nullptr),
              0);
    plat::RegSetValueEx(h, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
    plat::RegCloseKey(h);
}

std::optional<DWORD> GetDword(const char* key, const std::string& name)
{
    HKEY h = nullptr;
    const std::string path = std::string(appsettings::kProgramKey) + "\\" + key;
    if (plat::RegOpenKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &h) != 0)
        return std::nullopt;
    DWORD v = 0, size = 4, type = 0;
    const LONG rc = plat::RegQueryValueEx(h, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&v), &size);
    plat::RegCloseKey(h);
    if (rc != 0 || type != REG_DWORD)
        return std::nullopt;
    return v;
}

}  // namespace

TEST(MainControl, FirstRunGivesTheTwelveDefaultClocks)
{
    Fixture f;
    f.Make();
    ASSERT_TRUE(f.ctrl->IsLoaded());
    const std::vector<std::string> expect = {"Seattle", "Denver", "Chicago", "New York",
                                             "S\xC3\xA3o Paulo", "London", "Berlin", "Moscow",
                                             "Johannesburg", "Tokyo", "Shanghai", "Sydney"};
    EXPECT_EQ(f.ClockCities(), expect);
    EXPECT_EQ(f.ctrl->GetHomeClockIndex(), 0);
    EXPECT_EQ(f.ctrl->GetLocalClockIndex(), 0);
    EXPECT_EQ(f.ctrl->GetMapUpdateInterval(), 2);
    // The four trays, the About tray shown; both information trays start
    // on the home clock.
    CTrayContainer* strip = f.ctrl->GetTrayContainer();
    ASSERT_EQ(strip->GetTrayCount(), 4);
    EXPECT_EQ(strip->GetSelectedTray(), 3);
    auto* timeDiff = dynamic_cast<CTimeDifferenceTray*>(strip->GetTray(1));
    auto* moreInfo = dynamic_cast<CMoreInformationTray*>(strip->GetTray(2));
    ASSERT_NE(timeDiff, nullptr);
    ASSERT_NE(moreInfo, nullptr);
    EXPECT_EQ(timeDiff->LeftClock().GetCity()->m_strName, "Seattle");
    EXPECT_EQ(timeDiff->RightClock().GetCity()->m_strName, "Seattle");
    EXPECT_EQ(moreInfo->GetClock().GetCity()->m_strName, "Seattle");
    // Neither the strip nor the About tray shown keeps pixels of its own.
    EXPECT_FALSE(strip->HoldsSurface());
    EXPECT_FALSE(strip->GetTray(3)->HoldsSurface());
    // One clock site per clock city on the map, above the time shade.
    CMapEngine* engine = f.ctrl->GetMapEngine();
    ASSERT_NE(engine, nullptr);
    int sites = 0;
    for (int i = 0; i < engine->GetObjectCount(); ++i)
        sites += (engine->GetObject(i)->m_dwFlags & 0x1000) ? 1 : 0;
    EXPECT_EQ(sites, 12);
}

// The shipped places read ahead, by the helper or by a start that comes
// before the helper has begun, are the places the control holds, as it
// would have read them itself; a second control reads its own.
TEST(MainControl, PlacesReadAheadAreThePlacesOfTheFirstControl)
{
    struct Case {
        const char* name;
        bool ahead;
        unsigned long laterMs;  // at once the start mostly reads them itself
    };
    const Case cases[] = {
        {"read at the start", false, 0}, {"ahead, taken at once", true, 0}, {"ahead, taken later", true, 50}};
    std::vector<std::string> expectNames;
    size_t expectCities = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.ahead)
            CChronovistaCtrl::LoadPlacesAhead();
        std::this_thread::sleep_for(std::chrono::milliseconds(c.laterMs));
        for (int control = 0; control < 2; ++control) {
            Fixture f;
            f.Make();
            ASSERT_TRUE(f.ctrl->IsLoaded());
            CPlaceStore& places = f.ctrl->Places();
            for (const auto& [id, city] : places.Cities().GetMap()) {
                ASSERT_NE(city->GetTimeZone(), nullptr) << city->m_strName;
                EXPECT_EQ(city->GetTimeZone(), places.TimeZones().Lookup(city->GetTimeZone()->m_nId));
            }
            if (expectCities == 0) {
                expectCities = places.Cities().GetCount();
                expectNames = f.ClockCities();
            }
            EXPECT_EQ(places.Cities().GetCount(), expectCities);
            EXPECT_EQ(f.ClockCities(), expectNames);
        }
    }
    EXPECT_GT(expectCities, 500u);
}

TEST(MainControl, StoredClocksSkipUnknownCitiesAndKeepHomeAndLocal)
{
    Fixture f;
    auto sink = std::make_shared<plat::RecordingSink>();
    plat::ScopedMessageSink scoped(sink);
    SetDword(appsettings::kClockInfoKey, "ClockCount", 3);
    SetDword(appsettings::kClockInfoKey, "Clock0", 264);
    SetDword(appsettings::kClockInfoKey, "Clock1", 999999);
    SetDword(appsettings::kClockInfoKey, "Clock2", 216);
    SetDword(appsettings::kGeneralKey, "HomeClock", 2);
    SetDword(appsettings::kGeneralKey, "LocalClock", 1);
    f.Make();
    EXPECT_EQ(f.ClockCities(), (std::vector<std::string>{"London", "Tokyo"}));
    EXPECT_EQ(f.ctrl->GetHomeClockIndex(), 1);
    EXPECT_EQ(f.ctrl->GetLocalClockIndex(), 0);
}

namespace {

// A stored clock: its city and a look told apart by its background.
struct StoredClock {
    DWORD city;
    COLORREF background;
};

void StoreClocks(const std::vector<StoredClock>& clocks)
{
    SetDword(appsettings::kClockInfoKey, "ClockCount", static_cast<DWORD>(clocks.size()));
    const CRegistryKey clockInfo = appsettings::CreateSettingsKey(appsettings::kClockInfoKey);
    for (size_t i = 0; i < clocks.size(); ++i) {
        SetDword(appsettings::kClockInfoKey, "Clock" + std::to_string(i), clocks[i].city);
        ClockFaceSettings look = ClockFaceSettings::Default();
        look.crBackground = clocks[i].background;
        look.bBackgroundSet = TRUE;
        BYTE block[ClockFaceSettings::kSize];
        look.ToBytes(block);
        appsettings::WriteClockSettingsBlock(clockInfo, static_cast<int>(i), block);
    }
}

// What the settings hold: each clock's city and background.
std::vector<std::pair<DWORD, COLORREF>> SavedClocks()
{
    std::vector<std::pair<DWORD, COLORREF>> saved;
    const CRegistryKey clockInfo = appsettings::OpenSettingsKey(appsettings::kClockInfoKey);
    const DWORD count = GetDword(appsettings::kClockInfoKey, "ClockCount").value_or(0);
    for (DWORD i = 0; i < count; ++i) {
        const auto block = appsettings::ReadClockSettingsBlock(clockInfo, static_cast<int>(i));
        const auto look = block ? ClockFaceSettings::Parse(block->data(), block->size()) : std::nullopt;
        saved.emplace_back(GetDword(appsettings::kClockInfoKey, "Clock" + std::to_string(i)).value_or(0),
                           look ? look->crBackground : COLORREF(0));
    }
    return saved;
}

std::vector<COLORREF> ShownBackgrounds(const CChronovistaCtrl& ctrl)
{
    std::vector<COLORREF> shown;
    for (int i = 0; i < ctrl.GetClockCount(); ++i) {
        ClockFaceSettings look;
        ctrl.GetClock(i)->GetFace().GetSettings(&look);
        shown.push_back(look.crBackground);
    }
    return shown;
}

std::string UserCityFile(const Fixture& f) { return f.dirs.DataHome() + "/Orvandel/Chronovista/UserCity.dat"; }

// One user city, "Home Town" (900), in a file of its own.
std::vector<uint8_t> HomeTownFile()
{
    ArchiveBytes file;
    file.i32(900).i32(1).i32(900).str("Home Town").i32(264).i32(1).f64(47.6).f64(-122.3).u8(1);
    return file.bytes();
}

}  // namespace

// A clock whose city is not known (here 900 and 901, no user city file)
// is left out, told once, and kept in the settings at its place with its
// look, whatever the user does with the other clocks meanwhile.
TEST(MainControl, AClockOfAnUnknownCityKeepsItsStoredPlace)
{
    using Saved = std::vector<std::pair<DWORD, COLORREF>>;
    struct Case {
        const char* name;
        std::vector<StoredClock> stored;
        std::function<void(CClocksTray&)> edit;
        std::vector<COLORREF> shown;  // backgrounds of the clocks shown
        Saved saved;
        int home, local;              // stored before, and saved after
        int savedHome, savedLocal;
    };
    const auto none = [](CClocksTray&) {};
    const Case cases[] = {
        {"left alone", {{264, 1}, {900, 2}, {216, 3}}, none, {1, 3}, {{264, 1}, {900, 2}, {216, 3}}, 2, 0, 2, 0},
        {"a clock removed before it",
         {{264, 1}, {900, 2}, {216, 3}},
         [](CClocksTray& t) { t.RemoveClock(0); },
         {3},
         {{216, 3}, {900, 2}},
         2, 2, 0, 0},
        {"a clock added at the end",
         {{264, 1}, {900, 2}, {216, 3}},
         [](CClocksTray& t) { t.AddClock(t.GetClock(0)->GetCity(), nullptr, -1); },
         {1, 3, ClockFaceSettings::Default().crBackground},
         {{264, 1}, {900, 2}, {216, 3}, {264, ClockFaceSettings::Default().crBackground}},
         0, 2, 0, 2},
        {"two at the end, after every clock shown went",
         {{264, 1}, {216, 3}, {900, 2}, {901, 4}},
         [](CClocksTray& t) {
             t.RemoveClock(1);
             t.RemoveClock(0);
         },
         {},
         {{900, 2}, {901, 4}},
         0, 0, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        StoreClocks(c.stored);
        SetDword(appsettings::kGeneralKey, "HomeClock", static_cast<DWORD>(c.home));
        SetDword(appsettings::kGeneralKey, "LocalClock", static_cast<DWORD>(c.local));
        auto sink = std::make_shared<plat::RecordingSink>();
        plat::ScopedMessageSink scoped(sink);
        f.Make();
        ASSERT_TRUE(f.ctrl->IsLoaded());
        ASSERT_EQ(sink->boxes.size(), 1u);
        EXPECT_NE(sink->boxes[0].text.find("900"), std::string::npos) << sink->boxes[0].text;
        EXPECT_NE(sink->boxes[0].text.find("kept"), std::string::npos) << sink->boxes[0].text;
        auto* tray = dynamic_cast<CClocksTray*>(f.ctrl->GetTrayContainer()->GetTray(0));
        ASSERT_NE(tray, nullptr);
        c.edit(*tray);
        EXPECT_EQ(ShownBackgrounds(*f.ctrl), c.shown);
        f.ctrl->ClocksChanged();
        f.ctrl->Hide();
        EXPECT_EQ(SavedClocks(), c.saved);
        EXPECT_EQ(GetDword(appsettings::kGeneralKey, "HomeClock"), static_cast<DWORD>(c.savedHome));
        EXPECT_EQ(GetDword(appsettings::kGeneralKey, "LocalClock"), static_cast<DWORD>(c.savedLocal));
        f.ctrl->Show();
        f.ctrl->Hide();
        EXPECT_EQ(sink->boxes.size(), 1u);  // told once
    }
}

// A held-back clock without a stored look leaves none at the place it
// moves to, where it took the look of the clock stored there before.
TEST(MainControl, AHeldClockWithoutALookTakesNoOtherClocksLook)
{
    Fixture f;
    StoreClocks({{264, 1}, {216, 3}, {900, 2}});
    appsettings::DeleteClockSettingsBlock(appsettings::CreateSettingsKey(appsettings::kClockInfoKey), 2);
    auto sink = std::make_shared<plat::RecordingSink>();
    plat::ScopedMessageSink scoped(sink);
    f.Make();
    auto* tray = dynamic_cast<CClocksTray*>(f.ctrl->GetTrayContainer()->GetTray(0));
    ASSERT_NE(tray, nullptr);
    tray->RemoveClock(0);
    f.ctrl->ClocksChanged();
    f.ctrl->Hide();
    EXPECT_EQ(SavedClocks(), (std::vector<std::pair<DWORD, COLORREF>>{{216, 3}, {900, 0}}));
    const CRegistryKey clockInfo = appsettings::OpenSettingsKey(appsettings::kClockInfoKey);
    EXPECT_FALSE(appsettings::ReadClockSettingsBlock(clockInfo, 1));
}

// The Time Difference and More Information trays stored with a held-back
// clock's city keep it in the settings, until the user shows another clock
// there.
TEST(MainControl, AHeldClocksCityStaysTheInformationTraysChoice)
{
    struct Case {
        const char* name;
        std::function<void(CChronovistaCtrl&)> act;
        DWORD left, right, moreInfo;  // saved
    };
    const Case cases[] = {
        {"left alone", [](CChronovistaCtrl&) {}, 264, 900, 900},
        {"another clock in More Information",
         [](CChronovistaCtrl& c) {
             c.WindowProc(WM_SHOW_MORE_INFORMATION, 0, reinterpret_cast<LPARAM>(c.GetClock(1)));
         },
         264, 900, 216},
        {"another pair in Time Difference",
         [](CChronovistaCtrl& c) {
             c.WindowProc(WM_SHOW_TIME_DIFFERENCE, reinterpret_cast<WPARAM>(c.GetClock(1)),
                          reinterpret_cast<LPARAM>(c.GetClock(0)));
         },
         216, 264, 900},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        StoreClocks({{264, 1}, {900, 2}, {216, 3}});
        SetDword(appsettings::kGeneralKey, "TimeDiffLeftClock", 264);
        SetDword(appsettings::kGeneralKey, "TimeDiffRightClock", 900);
        SetDword(appsettings::kGeneralKey, "AstronClock", 900);
        auto sink = std::make_shared<plat::RecordingSink>();
        plat::ScopedMessageSink scoped(sink);
        f.Make();
        ASSERT_EQ(f.ctrl->GetClockCount(), 2);
        c.act(*f.ctrl);
        f.ctrl->ClocksChanged();
        f.ctrl->Hide();
        EXPECT_EQ(GetDword(appsettings::kGeneralKey, "TimeDiffLeftClock"), c.left);
        EXPECT_EQ(GetDword(appsettings::kGeneralKey, "TimeDiffRightClock"), c.right);
        EXPECT_EQ(GetDword(appsettings::kGeneralKey, "AstronClock"), c.moreInfo);
    }
}

// A clock shown in the Time Difference or More Information tray is in the
// settings at once, before the window hides or the program ends.
TEST(MainControl, AClockShownInAnInformationTrayIsSavedAtOnce)
{
    Fixture f;
    StoreClocks({{264, 1}, {216, 3}, {337, 4}});
    f.Make();
    ASSERT_EQ(f.ctrl->GetClockCount(), 3);
    f.ctrl->WindowProc(WM_SHOW_MORE_INFORMATION, 0, reinterpret_cast<LPARAM>(f.ctrl->GetClock(2)));
    EXPECT_EQ(GetDword(appsettings::kGeneralKey, "AstronClock"), 337u);
    f.ctrl->WindowProc(WM_SHOW_TIME_DIFFERENCE, reinterpret_cast<WPARAM>(f.ctrl->GetClock(1)),
                       reinterpret_cast<LPARAM>(f.ctrl->GetClock(2)));
    EXPECT_EQ(GetDword(appsettings::kGeneralKey, "TimeDiffLeftClock"), 216u);
    EXPECT_EQ(GetDword(appsettings::kGeneralKey, "TimeDiffRightClock"), 337u);
}

// A settings file with many clocks of unknown cities gets a box of a
// readable size: the first ids and how many more.
TEST(MainControl, ManyClocksOfUnknownCitiesAreToldInABoxOfReadableSize)
{
    Fixture f;
    std::vector<StoredClock> stored;
    for (DWORD i = 0; i < 30; ++i)
        stored.push_back({900000 + i, i});
    StoreClocks(stored);
    auto sink = std::make_shared<plat::RecordingSink>();
    plat::ScopedMessageSink scoped(sink);
    f.Make();
    ASSERT_EQ(sink->boxes.size(), 1u);
    const std::string& text = sink->boxes[0].text;
    EXPECT_NE(text.find("30 clocks"), std::string::npos) << text;
    EXPECT_NE(text.find("900000, 900001"), std::string::npos) << text;
    EXPECT_NE(text.find("900009 and 20 more"), std::string::npos) << text;
    EXPECT_EQ(text.find("900010"), std::string::npos) << text;
    f.ctrl->Hide();
    EXPECT_EQ(SavedClocks().size(), 30u);
}

// With none of the stored clocks known the default clocks stand in; the
// stored ones stay as they were unless the user changes the clocks.
TEST(MainControl, DefaultClocksStandInForStoredClocksNoneOfWhichIsKnown)
{
    for (const bool changed : {false, true}) {
        SCOPED_TRACE(changed ? "changed" : "left alone");
        Fixture f;
        StoreClocks({{900, 2}, {901, 4}});
        SetDword(appsettings::kGeneralKey, "HomeClock", 1);
        SetDword(appsettings::kGeneralKey, "LocalClock", 1);
        auto sink = std::make_shared<plat::RecordingSink>();
        plat::ScopedMessageSink scoped(sink);
        f.Make();
        ASSERT_EQ(f.ctrl->GetClockCount(), 12);
        ASSERT_EQ(sink->boxes.size(), 1u);
        EXPECT_NE(sink->boxes[0].text.find("default clocks"), std::string::npos) << sink->boxes[0].text;
        if (changed)
            f.ctrl->ClocksChanged();
        f.ctrl->Hide();
        const auto saved = SavedClocks();
        ASSERT_EQ(saved.size(), changed ? 14u : 2u);
        EXPECT_EQ(saved[0], (std::pair<DWORD, COLORREF>{900, 2}));
        EXPECT_EQ(saved[1], (std::pair<DWORD, COLORREF>{901, 4}));
        if (changed) {
            EXPECT_EQ(saved[2].first, 337u);  // Seattle, the first default clock
        }
        EXPECT_EQ(GetDword(appsettings::kGeneralKey, "HomeClock"), changed ? 2u : 1u);
    }
}

// The whole round: a user city's clock, its city file damaged and kept
// aside at a start, the file put back by the user: the clock is back, at
// its place, with its look, and so is every clock after it.
TEST(MainControl, AClockComesBackWhenItsDamagedCityFileIsRestored)
{
    Fixture f;
    const std::string path = UserCityFile(f);
    ASSERT_TRUE(plat::MakeDirs(path.substr(0, path.rfind('/'))));
    testsupport::WriteFileBytes(path, HomeTownFile());
    StoreClocks({{264, 1}, {900, 2}, {216, 3}});
    SetDword(appsettings::kGeneralKey, "HomeClock", 2);
    auto sink = std::make_shared<plat::RecordingSink>();
    plat::ScopedMessageSink scoped(sink);

    std::vector<uint8_t> damaged = HomeTownFile();
    damaged.resize(damaged.size() - 5);
    testsupport::WriteFileBytes(path, damaged);
    f.Make();
    ASSERT_EQ(sink->boxes.size(), 2u);  // the damaged file, the clock left out
    EXPECT_NE(sink->boxes[0].text.find("UserCity.dat.bad"), std::string::npos);
    EXPECT_NE(sink->boxes[1].text.find("900"), std::string::npos);
    EXPECT_EQ(f.ClockCities(), (std::vector<std::string>{"London", "Tokyo"}));
    EXPECT_EQ(ShownBackgrounds(*f.ctrl), (std::vector<COLORREF>{1, 3}));
    EXPECT_EQ(f.ctrl->GetHomeClockIndex(), 1);
    f.ctrl.reset();  // the exit saves

    testsupport::WriteFileBytes(path, HomeTownFile());
    sink->Clear();
    f.Make();
    EXPECT_TRUE(sink->boxes.empty());
    EXPECT_EQ(f.ClockCities(), (std::vector<std::string>{"London", "Home Town", "Tokyo"}));
    EXPECT_EQ(ShownBackgrounds(*f.ctrl), (std::vector<COLORREF>{1, 2, 3}));
    EXPECT_EQ(f.ctrl->GetHomeClockIndex(), 2);
}

TEST(MainControl, OutOfRangeStoredIndexesAreRepaired)
{
    Fixture f;
    SetDword(appsettings::kGeneralKey, "DisplayedTrayIndex", 77);
    SetDword(appsettings::kGeneralKey, "HomeClock", 500);
    f.Make();
    EXPECT_EQ(f.ctrl->GetHomeClockIndex(), 0);
    ASSERT_NE(f.ctrl->GetTrayContainer(), nullptr);
    EXPECT_GE(f.ctrl->GetTrayContainer()->GetSelectedTray(), 0);
}

TEST(MainControl, LayoutWithBorderFourOn800By600)
{
    Fixture f;
    f.Make();
    f.ctrl->SetBorderWidth(4);
    CTrayContainer* strip = f.ctrl->GetTrayContainer();
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->x(), 4);
    EXPECT_EQ(strip->x() + strip->width(), 798);
    EXPECT_EQ(strip->y(), 436);
    EXPECT_EQ(strip->y() + strip->height(), 596);
    // The world fitted to the 792 x 420 above the strip: its width decides.
    auto* map = dynamic_cast<CWnd*>(f.ctrl->GetMapEngine()->GetWindow());
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->size(), QSize(792, 396));
    EXPECT_EQ(RectHeight(f.ctrl->GetMapEngine()->m_rcDraw), 396);
}

TEST(MainControl, AControlResizeThatLeavesTheMapsSizeKeepsItsDrawingRectangle)
{
    Fixture f;
    f.Make();
    f.ctrl->SetBorderWidth(4);
    CMapEngine* engine = f.PaintMap();
    auto* map = dynamic_cast<CWnd*>(engine->GetWindow());
    ASSERT_NE(map, nullptr);
    const RECT home = engine->m_rcHome;
    const QImage before = map->Surface().copy();
    // Taller or shorter, the width still decides: the map keeps 792 x 396
    // and only moves, and its window hears of no size change.
    for (const int height : {640, 620, 600}) {
        SCOPED_TRACE(height);
        f.ctrl->MoveWindow(RECT{0, 0, 800, height});
        ASSERT_EQ(map->size(), QSize(792, 396));
        EXPECT_TRUE(EqualRect(engine->m_rcDraw, RECT{0, 0, 792, 396}));
        EXPECT_TRUE(EqualRect(engine->m_rcHome, home));
        map->Invalidate();
        map->UpdateWindow();
        // Drawn again whole, the map is the picture it was before.
        EXPECT_EQ(map->Surface(), before);
    }
}

TEST(MainControl, TicksRefreshTheMapOnIntervalMinutesOnly)
{
    Fixture f;
    f.now.SetUnixSeconds(1781524800);  // 2026-06-15 12:00:00 UTC (TZ is UTC)
    f.Make();
    const int base = f.parent.ticks;
    struct Step {
        int64_t seconds;
        int parentTicks;
    };
    // Interval 2: minute 0 is not a change (the control starts at 0);
    // minute 1 changes without a refresh; minute 2 refreshes once.
    const Step steps[] = {{1781524801, 0}, {1781524860, 0}, {1781524920, 1}, {1781524925, 1}, {1781524980, 1}};
    for (const Step& s : steps) {
        f.now.SetUnixSeconds(s.seconds);
        f.ctrl->WindowProc(WM_TIMER, 1, 0);
        EXPECT_EQ(f.parent.ticks - base, s.parentTicks) << s.seconds;
    }
}

TEST(MainControl, FixedDisplayTimeFreezesTicks)
{
    Fixture f;
    f.now.SetUnixSeconds(1781524800);
    f.Make();
    const CTimePoint local = CTimePoint::GetCurrentLocalTime();
    f.ctrl->SetDisplayTime(&local);
    const int base = f.parent.ticks;
    f.now.SetUnixSeconds(1781524920);
    f.ctrl->WindowProc(WM_TIMER, 1, 0);
    f.ctrl->WindowProc(WM_TIMECHANGE, 0, 0);
    EXPECT_EQ(f.parent.ticks, base);
    f.ctrl->SetDisplayTime(nullptr);
    f.ctrl->WindowProc(WM_TIMECHANGE, 0, 0);
    EXPECT_EQ(f.parent.ticks, base + 1);
}

TEST(MainControl, HideSavesAndShowRebuildsTheMap)
{
    Fixture f;
    f.Make();
    f.ctrl->Hide();
    EXPECT_EQ(f.ctrl->GetMapEngine(), nullptr);
    EXPECT_EQ(GetDword(appsettings::kClockInfoKey, "ClockCount"), 12u);
    EXPECT_EQ(GetDword(appsettings::kClockInfoKey, "Clock5"), 264u);
    HKEY h = nullptr;
    const std::string path = std::string(appsettings::kProgramKey) + "\\" + appsettings::kClockInfoKey;
    ASSERT_EQ(plat::RegOpenKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &h), 0);
    DWORD size = 0, type = 0;
    EXPECT_EQ(plat::RegQueryValueEx(h, "Clock0Settings", nullptr, &type, nullptr, &size), 0);
    EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
    EXPECT_EQ(size, 88u);
    plat::RegCloseKey(h);

    f.ctrl->Show();
    CMapEngine* engine = f.ctrl->GetMapEngine();
    ASSERT_NE(engine, nullptr);
    int shade = -1, scale = -1;
    for (int i = 0; i < engine->GetLayerCount(); ++i) {
        if (engine->GetLayer(i)->m_nKind == 14)
            shade = i;
        if (engine->GetLayer(i)->m_nKind == 10)
            scale = i;
    }
    ASSERT_GE(shade, 0);
    ASSERT_GE(scale, 0);
    EXPECT_LT(shade, scale);
    EXPECT_EQ(f.ctrl->GetClockCount(), 12);
}

TEST(MainControl, NoUserCityLeavesTheFileUntouched)
{
    Fixture f;
    const std::string path = f.dirs.DataHome() + "/Orvandel/Chronovista/UserCity.dat";
    f.Make();
    f.ctrl->Hide();
    std::ifstream in(path);
    EXPECT_FALSE(in.good());
}

TEST(MainControl, DamagedUserCityFileIsKeptAsideAndReported)
{
    Fixture f;
    const std::string dir = f.dirs.DataHome() + "/Orvandel/Chronovista";
    ASSERT_EQ(system(("mkdir -p '" + dir + "'").c_str()), 0);
    {
        std::ofstream out(dir + "/UserCity.dat", std::ios::binary);
        out << "\x30\x02\x00\x00\x05\x00";  // next id, then a count cut short
    }
    auto sink = std::make_shared<plat::RecordingSink>();
    sink->Answer(IDOK);
    plat::ScopedMessageSink scoped(sink);
    f.Make();
    EXPECT_TRUE(f.ctrl->IsLoaded());
    EXPECT_TRUE(std::ifstream(dir + "/UserCity.dat.bad").good());
    ASSERT_EQ(sink->boxes.size(), 1u);
    EXPECT_NE(sink->boxes[0].text.find("UserCity.dat"), std::string::npos);
}

namespace {

std::string FileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::unique_ptr<CCity> UserCity(const std::string& name)
{
    auto city = std::make_unique<CCity>();
    city->m_strName = name;
    city->m_nCountryId = 264;
    city->m_nTimeZoneId = 1;
    return city;
}

}  // namespace

// A file whose records need ids of their own (two of one id, one without
// id at the largest next id) is no damage: every city in it is listed
// and saved again.
TEST(MainControl, AUserFileOfRepeatedOrMissingIdsLosesNoCity)
{
    Fixture f;
    const std::string dir = f.dirs.DataHome() + "/Orvandel/Chronovista";
    ASSERT_EQ(system(("mkdir -p '" + dir + "'").c_str()), 0);
    ArchiveBytes file;
    file.i32(INT32_MAX).i32(3);
    for (const auto& [id, name] : {std::pair<int32_t, const char*>{900, "First"}, {900, "Second"}, {0, "No id"}})
        file.i32(id).str(name).i32(264).i32(1).f64(47.6).f64(-122.3).u8(1);
    testsupport::WriteFileBytes(dir + "/UserCity.dat", file.bytes());
    auto sink = std::make_shared<plat::RecordingSink>();
    plat::ScopedMessageSink scoped(sink);
    f.Make();
    ASSERT_TRUE(f.ctrl->IsLoaded());
    EXPECT_TRUE(sink->boxes.empty());
    EXPECT_FALSE(std::ifstream(dir + "/UserCity.dat.bad").good());
    EXPECT_EQ(f.ctrl->Places().UserCityCount(), 3u);
    f.ctrl->Hide();

    CPlaceStore again;
    ASSERT_TRUE(again.LoadUserCities(dir + "/UserCity.dat"));
    std::vector<std::string> names;
    for (const auto& [id, city] : again.Cities().GetMap())
        names.push_back(city->m_strName);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"First", "No id", "Second"}));
}

// A data folder others may write in (no home, and another user made it
// first under /tmp): the cities planted there are not read, and those
// added are not saved there; the program works on without them.
TEST(MainControl, UserCitiesInAFolderOthersMayWriteInAreNeitherReadNorSaved)
{
    Fixture f;
    ASSERT_TRUE(plat::MakeDirs(f.dirs.DataHome()));
    ASSERT_EQ(::chmod(f.dirs.DataHome().c_str(), 0777), 0);
    const std::string dir = f.dirs.DataHome() + "/Orvandel/Chronovista";
    ASSERT_TRUE(plat::MakeDirs(dir));
    ArchiveBytes file;
    file.i32(600).i32(1).i32(600).str("Planted").i32(264).i32(1).f64(47.6).f64(-122.3).u8(1);
    testsupport::WriteFileBytes(dir + "/UserCity.dat", file.bytes());
    const std::string planted = FileText(dir + "/UserCity.dat");
    auto sink = std::make_shared<plat::RecordingSink>();
    plat::ScopedMessageSink scoped(sink);
    testing::internal::CaptureStderr();
    f.Make();
    ASSERT_TRUE(f.ctrl->IsLoaded());
    EXPECT_EQ(f.ctrl->Places().UserCityCount(), 0u);
    ASSERT_NE(f.ctrl->Places().AddUserCity(UserCity("Added")), nullptr);
    f.ctrl->Hide();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(sink->boxes.empty());
    EXPECT_EQ(FileText(dir + "/UserCity.dat"), planted);
    EXPECT_NE(said.find(f.dirs.DataHome() + " is another user's folder"), std::string::npos) << said;
}

// Each damage keeps its own copy: one kept at an earlier start stays.
TEST(MainControl, ASecondDamagedUserFileKeepsTheFirstCopy)
{
    Fixture f;
    const std::string dir = f.dirs.DataHome() + "/Orvandel/Chronovista";
    ASSERT_EQ(system(("mkdir -p '" + dir + "'").c_str()), 0);
    std::ofstream(dir + "/UserCity.dat.bad", std::ios::binary) << "kept before";
    std::ofstream(dir + "/UserCity.dat", std::ios::binary) << "\x30\x02\x00\x00\x05\x00";
    auto sink = std::make_shared<plat::RecordingSink>();
    plat::ScopedMessageSink scoped(sink);
    f.Make();
    EXPECT_EQ(FileText(dir + "/UserCity.dat.bad"), "kept before");
    EXPECT_TRUE(std::ifstream(dir + "/UserCity.dat.bad.2").good());
    EXPECT_FALSE(std::ifstream(dir + "/UserCity.dat").good());
    ASSERT_EQ(sink->boxes.size(), 1u);
    EXPECT_NE(sink->boxes[0].text.find("UserCity.dat.bad.2"), std::string::npos);
}

// A damaged file that cannot be kept aside (every copy's name is taken)
// is never written over. The user hears so at the start, and once more
// when a city added is not saved; once the file is moved away, the cities
// are saved.
TEST(MainControl, ADamagedUserFileThatStaysIsNeverOverwritten)
{
    Fixture f;
    const std::string dir = f.dirs.DataHome() + "/Orvandel/Chronovista";
    const std::string path = dir + "/UserCity.dat";
    ASSERT_EQ(system(("mkdir -p '" + dir + "'").c_str()), 0);
    std::ofstream(path + ".bad", std::ios::binary) << "copy";
    for (int i = 2; i <= 9; ++i)
        std::ofstream(path + ".bad." + std::to_string(i), std::ios::binary) << "copy";
    ArchiveBytes damaged;
    damaged.i32(900).i32(2).i32(901).str("Read").i32(264).i32(1).f64(47.6).f64(-122.3).u8(1).i32(902);
    testsupport::WriteFileBytes(path, damaged.bytes());
    auto sink = std::make_shared<plat::RecordingSink>();
    plat::ScopedMessageSink scoped(sink);
    f.Make();
    ASSERT_TRUE(f.ctrl->IsLoaded());
    ASSERT_EQ(sink->boxes.size(), 1u);
    EXPECT_NE(sink->boxes[0].text.find("nor kept aside: the nine names for damaged copies"), std::string::npos);
    EXPECT_NE(f.ctrl->Places().FindCity(901), nullptr);  // what was read stays

    f.ctrl->SaveSettings();  // nothing added: nothing more to say
    EXPECT_EQ(sink->boxes.size(), 1u);
    ASSERT_NE(f.ctrl->Places().AddUserCity(UserCity("Added")), nullptr);
    f.ctrl->SaveSettings();
    f.ctrl->SaveSettings();
    ASSERT_EQ(sink->boxes.size(), 2u);
    EXPECT_NE(sink->boxes[1].text.find("not saved"), std::string::npos);
    EXPECT_EQ(testsupport::ReadFileBytes(path), damaged.bytes());

    ASSERT_EQ(std::rename(path.c_str(), (dir + "/moved away").c_str()), 0);
    f.ctrl->SaveSettings();
    EXPECT_EQ(sink->boxes.size(), 2u);
    CPlaceStore saved;
    ASSERT_TRUE(saved.LoadUserCities(path));
    EXPECT_EQ(saved.UserCityCount(), 2u);
}

// Every clock change saves the user's cities: a save that fails is told
// once, not at each save after it, and again only after one succeeded.
TEST(MainControl, AFailingSaveOfTheUserCitiesIsToldOnce)
{
    Fixture f;
    const std::string path = f.dirs.DataHome() + "/Orvandel/Chronovista/UserCity.dat";
    auto sink = std::make_shared<plat::RecordingSink>();
    plat::ScopedMessageSink scoped(sink);
    f.Make();
    bool fail = true;
    const auto previous = plat::SetAtomicRenameOverride([&](const std::string& from, const std::string& to) {
        if (!fail)
            return std::rename(from.c_str(), to.c_str());
        errno = EIO;
        return -1;
    });
    ASSERT_NE(f.ctrl->Places().AddUserCity(UserCity("First")), nullptr);
    f.ctrl->SaveSettings();
    f.ctrl->SaveSettings();
    EXPECT_EQ(sink->boxes.size(), 1u);
    fail = false;
    f.ctrl->SaveSettings();
    EXPECT_EQ(sink->boxes.size(), 1u);
    EXPECT_TRUE(std::ifstream(path).good());
    fail = true;
    ASSERT_NE(f.ctrl->Places().AddUserCity(UserCity("Second")), nullptr);
    f.ctrl->SaveSettings();
    f.ctrl->SaveSettings();
    EXPECT_EQ(sink->boxes.size(), 2u);
    plat::SetAtomicRenameOverride(previous);
}

TEST(MainControl, AStartRemovesWhatAKilledSaveOfTheUserCitiesLeft)
{
    Fixture f;
    const std::string dir = f.dirs.DataHome() + "/Orvandel/Chronovista";
    ASSERT_EQ(system(("mkdir -p '" + dir + "'").c_str()), 0);
    std::ofstream(dir + "/.UserCity.dat.tmpK1ll3d", std::ios::binary) << "half a save";
    f.Make();
    EXPECT_FALSE(std::ifstream(dir + "/.UserCity.dat.tmpK1ll3d").good());
}

TEST(MainControl, AClickedClockCityShowsInTheMoreInformationTray)
{
    Fixture f;
    f.Make();
    CMapEngine* engine = f.ctrl->GetMapEngine();
    // Tokyo's site, found by its city.
    CGraphicObject* tokyo = nullptr;
    for (int i = 0; i < engine->GetObjectCount(); ++i)
        if (engine->GetObject(i)->m_lObjectID == 216)
            tokyo = engine->GetObject(i);
    ASSERT_NE(tokyo, nullptr);
    // Shown, the engine lays itself out and renders, which places the
    // sites and their labels.
    f.parent.show();
    QEventLoop loop;
    QTimer::singleShot(200, &loop, &QEventLoop::quit);
    loop.exec();
    auto* wnd = dynamic_cast<CWnd*>(engine->GetWindow());
    ASSERT_NE(wnd, nullptr);
    wnd->Invalidate();
    wnd->UpdateWindow();
    ASSERT_FALSE(IsRectEmpty(tokyo->m_rcBounds));
    POINT pt;
    engine->GeoToClient(f.ctrl->FindCity(216)->m_dLongitude, f.ctrl->FindCity(216)->m_dLatitude, &pt);
    // The engine's posted copy of its button press, in engine coordinates.
    f.ctrl->WindowProc(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(pt.x, pt.y));
    CTrayContainer* strip = f.ctrl->GetTrayContainer();
    EXPECT_EQ(strip->GetSelectedTray(), 2);
    auto* moreInfo = dynamic_cast<CMoreInformationTray*>(strip->GetTray(2));
    EXPECT_EQ(moreInfo->GetClock().GetCity()->m_strName, "Tokyo");
}

// The Clocks tray's requests are the control's own posted messages: the
// tray shows once the tray's click or command is over, not inside it.
TEST(MainControl, ClocksTrayRequestsShowTheirTrayAfterThePost)
{
    Fixture f;
    f.Make();
    CTrayContainer* strip = f.ctrl->GetTrayContainer();
    auto* clocks = dynamic_cast<CClocksTray*>(strip->GetTray(0));
    auto* timeDiff = dynamic_cast<CTimeDifferenceTray*>(strip->GetTray(1));
    auto* moreInfo = dynamic_cast<CMoreInformationTray*>(strip->GetTray(2));
    ASSERT_TRUE(clocks && timeDiff && moreInfo);
    const int slot = clocks->GetSlotWidth();
    auto onClock = [&](int index) { return POINT{index * slot + slot / 2, 20}; };
    const struct {
        const char* name;
        int clock;
        std::function<void(POINT)> ask;
        int tray;
    } cases[] = {
        {"Difference from Home", 9,
         [&](POINT pt) {
             clocks->BuildContextMenu(pt);
             clocks->OnCommand(ID_CLOCK_DIFFERENCE);
         },
         1},
        {"More Information", 5,
         [&](POINT pt) {
             clocks->BuildContextMenu(pt);
             clocks->OnCommand(ID_CLOCK_MORE_INFORMATION);
         },
         2},
        {"left click", 10, [&](POINT pt) { plat::SendMessage(clocks, WM_LBUTTONUP, 0, MAKELPARAM(pt.x, pt.y)); }, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        strip->ShowTray(3);
        ASSERT_EQ(strip->GetSelectedTray(), 3);
        c.ask(onClock(c.clock));
        EXPECT_EQ(strip->GetSelectedTray(), 3);
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(strip->GetSelectedTray(), c.tray);
        const std::string city = f.ClockCities()[static_cast<size_t>(c.clock)];
        if (c.tray == 1) {
            EXPECT_EQ(timeDiff->LeftClock().GetCity()->m_strName, "Seattle");
            EXPECT_EQ(timeDiff->RightClock().GetCity()->m_strName, city);
        } else {
            EXPECT_EQ(moreInfo->GetClock().GetCity()->m_strName, city);
        }
    }
}

// A clock removed after the tray asked for it but before the posted message
// came is not shown: the message's clock is gone.
TEST(MainControl, AClockRemovedBeforeItsPostIsNotShown)
{
    Fixture f;
    f.Make();
    CTrayContainer* strip = f.ctrl->GetTrayContainer();
    auto* clocks = dynamic_cast<CClocksTray*>(strip->GetTray(0));
    ASSERT_NE(clocks, nullptr);
    const int slot = clocks->GetSlotWidth();
    const POINT pt{5 * slot + slot / 2, 20};
    const struct {
        const char* name;
        std::function<void()> ask;
    } cases[] = {
        {"Difference from Home",
         [&] {
             clocks->BuildContextMenu(pt);
             clocks->OnCommand(ID_CLOCK_DIFFERENCE);
         }},
        {"left click", [&] { plat::SendMessage(clocks, WM_LBUTTONUP, 0, MAKELPARAM(pt.x, pt.y)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        strip->ShowTray(3);
        const int count = clocks->GetClockCount();
        c.ask();
        clocks->BuildContextMenu(pt);
        clocks->OnCommand(ID_CLOCK_REMOVE);
        ASSERT_EQ(clocks->GetClockCount(), count - 1);
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(strip->GetSelectedTray(), 3);
    }
}

TEST(MainControl, HoverTurnsAClockCityLabelYellowAndBack)
{
    Fixture f;
    f.Make();
    f.parent.show();
    QEventLoop loop;
    QTimer::singleShot(200, &loop, &QEventLoop::quit);
    loop.exec();
    CMapEngine* engine = f.ctrl->GetMapEngine();
    auto* wnd = dynamic_cast<CWnd*>(engine->GetWindow());
    ASSERT_NE(wnd, nullptr);
    wnd->Invalidate();
    wnd->UpdateWindow();
    f.ctrl->WindowProc(WM_MAPENGINE_PAINTED, 0, 0);
    CSiteObject* tokyo = nullptr;
    for (int i = 0; i < engine->GetObjectCount(); ++i)
        if (engine->GetObject(i)->m_lObjectID == 216)
            tokyo = dynamic_cast<CSiteObject*>(engine->GetObject(i));
    ASSERT_NE(tokyo, nullptr);
    POINT pt;
    engine->GeoToClient(f.ctrl->FindCity(216)->m_dLongitude, f.ctrl->FindCity(216)->m_dLatitude, &pt);
    f.ctrl->WindowProc(WM_MOUSEMOVE, 0, MAKELPARAM(pt.x, pt.y));
    EXPECT_EQ(tokyo->m_crLabel, RGB(255, 255, 0));
    // The middle of the South Pacific holds no clock city.
    engine->GeoToClient(-130.0, -40.0, &pt);
    f.ctrl->WindowProc(WM_MOUSEMOVE, 0, MAKELPARAM(pt.x, pt.y));
    EXPECT_EQ(tokyo->m_crLabel, RGB(255, 255, 255));
}

// The mouse leaving the map (for the trays, or the window) takes the
// highlight with it; one that a clock of the Clocks tray gave since stays.
// The pointer over the Clocks tray highlights the city of the clock under
// it, counted as the tray's own hit test counts, scrolled or not.
TEST(MainControl, HoverOverTheClocksTrayFindsTheClockTheTrayWouldHit)
{
    Fixture f;
    f.Make();
    f.PaintMap();
    CTrayContainer* strip = f.ctrl->GetTrayContainer();
    auto* clocks = dynamic_cast<CClocksTray*>(strip->GetTray(0));
    ASSERT_NE(clocks, nullptr);
    strip->ShowTray(0);
    ASSERT_EQ(strip->GetSelectedTray(), 0);
    const int slot = clocks->GetSlotWidth();
    ASSERT_GT(clocks->GetClockCount(), 2);
    for (const int slides : {0, 1}) {
        SCOPED_TRACE(slides);
        if (slides > 0)
            clocks->SlideLeft(-1, nullptr);
        ASSERT_EQ(clocks->GetScrollOffset(), -slides * slot);
        for (const int x : {slot / 2, slot + slot / 2}) {
            SCOPED_TRACE(x);
            f.ctrl->HighlightClockCityAt(x, 10);
            CClock* hit = clocks->ClockFromPoint(x, 10);
            ASSERT_NE(hit, nullptr);
            CSiteObject* site = f.ctrl->GetHighlightSite();
            ASSERT_NE(site, nullptr);
            EXPECT_EQ(site->m_lObjectID, hit->GetCity()->m_nId);
        }
    }
}

TEST(MainControl, LeavingTheMapClearsItsHover)
{
    for (const bool ontoAClock : {false, true}) {
        SCOPED_TRACE(ontoAClock ? "onto a clock" : "onto another tray");
        Fixture f;
        f.Make();
        CMapEngine* engine = f.PaintMap();
        auto* wnd = dynamic_cast<QWidget*>(engine->GetWindow());
        ASSERT_NE(wnd, nullptr);
        POINT pt;
        engine->GeoToClient(f.ctrl->FindCity(216)->m_dLongitude, f.ctrl->FindCity(216)->m_dLatitude, &pt);
        f.ctrl->WindowProc(WM_MOUSEMOVE, 0, MAKELPARAM(pt.x, pt.y));
        CSiteObject* tokyo = f.ctrl->GetHighlightSite();
        ASSERT_NE(tokyo, nullptr);
        ASSERT_EQ(tokyo->m_lObjectID, 216);

        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(wnd, &leave);
        CSiteObject* clockCity = nullptr;
        if (ontoAClock) {
            // The tray hears the mouse before the map's leave comes back.
            CTrayContainer* strip = f.ctrl->GetTrayContainer();
            auto* clocks = dynamic_cast<CClocksTray*>(strip->GetTray(0));
            ASSERT_NE(clocks, nullptr);
            strip->ShowTray(0);
            ASSERT_EQ(strip->GetSelectedTray(), 0);
            f.ctrl->HighlightClockCityAt(clocks->GetSlotWidth() / 2, 10);
            clockCity = f.ctrl->GetHighlightSite();
            ASSERT_NE(clockCity, nullptr);
            ASSERT_NE(clockCity, tokyo);
        }
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(tokyo->m_crLabel, RGB(255, 255, 255));
        EXPECT_EQ(f.ctrl->GetHighlightSite(), clockCity);
        if (clockCity) {
            EXPECT_EQ(clockCity->m_crLabel, RGB(255, 255, 0));
        }
    }
}

// An Escape that another window took (a dialog's Cancel) before the map
// drew again is no reason for the map to stop drawing: the label of the
// city that was pointed at stays when the pointer moves off.
TEST(MainControl, AnEscapeAnotherWindowTookLeavesTheLabelDrawn)
{
    Fixture f;
    f.Make();
    plat::InstallEscapeFilter();
    CMapEngine* engine = f.PaintMap();
    auto* wnd = dynamic_cast<CWnd*>(engine->GetWindow());
    ASSERT_NE(wnd, nullptr);
    CSiteObject* tokyo = nullptr;
    for (int i = 0; i < engine->GetObjectCount(); ++i)
        if (engine->GetObject(i)->m_lObjectID == 216)
            tokyo = dynamic_cast<CSiteObject*>(engine->GetObject(i));
    ASSERT_NE(tokyo, nullptr);
    ASSERT_TRUE(tokyo->IsLabelDrawn());
    const RECT label = tokyo->m_rcLabel;
    const auto whitePixels = [&] {
        int n = 0;
        for (int y = label.top; y < label.bottom; ++y)
            for (int x = label.left; x < label.right; ++x)
                n += (wnd->Surface().pixel(x, y) & 0xFFFFFFu) == 0xFFFFFFu;
        return n;
    };
    const int drawn = whitePixels();
    ASSERT_GT(drawn, 0);

    POINT pt;
    engine->GeoToClient(f.ctrl->FindCity(216)->m_dLongitude, f.ctrl->FindCity(216)->m_dLatitude, &pt);
    f.ctrl->WindowProc(WM_MOUSEMOVE, 0, MAKELPARAM(pt.x, pt.y));
    ASSERT_EQ(f.ctrl->GetHighlightSite(), tokyo);
    QWidget dialog;
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&dialog, &escape);
    engine->GeoToClient(-130.0, -40.0, &pt);
    f.ctrl->WindowProc(WM_MOUSEMOVE, 0, MAKELPARAM(pt.x, pt.y));
    ASSERT_EQ(f.ctrl->GetHighlightSite(), nullptr);
    EXPECT_EQ(whitePixels(), drawn);
}

TEST(MainControl, TheSmallestMainWindowStillShowsTheMapAboveTheStrip)
{
    Fixture f;
    // The main window's minimum frame less its border.
    f.Make(472, 392);
    const RECT& draw = f.ctrl->GetMapEngine()->m_rcDraw;
    EXPECT_GE(RectWidth(draw), 400);
    EXPECT_GE(RectHeight(draw), 180);
    ASSERT_NE(f.ctrl->GetTrayContainer(), nullptr);
    EXPECT_EQ(f.ctrl->GetTrayContainer()->height(), 160);
}

TEST(MainControl, HoverShowsALabelTheMapHadNoRoomFor)
{
    Fixture f;
    // So small a map leaves some of the twelve labels without a place.
    f.Make(300, 300);
    CMapEngine* engine = f.PaintMap();
    CSiteObject* hidden = nullptr;
    for (int i = 0; i < engine->GetObjectCount() && !hidden; ++i)
        if (auto* s = dynamic_cast<CSiteObject*>(engine->GetObject(i)); s && s->m_bLabelUnplaced)
            hidden = s;
    ASSERT_NE(hidden, nullptr);
    EXPECT_FALSE(hidden->IsLabelDrawn());
    f.ctrl->WindowProc(WM_MOUSEMOVE, 0, MAKELPARAM(hidden->m_ptAnchor.x, hidden->m_ptAnchor.y));
    EXPECT_EQ(f.ctrl->GetHighlightSite(), hidden);
    EXPECT_TRUE(hidden->IsLabelDrawn());
    POINT pt;
    engine->GeoToClient(-130.0, -40.0, &pt);
    f.ctrl->WindowProc(WM_MOUSEMOVE, 0, MAKELPARAM(pt.x, pt.y));
    EXPECT_FALSE(hidden->IsLabelDrawn());
}

TEST(MainControl, AHighlightedSiteThatALayerDeletesIsLetGo)
{
    Fixture f;
    f.Make();
    CMapEngine* engine = f.PaintMap();
    auto* wnd = dynamic_cast<CWnd*>(engine->GetWindow());
    ASSERT_NE(wnd, nullptr);
    auto hover = [&](int32_t cityId) {
        POINT pt;
        engine->GeoToClient(f.ctrl->FindCity(cityId)->m_dLongitude, f.ctrl->FindCity(cityId)->m_dLatitude, &pt);
        f.ctrl->WindowProc(WM_MOUSEMOVE, 0, MAKELPARAM(pt.x, pt.y));
    };
    hover(216);
    CSiteObject* tokyo = f.ctrl->GetHighlightSite();
    ASSERT_NE(tokyo, nullptr);
    EXPECT_EQ(tokyo->m_lObjectID, 216);
    // A layer with the Delete key (a map editor's) takes the selected site.
    engine->InsertLayer(0, std::make_unique<CThematicMapLayer>());
    engine->GetLayer(0)->m_pMapEngine = engine;
    tokyo->m_dwFlags |= GOF_SELECTED;
    wnd->WindowProc(WM_KEYDOWN, VK_DELETE, 1);
    ASSERT_LT(engine->FindObject(tokyo), 0);
    EXPECT_EQ(f.ctrl->GetHighlightSite(), nullptr);
    // The hover goes on with the other sites.
    hover(264);
    ASSERT_NE(f.ctrl->GetHighlightSite(), nullptr);
    EXPECT_EQ(f.ctrl->GetHighlightSite()->m_lObjectID, 264);
    EXPECT_EQ(f.ctrl->GetHighlightSite()->m_crLabel, RGB(255, 255, 0));
}

TEST(MainControl, AnOversizedUserCityFileIsKeptAsideUnread)
{
    Fixture f;
    const std::string dir = f.dirs.DataHome() + "/Orvandel/Chronovista";
    ASSERT_EQ(system(("mkdir -p '" + dir + "'").c_str()), 0);
    {
        std::ofstream out(dir + "/UserCity.dat", std::ios::binary);
    }
    ASSERT_EQ(truncate((dir + "/UserCity.dat").c_str(), 17 * 1024 * 1024), 0);
    auto sink = std::make_shared<plat::RecordingSink>();
    sink->Answer(IDOK);
    plat::ScopedMessageSink scoped(sink);
    f.Make();
    EXPECT_TRUE(f.ctrl->IsLoaded());
    EXPECT_EQ(f.ctrl->GetClockCount(), 12);
    EXPECT_TRUE(std::ifstream(dir + "/UserCity.dat.bad").good());
    EXPECT_EQ(sink->boxes.size(), 1u);
}

TEST(MainControl, RemovingACitySiteTakesOnlyThatSite)
{
    Fixture f;
    f.Make();
    CMapEngine* engine = f.ctrl->GetMapEngine();
    auto countSites = [&] {
        int n = 0;
        for (int i = 0; i < engine->GetObjectCount(); ++i)
            n += (engine->GetObject(i)->m_dwFlags & 0x1000) ? 1 : 0;
        return n;
    };
    f.ctrl->RemoveCitySite(f.ctrl->FindCity(264));
    EXPECT_EQ(countSites(), 11);
    for (int i = 0; i < engine->GetObjectCount(); ++i)
        EXPECT_NE(engine->GetObject(i)->m_lObjectID, 264);
    f.ctrl->RemoveCitySite(f.ctrl->FindCity(264));  // none left: nothing happens
    f.ctrl->RemoveCitySite(nullptr);
    EXPECT_EQ(countSites(), 11);
}

TEST(MainControl, StoredClockLooksAreApplied)
{
    Fixture f;
    SetDword(appsettings::kClockInfoKey, "ClockCount", 2);
    SetDword(appsettings::kClockInfoKey, "Clock0", 264);
    SetDword(appsettings::kClockInfoKey, "Clock1", 216);
    ClockFaceSettings small = ClockFaceSettings::Default();
    small.nFaceBitmapId = 173;
    small.nDiameter = 47;
    BYTE block[ClockFaceSettings::kSize];
    small.ToBytes(block);
    {
        const CRegistryKey clockInfo = appsettings::CreateSettingsKey(appsettings::kClockInfoKey);
        appsettings::WriteClockSettingsBlock(clockInfo, 1, block);
    }
    f.Make();
    ASSERT_EQ(f.ctrl->GetClockCount(), 2);
    ClockFaceSettings london, tokyo;
    f.ctrl->GetClock(0)->GetFace().GetSettings(&london);
    f.ctrl->GetClock(1)->GetFace().GetSettings(&tokyo);
    EXPECT_EQ(tokyo.nDiameter, 47);
    EXPECT_EQ(tokyo.nFaceBitmapId, 173u);
    EXPECT_EQ(london.nDiameter, 67);
}

namespace {

// What a resize must leave on screen at once: the map drawn for the new
// size (day and night where they are at noon UTC in June, nothing left
// white) and the sunken frame round it, with no trace of the old frame.
struct ResizeProbe {
    Fixture& f;
    CWnd* map() const { return dynamic_cast<CWnd*>(f.ctrl->GetMapEngine()->GetWindow()); }
    QRgb MapPixelAt(double lon, double lat) const
    {
        POINT pt;
        f.ctrl->GetMapEngine()->GeoToClient(lon, lat, &pt);
        return map()->Surface().pixel(pt.x, pt.y) & 0xFFFFFF;
    }
    static int Brightness(QRgb c) { return qRed(c) + qGreen(c) + qBlue(c); }
    void Paint() const
    {
        map()->UpdateWindow();
        f.ctrl->UpdateWindow();
    }
    void ExpectDrawnFor(const QSize& size, const QRect& oldMap) const
    {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        ASSERT_EQ(f.ctrl->size(), size);
        const QRect g = map()->geometry();
        ASSERT_EQ(map()->Surface().size(), g.size());
        // The map fills its window: its edges are painted, never left white
        // (points where no ice lies in the sun: the Pacific at the date
        // line, and the Antarctic in its polar night).
        const double edges[][2] = {{-179.5, 0.0}, {179.5, 0.0}, {-179.5, -89.5}, {0.0, -89.5}, {179.5, -89.5}};
        for (const auto& e : edges)
            EXPECT_NE(MapPixelAt(e[0], e[1]), 0xFFFFFFu) << e[0] << "," << e[1];
        // Noon at Greenwich: the Sahara lies in daylight, the middle of the
        // Pacific in the night.
        EXPECT_GT(Brightness(MapPixelAt(10.0, 20.0)), 150);
        EXPECT_LT(Brightness(MapPixelAt(-170.0, -5.0)), 150);
        // The sunken frame's dark outer edge is two pixels out, left and top.
        const QImage& surface = f.ctrl->Surface();
        EXPECT_EQ(surface.pixel(g.left() - 2, g.center().y()) & 0xFFFFFF, 0x808080u);
        EXPECT_EQ(surface.pixel(g.center().x(), g.top() - 2) & 0xFFFFFF, 0x808080u);
        // Where the old frame ran outside the new one, the face shows.
        const QRect newFrame = g.adjusted(-2, -2, 2, 2);
        const QPoint oldCorners[] = {oldMap.topLeft() + QPoint(-2, -2), oldMap.bottomRight() + QPoint(2, 2),
                                     QPoint(oldMap.left() - 2, oldMap.bottom() + 2),
                                     QPoint(oldMap.right() + 2, oldMap.top() - 2)};
        for (const QPoint& p : oldCorners) {
            if (!newFrame.contains(p) && surface.rect().contains(p)) {
                EXPECT_EQ(surface.pixel(p) & 0xFFFFFF, 0xC0C0C0u) << p.x() << "," << p.y();
            }
        }
    }
};

void RunFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// At noon UTC, 800 x 600 in a larger parent, shown and painted.
void ShowAtNoon(Fixture& f)
{
    f.now.SetUnixSeconds(1781524800);  // 2026-06-15 12:00:00 UTC
    f.parent.resize(1300, 1000);
    f.Make(800, 600);
    f.parent.show();
    RunFor(100);
    ResizeProbe{f}.Paint();
}

}  // namespace

// The control's own paint fills its face round the map and the strip; once
// it draws nothing (the map stopped, the strip hidden) the face is still
// filled, and the frames drawn before are gone.
TEST(MainControl, TheFaceIsFilledWhetherThePaintDrawsOrNot)
{
    Fixture f;
    ShowAtNoon(f);
    const auto notFace = [](const QImage& img) {
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                n += (img.pixel(x, y) & 0xFFFFFF) != 0xC0C0C0u;
        return n;
    };
    // Halfway between the map's frame and the strip's.
    const QRect map = dynamic_cast<CWnd*>(f.ctrl->GetMapEngine()->GetWindow())->geometry();
    const QRect strip = f.ctrl->GetTrayContainer()->geometry();
    ASSERT_GT(strip.top() - map.bottom(), 8);
    const QPoint face(map.center().x(), (map.bottom() + strip.top()) / 2);
    f.ctrl->Invalidate();
    f.ctrl->UpdateWindow();
    EXPECT_EQ(f.ctrl->Surface().pixel(face) & 0xFFFFFF, 0xC0C0C0u);
    EXPECT_GT(notFace(f.ctrl->Surface()), 0);  // the frames

    f.ctrl->Hide();
    f.ctrl->Invalidate();
    f.ctrl->UpdateWindow();
    EXPECT_EQ(notFace(f.ctrl->Surface()), 0);
}

TEST(MainControl, AResizeDrawsTheMapAndItsFrameForTheNewSizeAtOnce)
{
    Fixture f;
    ShowAtNoon(f);
    ResizeProbe probe{f};
    const QSize sizes[] = {{1200, 900}, {640, 480}, {1000, 560}, {700, 800}};
    for (const QSize& size : sizes) {
        const QRect oldMap = probe.map()->geometry();
        f.ctrl->MoveWindow(RECT{0, 0, size.width(), size.height()});
        probe.Paint();
        probe.ExpectDrawnFor(size, oldMap);
    }
}

TEST(MainControl, ADragResizeRepaintsTheMapOnceWhenItEnds)
{
    Fixture f;
    ShowAtNoon(f);
    ResizeProbe probe{f};
    const QRect oldMap = probe.map()->geometry();
    // The frame is dragged through several sizes; the map waits, also
    // past its own re-layout time.
    f.ctrl->SuspendMapDrawing(TRUE);
    for (int width : {900, 1000, 1150})
        f.ctrl->MoveWindow(RECT{0, 0, width, 850});
    RunFor(50);
    probe.Paint();
    f.ctrl->SuspendMapDrawing(FALSE);
    probe.Paint();
    probe.ExpectDrawnFor(QSize(1150, 850), oldMap);
}

namespace {

// The cities of the map's clock sites, in map order.
std::vector<int32_t> ClockSiteCities(CMapEngine* engine)
{
    std::vector<int32_t> ids;
    for (int i = 0; i < engine->GetObjectCount(); ++i)
        if (engine->GetObject(i)->m_dwFlags & 0x1000)
            ids.push_back(engine->GetObject(i)->m_lObjectID);
    return ids;
}

std::vector<int32_t> ClockCityIds(const CChronovistaCtrl& ctrl)
{
    std::vector<int32_t> ids;
    for (int i = 0; i < ctrl.GetClockCount(); ++i)
        ids.push_back(ctrl.GetClock(i)->GetCity()->m_nId);
    return ids;
}

}  // namespace

TEST(MainControlSites, TheMapShowsTheClocksOfTheTrayAfterHideAndShow)
{
    struct Case {
        const char* name;
        int removed;  // clocks removed from the front before hiding
    };
    const Case cases[] = {{"all kept", 0}, {"some removed", 5}, {"all removed", 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.Make();
        CClocksTray* tray = dynamic_cast<CClocksTray*>(f.ctrl->GetTrayContainer()->GetTray(0));
        ASSERT_NE(tray, nullptr);
        for (int i = 0; i < c.removed; ++i)
            tray->RemoveClock(0);
        ASSERT_EQ(f.ctrl->GetClockCount(), 12 - c.removed);
        EXPECT_EQ(ClockSiteCities(f.ctrl->GetMapEngine()), ClockCityIds(*f.ctrl));
        f.ctrl->Hide();
        f.ctrl->Show();
        EXPECT_EQ(f.ctrl->GetClockCount(), 12 - c.removed);
        EXPECT_EQ(ClockSiteCities(f.ctrl->GetMapEngine()), ClockCityIds(*f.ctrl));
    }
}

TEST(MainControlSites, AFreshStartWithNoStoredClocksGivesTheDefaultClocks)
{
    Fixture f;
    SetDword(appsettings::kClockInfoKey, "ClockCount", 0);
    f.Make();
    EXPECT_EQ(f.ctrl->GetClockCount(), 12);
    EXPECT_EQ(ClockSiteCities(f.ctrl->GetMapEngine()), ClockCityIds(*f.ctrl));
}

TEST(MainControl, AboutInfoLabelsAndShowsTheAboutTraysInfoButton)
{
    Fixture f;
    f.Make();
    CAboutTray* about = nullptr;
    for (int i = 0; i < f.ctrl->GetTrayContainer()->GetTrayCount(); ++i)
        if (auto* tray = dynamic_cast<CAboutTray*>(f.ctrl->GetTrayContainer()->GetTray(i)))
            about = tray;
    ASSERT_NE(about, nullptr);
    ASSERT_NE(about->InfoButton(), nullptr);
    EXPECT_TRUE(about->InfoButton()->isHidden());

    f.ctrl->SetAboutInfo("{\\rtf1 Our sponsor}", "Sponsor...", "About our sponsor");
    EXPECT_EQ(about->GetInfoText(), "{\\rtf1 Our sponsor}");
    EXPECT_EQ(about->InfoButton()->text().toStdString(), "Sponsor...");
    EXPECT_EQ(about->m_strInfoDialogTitle, "About our sponsor");
    EXPECT_FALSE(about->InfoButton()->isHidden());
}

TEST(MainControlTrayClocks, StoredCitiesAndTheirFallbacks)
{
    // Clocks London, Tokyo, Sydney and New York. With the General key the
    // home clock is Tokyo and the local one Sydney; without it both are
    // the first clock, London.
    struct Case {
        const char* name;
        bool general;             // the General key exists
        int left, right, astron;  // stored cities, 0 for none
        const char* wantLeft;
        const char* wantRight;
        const char* wantAstron;
    };
    const Case cases[] = {
        {"no key: the home and local clocks", false, 0, 0, 0, "London", "London", "London"},
        {"no values: the last clock", true, 0, 0, 0, "New York", "New York", "New York"},
        {"stored cities", true, 264, 245, 216, "London", "Sydney", "Tokyo"},
        {"a city no clock shows: the last clock", true, 75, 264, 337, "New York", "London", "New York"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        SetDword(appsettings::kClockInfoKey, "ClockCount", 4);
        const DWORD clocks[] = {264, 216, 245, 116};
        for (int i = 0; i < 4; ++i)
            SetDword(appsettings::kClockInfoKey, "Clock" + std::to_string(i), clocks[i]);
        if (c.general) {
            SetDword(appsettings::kGeneralKey, "HomeClock", 1);
            SetDword(appsettings::kGeneralKey, "LocalClock", 2);
            const std::pair<const char*, int> stored[] = {
                {"TimeDiffLeftClock", c.left}, {"TimeDiffRightClock", c.right}, {"AstronClock", c.astron}};
            for (const auto& [name, city] : stored)
                if (city)
                    SetDword(appsettings::kGeneralKey, name, static_cast<DWORD>(city));
        }
        f.Make();
        CTrayContainer* strip = f.ctrl->GetTrayContainer();
        auto* timeDiff = dynamic_cast<CTimeDifferenceTray*>(strip->GetTray(1));
        auto* moreInfo = dynamic_cast<CMoreInformationTray*>(strip->GetTray(2));
        ASSERT_NE(timeDiff, nullptr);
        ASSERT_NE(moreInfo, nullptr);
        EXPECT_EQ(timeDiff->LeftClock().GetCity()->m_strName, c.wantLeft);
        EXPECT_EQ(timeDiff->RightClock().GetCity()->m_strName, c.wantRight);
        EXPECT_EQ(moreInfo->GetClock().GetCity()->m_strName, c.wantAstron);
    }
}
