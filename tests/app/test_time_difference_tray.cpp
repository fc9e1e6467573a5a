/*
 * Checks the tray that sets two city clocks side by side with a chart between them and a sentence
 * on their time difference and distance. The first tests call the static sentence builder
 * directly; the rest share a fixture that builds a real tray over a fake clock and a host of three
 * cities. Make() creates the tray, messages and key events then go to it as the window system
 * would send them, and the results are read back from rectangles, pixels, the last sentence and
 * the clocks' cities. The credits pair, the default locale and the menu tracker are shared by the
 * whole process, so tests that change them put them back.
 */
#include <QRegion>
#include <gtest/gtest.h>

#include <regex>

#include <QCoreApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QLocale>
#include <string>

#include "app/trays/CityMenu.h"
#include "app/trays/TimeDifferenceTray.h"
#include "platform/base/cnum.h"
#include "platform/base/winmath.h"
#include "platform/ui/gdi/convert.h"
#include "platform/ui/gdi/syscolors.h"
#include "tests/app/ClockTestSupport.h"
#include "tests/app/InfoTraySupport.h"
#include "tests/support/FakeNow.h"
#include "timecore/GeoUtil.h"

namespace {

using clocktest::At;
using infotest::PlacedCity;

// The biases are minutes ahead of UTC, and the sign of left minus right picks the word: 0 - 330 =
// -330 reads "5 hours 30 minutes behind", 600 - (-600) = 1200 reads "20 hours ahead". Zero parts
// are dropped and a single hour is written without the plural.
TEST(TimeDifferenceSentence, EachFormByTheDifference)
{
    const CTimePoint t = At(2026, 6, 15, 12);
    struct Case {
        int leftBias, rightBias;
        const char* head;
    };
    const Case cases[] = {
        {0, 330, "A is 5 hours 30 minutes behind B"},
        {60, 0, "A is 1 hour ahead of B"},
        {0, 45, "A is 45 minutes behind B"},
        {90, 0, "A is 1 hour 30 minutes ahead of B"},
        {0, 180, "A is 3 hours behind B"},
        {0, 60, "A is 1 hour behind B"},
        {345, 0, "A is 5 hours 45 minutes ahead of B"},
        {-30, 0, "A is 30 minutes behind B"},
        {600, -600, "A is 20 hours ahead of B"},
    };
    for (const Case& c : cases) {
        // Both cities lie on the equator one degree apart in each row, so the distance half of the
        // sentence stays the same and only the difference varies.
        PlacedCity a("A", c.leftBias, 0.0, 0.0), b("B", c.rightBias, 0.0, 1.0);
        const std::string s = CTimeDifferenceTray::DifferenceSentence(a.city, b.city, t, false);
        const std::string want = std::string(c.head) +
                                 plat::FormatC(", and the cities are %0.1f kilometres apart.",
                                               GreatCircleDistance(0, 0, 0, 1));
        EXPECT_EQ(s, want) << c.leftBias << " " << c.rightBias;
    }
}

// Passing one city twice must give the prompt instead of a distance of 0.0, while two cities with
// the same bias of -420 still get their distance. The last argument switches to miles.
TEST(TimeDifferenceSentence, SameCitySameZoneAndMiles)
{
    const CTimePoint t = At(2026, 6, 15, 12);
    PlacedCity a("Denver", -420, 39.7, -105.0), b("Phoenix", -420, 33.4, -112.1);
    EXPECT_EQ(CTimeDifferenceTray::DifferenceSentence(a.city, a.city, t, false),
              "Please select two different cities to compare. Right-click on a clock to see the list.");
    const double km = GreatCircleDistance(39.7, -105.0, 33.4, -112.1);
    EXPECT_EQ(CTimeDifferenceTray::DifferenceSentence(a.city, b.city, t, false),
              plat::FormatC("There is no time difference between Denver and Phoenix, but the cities are %0.1f "
                            "kilometres apart.",
                            km));
    EXPECT_EQ(CTimeDifferenceTray::DifferenceSentence(a.city, b.city, t, true),
              plat::FormatC("There is no time difference between Denver and Phoenix, but the cities are %0.1f "
                            "miles apart.",
                            km * 0.6213881811967936));
}

// Member order matters: the fake time stands before the tray is built, and the tray is destroyed
// before the host and the cities it points to. The host's indexes follow the Add order: 0 London,
// 1 Tokyo, 2 Delhi. The time starts 30 seconds into a minute, which the tick test relies on.
class TimeDifferenceTrayTest : public ::testing::Test {
protected:
    TimeDifferenceTrayTest()
        : now(At(2026, 6, 15, 12, 0, 30).m_nTime), london("London", 0, 51.5, -0.1, 1),
          tokyo("Tokyo", 540, 35.5, 139.75, 2), delhi("Delhi", 330, 28.6, 77.2, 3)
    {
        for (PlacedCity* c : {&london, &tokyo, &delhi})
            host.Add(&c->city);
    }
    // The pair is static and outlives the tray, so it is replaced here to keep one test's link out
    // of the next.
    ~TimeDifferenceTrayTest() override { CTimeDifferenceTray::SetCreditsPair("", "", ""); }

    // The host, the look and the clocks are set before Create. A failed ASSERT here leaves only
    // Make(), not the calling test.
    void Make(int width = 900, int height = 140)
    {
        tray.SetHost(&host);
        tray.SetClockLook(171, 67);
        tray.SetClocks(host.GetClock(0), host.GetClock(1));
        ASSERT_TRUE(tray.Create(RECT{0, 0, width, height}, nullptr, 1));
        tray.Update();
    }
    // QRgb and COLORREF store red and blue in opposite order, hence the conversion before
    // comparing with system colours.
    COLORREF Pixel(int x, int y) const { return plat::FromQRgb(tray.Surface().pixel(x, y)); }

    testsupport::FakeNow now;
    PlacedCity london, tokyo, delhi;
    infotest::Host host;
    CTimeDifferenceTray tray;
};

TEST_F(TimeDifferenceTrayTest, ClocksAtTheEndsAndTheChartBetween)
{
    Make(900, 140);
    const RECT l = tray.LeftClock().GetRect();
    const RECT r = tray.RightClock().GetRect();
    const RECT c = tray.Chart().GetRect();
    EXPECT_EQ(l.left, 0);
    EXPECT_EQ(c.left, l.right + 20);
    EXPECT_EQ(c.top, 0);
    EXPECT_EQ(c.bottom, 100);
    // The 40 is the gap of 30 before the right clock plus a margin of 10 after it. The chart takes
    // the remaining width but never shrinks below 340.
    EXPECT_EQ(c.right, std::max<LONG>(c.left + 340, 900 - (r.right - r.left) - 40));
    EXPECT_EQ(r.left, c.right + 30);
    EXPECT_EQ(tray.GetScrollStep(), 0);

    tray.InvalidateRect(nullptr, FALSE);
    tray.UpdateWindow();
    EXPECT_EQ(tray.LastSentence().rfind("London is 9 hours behind Tokyo", 0), 0u);
    // The tests' user locale is U.S. English: miles.
    EXPECT_NE(tray.LastSentence().find(" miles apart."), std::string::npos);
    // The unit is chosen while painting, so the tray must be painted again under the British
    // locale before the sentence changes.
    const QLocale old;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    tray.InvalidateRect(nullptr, FALSE);
    tray.UpdateWindow();
    QLocale::setDefault(old);
    EXPECT_NE(tray.LastSentence().find(" kilometres apart."), std::string::npos);
    EXPECT_EQ(tray.SentenceRect().top, 100);
    EXPECT_EQ(tray.SentenceRect().left, l.right + 20);
    // The chart's corner and the space below the clocks are shadow.
    EXPECT_EQ(Pixel(c.left + 1, 1), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(Pixel(2, 138), GetSysColor(COLOR_BTNSHADOW));
}

TEST_F(TimeDifferenceTrayTest, ANarrowTrayScrollsTheWholeOverflow)
{
    Make(400, 140);
    // The content ends 10 past the right clock. With the chart held at 340 it is wider than 400,
    // and the scroll step equals that whole excess.
    const LONG right = tray.RightClock().GetRect().right + 10;
    EXPECT_EQ(tray.Chart().GetRect().right - tray.Chart().GetRect().left, 340);
    EXPECT_EQ(tray.GetContentRect().right, right);
    EXPECT_EQ(tray.GetContentRight(), right);
    EXPECT_EQ(tray.GetScrollStep(), right - 400);
}

// Maximising the window moved the chart and the right clock while the old
// picture stayed in the part already shown.
TEST_F(TimeDifferenceTrayTest, ResizingRedrawsTheWholeTray)
{
    for (const int width : {1300, 600}) {
        Make(900, 140);
        tray.UpdateWindow();
        // The region must be empty first, so that what is found after the move comes from the move
        // alone.
        ASSERT_TRUE(tray.InvalidRegion().isEmpty());
        tray.MoveWindow(RECT{0, 0, width, 140});
        EXPECT_EQ(tray.InvalidRegion(), QRegion(0, 0, width, 140)) << width;
        tray.DestroyWindow();
    }
}

TEST_F(TimeDifferenceTrayTest, TheMenuOfAClockReplacesOnlyItsSide)
{
    Make();
    const RECT l = tray.LeftClock().GetRect();
    const RECT r = tray.RightClock().GetRect();
    EXPECT_EQ(tray.HitTestClocks(POINT{(l.left + l.right) / 2, 10}), 0);
    EXPECT_EQ(tray.HitTestClocks(POINT{(tray.Chart().GetRect().left + tray.Chart().GetRect().right) / 2, 10}), -1);
    EXPECT_EQ(tray.HitTestClocks(POINT{(r.left + r.right) / 2, 10}), 1);
    // The command carries no side. It applies to the clock found by the last hit test, here the
    // right one, and + 2 picks Delhi.
    plat::SendMessage(&tray, WM_COMMAND, ID_CITY_MENU_FIRST + 2, 0);
    EXPECT_EQ(tray.LeftClock().GetCity(), &london.city);
    EXPECT_EQ(tray.RightClock().GetCity(), &delhi.city);
    // Over no clock a command changes nothing.
    tray.HitTestClocks(POINT{-100, -100});
    plat::SendMessage(&tray, WM_COMMAND, ID_CITY_MENU_FIRST + 1, 0);
    EXPECT_EQ(tray.RightClock().GetCity(), &delhi.city);
}

TEST_F(TimeDifferenceTrayTest, AMenuFromTheKeyboardIsForTheClockWhoseMenuWasOpenedLast)
{
    Make();
    const CMenu::Tracker saved = CMenu::TrackerHook();
    UINT answer = 0;
    // Stands in for showing the menu and returns the chosen command at once; answer is captured by
    // reference, so each step can set its own.
    CMenu::TrackerHook() = [&](const CMenu&, POINT, CWnd*) { return answer; };
    const auto shiftF10 = [&](UINT city) {
        answer = ID_CITY_MENU_FIRST + city;
        QKeyEvent key(QEvent::KeyPress, Qt::Key_F10, Qt::ShiftModifier);
        QCoreApplication::sendEvent(&tray, &key);
    };
    // Keeps the mouse away from both clocks, so that its position cannot choose the side.
    QCursor::setPos(tray.mapToGlobal(QPoint(2000, 2000)));
    // Nothing opened yet: the left clock's.
    shiftF10(2);
    EXPECT_EQ(tray.LeftClock().GetCity(), &delhi.city);
    EXPECT_EQ(tray.RightClock().GetCity(), &tokyo.city);
    // The right clock's menu by the mouse, then the keyboard's is the right's too.
    const RECT r = tray.RightClock().GetRect();
    answer = ID_CITY_MENU_FIRST + 0;
    plat::SendMessage(&tray, WM_RBUTTONUP, 0, MAKELPARAM((r.left + r.right) / 2, 10));
    EXPECT_EQ(tray.RightClock().GetCity(), &london.city);
    shiftF10(1);
    EXPECT_EQ(tray.RightClock().GetCity(), &tokyo.city);
    EXPECT_EQ(tray.LeftClock().GetCity(), &delhi.city);
    CMenu::TrackerHook() = saved;
}

TEST_F(TimeDifferenceTrayTest, TheCreditsPairMakesTheChartALink)
{
    // Named in the opposite order to the tray's London and Tokyo: either order must match.
    CTimeDifferenceTray::SetCreditsPair("Tokyo", "London", "https://chronovista.example/credits");
    Make();
    ASSERT_NE(tray.CreditsLink(), nullptr);
    EXPECT_EQ(tray.CreditsLink()->Url(), "https://chronovista.example/credits");
    EXPECT_EQ(tray.CreditsLink()->GetDlgCtrlID(), IDC_CREDITS_LINK);
    EXPECT_TRUE(tray.CreditsLink()->WindowText().empty());
    const RECT c = tray.Chart().GetRect();
    EXPECT_EQ(tray.CreditsLink()->geometry(), QRect(c.left, c.top, c.right - c.left, c.bottom - c.top));
    // Another city on one side removes it; the pair in the other order brings it back.
    tray.SetClocks(nullptr, host.GetClock(2));
    EXPECT_EQ(tray.CreditsLink(), nullptr);
    tray.SetClocks(host.GetClock(1), host.GetClock(0));
    EXPECT_NE(tray.CreditsLink(), nullptr);
}

// The first tick repaints. Five more reach 12:00:35, still the same minute; 30 seconds later it is
// 12:01:05, and the chart is drawn once more.
TEST_F(TimeDifferenceTrayTest, TicksRedrawTheChartOncePerMinute)
{
    Make();
    const int start = tray.GetFullRepaints();
    plat::SendMessage(&tray, WM_CLOCK_TICK, 0, 0);
    EXPECT_EQ(tray.GetFullRepaints(), start + 1);
    for (int s = 0; s < 5; ++s) {
        now.AdvanceSeconds(1);
        plat::SendMessage(&tray, WM_CLOCK_TICK, 0, 0);
    }
    EXPECT_EQ(tray.GetFullRepaints(), start + 1);
    now.AdvanceSeconds(30);
    plat::SendMessage(&tray, WM_CLOCK_TICK, 0, 0);
    EXPECT_EQ(tray.GetFullRepaints(), start + 2);
}

TEST_F(TimeDifferenceTrayTest, ClockChangesReachTheSideOfTheirCity)
{
    Make();
    // A clock object of its own, not one of the host's, so the side has to be found by the city.
    CClock changed;
    infotest::MakeClock(changed, &tokyo.city);
    infotest::ReportClockChange(tray, changed, &tokyo.city, 1);
    EXPECT_EQ(tray.RightClock().GetFace().GetFixedTime(), 1);
    EXPECT_EQ(tray.LeftClock().GetFace().GetFixedTime(), 0);
}

}  // namespace
