// The engine converts whole outlines and grids at once, and repaints the
// whole map after every view change: GeoArrayToClient of 10,000 points
// should stay under 50 us, a full paint at 1080 x 540 under 3 ms.
#include <cstdlib>
#include <vector>

#include <QApplication>

#include <benchmark/benchmark.h>

#include "mapengine/engine/MapEngine.h"
#include "mapengine/engine/MapEngineWnd.h"

namespace {

QApplication& App()
{
    static int argc = 1;
    static char name[] = "bench_map_engine";
    static char* argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QApplication app(argc, argv);
    return app;
}

// Set up as both map windows set theirs up.
void Prepare(CMapEngine& engine, int w, int h)
{
    engine.m_dwFlags &= ~static_cast<DWORD>(MEF_BORDER);
    engine.m_dwFlags |= MEF_NODEFER;
    engine.SetProjection("");
    engine.m_HomeExtent.Set(-180, 90, 180, -90);
    engine.m_Extent = engine.m_HomeExtent;
    engine.m_rcDraw = RECT{0, 0, w, h};
    engine.RecalcScale();
}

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

}  // namespace
