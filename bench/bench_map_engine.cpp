// The engine converts whole outlines and grids at once, and repaints the
// whole map after every view change: GeoArrayToClient of 10,000 points
// should stay under 50 us, a full paint at 1080 x 540 under 3 ms. The
// program's own full paint (time shade, graticule, the twelve clock sites)
// is timed at the size of its window and at 1080 x 540; at the larger size
// much of it is the kernel handing out fresh pages for the render image
// and the mask.
#include <cstdlib>
#include <vector>

#include <QApplication>

#include <benchmark/benchmark.h>

#include "mapengine/engine/MapEngine.h"
#include "mapengine/engine/MapEngineWnd.h"
#include "mapengine/layers/TimeShadeLayer.h"
#include "mapengine/objects/SiteDefinition.h"
#include "mapengine/objects/SiteObject.h"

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

// The engine as the world-clock window sets it up: the time shade below
// the graticule, and a labelled site with halo and glow for each of the
// twelve default clocks. Each paint shows a later minute, as the program's
// map updates do, so nothing computed for one paint serves the next.
void BM_FullPaintAsTheProgramPaints(benchmark::State& state)
{
    App();
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    CWnd owner;
    owner.resize(w, h);
    CMapEngine engine;
    Prepare(engine, w, h);
    engine.m_bViewPreset = TRUE;
    engine.Create(RECT{0, 0, w, h}, &owner, 5000, 0x30, WS_CHILD | WS_VISIBLE);
    auto shadeLayer = std::make_unique<CTimeShadeLayer>();
    CTimeShadeLayer* shade = shadeLayer.get();
    engine.InsertLayer(0, std::move(shadeLayer));
    struct City {
        const char* name;
        double lon, lat;
    };
    const City cities[] = {{"Seattle", -122.33, 47.61},   {"Denver", -104.99, 39.74},  {"Chicago", -87.63, 41.88},
                           {"New York", -74.01, 40.71},   {"Sao Paulo", -46.63, -23.55}, {"London", -0.13, 51.51},
                           {"Berlin", 13.40, 52.52},      {"Moscow", 37.62, 55.76},    {"Johannesburg", 28.05, -26.20},
                           {"Tokyo", 139.69, 35.69},      {"Shanghai", 121.47, 31.23}, {"Sydney", 151.21, -33.87}};
    for (const City& c : cities) {
        SiteDefinition d;
        d.name = c.name;
        d.longitude = c.lon;
        d.latitude = c.lat;
        d.symbol = 1;
        if (CSiteObject* site = engine.AddSite(d)) {
            site->m_crLabel = RGB(255, 255, 255);
            site->m_dwFlags |= GOF_HALO | GOF_GLOW;
        }
    }
    auto* wnd = static_cast<CMapEngineWnd*>(engine.GetWindow());
    engine.OnTimerWindow(kMapEngineTimerId);
    CTimePoint when;
    SYSTEMTIME st;
    st.wYear = 2026;
    st.wMonth = 6;
    st.wDay = 21;
    when.SetFromSystemTime(st);
    for (auto _ : state) {
        when.m_nTime += 60LL * 10000000;
        shade->SetTime(&when);
        engine.Refresh();
        wnd->UpdateWindow();
    }
}
BENCHMARK(BM_FullPaintAsTheProgramPaints)->Args({722, 361})->Args({1080, 540})->Unit(benchmark::kMillisecond);

}  // namespace
