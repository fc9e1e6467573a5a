// The graticule and scale layer over the whole world with its scales shown,
// on a map of 1080 x 540 inside the Raised frame: a full draw at the
// automatic spacing should stay under 2 ms, and at the finest spacing a
// user can set (one second, drawn at the finest multiple that one pass
// allows) under 20 ms.
#include <cstdlib>

#include <QApplication>
#include <QImage>

#include <benchmark/benchmark.h>

#include "mapengine/engine/MapEngine.h"
#include "mapengine/layers/MapScaleLayer.h"
#include "bench/program_map.h"
#include "platform/ui/gdi/dc.h"
#include "tests/support/WholeWorldView.h"

namespace {

using bench::App;

void DrawWorld(benchmark::State& state, DWORD flags, double spacing)
{
    App();
    CMapEngine engine;
    testsupport::AimAtWholeWorld(engine, "", MEF_BORDER, MEF_KEEPASPECT);
    CMapScaleLayer layer;
    layer.m_pMapEngine = &engine;
    layer.m_dwFlags = flags;
    layer.m_dSpacing = spacing;
    layer.CreateFonts();
    const int border = 25;  // the Raised frame's
    const int w = 1080 + 2 * border, h = 540 + 2 * border;
    engine.SetClientRect(RECT{0, 0, w, h});
    layer.LayOutBorder();
    engine.RecalcScale();
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(0xFFFFFFFFu);
    CDC dc(&image);
    for (auto _ : state) {
        layer.Draw(&dc, nullptr, nullptr);
        benchmark::ClobberMemory();
    }
}

void BM_GraticuleWithScales(benchmark::State& state)
{
    DrawWorld(state, MSF_GRID | MSF_HEMISPHERE | MSF_AUTOSPACING, 15.0);
}
BENCHMARK(BM_GraticuleWithScales)->Unit(benchmark::kMillisecond);

void BM_GraticuleAtTheFinestSpacing(benchmark::State& state)
{
    DrawWorld(state, MSF_GRID | MSF_HEMISPHERE, 1.0 / 3600);
}
BENCHMARK(BM_GraticuleAtTheFinestSpacing)->Unit(benchmark::kMillisecond);

}  // namespace
