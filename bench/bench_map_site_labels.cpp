// The site layer laying out its labels anew: 100, 1,000 and 10,000 sites
// scattered over the world at 1080 x 540 and at 3840 x 1920, where most
// labels find room (BM_LayOutSiteLabels, the whole layout as a paint makes
// it: anchors, mask, placement, drawing), and the placement alone on the
// same sites (BM_PlaceSiteLabels). The placement should grow about as the
// count does: 10,000 sites at 3840 x 1920 about ten times 1,000, under
// 150 ms (it took 330 ms, and 14 ms for 1,000, while each place was tried
// against every label placed).
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <QImage>

#include <benchmark/benchmark.h>

#include "bench/program_map.h"
#include "mapengine/engine/MapEngine.h"
#include "mapengine/layers/SiteLayer.h"
#include "mapengine/objects/SiteDefinition.h"
#include "mapengine/objects/SiteObject.h"
#include "platform/ui/gdi/dc.h"
#include "tests/mapengine/SiteRig.h"

namespace {


// Repeatable scatter over the map.
struct Scatter {
    uint32_t state = 24680;
    double Next(double lo, double hi)
    {
        state = state * 1664525u + 1013904223u;
        return lo + (hi - lo) * (state >> 8) / 16777216.0;
    }
};

struct Sites {
    CMapEngine engine;
    const int width;
    const int height;
    QImage surface{width, height, QImage::Format_RGB32};
    CDC dc{&surface};
    CSiteMapLayer* layer = nullptr;

    Sites(int count, int w) : width(w), height(w / 2)
    {
        ShowLinearView(engine, kWholeWorld, width, height);
        surface.fill(0xFF0000FFu);
        layer = engine.AddSiteLayer();
        Scatter s;
        for (int i = 0; i < count; ++i) {
            SiteDefinition d;
            d.name = "City " + std::to_string(i);
            d.longitude = s.Next(-179, 179);
            d.latitude = s.Next(-80, 80);
            d.symbol = 1;
            CSiteObject* site = engine.AddSite(d);
            site->m_crLabel = RGB(255, 255, 255);
            site->m_dwFlags |= GOF_HALO | GOF_GLOW;
        }
        engine.CreateMaskBitmap();
    }
    ~Sites() { engine.DeleteMaskBitmap(); }
    void LayOut()
    {
        engine.GetMaskDC()->Image().fill(0xFF000000u);
        layer->m_dwFlags |= SLF_REBUILD;
        layer->Draw(&dc, nullptr, nullptr);
    }
};

void BM_LayOutSiteLabels(benchmark::State& state)
{
    bench::App();
    Sites sites(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state)
        sites.LayOut();
}
BENCHMARK(BM_LayOutSiteLabels)->ArgsProduct({{100, 1000, 10000}, {1080, 3840}})->Unit(benchmark::kMillisecond);

void BM_PlaceSiteLabels(benchmark::State& state)
{
    bench::App();
    Sites sites(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    sites.LayOut();
    // The requests as the layout makes them, over the mask its symbols
    // leave (the labels' own white taken out again).
    std::vector<CSiteMapLayer::LabelRequest> requests;
    const int w = sites.width;
    const int h = sites.height;
    QImage mask(w, h, QImage::Format_RGB32);
    mask.fill(0xFF000000u);
    for (int i = 0; i < sites.engine.GetObjectCount(); ++i) {
        const auto* s = dynamic_cast<const CSiteObject*>(sites.engine.GetObject(i));
        if (!s)
            continue;
        CSiteMapLayer::LabelRequest r;
        r.anchor = s->m_ptAnchor;
        r.extent = SIZE{s->m_rcLabel.right - s->m_rcLabel.left, s->m_rcLabel.bottom - s->m_rcLabel.top};
        requests.push_back(r);
        for (int y = std::max(0, r.anchor.y - 3); y < std::min(h, r.anchor.y + 3); ++y)
            for (int x = std::max(0, r.anchor.x - 3); x < std::min(w, r.anchor.x + 3); ++x)
                mask.setPixel(x, y, 0xFFFFFFFFu);
    }
    const RECT client{0, 0, w, h};
    for (auto _ : state) {
        std::vector<CSiteMapLayer::LabelRequest> placed = requests;
        CSiteMapLayer::PlaceLabels(&mask, client, placed);
        benchmark::DoNotOptimize(placed.data());
    }
}
BENCHMARK(BM_PlaceSiteLabels)->ArgsProduct({{100, 1000, 10000}, {1080, 3840}})->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    bench::App();  // the labels are measured in the program's fonts
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
