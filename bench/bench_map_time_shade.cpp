// A full time-shade draw against a plain blend of two pictures into a third
// of the same size: the shading should cost at most a few blends.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>

#include "mapengine/engine/MapEngine.h"
#include "mapengine/layers/TimeShadeLayer.h"

namespace {

struct World {
    CMapEngine engine;
    CTimeShadeLayer layer;
    QImage image;
    World(int w, int h) : image(w, h, QImage::Format_RGB32)
    {
        engine.SetProjection("");
        engine.m_dwFlags &= ~static_cast<DWORD>(MEF_BORDER | MEF_KEEPASPECT);
        engine.m_HomeExtent.Set(-180, 90, 180, -90);
        engine.m_Extent = engine.m_HomeExtent;
        engine.SetClientRect(RECT{0, 0, w, h});
        engine.m_rcDraw = RECT{0, 0, w, h};
        engine.RecalcScale();
        layer.m_pMapEngine = &engine;
        // The first draw rescales the pictures; the measured ones reuse them.
        layer.Draw(nullptr, nullptr, reinterpret_cast<uint32_t*>(image.bits()));
    }
};

void BM_TimeShadeDraw(benchmark::State& state)
{
    World world(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        world.layer.Draw(nullptr, nullptr, reinterpret_cast<uint32_t*>(world.image.bits()));
        benchmark::ClobberMemory();
    }
}

void BM_PlainBlend(benchmark::State& state)
{
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    QImage a(w, h, QImage::Format_RGB32), b(w, h, QImage::Format_RGB32), out(w, h, QImage::Format_RGB32);
    a.fill(0xFF204060u);
    b.fill(0xFF806040u);
    for (auto _ : state) {
        const auto* pa = reinterpret_cast<const uint8_t*>(a.constBits());
        const auto* pb = reinterpret_cast<const uint8_t*>(b.constBits());
        auto* po = reinterpret_cast<uint8_t*>(out.bits());
        const size_t n = static_cast<size_t>(w) * h * 4;
        for (size_t i = 0; i < n; ++i)
            po[i] = static_cast<uint8_t>(pa[i] * 9 / 19 + pb[i] * 10 / 19);
        benchmark::ClobberMemory();
    }
}

}  // namespace

BENCHMARK(BM_TimeShadeDraw)->Args({1080, 540})->Args({1920, 960})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainBlend)->Args({1080, 540})->Args({1920, 960})->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
