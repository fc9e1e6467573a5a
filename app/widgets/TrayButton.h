// The small push button of the tray strip: the vertical caption buttons
// with the trays' titles and the two arrows. While held it repeats its
// click every 500 ms; every click goes to a target window as
// WM_TRAYBUTTON_CLICK with the button itself as wParam.
#pragma once

#include <string>

#include <QPointer>

#include "platform/base/wintypes.h"
#include "platform/ui/wnd/wnd.h"

namespace trays {
// Window style bits the strip's windows are created with; only the visible
// bit changes anything here.
constexpr DWORD kStyleChild = 0x40000000;
constexpr DWORD kStyleVisible = 0x10000000;
constexpr DWORD kStyleClipSiblings = 0x04000000;
}  // namespace trays

class CTrayButton : public CWnd {
public:
    // Caption direction, which also picks the arrow of a button without a
    // caption.
    enum Direction {
        kUpward = 1,    // text reads bottom to top; left arrow
        kDownward = 2,  // text reads top to bottom; right arrow
        kUpArrow = 3,   // horizontal text; up arrow
        kCombo = 4,     // horizontal text; drop-down arrow
    };
    // State bits.
    static constexpr WORD kDisabled = 0x1;
    static constexpr WORD kHidden = 0x2;
    static constexpr WORD kOutside = 0x4;
    static constexpr WORD kPressed = 0x8;

    // The standard messages the button takes besides CWnd's.
    static constexpr UINT kMsgEnable = 0x000A;
    static constexpr UINT kMsgShowWindow = 0x0018;
    static constexpr UINT kMsgCancelMode = 0x001F;

    static constexpr UINT_PTR kRepeatTimer = 1;
    static constexpr UINT kRepeatMs = 500;

    // Bitmap resources of the arrows.
    static constexpr int kLeftArrowBitmap = 32750;
    static constexpr int kRightArrowBitmap = 32751;
    static constexpr int kUpArrowBitmap = 32753;
    static constexpr int kComboBitmap = 32738;

    CTrayButton();
    ~CTrayButton() override;

    // A child of parent at rect; a rectangle of no size takes the size of a
    // scroll-bar arrow. Shown when style has the visible bit.
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    // Tells the old target it is detached and the new one it is attached;
    // gives the old target.
    CWnd* SetTarget(CWnd* target);
    CWnd* GetTarget() const { return m_pTarget.data(); }
    // Sends the message to the target when it exists and has a window.
    void NotifyTarget(UINT message);

    int GetDirection() const { return m_nDirection; }
    void SetDirection(int direction) { m_nDirection = direction; }
    BOOL HasOuterHighlight() const { return m_bOuterHighlight; }
    void SetOuterHighlight(BOOL on) { m_bOuterHighlight = on; }
    const std::string& GetCaption() const { return m_strCaption; }
    void SetCaption(const std::string& caption) { m_strCaption = caption; }
    UINT GetId() const { return m_nId; }
    WORD GetState() const { return m_wState; }
    // The bitmap a button without caption shows.
    static int ArrowBitmapFor(int direction);

    void setVisible(bool visible) override;

protected:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    int OnCreate() override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    void OnLButtonDown(UINT flags, POINT pt) override;
    void OnLButtonDblClk(UINT flags, POINT pt) override;
    void OnMouseMove(UINT flags, POINT pt) override;
    void OnLButtonUp(UINT flags, POINT pt) override;
    void OnTimer(UINT_PTR id) override;
    // The press ends without a click: a dialog took the mouse, or the
    // button was disabled or hidden while held.
    virtual void OnCancelMode();
    virtual void OnEnable(BOOL enabled);
    virtual void OnShowWindow(BOOL shown);

    bool event(QEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void Press();
    void StopRepeat();
    void RepaintNow();

    int m_nDirection = kCombo;
    BOOL m_bOuterHighlight = FALSE;
    std::string m_strCaption;
    int m_nWidth = 0;
    int m_nHeight = 0;
    // 0 while no repeat timer runs.
    UINT_PTR m_nRepeatTimerId = 0;
    QPointer<CWnd> m_pTarget;
    DWORD m_dwStyle = 0;
    WORD m_wState = 0;
    UINT m_nId = 0;
    DWORD m_dwCreateStyle = 0;
};
