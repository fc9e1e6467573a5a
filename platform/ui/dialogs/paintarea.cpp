#include "platform/ui/dialogs/paintarea.h"

#include <QEvent>

#include "platform/ui/gdi/syscolors.h"

CDialogPaintArea::CDialogPaintArea(QWidget* dialog, PaintFunction paint) : CWnd(dialog), m_paint(std::move(paint))
{
    SetBackgroundColor(GetSysColor(COLOR_BTNFACE));
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setMouseTracking(false);
    const QSize size = dialog ? dialog->size() : QSize(1, 1);
    Create(RECT{0, 0, size.width(), size.height()});
    lower();
    if (dialog)
        dialog->installEventFilter(this);
    show();
}

void CDialogPaintArea::OnPaint()
{
    CPaintDC dc(this);
    if (m_paint)
        m_paint(dc);
}

bool CDialogPaintArea::eventFilter(QObject* watched, QEvent* event)
{
    // A dialog's size is fixed by its template, but one that changes takes
    // the area along, all of it painted again.
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        MoveWindow(RECT{0, 0, parentWidget()->width(), parentWidget()->height()});
        Invalidate();
    }
    return CWnd::eventFilter(watched, event);
}
