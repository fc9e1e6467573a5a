// The strip's push button: clicks for held, dragged and cancelled presses,
// its target, and its bevels and arrow on the surface.
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QEvent>
#include <gtest/gtest.h>

#include "app/widgets/TrayButton.h"
#include "platform/base/winmath.h"
#include "platform/ui/gdi/convert.h"
#include "platform/ui/gdi/syscolors.h"

namespace {

// Counts the notifications a button sends.
class Target : public CWnd {
public:
    // A message as it arrived; from is the raw WPARAM, which the tests compare with the sending
    // button's address.
    struct Note {
        UINT msg;
        WPARAM from;
    };
    // In order of arrival. It grows until a test clears it, so counts add up over several presses.
    std::vector<Note> notes;
    int Count(UINT msg) const
    {
        int n = 0;
        for (const Note& note : notes)
            n += note.msg == msg ? 1 : 0;
        return n;
    }
    // Records only the three button messages, then hands each message on to CWnd, so a Target
    // still works as an ordinary window.
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        if (msg == WM_TRAYBUTTON_CLICK || msg == WM_TRAYBUTTON_ATTACH || msg == WM_TRAYBUTTON_DETACH)
            notes.push_back({msg, wParam});
        return CWnd::WindowProc(msg, wParam, lParam);
    }
};

// A shown 200 x 200 parent with a 20 x 100 button in it. The helpers send mouse and timer messages
// straight to the button, so a test steps through a press and its repeats by hand instead of
// waiting for them. Their points are relative to the button: inside means x 0 to 19 and y 0 to 99.
class TrayButtonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(parent.Create(RECT{0, 0, 200, 200}));
        // Qt calls a child visible only while its ancestors are shown, so the isVisible check on
        // the button depends on this.
        parent.show();
        ASSERT_TRUE(button.Create(trays::kStyleChild | trays::kStyleVisible, RECT{10, 10, 30, 110}, &parent, 7));
    }
    void Down(int x = 5, int y = 5) { plat::SendMessage(&button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y)); }
    void Move(int x, int y) { plat::SendMessage(&button, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y)); }
    void Up(int x = 5, int y = 5) { plat::SendMessage(&button, WM_LBUTTONUP, 0, MAKELPARAM(x, y)); }
    // The id can be replaced to check that the button ignores timers other than its repeat.
    void Tick(UINT_PTR id = CTrayButton::kRepeatTimer) { plat::SendMessage(&button, WM_TIMER, id, 0); }
    int Clicks() const { return parent.Count(WM_TRAYBUTTON_CLICK); }

    // Members are destroyed in reverse order, so the button goes before its parent. The other way
    // round, the parent's destructor would delete a Qt child that was never allocated on its own.
    Target parent;
    CTrayButton button;
};

TEST_F(TrayButtonTest, CreationTakesTheParentAsTarget)
{
    EXPECT_EQ(button.GetTarget(), &parent);
    EXPECT_EQ(button.GetId(), 7u);
    EXPECT_EQ(button.GetDirection(), CTrayButton::kCombo);
    EXPECT_EQ(button.geometry(), QRect(10, 10, 20, 100));
    EXPECT_TRUE(button.isVisible());
    EXPECT_EQ(button.GetState() & CTrayButton::kHidden, 0);
    EXPECT_TRUE(parent.notes.empty());  // no attach message at creation

    CTrayButton hidden;
    // Without kStyleVisible the button starts hidden, and its state bit must agree with the
    // widget.
    ASSERT_TRUE(hidden.Create(trays::kStyleChild, RECT{0, 0, 0, 0}, &parent, 1));
    EXPECT_TRUE(hidden.isHidden());
    EXPECT_NE(hidden.GetState() & CTrayButton::kHidden, 0);
    // No size: a scroll-bar arrow's.
    EXPECT_EQ(hidden.size(), QSize(16, 16));
}

TEST_F(TrayButtonTest, SetTargetDetachesAndAttaches)
{
    // A second window, so that the notes show which of the two targets was told.
    Target other;
    ASSERT_TRUE(other.Create(RECT{0, 0, 10, 10}));
    // SetTarget returns the target it replaces. The old one gets the detach message and the new
    // one the attach message, each exactly once here.
    EXPECT_EQ(button.SetTarget(&other), &parent);
    ASSERT_EQ(parent.notes.size(), 1u);
    EXPECT_EQ(parent.notes[0].msg, WM_TRAYBUTTON_DETACH);
    EXPECT_EQ(parent.notes[0].from, reinterpret_cast<WPARAM>(&button));
    ASSERT_EQ(other.notes.size(), 1u);
    EXPECT_EQ(other.notes[0].msg, WM_TRAYBUTTON_ATTACH);

    Down();
    Up();
    EXPECT_EQ(other.Count(WM_TRAYBUTTON_CLICK), 1);
    EXPECT_EQ(Clicks(), 0);
    EXPECT_EQ(button.SetTarget(nullptr), &other);
    Down();
    Up();  // no target: nothing to tell, nothing breaks
    EXPECT_EQ(other.Count(WM_TRAYBUTTON_CLICK), 1);
}

TEST_F(TrayButtonTest, ATargetWithoutWindowHearsNothing)
{
    // The object exists but Create was never called on it. The empty list at the end covers both
    // the attach message of SetTarget and the click.
    Target unborn;
    button.SetTarget(&unborn);
    Down();
    Up();
    EXPECT_TRUE(unborn.notes.empty());
}

struct PressCase {
    const char* name;
    // One character is one message, played in order by the switch in the test below.
    std::string steps;  // d down, D double click, t repeat tick, o move out, i move in, u up inside, U up outside
    int clicks;
};

TEST_F(TrayButtonTest, ClicksForEachWayOfPressing)
{
    // Each tick during a press is a click, and a release inside adds one more: "dttu" gives 1 + 1
    // + 1 = 3. A release outside adds none, so "dotU" gives only the tick's 1. Once the press is
    // over a tick counts for nothing, so "dut" stays at 1. A double click message starts a press
    // just as a button down does.
    const PressCase cases[] = {
        {"short click", "du", 1},
        {"held 1.2 s", "dttu", 3},
        {"released outside", "doU", 0},
        {"dragged out and back", "doiu", 1},
        {"a tick while outside counts", "dotU", 1},
        {"a stray tick after the release", "dut", 1},
        {"a release without a press", "u", 0},
        {"double click", "Du", 1},
        {"two clicks in a row", "dudu", 2},
    };
    for (const PressCase& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one button and one parent, so the earlier clicks must go; the state
        // checks after the steps make sure that no press carries over either.
        parent.notes.clear();
        for (char step : c.steps) {
            switch (step) {
            case 'd': Down(); break;
            case 'D': plat::SendMessage(&button, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 5)); break;
            case 't': Tick(); break;
            case 'o': Move(50, 5); break;
            case 'i': Move(5, 50); break;
            case 'u': Up(); break;
            case 'U': Up(-10, 5); break;
            }
        }
        EXPECT_EQ(Clicks(), c.clicks);
        EXPECT_EQ(button.GetState() & (CTrayButton::kPressed | CTrayButton::kOutside), 0);
        // KillTimer returns false when there is no timer with this id, so false means that the
        // button had already stopped it.
        EXPECT_FALSE(button.KillTimer(CTrayButton::kRepeatTimer));  // never left running
        for (const Target::Note& n : parent.notes)
            EXPECT_EQ(n.from, reinterpret_cast<WPARAM>(&button));
    }
}

TEST_F(TrayButtonTest, PressStateFollowsThePointer)
{
    Down();
    // Compared whole, not masked, so this also shows that no other bit is set.
    EXPECT_EQ(button.GetState(), CTrayButton::kPressed);
    EXPECT_EQ(CWnd::GetCapture(), &button);
    Move(20, 5);  // x 20 is just outside a 20-pixel-wide button
    EXPECT_EQ(button.GetState(), CTrayButton::kPressed | CTrayButton::kOutside);
    // The last pixel inside: the right and bottom edges, 20 and 100, are already outside. Coming
    // back clears kOutside without a new press.
    Move(19, 99);
    EXPECT_EQ(button.GetState(), CTrayButton::kPressed);
    Tick(99);  // another timer's id is not the repeat
    EXPECT_EQ(Clicks(), 0);
    Up();
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
    EXPECT_EQ(Clicks(), 1);
    Move(50, 50);  // moves without a press change nothing
    EXPECT_EQ(button.GetState(), 0);
}

TEST_F(TrayButtonTest, CancelModeStopsTheRepeat)
{
    Down();
    Tick();
    EXPECT_EQ(Clicks(), 1);
    // The tick before this has already counted as one click. Cancelling adds none, and the tick
    // and release that follow it find no press, so the total stays 1.
    plat::SendMessage(&button, CTrayButton::kMsgCancelMode, 0, 0);
    EXPECT_EQ(button.GetState() & CTrayButton::kPressed, 0);
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
    EXPECT_FALSE(button.KillTimer(CTrayButton::kRepeatTimer));
    Tick();
    Up();
    EXPECT_EQ(Clicks(), 1);
}

// A kOutside bit left over from the cancelled press would spoil the next one: with no move to
// clear it, the release at (5, 5) would be taken for one outside.
TEST_F(TrayButtonTest, CancelWhileOutsideLeavesTheNextClickWhole)
{
    Down();
    Move(50, 5);
    plat::SendMessage(&button, CTrayButton::kMsgCancelMode, 0, 0);
    Down();
    Up();  // no move in between
    EXPECT_EQ(Clicks(), 1);
}

TEST_F(TrayButtonTest, DisablingOrHidingAHeldButtonCancelsIt)
{
    Down();
    // The state afterwards is exactly kDisabled, so the press is dropped and does not come back
    // when the button is enabled again.
    button.setEnabled(false);
    EXPECT_EQ(button.GetState(), CTrayButton::kDisabled);
    EXPECT_FALSE(button.KillTimer(CTrayButton::kRepeatTimer));
    button.setEnabled(true);
    EXPECT_EQ(button.GetState(), 0);

    Down();
    button.hide();
    EXPECT_EQ(button.GetState(), CTrayButton::kHidden);
    EXPECT_FALSE(button.KillTimer(CTrayButton::kRepeatTimer));
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
    // Messages that arrive after the hiding must not count. The total of 0 takes in the press cut
    // short by disabling as well.
    Tick();
    Up();
    EXPECT_EQ(Clicks(), 0);
    button.show();
    EXPECT_EQ(button.GetState(), 0);
}

TEST_F(TrayButtonTest, LosingTheActiveWindowCancelsAPress)
{
    Down();
    QEvent deactivate(QEvent::WindowDeactivate);
    // sendEvent delivers before it returns and leaves ownership with the caller, so the event can
    // live on the stack and the state can be checked at once.
    QCoreApplication::sendEvent(&button, &deactivate);
    EXPECT_EQ(button.GetState() & CTrayButton::kPressed, 0);
    EXPECT_FALSE(button.KillTimer(CTrayButton::kRepeatTimer));
    Up();
    EXPECT_EQ(Clicks(), 0);
}

TEST_F(TrayButtonTest, EnableAndShowMessagesSetTheirBits)
{
    // FALSE in wParam sets the bit and TRUE clears it. The two bits are independent: hiding a
    // disabled button leaves both set.
    plat::SendMessage(&button, CTrayButton::kMsgEnable, FALSE, 0);
    EXPECT_EQ(button.GetState(), CTrayButton::kDisabled);
    plat::SendMessage(&button, CTrayButton::kMsgShowWindow, FALSE, 0);
    EXPECT_EQ(button.GetState(), CTrayButton::kDisabled | CTrayButton::kHidden);
    plat::SendMessage(&button, CTrayButton::kMsgEnable, TRUE, 0);
    plat::SendMessage(&button, CTrayButton::kMsgShowWindow, TRUE, 0);
    EXPECT_EQ(button.GetState(), 0);
}

// ---- drawing ----

COLORREF At(CWnd& w, int x, int y) { return plat::FromQRgb(w.Surface().pixel(x, y)); }

// Marks the whole client area and paints it at once, so that At reads current pixels without an
// event loop having to run.
void Redraw(CWnd& w)
{
    w.InvalidateRect(nullptr);
    w.UpdateWindow();
}

// Read once during static initialisation, so GetSysColor has to work before main starts.
const COLORREF kFace = GetSysColor(COLOR_BTNFACE);
const COLORREF kText = GetSysColor(COLOR_BTNTEXT);
const COLORREF kShadow = GetSysColor(COLOR_BTNSHADOW);
const COLORREF kLight = GetSysColor(COLOR_BTNHIGHLIGHT);

TEST_F(TrayButtonTest, RaisedBevelWithTheOuterLine)
{
    // 20 x 100, no caption, no bitmap in the middle rows checked.
    button.SetOuterHighlight(TRUE);
    Redraw(button);
    // Columns run from 0 to 19 and rows from 0 to 99. The light line replaces the frame on the
    // left and top only, down to the corner at (0, 99); the right and bottom keep the frame
    // colour.
    EXPECT_EQ(At(button, 0, 50), kLight);  // outer line over the frame
    EXPECT_EQ(At(button, 10, 0), kLight);
    EXPECT_EQ(At(button, 0, 99), kLight);
    EXPECT_EQ(At(button, 1, 50), kLight);  // inner highlight
    EXPECT_EQ(At(button, 10, 1), kLight);
    EXPECT_EQ(At(button, 18, 50), kShadow);
    EXPECT_EQ(At(button, 10, 98), kShadow);
    EXPECT_EQ(At(button, 19, 50), kText);  // frame
    EXPECT_EQ(At(button, 10, 99), kText);
    EXPECT_EQ(At(button, 5, 80), kFace);

    button.SetOuterHighlight(FALSE);
    Redraw(button);
    // Without the outer line the frame closes on the left and top too, while the inner highlight
    // at column 1 stays.
    EXPECT_EQ(At(button, 0, 50), kText);
    EXPECT_EQ(At(button, 10, 0), kText);
    EXPECT_EQ(At(button, 1, 50), kLight);
}

TEST_F(TrayButtonTest, PressedBevelAndBackOut)
{
    button.SetOuterHighlight(TRUE);
    Down();  // repaints at once
    // While pressed the frame shows on the left even though the outer highlight is switched on.
    EXPECT_EQ(At(button, 0, 50), kText);
    EXPECT_EQ(At(button, 1, 50), kShadow);
    // The shadow runs along the top to column 18, but there is none down the right side: (18, 50)
    // is plain face.
    EXPECT_EQ(At(button, 18, 1), kShadow);
    EXPECT_EQ(At(button, 18, 50), kFace);
    Move(50, 5);  // outside: drawn raised again
    EXPECT_EQ(At(button, 1, 50), kLight);
    // Ends the press outside the button, where a release makes no click.
    Up(50, 5);
}

TEST_F(TrayButtonTest, ArrowBitmapSitsInsideWithItsKeyTransparent)
{
    CTrayButton arrow;
    ASSERT_TRUE(arrow.Create(trays::kStyleChild | trays::kStyleVisible, RECT{40, 40, 56, 56}, &parent, 300));
    arrow.SetDirection(CTrayButton::kUpward);  // the left arrow
    Redraw(arrow);
    // The triangle's tip column and base column, drawn one pixel right of
    // the bitmap's own place; the keyed inside shows the face.
    EXPECT_EQ(At(arrow, 7, 7), kText);
    EXPECT_EQ(At(arrow, 10, 4), kText);
    EXPECT_EQ(At(arrow, 10, 10), kText);
    EXPECT_EQ(At(arrow, 4, 7), kFace);
    EXPECT_EQ(At(arrow, 12, 7), kFace);

    // Pressing moves the whole picture by (1, 1): the base column goes from x 10 to x 11 and its
    // lower end from (10, 10) to (11, 11). The tip leaves (7, 7), which shows the face again.
    plat::SendMessage(&arrow, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
    EXPECT_EQ(At(arrow, 11, 7), kText);  // pressed: one pixel right and down
    EXPECT_EQ(At(arrow, 11, 11), kText);
    EXPECT_EQ(At(arrow, 7, 7), kFace);
    plat::SendMessage(&arrow, WM_LBUTTONUP, 0, MAKELPARAM(3, 3));

    // The direction names do not match the pictures: kDownward picks the right arrow, as kUpward
    // picks the left one above. A direction of 0 picks the combo bitmap.
    EXPECT_EQ(CTrayButton::ArrowBitmapFor(CTrayButton::kDownward), CTrayButton::kRightArrowBitmap);
    EXPECT_EQ(CTrayButton::ArrowBitmapFor(CTrayButton::kUpArrow), CTrayButton::kUpArrowBitmap);
    EXPECT_EQ(CTrayButton::ArrowBitmapFor(0), CTrayButton::kComboBitmap);
}

// Rows and columns that hold text-coloured pixels inside the bevel.
QRect InkBounds(CWnd& w)
{
    // Starts as a null rectangle, which a union ignores, so the first pixel found sets the box and
    // a surface without ink returns an empty one. The two outermost pixels on each side are
    // skipped because the frame there has the text colour too.
    QRect box;
    const QImage& s = w.Surface();
    for (int y = 2; y < s.height() - 2; ++y)
        for (int x = 2; x < s.width() - 2; ++x)
            if (At(w, x, y) == kText)
                box |= QRect(x, y, 1, 1);
    return box;
}

TEST_F(TrayButtonTest, CaptionsRunUpTheButtonOrAcrossIt)
{
    CTrayButton wide;
    ASSERT_TRUE(wide.Create(trays::kStyleChild | trays::kStyleVisible, RECT{40, 0, 160, 20}, &parent, 2));
    for (CTrayButton* b : {&button, &wide}) {
        b->SetCaption("Time Difference");
        b->SetDirection(b == &button ? CTrayButton::kUpward : CTrayButton::kCombo);
        Redraw(*b);
    }
    // Only the extent of the text is looked at, never its shape.
    const QRect up = InkBounds(button);
    ASSERT_FALSE(up.isEmpty());
    // The same caption on both buttons: a box more than three times as high as wide can only be
    // text turned to run along the button.
    EXPECT_GT(up.height(), 3 * up.width());
    EXPECT_NEAR(up.center().y(), 50, 8);  // centred along the 100-pixel button
    const QRect across = InkBounds(wide);
    ASSERT_FALSE(across.isEmpty());
    EXPECT_GT(across.width(), 3 * across.height());
    // The button is 120 pixels wide, so its middle is at 60; the 8 pixels either way leave room
    // for differences between fonts.
    EXPECT_NEAR(across.center().x(), 60, 8);
}

TEST_F(TrayButtonTest, DisabledShowsOnlyFrameAndFace)
{
    CTrayButton arrow;
    ASSERT_TRUE(arrow.Create(trays::kStyleChild | trays::kStyleVisible, RECT{40, 40, 56, 56}, &parent, 300));
    button.SetCaption("Clocks");
    button.SetDirection(CTrayButton::kUpward);
    for (CTrayButton* b : {&button, &arrow}) {
        b->setEnabled(false);
        Redraw(*b);
        const QImage& s = b->Surface();
        // Only the one-pixel frame is left out, so the rows and columns of the bevel must be plain
        // face as well. The first wrong pixel ends the test instead of reporting thousands.
        for (int y = 1; y < s.height() - 1; ++y)
            for (int x = 1; x < s.width() - 1; ++x)
                ASSERT_EQ(At(*b, x, y), kFace) << x << "," << y;
        EXPECT_EQ(At(*b, 0, 0), kText);
        EXPECT_EQ(At(*b, s.width() - 1, s.height() - 1), kText);
    }
}

// The button keeps no pixels between paints; what it shows in each state
// is what a button that keeps them shows, whether its paint covers all of
// it or only a part the window system asks for again.
TEST_F(TrayButtonTest, KeepsNoPixelsAndShowsWhatAKeptOneWould)
{
    // The function pointer into brings a button into the state to be compared. Its lambdas must
    // capture nothing, or they would not convert to it.
    struct Case {
        const char* name;
        const char* caption;
        int direction;
        RECT rect;
        void (*into)(CTrayButton&);
    };
    const auto press = [](CTrayButton& b) { plat::SendMessage(&b, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3)); };
    const Case cases[] = {
        {"raised caption", "Time Difference", CTrayButton::kUpward, RECT{10, 10, 30, 170}, [](CTrayButton&) {}},
        {"pressed caption", "Clocks", CTrayButton::kUpward, RECT{10, 10, 30, 170}, press},
        {"pressed, pointer outside", "Clocks", CTrayButton::kUpward, RECT{10, 10, 30, 170},
         [](CTrayButton& b) {
             plat::SendMessage(&b, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
             // x 60 is beyond the 20-pixel width, so the button is still held but drawn raised.
             plat::SendMessage(&b, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(60, 3));
         }},
        {"caption across", "About Chronovista", CTrayButton::kCombo, RECT{40, 0, 160, 20}, [](CTrayButton&) {}},
        {"left arrow", "", CTrayButton::kUpward, RECT{40, 40, 56, 56}, [](CTrayButton&) {}},
        {"pressed right arrow", "", CTrayButton::kDownward, RECT{40, 40, 56, 56}, press},
        {"disabled", "More Information", CTrayButton::kUpward, RECT{10, 10, 30, 170},
         [](CTrayButton& b) { b.setEnabled(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTrayButton shown;
        CTrayButton kept;
        for (CTrayButton* b : {&shown, &kept}) {
            // Both buttons have the same place in the parent. That does no harm, as grab renders
            // the widget itself and not what lies over it.
            ASSERT_TRUE(b->Create(trays::kStyleChild | trays::kStyleVisible, c.rect, &parent, 9));
            b->SetCaption(c.caption);
            b->SetDirection(c.direction);
            b->SetOuterHighlight(TRUE);
        }
        // The reference button: it keeps its surface, and its picture is what the other one has to
        // match.
        kept.SetSurfaceRetained(true);
        // Painted ahead, then shown once.
        shown.UpdateWindow();
        // Pixels painted by UpdateWindow are held until they are shown; the grab that follows uses
        // them up, and the surface is gone afterwards.
        EXPECT_TRUE(shown.HoldsSurface());
        shown.grab();
        EXPECT_FALSE(shown.RetainsSurface());
        EXPECT_FALSE(shown.HoldsSurface());
        for (CTrayButton* b : {&shown, &kept})
            c.into(*b);
        // By now the other button has no surface, so its grab has to paint the new state afresh.
        const QImage want = kept.grab().toImage();
        EXPECT_EQ(shown.grab().toImage(), want);
        EXPECT_FALSE(shown.HoldsSurface());
        // A part asked for alone is painted alone, the same.
        const QRect part(2, 3, 9, 11);
        EXPECT_EQ(shown.grab(part).toImage(), want.copy(part));
        EXPECT_FALSE(shown.HoldsSurface());
        // Ends the press on both, so raised pictures are compared too. In the cases without a
        // press it is a stray release, and the pictures must still agree.
        plat::SendMessage(&shown, WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
        plat::SendMessage(&kept, WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
        EXPECT_EQ(shown.grab().toImage(), kept.grab().toImage());
        EXPECT_FALSE(shown.HoldsSurface());
    }
}

}  // namespace
