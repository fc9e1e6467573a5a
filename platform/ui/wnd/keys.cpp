/*
 * Translates Qt key codes into virtual key numbers and reports whether a modifier key or mouse
 * button is down. A query function, once installed, takes over the second task completely; until
 * then Qt is asked. The function is kept in a static without a lock.
 */
#include "platform/ui/wnd/keys.h"

#include <QGuiApplication>

namespace {
plat::KeyStateQuery& Query()
{
    static plat::KeyStateQuery q;
    return q;
}
}  // namespace

namespace plat {

int VirtualKeyFromQt(int key)
{
    // Letters, digits and function keys are consecutive in both numberings, so an offset is
    // enough: Key_F5 gives VK_F1 + 4. Unmapped keys give 0.
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return 'A' + (key - Qt::Key_A);
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return '0' + (key - Qt::Key_0);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return VK_F1 + (key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab: return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Plus: return VK_ADD;
    case Qt::Key_Minus: return VK_SUBTRACT;
    default: return 0;
    }
}

// An empty function brings the Qt lookup back.
void SetKeyStateQuery(KeyStateQuery query) { Query() = std::move(query); }

}  // namespace plat

SHORT GetKeyState(int vk)
{
    if (Query())
        return Query()(vk);
    bool down = false;
    // Asks for the keys as they are now, not as they were at the last event.
    const Qt::KeyboardModifiers mods = QGuiApplication::queryKeyboardModifiers();
    const Qt::MouseButtons buttons = QGuiApplication::mouseButtons();
    switch (vk) {
    case VK_SHIFT: down = mods & Qt::ShiftModifier; break;
    case VK_CONTROL: down = mods & Qt::ControlModifier; break;
    case VK_MENU: down = mods & Qt::AltModifier; break;
    case VK_LBUTTON: down = buttons & Qt::LeftButton; break;
    case VK_RBUTTON: down = buttons & Qt::RightButton; break;
    case VK_MBUTTON: down = buttons & Qt::MiddleButton; break;
    default: break;
    }
    // The high bit means down and makes the SHORT negative, so callers may test the bit or the
    // sign. Other keys read as up.
    return down ? static_cast<SHORT>(0x8000) : 0;
}
