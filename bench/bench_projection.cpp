// A projected map sends every outline and site through one projection run;
// 10,000 points through Robinson should take well under 5 ms.
#include <benchmark/benchmark.h>

#include <vector>

#include "mapengine/ProjectionLib.h"

namespace {

void BM_RobinsonForward10k(benchmark::State& state)
{
    constexpr int kCount = 10000;
    std::vector<double> in(2 * kCount), out(2 * kCount);
    for (int i = 0; i < kCount; ++i) {
        in[2 * i] = -180.0 + 360.0 * (i % 100) / 99.0;
        in[2 * i + 1] = -90.0 + 180.0 * (i / 100) / 99.0;
    }
    CProjectionLib lib;
    lib.SetKey(5000);
    if (!lib.Run("+proj=robin", in.data(), out.data(), kCount)) {
        state.SkipWithError("projection set-up failed");
        return;
    }
    for (auto _ : state) {
        lib.Run("+proj=robin", in.data(), out.data(), kCount);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_RobinsonForward10k)->Unit(benchmark::kMillisecond);

}  // namespace
