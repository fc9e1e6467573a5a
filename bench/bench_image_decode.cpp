// Decoding the shipped 1080 x 540 day image from memory, as the map does
// whenever it loads its world picture.
#include <benchmark/benchmark.h>

#include "platform/base/image/image.h"
#include "platform/base/resources.h"

static void BM_DecodeDayImage(benchmark::State& state)
{
    const plat::ResourceSpan day = plat::FindResource(100, 209);
    if (day.empty()) {
        state.SkipWithError("the day image is not compiled in");
        return;
    }
    for (auto _ : state) {
        plat::DecodedImage image = plat::DecodeImage(day.data, day.size);
        benchmark::DoNotOptimize(image.pixels.data());
    }
    state.SetLabel("1080 x 540 JPEG");
}
BENCHMARK(BM_DecodeDayImage)->Unit(benchmark::kMillisecond);
