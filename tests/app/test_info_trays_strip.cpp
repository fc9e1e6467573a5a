/*
 * Drives the strip of trays with a fake clock and synthetic messages, then checks what the trays
 * report, draw and hold back. Two fixtures build the same four trays behind a parent window. One
 * keeps a single strip for tests of showing, sliding, ticking and menu keys; the other builds a
 * pair of strips per case, one laid out at once and one with its layout put off, and demands equal
 * results from both. Tests advance the fake time first and send the tick after it, and force a
 * paint before they read what a paint leaves behind.
 */
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>

#include "app/trays/AboutTray.h"
#include "app/trays/MoreInformationTray.h"
#include "app/trays/TimeDifferenceTray.h"
#include "app/widgets/TrayContainer.h"
#include "platform/base/winmath.h"
#include "platform/ui/gdi/convert.h"
#include "platform/ui/menu.h"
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
    // The second argument is the offset from UTC in minutes: -420 puts Seattle at 05:00 and 60
    // puts London at 13:00 when the fake time is 12:00 UTC. The 480 minutes between them are the 8
    // hours the sentence test expects.
    InfoTraysStripTest()
        : now(At(2026, 6, 15, 12).m_nTime), seattle("Seattle", -420, 47.6, -122.3, 337),
          london("London", 60, 51.5, -0.1, 264)
    {
        // The order of these calls fixes the host's indices: GetClock(0) is Seattle and
        // GetClock(1) is London.
        host.Add(&seattle.city);
        host.Add(&london.city);
    }
    void SetUp() override
    {
        ASSERT_TRUE(parent.Create(RECT{0, 0, 700, 200}));
        // Qt counts a child as visible only while its ancestors are shown, so the later
        // isVisible() checks on the arrow depend on this call.
        parent.show();
        ASSERT_TRUE(strip.Create(RECT{0, 40, 600, 200}, &parent, 500));
        // AddTray answers with the new tray's index. The tests pass the same numbers, 0 to 3, to
        // ShowTray and GetCaptionButton, so a change of order here has to be carried through them
        // all.
        ASSERT_EQ(strip.AddTray(new CTray, "Clocks"), 0);

        difference = new CTimeDifferenceTray;
        difference->SetClockLook(171, 67);
        difference->SetHost(&host);
        // The same clock goes on both sides, the state in which the tray asks the user for two
        // different cities.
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

    // Declared first, so it is constructed before the cities and the host and destroyed after
    // them.
    testsupport::FakeNow now;
    PlacedCity seattle, london;
    infotest::Host host;
    CWnd parent;
    // Declared after its parent, so it is destroyed while the parent window still exists.
    CTrayContainer strip;
    // Plain pointers to trays handed to the strip; the fixture never deletes them.
    CTimeDifferenceTray* difference = nullptr;
    CMoreInformationTray* info = nullptr;
    CAboutTray* about = nullptr;
};

// One walk through the strip in which each part starts from the state the part before it left:
// About, then Time Difference, then More Information with ticks and a slide.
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
    // Invalidating and then updating paints at once, without the event loop; the sentence is read
    // only after that.
    difference->InvalidateRect(nullptr, FALSE);
    difference->UpdateWindow();
    EXPECT_EQ(difference->LastSentence(),
              "Please select two different cities to compare. Right-click on a clock to see the list.");
    // There is no InvalidateRect this time, so the new sentence has to follow from SetClocks and
    // the update alone.
    difference->SetClocks(host.GetClock(0), host.GetClock(1));
    difference->UpdateWindow();
    // rfind with position 0 tests for a prefix only; whatever the sentence says after "London" is
    // left open.
    EXPECT_EQ(difference->LastSentence().rfind("Seattle is 8 hours behind London", 0), 0u);

    strip.ShowTray(2);
    for (int s = 0; s < 3; ++s) {
        // Time moves before the tick goes out, so each of the three ticks finds a new second.
        now.AdvanceSeconds(1);
        plat::SendMessage(&strip, WM_CLOCK_TICK, 0, 0);
    }
    EXPECT_FALSE(info->LastRows().empty());
    EXPECT_EQ(info->LastRows()[0].value, "Seattle");

    // A narrow tray slides by its step and its buttons come back.
    ASSERT_TRUE(strip.RightArrow().isVisible());
    const int step = info->GetScrollStep();
    EXPECT_GT(step, 0);
    // The strip learns which button was clicked from the address in WPARAM, so the very arrow
    // object it owns has to be passed.
    plat::SendMessage(&strip, WM_TRAYBUTTON_CLICK, reinterpret_cast<WPARAM>(&strip.RightArrow()), 0);
    // Sliding the content left makes the offset negative: from 0, one click gives exactly minus
    // one step.
    EXPECT_EQ(info->GetScrollOffset(), -step);
    EXPECT_FALSE(info->Button(ID_INFO_SOLAR_DATA)->isHidden());
    // The arrow is gone after a single click, so at this width one step uses up the whole slide.
    EXPECT_FALSE(strip.RightArrow().isVisible());
}

// Showing About puts the other two trays away. Ticks sent meanwhile must not make them build
// pictures, and a tray shown again must not display an old time.
TEST_F(InfoTraysStripTest, PutAwayTraysTickWithoutPicturesAndShowTheTimeWhenShownAgain)
{
    strip.ShowTray(3);
    // Fatal checks, because the empty bitmaps below prove nothing unless both trays really are put
    // away.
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
    // The last tick was 3600 seconds ago and none is sent before the paint, so a face still
    // holding that tick's time would be an hour off below.
    strip.ShowTray(2);
    EXPECT_FALSE(info->IsPutAway());
    info->InvalidateRect(nullptr, FALSE);
    info->UpdateWindow();
    EXPECT_FALSE(info->TrayBitmap().IsNull());
    EXPECT_EQ(info->GetClock().GetFace().GetTime(), info->GetClock().GetClockTime());
    // Shown, it ticks into its picture again.
    now.AdvanceSeconds(1);
    // No repaint is forced after this tick: the face has to take the new second from the tick
    // itself.
    plat::SendMessage(&strip, WM_CLOCK_TICK, 0, 0);
    EXPECT_EQ(info->GetClock().GetFace().GetTime(), info->GetClock().GetClockTime());
}

}  // namespace

// Each step clicks a caption button and then presses a menu key on whatever has the focus. The
// menu opens only if the click also left the focus where the shown tray gets the key.
TEST_F(InfoTraysStripTest, TheMenuKeysOpenTheCityMenuOfATrayShownByItsCaptionButton)
{
    // Qt reports a focus widget only for the active window; without these two calls the key
    // presses could find no target.
    QApplication::setActiveWindow(&parent);
    parent.activateWindow();
    // The hook is shared by the whole process, so the previous one is kept and put back at the
    // end.
    const CMenu::Tracker saved = CMenu::TrackerHook();
    int menus = 0;
    // Stands in for tracking a real menu, which would wait for a user: it counts the call and
    // returns 0 at once.
    CMenu::TrackerHook() = [&](const CMenu&, POINT, CWnd*) {
        ++menus;
        return 0u;
    };
    // The keys go where a keyboard's would: to the focus widget.
    const auto press = [](int key, Qt::KeyboardModifiers mods) {
        QWidget* focus = QApplication::focusWidget();
        // With no focus the key is dropped, and the step then fails on its menu count rather than
        // on a null pointer.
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
    // Trays 1 and 2 each get both the Menu key and Shift+F10, with other trays shown between their
    // two turns, so returning to a tray is covered too. Four of the six steps should open a menu.
    const Step steps[] = {
        {1, Qt::Key_Menu, Qt::NoModifier}, {2, Qt::Key_F10, Qt::ShiftModifier}, {3, Qt::Key_Menu, Qt::NoModifier},
        {1, Qt::Key_F10, Qt::ShiftModifier}, {0, Qt::Key_Menu, Qt::NoModifier}, {2, Qt::Key_Menu, Qt::NoModifier},
    };
    for (const Step& s : steps) {
        // The tray is chosen by its caption button, not by ShowTray, since the focus after that
        // click is what the keys depend on.
        plat::SendMessage(&strip, WM_TRAYBUTTON_CLICK, reinterpret_cast<WPARAM>(strip.GetCaptionButton(s.tray)), 0);
        ASSERT_EQ(strip.GetSelectedTray(), s.tray);
        const int before = menus;
        press(s.key, s.mods);
        // Only the two information trays have a menu of cities.
        EXPECT_EQ(menus - before, s.tray == 1 || s.tray == 2 ? 1 : 0) << "tray " << s.tray;
    }
    CMenu::TrackerHook() = saved;
}

namespace {

// Behind the About tray shown at start, the Time Difference and More
// Information trays may put their layouts off: whatever reads them first,
// they answer exactly as trays laid out as the calls came.
class PutOffInfoTraysTest : public ::testing::Test {
protected:
    // One complete strip with its window. The members are destroyed in reverse, so the strip goes
    // before its parent.
    struct Strip {
        CWnd parent;
        CTrayContainer strip;
        CTimeDifferenceTray* difference = nullptr;
        CMoreInformationTray* info = nullptr;
    };

    // Delhi's 330 minutes are UTC+5:30. The loop adds the cities in the order Seattle, London,
    // Delhi, which become clocks 0, 1 and 2 of the host.
    PutOffInfoTraysTest()
        : now(At(2026, 6, 15, 12).m_nTime), seattle("Seattle", -420, 47.6, -122.3, 337),
          london("London", 60, 51.5, -0.1, 264), delhi("Delhi", 330, 28.6, 77.2, 3)
    {
        for (PlacedCity* c : {&seattle, &london, &delhi})
            host.Add(&c->city);
        // The pair shown makes the chart a link, whose place follows the layout.
        CTimeDifferenceTray::SetCreditsPair("Seattle", "London", "https://chronovista.example/credits");
    }
    // The credits pair is static and would otherwise carry over into later tests.
    ~PutOffInfoTraysTest() override { CTimeDifferenceTray::SetCreditsPair("", "", ""); }

    // As the control builds the strip at start.
    void Make(Strip& s, bool later)
    {
        ASSERT_TRUE(s.parent.Create(RECT{0, 0, 700, 200}));
        s.parent.show();
        ASSERT_TRUE(s.strip.Create(RECT{0, 40, 600, 200}, &s.parent, 500));
        ASSERT_EQ(s.strip.AddTray(new CTray, "Clocks"), 0);
        s.difference = new CTimeDifferenceTray;
        s.difference->SetClockLook(171, 67);
        s.difference->SetHost(&host);
        // The request comes before AddTray and SetClocks. Neither call may force the layout, as
        // the pending check at the end shows.
        if (later)
            s.difference->LayOutLater();
        ASSERT_EQ(s.strip.AddTray(s.difference, "Time Difference"), 1);
        // This is the credits pair set in the constructor, so the comparison covers the link as
        // well.
        s.difference->SetClocks(host.GetClock(0), host.GetClock(1));
        s.info = new CMoreInformationTray;
        s.info->SetClockLook(171, 67, 100);
        s.info->SetHost(&host);
        if (later)
            s.info->LayOutLater();
        ASSERT_EQ(s.strip.AddTray(s.info, "More Information"), 2);
        s.info->SetClock(host.GetClock(2));
        CDC dc;
        s.info->MeasureRows(&dc);
        auto* about = new CAboutTray;
        ASSERT_EQ(s.strip.AddTray(about, "About Chronovista"), 3);
        about->MeasureTips(&dc);
        // About goes in front, leaving both information trays put away as each reader finds them.
        s.strip.ShowTray(3);
        // Confirms the starting point: the eager strip has nothing pending, the other still has
        // both layouts to do. Without this a reader's result would say nothing.
        EXPECT_EQ(s.difference->IsLayoutPending(), later);
        EXPECT_EQ(s.info->IsLayoutPending(), later);
    }

    // A missing widget gives a rectangle of -1s, so two missing widgets compare equal.
    static RECT Geometry(const QWidget* w) { return w ? plat::FromQRect(w->geometry()) : RECT{-1, -1, -1, -1}; }

    // Compares two strips that went through the same calls. The getters used here themselves bring
    // on a pending layout, so the pending state has to be checked before this is called.
    static void ExpectSame(Strip& eager, Strip& later)
    {
        for (auto [e, l] : {std::pair<CTray*, CTray*>(eager.difference, later.difference),
                            std::pair<CTray*, CTray*>(eager.info, later.info)}) {
            SCOPED_TRACE(e->GetTitle());
            EXPECT_TRUE(EqualRect(l->GetContentRect(), e->GetContentRect()));
            EXPECT_EQ(l->GetScrollStep(), e->GetScrollStep());
            EXPECT_EQ(l->GetContentRight(), e->GetContentRight());
            EXPECT_EQ(l->GetScrollOffset(), e->GetScrollOffset());
            // Whatever the reader did, the getters just above must have completed the layout by
            // now.
            EXPECT_FALSE(l->IsLayoutPending());
        }
        EXPECT_EQ(later.strip.RightArrow().isHidden(), eager.strip.RightArrow().isHidden());
        EXPECT_EQ(later.strip.LeftArrow().isHidden(), eager.strip.LeftArrow().isHidden());

        CTimeDifferenceTray& ed = *eager.difference;
        CTimeDifferenceTray& ld = *later.difference;
        EXPECT_TRUE(EqualRect(ld.LeftClock().GetRect(), ed.LeftClock().GetRect()));
        EXPECT_TRUE(EqualRect(ld.RightClock().GetRect(), ed.RightClock().GetRect()));
        EXPECT_TRUE(EqualRect(ld.Chart().GetRect(), ed.Chart().GetRect()));
        ASSERT_EQ(ld.CreditsLink() != nullptr, ed.CreditsLink() != nullptr);
        EXPECT_TRUE(EqualRect(Geometry(ld.CreditsLink()), Geometry(ed.CreditsLink())));
        // Probes 100 points on one row, x from 0 to 891, which runs past the strip's width of 600.
        for (int x = 0; x < 900; x += 9)
            EXPECT_EQ(ld.HitTestClocks(POINT{x, 40}), ed.HitTestClocks(POINT{x, 40})) << x;

        CMoreInformationTray& ei = *eager.info;
        CMoreInformationTray& li = *later.info;
        EXPECT_EQ(li.GetColumnWidth(), ei.GetColumnWidth());
        EXPECT_EQ(li.GetLabelWidth(), ei.GetLabelWidth());
        EXPECT_TRUE(EqualRect(li.GetClock().GetRect(), ei.GetClock().GetRect()));
        for (UINT id : {ID_INFO_SOLAR_DATA, ID_INFO_LUNAR_DATA, ID_INFO_SPECIFIC_DATE}) {
            SCOPED_TRACE(id);
            ASSERT_EQ(li.Button(id) != nullptr, ei.Button(id) != nullptr);
            EXPECT_TRUE(EqualRect(Geometry(li.Button(id)), Geometry(ei.Button(id))));
            // isHidden reads the button's own flag; isVisible would be false for any button on a
            // tray that is itself put away.
            EXPECT_EQ(li.Button(id)->isHidden(), ei.Button(id)->isHidden());
        }

        // All four trays are painted now, so the surfaces, sentences and rows below come from a
        // paint under equal conditions.
        for (CTray* t : {static_cast<CTray*>(&ed), static_cast<CTray*>(&ld), static_cast<CTray*>(&ei),
                         static_cast<CTray*>(&li)}) {
            t->InvalidateRect(nullptr);
            t->UpdateWindow();
        }
        EXPECT_EQ(ld.Surface(), ed.Surface());
        EXPECT_EQ(ld.LastSentence(), ed.LastSentence());
        EXPECT_TRUE(EqualRect(ld.SentenceRect(), ed.SentenceRect()));
        EXPECT_EQ(li.Surface(), ei.Surface());
        // Fatal, because the loop below indexes both lists by the eager one's size.
        ASSERT_EQ(li.LastRows().size(), ei.LastRows().size());
        for (size_t i = 0; i < ei.LastRows().size(); ++i)
            EXPECT_EQ(li.LastRows()[i].value, ei.LastRows()[i].value) << i;
    }

    // Both strips read this one fake time, so their clock faces cannot differ because of the
    // moment of painting.
    testsupport::FakeNow now;
    PlacedCity seattle, london, delhi;
    infotest::Host host;
};

// Every reader runs on a fresh pair of strips. The table says whether the layout is still pending
// afterwards; ExpectSame then checks that putting it off changed nothing.
TEST_F(PutOffInfoTraysTest, TheFirstReaderLaysTheTraysOutAsTheyWouldHaveBeen)
{
    const CMenu::Tracker saved = CMenu::TrackerHook();
    // The "menu key" reader opens menus; this tracker returns at once so that none waits for
    // input.
    CMenu::TrackerHook() = [](const CMenu&, POINT, CWnd*) { return 0u; };
    const struct {
        const char* name;
        std::function<void(Strip&)> read;
        // The reader needed no layout: the trays still hold theirs off.
        bool stillPending;
    } readers[] = {
        {"nothing yet", [](Strip&) {}, true},
        {"content extent",
         [](Strip& s) {
             (void)s.difference->GetContentRight();
             (void)s.info->GetContentRight();
         },
         false},
        {"scroll step",
         [](Strip& s) {
             (void)s.difference->GetScrollStep();
             (void)s.info->GetScrollStep();
         },
         false},
        {"hit test and columns",
         [](Strip& s) {
             (void)s.difference->HitTestClocks(POINT{30, 30});
             (void)s.info->GetColumnWidth();
         },
         false},
        {"clocks", [](Strip& s) {
             (void)s.difference->LeftClock();
             (void)s.info->GetClock();
         },
         false},
        {"credits link and buttons",
         [](Strip& s) {
             (void)s.difference->CreditsLink();
             (void)s.info->Button(ID_INFO_LUNAR_DATA);
         },
         false},
        {"shown in the strip",
         [](Strip& s) {
             // Each of the two trays has to come to the front once, since both are expected to be
             // laid out afterwards.
             s.strip.ShowTray(1);
             s.strip.ShowTray(2);
         },
         false},
        {"right arrow",
         [](Strip& s) {
             for (int i : {1, 2}) {
                 s.strip.ShowTray(i);
                 plat::SendMessage(&s.strip, WM_TRAYBUTTON_CLICK, reinterpret_cast<WPARAM>(&s.strip.RightArrow()), 0);
             }
         },
         false},
        {"slide",
         [](Strip& s) {
             // Both strips slide alike, so the offsets this leaves are compared in ExpectSame too.
             s.difference->SlideLeft(-1, nullptr);
             s.info->SlideLeft(-1, nullptr);
         },
         false},
        {"paint",
         [](Strip& s) {
             for (CTray* t : {static_cast<CTray*>(s.difference), static_cast<CTray*>(s.info)}) {
                 t->InvalidateRect(nullptr);
                 t->UpdateWindow();
             }
         },
         false},
        {"menu key",
         [](Strip& s) {
             // A point of -1, -1 is how Windows marks a context menu asked for from the keyboard.
             // It gives no position, so the tray has to find one itself.
             for (CTray* t : {static_cast<CTray*>(s.difference), static_cast<CTray*>(s.info)})
                 plat::SendMessage(t, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(t), MAKELPARAM(-1, -1));
         },
         false},
        {"tick while put away", [](Strip& s) { plat::SendMessage(&s.strip, WM_CLOCK_TICK, 0, 0); }, true},
        {"clock changed",
         [this](Strip& s) {
             // A change report must not force the layout: both trays are expected to stay pending.
             CClock clock;
             infotest::ReportClockChange(*s.difference, clock, &seattle.city, 1);
             infotest::ReportClockChange(*s.info, clock, &delhi.city, 1);
         },
         true},
        {"other clocks",
         [this](Strip& s) {
             // The clocks change while the layout is pending, so the layout made later has to use
             // the new ones, not those set in Make.
             s.difference->SetClocks(host.GetClock(2), host.GetClock(0));
             s.info->SetClock(host.GetClock(1));
         },
         true},
        {"resized",
         [](Strip& s) {
             // One tray becomes narrower than the strip's 600 and the other wider, both still
             // pending; the late layout has to use these sizes.
             s.difference->MoveWindow(RECT{0, 20, 260, 160});
             s.info->MoveWindow(RECT{0, 20, 900, 160});
         },
         true},
        {"first paint", [](Strip& s) {
             s.parent.repaint();
             // After the parent's paint the layouts may finish through the event loop. The loop
             // stops once neither tray is pending and gives up after 20 rounds, so a failure
             // cannot hang; for the eager strip it ends at once.
             for (int i = 0; i < 20 && (s.difference->IsLayoutPending() || s.info->IsLayoutPending()); ++i)
                 QCoreApplication::processEvents();
         },
         false},
    };
    for (const auto& r : readers) {
        SCOPED_TRACE(r.name);
        // New strips for each reader, because the one before leaves its trays laid out, moved or
        // showing other clocks.
        Strip eager, later;
        Make(eager, false);
        Make(later, true);
        r.read(eager);
        r.read(later);
        // Has to come before ExpectSame, whose getters would clear the pending state.
        EXPECT_EQ(later.difference->IsLayoutPending(), r.stillPending);
        EXPECT_EQ(later.info->IsLayoutPending(), r.stillPending);
        ExpectSame(eager, later);
    }
    CMenu::TrackerHook() = saved;
}

}  // namespace
