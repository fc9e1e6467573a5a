// Zone state and calendar conversions run for every clock once a second and
// for every point of the annual charts; each should stay under 200 ns.
#include <benchmark/benchmark.h>

#include "tests/support/TimeFixtures.h"
#include "timecore/TimePoint.h"
#include "timecore/TimeZone.h"

namespace {

// Instants spread over a year so that both states and both look-back paths
// are taken.
constexpr int64_t kStart = 126200000000000000;
constexpr int64_t kStep = 7919LL * 10000000 * 137;

void BM_GetZoneState(benchmark::State& state)
{
    const CTimeZone zone = testsupport::NewYork();
    SYSTEMTIME at[64];
    for (int i = 0; i < 64; ++i)
        at[i] = CTimePoint(kStart + i * kStep).GetAsSystemTime();
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(zone.GetZoneState(at[i]));
        i = (i + 1) & 63;
    }
}
BENCHMARK(BM_GetZoneState);

void BM_FieldsToCountToFields(benchmark::State& state)
{
    SYSTEMTIME fields[64];
    for (int i = 0; i < 64; ++i)
        fields[i] = CTimePoint(kStart + i * kStep).GetAsSystemTime();
    int i = 0;
    for (auto _ : state) {
        CTimePoint t;
        t.SetFromSystemTime(fields[i]);
        benchmark::DoNotOptimize(t.GetAsSystemTime());
        i = (i + 1) & 63;
    }
}
BENCHMARK(BM_FieldsToCountToFields);

}  // namespace
