// The base of every window we paint: a retained client-sized surface with
// its own invalid region, and Windows-style message handlers.
#pragma once

#include <map>
#include <memory>

#include <QBasicTimer>
#include <QImage>
#include <QPointer>
#include <QRegion>
#include <QWidget>

#include "platform/base/wintypes.h"
#include "platform/ui/gdi/dc.h"
#include "platform/ui/messages.h"

constexpr UINT CS_VREDRAW = 0x1;
constexpr UINT CS_HREDRAW = 0x2;
constexpr UINT CS_DBLCLKS = 0x8;

class CPaintDC;

class CWnd : public QWidget {
    Q_OBJECT
public:
    explicit CWnd(QWidget* parent = nullptr, UINT classStyle = 0);
    ~CWnd() override;

    // Places the window, then runs OnCreate (-1 refuses: FALSE) and OnSize.
    BOOL Create(const RECT& rc);
    bool IsCreated() const { return m_created; }
    // Runs OnDestroy once, stops the timers and hides the window.
    void DestroyWindow();
    void MoveWindow(const RECT& rc);

    UINT ClassStyle() const { return m_classStyle; }
    void SetClassStyle(UINT style) { m_classStyle = style; }

    // The retained surface: drawing outside paint events goes here, and
    // paintEvent copies it out.
    QImage& Surface();
    const QImage& Surface() const;
    // A window whose OnPaint draws all it shows (a frame round child windows,
    // say) can do without keeping its pixels between paints: each paint event
    // paints into a picture made for it and freed after it. The first drawing
    // outside a paint (a CClientDC, say) or a hold on painting makes the
    // window keep its surface from then on, so nothing drawn is ever lost.
    void SetSurfaceRetained(bool retained);
    bool RetainsSurface() const { return m_retained; }
    // A hidden window that keeps its pixels holds none until it is shown or
    // painted (or its surface is asked for): its surface is made then.
    void MakeSurfaceWhenShown();
    // A window whose OnPaint draws all it shows, painted ahead of its first
    // showing (UpdateChildWindows, while the window system maps it), keeps
    // the surface it painted on only until a paint event has shown it; from
    // then on it keeps no pixels, as SetSurfaceRetained(false) has it. The
    // surface's memory goes straight back to the system as it goes. Asked
    // to keep its surface (SetSurfaceRetained(true), a drawing outside a
    // paint, a hold) before then, it keeps it.
    void LetSurfaceGoOnceShown();
    bool HoldsSurface() const { return !m_surface.isNull(); }
    void GetClientRect(RECT* rc) const;
    void InvalidateRect(const RECT* rc = nullptr, BOOL erase = TRUE);
    void Invalidate(BOOL erase = TRUE) { InvalidateRect(nullptr, erase); }
    void InvalidateRgn(const QRegion& region, BOOL erase = TRUE);
    void ValidateRect(const RECT* rc = nullptr);
    // FALSE when nothing is invalid.
    BOOL GetUpdateRect(RECT* rc) const;
    const QRegion& InvalidRegion() const { return m_invalid; }
    // Paints the invalid region now (nothing while painting is held).
    void UpdateWindow();
    // Paints now what is invalid on the kept surfaces of the shown child
    // windows, and of theirs in turn, leaving the next paint event only the
    // copying. Windows without a kept surface paint when asked, as before.
    void UpdateChildWindows();
    // Has the picture that the next paint of windows without a kept surface
    // draws on, for windows up to that size, made ready on a helper: a new
    // window's first paint comes once the window system has mapped it, and
    // would otherwise give the fresh picture its memory itself.
    static void ReadyPaintPictures(const QSize& size);
    // While held, paint events only copy and the invalid region stays.
    void SetPaintingHeld(bool held);
    bool PaintingHeld() const { return m_held; }
    // Colour OnEraseBkgnd fills with; none by default.
    void SetBackgroundColor(COLORREF color);
    // Sends WM_ENTERSIZEMOVE at the first size change of a burst and
    // WM_EXITSIZEMOVE after 200 ms without one.
    void EnableSizeMoveMessages(bool on) { m_sizeMoveMessages = on; }

    // Shapes the window to the region (nullptr: the whole rectangle again).
    void SetWindowRgn(const CRgn* rgn, BOOL redraw);

    UINT_PTR SetTimer(UINT_PTR id, UINT elapseMs);
    BOOL KillTimer(UINT_PTR id);

    // Gives the previous capture owner.
    CWnd* SetCapture();
    static CWnd* GetCapture();
    static BOOL ReleaseCapture();

    // Keyboard access to a context menu that opens on a right-button
    // release: the Menu key and Shift+F10 send WM_CONTEXTMENU with the point
    // (-1, -1), which OnContextMenu by default turns into a right-button
    // release at ContextMenuAnchor. The window takes the keyboard focus by
    // the policy given (StrongFocus: by click and Tab).
    void EnableContextMenuKeys(Qt::FocusPolicy policy = Qt::StrongFocus);

    // Every message, from Qt or sent or posted, goes through here; the
    // default dispatches the standard ones to the handlers below.
    virtual LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam);

protected:
    virtual int OnCreate() { return 0; }
    virtual void OnSize(UINT type, int cx, int cy);
    // The default only validates; overrides make a CPaintDC.
    virtual void OnPaint();
    virtual BOOL OnEraseBkgnd(CDC* dc);
    virtual void OnTimer(UINT_PTR id);
    virtual void OnLButtonDown(UINT flags, POINT pt);
    virtual void OnLButtonUp(UINT flags, POINT pt);
    virtual void OnLButtonDblClk(UINT flags, POINT pt);
    virtual void OnRButtonDown(UINT flags, POINT pt);
    virtual void OnRButtonUp(UINT flags, POINT pt);
    virtual void OnRButtonDblClk(UINT flags, POINT pt);
    virtual void OnMouseMove(UINT flags, POINT pt);
    virtual void OnKeyDown(UINT vk, UINT repeat, UINT flags);
    virtual void OnKeyUp(UINT vk, UINT repeat, UINT flags);
    // WM_CONTEXTMENU: screen point, (-1, -1) from the keyboard.
    virtual void OnContextMenu(CWnd* wnd, POINT screen);
    // Where a menu opened from the keyboard applies: the mouse pointer when
    // it is over the window, else the client area's centre.
    virtual POINT ContextMenuAnchor() const;
    // Asked on every mouse move; TRUE when the handler set the cursor.
    virtual BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
    virtual void OnDestroy() {}
    // A window that keeps only part of what it shows as its pixels says so
    // here: each paint then shows them with OnPaintOver's drawing over them,
    // made on a picture of its own for the paint, inside the region shown.
    virtual bool PaintsOverSurface() const { return false; }
    virtual void OnPaintOver(CDC*, const QRegion&) {}
    // After each paint event has shown the kept surface.
    virtual void OnSurfaceShown() {}

    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void timerEvent(QTimerEvent* e) override;

private:
    friend class CPaintDC;
    // Brings the surface to the widget's size: old pixels stay at the
    // top-left, new area (all, for redraw-on-resize classes) is invalid.
    void SyncSize() const;
    void SyncSizeNow();
    // The size the window's pixels were last brought to.
    QSize SurfaceSize() const { return m_retained ? m_surface.size() : m_unretainedSize; }
    // A window without a retained surface starts keeping one.
    void RetainSurface();
    // Lets the surface go: nothing of the old picture is kept, and all of
    // it is painted again.
    void DropSurface();
    void PaintUnretained(QPaintEvent* e);
    // Shows the region of the kept surface with OnPaintOver's drawing over it.
    void ShowPaintedOver(QPainter& p, const QRegion& region);
    // Runs OnPaint on the invalid region; false when nothing was painted.
    bool RunPaint();
    // What a CPaintDC takes: the region being painted, now validated.
    QRegion BeginPaint(bool* erase);
    void MouseMessage(UINT msg, QMouseEvent* e);

    UINT m_classStyle;
    mutable QImage m_surface;
    QRegion m_invalid;
    bool m_erase = false;
    bool m_held = false;
    bool m_created = false;
    bool m_destroyed = false;
    bool m_inPaint = false;
    bool m_paintTaken = false;
    bool m_syncing = false;
    bool m_sizeMoveMessages = false;
    bool m_inSizeMove = false;
    bool m_hasBackground = false;
    bool m_contextMenuKeys = false;
    bool m_retained = true;
    bool m_retainWhenShown = false;
    bool m_dropOnceShown = false;
    QSize m_unretainedSize;
    COLORREF m_background = 0;
    QRegion m_paintRegion;
    std::map<UINT_PTR, std::unique_ptr<QBasicTimer>> m_timers;
    QBasicTimer m_sizeMoveTimer;
    static QPointer<CWnd> s_capture;
};

namespace plat {
// The pointer's screen position: where it was at the last mouse event of
// one of our windows, else what the platform reports.
POINT GetCursorPos();
}  // namespace plat

// Draws on a window's surface during OnPaint: clipped to the region being
// painted, with rcPaint its bounds.
class CPaintDC : public CDC {
public:
    struct PAINTSTRUCT {
        RECT rcPaint;
        BOOL fErase = FALSE;
    };
    explicit CPaintDC(CWnd* wnd);
    PAINTSTRUCT m_ps;
    const QRegion& PaintRegion() const { return m_region; }

private:
    QRegion m_region;
};

// Draws on a window's surface at any time (XOR feedback too); the window
// shows the change at its next paint event.
class CClientDC : public CDC {
public:
    explicit CClientDC(CWnd* wnd);
    ~CClientDC() override;

private:
    QPointer<CWnd> m_wnd;
};
