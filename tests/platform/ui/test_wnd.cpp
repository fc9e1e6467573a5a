// Window surfaces, the invalid region, paint on demand, input mapping,
// timers and the exception net of the handlers.
#include <new>
#include <stdexcept>
#include <vector>

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QThread>
#include <gtest/gtest.h>

#include "platform/base/exceptions.h"
#include "platform/base/winmath.h"
#include "platform/ui/dialogs/runmodal.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/gdi/convert.h"
#include "platform/ui/gdi/syscolors.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/wnd/keys.h"
#include "platform/ui/wnd/wnd.h"

namespace {

const COLORREF kRed = RGB(255, 0, 0);

// Records its creation, size and paint calls and fills its client area with one colour. Tests
// change the colour between paints, so the colour of a pixel tells which paint last reached it.
class PaintWnd : public CWnd {
public:
    explicit PaintWnd(UINT style = 0) : CWnd(nullptr, style) {}
    int paints = 0;
    int creates = 0;
    std::vector<UINT> order;
    RECT lastPaint{};
    COLORREF colour = kRed;
    // Handed back by OnCreate. With -1, Create is expected to fail and to leave the window
    // uncreated.
    int createResult = 0;

protected:
    int OnCreate() override
    {
        ++creates;
        order.push_back(WM_CREATE);
        return createResult;
    }
    void OnSize(UINT, int, int) override { order.push_back(WM_SIZE); }
    void OnPaint() override
    {
        CPaintDC dc(this);
        ++paints;
        // The bounds of this paint, with right and bottom exclusive: a rectangle from 5,6 to 15,16
        // ends at pixel 14,15.
        lastPaint = dc.m_ps.rcPaint;
        RECT rc;
        GetClientRect(&rc);
        dc.FillSolidRect(rc, colour);  // clipped to the invalid region
    }
};

// Reads the window's own surface instead of a grab, which would send a paint event. The conversion
// is needed because QRgb and COLORREF hold red and blue in opposite byte order.
COLORREF At(CWnd& w, int x, int y) { return plat::FromQRgb(w.Surface().pixel(x, y)); }

TEST(WndSurface, CreateRunsOnCreateThenOnSize)
{
    PaintWnd w;
    ASSERT_TRUE(w.Create(RECT{0, 0, 40, 30}));
    ASSERT_EQ(w.order.size(), 2u);
    EXPECT_EQ(w.order[0], WM_CREATE);
    EXPECT_EQ(w.order[1], WM_SIZE);
    EXPECT_EQ(w.Surface().size(), QSize(40, 30));
    EXPECT_EQ(w.Surface().format(), QImage::Format_RGB32);

    PaintWnd refused;
    // A refusal must stop creation before the size is reported, so order holds WM_CREATE alone.
    refused.createResult = -1;
    EXPECT_FALSE(refused.Create(RECT{0, 0, 10, 10}));
    EXPECT_EQ(refused.order.size(), 1u);
    EXPECT_FALSE(refused.IsCreated());
}

TEST(WndSurface, PaintsOnlyWhatIsInvalid)
{
    PaintWnd w;
    w.Create(RECT{0, 0, 40, 30});
    // A new window starts wholly invalid, so the first update covers the full width of 40 without
    // an Invalidate call.
    w.UpdateWindow();
    EXPECT_EQ(w.paints, 1);
    EXPECT_EQ(w.lastPaint.right, 40);
    EXPECT_TRUE(w.InvalidRegion().isEmpty());
    w.UpdateWindow();
    EXPECT_EQ(w.paints, 1);  // nothing invalid, nothing painted

    w.colour = RGB(0, 0, 255);
    // Covers pixels 5 to 14 across and 6 to 15 down. OnPaint still fills the whole client area, so
    // 15,15 and 4,6 stay red only if the paint is clipped to the invalid region.
    const RECT part{5, 6, 15, 16};
    w.InvalidateRect(&part);
    w.UpdateWindow();
    EXPECT_EQ(w.paints, 2);
    EXPECT_EQ(w.lastPaint.left, 5);
    EXPECT_EQ(w.lastPaint.bottom, 16);
    EXPECT_EQ(At(w, 5, 6), RGB(0, 0, 255));
    EXPECT_EQ(At(w, 14, 15), RGB(0, 0, 255));
    EXPECT_EQ(At(w, 15, 15), kRed);
    EXPECT_EQ(At(w, 4, 6), kRed);
}

// The kept surfaces of a shown window's children, and theirs, are painted
// at once; hidden children, a held child and a frame without a kept surface
// wait for their paint events, and what was painted now is only copied then.
TEST(WndSurface, ChildWindowsPaintTheirKeptSurfacesNow)
{
    PaintWnd top;
    top.SetSurfaceRetained(false);
    top.Create(RECT{0, 0, 60, 40});
    // The children are made with new because setParent gives them to their Qt parent, which
    // deletes them. Only top lives on the stack.
    PaintWnd* frame = new PaintWnd;
    frame->SetSurfaceRetained(false);
    frame->setParent(&top);
    frame->Create(RECT{0, 0, 50, 30});
    PaintWnd* inner = new PaintWnd;
    inner->setParent(frame);
    inner->Create(RECT{2, 2, 22, 12});
    PaintWnd* held = new PaintWnd;
    held->setParent(frame);
    held->Create(RECT{24, 2, 44, 12});
    held->SetPaintingHeld(true);
    PaintWnd* hidden = new PaintWnd;
    hidden->setParent(&top);
    hidden->Create(RECT{0, 30, 10, 40});
    top.show();
    // Showing a parent also shows the children that were not hidden explicitly, so this one needs
    // its own hide().
    hidden->hide();

    // Of the five windows only inner is visible, unheld and has a kept surface, so it alone may
    // count a paint here.
    top.UpdateChildWindows();
    EXPECT_EQ(inner->paints, 1);
    EXPECT_TRUE(inner->InvalidRegion().isEmpty());
    EXPECT_EQ(At(*inner, 5, 5), kRed);
    EXPECT_EQ(held->paints, 0);
    EXPECT_EQ(hidden->paints, 0);
    EXPECT_EQ(frame->paints, 0);
    EXPECT_EQ(top.paints, 0);

    // grab() renders top with its children through paint events. The frame has kept nothing and
    // must paint now, while inner already has its pixels and stays at one paint.
    top.grab();
    EXPECT_EQ(inner->paints, 1);  // copied, not painted again
    EXPECT_EQ(frame->paints, 1);
}

TEST(WndSurface, ValidateAndHold)
{
    PaintWnd w;
    w.Create(RECT{0, 0, 20, 20});
    // A null rectangle validates the whole client area. That drops the region left by Create, so
    // the update below finds nothing to do.
    w.ValidateRect(nullptr);
    w.UpdateWindow();
    EXPECT_EQ(w.paints, 0);

    w.SetPaintingHeld(true);
    w.Invalidate();
    w.UpdateWindow();
    EXPECT_EQ(w.paints, 0);
    EXPECT_FALSE(w.InvalidRegion().isEmpty());  // a hold keeps the region
    RECT rc;
    // Reports true as long as something is invalid. Invalidate covered all 20 pixels of width, and
    // the hold did not use that region up, so it is painted once the hold ends.
    EXPECT_TRUE(w.GetUpdateRect(&rc));
    EXPECT_EQ(rc.right, 20);
    w.SetPaintingHeld(false);
    w.UpdateWindow();
    EXPECT_EQ(w.paints, 1);
    EXPECT_FALSE(w.GetUpdateRect(&rc));
}

TEST(WndSurface, PaintEventPaintsPendingRegionThenCopies)
{
    PaintWnd w;
    w.Create(RECT{0, 0, 20, 20});
    // No UpdateWindow comes before this, so the region pending since Create has to be painted by
    // the paint event itself.
    const QImage shown = w.grab().toImage();
    EXPECT_EQ(w.paints, 1);
    EXPECT_EQ(plat::FromQRgb(shown.pixel(10, 10)), kRed);
    w.grab();
    EXPECT_EQ(w.paints, 1);  // an expose with nothing invalid only copies
}

TEST(WndSurface, AWindowWithoutARetainedSurfacePaintsWhatIsAskedAndKeepsNothing)
{
    PaintWnd w;
    w.SetSurfaceRetained(false);
    w.Create(RECT{0, 0, 20, 20});
    EXPECT_FALSE(w.HoldsSurface());
    QImage shown = w.grab().toImage();
    EXPECT_EQ(plat::FromQRgb(shown.pixel(10, 10)), kRed);
    EXPECT_EQ(w.paints, 1);
    EXPECT_FALSE(w.HoldsSurface());
    // With nothing kept, every expose paints.
    w.colour = RGB(0, 0, 255);
    // The colour was changed without invalidating anything. Blue can show up only because the
    // window paints afresh for this expose.
    shown = w.grab().toImage();
    EXPECT_EQ(w.paints, 2);
    EXPECT_EQ(plat::FromQRgb(shown.pixel(3, 3)), RGB(0, 0, 255));
    EXPECT_FALSE(w.HoldsSurface());
    // A resize needs no surface either.
    w.resize(30, 25);
    // Pixel 28,23 lies outside the old 20 by 20 area, so finding it blue shows that the paint used
    // the new size.
    shown = w.grab().toImage();
    EXPECT_EQ(plat::FromQRgb(shown.pixel(28, 23)), RGB(0, 0, 255));
    EXPECT_FALSE(w.HoldsSurface());
}

// A window painted ahead of its first showing keeps that surface only
// until a paint event has shown it: what was invalidated meanwhile is
// painted on it then, and nothing else; after that it keeps no pixels and
// every expose paints. Asked to keep pixels before then, it keeps them.
TEST(WndSurface, AWindowPaintedAheadLetsItsSurfaceGoOnceShown)
{
    // One thing that can happen between the paint ahead and the first showing. The lambdas capture
    // nothing, so they convert to the plain function pointer.
    struct Case {
        const char* name;
        void (*between)(PaintWnd&);
        bool keeps;
        int paintsAtShow;  // of the show itself
        QPoint blue;       // a pixel painted blue at the show (or none)
    };
    // Lies outside any window and marks the cases that have no blue pixel to check.
    const QPoint none(-1, -1);
    const Case cases[] = {
        {"nothing between", [](PaintWnd&) {}, false, 0, none},
        {"a part invalidated", [](PaintWnd& w) {
             w.colour = RGB(0, 0, 255);
             const RECT part{0, 0, 5, 5};
             w.InvalidateRect(&part);
         }, false, 1, QPoint(2, 2)},
        {"resized", [](PaintWnd& w) {
             // Growing from 20 by 20 to 30 by 25 leaves the old pixels red, as the check of 10,10
             // demands. Pixel 25,22 is in the new area, which the show paints blue.
             w.colour = RGB(0, 0, 255);
             w.resize(30, 25);
         }, false, 1, QPoint(25, 22)},
        {"drawn on outside a paint", [](PaintWnd& w) {
             // Here the window's colour stays red and the blue comes from the DC alone. A later
             // paint would wipe it out, so the window has to keep these pixels.
             CClientDC dc(&w);
             dc.FillSolidRect(RECT{0, 0, 5, 5}, RGB(0, 0, 255));
         }, true, 0, QPoint(2, 2)},
        {"asked to keep its pixels", [](PaintWnd& w) { w.SetSurfaceRetained(true); }, true, 0, none},
        {"held", [](PaintWnd& w) { w.SetPaintingHeld(true); }, true, 0, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PaintWnd w;
        w.LetSurfaceGoOnceShown();
        w.Create(RECT{0, 0, 20, 20});
        w.UpdateWindow();
        EXPECT_EQ(w.paints, 1);
        EXPECT_TRUE(w.HoldsSurface());
        c.between(w);
        // Taken after the step in between, so that the difference counts only the paints made by
        // the show.
        const int before = w.paints;
        const QImage shown = w.grab().toImage();
        EXPECT_EQ(w.paints - before, c.paintsAtShow);
        EXPECT_EQ(plat::FromQRgb(shown.pixel(10, 10)), kRed);
        if (c.blue != none) {
            EXPECT_EQ(plat::FromQRgb(shown.pixel(c.blue)), RGB(0, 0, 255));
        }
        EXPECT_EQ(w.RetainsSurface(), c.keeps);
        EXPECT_EQ(w.HoldsSurface(), c.keeps);
        // Ends the hold of the last case and changes nothing for the others. The kept surface must
        // survive this, as the next grab may not paint.
        w.SetPaintingHeld(false);
        // Kept, an expose only copies; let go, every expose paints whole.
        const int paints = w.paints;
        const QImage again = w.grab().toImage();
        if (c.keeps) {
            EXPECT_EQ(again, shown);
            EXPECT_EQ(w.paints, paints);
        } else {
            // Shows that the whole window was painted. After only a part was invalidated, 10,10
            // was still red in the first grab, and here it must have turned blue.
            EXPECT_EQ(plat::FromQRgb(again.pixel(0, 0)), w.colour);
            EXPECT_EQ(plat::FromQRgb(again.pixel(10, 10)), w.colour);
            EXPECT_EQ(w.paints, paints + 1);
            EXPECT_FALSE(w.HoldsSurface());
        }
    }
}

namespace {

// Notes two pixels of its picture as its paint finds them, and can have
// another window painted from inside its paint.
class ProbeWnd : public PaintWnd {
public:
    QRgb corner = 0, middle = 0;
    CWnd* nested = nullptr;
    QImage nestedShown;

protected:
    void OnPaint() override
    {
        CPaintDC dc(this);
        // Both pixels are read before the fill below, so they show what the picture held when the
        // paint began, not what this paint drew.
        corner = dc.Image().pixel(2, 2);
        middle = dc.Image().pixel(10, 10);
        // The DC of this paint is still open here, so two pictures are in use at once and must not
        // be the same one.
        if (nested)
            nestedShown = nested->grab().toImage();
        // Fills just the corner, which holds 2,2. Pixel 10,10 is left untouched, so anything left
        // over from another window would still be seen there.
        dc.FillSolidRect(RECT{0, 0, 5, 5}, RGB(0, 0, 255));
    }
};

}  // namespace

TEST(WndSurface, UnretainedWindowsPaintedOneAfterAnotherEachStartFromAFreshPicture)
{
    PaintWnd red;
    red.SetSurfaceRetained(false);
    red.Create(RECT{0, 0, 20, 20});
    ProbeWnd probe;
    probe.SetSurfaceRetained(false);
    probe.Create(RECT{0, 0, 20, 20});
    probe.nested = &red;
    // Painted first on purpose: a picture passed on to the probe without being cleared would still
    // hold red.
    EXPECT_EQ(plat::FromQRgb(red.grab().toImage().pixel(10, 10)), kRed);
    // The second window's picture starts blank, not with the first's red.
    const QImage shown = probe.grab().toImage();
    EXPECT_EQ(plat::FromQRgb(probe.corner), GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(plat::FromQRgb(probe.middle), GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(plat::FromQRgb(shown.pixel(2, 2)), RGB(0, 0, 255));
    EXPECT_EQ(plat::FromQRgb(shown.pixel(10, 10)), GetSysColor(COLOR_WINDOW));
    // The window painted from corner the paint got a picture of its own.
    ASSERT_FALSE(probe.nestedShown.isNull());
    EXPECT_EQ(plat::FromQRgb(probe.nestedShown.pixel(10, 10)), kRed);
    // Pixel 3,3 lies in the corner that the probe fills with blue, so blue here would mean that
    // the probe's picture had leaked into this window.
    EXPECT_EQ(plat::FromQRgb(red.grab().toImage().pixel(3, 3)), kRed);
}

// A picture readied ahead is taken by the next paint as a fresh one would
// be, whatever size was readied and whether the helper or the paint
// readied it; one too small is let go for a fresh one.
TEST(WndSurface, AReadiedPictureStartsAsAFreshOne)
{
    // Measured against the 20 by 20 windows below: larger, exactly fitting, too small and empty.
    const QSize readied[] = {QSize(40, 30), QSize(20, 20), QSize(8, 4), QSize(0, 0)};
    // At once the paint mostly readies it itself; a while later the helper
    // mostly has.
    for (const unsigned long later : {0ul, 50ul})
        for (const QSize& size : readied) {
            SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height() << " after " << later << " ms");
            // Called again in each round, before any window of that round exists, so the probe's
            // paint is the first that can take the picture readied here.
            CWnd::ReadyPaintPictures(size);
            QThread::msleep(later);
            ProbeWnd probe;
            probe.SetSurfaceRetained(false);
            probe.Create(RECT{0, 0, 20, 20});
            const QImage shown = probe.grab().toImage();
            EXPECT_EQ(plat::FromQRgb(probe.corner), GetSysColor(COLOR_WINDOW));
            EXPECT_EQ(plat::FromQRgb(probe.middle), GetSysColor(COLOR_WINDOW));
            EXPECT_EQ(plat::FromQRgb(shown.pixel(2, 2)), RGB(0, 0, 255));
            // The last pixel of the window, well outside the readied 8 by 4. It would be wrong if
            // a picture that is too small were used.
            EXPECT_EQ(plat::FromQRgb(shown.pixel(19, 19)), GetSysColor(COLOR_WINDOW));
            // The next pass reuses the block as before: it starts clean again.
            PaintWnd red;
            // Painted between the two grabs of the probe so that red is what the second one could
            // inherit. The probe notes its middle pixel anew in each paint.
            red.SetSurfaceRetained(false);
            red.Create(RECT{0, 0, 20, 20});
            EXPECT_EQ(plat::FromQRgb(red.grab().toImage().pixel(10, 10)), kRed);
            const QImage again = probe.grab().toImage();
            EXPECT_EQ(plat::FromQRgb(probe.middle), GetSysColor(COLOR_WINDOW));
            EXPECT_EQ(plat::FromQRgb(again.pixel(10, 10)), GetSysColor(COLOR_WINDOW));
        }
}

TEST(WndSurface, DrawingOutsidePaintOrAHoldMakesTheWindowKeepItsSurface)
{
    struct Case {
        const char* name;
        bool hold;
    } cases[] = {{"a client DC", false}, {"a hold", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PaintWnd w;
        w.SetSurfaceRetained(false);
        w.Create(RECT{0, 0, 20, 20});
        // Uses up the first paint, and the window keeps nothing from it. The surface found below
        // must therefore come from the DC or the hold.
        w.grab();
        if (c.hold) {
            // The hold is ended at once. The checks after the branches show that the surface stays
            // even though nothing is held any more.
            w.SetPaintingHeld(true);
            EXPECT_TRUE(w.HoldsSurface());
            w.SetPaintingHeld(false);
        } else {
            const int before = w.paints;
            // Opening the DC is enough to create the surface and run OnPaint on it, before the
            // first drawing call. The DC ends with this block, ahead of the grab.
            CClientDC dc(&w);
            EXPECT_TRUE(w.HoldsSurface());
            // The fresh surface is painted whole before anything is drawn.
            EXPECT_EQ(w.paints, before + 1);
            EXPECT_EQ(At(w, 10, 10), kRed);
            dc.FillSolidRect(RECT{0, 0, 5, 5}, RGB(0, 255, 0));
        }
        const QImage shown = w.grab().toImage();
        EXPECT_TRUE(w.HoldsSurface());
        EXPECT_EQ(plat::FromQRgb(shown.pixel(10, 10)), kRed);
        if (!c.hold) {
            // The green was drawn outside a paint and OnPaint would fill over it with red, so it
            // survives only if the grab copies.
            EXPECT_EQ(plat::FromQRgb(shown.pixel(2, 2)), RGB(0, 255, 0));
        }
        // Kept from now on: an expose only copies.
        const int paints = w.paints;
        w.grab();
        EXPECT_EQ(w.paints, paints);
    }
}

TEST(WndSurface, ResizeKeepsPixelsAndInvalidatesTheNewArea)
{
    PaintWnd w;
    w.Create(RECT{0, 0, 20, 10});
    w.UpdateWindow();
    // Widening from 20 to 30 keeps the old pixels and invalidates just the new strip. QRegion
    // takes a position and a size, so the strip is x 20 to 29 over the full height of 10.
    w.MoveWindow(RECT{0, 0, 30, 10});
    EXPECT_EQ(At(w, 0, 0), kRed);
    EXPECT_EQ(w.InvalidRegion(), QRegion(20, 0, 10, 10));

    // With these class styles a change of width or height invalidates everything, so the region is
    // the full 30 by 10 and not the strip alone.
    PaintWnd redraw(CS_HREDRAW | CS_VREDRAW);
    redraw.Create(RECT{0, 0, 20, 10});
    redraw.UpdateWindow();
    redraw.MoveWindow(RECT{0, 0, 30, 10});
    EXPECT_EQ(redraw.InvalidRegion(), QRegion(0, 0, 30, 10));
}

TEST(WndSurface, ClientDcDrawsOnTheSurface)
{
    PaintWnd w;
    w.Create(RECT{0, 0, 20, 20});
    w.UpdateWindow();
    {
        CClientDC dc(&w);
        // XOR with white inverts what is there: red 255,0,0 becomes 0,255,255. The result depends
        // on the old pixels, which shows that the DC draws on the painted surface. The count of
        // paints stays at one.
        dc.SetROP2(R2_XORPEN);
        dc.SelectObject(CPen(PS_SOLID, 1, RGB(255, 255, 255)));
        dc.MoveTo(0, 5);
        dc.LineTo(10, 5);
    }
    EXPECT_EQ(At(w, 3, 5), RGB(0, 255, 255));
    EXPECT_EQ(w.paints, 1);
}

// Logs the messages that reach WindowProc and the ids of its timers, and can throw from its button
// handler on request.
class InputWnd : public CWnd {
public:
    explicit InputWnd(UINT style) : CWnd(nullptr, style) {}
    struct Msg {
        UINT msg;
        WPARAM wParam;
        POINT pt;
    };
    std::vector<Msg> log;
    std::vector<UINT_PTR> timers;
    // Chooses what a left press throws: 1 a CException with its own text, 2 std::bad_alloc, 3
    // another standard exception, 0 nothing.
    int throwOn = 0;

    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        // Paint, erase, size and create messages are left out so that tests can compare exact
        // counts of the rest. The point is taken from lParam whatever the message, so it is a
        // position only for mouse messages.
        if (msg != WM_PAINT && msg != WM_ERASEBKGND && msg != WM_SIZE && msg != WM_CREATE)
            log.push_back(Msg{msg, wParam, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}});
        // Passing the message on is what leads to OnTimer and OnLButtonDown. It was logged before
        // that, so a handler that throws still leaves its entry.
        return CWnd::WindowProc(msg, wParam, lParam);
    }

protected:
    void OnTimer(UINT_PTR id) override { timers.push_back(id); }
    void OnLButtonDown(UINT, POINT) override
    {
        if (throwOn == 1)
            throw CException("The map file is damaged.");
        if (throwOn == 2)
            throw std::bad_alloc();
        if (throwOn == 3)
            throw std::runtime_error("internal");
    }
};

// Sends the event synchronously, so the handlers have run when this returns. button is the one
// that changed, while buttons is the state after the change: a release of the left button passes
// NoButton there.
void Mouse(QWidget* w, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons, QPoint p,
           Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QMouseEvent e(type, QPointF(p), QPointF(w->mapToGlobal(p)), button, buttons, mods);
    QApplication::sendEvent(w, &e);
}

// Follows the order in which Qt reports a double click: the second press arrives as
// MouseButtonDblClick and not as another MouseButtonPress.
void DoubleClick(QWidget* w, QPoint p)
{
    Mouse(w, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, p);
    Mouse(w, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, p);
    Mouse(w, QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::LeftButton, p);
    Mouse(w, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, p);
}

TEST(WndInput, DoubleClickNeedsTheClassStyle)
{
    InputWnd with(CS_DBLCLKS);
    with.Create(RECT{0, 0, 50, 50});
    DoubleClick(&with, QPoint(7, 9));
    ASSERT_EQ(with.log.size(), 4u);
    EXPECT_EQ(with.log[0].msg, WM_LBUTTONDOWN);
    EXPECT_EQ(with.log[1].msg, WM_LBUTTONUP);
    EXPECT_EQ(with.log[2].msg, WM_LBUTTONDBLCLK);
    EXPECT_EQ(with.log[3].msg, WM_LBUTTONUP);
    EXPECT_EQ(with.log[2].pt.x, 7);
    EXPECT_EQ(with.log[2].pt.y, 9);

    InputWnd without(0);
    without.Create(RECT{0, 0, 50, 50});
    DoubleClick(&without, QPoint(7, 9));
    ASSERT_EQ(without.log.size(), 4u);
    // Without the style the second press must still arrive, as a plain button down. Otherwise the
    // window would miss a click.
    EXPECT_EQ(without.log[2].msg, WM_LBUTTONDOWN);
}

TEST(WndInput, MouseFlagsAndCursorQuery)
{
    InputWnd w(0);
    w.Create(RECT{0, 0, 50, 50});
    // A right press while the left button is already down. The message names the button that
    // changed, and wParam carries both buttons and both modifiers.
    Mouse(&w, QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton | Qt::LeftButton, QPoint(3, 4),
          Qt::ShiftModifier | Qt::ControlModifier);
    ASSERT_EQ(w.log.size(), 1u);
    EXPECT_EQ(w.log[0].msg, WM_RBUTTONDOWN);
    EXPECT_EQ(w.log[0].wParam, WPARAM(MK_LBUTTON | MK_RBUTTON | MK_SHIFT | MK_CONTROL));
    w.log.clear();
    Mouse(&w, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, QPoint(5, 6));
    ASSERT_EQ(w.log.size(), 2u);
    EXPECT_EQ(w.log[0].msg, WM_SETCURSOR);
    EXPECT_EQ(w.log[1].msg, WM_MOUSEMOVE);
    EXPECT_EQ(w.log[1].wParam, 0u);
    EXPECT_EQ(w.log[1].pt.x, 5);
    const QPoint global = w.mapToGlobal(QPoint(5, 6));
    // The position comes from the event that was sent. The real pointer never moved, so asking the
    // system for it would give something else.
    EXPECT_EQ(plat::GetCursorPos().x, global.x());
    EXPECT_EQ(plat::GetCursorPos().y, global.y());

    // While the window holds the capture the cursor it set stays: no query.
    w.log.clear();
    w.SetCapture();
    Mouse(&w, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, QPoint(8, 9));
    CWnd::ReleaseCapture();
    ASSERT_EQ(w.log.size(), 1u);
    EXPECT_EQ(w.log[0].msg, WM_MOUSEMOVE);
    EXPECT_EQ(plat::GetCursorPos().x, w.mapToGlobal(QPoint(8, 9)).x());
}

TEST(WndInput, KeysBecomeVirtualKeys)
{
    InputWnd w(0);
    w.Create(RECT{0, 0, 50, 50});
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&w, &esc);
    QKeyEvent a(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    QApplication::sendEvent(&w, &a);
    ASSERT_EQ(w.log.size(), 2u);
    EXPECT_EQ(w.log[0].msg, WM_KEYDOWN);
    EXPECT_EQ(w.log[0].wParam, WPARAM(VK_ESCAPE));
    // The virtual key of a letter is its capital, even though the event's text is a small "a" and
    // Shift is not held.
    EXPECT_EQ(w.log[1].wParam, WPARAM('A'));
    EXPECT_EQ(plat::VirtualKeyFromQt(Qt::Key_F2), VK_F1 + 1);
}

TEST(WndInput, KeyStateQueryIsReplaceable)
{
    // The high bit of the result means that the key is down. Replacing the query makes Ctrl look
    // pressed without touching a keyboard.
    plat::SetKeyStateQuery([](int vk) { return vk == VK_CONTROL ? SHORT(0x8000) : SHORT(0); });
    EXPECT_TRUE(GetKeyState(VK_CONTROL) & 0x8000);
    EXPECT_FALSE(GetKeyState(VK_SHIFT) & 0x8000);
    // Takes the replacement out again, so that it does not answer for the tests that run later.
    plat::SetKeyStateQuery({});
}

TEST(WndInput, CaptureHasOneOwner)
{
    InputWnd a(0), b(0);
    // Each call returns the owner before it: none at first, then a. A second release returns false
    // because nobody holds the capture any more. Neither window was created, and the capture does
    // not need it.
    EXPECT_EQ(a.SetCapture(), nullptr);
    EXPECT_EQ(CWnd::GetCapture(), &a);
    EXPECT_EQ(b.SetCapture(), &a);
    EXPECT_TRUE(CWnd::ReleaseCapture());
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
    EXPECT_FALSE(CWnd::ReleaseCapture());
}

TEST(WndInput, ModalDialogsAndBoxesTakeTheCaptureAway)
{
    // A window that kept its grab would eat the clicks meant for them.
    InputWnd a(0);
    a.SetCapture();
    QDialog dialog;
    // Stands in for the modal loop, so the check runs at the moment the dialog would be open, and
    // RunModal returns without a user.
    plat::ScopedModalRunner runner([](QDialog&) {
        EXPECT_EQ(CWnd::GetCapture(), nullptr);
        return IDCANCEL;
    });
    plat::RunModal(dialog);
    // The capture is not given back when the dialog closes, so the window has to take it again for
    // the second half.
    EXPECT_EQ(CWnd::GetCapture(), nullptr);

    a.SetCapture();
    auto sink = std::make_shared<plat::RecordingSink>();
    // Collects message boxes instead of showing them, so the call below returns by itself.
    plat::ScopedMessageSink scoped(sink);
    plat::MessageBox(&a, "text", "title", MB_OK);
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
    EXPECT_EQ(sink->boxes.size(), 1u);
}

TEST(WndTimers, TimersFireWithTheirIds)
{
    InputWnd w(0);
    w.Create(RECT{0, 0, 10, 10});
    w.SetTimer(7, 0);
    // Timers need a running event loop. The loop stops at the first tick, and the limit of 1000
    // rounds keeps a timer that never fires from hanging the test.
    for (int i = 0; i < 1000 && w.timers.empty(); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ASSERT_FALSE(w.timers.empty());
    EXPECT_EQ(w.timers[0], 7u);
    EXPECT_TRUE(w.KillTimer(7));
    // The id is free after the first call, so a second kill reports false, and processing events
    // again adds no tick.
    EXPECT_FALSE(w.KillTimer(7));
    const size_t fired = w.timers.size();
    QCoreApplication::processEvents();
    EXPECT_EQ(w.timers.size(), fired);
}

TEST(WndHandlers, ExceptionsAreReportedNotPassedToQt)
{
    struct Case {
        int kind;
        const char* text;
    } cases[] = {
        {1, "The map file is damaged."},
        {2, "Out of memory."},
        {3, "An unknown error has occurred."},
    };
    for (const Case& k : cases) {
        // A new sink for each case, so that the count of one box belongs to this exception alone.
        auto sink = std::make_shared<plat::RecordingSink>();
        plat::ScopedMessageSink scoped(sink);
        InputWnd w(0);
        w.Create(RECT{0, 0, 10, 10});
        w.throwOn = k.kind;
        // sendEvent runs the handler on this stack, so an exception that got out of the window
        // would end the test here. Only a CException shows its own text; "internal" from the third
        // case must not reach the user.
        Mouse(&w, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, QPoint(1, 1));
        ASSERT_EQ(sink->boxes.size(), 1u);
        EXPECT_EQ(sink->boxes[0].text, k.text);
        EXPECT_EQ(sink->boxes[0].title, "Chronovista");
        EXPECT_EQ(sink->boxes[0].type, MB_OK);
    }
}

TEST(WndHandlers, DestroyRunsOnDestroyOnce)
{
    struct D : CWnd {
        int destroyed = 0;
        void OnDestroy() override { ++destroyed; }
    } w;
    w.Create(RECT{0, 0, 10, 10});
    // Left running on purpose. Destroying the window has to remove it, which is why KillTimer
    // finds nothing at the end.
    w.SetTimer(1, 10);
    w.DestroyWindow();
    w.DestroyWindow();
    EXPECT_EQ(w.destroyed, 1);
    EXPECT_FALSE(w.KillTimer(1));
}

}  // namespace

namespace {

TEST(WndSurface, BackgroundIsErasedBeforePaint)
{
    struct W : CWnd {
        // Draws nothing itself, so the colour checked at 9,9 can come only from the background
        // erase. fErase is zero when the background no longer needs erasing, hence the negation.
        void OnPaint() override { CPaintDC dc(this); erased = !dc.m_ps.fErase; }
        bool erased = false;
    } w;
    w.SetBackgroundColor(RGB(1, 2, 3));
    w.Create(RECT{0, 0, 10, 10});
    w.UpdateWindow();
    EXPECT_TRUE(w.erased);
    EXPECT_EQ(At(w, 9, 9), RGB(1, 2, 3));
}

TEST(WndSurface, SizeBurstIsBracketedByEnterAndExit)
{
    InputWnd w(0);
    w.EnableSizeMoveMessages(true);
    w.Create(RECT{0, 0, 10, 10});
    // Two moves in a row count as one burst: a single WM_ENTERSIZEMOVE, and no exit yet, as no
    // events have been processed since.
    w.MoveWindow(RECT{0, 0, 20, 10});
    w.MoveWindow(RECT{0, 0, 30, 10});
    auto count = [&](UINT msg) {
        int n = 0;
        for (const auto& m : w.log)
            n += m.msg == msg;
        return n;
    };
    EXPECT_EQ(count(WM_ENTERSIZEMOVE), 1);
    EXPECT_EQ(count(WM_EXITSIZEMOVE), 0);
    // Wait for the quiet period, with a generous bound.
    for (int i = 0; i < 1000 && count(WM_EXITSIZEMOVE) == 0; ++i) {
        QThread::msleep(5);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(count(WM_EXITSIZEMOVE), 1);
}

}  // namespace

namespace {

TEST(WndSurface, WindowRegionShapesTheWidget)
{
    PaintWnd w;
    w.Create(RECT{0, 0, 20, 10});
    CRgn rgn;
    // CreateRectRgn takes right and bottom edges while QRegion takes a width and a height. The
    // numbers agree only because the region starts at 0,0.
    rgn.CreateRectRgn(0, 0, 10, 10);
    w.SetWindowRgn(&rgn, FALSE);
    EXPECT_EQ(w.mask(), QRegion(0, 0, 10, 10));
    // A null region removes the shape, and Qt reports an unshaped widget as an empty mask.
    w.SetWindowRgn(nullptr, TRUE);
    EXPECT_TRUE(w.mask().isEmpty());
    EXPECT_FALSE(w.InvalidRegion().isEmpty());
}

}  // namespace
