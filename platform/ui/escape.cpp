/*
 * Remembers that Escape was pressed anywhere in the application, so that long-running code can ask
 * for it now and then.
 */
#include "platform/ui/escape.h"

#include <atomic>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QObject>
#include <QPointer>

namespace plat {

namespace {

std::atomic<bool> g_pressed{false};

std::function<bool()>& Probe()
{
    static std::function<bool()> probe;
    return probe;
}

// Watches key presses on their way to any object; lets every event through.
class EscapeFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape)
            g_pressed = true;
        return QObject::eventFilter(watched, e);
    }
};

QPointer<EscapeFilter>& Filter()
{
    // The application owns the filter; the guarded pointer turns null when it goes, so a later
    // application gets a new one.
    static QPointer<EscapeFilter> filter;
    return filter;
}

}  // namespace

void InstallEscapeFilter()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || Filter())
        return;
    Filter() = new EscapeFilter(app);
    app->installEventFilter(Filter());
}

BOOL IsEscapePressed()
{
    // An installed probe answers alone, and the remembered key press is left untouched.
    if (Probe())
        return Probe()() ? TRUE : FALSE;
    // Presses before the filter exists are not noticed.
    InstallEscapeFilter();
    // Reading clears the flag, so a press is reported once, however late the question comes.
    return g_pressed.exchange(false) ? TRUE : FALSE;
}

void ResetEscape() { g_pressed = false; }

void SetEscapeProbe(std::function<bool()> probe) { Probe() = std::move(probe); }

}  // namespace plat
