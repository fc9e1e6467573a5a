// The inner loops of the day-and-night shading, each as a scalar reference
// and once per instruction set (TimeShadeLanes*.cpp).
//
// The rule: on the same input, an instruction set's kernel gives in every
// lane the bits the scalar reference gives. It does the reference's
// operations in the reference's order, with nothing fused or regrouped, so
// which kernel a processor runs never shows in a pixel.
// tests/mapengine/test_time_shade_lanes.cpp holds every kernel to it.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <utility>

#include "mapengine/layers/TimeShadeMath.h"

#if defined(__x86_64__) && defined(__GNUC__)
#define TIMESHADE_AVX2 1
#endif

namespace shadelanes {

// Abramowitz and Stegun 4.4.49 on 0..1 (error below 2e-8): atan t is t times
// the polynomial in t squared with these terms, highest first.
constexpr double kAtanTerms[] = {0.0028662257,  -0.0161657367, 0.0429096138,  -0.0752896400, 0.1065626393,
                                 -0.1420889944, 0.1999355085,  -0.3333314528, 1.0};

// The quick atan2 (radians), the reference of every lane version.
inline double Atan2Quick(double y, double x)
{
    // Widened to the whole circle by the usual octant rules.
    const double ax = std::fabs(x), ay = std::fabs(y);
    if (ax == 0.0 && ay == 0.0)
        return std::atan2(y, x);
    const bool steep = ay > ax;
    const double t = steep ? ax / ay : ay / ax;
    const double t2 = t * t;
    double p = kAtanTerms[0];
    for (size_t k = 1; k < std::size(kAtanTerms); ++k)
        p = p * t2 + kAtanTerms[k];
    double r = t * p;
    if (steep)
        r = M_PI / 2 - r;
    if (x < 0)
        r = M_PI - r;
    return y < 0 ? -r : r;
}

// The evening and morning longitudes of a step are the vector (X, Y) turned
// by the sub-solar longitude one way and its mirror the other, so one atan2
// gives both; each is brought back into (-180, 180].
inline double WrapLongitude(double deg)
{
    if (deg > 180.0)
        return deg - 360.0;
    if (deg <= -180.0)
        return deg + 360.0;
    return deg;
}

// The straight line along which a map axis puts its pixels: position
// 1 + (v - origin) scale, known to within margin either side, clamped to
// 0..count.
struct PixelLine {
    static constexpr int kUnsure = std::numeric_limits<int>::min();
    double origin = 0, scale = 0, margin = 0;
    int count = 0;

    // The pixel of a value, or kUnsure: the pixels of both ends of its
    // range, clamped, disagree (or it is not a number).
    int ClampedPixelOf(double v) const
    {
        const double u = 1.0 + (v - origin) * scale;
        if (std::isnan(u))
            return kUnsure;
        const int p = static_cast<int>(std::clamp(u - margin, 0.0, static_cast<double>(count)));
        const int q = static_cast<int>(std::clamp(u + margin, 0.0, static_cast<double>(count)));
        return p == q ? p : kUnsure;
    }
};

// The evening and morning columns of the kept steps of a curve (cos t and
// sin t of each, steps[kept[q]]), clamped to the map, in spans; returns in
// unsure, in order, the indices q whose longitude is too near a pixel edge
// or the wrap at 180 degrees, or whose step lies on the axis (sin t <= 0).
// Those are left to the caller, and their spans hold nothing of use.
using LongitudeSpansFn = size_t (*)(const std::pair<double, double>* steps, const int* kept, size_t nKept,
                                    double sinA, double cosA, double sinD, double cosD, double subLon,
                                    const PixelLine& columns, ShadeSpan* spans, int* unsure);
size_t LongitudeSpansScalar(const std::pair<double, double>* steps, const int* kept, size_t nKept, double sinA,
                            double cosA, double sinD, double cosD, double subLon, const PixelLine& columns,
                            ShadeSpan* spans, int* unsure);
#if defined(__SSE2__)
size_t LongitudeSpansSse2(const std::pair<double, double>* steps, const int* kept, size_t nKept, double sinA,
                          double cosA, double sinD, double cosD, double subLon, const PixelLine& columns,
                          ShadeSpan* spans, int* unsure);
#endif
#if defined(TIMESHADE_AVX2)
// Runs only where the processor has AVX2.
size_t LongitudeSpansAvx2(const std::pair<double, double>* steps, const int* kept, size_t nKept, double sinA,
                          double cosA, double sinD, double cosD, double subLon, const PixelLine& columns,
                          ShadeSpan* spans, int* unsure);
#endif
// The best of them this processor runs.
LongitudeSpansFn BestLongitudeSpans();

// Writes pixels from..to-1 of one output row at blend band 0..kShadeBandCount
// (19 levels between night and day): per colour byte
// trunc(night (18 - band) / 19) + trunc(day (band + 1) / 19), alpha 0xFF.
void BlendBandScalar(uint32_t* o, const uint32_t* d, const uint32_t* n, int from, int to, int band);
// The same with pixel x at band levels[x - from] - 1 (levels 1..19).
void BlendLevelsScalar(uint32_t* o, const uint32_t* d, const uint32_t* n, int from, int to, const uint8_t* levels);
#if defined(__SSE2__)
void BlendBandSse2(uint32_t* o, const uint32_t* d, const uint32_t* n, int from, int to, int band);
void BlendLevelsSse2(uint32_t* o, const uint32_t* d, const uint32_t* n, int from, int to, const uint8_t* levels);
#endif

// Widens n pixels held as three colour bytes each (B, G, R, in a row
// followed by at least four readable bytes) into opaque 32-bit pixels.
using WidenRgbFn = void (*)(const uint8_t* rgb, uint32_t* out, int n);
void WidenRgbScalar(const uint8_t* rgb, uint32_t* out, int n);
#if defined(__x86_64__) && defined(__GNUC__)
#define TIMESHADE_SSSE3 1
// Runs only where the processor has SSSE3.
void WidenRgbSsse3(const uint8_t* rgb, uint32_t* out, int n);
#endif
#if defined(TIMESHADE_AVX2)
// Runs only where the processor has AVX2.
void WidenRgbAvx2(const uint8_t* rgb, uint32_t* out, int n);
#endif
// The best of them this processor runs.
WidenRgbFn BestWidenRgb();

// A coded row (see CodedRgbRows in TimeShadeMath.h): for each group of
// kCodedGroup pixels a width of 0..8 bits for green, blue less green and red
// less green (4 bits each, two groups in three bytes, all the row's before
// its values), then the group's values, each colour's sixteen in 2 x width
// bytes, lowest bits first. A value v of width k is the difference d from
// the colour of the pixel below (0 below the first row) as v = d + 2^(k-1),
// so that d runs from -2^(k-1) to 2^(k-1) - 1.
constexpr int kCodedGroup = 16;
inline size_t CodedTagBytes(int groups) { return (static_cast<size_t>(groups) * 3 + 1) / 2; }
// Bytes a decoder may read beyond a row's last value.
constexpr size_t kCodedSpare = 16;
// Turns the groups x kCodedGroup pixels of the row below, in pixels, into
// those of the coded row, leaving each pixel's top byte as it was.
using DecodeCodedRowFn = void (*)(const uint8_t* row, int groups, uint32_t* pixels);
void DecodeCodedRowScalar(const uint8_t* row, int groups, uint32_t* pixels);
#if defined(TIMESHADE_SSSE3)
// Runs only where the processor has SSSE3.
void DecodeCodedRowSsse3(const uint8_t* row, int groups, uint32_t* pixels);
#endif
#if defined(TIMESHADE_AVX2)
// The same in AVX2's encoding; runs only where the processor has AVX2.
void DecodeCodedRowAvx2(const uint8_t* row, int groups, uint32_t* pixels);
#endif
// The best of them this processor runs.
DecodeCodedRowFn BestDecodeCodedRow();

// The blend kernels the build's instruction set gives.
#if defined(__SSE2__)
inline void BlendBand(uint32_t* o, const uint32_t* d, const uint32_t* n, int from, int to, int band)
{
    BlendBandSse2(o, d, n, from, to, band);
}
inline void BlendLevels(uint32_t* o, const uint32_t* d, const uint32_t* n, int from, int to, const uint8_t* levels)
{
    BlendLevelsSse2(o, d, n, from, to, levels);
}
#else
inline void BlendBand(uint32_t* o, const uint32_t* d, const uint32_t* n, int from, int to, int band)
{
    BlendBandScalar(o, d, n, from, to, band);
}
inline void BlendLevels(uint32_t* o, const uint32_t* d, const uint32_t* n, int from, int to, const uint8_t* levels)
{
    BlendLevelsScalar(o, d, n, from, to, levels);
}
#endif

}  // namespace shadelanes
