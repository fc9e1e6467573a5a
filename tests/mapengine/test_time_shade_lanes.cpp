// Each instruction set's kernel of the shading gives, lane for lane, the
// bits of its scalar reference (TimeShadeLanes.h), so which one a
// processor runs never shows in a pixel.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "mapengine/layers/TimeShadeLanes.h"
#include "mapengine/layers/TimeShadeMath.h"
#include "timecore/AstroConstants.h"

namespace {

using namespace shadelanes;

// Runs the vector kernels of the shading beside their scalar versions or beside pixels worked out
// in the test, and asks for exact equality. Kernels are compiled in by macros and run only where
// the processor supports them. Inputs come from generators with fixed seeds, so a failure can be
// repeated, and marked entries around the output reveal stray writes. The last test holds the
// scalar blend to its formula, since the blend kernels are compared with nothing else.
struct SpansKernel {
    const char* name;
    LongitudeSpansFn fn;
    bool runsHere;
};

std::vector<SpansKernel> SpansKernels()
{
    std::vector<SpansKernel> kernels;
#if defined(__SSE2__)
    // No check at run time: a build with __SSE2__ defined already requires a processor that has
    // it.
    kernels.push_back({"SSE2", LongitudeSpansSse2, true});
#endif
#if defined(TIMESHADE_AVX2)
    kernels.push_back({"AVX2", LongitudeSpansAvx2, __builtin_cpu_supports("avx2") != 0});
#endif
    return kernels;
}

// The steps of a curve over rows rows, as the curves walk them.
std::vector<std::pair<double, double>> Steps(int rows)
{
    std::vector<std::pair<double, double>> steps;
    // Half-row steps from 0 up to but not including pi. One row gives the angles 0 and pi / 2, so
    // the list has about two steps per row.
    for (int i = 0; i * M_PI / (2.0 * rows) < M_PI; ++i)
        steps.emplace_back(std::cos(i * M_PI / (2.0 * rows)), std::sin(i * M_PI / (2.0 * rows)));
    return steps;
}

TEST(TimeShadeLanes, LongitudeSpansOfEveryKernelAreTheScalarOnes)
{
    std::mt19937 random(20260621);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    int compared = 0;
    for (const SpansKernel& kernel : SpansKernels()) {
        if (!kernel.runsHere)
            continue;
        SCOPED_TRACE(kernel.name);
        // Every third round has 1 to 9 rows, so that short lists and leftovers smaller than a lane
        // group come up often; the others go up to 700.
        for (int round = 0; round < 300; ++round) {
            // Odd and even counts, small maps and large, every sun.
            const int rows = 1 + static_cast<int>(unit(random) * (round % 3 == 0 ? 9 : 700));
            const std::vector<std::pair<double, double>> steps = Steps(rows);
            // Indices of a random half of the steps, in rising order. The kernels gather their
            // input through this list, and it may be empty.
            std::vector<int> kept;
            for (int i = 0; i < static_cast<int>(steps.size()); ++i)
                if (unit(random) < 0.5)
                    kept.push_back(i);
            const double a = (0.8333333 - 0.125 * (round % kShadeCurveCount)) * DEG_TO_RAD;
            const double dec = (unit(random) * 47.0 - 23.5) * DEG_TO_RAD;
            const double subLon = unit(random) * 360.0 - 180.0;
            PixelLine columns;
            columns.count = 1 + static_cast<int>(unit(random) * 2000);
            // Columns per degree: 720 columns give 2. Every seventh round turns the sign, so that
            // columns run against the longitude.
            columns.scale = columns.count / 360.0 * (round % 7 == 0 ? -1.0 : 1.0);
            columns.origin = -180.0 + unit(random) * 0.5;
            // The margin is turned from degrees into columns, by the absolute scale so that it
            // stays positive on a reversed map.
            columns.margin = kApproximationMarginDegrees * std::fabs(columns.scale) + 2e-6;
            const size_t n = kept.size();
            std::vector<ShadeSpan> want(n + 4), got(n + 4);
            // The -7 marks entries not written. Both lists are compared in full, so a kernel that
            // writes past its count of unsure steps fails even when the count is right.
            std::vector<int> wantUnsure(n + 4, -7), gotUnsure(n + 4, -7);
            const size_t nWant = LongitudeSpansScalar(steps.data(), kept.data(), n, std::sin(a), std::cos(a),
                                                      std::sin(dec), std::cos(dec), subLon, columns, want.data(),
                                                      wantUnsure.data());
            const size_t nGot = kernel.fn(steps.data(), kept.data(), n, std::sin(a), std::cos(a), std::sin(dec),
                                          std::cos(dec), subLon, columns, got.data(), gotUnsure.data());
            ASSERT_EQ(nGot, nWant) << "round " << round;
            ASSERT_EQ(gotUnsure, wantUnsure) << "round " << round;
            // The spans of unsure steps are the caller's to work out.
            for (size_t u = 0; u < nWant; ++u)
                want[static_cast<size_t>(wantUnsure[u])] = got[static_cast<size_t>(wantUnsure[u])];
            for (size_t q = 0; q < n; ++q) {
                ASSERT_EQ(got[q].left, want[q].left) << "round " << round << " step " << q;
                ASSERT_EQ(got[q].right, want[q].right) << "round " << round << " step " << q;
            }
            compared += static_cast<int>(n - nWant);
        }
    }
    if (SpansKernels().empty())
        GTEST_SKIP() << "no lane kernels in this build";
    // Guards against an empty success: if nearly all steps were reported as unsure, the loops
    // above would compare next to nothing.
    EXPECT_GT(compared, 10000);
}

#if defined(__SSE2__)
TEST(TimeShadeLanes, BlendKernelsAreTheScalarOnes)
{
    std::mt19937 random(17);
    // 67 is 16 groups of four pixels and 3 over, so a full row also runs the code for the
    // remainder.
    const int width = 67;
    std::vector<uint32_t> day(width), night(width);
    for (int x = 0; x < width; ++x) {
        day[x] = random();
        night[x] = random();
    }
    // The extremes of every byte.
    day[0] = 0xFFFFFFFFu, night[0] = 0xFFFFFFFFu, day[1] = 0, night[1] = 0xFFFFFFFFu;
    // The ranges are a whole row, a single pixel, six pixels from an odd start, and an empty range
    // that must write nothing.
    for (int band = 0; band <= kShadeBandCount; ++band)
        for (const auto& [from, to] : {std::pair{0, width}, std::pair{3, 4}, std::pair{5, 11}, std::pair{2, 2}}) {
            SCOPED_TRACE("band " + std::to_string(band) + " from " + std::to_string(from) + " to " + std::to_string(to));
            // Both rows start with the same filler and are compared over the whole width, so a
            // write outside from to to shows up.
            std::vector<uint32_t> want(width, 0x12345678u), got(width, 0x12345678u);
            BlendBandScalar(want.data(), day.data(), night.data(), from, to, band);
            BlendBandSse2(got.data(), day.data(), night.data(), from, to, band);
            EXPECT_EQ(got, want);
        }
    std::vector<uint8_t> levels(width);
    for (int round = 0; round < 50; ++round) {
        // Levels here start at 1 and go up to kShadeBandCount + 1.
        for (uint8_t& level : levels)
            level = static_cast<uint8_t>(1 + random() % (kShadeBandCount + 1));
        const int from = static_cast<int>(random() % width);
        const int to = from + static_cast<int>(random() % (width - from + 1));
        std::vector<uint32_t> want(width, 0x12345678u), got(width, 0x12345678u);
        BlendLevelsScalar(want.data(), day.data(), night.data(), from, to, levels.data());
        BlendLevelsSse2(got.data(), day.data(), night.data(), from, to, levels.data());
        EXPECT_EQ(got, want) << "round " << round;
    }
}
#endif

// Widening three-byte pixels gives each pixel's colour bytes under 0xFF,
// whatever the count (the fast kernel's groups of four and the rest) and
// wherever the pixels start, and writes nothing past the last.
TEST(TimeShadeLanes, WidenedPixelsAreTheirColourBytesOpaque)
{
    std::mt19937 random(23);
    // Forty pixels and four spare bytes. The largest start plus count ends at byte 120, so no
    // expected pixel uses the spare ones.
    std::vector<uint8_t> rgb(3 * 40 + 4);
    for (uint8_t& b : rgb)
        b = static_cast<uint8_t>(random());
    std::vector<std::pair<const char*, WidenRgbFn>> kernels = {{"scalar", WidenRgbScalar}, {"best", BestWidenRgb()}};
#if defined(TIMESHADE_SSSE3)
    if (__builtin_cpu_supports("ssse3"))
        kernels.emplace_back("ssse3", WidenRgbSsse3);
#endif
#if defined(TIMESHADE_AVX2)
    if (__builtin_cpu_supports("avx2"))
        kernels.emplace_back("avx2", WidenRgbAvx2);
#endif
    for (const auto& [name, widen] : kernels)
        for (int start = 0; start < 3; ++start)
            for (int n = 0; n <= 40 - start; ++n) {
                SCOPED_TRACE(std::string(name) + " from " + std::to_string(start) + ", " + std::to_string(n) + " pixels");
                std::vector<uint32_t> out(static_cast<size_t>(n) + 1, 0x12345678u);
                widen(rgb.data() + 3 * start, out.data(), n);
                for (int i = 0; i < n; ++i) {
                    const uint8_t* p = rgb.data() + 3 * (start + i);
                    // The first byte goes lowest: the bytes 1, 2, 3 become 0xFF030201.
                    ASSERT_EQ(out[static_cast<size_t>(i)], 0xFF000000u | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0])
                        << "pixel " << i;
                }
                ASSERT_EQ(out.back(), 0x12345678u);
            }
}

// Decoding a coded row gives the row's pixels in every kernel, with the
// colours' differences of each group at every width from 0 to 8 bits and
// at both ends of its range, across rows of whole and cut groups.
TEST(TimeShadeLanes, EveryDecoderGivesTheCodedPixels)
{
    std::vector<std::pair<const char*, DecodeCodedRowFn>> kernels = {{"scalar", DecodeCodedRowScalar},
                                                                     {"best", BestDecodeCodedRow()}};
#if defined(TIMESHADE_SSSE3)
    if (__builtin_cpu_supports("ssse3"))
        kernels.emplace_back("ssse3", DecodeCodedRowSsse3);
#endif
#if defined(TIMESHADE_AVX2)
    if (__builtin_cpu_supports("avx2"))
        kernels.emplace_back("avx2", DecodeCodedRowAvx2);
#endif
    std::mt19937 random(41);
    // Widths around groups of 16: one pixel, a whole group, one pixel over, one short of three
    // groups, and longer rows such as 333, which is 20 groups and 13 pixels.
    for (const int width : {1, 16, 17, 47, 48, 160, 333}) {
        SCOPED_TRACE(std::to_string(width) + " wide");
        // The bit width k below goes up by one with each row, so nine rows take every group and
        // colour through all widths from 0 to 8.
        const int rows = 9;
        CodedRgbRows coded(width);
        std::vector<uint32_t> px(static_cast<size_t>(width) * rows);
        // Green, blue less green and red less green of each column, up
        // the rows.
        std::vector<int> colour(static_cast<size_t>(width) * 3, 0);
        for (int r = 0; r < rows; ++r) {
            for (int x = 0; x < width; ++x) {
                int* at = colour.data() + 3 * x;
                for (int c = 0; c < 3; ++c) {
                    const int k = (x / 16 + r + 3 * c) % 9;
                    // The range of a signed number of k bits: k = 8 gives -128 to 127, k = 1 gives
                    // -1 to 0, and k = 0 leaves no difference. The first column of a group takes
                    // the low end, which by itself needs all k bits, and the second the high end.
                    const int low = k ? -(1 << (k - 1)) : 0, high = k ? (1 << (k - 1)) - 1 : 0;
                    const int d = x % 16 == 0 ? low : x % 16 == 1 ? high
                                                                  : low + static_cast<int>(random() % (high - low + 1));
                    // Differences wrap round within a byte: 250 + 10 is kept as 4.
                    at[c] = (at[c] + d) & 0xFF;
                }
                const uint32_t green = static_cast<uint32_t>(at[0]);
                // Blue and red are held less green, so green is added back modulo 256: a green of
                // 200 and a stored 100 give a blue of 44.
                px[static_cast<size_t>(r) * width + x] = 0xFF000000u | ((at[2] + green) & 0xFF) << 16 | green << 8 |
                                                         ((at[1] + green) & 0xFF);
            }
            coded.AddRow(px.data() + static_cast<size_t>(r) * width,
                         r ? px.data() + static_cast<size_t>(r - 1) * width : nullptr);
        }
        for (const auto& [name, decode] : kernels) {
            // The row below the first is black and opaque, and its top
            // bytes stay; one more pixel, not to be written.
            std::vector<uint32_t> out(coded.RowBufferSize() + 1, 0xFF000000u);
            out.back() = 0x12345678u;
            for (int r = 0; r < rows; ++r) {
                SCOPED_TRACE(std::string(name) + ", row " + std::to_string(r));
                // Decodes in place: out still holds the row before and the coded differences are
                // added to it, so rows must be taken in order from 0 with the same buffer.
                decode(coded.RowData(r), static_cast<int>(coded.RowBufferSize() / kCodedGroup), out.data());
                for (int x = 0; x < width; ++x)
                    ASSERT_EQ(out[static_cast<size_t>(x)], px[static_cast<size_t>(r) * width + x]) << "pixel " << x;
                // Past the width, the differences are 0.
                for (size_t x = static_cast<size_t>(width); x < coded.RowBufferSize(); ++x)
                    ASSERT_EQ(out[x], 0xFF000000u) << "pixel " << x;
                ASSERT_EQ(out.back(), 0x12345678u);
            }
        }
    }
}

// The blend's level per colour byte, as the shading is defined.
TEST(TimeShadeLanes, TheScalarBlendIsTheDefinedMix)
{
    const uint32_t day = 0x00C86432u, night = 0x00FF0A01u;
    for (int band = 0; band <= kShadeBandCount; ++band) {
        uint32_t out = 0;
        BlendBandScalar(&out, &day, &night, 0, 1, band);
        for (int shift = 0; shift < 24; shift += 8) {
            const int d = (day >> shift) & 0xFF, n = (night >> shift) & 0xFF;
            // The two products are divided separately, and each loses its fraction. For the top
            // byte in band 0, 255 * 18 / 19 = 241 and 200 * 1 / 19 = 10 make 251, whereas a single
            // division of the sum would give 252.
            EXPECT_EQ(static_cast<int>((out >> shift) & 0xFF), n * (18 - band) / 19 + d * (band + 1) / 19)
                << "band " << band << " byte " << shift / 8;
        }
        // Both inputs have 0 in the top byte, so the 0xFF must come from the blend itself.
        EXPECT_EQ(out >> 24, 0xFFu);
    }
}

}  // namespace
