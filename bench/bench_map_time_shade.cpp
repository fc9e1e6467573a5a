// A full time-shade draw against the memory limit: a blend of two pictures
// into a third of the same size and format, in a loop the compiler
// vectorises. Target: a draw within 2.0 times that blend at 1080 x 540 and
// 1920 x 960, both alone and inside the program's full paint of the map,
// where the other layers have the caches between two draws; each run prints
// the ratios beside the figures. The parts of a draw (the twenty curves, the
// blend of the bands) are timed too.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QImage>

#include "bench/program_map.h"

#include "mapengine/engine/MapEngine.h"
#include "mapengine/layers/TimeShadeLayer.h"
#include "mapengine/layers/TimeShadeMath.h"
#include "tests/support/WholeWorldView.h"

namespace {

// Sets the layer on the engine at a fixed instant, the sun over the Atlantic
// in northern summer, and draws once: the first draw rescales the pictures
// (and places a projected view's pixels), the measured ones reuse them.
void FirstDraw(CTimeShadeLayer& layer, CMapEngine& engine, QImage& image)
{
    layer.m_pMapEngine = &engine;
    CTimePoint t;
    SYSTEMTIME st;
    st.wYear = 2026;
    st.wMonth = 6;
    st.wDay = 21;
    st.wHour = 15;
    t.SetFromSystemTime(st);
    layer.SetTime(&t);
    layer.Draw(nullptr, nullptr, reinterpret_cast<uint32_t*>(image.bits()));
}

struct World {
    CMapEngine engine;
    CTimeShadeLayer layer;
    QImage image;
    World(int w, int h) : image(w, h, QImage::Format_RGB32)
    {
        testsupport::ShowWholeWorld(engine, w, h);
        FirstDraw(layer, engine, image);
    }
};

void BM_TimeShadeDraw(benchmark::State& state)
{
    World world(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    CTimePoint when = world.layer.m_FixedTime;
    for (auto _ : state) {
        // A minute later each time, as the program's map updates go.
        when.m_nTime += 60LL * 10000000;
        world.layer.SetTime(&when);
        world.layer.Draw(nullptr, nullptr, reinterpret_cast<uint32_t*>(world.image.bits()));
        benchmark::ClobberMemory();
    }
}

// The memory limit of a draw: every output byte from two input bytes.
// optimize("O3") lets GCC vectorise it as it would at -O3 (clang, which has
// no such attribute, vectorises it at -O2 already); the alpha byte stays
// 0xFF (255 * 121 + 255 * 135 = 255 * 256).
#if defined(__clang__)
#define BLEND_VECTORISED
#else
#define BLEND_VECTORISED __attribute__((optimize("O3")))
#endif
BLEND_VECTORISED void BlendPictures(const uint8_t* __restrict a, const uint8_t* __restrict b,
                                   uint8_t* __restrict out, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        out[i] = static_cast<uint8_t>((a[i] * 121u + b[i] * 135u) >> 8);
}

void BM_VectorisedBlend(benchmark::State& state)
{
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    QImage a(w, h, QImage::Format_RGB32), b(w, h, QImage::Format_RGB32), out(w, h, QImage::Format_RGB32);
    a.fill(0xFF204060u);
    b.fill(0xFF806040u);
    for (auto _ : state) {
        BlendPictures(a.constBits(), b.constBits(), out.bits(), static_cast<size_t>(w) * h * 4);
        benchmark::ClobberMemory();
    }
}

void BM_TimeShadeCurves(benchmark::State& state)
{
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    World world(w, h);
    const GeoArrayToClientFn toClient = [&world](const double* pairs, POINT* out, int n) {
        world.engine.GeoArrayToClient(pairs, out, n);
    };
    ShadeCurve curves[kShadeCurveCount];
    for (auto _ : state) {
        ComputeShadeCurves(curves, h, w, 23.4, -45.0, toClient, true);
        benchmark::DoNotOptimize(curves[0].data());
    }
}

void BM_TimeShadeBlendOnly(benchmark::State& state)
{
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    World world(w, h);
    const GeoArrayToClientFn toClient = [&world](const double* pairs, POINT* out, int n) {
        world.engine.GeoArrayToClient(pairs, out, n);
    };
    ShadeCurve curves[kShadeCurveCount];
    ComputeShadeCurves(curves, h, w, 23.4, -45.0, toClient, true);
    QImage day(w, h, QImage::Format_RGB32), night(w, h, QImage::Format_RGB32);
    day.fill(0xFF3070A0u);
    night.fill(0xFF050510u);
    auto rows = [](QImage& img) {
        return BottomUpRows{img.bits() + static_cast<ptrdiff_t>(img.height() - 1) * img.bytesPerLine(),
                            -static_cast<ptrdiff_t>(img.bytesPerLine())};
    };
    for (auto _ : state) {
        BlendTimeShade(rows(world.image), rows(day), rows(night), w, h, curves);
        benchmark::ClobberMemory();
    }
}

// Under a projection: a repaint of the view (the sun moved, the places
// kept), and a draw after the view moved (each pixel placed again: through
// the inverse for Robinson and the globe, from the forward grid for Boggs).
const char* const kProjections[] = {"+proj=robin", "+proj=ortho +lat_0=30 +lon_0=10", "+proj=boggs"};

struct ProjectedWorld {
    CMapEngine engine;
    CTimeShadeLayer layer;
    QImage image;
    ProjectedWorld(int which, int w, int h) : image(w, h, QImage::Format_RGB32)
    {
        testsupport::AimAtWholeWorld(engine, kProjections[which]);
        if (which == 1)
            engine.m_Extent = CGeoRect(-60, 80, 80, -20);
        engine.m_rcDraw = RECT{0, 0, w, h};
        engine.SetClientRect(RECT{0, 0, w, h});
        engine.RecalcScale();
        FirstDraw(layer, engine, image);
    }
};

void BM_TimeShadeProjectedRepaint(benchmark::State& state)
{
    ProjectedWorld world(static_cast<int>(state.range(0)), 1080, 540);
    for (auto _ : state) {
        world.layer.m_dDayOffset += 0.001;
        world.layer.Draw(nullptr, nullptr, reinterpret_cast<uint32_t*>(world.image.bits()));
        benchmark::ClobberMemory();
    }
    state.SetLabel(kProjections[state.range(0)]);
}

void BM_TimeShadeProjectedViewChange(benchmark::State& state)
{
    ProjectedWorld world(static_cast<int>(state.range(0)), 1080, 540);
    double nudge = 1e-3;  // projected metres, far below a pixel
    for (auto _ : state) {
        // A view moved by a hair: every pixel is placed again.
        world.engine.m_dProjOriginX += nudge;
        nudge = -nudge;
        world.layer.Draw(nullptr, nullptr, reinterpret_cast<uint32_t*>(world.image.bits()));
        benchmark::ClobberMemory();
    }
    state.SetLabel(kProjections[state.range(0)]);
}

}  // namespace

// The shade's own part of the program's full paint, timed round its draw.
class TimedShadeLayer : public CTimeShadeLayer {
public:
    void Draw(CDC* pDC, const DirtyRectList* dirtyRects, uint32_t* pBits) override
    {
        const auto start = std::chrono::steady_clock::now();
        CTimeShadeLayer::Draw(pDC, dirtyRects, pBits);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++draws;
    }
    double seconds = 0.0;
    int draws = 0;
};

void BM_TimeShadeInFullDraw(benchmark::State& state)
{
    auto layer = std::make_unique<TimedShadeLayer>();
    TimedShadeLayer* timed = layer.get();
    bench::ProgramMap map(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), std::move(layer));
    CTimePoint when = bench::Solstice();
    map.PaintAt(when);  // rescales the pictures, as the first paint does
    int draws = 0;
    for (auto _ : state) {
        when.m_nTime += 60LL * 10000000;
        timed->seconds = 0.0;
        draws -= timed->draws;
        map.PaintAt(when);
        draws += timed->draws;
        state.SetIterationTime(timed->seconds);
    }
    // One draw of the pictures a paint, or the figure is not the shade's.
    if (!timed->IsLoaded() || draws != static_cast<int>(state.iterations()))
        state.SkipWithError("the time shade did not draw once a paint");
}

BENCHMARK(BM_TimeShadeProjectedRepaint)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TimeShadeProjectedViewChange)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TimeShadeDraw)->Args({1080, 540})->Args({1920, 960})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VectorisedBlend)->Args({1080, 540})->Args({1920, 960})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TimeShadeCurves)->Args({1080, 540})->Args({1920, 960})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TimeShadeBlendOnly)->Args({1080, 540})->Args({1920, 960})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TimeShadeInFullDraw)->Args({1080, 540})->Args({1920, 960})->UseManualTime()->Unit(benchmark::kMillisecond);

namespace {

// Keeps the real time per iteration of the draws and the blend runs, so
// that the ratios come from the same run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median")
                continue;
            m_times[run.run_name.function_name][run.run_name.args] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const auto& blend = m_times["BM_VectorisedBlend"];
        const std::pair<const char*, const char*> draws[] = {{"BM_TimeShadeDraw", "alone"},
                                                             {"BM_TimeShadeInFullDraw", "inside a full draw"}};
        for (const auto& [name, where] : draws) {
            for (const auto& [size, shade] : m_times[name]) {
                const auto it = blend.find(size);
                if (it != blend.end() && it->second > 0)
                    std::printf("time shade %s, %s: %.2f times the vectorised blend (target: at most 2.00)\n",
                                size.c_str(), where, shade / it->second);
            }
        }
    }

private:
    std::map<std::string, std::map<std::string, double>> m_times;
};

}  // namespace

int main(int argc, char** argv)
{
    bench::App();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    return 0;
}
