// Opening the annual sunrise and sunset chart: the dialog is built, a
// year of sun times for four altitudes and a moon record per day are
// computed, and the chart with its legend is painted. It should take
// under 20 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLocale>

#include "app/clocks/Clock.h"
#include "app/moreinfo/AnnualChartDialog.h"
#include "platform/base/systime.h"
#include "platform/ui/dialogs/runmodal.h"
#include "timecore/City.h"
#include "timecore/PlaceTables.h"

namespace {

void BM_OpenAnnualChart(benchmark::State& state)
{
    // 2026-06-15 12:00:00 UTC.
    const int64_t now = plat::kCountAtUnixEpoch + 1781524800LL * plat::kCountsPerSecond;
    const plat::NowFunction previous = plat::SetNowOverride([] { return now; });

    CTimeZoneTable zones;
    zones.LoadFromResource("TZDB", 101);
    CTimeZone* london = nullptr;
    for (const auto& [id, zone] : zones.GetMap())
        if (zone->m_strName == "Europe/London")
            london = zone.get();
    CCity city;
    city.m_strName = "London";
    city.m_SiteTime.Set(CTimePoint(now), london, 51.5, -0.13);
    CClock clock;
    clock.Create(nullptr, 700, 171, 67, 0x81);
    clock.SetCity(&city);

    plat::ScopedModalRunner runner([](QDialog& d) {
        auto& chart = dynamic_cast<CAnnualChartDialog&>(d);
        chart.PaintArea()->UpdateWindow();
        return IDOK;
    });
    for (auto _ : state) {
        CAnnualChartDialog dlg;
        dlg.m_pClock = &clock;
        benchmark::DoNotOptimize(dlg.DoModal());
    }
    plat::SetNowOverride(previous);
}
BENCHMARK(BM_OpenAnnualChart)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
