#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>

#include "app/trays/AboutTray.h"
#include "app/trays/MoreInformationTray.h"
#include "app/trays/TimeDifferenceTray.h"
#include "app/widgets/TrayContainer.h"
#include "platform/base/winmath.h"
#include "tests/app/ClockTestSupport.h"
#include "tests/app/InfoTraySupport.h"
#include "tests/support/FakeNow.h"

namespace {

using clocktest::At;
using infotest::PlacedCity;

// The strip as the control builds it: a first tray, then the Time
// Difference, More Information and About trays in that order.
class InfoTraysStripTest : public ::testing::Test {
protected:
    InfoTraysStripTest()
        : now(At(2026, 6, 15, 12).m_nTime), seattle("Seattle", -420, 47.6, -122.3, 337),
          london("London", 60, 51.5, -0.1, 264)
    {
        host.Add(&seattle.city);
        host.Add(&london.city);
    }
    void SetUp() override
    {
        ASSERT_TRUE(parent.Create(RECT{0, 0, 700, 200}));
        parent.show();
        ASSERT_TRUE(strip.Create(RECT{0, 40, 600, 200}, &parent, 500));
        ASSERT_EQ(strip.AddTray(new CTray, "Clocks"), 0);

        difference = new CTimeDifferenceTray;
        difference->SetClockLook(171, 67);
        difference->SetHost(&host);
        difference->SetClocks(host.GetClock(0), host.GetClock(0));
        ASSERT_EQ(strip.AddTray(difference, "Time Difference"), 1);

        info = new CMoreInformationTray;
        info->SetClockLook(171, 67, 100);
        info->SetHost(&host);
        info->GetClock().CopyFrom(*host.GetClock(0));
        ASSERT_EQ(strip.AddTray(info, "More Information"), 2);
        info->SetClock(host.GetClock(0));
        CDC dc;
        info->MeasureRows(&dc);

        about = new CAboutTray;
        ASSERT_EQ(strip.AddTray(about, "About Chronovista"), 3);
        about->MeasureTips(&dc);
    }

    testsupport::FakeNow now;
    PlacedCity seattle, london;
    infotest::Host host;
    CWnd parent;
    CTrayContainer strip;
    CTimeDifferenceTray* difference = nullptr;
    CMoreInformationTray* info = nullptr;
    CAboutTray* about = nullptr;
};

TEST_F(InfoTraysStripTest, AFirstRunShowsTheAboutTrayAndEveryTrayTicksAndSlides)
{
    strip.ShowTray(3);
    EXPECT_EQ(strip.GetSelectedTray(), 3);
    EXPECT_EQ(strip.GetShownTray(), about);
    // The slide there over, the strip's paint draws all it shows: it keeps
    // no pixels of its own.
    EXPECT_FALSE(strip.HoldsSurface());
    EXPECT_GT(about->GetTipWidth(), 0);

    // The home clock against itself until the user picks a pair.
    strip.ShowTray(1);
    difference->InvalidateRect(nullptr, FALSE);
    difference->UpdateWindow();
    EXPECT_EQ(difference->LastSentence(),
              "Please select two different cities to compare. Right-click on a clock to see the list.");
    difference->SetClocks(host.GetClock(0), host.GetClock(1));
    difference->UpdateWindow();
    EXPECT_EQ(difference->LastSentence().rfind("Seattle is 8 hours behind London", 0), 0u);

    strip.ShowTray(2);
    for (int s = 0; s < 3; ++s) {
        now.AdvanceSeconds(1);
        plat::SendMessage(&strip, WM_CLOCK_TICK, 0, 0);
    }
    EXPECT_FALSE(info->LastRows().empty());
    EXPECT_EQ(info->LastRows()[0].value, "Seattle");

    // A narrow tray slides by its step and its buttons come back.
    ASSERT_TRUE(strip.RightArrow().isVisible());
    const int step = info->GetScrollStep();
    EXPECT_GT(step, 0);
    plat::SendMessage(&strip, WM_TRAYBUTTON_CLICK, reinterpret_cast<WPARAM>(&strip.RightArrow()), 0);
    EXPECT_EQ(info->GetScrollOffset(), -step);
    EXPECT_FALSE(info->Button(ID_INFO_SOLAR_DATA)->isHidden());
    EXPECT_FALSE(strip.RightArrow().isVisible());
}

TEST_F(InfoTraysStripTest, PutAwayTraysTickWithoutPicturesAndShowTheTimeWhenShownAgain)
{
    strip.ShowTray(3);
    ASSERT_TRUE(difference->IsPutAway());
    ASSERT_TRUE(info->IsPutAway());
    EXPECT_FALSE(about->IsPutAway());
    for (int s = 0; s < 3; ++s) {
        now.AdvanceSeconds(1);
        plat::SendMessage(&strip, WM_CLOCK_TICK, 0, 0);
    }
    EXPECT_TRUE(difference->TrayBitmap().IsNull());
    EXPECT_TRUE(info->TrayBitmap().IsNull());

    // An hour later the tray comes back: its first paint draws the clock at
    // the time then, not at the last tick it took.
    now.AdvanceSeconds(3600);
    strip.ShowTray(2);
    EXPECT_FALSE(info->IsPutAway());
    info->InvalidateRect(nullptr, FALSE);
    info->UpdateWindow();
    EXPECT_FALSE(info->TrayBitmap().IsNull());
    EXPECT_EQ(info->GetClock().GetFace().GetTime(), info->GetClock().GetClockTime());
    // Shown, it ticks into its picture again.
    now.AdvanceSeconds(1);
    plat::SendMessage(&strip, WM_CLOCK_TICK, 0, 0);
    EXPECT_EQ(info->GetClock().GetFace().GetTime(), info->GetClock().GetClockTime());
}

}  // namespace

TEST_F(InfoTraysStripTest, TheMenuKeysOpenTheCityMenuOfATrayShownByItsCaptionButton)
{
    QApplication::setActiveWindow(&parent);
    parent.activateWindow();
    const CMenu::Tracker saved = CMenu::TrackerHook();
    int menus = 0;
    CMenu::TrackerHook() = [&](const CMenu&, POINT, CWnd*) {
        ++menus;
        return 0u;
    };
    // The keys go where a keyboard's would: to the focus widget.
    const auto press = [](int key, Qt::KeyboardModifiers mods) {
        QWidget* focus = QApplication::focusWidget();
        if (!focus)
            return;
        QKeyEvent e(QEvent::KeyPress, key, mods);
        QApplication::sendEvent(focus, &e);
    };
    struct Step {
        int tray;
        int key;
        Qt::KeyboardModifiers mods;
    };
    const Step steps[] = {
        {1, Qt::Key_Menu, Qt::NoModifier}, {2, Qt::Key_F10, Qt::ShiftModifier}, {3, Qt::Key_Menu, Qt::NoModifier},
        {1, Qt::Key_F10, Qt::ShiftModifier}, {0, Qt::Key_Menu, Qt::NoModifier}, {2, Qt::Key_Menu, Qt::NoModifier},
    };
    for (const Step& s : steps) {
        plat::SendMessage(&strip, WM_TRAYBUTTON_CLICK, reinterpret_cast<WPARAM>(strip.GetCaptionButton(s.tray)), 0);
        ASSERT_EQ(strip.GetSelectedTray(), s.tray);
        const int before = menus;
        press(s.key, s.mods);
        // Only the two information trays have a menu of cities.
        EXPECT_EQ(menus - before, s.tray == 1 || s.tray == 2 ? 1 : 0) << "tray " << s.tray;
    }
    CMenu::TrackerHook() = saved;
}
