// The spatial index: building the polygon-run index of 10,000 polygons of
// 100 points each should take under 1 s, and finding the leaves of 100,000
// points under 20 ms, on a quadtree split evenly down to 4,096 cells.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "mapengine/index/PolygonData.h"
#include "mapengine/index/QuadTree.h"
#include "platform/base/files.h"

namespace {

// A private folder for the files, removed at exit.
const std::string& Folder()
{
    // The string is never destroyed, so the exit handler can still read the path through Folder().
    static const std::string* const dir = [] {
        auto* made = new std::string("/tmp/cv-bench-index-XXXXXX");
        if (!::mkdtemp(&(*made)[0]))
            std::abort();
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(Folder(), ec);
        });
        return made;
    }();
    return *dir;
}

struct Scatter {
    uint32_t state = 4711;
    double Next(double lo, double hi)
    {
        // Unsigned arithmetic wraps at 32 bits, and the fixed start value gives the same sequence
        // for every new Scatter.
        state = state * 1664525u + 1013904223u;
        // The upper 24 bits over 2^24 give a fraction from 0 to just under 1.
        return lo + (hi - lo) * (state >> 8) / 16777216.0;
    }
};

// Every cell split down to `depth` levels, stored in Tree.dat.
void BuildEvenTree(int depth)
{
    // A tree left by an earlier call is removed first, as each benchmark function builds its own
    // and may be run more than once.
    const std::string path = Folder() + "/Tree.dat";
    ::unlink(path.c_str());
    CQuadTree tree;
    tree.SetFilePath(path);
    if (!tree.Open(FALSE))
        std::abort();
    // Coarse to fine, since each pass splits the cells made by the one before. With depth 6 the
    // last pass has n = 32, and its 32 x 32 cells split in four make 4,096.
    for (int level = 1; level < depth; ++level) {
        const int n = 1 << level;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                tree.SubdivideAt(GeoPoint{-180.0 + 360.0 * (i + 0.5) / n, -90.0 + 180.0 * (j + 0.5) / n});
    }
    tree.Close();
}

// Rings of wobbly outline scattered over the world.
std::string WritePolygons(int count, int points)
{
    // The ring count, a zero, then the world's left, top, right and bottom in millionths of a
    // degree.
    std::vector<int32_t> words = {count, 0, -180000000, 90000000, 180000000, -90000000};
    Scatter s;
    for (int p = 0; p < count; ++p) {
        words.insert(words.end(), {points, p, 0, 0, 0});
        // The largest radius keeps every ring inside the world: 170 + 8 = 178 degrees of
        // longitude, 80 + 8 = 88 of latitude.
        const double cx = s.Next(-170, 170), cy = s.Next(-80, 80), r = s.Next(0.5, 8);
        for (int i = 0; i < points; ++i) {
            const double a = 2 * M_PI * i / points, rr = r * s.Next(0.7, 1.0);
            words.push_back(static_cast<int32_t>(std::lround((cx + rr * std::cos(a)) * 1e6)));
            words.push_back(static_cast<int32_t>(std::lround((cy + rr * std::sin(a)) * 1e6)));
        }
    }
    std::vector<uint8_t> bytes(words.size() * 4);
    // Low byte first, whatever the byte order of the machine.
    for (size_t i = 0; i < words.size(); ++i)
        for (int b = 0; b < 4; ++b)
            bytes[4 * i + b] = static_cast<uint8_t>(static_cast<uint32_t>(words[i]) >> (8 * b));
    const std::string path = Folder() + "/outline.sdf";
    plat::AtomicWriteFile(path, bytes);
    return path;
}

void BM_BuildPolygonRunIndex(benchmark::State& state)
{
    BuildEvenTree(6);
    const std::string data = WritePolygons(10000, 100);
    CQuadTree tree;
    tree.SetFilePath(Folder() + "/Tree.dat");
    if (!tree.Open(TRUE))
        std::abort();
    // The tree is built and opened outside the timing; opening the polygon file is timed along
    // with the indexing.
    for (auto _ : state) {
        CCIAMapLayer reader;
        if (!reader.Open(data, FALSE) || !tree.BuildPolygonIndex(reader, Folder() + "/outline.lst"))
            std::abort();
    }
    state.SetItemsProcessed(state.iterations() * 10000);
    tree.Close();
}
BENCHMARK(BM_BuildPolygonRunIndex)->Unit(benchmark::kMillisecond);

void BM_FindLeaf(benchmark::State& state)
{
    BuildEvenTree(6);
    CQuadTree tree;
    tree.SetFilePath(Folder() + "/Tree.dat");
    if (!tree.Open(TRUE))
        std::abort();
    Scatter s;
    // Drawn before the loop, so that the timing covers the lookups and not the random numbers.
    std::vector<GeoPoint> points(100000);
    for (GeoPoint& p : points)
        p = GeoPoint{s.Next(-180, 180), s.Next(-90, 90)};
    for (auto _ : state) {
        // Summing the results and handing over the total keeps the compiler from dropping the
        // lookups.
        int64_t sum = 0;
        for (const GeoPoint& p : points) {
            CGeoRect box;
            sum += tree.FindLeaf(p, &box);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(points.size()));
    tree.Close();
}
BENCHMARK(BM_FindLeaf)->Unit(benchmark::kMillisecond);

}  // namespace
