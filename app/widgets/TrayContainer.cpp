#include "app/widgets/TrayContainer.h"

#include <algorithm>

#include "app/widgets/ScrollArea.h"
#include "platform/base/winmath.h"
#include "platform/ui/gdi/convert.h"
#include "platform/ui/gdi/syscolors.h"

namespace {

constexpr int kW = CTrayContainer::kCaptionWidth;

RECT ArrowAt(int x, int y) { return RECT{x, y, x + CTrayContainer::kArrowSize, y + CTrayContainer::kArrowSize}; }

void PlaceOnTop(QWidget* w, CWnd* wnd, const RECT& rc)
{
    wnd->MoveWindow(rc);
    w->raise();
    w->show();
}

}  // namespace

CTrayContainer::Layout CTrayContainer::ComputeLayout(const RECT& c, int n, int s, bool withButtons)
{
    Layout out;
    if (!withButtons || n < 2) {
        out.tray = RECT{c.left, c.top + kBandHeight, c.right, c.bottom};
        out.leftArrow = ArrowAt(c.left + 4, c.top + 4);
        out.rightArrow = ArrowAt(c.right - 20, c.top + 4);
        return out;
    }
    for (int i = 0; i < n; ++i) {
        if (i <= s)
            out.buttons.push_back(RECT{c.left + kW * i, c.top, c.left + kW * i + kW, c.bottom});
        else
            out.buttons.push_back(RECT{c.right - kW * (n - i), c.top, c.right - kW * (n - i) + kW, c.bottom});
    }
    out.tray = RECT{c.left + kW * (s + 1), c.top + kBandHeight, c.right - kW * (n - 1 - s), c.bottom};
    out.leftArrow = ArrowAt(c.left + kW * s + 24, c.top + 4);
    out.rightArrow = ArrowAt(c.right + kW * s - kW * n, c.top + 4);
    return out;
}

CTrayContainer::CTrayContainer() : CWnd(nullptr, 0)
{
    // Its paint fills all it shows round the trays: no pixels kept.
    SetSurfaceRetained(false);
}

CTrayContainer::~CTrayContainer()
{
    m_pShown = nullptr;
    m_pPrevious = nullptr;
    m_trays.clear();
    m_buttons.clear();
}

BOOL CTrayContainer::Create(const RECT& rect, CWnd* parent, UINT id)
{
    m_nId = id;
    if (parentWidget() != parent)
        setParent(parent);
    if (!CWnd::Create(rect))
        return FALSE;
    show();
    return TRUE;
}

int CTrayContainer::OnCreate()
{
    RECT c;
    GetClientRect(&c);
    const DWORD style = trays::kStyleChild | trays::kStyleClipSiblings;  // created hidden
    m_leftArrow.Create(style, RECT{c.left + 4, c.top + 4, c.left + 20, c.top + 20}, this, kLeftArrowId);
    m_rightArrow.Create(style, RECT{c.right - 20, c.top + 4, c.right - 4, c.top + 20}, this, kRightArrowId);
    m_leftArrow.SetDirection(CTrayButton::kUpward);
    m_rightArrow.SetDirection(CTrayButton::kDownward);
    m_leftArrow.SetOuterHighlight(TRUE);
    m_rightArrow.SetOuterHighlight(TRUE);
    m_leftArrow.SetTarget(this);
    m_rightArrow.SetTarget(this);
    return 0;
}

std::unique_ptr<CTrayButton> CTrayContainer::MakeCaptionButton(const RECT& rect, const std::string& caption)
{
    auto button = std::make_unique<CTrayButton>();
    button->Create(trays::kStyleChild | trays::kStyleVisible | trays::kStyleClipSiblings, rect, this, 0);
    button->SetTarget(this);
    button->SetDirection(CTrayButton::kUpward);
    button->SetOuterHighlight(TRUE);
    button->SetCaption(caption);
    return button;
}

int CTrayContainer::AddTray(CTray* tray, const std::string& title)
{
    if (!tray)
        return -1;
    int index = -1;
    try {
        RECT c;
        GetClientRect(&c);
        RECT trayRect = c;
        trayRect.top += kBandHeight;

        const int i = GetTrayCount();
        m_trays.reserve(m_trays.size() + 1);
        m_buttons.reserve(m_trays.size() + 1);
        m_trays.emplace_back(tray);  // cannot throw after the reserve
        index = i;
        tray->SetIndex(i);
        tray->SetTitle(title);

        if (i == 0) {
            tray->Create(trayRect, this, 0);
            m_pShown = tray;
            tray->SetLeftGroup(TRUE);
        } else {
            if (m_buttons.empty() && m_pShown)
                m_buttons.push_back(
                    MakeCaptionButton(RECT{c.left, c.top, c.left + kW, c.bottom}, m_pShown->GetTitle()));
            m_buttons.push_back(MakeCaptionButton(RECT{c.right - kW, c.top, c.right, c.bottom}, title));
            tray->Create(trayRect, this, 0);
            tray->hide();
            // Painted nowhere until shown: its surface is made then.
            tray->MakeSurfaceWhenShown();
        }
        if (!m_buttons.empty())
            RecalcLayout();
    } catch (...) {
        // The tray stays stored (and owned) when it got that far.
    }
    return index;
}

CTray* CTrayContainer::GetTray(int i) const
{
    return i >= 0 && i < GetTrayCount() ? m_trays[static_cast<size_t>(i)].get() : nullptr;
}

CTrayButton* CTrayContainer::GetCaptionButton(int i) const
{
    return i >= 0 && i < GetCaptionButtonCount() ? m_buttons[static_cast<size_t>(i)].get() : nullptr;
}

int CTrayContainer::GetSelectedTray() const { return m_pShown ? m_pShown->GetIndex() : -1; }

void CTrayContainer::ShowTray(int i)
{
    // The index may come from stored settings: only a tray that exists
    // is selected.
    if (!GetTray(i))
        return;
    SelectTray(GetCaptionButton(i), i);
    FocusShownTray();
    if (m_pShown)
        m_pShown->Invalidate(TRUE);
}

void CTrayContainer::FocusShownTray()
{
    // The keyboard follows the tray shown, so that the menu keys reach it
    // however it came to be shown: a caption button takes no focus, and
    // the tray that had it was hidden.
    if (m_pShown && m_pShown->focusPolicy() != Qt::NoFocus) {
        m_pShown->setFocus(Qt::OtherFocusReason);
        return;
    }
    // A tray put away keeps no keyboard, or its menu would open unseen.
    for (const auto& tray : m_trays)
        if (tray.get() != m_pShown && tray->hasFocus())
            tray->clearFocus();
}

void CTrayContainer::NotifyClockChanged(CClock* clock)
{
    for (size_t i = 0; i < m_trays.size(); ++i)
        m_trays[i]->OnClockChanged(clock);
}

BOOL CTrayContainer::IsOverCaptionButton(POINT screenPt) const
{
    const QPoint p(screenPt.x, screenPt.y);
    for (const auto& button : m_buttons) {
        if (QRect(button->mapToGlobal(QPoint(0, 0)), button->size()).contains(p))
            return TRUE;
    }
    return FALSE;
}

void CTrayContainer::UpdateArrows(CTray* tray)
{
    if (!tray)
        tray = m_pShown;
    // The arrows serve the shown tray; the others get theirs when shown.
    if (!tray || tray != m_pShown)
        return;
    // Nobody sees the arrows of a hidden strip: a tray laying out later
    // updates them once it has.
    if (tray->IsLayoutPending() && !isVisible())
        return;
    RECT rc;
    tray->GetClientRect(&rc);
    m_rightArrow.setVisible(rc.right < tray->GetContentRight());
    m_leftArrow.setVisible(tray->GetScrollOffset() < 0);
}

RECT CTrayContainer::ChildRect(const QWidget* child) const { return plat::FromQRect(child->geometry()); }

void CTrayContainer::RecalcLayout()
{
    if (m_pPrevious && m_pPrevious != m_pShown)
        m_pPrevious->hide();
    if (!m_pShown)
        return;
    RECT c;
    GetClientRect(&c);
    const int s = m_pShown->GetIndex();
    const Layout layout = ComputeLayout(c, GetTrayCount(), s, !m_buttons.empty());
    const size_t placed = std::min(layout.buttons.size(), m_buttons.size());
    for (size_t i = 0; i < placed && static_cast<int>(i) <= s; ++i)
        PlaceOnTop(m_buttons[i].get(), m_buttons[i].get(), layout.buttons[i]);
    PlaceOnTop(m_pShown, m_pShown, layout.tray);
    for (size_t i = static_cast<size_t>(s) + 1; i < placed; ++i)
        PlaceOnTop(m_buttons[i].get(), m_buttons[i].get(), layout.buttons[i]);
    m_leftArrow.MoveWindow(layout.leftArrow);
    m_leftArrow.hide();
    m_rightArrow.MoveWindow(layout.rightArrow);
    m_rightArrow.hide();
    UpdateArrows(m_pShown);
}

void CTrayContainer::SelectTray(CTrayButton* button, int i)
{
    if (m_pShown && i == m_pShown->GetIndex() && m_pShown->IsInLeftGroup())
        return;
    CTray* t = GetTray(i);
    if (!t || !m_pShown || !button)
        return;
    RECT c;
    GetClientRect(&c);
    RECT scroll = ChildRect(m_pShown);
    scroll.top = c.top;
    const RECT b = ChildRect(button);
    if (!t->IsInLeftGroup()) {
        // t stands right of the shown tray: everything between slides left.
        scroll.right = b.right;
        m_pPrevious = m_pShown;
        m_pShown = t;
        for (int k = m_pPrevious->GetIndex(); k <= i; ++k)
            if (CTray* tr = GetTray(k))
                tr->SetLeftGroup(TRUE);
        SlideTraysLeft(i, kSlideStep, scroll);
    } else {
        for (int k = m_pShown->GetIndex(); k >= i; --k)
            if (CTray* tr = GetTray(k))
                tr->SetLeftGroup(FALSE);
        scroll.left = b.right;
        m_pPrevious = m_pShown;
        m_pShown = t;
        t->SetLeftGroup(TRUE);
        SlideTraysRight(i, kSlideStep, scroll);
    }
    t->show();
}

void CTrayContainer::SlideTraysLeft(int i, int step, const RECT& scroll) { SlideTrays(-1, i, step, scroll); }

void CTrayContainer::SlideTraysRight(int i, int step, const RECT& scroll) { SlideTrays(+1, i, step, scroll); }

void CTrayContainer::SlideTrays(int sign, int i, int step, const RECT& scroll)
{
    // The distance is exact when the slide starts from the first tray;
    // otherwise the layout at the end puts everything right.
    const int d = RectWidth(scroll) - kW * (i == 0 ? 1 : i);
    if (step <= 0)
        step = 5;
    // The caption buttons move at every step shown: kept, each step only
    // copies their pixels rather than drawing them again.
    const bool keepButtons = d > 0 && isVisible();
    if (keepButtons)
        SetButtonsRetained(true);
    if (d > 0) {
        const int k = d / step;
        for (int n = 0; n < k; ++n) {
            trays::ScrollClientArea(this, sign * step, 0, &scroll);
            trays::FlushWindow(this, &scroll);
        }
        if (d - k * step != 0) {
            trays::ScrollClientArea(this, sign * (d - k * step), 0, &scroll);
            trays::FlushWindow(this, &scroll);
        }
    }
    RecalcLayout();
    // Moving pixels needed them kept; once the trays stand still the paint
    // draws all the strip shows again.
    SetSurfaceRetained(false);
    if (keepButtons)
        SetButtonsRetained(false);
}

void CTrayContainer::SetButtonsRetained(bool retained)
{
    for (const auto& button : m_buttons)
        button->SetSurfaceRetained(retained);
}

LRESULT CTrayContainer::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_TRAYBUTTON_CLICK: return OnTrayButtonClick(wParam);
    case WM_CLOCK_TICK: return OnClockTick();
    default: return CWnd::WindowProc(msg, wParam, lParam);
    }
}

LRESULT CTrayContainer::OnTrayButtonClick(WPARAM sender)
{
    // Only compared, never followed: the sender may be any window.
    const auto* from = reinterpret_cast<const CTrayButton*>(sender);
    if (from == &m_leftArrow || from == &m_rightArrow) {
        const bool left = from == &m_leftArrow;
        CTrayButton& arrow = left ? m_leftArrow : m_rightArrow;
        CTray* t = m_pShown;
        if (arrow.isHidden() || !t)
            return 0;
        t->OnBeginSlide();
        t->SetSlideRunning(TRUE);
        const int before = t->GetScrollOffset();
        if (left)
            t->SlideRight(-1, nullptr);
        else
            t->SlideLeft(-1, nullptr);
        t->SetSlideRunning(FALSE);
        t->ScrollContents(t->GetScrollOffset() - before);
        UpdateArrows(nullptr);
        return 0;
    }
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        if (m_buttons[i].get() == from) {
            SelectTray(m_buttons[i].get(), static_cast<int>(i));
            FocusShownTray();
            break;
        }
    }
    return 0;
}

LRESULT CTrayContainer::OnClockTick()
{
    // By index: a tray's handler may add trays.
    for (size_t i = 0; i < m_trays.size(); ++i)
        plat::SendMessage(m_trays[i].get(), WM_CLOCK_TICK, 0, 0);
    return 0;
}

void CTrayContainer::OnPaint()
{
    CPaintDC dc(this);
    RECT rc;
    GetClientRect(&rc);
    dc.FillSolidRect(rc, GetSysColor(COLOR_BTNSHADOW));
}

BOOL CTrayContainer::OnEraseBkgnd(CDC*) { return TRUE; }

void CTrayContainer::OnSize(UINT type, int cx, int cy)
{
    if (type != static_cast<UINT>(-1))
        CWnd::OnSize(type, cx, cy);
    if (m_pShown)
        RecalcLayout();
}
