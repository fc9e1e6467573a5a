// A projected map sends every outline and site through one projection run;
// 10,000 points through Robinson should take well under 5 ms. A client point
// read back as a place runs the inverse and the forward projection in turn
// (the pointer's every move): the pair should take well under 10 us.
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

void BM_RobinsonInverseThenForward(benchmark::State& state)
{
    CProjectionLib lib;
    lib.SetKey(5000);
    double in[2] = {1000000.0, 2000000.0};
    double geo[2];
    double back[2];
    if (!lib.Run("-I +proj=robin", in, geo, 1) || !lib.Run("+proj=robin", geo, back, 1)) {
        state.SkipWithError("projection set-up failed");
        return;
    }
    for (auto _ : state) {
        lib.Run("-I +proj=robin", in, geo, 1);
        lib.Run("+proj=robin", geo, back, 1);
        benchmark::DoNotOptimize(back);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RobinsonInverseThenForward)->Unit(benchmark::kMicrosecond);

}  // namespace
