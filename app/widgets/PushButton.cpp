/*
 * Makes push buttons whose clicks reach their owner as WM_COMMAND with the button's id, and moves,
 * shows or hides them.
 */
#include "app/widgets/PushButton.h"

#include <QPushButton>

#include "platform/ui/messagebox.h"
#include "platform/ui/messages.h"
#include "platform/ui/wnd/wnd.h"

namespace trays {

QPushButton* MakeButton(CWnd* owner, UINT id, const std::string& text, const CFont& font, bool visible)
{
    auto* button = new QPushButton(QString::fromStdString(text), owner);
    button->setFont(font.QtFont());
    // The Tab key can reach the button, but a click leaves the keyboard focus where it was.
    button->setFocusPolicy(Qt::TabFocus);
    QObject::connect(button, &QPushButton::clicked, owner,
                     [owner, id] { plat::Guarded([&] { plat::SendMessage(owner, WM_COMMAND, id, 0); }); });
    button->setVisible(visible);
    return button;
}

void PlaceButton(QPushButton* button, const RECT& rc, bool show)
{
    // A null button is skipped, so a layout may run before its buttons are made.
    if (!button)
        return;
    button->setGeometry(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
    button->setVisible(show);
}

}  // namespace trays
