// A thematic map draws all its graphic objects at every full repaint. Two
// cases differ: the first drawing of a new scene (after any pan, zoom or
// resize nothing kept from the last drawing holds) and the repaint of an
// unchanged view (everything kept holds). Each is timed apart, at 100,
// 1,000 and 10,000 regions of 50 vertices with a curved text for every
// five regions, with helpers when processors are idle and without any
// (the ...Serial benchmarks); bench/side_by_side.sh sets the 1,000 of
// each beside Qt's own drawing of the same regions. The repaint is the window's own: the whole
// map painted again in the program's window, over the time shade and
// under the sites, the objects' layer timed inside it (and, in
// BM_RepaintUnderTheCities, under the clocks' site layer, which lays out
// its labels anew at each paint as the program's does); BM_RepaintGrowth
// takes its growth from 100 to 1,000 regions after the caches lost the
// map, BM_RepaintBackToBack back to back in rounds of both sizes, and
// BM_FirstDrawGrowthSerial the first drawing's without helpers from 100 to
// 10,000 regions in rounds of both sizes.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <numeric>
#include <vector>

#include <QImage>

#include <benchmark/benchmark.h>

#include "bench/program_map.h"
#include "mapengine/engine/MapEngine.h"
#include "mapengine/layers/ObjectPainter.h"
#include "mapengine/layers/ThematicLayer.h"
#include "mapengine/objects/BezierText.h"
#include "mapengine/objects/RegionObject.h"
#include "platform/base/processor.h"
#include "platform/ui/gdi/dc.h"
#include "tests/support/RegionFixtures.h"
#include "tests/support/WholeWorldView.h"

namespace {

constexpr int kWidth = 1080;
constexpr int kHeight = 540;

// The whole world, panned east by the given pixels.
void Prepare(CMapEngine& engine, int panPixels = 0)
{
    testsupport::AimAtWholeWorld(engine, "", 0, MEF_BORDER);
    const double shift = -panPixels * 360.0 / kWidth;
    engine.m_Extent.Set(-180 + shift, 90, 180 + shift, -90);
    engine.m_rcDraw = RECT{0, 0, kWidth, kHeight};
    engine.SetClientRect(RECT{0, 0, kWidth, kHeight});
    engine.RecalcScale();
}

// Repeatable scatter over the map.
struct Scatter {
    uint32_t state = 12345;
    double Next(double lo, double hi)
    {
        state = state * 1664525u + 1013904223u;
        return lo + (hi - lo) * (state >> 8) / 16777216.0;
    }
};

// Regions shaped like small countries: a wobbly ring of vertices, every
// other one starting a curve, in shades of the default fill.
void AddRegions(CMapEngine& engine, int count, int vertices)
{
    Scatter s;
    for (int n = 0; n < count; ++n) {
        const COLORREF fill = RGB(200, 200, static_cast<int>(s.Next(40, 240)));
        const double cx = s.Next(-170, 170);
        const double cy = s.Next(-80, 80);
        const double radius = s.Next(2, 6);
        testsupport::AddWobblyRegion(engine, fill, cx, cy, vertices,
                                     [&s, radius](double) { return radius * s.Next(0.7, 1.0); });
    }
}

// Curved names such as rivers carry: a gentle S of four control points over
// 12 to 24 degrees, fitted to it by Auto Hide at its own size.
void AddCurvedTexts(CMapEngine& engine, int count)
{
    static const char* const names[] = {"Mississippi", "Amazon", "Rhine", "Danube", "Yangtze River",
                                        "Orinoco", "Zambezi", "Mekong", "Volga", "Murray"};
    Scatter s;
    for (int n = 0; n < count; ++n) {
        auto object = GraphicObjectPtr(new CBezierText);
        auto* text = static_cast<CBezierText*>(engine.InsertObject(engine.GetObjectCount(), std::move(object)));
        text->m_pMapEngine = &engine;
        text->m_strText = names[n % 10];
        const double lon = s.Next(-170, 150);
        const double lat = s.Next(-70, 70);
        const double span = s.Next(12, 24);
        const double bend = s.Next(-4, 4);
        const double points[4][2] = {
            {lon, lat}, {lon + span / 3, lat + bend}, {lon + 2 * span / 3, lat - bend}, {lon + span, lat}};
        for (int i = 0; i < 4; ++i) {
            text->m_GeoPoints[i][0] = points[i][0];
            text->m_GeoPoints[i][1] = points[i][1];
        }
        text->m_nPoints = 4;
        text->m_dwFlags |= GOF_COMPLETE | GOF_SHOWN;  // as its placing leaves it
    }
}

// Every object kind the drawing target names: regions, and a curved text
// for every five of them.
void BuildScene(CMapEngine& engine, int regions)
{
    AddRegions(engine, regions, 50);
    AddCurvedTexts(engine, regions / 5);
}

// The scene of a benchmark on its map, drawn once already: the process is
// warm, its fonts loaded.
struct ObjectScene {
    CMapEngine engine;
    QImage map{kWidth, kHeight, QImage::Format_RGB32};

    explicit ObjectScene(int regions)
    {
        Prepare(engine);
        BuildScene(engine, regions);
        map.fill(0xFF3060A0u);
        QImage surface = map.copy();
        CDC dc(&surface);
        Draw(dc);
    }
    // Apart, so that a profile can take the timed drawings alone
    // (valgrind --toggle-collect='*TimedBody*').
    __attribute__((noinline)) void TimedBody(CDC& dc) { Draw(dc); }
    void Draw(CDC& dc) { DrawObjectsOnce(&dc, engine, nullptr, [](const CGraphicObject&) { return true; }); }
    // One timed drawing on a fresh copy of the map, after what comes first
    // untimed.
    template <class First>
    void TimedDraw(benchmark::State& state, First&& first)
    {
        state.PauseTiming();
        first();
        QImage surface = map.copy();
        CDC dc(&surface);
        state.ResumeTiming();
        TimedBody(dc);
        benchmark::DoNotOptimize(surface.constBits());
    }
    void Report(benchmark::State& state) const
    {
        state.SetItemsProcessed(state.iterations() * engine.GetObjectCount());
        int shown = 0;
        for (int i = 0; i < engine.GetObjectCount(); ++i)
            shown += (engine.GetObject(i)->m_dwFlags & GOF_SHOWN) != 0;
        state.counters["shown"] = shown;
    }
};

// Each timed drawing follows a pan by a few pixels to a view not drawn
// just before, so that nothing kept from the last drawing holds.
void BM_FirstDrawThematicObjects(benchmark::State& state)
{
    ObjectScene scene(static_cast<int>(state.range(0)));
    // Pans of 1 to 15 pixels east and back: never the view drawn last.
    int pan = 0;
    for (auto _ : state)
        scene.TimedDraw(state, [&] {
            pan = (pan + 1) % 16;
            Prepare(scene.engine, pan);
        });
    scene.Report(state);
}
BENCHMARK(BM_FirstDrawThematicObjects)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The same with no helper, as a machine busy with other work draws it
// (helpers start only on processors nobody else runs on), whatever the
// load while it is measured.
void BM_FirstDrawThematicObjectsSerial(benchmark::State& state)
{
    plat::CountNoProcessorsIdle(true);
    BM_FirstDrawThematicObjects(state);
    plat::CountNoProcessorsIdle(false);
}
BENCHMARK(BM_FirstDrawThematicObjectsSerial)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The processor time of the whole process, helpers included: on a machine
// busy with other work, the time a repaint waits for a processor is not
// the repaint's own, and it would drown the growth being measured.
double ProcessSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// The objects' own part of the window's paint, timed round their layer's
// draw. (Their counters are those of the first drawing: a run that writes
// its figures to a file wants the same in every benchmark.)
class TimedThematicLayer : public CThematicMapLayer {
public:
    void Draw(CDC* pDC, const DirtyRectList* dirtyRects, uint32_t* pBits) override
    {
        const double start = ProcessSeconds();
        CThematicMapLayer::Draw(pDC, dirtyRects, pBits);
        seconds += ProcessSeconds() - start;
        ++draws;
    }
    double seconds = 0.0;
    int draws = 0;
};

// The scene as the user's Design View layer of the program's map holds it,
// painted once already. With cities, the clocks' sites are drawn over it by
// the site layer, as in the program, which lays out their labels anew at
// every paint the map's refresh asks for (the minute's).
struct WindowScene {
    bench::ProgramMap map;
    TimedThematicLayer* layer = nullptr;
    CTimePoint when = bench::Solstice();
    int objects = 0;

    explicit WindowScene(int regions, bool cities = false)
        : map(kWidth, kHeight, std::make_unique<CTimeShadeLayer>(), cities)
    {
        auto theme = std::make_unique<TimedThematicLayer>();
        layer = theme.get();
        theme->m_pMapEngine = &map.engine;
        theme->Attach("Theme");
        // Over the shade, under the sites.
        map.engine.InsertLayer(1, std::move(theme));
        const int sites = map.engine.GetObjectCount();
        BuildScene(map.engine, regions);
        for (int i = sites; i < map.engine.GetObjectCount(); ++i)
            map.engine.GetObject(i)->m_dwFlags |= GOF_USER;
        objects = map.engine.GetObjectCount() - sites;
        map.PaintAt(when);
        paints = 0;
        layer->draws = 0;
    }

    // The same view painted again, at the same instant: all the objects'
    // layer kept from the paint before holds, and the map beneath is drawn
    // anew. The processor time of the objects' layer. Apart, so that a
    // profile can take the repaints alone, without the scene's first
    // drawing (valgrind --toggle-collect='*WindowScene::Repaint*').
    __attribute__((noinline)) double Repaint()
    {
        layer->seconds = 0.0;
        map.PaintAt(when);
        ++paints;
        return layer->seconds;
    }

    // One drawing of the objects a paint, over a shaded map, or the figure
    // is not the window's.
    bool Check(benchmark::State& state) const
    {
        if (layer->draws != paints)
            state.SkipWithError("the objects' layer did not draw once a paint");
        else if (!map.shade->IsLoaded())
            state.SkipWithError("the time shade did not draw beneath the objects");
        else
            return true;
        return false;
    }

    int Shown() const
    {
        int shown = 0;
        for (int i = 0; i < map.engine.GetObjectCount(); ++i) {
            const DWORD flags = map.engine.GetObject(i)->m_dwFlags;
            shown += (flags & GOF_USER) && (flags & GOF_SHOWN);
        }
        return shown;
    }

    int paints = 0;
};

void BM_RepaintThematicObjects(benchmark::State& state)
{
    WindowScene scene(static_cast<int>(state.range(0)));
    for (auto _ : state)
        state.SetIterationTime(scene.Repaint());
    scene.Check(state);
    state.SetItemsProcessed(state.iterations() * scene.objects);
    state.counters["shown"] = scene.Shown();
}
BENCHMARK(BM_RepaintThematicObjects)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The same under the cities' labels, laid out anew at each paint: what the
// site layer does to its own objects is no change of the user's.
void BM_RepaintUnderTheCities(benchmark::State& state)
{
    WindowScene scene(static_cast<int>(state.range(0)), true);
    for (auto _ : state)
        state.SetIterationTime(scene.Repaint());
    scene.Check(state);
    state.SetItemsProcessed(state.iterations() * scene.objects);
    state.counters["shown"] = scene.Shown();
}
BENCHMARK(BM_RepaintUnderTheCities)->Arg(100)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond);

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0.0 : (n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2);
}

// Growths taken in rounds of two sizes in turn: each round's is of the
// medians of its timings of each size.
struct GrowthRounds {
    std::vector<double> growths, smalls, larges;
    void Take(const std::vector<double>& small, const std::vector<double>& large)
    {
        smalls.push_back(Median(small));
        larges.push_back(Median(large));
        growths.push_back(smalls.back() > 0 ? larges.back() / smalls.back() : 0.0);
    }
    // The median of the rounds' growths, the least and the most, and each
    // size's median ms, the larger's under its own name.
    void Label(benchmark::State& state, const char* largeName) const
    {
        if (growths.empty())
            return;
        char label[160];
        std::snprintf(label, sizeof label, "growth=%.2f least=%.2f most=%.2f ms100=%.3f %s=%.3f", Median(growths),
                      *std::min_element(growths.begin(), growths.end()),
                      *std::max_element(growths.begin(), growths.end()), 1e3 * Median(smalls), largeName,
                      1e3 * Median(larges));
        state.SetLabel(label);
    }
};

// A read of twice the last-level cache: what the caches keep of the map
// after the rest of the program's and the machine's work between two of
// its repaints, which come seconds apart, not back to back.
class CacheSweep {
public:
    CacheSweep()
    {
        // The kernel's figure (the processor's own may be the whole
        // host's under a virtual machine); 32 MB when there is none.
        size_t kib = 32 * 1024;
        if (FILE* f = std::fopen("/sys/devices/system/cpu/cpu0/cache/index3/size", "r")) {
            unsigned long n = 0;
            if (std::fscanf(f, "%luK", &n) == 1 && n > 0)
                kib = std::clamp<size_t>(n, 1024, 256 * 1024);
            std::fclose(f);
        }
        m_words.assign(2 * kib * 1024 / sizeof(uint64_t), 1);
    }
    void Sweep()
    {
        uint64_t sum = 0;
        for (size_t i = 0; i < m_words.size(); i += 8)  // a word a cache line
            sum += m_words[i];
        benchmark::DoNotOptimize(sum);
    }

private:
    std::vector<uint64_t> m_words;
};

// The growth from 100 to 1,000 regions of repaints as the window's come:
// each after the caches have lost the map (BM_RepaintThematicObjects
// repaints back to back, where the small scene alone stays in them), the
// two sizes in turn in one run, so that a machine busy with other work
// slows both alike. The label gives the growth of the medians and of the
// least repaints, and each size's median in ms (a label, not counters: a
// run writing its figures to a file wants the same counters in every
// benchmark).
void BM_RepaintGrowth(benchmark::State& state)
{
    WindowScene small(100);
    WindowScene large(1000);
    CacheSweep caches;
    std::vector<double> smalls, larges;
    for (auto _ : state) {
        caches.Sweep();
        smalls.push_back(small.Repaint());
        caches.Sweep();
        larges.push_back(large.Repaint());
        state.SetIterationTime(smalls.back() + larges.back());
    }
    if (!small.Check(state) || !large.Check(state) || smalls.empty())
        return;
    const double leastSmall = *std::min_element(smalls.begin(), smalls.end());
    const double leastLarge = *std::min_element(larges.begin(), larges.end());
    const double medianSmall = Median(smalls);
    const double medianLarge = Median(larges);
    char label[160];
    std::snprintf(label, sizeof label, "growth=%.2f least=%.2f ms100=%.3f ms1000=%.3f",
                  medianSmall > 0 ? medianLarge / medianSmall : 0.0, leastSmall > 0 ? leastLarge / leastSmall : 0.0,
                  1e3 * medianSmall, 1e3 * medianLarge);
    state.SetLabel(label);
    state.SetItemsProcessed(state.iterations() * (small.objects + large.objects));
}
BENCHMARK(BM_RepaintGrowth)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same growth back to back, as BM_RepaintThematicObjects takes it (each
// scene painted again and again, so that a small one stays in the caches),
// in rounds that take both sizes in turn within a few milliseconds, so that
// a machine whose load swings slows both alike: each round's growth is of
// the medians of its repaints of each size. The label gives the median of
// the rounds' growths, the least and the most, and each size's median ms.
void BM_RepaintBackToBack(benchmark::State& state)
{
    constexpr int kRepaints = 15;  // of each size a round; the first few warm it
    WindowScene small(100);
    WindowScene large(1000);
    GrowthRounds rounds;
    for (auto _ : state) {
        std::vector<double> s, l;
        for (int i = 0; i < kRepaints; ++i)
            s.push_back(small.Repaint());
        for (int i = 0; i < kRepaints; ++i)
            l.push_back(large.Repaint());
        rounds.Take(s, l);
        state.SetIterationTime(rounds.smalls.back() + rounds.larges.back());
    }
    if (!small.Check(state) || !large.Check(state))
        return;
    rounds.Label(state, "ms1000");
    state.SetItemsProcessed(state.iterations() * kRepaints * (small.objects + large.objects));
}
BENCHMARK(BM_RepaintBackToBack)->UseManualTime()->Unit(benchmark::kMillisecond);

// The growth of the first drawing without helpers from 100 to 10,000
// regions (BM_FirstDrawThematicObjectsSerial's sizes apart) in rounds that
// draw both sizes in turn within a fraction of a second, so that a machine
// whose load swings slows both alike: each round's growth is of the
// medians of its drawings of each size, each drawn as there, after a pan
// and on a fresh copy of the map. The label gives the median of the
// rounds' growths, the least and the most, and each size's median ms.
void BM_FirstDrawGrowthSerial(benchmark::State& state)
{
    constexpr int kSmallDraws = 15;  // of each size a round
    constexpr int kLargeDraws = 3;
    plat::CountNoProcessorsIdle(true);
    struct Sized {
        ObjectScene scene;
        int pan = 0;
        explicit Sized(int regions) : scene(regions) {}
        double Draw()
        {
            pan = (pan + 1) % 16;
            Prepare(scene.engine, pan);
            QImage surface = scene.map.copy();
            CDC dc(&surface);
            const auto start = std::chrono::steady_clock::now();
            scene.TimedBody(dc);
            const auto end = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(surface.constBits());
            return std::chrono::duration<double>(end - start).count();
        }
    };
    Sized small(100);
    Sized large(10000);
    GrowthRounds rounds;
    for (auto _ : state) {
        std::vector<double> s, l;
        for (int i = 0; i < kSmallDraws; ++i)
            s.push_back(small.Draw());
        for (int i = 0; i < kLargeDraws; ++i)
            l.push_back(large.Draw());
        rounds.Take(s, l);
        state.SetIterationTime(std::accumulate(s.begin(), s.end(), 0.0) + std::accumulate(l.begin(), l.end(), 0.0));
    }
    plat::CountNoProcessorsIdle(false);
    rounds.Label(state, "ms10000");
    state.SetItemsProcessed(state.iterations() *
                            (kSmallDraws * small.scene.engine.GetObjectCount() +
                             kLargeDraws * large.scene.engine.GetObjectCount()));
}
BENCHMARK(BM_FirstDrawGrowthSerial)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    bench::App();  // a widget application: the repaint is a window's
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
