// The scalar references of the shading's kernels (see TimeShadeLanes.h).
#include <cstdint>

#include "mapengine/layers/TimeShadeLanes.h"

#include <cstring>
#include "timecore/AstroConstants.h"

namespace shadelanes {

// The indexes put in unsure are positions in kept, not in steps. They ascend without repeats, so
// unsure needs room for up to nKept of them.
size_t LongitudeSpansScalar(const std::pair<double, double>* steps, const int* kept, size_t nKept, double sinA,
                            double cosA, double sinD, double cosD, double subLon, const PixelLine& columns,
                            ShadeSpan* spans, int* unsure)
{
    constexpr double m = kApproximationMarginDegrees;
    auto near180 = [](double lon) { return std::fabs(std::fabs(lon) - 180.0) <= 2 * m; };
    size_t nUnsure = 0;
    for (size_t q = 0; q < nKept; ++q) {
        const auto& [cosT, sinT] = steps[kept[q]];
        const double phi = Atan2Quick(cosA * sinT, -sinA * cosD - cosA * sinD * cosT) * RAD_TO_DEG;
        const double evening = subLon + phi, morning = subLon - phi;
        const int left = columns.ClampedPixelOf(WrapLongitude(evening));
        const int right = columns.ClampedPixelOf(WrapLongitude(morning));
        spans[q] = ShadeSpan{left, right};
        // Written as a negation so that a NaN sine counts as unsure too. The span above is stored
        // even for a listed step and may then hold kUnsure.
        if (!(sinT > 0.0) || near180(evening) || near180(morning) || left == PixelLine::kUnsure ||
            right == PixelLine::kUnsure)
            unsure[nUnsure++] = static_cast<int>(q);
    }
    return nUnsure;
}

namespace {

struct BandTables {
    uint8_t night[kShadeBandCount + 1][256];
    uint8_t day[kShadeBandCount + 1][256];
    BandTables()
    {
        for (int i = 0; i <= kShadeBandCount; ++i)
            for (int v = 0; v < 256; ++v) {
                // The two weights add up to 19. For v = 200 and i = 8 the entries are 105 and 94,
                // so equal colours can lose one to truncation, but a sum never passes 255 and
                // cannot carry into the next colour.
                night[i][v] = static_cast<uint8_t>(v * (18 - i) / 19);
                day[i][v] = static_cast<uint8_t>(v * (i + 1) / 19);
            }
    }
};

// The one set of tables, made at its first use.
const BandTables& Tables()
{
    static const BandTables tables;
    return tables;
}

uint32_t BlendPixel(const uint8_t* tn, const uint8_t* td, uint32_t np, uint32_t dp)
{
    return 0xFF000000u | static_cast<uint32_t>(tn[np & 0xFF] + td[dp & 0xFF]) |
           static_cast<uint32_t>(tn[(np >> 8) & 0xFF] + td[(dp >> 8) & 0xFF]) << 8 |
           static_cast<uint32_t>(tn[(np >> 16) & 0xFF] + td[(dp >> 16) & 0xFF]) << 16;
}

}  // namespace

void BlendBandScalar(uint32_t* o, const uint32_t* d, const uint32_t* n, int from, int to, int band)
{
    const BandTables& tables = Tables();
    const uint8_t* tn = tables.night[band];
    const uint8_t* td = tables.day[band];
    for (int i = from; i < to; ++i)
        o[i] = BlendPixel(tn, td, n[i], d[i]);
}

// A level is the band plus one and is counted from the pixel at from, so level 1 picks band 0; a
// level of 0 would index before the tables.
void BlendLevelsScalar(uint32_t* o, const uint32_t* d, const uint32_t* n, int from, int to, const uint8_t* levels)
{
    const BandTables& tables = Tables();
    for (int i = from; i < to; ++i)
        o[i] = BlendPixel(tables.night[levels[i - from] - 1], tables.day[levels[i - from] - 1], n[i], d[i]);
}

void WidenRgbScalar(const uint8_t* rgb, uint32_t* out, int n)
{
    // Each pixel read as one word, its top byte the next pixel's or spare.
    for (int i = 0; i < n; ++i, rgb += 3) {
        uint32_t v;
        // Copying four bytes works at any alignment, but needs one readable byte after the last
        // pixel.
        std::memcpy(&v, rgb, 4);
        out[i] = v | 0xFF000000u;
    }
}

void DecodeCodedRowScalar(const uint8_t* row, int groups, uint32_t* pixels)
{
    const uint8_t* data = row + CodedTagBytes(groups);
    uint8_t d[3][kCodedGroup];
    for (int g = 0; g < groups; ++g, pixels += kCodedGroup) {
        // Each group has a 12-bit tag, so two groups share three bytes: group 0 starts at byte 0,
        // group 1 at the upper half of byte 1, group 2 at byte 3.
        const uint8_t* tag = row + static_cast<size_t>(g) * 3 / 2;
        const unsigned widths = (static_cast<unsigned>(tag[0]) | static_cast<unsigned>(tag[1]) << 8) >> (g % 2 * 4);
        for (int c = 0; c < 3; ++c) {
            const unsigned k = (widths >> (4 * c)) & 15;
            // Values are stored with a bias: for k = 3, the stored 0 to 7 stand for -4 to 3. A
            // width of 0 means no difference and takes no data.
            const unsigned bias = k ? 1u << (k - 1) : 0, mask = (1u << k) - 1;
            for (unsigned i = 0; i < kCodedGroup; ++i) {
                const unsigned bit = i * k;
                // A value may straddle two bytes: for k = 3, value 5 starts at bit 15. Both bytes
                // are read even when one would do, so the data needs spare readable bytes after
                // its end.
                const unsigned pair = data[bit / 8] | static_cast<unsigned>(data[bit / 8 + 1]) << 8;
                d[c][i] = static_cast<uint8_t>(((pair >> (bit % 8)) & mask) - bias);
            }
            data += 2 * k;
        }
        for (int i = 0; i < kCodedGroup; ++i) {
            const uint32_t below = pixels[i];
            // Each sum is cut to a byte before shifting, so it wraps within its own colour: 250
            // plus 10 gives 4. The pixels must already hold the row that the differences build on.
            const auto add = [&](int shift, unsigned v) {
                return static_cast<uint32_t>(static_cast<uint8_t>((below >> shift) + v)) << shift;
            };
            pixels[i] = (below & 0xFF000000u) | add(16, d[2][i] + d[0][i]) | add(8, d[0][i]) | add(0, d[1][i] + d[0][i]);
        }
    }
}

}  // namespace shadelanes
