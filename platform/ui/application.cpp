#include "platform/ui/application.h"

#include <QKeyEvent>
#include <QWidget>

#include "platform/ui/messagebox.h"

namespace plat {

namespace {

// Alt with a letter is a keyboard letter of the window; when no control
// took it, a text field must not type the letter. Ctrl with Alt stands for
// AltGr on some keyboards, and types.
bool IsUnclaimedAltChord(QObject* receiver, const QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    const Qt::KeyboardModifiers mods = key->modifiers();
    if (!(mods & Qt::AltModifier) || (mods & Qt::ControlModifier) || key->text().isEmpty() ||
        !key->text().at(0).isPrint())
        return false;
    const auto* widget = qobject_cast<const QWidget*>(receiver);
    return widget && widget->testAttribute(Qt::WA_InputMethodEnabled);
}

}  // namespace

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool Application::notify(QObject* receiver, QEvent* event)
{
    try {
        if (IsUnclaimedAltChord(receiver, event)) {
            beep();
            return true;
        }
        return QApplication::notify(receiver, event);
    } catch (...) {
        ReportException(std::current_exception());
        return false;
    }
}

}  // namespace plat
