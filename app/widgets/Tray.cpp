/*
 * Slides a tray's contents sideways in small painted steps and lets its layout wait until
 * something needs it. A slide finishes any pending layout first, because the distance is worked
 * out from the extents that layout sets, and then moves pixels, child windows and scroll offsets
 * together. Derived trays supply the contents and the layout itself; here only the background is
 * drawn.
 */
#include "app/widgets/Tray.h"

#include <algorithm>

#include <QPointer>

#include "app/widgets/ScrollArea.h"
#include "app/widgets/TrayContainer.h"
#include "platform/ui/firstpaint.h"
#include "platform/ui/gdi/syscolors.h"
#include "platform/ui/messagebox.h"

CTray::CTray() : CWnd(nullptr, 0), m_crBackground(GetSysColor(COLOR_BTNSHADOW)) {}

CTray::~CTray() = default;

BOOL CTray::Create(const RECT& rect, CWnd* parent, UINT id)
{
    m_nId = id;
    // Stored before CWnd::Create, because a derived OnCreate may replace the rectangle and must
    // have the last word.
    m_rcClient = rect;
    if (parentWidget() != parent)
        setParent(parent);
    if (!CWnd::Create(rect))
        return FALSE;
    show();
    return TRUE;
}

CTrayContainer* CTray::GetContainer() const { return dynamic_cast<CTrayContainer*>(parentWidget()); }

void CTray::SlideLeft(int step, const RECT* clip) { Slide(-1, step, clip); }

void CTray::SlideRight(int step, const RECT* clip) { Slide(+1, step, clip); }

void CTray::Slide(int sign, int step, const RECT* clip)
{
    // -1 asks for the usual step; any other non-positive step would never
    // finish, so it gets the same.
    if (step <= 0)
        step = 5;
    CompletePendingLayout();
    const int distance = SlideDistance(sign);
    const int steps = distance / step;
    const int rest = distance - steps * step;
    // The offsets change before the flush, which paints the uncovered strip at once and so needs
    // the new position. A distance of 72 in steps of 5 takes 14 moves and a rest of 2.
    auto move = [&](int by) {
        const int dx = sign * by;
        trays::ScrollClientArea(this, dx, 0, clip);
        m_nScrollOffset += dx;
        m_nContentRight += dx;
        trays::FlushWindow(this, clip);
    };
    for (int k = 0; k < steps; ++k)
        move(step);
    if (rest != 0)
        move(rest);
}

int CTray::SlideDistance(int sign) const
{
    const int shown = width();
    if (shown <= 0 || m_nScrollStep <= shown)
        return m_nScrollStep;
    // Half the tray: whatever is no wider than that is seen whole at one
    // step or the next.
    const int room = sign < 0 ? m_nContentRight - shown : -m_nScrollOffset;
    // A tray 40 wide with 60 pixels still hidden on that side moves 20. The max with 1 lets a tray
    // one pixel wide move at all.
    return std::clamp(room, 0, std::max(1, shown / 2));
}

void CTray::RecalcLayout(UINT type, int cx, int cy)
{
    if (type != kDirectLayout)
        CWnd::OnSize(type, cx, cy);
}

void CTray::OnPaint()
{
    CPaintDC dc(this);
    RECT rc;
    GetClientRect(&rc);
    dc.FillSolidRect(rc, m_crBackground);
}

BOOL CTray::OnEraseBkgnd(CDC*) { return TRUE; }

void CTray::OnContextMenu(CWnd* wnd, POINT screen)
{
    CompletePendingLayout();
    CWnd::OnContextMenu(wnd, screen);
}

void CTray::OnSize(UINT type, int cx, int cy) { RecalcLayout(type, cx, cy); }

void CTray::LayOutLater()
{
    CompletePendingLayout();
    m_bLayoutPending = true;
    CompleteLayoutAfterFirstPaint();
}

void CTray::CompleteLayoutAfterFirstPaint()
{
    // The tray may be destroyed before the first paint; the pointer is then null and the callback
    // does nothing.
    const QPointer<CTray> self(this);
    plat::AfterFirstPaint([self] {
        if (self)
            plat::Guarded([&] { self->CompletePendingLayout(); });
    });
}

void CTray::UpdateContainerArrows()
{
    if (CTrayContainer* c = GetContainer())
        c->UpdateArrows(this);
}
