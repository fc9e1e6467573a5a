/*
 * Hands numbered messages to a window, either as a direct WindowProc call with its result or as a
 * heap event put in Qt's queue.
 */
#include "platform/ui/messages.h"

#include <QCoreApplication>

#include "platform/ui/wnd/wnd.h"

namespace plat {

QEvent::Type PostedMessageEvent::EventType()
{
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    // Registered on the first call, then reused for later events.
    return type;
}

LRESULT SendMessage(CWnd* wnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (!wnd)
        return 0;
    return wnd->WindowProc(msg, wParam, lParam);
}

BOOL PostMessage(CWnd* wnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (!wnd)
        return FALSE;
    QCoreApplication::postEvent(wnd, new PostedMessageEvent(msg, wParam, lParam));
    return TRUE;
}

}  // namespace plat
