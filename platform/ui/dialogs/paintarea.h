// The drawing of a dialog that paints (a chart, a picture with texts):
// a window of the dialog's client size, under its controls, whose paint
// handler is the dialog's.
//
// How a dialog uses it, once its controls exist (OnInitDialog):
//
//   m_pArea = new CDialogPaintArea(this, [this](CDC& dc) { Paint(dc); });
//
// The area erases to the button face colour, as a dialog's background, and
// takes neither the focus nor the mouse, so the controls above work as
// they do without it. Tests paint it and read its surface:
//
//   area->InvalidateRect(nullptr); area->UpdateWindow(); area->Surface().pixel(x, y)
#pragma once

#include <functional>

#include "platform/ui/wnd/wnd.h"

class CDialogPaintArea : public CWnd {
public:
    using PaintFunction = std::function<void(CDC& dc)>;

    // Covers the dialog's client area and stays under the controls placed
    // before and after it.
    CDialogPaintArea(QWidget* dialog, PaintFunction paint);

protected:
    void OnPaint() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    PaintFunction m_paint;
};
