// A whole year of sun times (rise and set for the sun and the three
// twilights) for one place, as the annual chart asks for them day by day.
#include <benchmark/benchmark.h>

#include "timecore/RiseSet.h"

static void BM_SunTimesForAYear(benchmark::State& state)
{
    for (auto _ : state) {
        CTimePoint day;
        day.SetDate(2024, 1, 1);
        day.SetTime(12, 0, 0, 0);
        const CTimeInterval oneDay(1, 0, 0, 0, 0);
        DWORD flags[4];
        CRiseSetTimes times[4];
        for (int i = 0; i < 366; ++i) {
            // Berlin, at its winter offset all year.
            ComputeSunTimesAt(day, 60, 52.52, 13.40, flags, times);
            benchmark::DoNotOptimize(times);
            day += oneDay;
        }
    }
}
BENCHMARK(BM_SunTimesForAYear)->Unit(benchmark::kMillisecond);
