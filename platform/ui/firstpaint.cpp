#include "platform/ui/firstpaint.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <utility>
#include <vector>

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace plat {

namespace {

long ResidentKib()
{
    long kib = -1;
    if (std::FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f))
            if (std::sscanf(line, "VmRSS: %ld", &kib) == 1)
                break;
        std::fclose(f);
    }
    return kib;
}

bool g_painted = false;

long long RealtimeNs()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// Waits for the first paint of a shown top-level window. The widget tree of
// a window is painted and flushed in one pass, so a zero-time timer started
// from inside that pass fires once the picture is on its way to the screen:
// that is the moment of the first paint. A second one, started from the
// first, fires after what the pass itself put off (the release of its paint
// pictures), so that the report sees the memory the program keeps.
class FirstPaintWatch : public QObject {
public:
    using QObject::QObject;
    std::vector<std::function<void(long long paintedNs)>> report;
    long long paintedNs = 0;
    std::vector<std::function<void()>> work;

    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (!m_seen && e->type() == QEvent::Paint && watched->isWidgetType()) {
            const QWidget* w = static_cast<QWidget*>(watched)->window();
            if (w && w->isVisible()) {
                m_seen = true;
                QTimer::singleShot(0, this, [this] {
                    paintedNs = RealtimeNs();
                    QTimer::singleShot(0, this, [this] { Run(); });
                });
            }
        }
        return QObject::eventFilter(watched, e);
    }

private:
    void Run()
    {
        g_painted = true;
        QCoreApplication::instance()->removeEventFilter(this);
        // The report first: it tells what the first paint took, not what
        // the work put off until then takes.
        for (auto& fn : report)
            fn(paintedNs);
        for (auto& fn : work)
            fn();
        deleteLater();
    }

    bool m_seen = false;
};

QPointer<FirstPaintWatch>& Watch()
{
    static QPointer<FirstPaintWatch> watch;
    return watch;
}

FirstPaintWatch* TheWatch()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return nullptr;
    if (!Watch()) {
        Watch() = new FirstPaintWatch(app);
        app->installEventFilter(Watch());
    }
    return Watch();
}

}  // namespace

void AfterFirstPaint(std::function<void()> fn)
{
    if (g_painted) {
        // Painted already: soon, from the event loop, as it would have run.
        if (QCoreApplication::instance())
            QTimer::singleShot(0, QCoreApplication::instance(), std::move(fn));
        return;
    }
    if (FirstPaintWatch* watch = TheWatch())
        watch->work.push_back(std::move(fn));
}

void ReportFirstPaintWhenAsked()
{
    const char* mode = std::getenv("CHRONOVISTA_REPORT_FIRST_PAINT");
    if (!mode)
        return;
    // "exit" ends the process right after the report, so that a profiler
    // sees start-up alone; "stop" stops it there until it is continued, so
    // that its memory can be read from outside as it stands at the report.
    const bool exitAfter = std::strcmp(mode, "exit") == 0;
    const bool stopAfter = std::strcmp(mode, "stop") == 0;
    if (FirstPaintWatch* watch = TheWatch())
        watch->report.push_back([exitAfter, stopAfter](long long paintedNs) {
            std::fprintf(stderr, "first-paint %lld rss-kib %ld\n", paintedNs, ResidentKib());
            std::fflush(stderr);
            if (exitAfter)
                std::_Exit(0);
            if (stopAfter)
                std::raise(SIGSTOP);
        });
}

}  // namespace plat
