// A full time-shade draw against the memory limit: a blend of two pictures
// into a third of the same size and format, in a loop the compiler
// vectorises. Target: a full draw within 2.5 times that blend at 1080 x 540
// and 1920 x 960; each run prints the ratio beside the figures. The parts
// of a draw (the twenty curves, the blend of the bands) are timed too.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <QGuiApplication>
#include <QImage>

#include "mapengine/engine/MapEngine.h"
#include "mapengine/layers/TimeShadeLayer.h"
#include "mapengine/layers/TimeShadeMath.h"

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
        // A fixed instant: the sun over the Atlantic in northern summer.
        CTimePoint t;
        SYSTEMTIME st;
        st.wYear = 2026;
        st.wMonth = 6;
        st.wDay = 21;
        st.wHour = 15;
        t.SetFromSystemTime(st);
        layer.SetTime(&t);
        // The first draw rescales the pictures; the measured ones reuse them.
        layer.Draw(nullptr, nullptr, reinterpret_cast<uint32_t*>(image.bits()));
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
// optimize("O3") lets GCC vectorise it as it would at -O3; the alpha byte
// stays 0xFF (255 * 121 + 255 * 135 = 255 * 256).
__attribute__((optimize("O3"))) void BlendPictures(const uint8_t* __restrict a, const uint8_t* __restrict b,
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

}  // namespace

BENCHMARK(BM_TimeShadeDraw)->Args({1080, 540})->Args({1920, 960})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VectorisedBlend)->Args({1080, 540})->Args({1920, 960})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TimeShadeCurves)->Args({1080, 540})->Args({1920, 960})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TimeShadeBlendOnly)->Args({1080, 540})->Args({1920, 960})->Unit(benchmark::kMillisecond);

namespace {

// Keeps the real time per iteration of the draw and the blend runs, so
// that the ratio comes from the same run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median")
                continue;
            const std::string name = run.run_name.function_name;
            if (name != "BM_TimeShadeDraw" && name != "BM_VectorisedBlend")
                continue;
            const std::string size = run.run_name.args;
            (name == "BM_TimeShadeDraw" ? m_shade : m_blend)[size] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (const auto& [size, shade] : m_shade) {
            const auto it = m_blend.find(size);
            if (it != m_blend.end() && it->second > 0)
                std::printf("time shade %s: %.2f times the vectorised blend (target: at most 2.50)\n",
                            size.c_str(), shade / it->second);
        }
    }

private:
    std::map<std::string, double> m_shade, m_blend;
};

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    return 0;
}
