/*
 * Passes left-button presses, releases and mouse moves to one callback, told apart by message
 * code; without a callback they are dropped.
 */
#include "mapui/controls/DialogCanvas.h"

#include "platform/ui/messages.h"

CDialogCanvas::CDialogCanvas(QWidget* dialog, PaintFunction paint, MouseFunction mouse)
    : CDialogPaintArea(dialog, std::move(paint)), m_mouse(std::move(mouse))
{
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    // Without tracking, Qt reports moves only while a button is held.
    setMouseTracking(true);
}

void CDialogCanvas::OnLButtonDown(UINT flags, POINT pt)
{
    if (m_mouse)
        m_mouse(WM_LBUTTONDOWN, flags, pt);
}

void CDialogCanvas::OnMouseMove(UINT flags, POINT pt)
{
    if (m_mouse)
        m_mouse(WM_MOUSEMOVE, flags, pt);
}

void CDialogCanvas::OnLButtonUp(UINT flags, POINT pt)
{
    if (m_mouse)
        m_mouse(WM_LBUTTONUP, flags, pt);
}
