// Reading a response body the way a transfer hands it over (16 KB pieces),
// up to the 16 MB cap: the buffer grows in 64 KB steps and is shrunk once,
// so the whole read should stay near the cost of copying the bytes.
#include <string>

#include <benchmark/benchmark.h>

#include "platform/base/http/response.h"

static void BM_ReadImageBody(benchmark::State& state)
{
    const size_t total = static_cast<size_t>(state.range(0));
    const std::string piece(16384, 'x');
    const std::string type = "Content-Type: image/jpeg\r\n";
    for (auto _ : state) {
        plat::HttpResponseReader reader(size_t(16) << 20);
        reader.AddHeaderLine(type.data(), type.size());
        for (size_t done = 0; done < total; done += piece.size())
            reader.AddBody(piece.data(), piece.size());
        benchmark::DoNotOptimize(reader.FinishBody());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(total));
}
BENCHMARK(BM_ReadImageBody)->Arg(64 << 10)->Arg(1 << 20)->Arg(16 << 20)->Unit(benchmark::kMillisecond);
