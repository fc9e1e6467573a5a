// The tray strip: layout for each selection, sliding trays into view,
// the arrows that scroll the shown tray, and the tick and clock changes
// handed to every tray.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QMoveEvent>
#include <gtest/gtest.h>

#include "app/widgets/TrayContainer.h"
#include "platform/base/winmath.h"
#include "platform/ui/gdi/convert.h"
#include "platform/ui/gdi/syscolors.h"

namespace {

// Records what the strip asks of a tray.
class TestTray : public CTray {
public:
    // The log and the flag belong to the test and may be null. A null log still leaves the tick
    // counter working, and the log is shared so that one list shows the order across trays.
    explicit TestTray(std::vector<std::string>* log, bool* deleted = nullptr) : m_log(log), m_deleted(deleted) {}
    ~TestTray() override
    {
        // Set from the destructor because the tray itself can no longer be asked afterwards; the
        // bool must therefore outlive the tray.
        if (m_deleted)
            *m_deleted = true;
    }
    int ticks = 0;
    int beginSlides = 0;
    std::vector<int> scrolls;
    std::vector<CClock*> clocks;
    bool runningDuringSlide = false;

    // Writes the base class's field directly, so a test can claim contents wider than the tray
    // without having any. The arrows don't follow by themselves: call UpdateArrows or show the
    // tray afterwards.
    void SetContentRight(int right) { m_nContentRight = right; }
    void OnBeginSlide() override { ++beginSlides; }
    // Only records the distance and doesn't call the base class. Negative values move the contents
    // left, so the right arrow yields -72 and the left arrow 72.
    void ScrollContents(int dx) override { scrolls.push_back(dx); }
    void OnClockChanged(CClock* clock) override { clocks.push_back(clock); }
    void SlideLeft(int step, const RECT* clip) override
    {
        // Sampled before the base class does the sliding, because the flag is down again by the
        // time the click returns to the test.
        runningDuringSlide = IsSlideRunning() != FALSE;
        CTray::SlideLeft(step, clip);
    }
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        // Counts the tick and then still passes it to CTray, so the tray's ordinary handling runs
        // as well.
        if (msg == WM_CLOCK_TICK) {
            ++ticks;
            if (m_log)
                m_log->push_back(GetTitle());
        }
        return CTray::WindowProc(msg, wParam, lParam);
    }

private:
    std::vector<std::string>* m_log;
    bool* m_deleted;
};

// Counts the moves of a plain child of the strip, which only the slide
// animation moves.
class Probe : public QWidget {
public:
    using QWidget::QWidget;
    // Placing or showing the probe can count as a move too, so tests set this back to zero once
    // the probe stands where they want it.
    int moves = 0;

protected:
    void moveEvent(QMoveEvent*) override { ++moves; }
};

// AddTrays takes its titles from here by index, which limits it to four trays.
const char* const kTitles[] = {"Clocks", "Time Difference", "More Information", "About Chronovista"};

class TrayContainerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The strip's rectangle is in the parent's coordinates: 410 - 10 by 180 - 20 gives the
        // client area of 400 x 160 on which the expected rectangles below rest.
        ASSERT_TRUE(parent.Create(RECT{0, 0, 500, 200}));
        parent.show();
        ASSERT_TRUE(strip.Create(RECT{10, 20, 410, 180}, &parent, 500));
    }
    // Adds n trays, at most four, and checks that each gets the next index. A failed ASSERT here
    // leaves only this helper, not the test that called it.
    void AddTrays(int n)
    {
        for (int i = 0; i < n; ++i) {
            auto* t = new TestTray(&tickLog);
            trays.push_back(t);
            ASSERT_EQ(strip.AddTray(t, kTitles[i]), i);
        }
    }
    // geometry() is relative to the parent widget, so for trays, arrows and caption buttons the
    // result is in the strip's client coordinates.
    static RECT Rect(const QWidget* w) { return plat::FromQRect(w->geometry()); }
    // Sends both messages straight to the button, without the event queue, so a test can check the
    // selection or the scroll on the next line.
    void Click(CTrayButton* b)
    {
        plat::SendMessage(b, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
        plat::SendMessage(b, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
    }
    std::vector<bool> LeftGroups() const
    {
        std::vector<bool> out;
        for (const TestTray* t : trays)
            out.push_back(t->IsInLeftGroup() != FALSE);
        return out;
    }

    // Members are destroyed in reverse order, so the strip goes before the parent window it was
    // created in. Keep the parent declared first.
    CWnd parent;
    CTrayContainer strip;
    std::vector<TestTray*> trays;  // owned by the strip
    std::vector<std::string> tickLog;
};

bool SameRect(const RECT& a, const RECT& b) { return EqualRect(a, b); }

// A macro and not a function, so a failure is reported at the line of the test. The rectangle is
// copied first, which evaluates the argument once and lets the message print what was found.
#define EXPECT_RECT(actual, l, t, r, b)                                                                   \
    do {                                                                                                   \
        const RECT got_ = (actual);                                                                        \
        EXPECT_TRUE(SameRect(got_, RECT{l, t, r, b}))                                                      \
            << "got (" << got_.left << ", " << got_.top << ", " << got_.right << ", " << got_.bottom << ")"; \
    } while (0)

TEST_F(TrayContainerTest, CreatesHiddenArrowsAimedAtItself)
{
    EXPECT_EQ(strip.GetId(), 500u);
    EXPECT_EQ(strip.GetSelectedTray(), -1);
    EXPECT_EQ(strip.GetShownTray(), nullptr);
    for (CTrayButton* a : {&strip.LeftArrow(), &strip.RightArrow()}) {
        EXPECT_TRUE(a->isHidden());
        EXPECT_EQ(a->GetTarget(), &strip);
        EXPECT_TRUE(a->HasOuterHighlight());
        EXPECT_TRUE(a->GetCaption().empty());
    }
    EXPECT_EQ(strip.LeftArrow().GetId(), 300u);
    EXPECT_EQ(strip.RightArrow().GetId(), 301u);
    EXPECT_EQ(strip.LeftArrow().GetDirection(), CTrayButton::kUpward);
    EXPECT_EQ(strip.RightArrow().GetDirection(), CTrayButton::kDownward);
    // Both arrows are 16 pixels square. The left one starts 4 pixels in; the right one starts 20
    // pixels before the right edge, 400 - 20 = 380.
    EXPECT_RECT(Rect(&strip.LeftArrow()), 4, 4, 20, 20);
    EXPECT_RECT(Rect(&strip.RightArrow()), 380, 4, 396, 20);

    // Nothing to show or tick yet; none of this may fail.
    strip.ShowTray(0);
    strip.ShowTray(-1);
    plat::SendMessage(&strip, WM_CLOCK_TICK, 0, 0);
    strip.UpdateArrows(nullptr);
    EXPECT_EQ(strip.GetSelectedTray(), -1);
}

// Without caption buttons the tray has the full width and loses only the 20-pixel band at the top:
// 400 x 160 leaves (0, 20, 400, 160).
TEST_F(TrayContainerTest, OneTrayHasNoCaptionButtons)
{
    AddTrays(1);
    EXPECT_EQ(strip.GetCaptionButtonCount(), 0);
    EXPECT_EQ(strip.GetSelectedTray(), 0);
    EXPECT_TRUE(trays[0]->isVisible());
    EXPECT_TRUE(trays[0]->IsInLeftGroup());
    EXPECT_EQ(trays[0]->GetTitle(), "Clocks");
    EXPECT_RECT(Rect(trays[0]), 0, 20, 400, 160);
    // A stored index past the trays, or the one tray again: nothing moves.
    for (int i : {0, 1, 3, -1}) {
        strip.ShowTray(i);
        EXPECT_EQ(strip.GetSelectedTray(), 0);
    }
    // The strip is now 300 wide and as high as before, so only the tray's right edge may change.
    strip.MoveWindow(RECT{10, 20, 310, 180});
    EXPECT_RECT(Rect(trays[0]), 0, 20, 300, 160);
}

// One tray alone has no button, so the second AddTray has to supply the first tray's button too;
// the loop checks button 0 like the rest.
TEST_F(TrayContainerTest, EveryTrayGetsACaptionButtonOnceThereAreTwo)
{
    AddTrays(4);
    ASSERT_EQ(strip.GetCaptionButtonCount(), 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        CTrayButton* b = strip.GetCaptionButton(i);
        EXPECT_EQ(b->GetCaption(), kTitles[i]);
        EXPECT_EQ(b->GetDirection(), CTrayButton::kUpward);
        EXPECT_TRUE(b->HasOuterHighlight());
        EXPECT_EQ(b->GetTarget(), &strip);
        EXPECT_TRUE(b->isVisible());
        EXPECT_EQ(trays[i]->GetIndex(), i);
        EXPECT_EQ(trays[i]->GetContainer(), &strip);
        // Adding trays must not move the selection: the first one stays the only one visible.
        EXPECT_EQ(trays[i]->isVisible(), i == 0);
    }
    EXPECT_EQ(strip.GetCaptionButton(4), nullptr);
    EXPECT_EQ(strip.GetTray(-1), nullptr);
    // A null tray is refused with -1 and takes up no index, so the count stays at four.
    EXPECT_EQ(strip.AddTray(nullptr, "none"), -1);
    EXPECT_EQ(strip.GetTrayCount(), 4);
}

// One expected layout. The arrow and button fields hold left edges only, since their widths (16
// and 20) and heights are the same in each case.
struct LayoutCase {
    int trays;
    int shown;
    RECT tray;
    int leftArrowX;
    int rightArrowX;
    int firstRightButtonX;  // -1: every button stands at the left
};

// Buttons up to and including the shown tray's stand at the left, the others at the right, 20
// pixels each. With four trays and tray 1 shown, the tray spans 20 * 2 = 40 to 400 - 20 * 2 = 360.
// The arrows start at its left edge plus 4 (44) and its right edge less 20 (340).
TEST_F(TrayContainerTest, RectanglesForEachSelection)
{
    // Client area 400 x 160.
    const LayoutCase cases[] = {
        {2, 0, {20, 20, 380, 160}, 24, 360, 380},
        {2, 1, {40, 20, 400, 160}, 44, 380, -1},
        {4, 0, {20, 20, 340, 160}, 24, 320, 340},
        {4, 1, {40, 20, 360, 160}, 44, 340, 360},
        {4, 2, {60, 20, 380, 160}, 64, 360, 380},
        {4, 3, {80, 20, 400, 160}, 84, 380, -1},  // the About tray: its right arrow at R - 20
    };
    const RECT client{0, 0, 400, 160};
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.trays << " trays, shown " << c.shown);
        const CTrayContainer::Layout layout = CTrayContainer::ComputeLayout(client, c.trays, c.shown, true);
        EXPECT_RECT(layout.tray, c.tray.left, c.tray.top, c.tray.right, c.tray.bottom);
        EXPECT_RECT(layout.leftArrow, c.leftArrowX, 4, c.leftArrowX + 16, 20);
        EXPECT_RECT(layout.rightArrow, c.rightArrowX, 4, c.rightArrowX + 16, 20);
        ASSERT_EQ(static_cast<int>(layout.buttons.size()), c.trays);
        for (int i = 0; i < c.trays; ++i) {
            // With four trays and tray 1 shown, buttons 0 and 1 land at 0 and 20, button 2 at 360
            // + 20 * 0 = 360 and button 3 at 380.
            const int x = i <= c.shown ? 20 * i : c.firstRightButtonX + 20 * (i - c.shown - 1);
            EXPECT_RECT(layout.buttons[static_cast<size_t>(i)], x, 0, x + 20, 160);
        }
    }

    // The strip itself puts its windows there.
    AddTrays(4);
    // Starting from tray 0, this order makes each call a real change and covers long jumps and
    // single steps in both directions.
    for (int shown : {3, 1, 0, 2}) {
        SCOPED_TRACE(shown);
        strip.ShowTray(shown);
        EXPECT_EQ(strip.GetSelectedTray(), shown);
        const CTrayContainer::Layout layout = CTrayContainer::ComputeLayout(client, 4, shown, true);
        EXPECT_TRUE(SameRect(Rect(trays[static_cast<size_t>(shown)]), layout.tray));
        for (int i = 0; i < 4; ++i) {
            EXPECT_TRUE(SameRect(Rect(strip.GetCaptionButton(i)), layout.buttons[static_cast<size_t>(i)])) << i;
            EXPECT_EQ(trays[static_cast<size_t>(i)]->isVisible(), i == shown) << i;
        }
        EXPECT_TRUE(SameRect(Rect(&strip.LeftArrow()), layout.leftArrow));
        EXPECT_TRUE(SameRect(Rect(&strip.RightArrow()), layout.rightArrow));
    }
}

TEST_F(TrayContainerTest, SelectingTheNextTraySlidesInThirtyPixelSteps)
{
    AddTrays(4);
    Probe probe(&strip);
    probe.setGeometry(0, 0, 1, 1);
    probe.show();
    // Forget the moves caused by placing and showing the probe, so that the count below is the
    // number of slide steps.
    probe.moves = 0;
    // Scroll rectangle (20, 0, 360, 160): 320 pixels, 10 steps of 30 and one of 20.
    Click(strip.GetCaptionButton(1));
    EXPECT_EQ(probe.moves, 11);
    // The layout knows nothing of the probe, so it stays where the slide carried it: 0 - (10 * 30
    // + 20) = -320. A last step of the full 30 would have given -330.
    EXPECT_EQ(probe.x(), -320);
    EXPECT_EQ(strip.GetSelectedTray(), 1);
    EXPECT_EQ(strip.GetPreviousTray(), trays[0]);
    EXPECT_FALSE(trays[0]->isVisible());
    EXPECT_TRUE(trays[1]->isVisible());
    EXPECT_EQ(LeftGroups(), (std::vector<bool>{true, true, false, false}));
    EXPECT_RECT(Rect(strip.GetCaptionButton(0)), 0, 0, 20, 160);
    EXPECT_RECT(Rect(strip.GetCaptionButton(1)), 20, 0, 40, 160);
    EXPECT_RECT(Rect(strip.GetCaptionButton(2)), 360, 0, 380, 160);
    EXPECT_RECT(Rect(strip.GetCaptionButton(3)), 380, 0, 400, 160);

    // And back to the first: a slide to the right.
    probe.moves = 0;
    Click(strip.GetCaptionButton(0));
    EXPECT_GT(probe.moves, 0);
    EXPECT_EQ(strip.GetSelectedTray(), 0);
    EXPECT_EQ(strip.GetPreviousTray(), trays[1]);
    EXPECT_EQ(LeftGroups(), (std::vector<bool>{true, false, false, false}));
    // Button 1 is back in the right group, which now holds three buttons and so starts at 400 - 3
    // * 20 = 340.
    EXPECT_RECT(Rect(strip.GetCaptionButton(1)), 340, 0, 360, 160);
    EXPECT_RECT(Rect(trays[0]), 20, 20, 340, 160);
}

TEST_F(TrayContainerTest, TraysBehindTheFirstKeepPixelsOnlyOnceShown)
{
    AddTrays(2);
    // A tray that paints all it shows, as the About tray is made.
    auto* drawnWhole = new TestTray(&tickLog);
    // Opting out comes before AddTray, and the checks below show that neither adding nor showing
    // the tray turns retention back on.
    drawnWhole->SetSurfaceRetained(false);
    trays.push_back(drawnWhole);
    ASSERT_EQ(strip.AddTray(drawnWhole, kTitles[2]), 2);
    EXPECT_TRUE(trays[0]->RetainsSurface());
    for (TestTray* t : {trays[1], trays[2]}) {
        EXPECT_FALSE(t->isVisible());
        EXPECT_FALSE(t->HoldsSurface()) << t->GetTitle();
    }

    Click(strip.GetCaptionButton(1));
    ASSERT_TRUE(trays[1]->isVisible());
    EXPECT_TRUE(trays[1]->RetainsSurface());
    ASSERT_TRUE(trays[1]->HoldsSurface());
    // What it shows is what a tray that kept its pixels from the start shows.
    TestTray kept(nullptr);
    ASSERT_TRUE(kept.Create(Rect(trays[1]), nullptr, 0));
    kept.UpdateWindow();
    EXPECT_EQ(trays[1]->Surface(), kept.Surface());

    Click(strip.GetCaptionButton(2));
    ASSERT_TRUE(drawnWhole->isVisible());
    // Being shown switched retention on for the ordinary tray 1 but must leave this one as its
    // maker set it.
    EXPECT_FALSE(drawnWhole->RetainsSurface());
    // Put away again, the ticking tray keeps its pixels.
    EXPECT_TRUE(trays[1]->RetainsSurface());
    EXPECT_TRUE(trays[1]->HoldsSurface());
}

// The caption buttons keep pixels only while the trays slide, where each
// step moves them; standing still they show what kept buttons show.
TEST_F(TrayContainerTest, CaptionButtonsKeepPixelsOnlyWhileTheTraysSlide)
{
    AddTrays(4);
    const auto buttonsHold = [this] {
        std::vector<bool> out;
        for (int i = 0; i < strip.GetCaptionButtonCount(); ++i)
            out.push_back(strip.GetCaptionButton(i)->HoldsSurface());
        return out;
    };
    const std::vector<bool> none(4, false);
    // Grabbing renders the strip with its children, so the buttons have been painted before the
    // check; painting alone must not make them hold pixels.
    strip.grab();
    EXPECT_EQ(buttonsHold(), none);

    // A plain child of the strip, which only the slide's steps move.
    struct Watch : QWidget {
        using QWidget::QWidget;
        std::function<std::vector<bool>()> probe;
        std::vector<bool> seen;
        void moveEvent(QMoveEvent*) override
        {
            // Keeps the sample from the first move only, taken in the middle of the slide; later
            // moves can't overwrite it.
            if (seen.empty())
                seen = probe();
        }
    } watch(&strip);
    watch.probe = buttonsHold;
    watch.setGeometry(200, 100, 5, 5);
    watch.show();
    // Placing and showing the widget can already have recorded a sample. Without this clearing,
    // the slide's own sample would never be stored.
    watch.seen.clear();

    Click(strip.GetCaptionButton(3));
    ASSERT_EQ(strip.GetSelectedTray(), 3);
    EXPECT_EQ(watch.seen, std::vector<bool>(4, true));
    EXPECT_EQ(buttonsHold(), none);
    const QImage shown = strip.grab().toImage();
    EXPECT_EQ(buttonsHold(), none);
    // Turn retention on for each button and draw again: the image must equal the one drawn without
    // kept pixels.
    for (int i = 0; i < strip.GetCaptionButtonCount(); ++i)
        strip.GetCaptionButton(i)->SetSurfaceRetained(true);
    EXPECT_EQ(strip.grab().toImage(), shown);
}

// The left group is always the shown tray and those before it. A jump has to regroup the trays it
// passes over: from 3 to 1, trays 2 and 3 both change sides.
TEST_F(TrayContainerTest, LeftGroupFollowsJumpsBothWays)
{
    AddTrays(4);
    strip.ShowTray(3);
    EXPECT_EQ(LeftGroups(), (std::vector<bool>{true, true, true, true}));
    strip.ShowTray(1);
    EXPECT_EQ(LeftGroups(), (std::vector<bool>{true, true, false, false}));
    strip.ShowTray(2);
    EXPECT_EQ(LeftGroups(), (std::vector<bool>{true, true, true, false}));
    strip.ShowTray(0);
    EXPECT_EQ(LeftGroups(), (std::vector<bool>{true, false, false, false}));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(trays[static_cast<size_t>(i)]->isVisible(), i == 0) << i;
}

TEST_F(TrayContainerTest, TheShownTraysButtonAndOutOfRangeIndexesChangeNothing)
{
    AddTrays(4);
    strip.ShowTray(2);
    Probe probe(&strip);
    probe.show();
    probe.moves = 0;
    Click(strip.GetCaptionButton(2));
    for (int i : {-1, 4, 1000})
        strip.ShowTray(i);
    EXPECT_EQ(probe.moves, 0);
    EXPECT_EQ(strip.GetSelectedTray(), 2);
    // The previous tray is the telling check: a repeated selection of tray 2 would leave the
    // selected index alone but replace the previous tray.
    EXPECT_EQ(strip.GetPreviousTray(), trays[0]);
}

TEST_F(TrayContainerTest, HoldingACaptionButtonSelectsOnce)
{
    AddTrays(4);
    CTrayButton* b = strip.GetCaptionButton(2);
    plat::SendMessage(b, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    // The timer messages are sent by hand, so the test neither waits for real time nor depends on
    // it.
    plat::SendMessage(b, WM_TIMER, CTrayButton::kRepeatTimer, 0);
    EXPECT_EQ(strip.GetSelectedTray(), 2);
    plat::SendMessage(b, WM_TIMER, CTrayButton::kRepeatTimer, 0);
    plat::SendMessage(b, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
    EXPECT_EQ(strip.GetSelectedTray(), 2);
    EXPECT_EQ(strip.GetPreviousTray(), trays[0]);  // a second selection would have made it 2
}

TEST_F(TrayContainerTest, ArrowsScrollTheShownTraysContents)
{
    AddTrays(4);
    TestTray* t = trays[0];
    const int width = t->width();  // 320
    t->SetContentRight(width + 100);
    // The contents end at 420 in a tray 320 wide, so there is something to the right only. The
    // offset is still 0, which keeps the left arrow hidden.
    strip.UpdateArrows(t);
    EXPECT_FALSE(strip.RightArrow().isHidden());
    EXPECT_TRUE(strip.LeftArrow().isHidden());

    Click(&strip.RightArrow());
    EXPECT_EQ(t->beginSlides, 1);
    EXPECT_TRUE(t->runningDuringSlide);
    EXPECT_FALSE(t->IsSlideRunning());
    EXPECT_EQ(t->scrolls, (std::vector<int>{-72}));
    EXPECT_EQ(t->GetScrollOffset(), -72);
    // One scroll moves the end from 420 to 348, still 28 past the tray's edge, so the right arrow
    // stays; the offset of -72 brings out the left one.
    EXPECT_EQ(t->GetContentRight(), width + 28);
    EXPECT_FALSE(strip.RightArrow().isHidden());
    EXPECT_FALSE(strip.LeftArrow().isHidden());

    Click(&strip.LeftArrow());
    EXPECT_EQ(t->scrolls, (std::vector<int>{-72, 72}));
    EXPECT_EQ(t->GetScrollOffset(), 0);
    EXPECT_TRUE(strip.LeftArrow().isHidden());

    // A click from a hidden arrow is ignored.
    plat::SendMessage(&strip, WM_TRAYBUTTON_CLICK, reinterpret_cast<WPARAM>(&strip.LeftArrow()), 0);
    EXPECT_EQ(t->scrolls.size(), 2u);
    EXPECT_EQ(t->beginSlides, 2);
}

TEST_F(TrayContainerTest, HoldingTheRightArrowScrollsUntilTheEndHidesIt)
{
    AddTrays(2);
    TestTray* t = trays[0];
    t->SetContentRight(t->width() + 100);
    // With a null tray the strip works on the shown one, here tray 0.
    strip.UpdateArrows(nullptr);
    CTrayButton& arrow = strip.RightArrow();
    plat::SendMessage(&arrow, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    // More repeats than needed: the tray is 360 wide and its contents end at 460, then 388, then
    // 316. The spare messages must not scroll a third time.
    for (int i = 0; i < 5; ++i)
        plat::SendMessage(&arrow, WM_TIMER, CTrayButton::kRepeatTimer, 0);
    plat::SendMessage(&arrow, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
    // The second scroll brings the end into view and hides the arrow,
    // which ends the press.
    EXPECT_EQ(t->scrolls, (std::vector<int>{-72, -72}));
    EXPECT_TRUE(arrow.isHidden());
    // KillTimer returns FALSE for a timer that isn't running, which shows that hiding the arrow
    // stopped the repeat.
    EXPECT_FALSE(arrow.KillTimer(CTrayButton::kRepeatTimer));
}

TEST_F(TrayContainerTest, ArrowsServeOnlyTheShownTray)
{
    AddTrays(3);
    trays[2]->SetContentRight(5000);
    // Updating for a hidden tray must not disturb the arrows of the shown one; its wide contents
    // count only once ShowTray brings it up.
    strip.UpdateArrows(trays[2]);  // not shown
    EXPECT_TRUE(strip.RightArrow().isHidden());
    strip.ShowTray(2);
    EXPECT_FALSE(strip.RightArrow().isHidden());
    strip.ShowTray(0);
    EXPECT_TRUE(strip.RightArrow().isHidden());
}

TEST_F(TrayContainerTest, TickAndClockChangesReachEveryTrayInOrder)
{
    AddTrays(4);
    // With the last tray shown, the order of the log proves that ticks go by index and not to the
    // shown tray first.
    strip.ShowTray(3);
    EXPECT_EQ(plat::SendMessage(&strip, WM_CLOCK_TICK, 0, 0), 0);
    EXPECT_EQ(tickLog, (std::vector<std::string>{kTitles[0], kTitles[1], kTitles[2], kTitles[3]}));
    plat::SendMessage(&strip, WM_CLOCK_TICK, 0, 0);
    for (TestTray* t : trays)
        EXPECT_EQ(t->ticks, 2);

    // An invented address that is only compared, never followed. TestTray's OnClockChanged stores
    // it without calling the base class; keep it that way.
    auto* clock = reinterpret_cast<CClock*>(0x1234);
    strip.NotifyClockChanged(clock);
    for (TestTray* t : trays)
        EXPECT_EQ(t->clocks, (std::vector<CClock*>{clock}));
}

TEST_F(TrayContainerTest, ClicksFromOtherWindowsAreIgnored)
{
    AddTrays(2);
    // A real window that is neither an arrow nor a caption button of this strip; the null sender
    // after it must be turned away as well.
    CWnd stranger;
    EXPECT_EQ(plat::SendMessage(&strip, WM_TRAYBUTTON_CLICK, reinterpret_cast<WPARAM>(&stranger), 0), 0);
    EXPECT_EQ(plat::SendMessage(&strip, WM_TRAYBUTTON_CLICK, 0, 0), 0);
    EXPECT_EQ(strip.GetSelectedTray(), 0);
}

TEST_F(TrayContainerTest, KnowsWhenAPointIsOverACaptionButton)
{
    AddTrays(4);
    // The strip takes screen coordinates, so both points are mapped from the widget they lie in.
    const QPoint onButton = strip.GetCaptionButton(3)->mapToGlobal(QPoint(5, 50));
    const QPoint onTray = trays[0]->mapToGlobal(QPoint(5, 50));
    EXPECT_TRUE(strip.IsOverCaptionButton(POINT{onButton.x(), onButton.y()}));
    EXPECT_FALSE(strip.IsOverCaptionButton(POINT{onTray.x(), onTray.y()}));
}

TEST_F(TrayContainerTest, ResizingLaysOutAgainAndTheBandShowsTheShadowColour)
{
    AddTrays(4);
    strip.ShowTray(1);
    strip.MoveWindow(RECT{10, 20, 310, 180});
    // The layout for tray 1 of 4 at the new width of 300: left edge 20 * 2 = 40, right edge 300 -
    // 20 * 2 = 260.
    EXPECT_RECT(Rect(trays[1]), 40, 20, 260, 160);
    EXPECT_RECT(Rect(strip.GetCaptionButton(3)), 280, 0, 300, 160);

    strip.InvalidateRect(nullptr);
    strip.UpdateWindow();
    // The point (150, 10) lies in the top 20 pixels, between the two button groups and above the
    // tray, so the colour there is the strip's own painting.
    EXPECT_EQ(plat::FromQRgb(strip.Surface().pixel(150, 10)), GetSysColor(COLOR_BTNSHADOW));
}

// Doesn't use the fixture, because the strip has to be destroyed inside the test. The flags stand
// outside the inner block so that the tray destructors can still write to them.
TEST(TrayContainerLife, DeletesItsTrays)
{
    bool deleted[3] = {false, false, false};
    {
        CWnd parent;
        ASSERT_TRUE(parent.Create(RECT{0, 0, 300, 200}));
        CTrayContainer strip;
        ASSERT_TRUE(strip.Create(RECT{0, 0, 300, 160}, &parent, 500));
        for (bool& d : deleted)
            strip.AddTray(new TestTray(nullptr, &d), "tray");
    }
    for (bool d : deleted)
        EXPECT_TRUE(d);
}

}  // namespace
