// A tick of the Clocks tray runs once a second for every clock; with twelve
// clocks and only the seconds changing it should stay under 0.5 ms.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QLocale>

#include "app/clocks/ClocksTray.h"
#include "platform/base/systime.h"
#include "timecore/City.h"
#include "timecore/TimeZone.h"

namespace {

QApplication& App()
{
    static int argc = 1;
    static char name[] = "bench_app_clocks";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    return app;
}

void BM_ClocksTrayTick(benchmark::State& state)
{
    App();
    // 2026-06-15 12:00:00 UTC, one second further at every tick.
    int64_t now = plat::kCountAtUnixEpoch + 1781524800LL * plat::kCountsPerSecond;
    const plat::NowFunction previous = plat::SetNowOverride([&now] { return now; });

    std::vector<std::unique_ptr<CTimeZone>> zones;
    std::vector<std::unique_ptr<CCity>> cities;
    CClocksTray tray;
    tray.SetNewClockLook(CLOCKFACE_DEFAULT_FLAGS, 171, 67);
    tray.SetSlotWidth(90);
    tray.Create(RECT{0, 0, 12 * 90, 140}, nullptr, 1);
    for (int i = 0; i < 12; ++i) {
        zones.push_back(std::make_unique<CTimeZone>());
        zones.back()->m_nBias = (i - 6) * 60;
        cities.push_back(std::make_unique<CCity>());
        cities.back()->m_strName = "City " + std::to_string(i);
        cities.back()->m_SiteTime.Set(CTimePoint(now), zones.back().get(), 0, 0);
        tray.AddClock(cities.back().get(), nullptr, -1);
    }
    tray.UpdateMarkers(0, 1);
    tray.InvalidateRect(nullptr);
    tray.UpdateWindow();
    plat::SendMessage(&tray, WM_CLOCK_TICK, 0, 0);  // the first tick draws every caption

    for (auto _ : state) {
        now += plat::kCountsPerSecond;
        benchmark::DoNotOptimize(plat::SendMessage(&tray, WM_CLOCK_TICK, 0, 0));
    }
    plat::SetNowOverride(previous);
}
BENCHMARK(BM_ClocksTrayTick)->Unit(benchmark::kMicrosecond);

}  // namespace
