// The engine converts whole outlines and grids at once, and repaints the
// whole map after every view change: GeoArrayToClient of 10,000 points
// should stay under 50 us, a full paint at 1080 x 540 under 3 ms. The
// program's own full paint (time shade, graticule, the twelve clock sites)
// is timed at the size of its window and at 1080 x 540; at the larger size
// much of it is the kernel handing out fresh pages for the render image
// and the mask.
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/program_map.h"

namespace {

using bench::App;

// Set up as both map windows set theirs up.
void Prepare(CMapEngine& engine, int w, int h) { bench::PrepareWorld(engine, w, h); }

void BM_GeoArrayToClientLinear(benchmark::State& state)
{
    CMapEngine engine;
    Prepare(engine, 1080, 540);
    const int n = 10000;
    std::vector<double> pairs(2 * n);
    for (int i = 0; i < n; ++i) {
        pairs[2 * i] = -180.0 + 360.0 * i / n;
        pairs[2 * i + 1] = 90.0 - 180.0 * ((i * 7919) % n) / n;
    }
    std::vector<POINT> out(n);
    for (auto _ : state) {
        engine.GeoArrayToClient(pairs.data(), out.data(), n);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_GeoArrayToClientLinear)->Unit(benchmark::kMicrosecond);

void BM_FullPaintDefaultLayers(benchmark::State& state)
{
    App();
    CWnd owner;
    owner.resize(1080, 540);
    CMapEngine engine;
    Prepare(engine, 1080, 540);
    engine.m_bViewPreset = TRUE;
    engine.Create(RECT{0, 0, 1080, 540}, &owner, 5000, 0x30, WS_CHILD | WS_VISIBLE);
    auto* wnd = static_cast<CMapEngineWnd*>(engine.GetWindow());
    engine.OnTimerWindow(kMapEngineTimerId);
    for (auto _ : state) {
        wnd->InvalidateRect(nullptr);
        wnd->UpdateWindow();
    }
}
BENCHMARK(BM_FullPaintDefaultLayers)->Unit(benchmark::kMillisecond);

// The program's map (bench/program_map.h). Each paint shows a later minute,
// as the program's map updates do, so nothing computed for one paint serves
// the next.
void BM_FullPaintAsTheProgramPaints(benchmark::State& state)
{
    bench::ProgramMap map(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                          std::make_unique<CTimeShadeLayer>());
    CTimePoint when = bench::Solstice();
    for (auto _ : state) {
        when.m_nTime += 60LL * 10000000;
        map.PaintAt(when);
    }
}
BENCHMARK(BM_FullPaintAsTheProgramPaints)->Args({722, 361})->Args({1080, 540})->Unit(benchmark::kMillisecond);

}  // namespace
