// A dialog's painted area that also hears the mouse: the symbol grid and
// previews of the pickers and the site's Appearance page draw here, and the
// clicks and drags over them come back to the dialog in its own client
// pixels. The area lies under the controls, so the controls keep their
// clicks.
#pragma once

#include <functional>

#include "platform/ui/dialogs/paintarea.h"

class CDialogCanvas : public CDialogPaintArea {
public:
    using MouseFunction = std::function<void(UINT msg, UINT flags, POINT pt)>;

    CDialogCanvas(QWidget* dialog, PaintFunction paint, MouseFunction mouse);

protected:
    void OnLButtonDown(UINT flags, POINT pt) override;
    void OnMouseMove(UINT flags, POINT pt) override;
    void OnLButtonUp(UINT flags, POINT pt) override;

private:
    MouseFunction m_mouse;
};
