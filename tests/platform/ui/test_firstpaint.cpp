// The first-paint watch: work put off until the first window is painted,
// and the line it reports for the start-up measurements.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <unistd.h>

#include "platform/ui/firstpaint.h"

namespace {

long long NowNs()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

class TimedWindow : public QWidget {
public:
    long long paintedNs = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).fillRect(rect(), Qt::gray);
        if (!paintedNs)
            paintedNs = NowNs();
    }
};

void SpinUntil(const bool& done)
{
    QElapsedTimer t;
    t.start();
    while (!done && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

}  // namespace

// One test: the watch is once per process.
TEST(FirstPaint, WorkWaitsForThePaintAndTheReportTellsItsMoment)
{
    // The report goes to standard error: catch it in a file.
    char path[] = "/tmp/firstpaint-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    const int savedErr = dup(2);
    dup2(fd, 2);
    setenv("CHRONOVISTA_REPORT_FIRST_PAINT", "1", 1);
    plat::ReportFirstPaintWhenAsked();
    unsetenv("CHRONOVISTA_REPORT_FIRST_PAINT");

    TimedWindow window;
    long long workNs = 0;
    bool workDone = false;
    plat::AfterFirstPaint([&] {
        workNs = NowNs();
        workDone = true;
    });
    window.resize(120, 80);
    window.show();
    SpinUntil(workDone);
    std::fflush(stderr);
    dup2(savedErr, 2);
    close(savedErr);

    ASSERT_TRUE(workDone);
    EXPECT_GT(window.paintedNs, 0);
    EXPECT_GE(workNs, window.paintedNs);

    std::FILE* f = std::fopen(path, "r");
    ASSERT_NE(f, nullptr);
    long long reportedNs = 0;
    long rss = 0;
    char line[256] = {};
    bool found = false;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "first-paint %lld rss-kib %ld", &reportedNs, &rss) == 2)
            found = true;
    std::fclose(f);
    close(fd);
    std::remove(path);
    ASSERT_TRUE(found);
    // The moment reported is after the paint and no later than the work
    // that waited for it; the memory is the process's own.
    EXPECT_GE(reportedNs, window.paintedNs);
    EXPECT_LE(reportedNs, workNs);
    EXPECT_GT(rss, 0);

    // Once painted, later work runs from the event loop, not at once.
    bool later = false;
    plat::AfterFirstPaint([&] { later = true; });
    EXPECT_FALSE(later);
    SpinUntil(later);
    EXPECT_TRUE(later);
}
