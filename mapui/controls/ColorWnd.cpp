/*
 * Paints a framed rectangle in one colour and can lay it over a placeholder control. CreateOver
 * takes the place and id from the placeholder and goes through Create; OnPaint reads the two
 * colour fields afresh, so a changed field shows only at the next repaint.
 */
#include "mapui/controls/ColorWnd.h"

#include "platform/ui/dialogs/colordialog.h"
#include "platform/ui/gdi/gdiobjects.h"

CColorWnd::CColorWnd() : CWnd(nullptr) {}

BOOL CColorWnd::Create(const RECT& rc, QWidget* parent, int id)
{
    setParent(parent);
    setWindowTitle(QStringLiteral("ColorWnd"));
    setProperty("dialogId", id);
    if (!CWnd::Create(rc))
        return FALSE;
    show();
    return TRUE;
}

BOOL CColorWnd::CreateOver(QWidget* placeholder, COLORREF colour)
{
    m_crColor = colour;
    if (!placeholder || !placeholder->parentWidget())
        return FALSE;
    const QRect g = placeholder->geometry();
    // The right and bottom edges are exclusive: x 10 and width 30 give 10 to 40.
    const RECT rc{g.x(), g.y(), g.x() + g.width(), g.y() + g.height()};
    const int id = placeholder->property("dialogId").toInt();
    if (!Create(rc, placeholder->parentWidget(), id))
        return FALSE;
    // The placeholder remains as a sibling, so the swatch must go above it.
    raise();
    return TRUE;
}

void CColorWnd::SetColor(COLORREF colour)
{
    m_crColor = colour;
    Invalidate(FALSE);
}

void CColorWnd::OnPaint()
{
    CPaintDC dc(this);
    RECT rc;
    GetClientRect(&rc);
    dc.SelectObject(CBrush(m_crColor));
    dc.SelectObject(CPen(PS_SOLID, 1, m_crBorder));
    dc.Rectangle(rc);
}

BOOL ChooseSwatchColor(COLORREF& colour, CColorWnd* swatch)
{
    CColorDialog dlg(colour);
    if (dlg.DoModal() != IDOK)
        return FALSE;
    colour = dlg.GetColor();
    if (swatch)
        swatch->SetColor(colour);
    return TRUE;
}
