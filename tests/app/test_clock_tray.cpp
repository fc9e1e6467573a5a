/*
 * These tests drive a row of clocks in a CClocksTray through direct calls and window messages,
 * then read back its geometry, pixels, menus and markers. FakeHost stands in for the control that
 * owns the tray: it records what it is told and passes marker moves back to the tray. Hit testing
 * is part of the state, because ClockFromPoint also sets the clicked clock that the next OnCommand
 * acts on, so many assertions on it serve as the click. Later tests place the tray in a strip
 * beside other trays to check announcements, and the last ones compare a row laid out on first use
 * with one laid out as its clocks were added. Time is held by FakeNow, which keeps faces and
 * captions repeatable between two paints.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QLocale>

#include "app/clocks/ClocksTray.h"
#include "app/sync/TimeSyncDialog.h"
#include "app/trays/TimeDifferenceTray.h"
#include "app/widgets/TrayContainer.h"
#include "platform/base/winmath.h"
#include "platform/ui/dialogs/runmodal.h"
#include "platform/ui/gdi/syscolors.h"
#include "platform/ui/messagebox.h"
#include "tests/app/ClockTestSupport.h"
#include "tests/support/FakeNow.h"
#include "tests/support/ScopedXdgDirs.h"

namespace {

using clocktest::At;
using clocktest::ZonedCity;

// A tray the host was asked to show, with its clocks (home null for More
// Information).
struct Shown {
    // Only a tag telling the two kinds of request apart. The host is called directly, so no
    // message with this id has to be sent for an entry to appear.
    UINT msg;
    CClock* home;
    CClock* clock;
};

// Records the tray's calls and answers its questions from plain fields that a test sets
// beforehand. It owns none of the cities, clocks or trays it points to, so they must outlive their
// use here.
class FakeHost : public CClocksTrayHost {
public:
    CCity* FindCity(int32_t id) override
    {
        // Cities are matched by id, so a test that offers a new city gives it an unused id and
        // adds it to this list as well as to choice.
        for (CCity* c : cities)
            if (c->m_nId == id)
                return c;
        return nullptr;
    }
    void AddCitySite(CCity* city, BOOL) override { added.push_back(city); }
    void RemoveCitySite(CCity* city) override { removed.push_back(city); }
    void SetHomeClockIndex(int index) override { home = index; }
    // The two Set...Index methods only store the number, while the Update... methods also call
    // back into the tray. Both write the same fields, so a test reading home or local sees the
    // last index told, whichever way it came.
    void SetLocalClockIndex(int index) override { local = index; }
    // The control moves the tray's marker, as the real one does.
    void UpdateHomeClock(int index) override
    {
        home = index;
        // The -1 stands for the marker that is not to move: the tray ignores indexes outside the
        // row, so moving home this way leaves local where it was.
        tray->UpdateMarkers(index, -1);
    }
    void UpdateLocalClock(int index) override
    {
        local = index;
        tray->UpdateMarkers(-1, index);
    }
    void HighlightClockCityAt(int x, int y) override { highlights.push_back(POINT{x, y}); }
    void ShowTimeDifference(CClock* homeClock, CClock* clicked) override
    {
        shown.push_back(Shown{WM_SHOW_TIME_DIFFERENCE, homeClock, clicked});
    }
    void ShowMoreInformation(CClock* clock) override { shown.push_back(Shown{WM_SHOW_MORE_INFORMATION, nullptr, clock}); }
    // With no choice set this is false, which is what greys the commands for adding a clock and
    // changing its city in the menu test.
    bool CanChooseCity() const override { return choice != nullptr; }
    CCity* ChooseCity() override { return choice; }
    // Counted rather than flagged, so a test can tell one notice for a command from two, and see
    // that an ignored command gives none.
    void ClocksChanged() override { ++changes; }

    std::vector<Shown> shown;
    // The city the user picks; null offers no choice.
    CCity* choice = nullptr;
    // Must be set before the tray reports a marker through the Update... methods, which use it
    // without a null check.
    CClocksTray* tray = nullptr;
    std::vector<CCity*> cities;
    std::vector<CCity*> added, removed;
    std::vector<POINT> highlights;
    int home = 0, local = 0;
    int changes = 0;
};

// Gives each test a tray 250 wide holding Tokyo, London and Denver in slots of 100, so the row
// runs from 0 to 300 and Denver is cut at the right edge. Sydney is known to the host but is not
// in the row, which leaves it free to be added. Tokyo starts as both home and local.
class ClocksTrayTest : public ::testing::Test {
protected:
    ClocksTrayTest()
        : now(At(2026, 6, 15, 3, 0).m_nTime), a("Tokyo", 540), b("London", 60), c("Denver", -360),
          d("Sydney", 600)
    {
        // Ids run from 1 to 4 in the order of the list, so FindCity can tell the cities apart.
        int id = 1;
        for (ZonedCity* z : {&a, &b, &c, &d}) {
            z->city.m_nId = id++;
            host.cities.push_back(&z->city);
        }
        host.tray = &tray;
        tray.SetHost(&host);
        // The look and the slot width are set before any clock is added, because the clocks below
        // are added without a look of their own and are placed by this width.
        tray.SetNewClockLook(CLOCKFACE_DEFAULT_FLAGS, 171, 67);
        tray.SetSlotWidth(100);
        // EXPECT is used because the fatal ASSERT macros return from the function and cannot be
        // used in a constructor.
        EXPECT_TRUE(tray.Create(RECT{0, 0, 250, 160}, nullptr, 1));
        // An index of -1 appends, so the clocks stand in the order of this list.
        for (ZonedCity* z : {&a, &b, &c})
            tray.AddClock(&z->city, nullptr, -1);
        tray.UpdateMarkers(0, 0);
    }

    // Left edges in row coordinates. Scrolling does not change them; adding GetScrollOffset gives
    // the position in the view.
    std::vector<LONG> Lefts() const
    {
        std::vector<LONG> out;
        for (int i = 0; i < tray.GetClockCount(); ++i)
            out.push_back(tray.GetClock(i)->GetRect().left);
        return out;
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> out;
        for (int i = 0; i < tray.GetClockCount(); ++i)
            out.push_back(tray.GetClock(i)->GetCity()->GetName());
        return out;
    }
    // Converts the surface's pixel to a COLORREF so that it compares directly with RGB and
    // GetSysColor values. Inside the fixture this name hides the struct of the same name.
    COLORREF Shown(int x, int y) const { return plat::FromQRgb(tray.Surface().pixel(x, y)); }

    // Members are destroyed in reverse order, so the tray goes first, while the host, the cities
    // and the fixed time it may use still exist. Keep the tray last.
    testsupport::FakeNow now;
    ZonedCity a, b, c, d;
    FakeHost host;
    CClocksTray tray;
};

// The row is 300 wide with three clocks. The click at x = 150 falls in slot 1, and passing the
// clicked index to AddClock puts Sydney there, so London moves from 100 to 200 and Denver from 200
// to 300.
TEST_F(ClocksTrayTest, ClocksFillSlotsAndAnInsertPushesTheRestRight)
{
    EXPECT_EQ(Lefts(), (std::vector<LONG>{0, 100, 200}));
    EXPECT_EQ(tray.GetContentRect().right, 300);
    ASSERT_EQ(tray.ClockFromPoint(150, 0), tray.GetClock(1));
    tray.AddClock(&d.city, nullptr, tray.GetClickedClock());
    EXPECT_EQ(Names(), (std::vector<std::string>{"Tokyo", "Sydney", "London", "Denver"}));
    EXPECT_EQ(Lefts(), (std::vector<LONG>{0, 100, 200, 300}));
    EXPECT_EQ(tray.GetContentRect().right, 400);
    EXPECT_EQ(tray.GetScrollStep(), 100);
    // These three values fit rounding the widest clock up to a multiple of 5 and then adding 10:
    // 83 becomes 85 and then 95, 85 stays and becomes 95, and 0 becomes 10.
    EXPECT_EQ(CClocksTray::SlotWidthFor(0), 10);
    EXPECT_EQ(CClocksTray::SlotWidthFor(83), 95);
    EXPECT_EQ(CClocksTray::SlotWidthFor(85), 95);
}

// A long row's clocks beyond the view are drawn as they come into it: a
// slide of the strip's arrows, which shows the row as it stands, shows
// each clock it brings in as a whole paint there shows it, and so does a
// tick after it.
TEST_F(ClocksTrayTest, ClocksBeyondTheViewAreDrawnAsTheyComeIntoIt)
{
    tray.AddClock(&d.city, nullptr, -1);
    // Makes sure the fourth clock, at 300, starts outside the 250 wide view; otherwise the slides
    // below would bring in nothing new.
    ASSERT_GE(tray.GetClock(3)->GetRect().left, 250);
    tray.InvalidateRect(nullptr);
    tray.UpdateWindow();
    for (int slide = 0; slide < 2; ++slide) {
        SCOPED_TRACE(slide);
        // The flag is raised around the slide alone, so the surface copied next is what the slide
        // left behind and not the result of a later full paint.
        tray.SetSlideRunning(TRUE);
        tray.SlideLeft(-1, nullptr);
        tray.SetSlideRunning(FALSE);
        // A deep copy, so the full repaint that follows cannot alter the image it is compared
        // with.
        const QImage slid = tray.Surface().copy();
        tray.InvalidateRect(nullptr);
        tray.UpdateWindow();
        EXPECT_EQ(slid, tray.Surface());
    }
    const QImage painted = tray.Surface().copy();
    // Red marks what the tick does not touch. After two slides of 100 the offset is -200, so
    // clocks 2 and 3 stand at 0 and 100, and their faces must come back exactly as painted before.
    tray.Surface().fill(plat::ToQRgb(RGB(255, 0, 0)));
    plat::SendMessage(&tray, WM_CLOCK_TICK, 0, 0);
    for (const int i : {2, 3}) {
        RECT face = tray.GetClock(i)->GetFaceRect();
        // A face rectangle is relative to the row, so it is shifted by the scroll offset across
        // and by the top of the content down before surface pixels are read.
        OffsetRect(face, tray.GetScrollOffset(), tray.GetContentRect().top);
        // Clipped to the 250 wide view, since reading a pixel outside the image is not valid.
        // Sampling each third pixel both ways keeps the loop short.
        for (int x = std::max<LONG>(face.left, 0); x < std::min<LONG>(face.right, 250); x += 3)
            for (int y = face.top; y < face.bottom; y += 3)
                ASSERT_EQ(tray.Surface().pixel(x, y), painted.pixel(x, y)) << i << " at " << x << ", " << y;
    }
}

TEST_F(ClocksTrayTest, SlotsWiderThanTheTrayAreSteppedThroughByHalfTheTraysWidth)
{
    // A long city name makes every slot wider than the tray (250): each
    // arrow click moves the row by half the tray's width, so every face
    // comes into view whole (stepping by slots of 600, none ever did), and
    // a click on it finds its clock though the row stands part of a slot
    // scrolled.
    for (const int slot : {300, 600}) {
        SCOPED_TRACE(slot);
        // A second host is needed because the fixture's host passes marker moves to the fixture's
        // tray. It is declared before the wide tray, so it is destroyed after it.
        FakeHost wideHost;
        wideHost.cities = host.cities;
        CClocksTray wide;
        wideHost.tray = &wide;
        wide.SetHost(&wideHost);
        wide.SetNewClockLook(CLOCKFACE_DEFAULT_FLAGS, 171, 67);
        wide.SetSlotWidth(slot);
        ASSERT_TRUE(wide.Create(RECT{0, 0, 250, 160}, nullptr, 1));
        for (ZonedCity* z : {&a, &b, &c})
            wide.AddClock(&z->city, nullptr, -1);
        ASSERT_EQ(wide.GetClock(2)->GetRect().left, 2 * slot);
        std::vector<bool> seen(3, false);
        // The limit only stops a row that never reaches its end. With slots of 300 the row is 900
        // wide, and steps of 125 bring its right end from 900 to 150, inside the view, after six
        // clicks.
        for (int step = 0; step < 100; ++step) {
            for (int i = 0; i < wide.GetClockCount(); ++i) {
                const RECT face = wide.GetClock(i)->GetFaceRect();
                const LONG left = face.left + wide.GetScrollOffset(), right = face.right + wide.GetScrollOffset();
                // Only a face that lies whole inside the view counts as seen, because a part of
                // each face passing by would not show that the steps are small enough.
                if (left < 0 || right > 250)
                    continue;
                seen[static_cast<size_t>(i)] = true;
                // The middle of the face is given in view coordinates, so the tray must take the
                // scroll offset into account even when it is no multiple of the slot width.
                EXPECT_EQ(wide.ClockFromPoint((left + right) / 2, 0), wide.GetClock(i))
                    << "offset " << wide.GetScrollOffset();
            }
            // Stops once the end of the row has come into view, as no further click on the right
            // arrow is needed.
            if (wide.GetContentRight() <= 250)
                break;
            ASSERT_GT(clocktest::ClickRightArrow(wide), 0);
        }
        EXPECT_EQ(seen, (std::vector<bool>{true, true, true}));
        // And back again to the start.
        while (wide.GetScrollOffset() < 0)
            wide.SlideRight(-1, nullptr);
        EXPECT_EQ(wide.GetScrollOffset(), 0);
        EXPECT_EQ(wide.ClockFromPoint(10, 0), wide.GetClock(0));
    }
}

TEST_F(ClocksTrayTest, ScrolledRowLinesUpForPaintsAndTicks)
{
    // One step is one slot here, so row position 100 now stands at the view's left edge and the
    // row ends at x = 200.
    tray.SlideLeft(-1, nullptr);
    ASSERT_EQ(tray.GetScrollOffset(), -100);
    // A click at x = 0 hits the second clock.
    EXPECT_EQ(tray.ClockFromPoint(0, 0), tray.GetClock(1));
    // View position 260 is row position 360, past the end at 300. The miss also clears the clicked
    // clock instead of keeping the one hit just before.
    EXPECT_EQ(tray.ClockFromPoint(260, 0), nullptr);
    EXPECT_EQ(tray.GetClickedClock(), -1);

    const RECT face = tray.GetClock(1)->GetFaceRect();
    const int y = face.top + 50;  // a white part of the dial, away from hands and signs
    const COLORREF white = RGB(255, 255, 255);
    tray.InvalidateRect(nullptr);
    tray.UpdateWindow();
    // Row positions become view positions by subtracting the 100 scrolled. The same offset of 15
    // into the face is then probed one slot further on for Denver, and two slots on, where no
    // clock stands and the background colour is expected.
    EXPECT_EQ(Shown(face.left + 15 - 100, y), white);
    EXPECT_EQ(Shown(face.left + 15, y), white);  // the third clock, one slot on
    EXPECT_EQ(Shown(face.left + 15 + 100, y), GetSysColor(COLOR_BTNSHADOW));  // nothing shown there

    // A tick draws at the same places.
    tray.Surface().fill(plat::ToQRgb(RGB(255, 0, 0)));
    // The surface was filled with red first, so a white pixel proves that this tick drew there,
    // and red that remains beyond the row proves that it did not.
    plat::SendMessage(&tray, WM_CLOCK_TICK, 0, 0);
    EXPECT_EQ(Shown(face.left + 15 - 100, y), white);
    EXPECT_EQ(Shown(face.left + 15, y), white);
    EXPECT_EQ(Shown(face.left + 15 + 100, y), RGB(255, 0, 0));

    // The next tick, a second later, redraws the faces only.
    const RECT clock = tray.GetClock(1)->GetRect();
    // The bottom line of the clock lies under the face. It has the background colour here although
    // it was red before the tick, so that tick painted the whole clock; the one below leaves it
    // red.
    EXPECT_EQ(Shown(clock.left - 100, clock.bottom - 1), GetSysColor(COLOR_BTNSHADOW));
    tray.Surface().fill(plat::ToQRgb(RGB(255, 0, 0)));
    now.AdvanceSeconds(1);
    plat::SendMessage(&tray, WM_CLOCK_TICK, 0, 0);
    EXPECT_EQ(Shown(face.left + 15 - 100, y), white);
    EXPECT_EQ(Shown(clock.left - 100, clock.bottom - 1), RGB(255, 0, 0));
}

TEST_F(ClocksTrayTest, MakeHomeAndMakeLocalMoveTheMarkerToTheClickedClock)
{
    // Each case pairs a command with its marker flag, the host field that must be told and the
    // tray getter that must agree, so one loop covers both markers through member pointers.
    struct Case {
        UINT command;
        DWORD flag;
        int FakeHost::*told;
        int (CClocksTray::*marked)() const;
    };
    const Case cases[] = {
        {ID_CLOCK_MAKE_HOME, CLOCKFACE_HOME, &FakeHost::home, &CClocksTray::GetHomeClock},
        {ID_CLOCK_MAKE_LOCAL, CLOCKFACE_LOCAL, &FakeHost::local, &CClocksTray::GetLocalClock},
    };
    for (const Case& step : cases) {
        // The first case leaves one marker on clock 2, so both are put back on clock 0 and the
        // host's record is cleared before the next case.
        tray.UpdateMarkers(0, 0);
        host.home = host.local = 0;
        host.changes = 0;
        // View position 250 lies in the third slot, 200 to 300, so the command acts on clock 2.
        ASSERT_NE(tray.ClockFromPoint(250, 0), nullptr);
        tray.OnCommand(step.command);
        EXPECT_EQ((tray.*step.marked)(), 2) << step.command;
        EXPECT_EQ(host.*step.told, 2) << step.command;
        EXPECT_EQ(host.changes, 1) << step.command;  // saved at once
        EXPECT_EQ(tray.GetClock(0)->GetFace().GetFlags() & step.flag, 0u) << step.command;
        EXPECT_NE(tray.GetClock(2)->GetFace().GetFlags() & step.flag, 0u) << step.command;
        // The other marker stays where it was.
        const DWORD other = step.flag == CLOCKFACE_HOME ? CLOCKFACE_LOCAL : CLOCKFACE_HOME;
        EXPECT_NE(tray.GetClock(0)->GetFace().GetFlags() & other, 0u) << step.command;

        // A click beside every clock leaves the marker alone.
        EXPECT_EQ(tray.ClockFromPoint(900, 0), nullptr);
        // The miss above left no clicked clock, so the command changes no marker, tells the host
        // nothing new and reports no change.
        tray.OnCommand(step.command);
        EXPECT_EQ((tray.*step.marked)(), 2) << step.command;
        EXPECT_EQ(host.*step.told, 2) << step.command;
        EXPECT_EQ(host.changes, 1) << step.command;
    }
}

TEST_F(ClocksTrayTest, RemovingTheHomeClockTellsTheControl)
{
    // Home and local are set apart so that both effects of removing clock 0 show: the home index
    // becomes -1 because its clock is gone, and the local index falls from 2 to 1 because the row
    // closed up.
    tray.UpdateMarkers(0, 2);
    host.home = 0;
    host.local = 2;
    ASSERT_NE(tray.ClockFromPoint(10, 0), nullptr);
    tray.OnCommand(ID_CLOCK_REMOVE);
    EXPECT_EQ(Names(), (std::vector<std::string>{"London", "Denver"}));
    // Removal does not renumber the slots by hand: London and Denver are moved into the first two,
    // so a clock's left edge remains its index times the slot width.
    EXPECT_EQ(Lefts(), (std::vector<LONG>{0, 100}));
    EXPECT_EQ(tray.GetHomeClock(), -1);
    EXPECT_EQ(host.home, -1);
    EXPECT_EQ(tray.GetLocalClock(), 1);  // a clock before it went
    EXPECT_EQ(host.local, 1);
    for (int i = 0; i < tray.GetClockCount(); ++i)
        EXPECT_EQ(tray.GetClock(i)->GetFace().GetFlags() & CLOCKFACE_HOME, 0u);
    EXPECT_NE(tray.GetClock(1)->GetFace().GetFlags() & CLOCKFACE_LOCAL, 0u);
    ASSERT_EQ(host.removed.size(), 1u);
    EXPECT_EQ(host.removed[0], &a.city);
    EXPECT_EQ(tray.GetContentRect().right, 200);

    // Indexes outside the row are ignored.
    tray.SetHomeClock(5);
    // Home is already -1 after the removal, so neither an index past the end nor a negative one
    // may give the marker to a clock.
    tray.SetHomeClock(-1);
    EXPECT_EQ(tray.GetHomeClock(), -1);
    tray.UpdateMarkers(7, 7);
    EXPECT_EQ(tray.GetLocalClock(), 1);

    // Removing the last clock leaves the clicked clock on the new last one.
    ASSERT_NE(tray.ClockFromPoint(150, 0), nullptr);
    tray.OnCommand(ID_CLOCK_REMOVE);
    EXPECT_EQ(tray.GetClickedClock(), 0);
    EXPECT_EQ(tray.GetLocalClock(), -1);
    EXPECT_EQ(host.local, -1);
}

TEST_F(ClocksTrayTest, MenusAndTheirGreying)
{
    tray.UpdateMarkers(0, 1);
    struct Expect {
        UINT id;
        const char* text;
        bool grayed;
    };
    // The expected menu with home on Tokyo, local on London and no city to choose from. Tokyo
    // cannot become home again or differ from itself, and changing or adding a city is grey
    // because the host offers no choice. Entries with id 0 are the separators.
    const Expect onHome[] = {
        {ID_CLOCK_MAKE_HOME, "Make &Home City", true},
        {ID_CLOCK_MAKE_LOCAL, "Make &Local City", false},
        {0, "", false},
        {ID_CLOCK_DIFFERENCE, "&Difference from Home", true},
        {ID_CLOCK_MORE_INFORMATION, "More Information on Tokyo", false},
        {0, "", false},
        {ID_CLOCK_CHANGE_CITY, "&Change this Clock's City...", true},
        {ID_CLOCK_ADD, "&Add Another Clock...", true},
        {ID_CLOCK_REMOVE, "&Remove this Clock", false},
        {0, "", false},
        {ID_CLOCK_SET_PC_CLOCK, "&Set PC Clock to this Time Zone", false},
        {ID_CLOCK_SYNC_PC_CLOCK, "Sync &PC Clock to Internet Time Server...", false},
        {0, "", false},
        {ID_CLOCK_OPTIONS, "Clock &Options...", false},
    };
    // Building the menu also makes the clock under the point the clicked one, so no separate hit
    // test is needed before it.
    CMenu menu = tray.BuildContextMenu(POINT{50, 80});
    // A plain auto takes a copy of the list, so it stays valid when later lines fill it from menus
    // that are temporaries.
    auto items = menu.Items();
    // Stops here if the counts differ, since the loop below indexes both lists together.
    ASSERT_EQ(items.size(), std::size(onHome));
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].id, onHome[i].id) << i;
        EXPECT_EQ(items[i].text, onHome[i].text) << i;
        EXPECT_EQ(items[i].IsGrayed(), onHome[i].grayed) << i;
    }
    // On the local clock only its own command is grey.
    items = tray.BuildContextMenu(POINT{150, 80}).Items();
    EXPECT_FALSE(items[0].IsGrayed());
    EXPECT_TRUE(items[1].IsGrayed());
    EXPECT_FALSE(items[3].IsGrayed());
    EXPECT_EQ(items[4].text, "More Information on London");

    // With the home clock removed, no clock offers the difference from it.
    ASSERT_NE(tray.ClockFromPoint(50, 80), nullptr);
    tray.OnCommand(ID_CLOCK_REMOVE);
    ASSERT_EQ(tray.GetHomeClock(), -1);
    for (int x : {50, 150}) {
        items = tray.BuildContextMenu(POINT{x, 80}).Items();
        // Guards the fixed index 3 used on the next lines; with too few items the test ends
        // instead of reading past the list.
        ASSERT_GT(items.size(), 3u) << x;
        EXPECT_EQ(items[3].id, ID_CLOCK_DIFFERENCE);
        EXPECT_TRUE(items[3].IsGrayed()) << x;
    }
    // The row is now London and Denver, and home is given back to the first of them before the
    // rest of the test.
    tray.UpdateMarkers(0, 1);

    // Over empty space: the short menu; with a city chooser adding works.
    host.choice = &d.city;
    // The two clocks left end at x = 200, so 320 is empty space, where only the commands that need
    // no clock are offered.
    items = tray.BuildContextMenu(POINT{320, 10}).Items();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].id, ID_CLOCK_ADD);
    EXPECT_FALSE(items[0].IsGrayed());
    EXPECT_EQ(items[1].id, ID_CLOCK_SYNC_PC_CLOCK);
    EXPECT_FALSE(items[1].IsGrayed());
    EXPECT_EQ(tray.GetClickedClock(), -1);
}

TEST_F(ClocksTrayTest, TheHostIsAskedToShowTheClocks)
{
    tray.UpdateMarkers(0, 0);
    ASSERT_NE(tray.ClockFromPoint(150, 0), nullptr);
    tray.OnCommand(ID_CLOCK_DIFFERENCE);
    tray.OnCommand(ID_CLOCK_MORE_INFORMATION);
    // A plain click takes its clock from its own position, not from the earlier hit test: x = 220
    // lies in the third slot, so Denver is shown although London was the clicked clock.
    plat::SendMessage(&tray, WM_LBUTTONUP, 0, MAKELPARAM(250 - 30, 5));
    ASSERT_EQ(host.shown.size(), 3u);
    EXPECT_EQ(host.shown[0].msg, WM_SHOW_TIME_DIFFERENCE);
    EXPECT_EQ(host.shown[0].home, tray.GetClock(0));
    EXPECT_EQ(host.shown[0].clock, tray.GetClock(1));
    EXPECT_EQ(host.shown[1].msg, WM_SHOW_MORE_INFORMATION);
    EXPECT_EQ(host.shown[1].home, nullptr);
    EXPECT_EQ(host.shown[1].clock, tray.GetClock(1));
    EXPECT_EQ(host.shown[2].clock, tray.GetClock(2));

    // Without a home clock the difference has nothing to compare with.
    ASSERT_NE(tray.ClockFromPoint(10, 0), nullptr);
    // Tokyo was the home clock, so after this the row has no home. The click on London is valid,
    // but the command then asks the host for nothing and the count stays at 3.
    tray.OnCommand(ID_CLOCK_REMOVE);
    ASSERT_NE(tray.ClockFromPoint(10, 0), nullptr);
    tray.OnCommand(ID_CLOCK_DIFFERENCE);
    EXPECT_EQ(host.shown.size(), 3u);
}

// A city whose name is wider than the slots, chosen for a clock or added,
// widens every slot to the widest clock, as the row is laid out at start,
// where it kept the slot and showed the name cut at both ends.
TEST_F(ClocksTrayTest, ALongerNameChosenOrAddedWidensTheSlots)
{
    ZonedCity longName("Llanfairpwllgwyngyllgogerychwyrndrobwllllantysiliogogogoch", 0);
    longName.city.m_nId = 9;
    host.cities.push_back(&longName.city);
    host.choice = &longName.city;
    // Checks that each clock fits its slot by measuring it anew, and that the slots lie edge to
    // edge up to the end of the content.
    const auto expectWhole = [&](const char* what) {
        CDC measure;
        const int slot = tray.GetSlotWidth();
        for (int i = 0; i < tray.GetClockCount(); ++i) {
            CClock copy;
            // Measuring works on a copy, so CalcSize cannot disturb the rectangles of the clock in
            // the row that are checked next.
            copy.CopyFrom(*tray.GetClock(i));
            RECT s{};
            copy.CalcSize(&measure, &s);
            EXPECT_LE(s.right - s.left, slot) << what << " " << i;
            EXPECT_EQ(tray.GetClock(i)->GetRect().left, i * slot) << what << " " << i;
            EXPECT_EQ(tray.GetClock(i)->GetRect().right, (i + 1) * slot) << what << " " << i;
        }
        EXPECT_EQ(tray.GetContentRect().right, tray.GetClockCount() * slot) << what;
    };

    // A shorter name keeps the slot.
    host.choice = &d.city;
    ASSERT_NE(tray.ClockFromPoint(150, 0), nullptr);
    tray.OnCommand(ID_CLOCK_CHANGE_CITY);
    EXPECT_EQ(tray.GetSlotWidth(), 100);
    EXPECT_EQ(Lefts(), (std::vector<LONG>{0, 100, 200}));

    host.choice = &longName.city;
    ASSERT_NE(tray.ClockFromPoint(150, 0), nullptr);
    tray.OnCommand(ID_CLOCK_CHANGE_CITY);
    EXPECT_EQ(tray.GetClock(1)->GetCity(), &longName.city);
    // Wider than the whole 250 view, so this also covers the case where a slot cannot be shown at
    // once and the row may have to scroll to the changed clock.
    EXPECT_GT(tray.GetSlotWidth(), 250);
    expectWhole("changed");
    // The changed clock stays in view, and a click there finds it.
    const RECT face = tray.GetClock(1)->GetFaceRect();
    EXPECT_GE(face.left + tray.GetScrollOffset(), 0);
    EXPECT_EQ(tray.ClockFromPoint((face.left + face.right) / 2 + tray.GetScrollOffset(), 0), tray.GetClock(1));

    // An even longer one added before it.
    ZonedCity longer("Taumatawhakatangihangakoauauotamateaturipukakapikimaungahoronukupokaiwhenuakitanatahu", 0);
    longer.city.m_nId = 10;
    host.cities.push_back(&longer.city);
    host.choice = &longer.city;
    const int before = tray.GetSlotWidth();
    // Clicks the middle of clock 1's face in its present scrolled position, so the addition goes
    // in at index 1 and pushes the changed clock to index 2.
    ASSERT_NE(tray.ClockFromPoint((face.left + face.right) / 2 + tray.GetScrollOffset(), 0), nullptr);
    tray.OnCommand(ID_CLOCK_ADD);
    ASSERT_EQ(tray.GetClockCount(), 4);
    EXPECT_EQ(tray.GetClock(1)->GetCity(), &longer.city);
    EXPECT_GT(tray.GetSlotWidth(), before);
    expectWhole("added");
}

// With change-all on, an added clock takes the look of the clock that was first, even when it is
// inserted before it. Only Tokyo is made digital, so a plain digital face on the new first clock
// shows where its look came from.
TEST_F(ClocksTrayTest, AddedClockFollowsTheFirstWithChangeAll)
{
    ClockFaceSettings digital = ClockFaceSettings::Default();
    digital.dwFlags = CLOCKFACE_DIGITAL;
    tray.GetClock(0)->GetFace().ApplySettings(&digital, FALSE);
    tray.UpdateMarkers(1, 1);
    tray.SetChangeAll(TRUE);
    host.choice = &d.city;
    // The click on Tokyo makes 0 the insert position, which moves London, and both markers with
    // it, from index 1 to 2.
    ASSERT_NE(tray.ClockFromPoint(10, 0), nullptr);
    tray.OnCommand(ID_CLOCK_ADD);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Sydney", "Tokyo", "London", "Denver"}));
    EXPECT_EQ(tray.GetClock(0)->GetFace().GetFlags(), CLOCKFACE_DIGITAL);  // no markers copied
    // The markers moved with their clocks, and the control knows.
    EXPECT_EQ(tray.GetHomeClock(), 2);
    EXPECT_EQ(host.home, 2);
    EXPECT_EQ(host.local, 2);
    ASSERT_EQ(host.added.size(), 1u);
    EXPECT_EQ(host.added[0], &d.city);

    // From the menu over empty space the new clock goes at the end.
    tray.SlideLeft(-1, nullptr);
    tray.SlideLeft(-1, nullptr);  // the row now ends at x = 200
    // With the row ending at 200, x = 240 is empty. The short menu of two items clears the clicked
    // clock, and that -1 is what sends the next addition to the end.
    EXPECT_EQ(tray.BuildContextMenu(POINT{240, 10}).GetMenuItemCount(), 2);
    ASSERT_EQ(tray.GetClickedClock(), -1);
    tray.OnCommand(ID_CLOCK_ADD);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Sydney", "Tokyo", "London", "Denver", "Sydney"}));
    EXPECT_EQ(tray.GetClock(4)->GetRect().left, 400);
    // The row grew to five slots of 100 while it stood scrolled by 200, so its right end is at 300
    // in the view.
    EXPECT_EQ(tray.GetContentRight(), 500 - 200);
}

// Applying settings to all clocks lays the row out anew with a slot width measured for the new
// look and scrolls it back to the start. The home and local flags are not part of the look: each
// clock keeps its own on top of the shared flags.
TEST_F(ClocksTrayTest, SettingsForAllRelayTheRowFromItsLeftEnd)
{
    tray.SlideLeft(-1, nullptr);
    tray.UpdateMarkers(0, 2);
    ClockFaceSettings digital = ClockFaceSettings::Default();
    digital.dwFlags = CLOCKFACE_DIGITAL | CLOCKFACE_SECONDS;
    tray.ApplyClockSettings(&digital, TRUE, tray.GetClock(1));
    EXPECT_EQ(tray.GetScrollOffset(), 0);
    const int slot = tray.GetSlotWidth();
    EXPECT_EQ(slot % 5, 0);
    EXPECT_EQ(Lefts(), (std::vector<LONG>{0, slot, 2 * slot}));
    EXPECT_EQ(tray.GetClock(0)->GetFace().GetFlags(), CLOCKFACE_DIGITAL | CLOCKFACE_SECONDS | CLOCKFACE_HOME);
    EXPECT_EQ(tray.GetClock(2)->GetFace().GetFlags(), CLOCKFACE_DIGITAL | CLOCKFACE_SECONDS | CLOCKFACE_LOCAL);
}

TEST_F(ClocksTrayTest, SetPcClockAsksFirst)
{
    auto sink = std::make_shared<plat::RecordingSink>();
    plat::ScopedMessageSink scoped(sink);
    int launches = 0;
    // The launcher belongs to the class and not to this tray. This one counts its calls and
    // returns false, which stands for finding no settings program.
    CClocksTray::SetDateTimeLauncher([&] {
        ++launches;
        return false;
    });
    tray.UpdateMarkers(0, 0);
    ASSERT_NE(tray.ClockFromPoint(150, 0), nullptr);

    // Answers are queued before the command that asks for them. Declining leaves both the launcher
    // and the local marker untouched.
    sink->Answer(IDNO);
    tray.OnCommand(ID_CLOCK_SET_PC_CLOCK);
    ASSERT_EQ(sink->boxes.size(), 1u);
    EXPECT_EQ(sink->boxes[0].title, "Set Local Time");
    EXPECT_EQ(sink->boxes[0].type, MB_YESNO | MB_ICONINFORMATION);
    EXPECT_NE(sink->boxes[0].text.find("to London local time."), std::string::npos);
    EXPECT_NE(sink->boxes[0].text.find("(GMT +1.00)"), std::string::npos);
    // What happens here, not on another system.
    EXPECT_NE(sink->boxes[0].text.find("the desktop's date and time settings will open"), std::string::npos);
    EXPECT_EQ(sink->boxes[0].text.find("Control Panel"), std::string::npos);
    EXPECT_EQ(launches, 0);
    EXPECT_EQ(tray.GetLocalClock(), 0);

    sink->Answer(IDYES);
    // The second answer is for the message shown after the failed launch. Together with the
    // declined question this makes three boxes, so the failure text is in boxes[2].
    sink->Answer(IDOK);
    tray.OnCommand(ID_CLOCK_SET_PC_CLOCK);
    EXPECT_EQ(launches, 1);
    ASSERT_EQ(sink->boxes.size(), 3u);
    EXPECT_EQ(sink->boxes[2].text, "No date and time settings program was found on this system.");
    // The local marker moves to London once the user agrees, although the launch itself failed.
    EXPECT_EQ(tray.GetLocalClock(), 1);
    EXPECT_EQ(host.local, 1);
    EXPECT_TRUE(tray.IsModified());
    // The stored lambda refers to the local counter, so it must be removed before this function
    // returns and the counter is gone.
    CClocksTray::SetDateTimeLauncher(nullptr);
}

TEST_F(ClocksTrayTest, SyncPcClockOpensTheSynchronisationDialogOnTheClockCity)
{
    testsupport::ScopedXdgDirs dirs;
    std::vector<std::string> titles;
    std::vector<const CTimeZone*> zones;
    // Takes the place of running the dialog: it reads the dialog while it exists and closes it as
    // cancelled. The cast to a reference throws if another kind of dialog is opened.
    plat::ScopedModalRunner runner([&](QDialog& dialog) {
        auto& sync = dynamic_cast<CTimeSyncDialog&>(dialog);
        titles.push_back(sync.windowTitle().toStdString());
        zones.push_back(sync.m_SiteTime.GetTimeZone());
        return IDCANCEL;
    });
    ASSERT_NE(tray.ClockFromPoint(150, 0), nullptr);
    // The first request comes as a WM_COMMAND message, as from a menu, and the second below by a
    // direct call, so both ways in are covered.
    plat::SendMessage(&tray, WM_COMMAND, ID_CLOCK_SYNC_PC_CLOCK, 0);
    // From the short menu over empty space, with no clock clicked.
    tray.BuildContextMenu(POINT{320, 10});
    tray.OnCommand(ID_CLOCK_SYNC_PC_CLOCK);
    EXPECT_EQ(titles, (std::vector<std::string>(2, "Synchronize PC Clock to Atomic Time")));
    ASSERT_EQ(zones.size(), 2u);
    EXPECT_EQ(zones[0], b.city.m_SiteTime.GetTimeZone());
    EXPECT_NE(zones[0], nullptr);
    // With no clicked clock there is no city to take a zone from, so the dialog still opens but
    // without one.
    EXPECT_EQ(zones[1], nullptr);
}

// Stands for any other tray in the strip and keeps the clocks it is told about in order, repeats
// included, so a test can count the announcements for each.
class RecordingTray : public CTray {
public:
    void OnClockChanged(CClock* clock) override { seen.push_back(clock); }
    std::vector<CClock*> seen;
};

// A Clocks tray first in a strip, with slots 100 wide; the strip owns it.
CClocksTray* AddClocksTray(CTrayContainer& strip)
{
    // The function returns a pointer, so it cannot use ASSERT, whose early return has no value.
    EXPECT_TRUE(strip.Create(RECT{0, 0, 300, 180}, nullptr, 500));
    auto* tray = new CClocksTray;
    tray->SetNewClockLook(CLOCKFACE_DEFAULT_FLAGS, 171, 67);
    tray->SetSlotWidth(100);
    EXPECT_EQ(strip.AddTray(tray, "Clocks"), 0);
    return tray;
}

TEST(ClocksTrayInStrip, ChangesReachTheOtherTraysAndTheArrowsFollowTheRow)
{
    testsupport::FakeNow now(At(2026, 6, 15, 3, 0).m_nTime);
    ZonedCity cities[4] = {ZonedCity("A"), ZonedCity("B"), ZonedCity("C"), ZonedCity("D")};
    CTrayContainer strip;
    CClocksTray* tray = AddClocksTray(strip);
    auto* other = new RecordingTray;
    ASSERT_EQ(strip.AddTray(other, "Other"), 1);
    for (ZonedCity& z : cities)
        tray->AddClock(&z.city, nullptr, -1);

    ClockFaceSettings look = ClockFaceSettings::Default();
    look.nFaceBitmapId = 173;
    look.nDiameter = 47;
    tray->ApplyClockSettings(&look, TRUE, nullptr);
    // Four announcements are counted over the four appends and the new look together, and the last
    // of them is for the last clock.
    EXPECT_EQ(other->seen.size(), 4u);
    EXPECT_EQ(other->seen[3], tray->GetClock(3));
    // Four slots are wider than the tray: the right arrow shows.
    EXPECT_GT(tray->GetContentRight(), tray->width());
    EXPECT_TRUE(strip.RightArrow().isVisible());
    EXPECT_FALSE(strip.LeftArrow().isVisible());

    // The pointer over the tray asks the control to highlight the clock's
    // city, and outside the client area to clear it.
    FakeHost host;
    host.tray = tray;
    tray->SetHost(&host);
    plat::SendMessage(tray, WM_MOUSEMOVE, 0, MAKELPARAM(30, 20));
    plat::SendMessage(tray, WM_MOUSEMOVE, 0, MAKELPARAM(-5, 20));
    // Two mouse moves lead to three requests: the first is for the point over the row, and the
    // last carries (-1, -1), which asks for the highlight to be cleared.
    ASSERT_EQ(host.highlights.size(), 3u);
    EXPECT_EQ(host.highlights[0].x, 30);
    EXPECT_EQ(host.highlights[2].x, -1);
    EXPECT_EQ(host.highlights[2].y, -1);
    // The host is declared after the strip and so is destroyed first, while the strip still owns a
    // living tray. The tray must let go of the host before that.
    tray->SetHost(nullptr);
}

// Adding or removing a clock moves the markers' indexes, which the tray
// reports to the control and the control hands back: the other trays still
// hear of each clock once, not once for each marker.
TEST(ClocksTrayInStrip, AnAddOrARemovalAnnouncesEachClockOnce)
{
    testsupport::FakeNow now(At(2026, 6, 15, 3, 0).m_nTime);
    ZonedCity cities[4] = {ZonedCity("A"), ZonedCity("B"), ZonedCity("C"), ZonedCity("D")};
    const struct {
        const char* name;
        UINT command;
        int home, local;
    } cases[] = {
        {"add", ID_CLOCK_ADD, 0, 3},
        {"remove", ID_CLOCK_REMOVE, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CTrayContainer strip;
        CClocksTray* tray = AddClocksTray(strip);
        auto* other = new RecordingTray;
        ASSERT_EQ(strip.AddTray(other, "Other"), 1);
        FakeHost host;
        // Without this link the fake could not hand the marker indexes back to the tray, and that
        // round trip is what could announce a clock more than once.
        host.tray = tray;
        host.choice = &cities[3].city;
        host.cities.push_back(&cities[3].city);
        tray->SetHost(&host);
        for (int i = 0; i < 3; ++i)
            tray->AddClock(&cities[i].city, nullptr, -1);
        tray->UpdateMarkers(0, 2);
        // Drops whatever was announced while the row was set up, so the counts below belong to the
        // command alone.
        other->seen.clear();

        ASSERT_NE(tray->ClockFromPoint(150, 0), nullptr);
        tray->OnCommand(c.command);
        for (int i = 0; i < tray->GetClockCount(); ++i)
            EXPECT_EQ(std::count(other->seen.begin(), other->seen.end(), tray->GetClock(i)), 1) << i;
        // The host's record and the tray's own getters are compared with the same numbers, because
        // the two must not drift apart after the indexes move.
        EXPECT_EQ(host.home, c.home);
        EXPECT_EQ(host.local, c.local);
        EXPECT_EQ(tray->GetHomeClock(), c.home);
        EXPECT_EQ(tray->GetLocalClock(), c.local);
        tray->SetHost(nullptr);
    }
}

// The left side shows clock A and the right side clock B throughout. Each step moves the markers
// in the Clocks tray, by command or by UpdateMarkers, and reads the flags on the two sides. No
// host is set, so the markers must reach the other tray without one.
TEST(ClocksTrayInStrip, TheTimeDifferenceTrayFollowsTheHomeAndLocalMarkers)
{
    testsupport::FakeNow now(At(2026, 6, 15, 3, 0).m_nTime);
    ZonedCity cities[3] = {ZonedCity("A", 60), ZonedCity("B", 120), ZonedCity("C", 180)};
    CTrayContainer strip;
    CClocksTray* tray = AddClocksTray(strip);
    auto* diff = new CTimeDifferenceTray;
    diff->SetClockLook(171, 67);
    ASSERT_EQ(strip.AddTray(diff, "Time Difference"), 1);
    for (ZonedCity& z : cities)
        tray->AddClock(&z.city, nullptr, -1);
    tray->UpdateMarkers(0, 1);
    diff->SetClocks(tray->GetClock(0), tray->GetClock(1));
    // Masks out the look flags, so the comparisons see only the home and local markers.
    auto markers = [&](CClock& c) { return c.GetFace().GetFlags() & (CLOCKFACE_HOME | CLOCKFACE_LOCAL); };
    ASSERT_EQ(markers(diff->LeftClock()), CLOCKFACE_HOME);
    ASSERT_EQ(markers(diff->RightClock()), CLOCKFACE_LOCAL);

    // The second clock becomes home as well as local: both sides follow.
    ASSERT_NE(tray->ClockFromPoint(150, 0), nullptr);
    tray->OnCommand(ID_CLOCK_MAKE_HOME);
    EXPECT_EQ(markers(diff->LeftClock()), 0u);
    EXPECT_EQ(markers(diff->RightClock()), CLOCKFACE_HOME | CLOCKFACE_LOCAL);
    // The first becomes local again.
    ASSERT_NE(tray->ClockFromPoint(50, 0), nullptr);
    tray->OnCommand(ID_CLOCK_MAKE_LOCAL);
    EXPECT_EQ(markers(diff->LeftClock()), CLOCKFACE_LOCAL);
    EXPECT_EQ(markers(diff->RightClock()), CLOCKFACE_HOME);
    // The control moves the markers.
    tray->UpdateMarkers(2, 2);
    EXPECT_EQ(markers(diff->LeftClock()), 0u);
    EXPECT_EQ(markers(diff->RightClock()), 0u);
    tray->UpdateMarkers(1, 0);
    EXPECT_EQ(markers(diff->LeftClock()), CLOCKFACE_LOCAL);
    EXPECT_EQ(markers(diff->RightClock()), CLOCKFACE_HOME);
    // A removed home clock takes its marker along.
    ASSERT_NE(tray->ClockFromPoint(150, 0), nullptr);
    // The click at 150 hits B, the home clock shown on the right. That side must drop the marker
    // even though its clock has left the row, and A keeps the local one.
    tray->OnCommand(ID_CLOCK_REMOVE);
    EXPECT_EQ(markers(diff->RightClock()), 0u);
    EXPECT_EQ(markers(diff->LeftClock()), CLOCKFACE_LOCAL);
}

// Under the C locale a short date ("15 Jun 2026") is wider than a short
// city name, so its caption wraps onto one more line than a long name's.
class ScopedCLocale {
public:
    ScopedCLocale() { QLocale::setDefault(QLocale::c()); }
    ~ScopedCLocale() { QLocale::setDefault(m_old); }

private:
    // Default construction takes the default locale in force at that moment. Members are built
    // before the constructor's body runs, so this holds the old default that the destructor puts
    // back.
    QLocale m_old;
};

TEST(ClocksTrayRow, StaysInLineAfterARemovalOrNewLooksWhenCaptionsDiffer)
{
    testsupport::FakeNow now(At(2026, 6, 15, 3, 0).m_nTime);
    ScopedCLocale locale;
    ZonedCity cities[] = {ZonedCity("Johannesburg"), ZonedCity("Oslo"), ZonedCity("Kinshasa"), ZonedCity("Rio")};
    FakeHost host;
    CClocksTray tray;
    host.tray = &tray;
    tray.SetHost(&host);
    tray.SetNewClockLook(CLOCKFACE_DEFAULT_FLAGS, 171, 67);
    tray.SetSlotWidth(100);
    // At 450 wide the view holds all four slots of 100, so no scrolling enters into the positions
    // checked here.
    ASSERT_TRUE(tray.Create(RECT{0, 0, 450, 160}, nullptr, 1));
    for (ZonedCity& z : cities)
        tray.AddClock(&z.city, nullptr, -1);
    // The test means something only if the captions give clocks of different heights, so it stops
    // here if they do not.
    ASSERT_NE(RectHeight(tray.GetClock(0)->GetRect()), RectHeight(tray.GetClock(1)->GetRect()));

    // All clocks start at the top of the row and share the height of the first clock's face,
    // whichever clock is first at the time. Running it after each change shows that the faces are
    // lined up again for the clocks that remain.
    auto expectInLine = [&](const char* step) {
        SCOPED_TRACE(step);
        for (int i = 0; i < tray.GetClockCount(); ++i) {
            const CClock* c = tray.GetClock(i);
            EXPECT_EQ(c->GetRect().top, 0) << i;
            EXPECT_EQ(c->GetFaceRect().top, tray.GetClock(0)->GetFaceRect().top) << i;
            EXPECT_EQ(c->GetRect().left, i * tray.GetSlotWidth()) << i;
            // No face sticks out above its clock.
            EXPECT_GE(c->GetFaceRect().top, c->GetRect().top) << i;
        }
    };
    expectInLine("added");
    ASSERT_NE(tray.ClockFromPoint(10, 0), nullptr);
    tray.OnCommand(ID_CLOCK_REMOVE);
    ASSERT_EQ(tray.GetClockCount(), 3);
    expectInLine("first removed");
    // The row is now Oslo, Kinshasa and Rio, so x = 110 hits Kinshasa in the middle.
    ASSERT_NE(tray.ClockFromPoint(110, 0), nullptr);
    tray.OnCommand(ID_CLOCK_REMOVE);
    expectInLine("middle removed");
    EXPECT_EQ(tray.GetContentRect().right, 2 * tray.GetSlotWidth());

    ClockFaceSettings look = ClockFaceSettings::Default();
    tray.ApplyClockSettings(&look, TRUE, nullptr);
    expectInLine("new looks");
}

}  // namespace

namespace {

TEST_F(ClocksTrayTest, TheMenuKeyOpensTheClockMenuAndItsCommandArrivesAsAMessage)
{
    tray.UpdateMarkers(0, 0);
    // The hook is shared by all menus, so the old one is kept and put back after the test's own
    // has run. The replacement records the menu and returns a command at once, as if the user had
    // picked it.
    const CMenu::Tracker saved = CMenu::TrackerHook();
    std::vector<CMenu> shown;
    CMenu::TrackerHook() = [&](const CMenu& menu, POINT, CWnd*) {
        shown.push_back(menu);
        return ID_CLOCK_MAKE_HOME;
    };
    QCursor::setPos(tray.mapToGlobal(QPoint(150, 80)));  // over London
    QKeyEvent menuKey(QEvent::KeyPress, Qt::Key_Menu, Qt::NoModifier);
    QCoreApplication::sendEvent(&tray, &menuKey);
    CMenu::TrackerHook() = saved;
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].GetItem(4).text, "More Information on London");
    EXPECT_EQ(host.home, 0);  // not yet: the command is posted
    // Delivers the posted command by hand, as no event loop runs here. Until then the marker has
    // not moved.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(host.home, 1);
    EXPECT_EQ(tray.GetHomeClock(), 1);
}

TEST_F(ClocksTrayTest, AMenuFromTheKeyboardIsTheClickedClocksOrTheFirstInView)
{
    const CMenu::Tracker saved = CMenu::TrackerHook();
    std::vector<std::string> shown;
    // Returning 0 means that nothing was chosen, so opening a menu sends no command that could
    // alter the row between steps.
    CMenu::TrackerHook() = [&](const CMenu& menu, POINT, CWnd*) {
        // The menu over empty space has two items and a clock's has more than four, so the test on
        // the count keeps GetItem(4) in range and gives a distinct answer for empty space.
        shown.push_back(menu.GetMenuItemCount() > 4 ? menu.GetItem(4).text : "space");
        return 0u;
    };
    const auto shiftF10 = [&] {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_F10, Qt::ShiftModifier);
        QCoreApplication::sendEvent(&tray, &key);
    };
    const QPoint away = tray.mapToGlobal(QPoint(600, 600));
    // The steps build on one another: the scroll offset and the clicked clock carry over from one
    // to the next, so their order matters. The fourth step scrolls London to the left edge, and
    // the fifth scrolls it out, which leaves Denver as the first clock in view.
    struct Step {
        const char* what;
        int clickAt;    // a left click there first, -1 none
        int slides;     // arrow steps to the left first
        int pointerAt;  // x over the tray, -1 off it
        const char* menu;
    } steps[] = {
        {"the pointer over the tray decides", -1, 0, 240, "Denver"},
        {"Denver's face not whole in view", -1, 0, -1, "Tokyo"},
        {"London clicked", 150, 0, -1, "London"},
        {"London still in view", -1, 1, -1, "London"},
        {"London out of view", -1, 1, -1, "Denver"},
    };
    for (const Step& st : steps) {
        if (st.clickAt >= 0)
            plat::SendMessage(&tray, WM_LBUTTONUP, 0, MAKELPARAM(st.clickAt, 80));
        for (int i = 0; i < st.slides; ++i)
            tray.SlideLeft(-1, nullptr);
        // The point called away lies outside the 250 by 160 tray, which forces the choice to fall
        // back on the clicked clock or the first in view.
        QCursor::setPos(st.pointerAt >= 0 ? tray.mapToGlobal(QPoint(st.pointerAt, 80)) : away);
        shown.clear();
        shiftF10();
        ASSERT_EQ(shown.size(), 1u) << st.what;
        EXPECT_EQ(shown[0], std::string("More Information on ") + st.menu) << st.what;
    }
    CMenu::TrackerHook() = saved;
}

}  // namespace

namespace {

// A row laid out on its first use matches one laid out as its clocks came,
// whichever reader comes first.
class PutOffRowTest : public ::testing::Test {
protected:
    // Two strips alike but for when their rows are laid out.
    struct Row {
        CTrayContainer strip;
        CClocksTray* tray = nullptr;
    };

    PutOffRowTest() : now(At(2026, 6, 15, 3, 0).m_nTime)
    {
        // Only the second clock has a look of its own, so the rows mix clocks that bring settings
        // with clocks that take the tray's new-clock look.
        looks[1] = ClockFaceSettings::Default();
        looks[1]->dwFlags = (looks[1]->dwFlags & ~CLOCKFACE_ANALOG) | CLOCKFACE_DIGITAL | CLOCKFACE_SECONDS;
    }

    // The widest clock as the control measures it: one scratch clock
    // taking each city and, where there is one, each look.
    int Widest()
    {
        CDC dc;
        CClock scratch;
        scratch.Create(nullptr, 0, 171, 67, 1);
        int widest = 0;
        for (size_t n = 0; n < 4; ++n) {
            scratch.SetCity(&cities[n].city);
            // The scratch clock is not reset between cities, so a look applied for one stays on
            // for those after it. Both rows get their width from this same function, so the
            // comparison between them holds.
            if (looks[n])
                scratch.GetFace().ApplySettings(&*looks[n], FALSE);
            RECT rc{};
            scratch.CalcSize(&dc, &rc);
            widest = std::max(widest, static_cast<int>(RectWidth(rc)));
        }
        return widest;
    }

    void Make(Row& row, bool later)
    {
        ASSERT_TRUE(row.strip.Create(RECT{0, 0, 300, 180}, nullptr, 500));
        row.tray = new CClocksTray;
        row.tray->SetNewClockLook(CLOCKFACE_DEFAULT_FLAGS, 171, 67);
        // The width known in advance must be in place before the clocks are added, as they are
        // laid out while they come.
        if (!later)
            row.tray->SetSlotWidth(CClocksTray::SlotWidthFor(Widest()));
        ASSERT_EQ(row.strip.AddTray(row.tray, "Clocks"), 0);
        ASSERT_EQ(row.strip.AddTray(new CTray, "Other"), 1);
        // Put off before the first clock is added, so none of the additions has a width to work
        // with yet. The callback captures the fixture and runs only when the row is first laid
        // out.
        if (later)
            row.tray->LayOutRowLater([this] { return Widest(); });
        for (size_t n = 0; n < 4; ++n)
            row.tray->AddClock(&cities[n].city, looks[n] ? &*looks[n] : nullptr, -1);
        row.tray->UpdateMarkers(1, 2);
        // Appending clocks and setting the markers must not bring on the layout themselves; if
        // they did, the later tests would compare two rows laid out the same way.
        EXPECT_EQ(row.tray->IsLayoutPending(), later);
    }

    static void ExpectSame(Row& eager, Row& later)
    {
        CClocksTray& e = *eager.tray;
        CClocksTray& l = *later.tray;
        // If the put-off row is still pending, this first getter lays it out. The comparisons
        // after it would hold for a pending row only because of that.
        EXPECT_EQ(l.GetSlotWidth(), e.GetSlotWidth());
        EXPECT_EQ(l.GetScrollStep(), e.GetScrollStep());
        EXPECT_EQ(l.GetContentRight(), e.GetContentRight());
        EXPECT_EQ(l.GetScrollOffset(), e.GetScrollOffset());
        // isHidden tells whether the arrow itself is hidden, and so does not depend on whether the
        // strip around it is on screen.
        EXPECT_EQ(later.strip.RightArrow().isHidden(), eager.strip.RightArrow().isHidden());
        EXPECT_EQ(later.strip.LeftArrow().isHidden(), eager.strip.LeftArrow().isHidden());
        const RECT ec = e.GetContentRect(), lc = l.GetContentRect();
        EXPECT_TRUE(EqualRect(ec, lc));
        ASSERT_EQ(l.GetClockCount(), e.GetClockCount());
        for (int i = 0; i < e.GetClockCount(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_TRUE(EqualRect(l.GetClock(i)->GetRect(), e.GetClock(i)->GetRect()));
            EXPECT_TRUE(EqualRect(l.GetClock(i)->GetFaceRect(), e.GetClock(i)->GetFaceRect()));
        }
        // Runs from left of the row to far beyond the 300 wide view, so misses on both sides are
        // compared too. Clocks are compared by index, since the two rows hold different objects.
        for (int x = -10; x < 600; x += 7)
            EXPECT_EQ(l.IndexOf(l.ClockFromPoint(x, 5)), e.IndexOf(e.ClockFromPoint(x, 5))) << x;
        // Both trays are repainted in full, so the images show the state of each row and not what
        // was left by earlier partial drawing.
        for (CClocksTray* t : {&e, &l}) {
            t->InvalidateRect(nullptr);
            t->UpdateWindow();
        }
        EXPECT_EQ(l.Surface(), e.Surface());
        // Both must have an image before the next line dereferences them.
        ASSERT_TRUE(l.RowImage() && e.RowImage());
        EXPECT_EQ(*l.RowImage(), *e.RowImage());
    }

    testsupport::FakeNow now;
    // Long and short names give captions of different heights and widths, so a wrong order in the
    // layout would show in the rectangles.
    ZonedCity cities[4] = {ZonedCity("Johannesburg"), ZonedCity("Oslo"), ZonedCity("Kinshasa"),
                           ZonedCity("Rio de Janeiro")};
    std::optional<ClockFaceSettings> looks[4];
};

TEST_F(PutOffRowTest, TheFirstReaderLaysTheRowOutAsItWouldHaveBeen)
{
    // Each entry is one way to touch a row first. It is run on a fresh pair of rows, on the ready
    // one and the pending one alike, so the put-off layout must happen inside the call and early
    // enough for its result to be the same.
    const struct {
        const char* name;
        std::function<void(CClocksTray&, CTrayContainer&)> read;
    } readers[] = {
        {"slot width", [](CClocksTray& t, CTrayContainer&) { (void)t.GetSlotWidth(); }},
        {"hit test", [](CClocksTray& t, CTrayContainer&) { (void)t.ClockFromPoint(130, 5); }},
        {"menu", [](CClocksTray& t, CTrayContainer&) { (void)t.BuildContextMenu(POINT{30, 5}); }},
        {"content extent", [](CClocksTray& t, CTrayContainer&) { (void)t.GetContentRight(); }},
        {"scroll step", [](CClocksTray& t, CTrayContainer&) { (void)t.GetScrollStep(); }},
        {"shown in the strip", [](CClocksTray&, CTrayContainer& s) { s.ShowTray(0); }},
        {"right arrow",
         [](CClocksTray&, CTrayContainer& s) {
             s.ShowTray(0);
             // The message carries the address of the pressed arrow, here the strip's own right
             // arrow, so the strip handles it as a click on that button.
             plat::SendMessage(&s, WM_TRAYBUTTON_CLICK, reinterpret_cast<WPARAM>(&s.RightArrow()), 0);
         }},
        {"slide", [](CClocksTray& t, CTrayContainer&) { t.SlideLeft(-1, nullptr); }},
        {"paint",
         [](CClocksTray& t, CTrayContainer&) {
             t.InvalidateRect(nullptr);
             t.UpdateWindow();
         }},
        {"tick", [](CClocksTray& t, CTrayContainer&) { plat::SendMessage(&t, WM_CLOCK_TICK, 0, 0); }},
        {"insert",
         [](CClocksTray& t, CTrayContainer&) { t.AddClock(t.GetClock(0)->GetCity(), nullptr, 1); }},
        {"append after", [](CClocksTray& t, CTrayContainer&) {
             (void)t.GetSlotWidth();
             t.AddClock(t.GetClock(2)->GetCity(), nullptr, -1);
         }},
        {"remove", [](CClocksTray& t, CTrayContainer&) { t.RemoveClock(1); }},
        {"new looks",
         [](CClocksTray& t, CTrayContainer&) {
             ClockFaceSettings look = ClockFaceSettings::Default();
             look.nDiameter = 47;
             look.nFaceBitmapId = 173;
             t.ApplyClockSettings(&look, TRUE, nullptr);
         }},
        {"slot width set", [](CClocksTray& t, CTrayContainer&) { t.SetSlotWidth(120); }},
    };
    // Set before any row is made, because the captions and so the measured widths depend on the
    // default locale.
    ScopedCLocale locale;
    for (const auto& r : readers) {
        SCOPED_TRACE(r.name);
        Row eager, later;
        Make(eager, false);
        Make(later, true);
        r.read(*eager.tray, eager.strip);
        if (std::string(r.name) == "right arrow") {
            // Shows that the click really scrolled the ready row; otherwise two unmoved rows would
            // match and prove nothing.
            EXPECT_LT(eager.tray->GetScrollOffset(), 0);
        }
        r.read(*later.tray, later.strip);
        // Showing the tray alone needs no layout yet: its paint will.
        EXPECT_EQ(later.tray->IsLayoutPending(), std::string(r.name) == "shown in the strip");
        ExpectSame(eager, later);
    }
}

// A row put off without a measure is still put off, and keeps the slot
// width it had when it is laid out.
TEST_F(PutOffRowTest, WithoutAMeasureTheRowIsPutOffAndKeepsItsSlotWidth)
{
    ScopedCLocale locale;
    Row eager, later;
    Make(eager, false);
    ASSERT_TRUE(later.strip.Create(RECT{0, 0, 300, 180}, nullptr, 500));
    later.tray = new CClocksTray;
    later.tray->SetNewClockLook(CLOCKFACE_DEFAULT_FLAGS, 171, 67);
    // The width is copied from the ready row, because without a measure there is no other source
    // for it at layout time.
    later.tray->SetSlotWidth(eager.tray->GetSlotWidth());
    ASSERT_EQ(later.strip.AddTray(later.tray, "Clocks"), 0);
    ASSERT_EQ(later.strip.AddTray(new CTray, "Other"), 1);
    // An empty function takes the place of the measure. The layout has to check for that, since
    // calling an empty std::function throws.
    later.tray->LayOutRowLater({});
    for (size_t n = 0; n < 4; ++n)
        later.tray->AddClock(&cities[n].city, looks[n] ? &*looks[n] : nullptr, -1);
    later.tray->UpdateMarkers(1, 2);
    EXPECT_TRUE(later.tray->IsLayoutPending());
    ExpectSame(eager, later);
    // The reads inside ExpectSame have laid the row out, so it must no longer count as pending.
    EXPECT_FALSE(later.tray->IsLayoutPending());
}

}  // namespace
