// The program's own main window with the real world-clock control (not the
// stand-in of the other shell tests): start, hide, show, a change of the
// system clock and exit, with the settings on disk afterwards.
#include <memory>

#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

#include "app/control/ChronovistaCtrl.h"
#include "app/settings/SettingsTable.h"
#include "app/shell/MainApp.h"
#include "app/shell/MainDialog.h"
#include "app/shell/TimeChangeWatcher.h"
#include "mapengine/engine/MapEngine.h"
#include "mapengine/layers/TimeShadeLayer.h"
#include "platform/base/settings.h"
#include "tests/app/ShellTestSupport.h"
#include "tests/support/FakeNow.h"
#include "tests/support/ScopedXdgDirs.h"

using appsettings::SettingId;

namespace {

std::optional<DWORD> Stored(const char* key, SettingId id)
{
    return appsettings::ReadDword(appsettings::OpenSettingsKey(key), id, {});
}

void RunFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// How bright the map shows a place: day land is bright, night dark.
int Brightness(const CChronovistaCtrl& ctrl, double lon, double lat)
{
    CMapEngine* engine = ctrl.GetMapEngine();
    auto* map = dynamic_cast<CWnd*>(engine->GetWindow());
    map->UpdateWindow();
    POINT pt;
    engine->GeoToClient(lon, lat, &pt);
    const QRgb c = map->Surface().pixel(pt.x, pt.y);
    return qRed(c) + qGreen(c) + qBlue(c);
}

// How often the map's day and night pictures were rescaled: a start makes
// them for the size the map shows, and for no size before it.
int ShadeRescales(const CChronovistaCtrl& ctrl)
{
    const auto* shade = static_cast<const CTimeShadeLayer*>(ctrl.GetMapEngine()->FindLayer(MAPLAYER_TIMESHADE));
    return shade ? shade->m_nRescaleCount : -1;
}

}  // namespace

TEST(RealMainWindow, StartHideShowTimeChangeAndExit)
{
    testsupport::ScopedXdgDirs dirs;
    testsupport::FakeNow now;  // 2026-06-15 12:00 UTC: noon at Greenwich
    shelltest::ScopedFakeTray tray;
    CMainApp app(&MakeChronovistaControl, dirs.RuntimeDir() + "/instance");
    ASSERT_TRUE(app.InitInstance({"chronovista"}));
    CMainDialog& window = *app.MainWindow();
    auto* ctrl = dynamic_cast<CChronovistaCtrl*>(window.Control()->Window());
    ASSERT_NE(ctrl, nullptr);

    // Started: the default clocks, their sites and the map laid out in the
    // window inside its border.
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(ctrl->IsLoaded());
    EXPECT_EQ(ctrl->GetClockCount(), 12);
    ASSERT_NE(ctrl->GetMapEngine(), nullptr);
    EXPECT_EQ(ctrl->geometry(), window.rect().adjusted(CMainDialog::kBorder, CMainDialog::kBorder,
                                                       -CMainDialog::kBorder, -CMainDialog::kBorder));
    RunFor(50);
    EXPECT_GT(Brightness(*ctrl, 10.0, 20.0), 150);  // the Sahara at noon
    EXPECT_EQ(ShadeRescales(*ctrl), 1);

    // Hidden: the map goes, the trays stay, the settings are saved.
    window.close();
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(window.IsHiddenToTray());
    EXPECT_EQ(ctrl->GetMapEngine(), nullptr);
    EXPECT_EQ(ctrl->GetClockCount(), 12);
    plat::ReloadSettings();
    EXPECT_EQ(Stored(appsettings::kClockInfoKey, SettingId::ClockCount), 12u);

    // Shown again from the icon: a rebuilt map with the clocks' sites.
    window.WindowProc(WM_COMMAND, ID_TRAY_DISPLAY, 0);
    EXPECT_TRUE(window.isVisible());
    ASSERT_NE(ctrl->GetMapEngine(), nullptr);
    RunFor(50);
    EXPECT_GT(Brightness(*ctrl, 10.0, 20.0), 150);
    EXPECT_EQ(ShadeRescales(*ctrl), 1);

    // The system clock is set twelve hours on: the change reaches the
    // control through the window and the map shows midnight at Greenwich.
    now.AdvanceSeconds(12 * 3600);
    CTimeChangeWatcher::RaiseAll();
    shelltest::Drain();
    EXPECT_LT(Brightness(*ctrl, 10.0, 20.0), 150);

    // A change only the exit saves, then "E&xit".
    window.setGeometry(60, 70, 900, 700);
    ctrl->SetHomeClockIndex(4);
    window.WindowProc(WM_COMMAND, ID_TRAY_EXIT, 0);
    EXPECT_TRUE(window.IsEnded());
    EXPECT_EQ(window.Control(), nullptr);
    plat::ReloadSettings();
    EXPECT_EQ(Stored(appsettings::kGeneralKey, SettingId::HomeClock), 4u);
    EXPECT_EQ(Stored(appsettings::kGeneralKey, SettingId::AppLeft), 60u);
    EXPECT_EQ(Stored(appsettings::kGeneralKey, SettingId::AppWidth), 900u);
    EXPECT_EQ(Stored(appsettings::kGeneralKey, SettingId::AppMinimized), 0u);
    EXPECT_EQ(Stored(appsettings::kClockInfoKey, SettingId::ClockCount), 12u);
}
