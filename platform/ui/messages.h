// Window messages by number, sent at once or posted through the event queue.
#pragma once

#include <QEvent>

#include "platform/base/wintypes.h"

class CWnd;

using UINT_PTR = uintptr_t;  // timer ids

// Standard messages that our windows route through WindowProc.
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_TIMECHANGE = 0x001E;
constexpr UINT WM_SETCURSOR = 0x0020;
constexpr UINT WM_CONTEXTMENU = 0x007B;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_MOUSELEAVE = 0x02A3;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
constexpr UINT WM_ENTERSIZEMOVE = 0x0231;
constexpr UINT WM_EXITSIZEMOVE = 0x0232;
constexpr UINT WM_USER = 0x0400;

// The program's private messages.
constexpr UINT WM_TRAYICON_NOTIFY = 0x402;
constexpr UINT WM_GOPROPERTIES_APPLY = 0x46F;
constexpr UINT WM_TRAYBUTTON_CLICK = 0x478;
constexpr UINT WM_TRAYBUTTON_ATTACH = 0x479;
constexpr UINT WM_MAPENGINE_CURSORPOS = 0x479;
constexpr UINT WM_TRAYBUTTON_DETACH = 0x47A;
constexpr UINT WM_MAPENGINE_PAINTED = 0x482;
constexpr UINT WM_MAPENGINE_PROGRESS_BEGIN = 0x484;
constexpr UINT WM_MAPENGINE_PROGRESS_STEP = 0x485;
constexpr UINT WM_MAPENGINE_PROGRESS_END = 0x486;
constexpr UINT WM_MAPENGINE_CONTEXTMENU = 0x487;
constexpr UINT WM_CLOCK_TICK = 0x488;
constexpr UINT WM_SHOW_TIME_DIFFERENCE = 0x489;
constexpr UINT WM_SHOW_MORE_INFORMATION = 0x48A;
constexpr UINT WM_MAPENGINE_ARTICLE_LINK = 0x48D;
constexpr UINT WM_MAPENGINE_MESSAGE_LINK = 0x48E;

// WM_SIZE kinds.
constexpr WPARAM SIZE_RESTORED = 0;
constexpr WPARAM SIZE_MINIMIZED = 1;
constexpr WPARAM SIZE_MAXIMIZED = 2;

// Mouse and key flags of mouse messages.
constexpr UINT MK_LBUTTON = 0x1;
constexpr UINT MK_RBUTTON = 0x2;
constexpr UINT MK_SHIFT = 0x4;
constexpr UINT MK_CONTROL = 0x8;

// Hit-test code of WM_SETCURSOR.
constexpr UINT HTCLIENT = 1;

namespace plat {

// The one event type that carries a posted message.
class PostedMessageEvent : public QEvent {
public:
    PostedMessageEvent(UINT msg, WPARAM wParam, LPARAM lParam)
        : QEvent(EventType()), m_msg(msg), m_wParam(wParam), m_lParam(lParam)
    {
    }
    static QEvent::Type EventType();
    UINT Message() const { return m_msg; }
    WPARAM WParam() const { return m_wParam; }
    LPARAM LParam() const { return m_lParam; }

private:
    UINT m_msg;
    WPARAM m_wParam;
    LPARAM m_lParam;
};

// Runs the receiver's WindowProc now; 0 without a receiver.
LRESULT SendMessage(CWnd* wnd, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
// Queues the message; it is dropped if the receiver is destroyed first.
// FALSE without a receiver.
BOOL PostMessage(CWnd* wnd, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);

}  // namespace plat
