/*
 * Turns mouse input into click messages for a target window and draws the button to match its
 * state bits. A press captures the mouse and starts the repeat timer; a release inside sends the
 * final click, while losing the window's activation, being disabled or being hidden ends the press
 * without one. Painting reads the same bits, so handlers change the state first and then repaint
 * at once.
 */
#include "app/widgets/TrayButton.h"

#include <map>

#include <QEvent>

#include "platform/base/winmath.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/gdi/fontmap.h"
#include "platform/ui/gdi/syscolors.h"
#include "platform/ui/gdi/sysmetrics.h"

namespace {

// The arrows are tiny and drawn often: load each once.
const CBitmap* ArrowBitmap(int id)
{
    // Map entries do not move when others are added, so the returned pointer stays good. A failed
    // load is stored as well: it gives nullptr from then on and is not tried again.
    static std::map<int, CBitmap> cache;
    auto it = cache.find(id);
    if (it == cache.end()) {
        CBitmap bitmap;
        bitmap.LoadBitmap(id);
        it = cache.emplace(id, bitmap).first;
    }
    return it->second.IsNull() ? nullptr : &it->second;
}

// Halving rounded toward plus infinity.
int HalfUp(int v) { return v >= 0 ? (v + 1) / 2 : -((-v) / 2); }

}  // namespace

CTrayButton::CTrayButton() : CWnd(nullptr, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW)
{
    // Its paint draws all it shows and nothing draws on it outside a
    // paint: painted ahead of its first showing, it keeps no pixels once
    // shown.
    LetSurfaceGoOnceShown();
}

CTrayButton::~CTrayButton()
{
    if (GetCapture() == this)
        ReleaseCapture();
}

BOOL CTrayButton::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    // Size and style are kept before CWnd::Create, because OnCreate works from these members and
    // not from the arguments.
    m_nWidth = RectWidth(rect);
    m_nHeight = RectHeight(rect);
    m_nId = id;
    m_dwCreateStyle = style;
    if (parentWidget() != parent)
        setParent(parent);
    if (!CWnd::Create(rect))
        return FALSE;
    setVisible((style & trays::kStyleVisible) != 0);
    return TRUE;
}

int CTrayButton::OnCreate()
{
    // Width and height fall back separately: a rectangle 0 wide and 20 high keeps its height.
    if (m_nWidth <= 0)
        m_nWidth = GetSystemMetrics(SM_CXVSCROLL);
    if (m_nHeight <= 0)
        m_nHeight = GetSystemMetrics(SM_CYVSCROLL);
    MoveWindow(RECT{x(), y(), x() + m_nWidth, y() + m_nHeight});
    // The parent is the target until SetTarget is called; no attach message is sent for it.
    m_pTarget = dynamic_cast<CWnd*>(parentWidget());
    m_wState &= ~0x1F;
    m_dwStyle = m_dwCreateStyle;
    return 0;
}

CWnd* CTrayButton::SetTarget(CWnd* target)
{
    CWnd* old = m_pTarget.data();
    // NotifyTarget sends to the current m_pTarget, so the detach message has to go out before the
    // member changes and the attach message after.
    NotifyTarget(WM_TRAYBUTTON_DETACH);
    m_pTarget = target;
    NotifyTarget(WM_TRAYBUTTON_ATTACH);
    return old;
}

void CTrayButton::NotifyTarget(UINT message)
{
    CWnd* target = m_pTarget.data();
    if (target && target->IsCreated())
        plat::SendMessage(target, message, reinterpret_cast<WPARAM>(this), 0);
}

int CTrayButton::ArrowBitmapFor(int direction)
{
    switch (direction) {
    case kUpward: return kLeftArrowBitmap;
    case kDownward: return kRightArrowBitmap;
    case kUpArrow: return kUpArrowBitmap;
    default: return kComboBitmap;
    }
}

// ---- messages ----

LRESULT CTrayButton::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case kMsgCancelMode: OnCancelMode(); return 0;
    case kMsgEnable: OnEnable(wParam ? TRUE : FALSE); return 0;
    // This only updates the kHidden bit; showing or hiding the widget itself goes through
    // setVisible.
    case kMsgShowWindow: OnShowWindow(wParam ? TRUE : FALSE); return 0;
    default: return CWnd::WindowProc(msg, wParam, lParam);
    }
}

bool CTrayButton::event(QEvent* e)
{
    // A dialog or another window taking over ends the press, as the
    // pointer may come back released.
    if (e->type() == QEvent::WindowDeactivate && (m_wState & kPressed))
        plat::Guarded([&] { OnCancelMode(); });
    return CWnd::event(e);
}

void CTrayButton::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::EnabledChange) {
        const BOOL enabled = isEnabled() ? TRUE : FALSE;
        plat::Guarded([&] {
            // The press ends before kDisabled is set, so a disabled button holds neither the
            // capture nor a running timer.
            if (!enabled)
                OnCancelMode();
            OnEnable(enabled);
        });
    }
    CWnd::changeEvent(e);
}

void CTrayButton::setVisible(bool visible)
{
    // A hidden window loses the mouse grab and would never see the
    // release: the press ends here.
    if (!visible && (m_wState & kPressed))
        plat::Guarded([&] { OnCancelMode(); });
    CWnd::setVisible(visible);
    plat::Guarded([&] { OnShowWindow(visible ? TRUE : FALSE); });
}

void CTrayButton::Press()
{
    // No click is sent here. Held for 1.2 seconds and released inside, the button sends three: at
    // 500 ms, at 1000 ms and on release.
    m_wState = static_cast<WORD>((m_wState | kPressed) & ~kOutside);
    RepaintNow();
    SetCapture();
    m_nRepeatTimerId = SetTimer(kRepeatTimer, kRepeatMs);
}

void CTrayButton::OnLButtonDown(UINT, POINT) { Press(); }

// The second press of a quick pair arrives as a double click; without this handler it would be
// lost.
void CTrayButton::OnLButtonDblClk(UINT, POINT) { Press(); }

void CTrayButton::OnMouseMove(UINT, POINT pt)
{
    if (!(m_wState & kPressed))
        return;
    RECT rc;
    GetClientRect(&rc);
    const WORD before = m_wState;
    if (PtInRect(rc, pt))
        m_wState &= ~kOutside;
    else
        m_wState |= kOutside;
    // Repaints only when the pointer crosses the edge, not on every move.
    if (m_wState != before)
        RepaintNow();
}

void CTrayButton::OnLButtonUp(UINT, POINT)
{
    if (GetCapture() == this)
        ReleaseCapture();
    // Worked out before the next line clears both bits.
    const bool click = (m_wState & kPressed) && !(m_wState & kOutside);
    m_wState &= ~(kPressed | kOutside);
    StopRepeat();
    // After a release outside there is nothing to redraw, as the button was drawn raised when the
    // pointer left. For a click the repaint comes first, because the target may run a whole slide
    // before it returns.
    if (click) {
        RepaintNow();
        NotifyTarget(WM_TRAYBUTTON_CLICK);
    }
}

void CTrayButton::OnTimer(UINT_PTR id)
{
    if (m_nRepeatTimerId != 0 && id == m_nRepeatTimerId)
        NotifyTarget(WM_TRAYBUTTON_CLICK);
    CWnd::OnTimer(id);
}

void CTrayButton::OnCancelMode()
{
    // Remembered before the bits are cleared, so that a cancel with no press under way causes no
    // repaint.
    const bool wasPressed = (m_wState & kPressed) != 0;
    m_wState &= ~(kPressed | kOutside);
    StopRepeat();
    if (GetCapture() == this)
        ReleaseCapture();
    if (wasPressed)
        RepaintNow();
}

void CTrayButton::OnEnable(BOOL enabled)
{
    if (enabled)
        m_wState &= ~kDisabled;
    else
        m_wState |= kDisabled;
    RepaintNow();
}

void CTrayButton::OnShowWindow(BOOL shown)
{
    if (shown)
        m_wState &= ~kHidden;
    else
        m_wState |= kHidden;
}

void CTrayButton::StopRepeat()
{
    // The zero id makes a second call harmless and keeps OnTimer from matching a stopped timer.
    if (m_nRepeatTimerId != 0) {
        KillTimer(m_nRepeatTimerId);
        m_nRepeatTimerId = 0;
    }
}

void CTrayButton::RepaintNow()
{
    // Drawn now rather than on return to the event loop, so the pressed look shows before any
    // slower work follows.
    Invalidate(TRUE);
    UpdateWindow();
}

// ---- painting ----

BOOL CTrayButton::OnEraseBkgnd(CDC*) { return TRUE; }

void CTrayButton::OnPaint()
{
    CPaintDC dc(this);
    RECT rc;
    GetClientRect(&rc);
    const int l = rc.left, t = rc.top, r = rc.right, b = rc.bottom;
    const int w = r - l, h = b - t;
    const bool pressedIn = (m_wState & kPressed) && !(m_wState & kOutside);

    // The matching RestoreDC at the end takes the pens, brush and font out of the DC again.
    const int saved = dc.SaveDC();
    const CPen textPen(PS_SOLID, 1, GetSysColor(COLOR_BTNTEXT));
    const CPen shadowPen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    const CPen highlightPen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
    dc.SelectObject(textPen);
    dc.SelectObject(CBrush(GetSysColor(COLOR_BTNFACE)));
    dc.Rectangle(l, t, r, b);

    // A disabled button shows just the outlined face, with no bevel, caption or arrow.
    if (!(m_wState & kDisabled)) {
        if (!pressedIn) {
            dc.SelectObject(highlightPen);
            if (m_bOuterHighlight) {
                dc.MoveTo(l, b);
                dc.LineTo(l, t);
                dc.LineTo(r, t);
            }
            dc.MoveTo(l + 1, b - 3);
            dc.LineTo(l + 1, t + 1);
            dc.LineTo(r - 2, t + 1);
            // The shadow carries on from where the highlight ended, down the right side and back
            // along the bottom.
            dc.SelectObject(shadowPen);
            dc.LineTo(r - 2, b - 2);
            dc.LineTo(l + 1, b - 2);
        } else {
            // Pressed in, the shadow takes the highlight's place on the left and top, which makes
            // the face look sunken.
            dc.SelectObject(shadowPen);
            dc.MoveTo(l + 1, b - 2);
            dc.LineTo(l + 1, t + 1);
            dc.LineTo(r - 1, t + 1);
        }

        if (!m_strCaption.empty()) {
            LOGFONTA lf{};
            // Nine points as a character height, which GDI marks by the minus sign: -12 at 96 dpi.
            lf.lfHeight = -MulDiv(9, dc.GetDeviceCaps(LOGPIXELSY), 72);
            lf.lfWeight = FW_NORMAL;
            // Escapement is in tenths of a degree, counterclockwise, so 900 makes the text climb.
            lf.lfEscapement = m_nDirection == kUpward ? 900 : m_nDirection == kDownward ? -900 : 0;
            plat::SetFaceName(lf, "Arial");
            dc.SelectObject(CFont(lf));
            dc.SetBkMode(TRANSPARENT);
            dc.SetTextColor(GetSysColor(COLOR_BTNTEXT));
            const QString caption = QString::fromStdString(m_strCaption);
            const SIZE ext = dc.GetTextExtent(caption);
            // Climbing text starts at its lower end, and ext.cx runs along the height. With b =
            // 100, h = 100 and ext.cx = 40 it starts at 70 and ends at 30, centred on 50.
            if (m_nDirection == kUpward)
                dc.TextOut(l + w / 2 - ext.cy / 2, b + (ext.cx / 2 - h / 2), caption);
            else
                dc.TextOut(l + w / 2 - ext.cx / 2, t + h / 2 - ext.cy / 2, caption);
        } else if (const CBitmap* arrow = ArrowBitmap(ArrowBitmapFor(m_nDirection))) {
            const SIZE size = arrow->GetSize();
            const int shift = pressedIn ? 1 : 0;
            const int x = l + (w - size.cx) / 2 + 3 + shift;
            // An odd remainder rounds up here but toward zero in x: 3 spare pixels give 2 down and
            // 1 across, before the fixed offsets.
            const int y = t + HalfUp(h - size.cy) + 2 + shift;
            // Declared before mem, so the memory DC is destroyed first and the bitmap outlives its
            // selection.
            CBitmap picture = *arrow;
            CDC mem;
            mem.CreateCompatibleDC(&dc);
            mem.SelectObject(&picture);
            // The arrow's own bevel is left out; its background is keyed.
            dc.TransparentBlit(x, y, size.cx - 4, size.cy - 4, &mem, 2, 2);
        }
    }
    dc.RestoreDC(saved);
}
