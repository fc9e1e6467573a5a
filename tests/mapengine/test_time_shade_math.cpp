#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "mapengine/layers/TimeShadeMath.h"
#include "platform/base/background.h"
#include "platform/base/winmath.h"
#include "timecore/AstroConstants.h"

namespace {

// The plain longitude/latitude map of the whole world at w x h pixels.
GeoArrayToClientFn WorldMap(int w, int h)
{
    return [w, h](const double* pairs, POINT* out, int n) {
        for (int i = 0; i < n; ++i)
            out[i] = POINT{TruncToInt((pairs[2 * i] + 180.0) * w / 360.0), TruncToInt((90.0 - pairs[2 * i + 1]) * h / 180.0)};
    };
}

// A map as the engine draws it: a longitude/latitude extent scaled to the
// drawing, truncated towards zero, shifted by a border and the drawing
// rectangle's corner. Zoomed in, the rows above the extent's top within one
// pixel truncate into row 0, so the top row is two pixels tall.
GeoArrayToClientFn EngineMap(double west, double north, double east, double south, int w, int h, int border,
                             int left, int top)
{
    const double sx = w / (east - west), sy = h / (south - north);
    return [=](const double* pairs, POINT* out, int n) {
        for (int i = 0; i < n; ++i)
            out[i] = POINT{TruncToInt((pairs[2 * i] - west) * sx) + border - left,
                           TruncToInt((pairs[2 * i + 1] - north) * sy) + border - top};
    };
}

BottomUpRows Rows(std::vector<uint32_t>& px, int w)
{
    return BottomUpRows{reinterpret_cast<uint8_t*>(px.data()), static_cast<ptrdiff_t>(w) * 4};
}

}  // namespace

TEST(TimeShadeMath, CurveZeroWrapsAcrossTheMapEdge)
{
    ShadeCurve curve;
    ComputeTerminator(curve, 540, 1080, ShadeCurveAngle(0), 20.0, 30.0, WorldMap(1080, 540));
    ASSERT_EQ(curve.size(), 540u);
    EXPECT_EQ(curve[179].left, 939);
    EXPECT_EQ(curve[179].right, 320);
    // Going east from the evening crossing over the edge is night.
    EXPECT_TRUE(IsOnNightSide(curve[179], 1000));
    EXPECT_TRUE(IsOnNightSide(curve[179], 100));
    EXPECT_FALSE(IsOnNightSide(curve[179], 630));  // the sub-solar meridian
}

TEST(TimeShadeMath, PolarRowsFollowTheSeason)
{
    struct Case {
        double declination;
        int32_t top;
        int32_t bottom;
    };
    const Case cases[] = {{20.0, 0, -1}, {-20.0, -1, 0}};
    for (const Case& c : cases) {
        ShadeCurve curve;
        ComputeTerminator(curve, 540, 1080, ShadeCurveAngle(0), c.declination, 0.0,
                          WorldMap(1080, 540));
        EXPECT_EQ(curve.front().left, c.top) << c.declination;
        EXPECT_EQ(curve.front().right, c.top) << c.declination;
        EXPECT_EQ(curve.back().left, c.bottom) << c.declination;
        EXPECT_EQ(curve.back().right, c.bottom) << c.declination;
    }
}

TEST(TimeShadeMath, CurveAnglesRunFromSunriseAltitudeUp)
{
    EXPECT_NEAR(ShadeCurveAngle(0) * RAD_TO_DEG, 0.8333333, 1e-9);
    EXPECT_NEAR(ShadeCurveAngle(19) * RAD_TO_DEG, -1.5416667, 1e-7);
}

TEST(TimeShadeMath, BandsBlendNightIntoDayByTruncatedSteps)
{
    // One row of 20 pixels: pixel p lies inside curves p..19 only, so it
    // takes band p - 1 (pixel 0 is night).
    const int w = 20;
    ShadeCurve curves[kShadeCurveCount];
    for (int k = 0; k < kShadeCurveCount; ++k)
        curves[k] = ShadeCurve{ShadeSpan{0, k + 1}};
    std::vector<uint32_t> day(w, 0xFFBEBEBEu), night(w, 0xFF000000u), out(w, 0);
    BlendTimeShade(Rows(out, w), Rows(day, w), Rows(night, w), w, 1, curves);
    EXPECT_EQ(out[0] & 0xFFFFFF, 0u);
    for (int band = 0; band < kShadeBandCount; ++band)
        EXPECT_EQ(out[band + 1] & 0xFF, static_cast<uint32_t>(10 * (band + 1))) << band;
    EXPECT_EQ(out[19] & 0xFF, 190u);
    for (uint32_t px : out)
        EXPECT_EQ(px >> 24, 0xFFu);
}

TEST(TimeShadeMath, WholeRowBetweenCurvesTakesBandZero)
{
    const int w = 4;
    ShadeCurve curves[kShadeCurveCount];
    for (int k = 0; k < kShadeCurveCount; ++k)
        curves[k] = ShadeCurve{k == 0 ? ShadeSpan{0, 0} : ShadeSpan{-1, -1}};
    std::vector<uint32_t> day(w, 0xFF131313u), night(w, 0xFF000000u), out(w, 0);
    BlendTimeShade(Rows(out, w), Rows(day, w), Rows(night, w), w, 1, curves);
    for (uint32_t px : out)
        EXPECT_EQ(px & 0xFF, 0x13u / 19u);
}

TEST(TimeShadeMath, OutputRowsPairWithCurveRowsFromTheBottom)
{
    // Two rows: curve entry 0 (top row) all night, entry 1 all day.
    const int w = 2, h = 2;
    ShadeCurve curves[kShadeCurveCount];
    for (int k = 0; k < kShadeCurveCount; ++k)
        curves[k] = ShadeCurve{ShadeSpan{-1, -1}, ShadeSpan{0, 0}};
    std::vector<uint32_t> day(w * h, 0xFFFFFFFFu), night(w * h, 0xFF000000u), out(w * h, 0);
    BlendTimeShade(Rows(out, w), Rows(day, w), Rows(night, w), w, h, curves);
    EXPECT_EQ(out[0], 0xFFFFFFFFu);  // bottom row: day
    EXPECT_EQ(out[2], 0xFF000000u);  // top row: night
}

TEST(TimeShadeMath, RescaleTakesTruncatedSourceRowsAndColumns)
{
    std::vector<uint32_t> src = {1, 2, 3, 4, 5, 6};  // 3 x 2, bottom-up
    std::vector<uint32_t> dst(4 * 3, 0);
    RescaleImage(Rows(src, 3), 3, 2, Rows(dst, 4), 4, 3);
    const std::vector<uint32_t> expect = {1, 1, 2, 3, 1, 1, 2, 3, 4, 4, 5, 6};
    EXPECT_EQ(dst, expect);
}

TEST(TimeShadeMath, QuickAtan2StaysFarInsideTheMargin)
{
    // The curves trust the quick atan2 only a margin away from a pixel
    // edge; its error must be a small part of it.
    const double margin = kApproximationMarginDegrees * DEG_TO_RAD;
    double worst = 0.0;
    for (int i = 0; i <= 20000; ++i) {
        const double a = -M_PI + 2 * M_PI * i / 20000.0;
        for (const double r : {1e-3, 1.0, 7.5}) {
            const double y = r * std::sin(a), x = r * std::cos(a);
            worst = std::max(worst, std::fabs(ApproximateAtan2(y, x) - std::atan2(y, x)));
        }
    }
    EXPECT_LT(worst, 5e-8);
    EXPECT_LT(worst * 10, margin);
    EXPECT_EQ(ApproximateAtan2(0.0, -1.0), M_PI);
    EXPECT_EQ(ApproximateAtan2(0.0, 1.0), 0.0);
}

TEST(TimeShadeMath, TheLinearMapCurveIsTheGeneralCurve)
{
    // Many instants, sizes and angles: the quick path of a linear map must
    // give every entry the general path gives.
    int compared = 0;
    for (const auto& [w, h] : {std::pair{1080, 540}, std::pair{722, 361}, std::pair{1921, 961}, std::pair{37, 19}})
        for (double dec = -23.44; dec <= 23.44; dec += 2.93)
            for (double lon = -180.0; lon < 180.0; lon += 37.7)
                for (int k : {0, 7, 19}) {
                    ShadeCurve general, quick;
                    ComputeTerminator(general, h, w, ShadeCurveAngle(k), dec, lon, WorldMap(w, h), false);
                    ComputeTerminator(quick, h, w, ShadeCurveAngle(k), dec, lon, WorldMap(w, h), true);
                    ASSERT_EQ(general.size(), quick.size());
                    for (size_t r = 0; r < general.size(); ++r) {
                        ASSERT_EQ(general[r].left, quick[r].left) << w << " " << dec << " " << lon << " " << r;
                        ASSERT_EQ(general[r].right, quick[r].right) << w << " " << dec << " " << lon << " " << r;
                    }
                    ++compared;
                }
    EXPECT_GT(compared, 1000);
}

TEST(TimeShadeMath, TheCurvesOfARenderAreTheGeneralCurves)
{
    // All twenty curves at once over maps of every kind the engine draws,
    // many instants each, against the general path curve by curve.
    struct Map {
        const char* name;
        int w, h;
        GeoArrayToClientFn toClient;
    };
    const Map maps[] = {
        {"world", 1080, 540, WorldMap(1080, 540)},
        {"world as the engine maps it", 722, 361, EngineMap(-180, 90, 180, -90, 722, 361, 0, 0, 0)},
        {"zoomed, border, inset", 600, 300, EngineMap(-30, 60, 60, 15, 600, 300, 3, 25, 15)},
        {"zoomed out past the poles", 400, 300, EngineMap(-200, 120, 200, -120, 400, 300, 0, 0, 0)},
        {"upside down", 360, 180, EngineMap(-180, -90, 180, 90, 360, 180, 0, 0, 0)},
        {"one row", 50, 1, WorldMap(50, 1)},
        {"one column", 1, 40, WorldMap(1, 40)},
        {"tiny", 7, 3, WorldMap(7, 3)},
    };
    int compared = 0;
    for (const Map& map : maps) {
        SCOPED_TRACE(map.name);
        for (double dec = -23.44; dec <= 23.44; dec += 3.907)
            for (double lon = -180.0; lon < 180.0; lon += 51.3) {
                ShadeCurve quick[kShadeCurveCount];
                ComputeShadeCurves(quick, map.h, map.w, dec, lon, map.toClient, true);
                for (int k = 0; k < kShadeCurveCount; ++k) {
                    ShadeCurve general;
                    ComputeTerminator(general, map.h, map.w, ShadeCurveAngle(k), dec, lon, map.toClient, false);
                    ASSERT_EQ(general.size(), quick[k].size());
                    for (size_t r = 0; r < general.size(); ++r) {
                        ASSERT_EQ(general[r].left, quick[k][r].left) << dec << " " << lon << " " << k << " " << r;
                        ASSERT_EQ(general[r].right, quick[k][r].right) << dec << " " << lon << " " << k << " " << r;
                    }
                    ++compared;
                }
            }
    }
    EXPECT_GT(compared, 8000);
}

TEST(TimeShadeMath, ALinearMapPutsFewPointsThroughTheTransform)
{
    // The quick path looks pixels up instead; a transform that every step
    // had to go through again would be the slow path in disguise.
    const int w = 1080, h = 540;
    const GeoArrayToClientFn world = WorldMap(w, h);
    long points = 0;
    const GeoArrayToClientFn counting = [&](const double* pairs, POINT* out, int n) {
        points += n;
        world(pairs, out, n);
    };
    ShadeCurve curves[kShadeCurveCount];
    ComputeShadeCurves(curves, h, w, 17.0, -45.0, counting, true);
    const long steps = 2L * h * kShadeCurveCount;
    EXPECT_LT(points, steps / 4);
}

// A sun position that is not a number (a broken instant) gives curves of
// the map's size and no undefined conversions, on the quick path as on the
// general one.
TEST(TimeShadeMath, ASunPositionThatIsNotANumberStillGivesCurves)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const int w = 360, h = 180;
    for (const auto& [dec, lon] : {std::pair{nan, 10.0}, std::pair{10.0, nan}, std::pair{nan, nan}}) {
        ShadeCurve curves[kShadeCurveCount];
        ComputeShadeCurves(curves, h, w, dec, lon, WorldMap(w, h), true);
        for (const ShadeCurve& c : curves)
            EXPECT_EQ(c.size(), static_cast<size_t>(h));
    }
}

namespace {

// Rows w wide in which block-sized stretches are the common pixel or not
// as pattern says, with stray pixels of other colours inside common ones.
std::vector<uint32_t> PatternRows(int w, int h, uint32_t common, unsigned seed)
{
    std::vector<uint32_t> px(static_cast<size_t>(w) * h, common);
    for (size_t i = 0; i < px.size(); ++i) {
        seed = seed * 1103515245u + 12345u;
        const unsigned roll = (seed >> 16) % 100;
        const bool litStretch = ((i % static_cast<size_t>(w)) / 16 + i / static_cast<size_t>(w)) % 3 == 0;
        if ((litStretch && roll < 70) || roll < 3)
            px[i] = 0xFF000000u | (seed & 0xFFFFFFu);
    }
    return px;
}

// Calls fn(r, from, to) for the spans of every row of a picture w wide and
// h high: every span, or every one whose ends are steps of 37 apart past
// 200 pixels.
template <class Fn>
void ForEverySpan(int w, int h, const Fn& fn)
{
    const int step = w > 200 ? 37 : 1;
    for (int r = 0; r < h; ++r)
        for (int from = 0; from <= w; from += step)
            for (int to = from; to <= w; to += step)
                fn(r, from, to);
}

// Row r of px given into out: pixels from..to-1 as px holds them, the
// others as out was filled (0x12345678).
::testing::AssertionResult GivenExactly(const std::vector<uint32_t>& out, const std::vector<uint32_t>& px, int w,
                                        int r, int from, int to)
{
    const uint32_t* row = px.data() + static_cast<size_t>(r) * w;
    for (int x = 0; x < w; ++x)
        if (out[static_cast<size_t>(x)] != (x >= from && x < to ? row[x] : 0x12345678u))
            return ::testing::AssertionFailure() << "row " << r << " from " << from << " to " << to << " at " << x;
    return ::testing::AssertionSuccess();
}

}  // namespace

// Packed rows give back every span of every row as it was, of any width,
// with a last block cut short or whole; the exact unpacking writes nothing
// outside the span.
TEST(TimeShadeMath, PackedRowsGiveBackEverySpanAsItWas)
{
    struct Case {
        const char* name;
        int width;
        int height;
        unsigned seed;
        bool allCommon;
    };
    const Case cases[] = {
        {"one pixel", 1, 2, 1, false},       {"a block less one", 15, 3, 2, false},
        {"one block", 16, 3, 3, false},      {"a block and one", 17, 3, 4, false},
        {"over 64 blocks", 16 * 64 + 5, 2, 5, false}, {"all the common pixel", 40, 3, 6, true},
        {"an odd width", 77, 5, 7, false},
    };
    const uint32_t common = 0xFF000000u;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> px = c.allCommon ? std::vector<uint32_t>(static_cast<size_t>(c.width) * c.height, common)
                                               : PatternRows(c.width, c.height, common, c.seed);
        PackedRows packed(c.width, common);
        for (int r = 0; r < c.height; ++r)
            packed.AddRow(px.data() + static_cast<size_t>(r) * c.width);
        ASSERT_EQ(packed.Rows(), c.height);
        if (c.allCommon) {
            EXPECT_LT(packed.Bytes(), px.size());  // bits, not pixels
        }
        std::vector<uint32_t> buffer(packed.RowBufferSize());
        ForEverySpan(c.width, c.height, [&](int r, int from, int to) {
            const uint32_t* row = px.data() + static_cast<size_t>(r) * c.width;
            std::fill(buffer.begin(), buffer.end(), 0x12345678u);
            packed.Unpack(r, buffer.data(), from, to);
            ASSERT_TRUE(std::equal(row + from, row + to, buffer.begin() + from)) << r << " " << from << " " << to;
            std::vector<uint32_t> out(static_cast<size_t>(c.width), 0x12345678u);
            packed.UnpackExactly(r, out.data(), from, to, buffer.data());
            ASSERT_TRUE(GivenExactly(out, px, c.width, r, from, to));
        });
    }
}

// The packed rescale is the plain one, its common pixel the source's most
// frequent; rows that would take more than allowed are refused, whole.
TEST(TimeShadeMath, PackedRescaleIsThePlainOneWithinItsLimit)
{
    const int sw = 90, sh = 40, w = 61, h = 33;
    std::vector<uint32_t> src = PatternRows(sw, sh, 0xFF010203u, 9);
    EXPECT_EQ(CommonPixel(Rows(src, sw), sw, sh), 0xFF010203u);
    std::vector<uint32_t> plain(static_cast<size_t>(w) * h);
    RescaleImage(Rows(src, sw), sw, sh, Rows(plain, w), w, h);

    PackedRows packed;
    ASSERT_TRUE(RescalePacked(Rows(src, sw), sw, sh, packed, w, h, plain.size() * 4));
    ASSERT_EQ(packed.Rows(), h);
    std::vector<uint32_t> row(packed.RowBufferSize());
    for (int r = 0; r < h; ++r) {
        packed.Unpack(r, row.data(), 0, w);
        EXPECT_TRUE(std::equal(row.begin(), row.begin() + w, plain.begin() + static_cast<ptrdiff_t>(r) * w)) << r;
    }
    EXPECT_FALSE(RescalePacked(Rows(src, sw), sw, sh, packed, w, h, packed.Bytes() - 1));
    EXPECT_EQ(packed.Rows(), 0);
}

// Three-byte rows give back every span of every row as it was, of any
// width, and write nothing outside the span; the rescale into them is the
// plain one, and a picture that is not opaque is refused, whole.
TEST(TimeShadeMath, RgbRowsGiveBackEverySpanAsItWas)
{
    struct Case {
        const char* name;
        int width;
        int height;
        unsigned seed;
    };
    const Case cases[] = {
        {"one pixel", 1, 3, 1}, {"three pixels", 3, 2, 2}, {"four pixels", 4, 2, 3},
        {"five pixels", 5, 4, 4}, {"an odd width", 77, 5, 5}, {"a wide row", 1100, 2, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> px = PatternRows(c.width, c.height, 0xFF000000u, c.seed);
        for (uint32_t& p : px)
            p |= 0xFF000000u;
        RgbRows held(c.width);
        for (int r = 0; r < c.height; ++r)
            held.AddRow(px.data() + static_cast<size_t>(r) * c.width);
        ASSERT_EQ(held.Rows(), c.height);
        EXPECT_LT(held.Bytes(), px.size() * 4 * 3 / 4 + 8);
        ForEverySpan(c.width, c.height, [&](int r, int from, int to) {
            std::vector<uint32_t> out(static_cast<size_t>(c.width), 0x12345678u);
            held.Expand(r, out.data(), from, to);
            ASSERT_TRUE(GivenExactly(out, px, c.width, r, from, to));
        });
    }
}

TEST(TimeShadeMath, RgbRescaleIsThePlainOneAndRefusesWhatIsNotOpaque)
{
    const int sw = 90, sh = 40, w = 61, h = 33;
    std::vector<uint32_t> src = PatternRows(sw, sh, 0xFF010203u, 11);
    std::vector<uint32_t> plain(static_cast<size_t>(w) * h);
    RescaleImage(Rows(src, sw), sw, sh, Rows(plain, w), w, h);
    RgbRows held;
    ASSERT_TRUE(RescaleRgb(Rows(src, sw), sw, sh, held, w, h));
    ASSERT_EQ(held.Rows(), h);
    std::vector<uint32_t> row(static_cast<size_t>(w));
    for (int r = 0; r < h; ++r) {
        held.Expand(r, row.data(), 0, w);
        EXPECT_TRUE(std::equal(row.begin(), row.end(), plain.begin() + static_cast<ptrdiff_t>(r) * w)) << r;
    }
    // A pixel the rescale takes (its first row's first) not opaque.
    src[0] = 0x7F112233u;
    EXPECT_FALSE(RescaleRgb(Rows(src, sw), sw, sh, held, w, h));
    EXPECT_EQ(held.Rows(), 0);
}

namespace {

// Opaque rows w x h of one kind, to be coded.
std::vector<uint32_t> CodingRows(const char* kind, int w, int h, unsigned seed)
{
    std::vector<uint32_t> px(static_cast<size_t>(w) * h, 0xFF000000u);
    const std::string k = kind;
    for (size_t i = 0; i < px.size(); ++i) {
        seed = seed * 1103515245u + 12345u;
        const uint32_t x = static_cast<uint32_t>(i % static_cast<size_t>(w)), y = static_cast<uint32_t>(i / w);
        uint32_t c = 0;
        if (k == "noise")
            c = seed >> 8;
        else if (k == "smooth")
            c = (x * 3 + y) % 256 | ((x + 2 * y) / 3 % 256) << 8 | ((255 - x % 256 + (seed >> 30)) % 256) << 16;
        else if (k == "one colour")
            c = 0x123456u;
        else if (k == "extremes")  // the widest differences, either way, in each colour
            c = (x + y) % 2 ? 0x80FF00u : 0x008000u;
        px[i] |= c & 0xFFFFFFu;
    }
    return px;
}

}  // namespace

// Coded rows give back every row as it was, of any width and content, a
// last group cut short or whole; smooth colours take about half their
// three bytes a pixel and one colour far less.
TEST(TimeShadeMath, CodedRowsGiveBackEveryRowAsItWas)
{
    struct Case {
        const char* kind;
        int width;
        int height;
        double mostBytesPerPixel;
    };
    // 0: no bound but the worst, every group's colours at eight bits.
    const Case cases[] = {
        {"noise", 1, 3, 0},     {"noise", 15, 3, 0},      {"noise", 16, 2, 0},       {"noise", 17, 2, 0},
        {"noise", 77, 5, 0},    {"noise", 1100, 2, 3.11},  {"smooth", 33, 4, 2.0},    {"smooth", 680, 6, 1.6},
        {"one colour", 640, 40, 0.2}, {"one colour", 5, 3, 0}, {"extremes", 48, 3, 0}, {"extremes", 31, 4, 0},
    };
    unsigned seed = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + ", " + std::to_string(c.width) + " wide");
        const std::vector<uint32_t> px = CodingRows(c.kind, c.width, c.height, ++seed);
        CodedRgbRows coded(c.width);
        size_t counted = 0;
        const auto row = [&](int r) { return r < 0 ? nullptr : px.data() + static_cast<size_t>(r) * c.width; };
        for (int r = 0; r < c.height; ++r) {
            counted += coded.CodedBytes(row(r), row(r - 1));
            coded.AddRow(row(r), row(r - 1));
        }
        ASSERT_EQ(coded.Rows(), c.height);
        // What a row was counted to take is what it took.
        EXPECT_EQ(coded.Bytes(), counted + 16 + c.height * sizeof(uint32_t));
        const size_t groups = (static_cast<size_t>(c.width) + 15) / 16;
        EXPECT_LE(counted, static_cast<size_t>(c.height) * ((groups * 3 + 1) / 2 + groups * 48));
        if (c.mostBytesPerPixel > 0) {
            EXPECT_LE(static_cast<double>(counted), c.mostBytesPerPixel * static_cast<double>(px.size()));
        }
        ASSERT_GE(coded.RowBufferSize(), static_cast<size_t>(c.width));
        ASSERT_EQ(coded.RowBufferSize() % 16, 0u);
        // Twice, the second time from a buffer the last row left.
        std::vector<uint32_t> buffer(coded.RowBufferSize(), 0x12345678u);
        for (int pass = 0; pass < 2; ++pass)
            for (int r = 0; r < c.height; ++r) {
                coded.Decode(r, buffer.data());
                ASSERT_TRUE(std::equal(buffer.begin(), buffer.begin() + c.width, row(r))) << "row " << r;
            }
    }
}

// The coded rescale is the plain one; a picture that is not opaque, or that
// would take more than allowed, is refused, whole.
TEST(TimeShadeMath, CodedRescaleIsThePlainOneWithinItsLimit)
{
    const int sw = 90, sh = 40, w = 61, h = 33;
    std::vector<uint32_t> src = CodingRows("smooth", sw, sh, 3);
    std::vector<uint32_t> plain(static_cast<size_t>(w) * h);
    RescaleImage(Rows(src, sw), sw, sh, Rows(plain, w), w, h);
    CodedRgbRows coded;
    ASSERT_TRUE(RescaleCoded(Rows(src, sw), sw, sh, coded, w, h, plain.size() * 3));
    ASSERT_EQ(coded.Rows(), h);
    std::vector<uint32_t> row(coded.RowBufferSize());
    for (int r = 0; r < h; ++r) {
        coded.Decode(r, row.data());
        ASSERT_TRUE(std::equal(row.begin(), row.begin() + w, plain.begin() + static_cast<ptrdiff_t>(r) * w)) << r;
    }
    // The upper half coded beside gives the same rows, odd or even in number,
    // whether the helper codes it, has not begun it by the time the caller
    // needs it (and the caller codes it) or could not be started.
    enum Helper { kMayBegin, kHeldBack, kNoThread };
    for (const Helper helper : {kMayBegin, kHeldBack, kNoThread}) {
        for (const int rows : {h, h - 1}) {
            SCOPED_TRACE(testing::Message() << "helper " << helper << ", " << rows << " rows");
            CodedRgbRows alone, beside;
            ASSERT_TRUE(RescaleCoded(Rows(src, sw), sw, sh, alone, w, rows, plain.size() * 3));
            plat::HoldHelpersBeforeTheyBegin(helper == kHeldBack);
            plat::StartNoThreads(helper == kNoThread);
            const bool made = RescaleCoded(Rows(src, sw), sw, sh, beside, w, rows, plain.size() * 3, true);
            plat::HoldHelpersBeforeTheyBegin(false);
            plat::StartNoThreads(false);
            ASSERT_TRUE(made);
            ASSERT_EQ(beside.Rows(), rows);
            EXPECT_EQ(beside.Bytes(), alone.Bytes());
            std::vector<uint32_t> a(alone.RowBufferSize()), b(beside.RowBufferSize());
            for (int r = 0; r < rows; ++r) {
                alone.Decode(r, a.data());
                beside.Decode(r, b.data());
                ASSERT_TRUE(std::equal(a.begin(), a.begin() + w, b.begin())) << "row " << r;
            }
        }
    }
    // Counted as it keeps them.
    const size_t bytes = coded.Bytes();
    for (const bool beside : {false, true}) {
        EXPECT_TRUE(RescaleCoded(Rows(src, sw), sw, sh, coded, w, h, bytes, beside));
        EXPECT_FALSE(RescaleCoded(Rows(src, sw), sw, sh, coded, w, h, bytes - 1, beside));
        EXPECT_EQ(coded.Rows(), 0);
    }
    ASSERT_TRUE(RescaleCoded(Rows(src, sw), sw, sh, coded, w, h, plain.size() * 3));
    // A pixel the rescale takes (the first of the last row it takes) not
    // opaque, in either half.
    const size_t last = static_cast<size_t>((h - 1) * sh / h) * sw;
    const uint32_t opaque = src[last];
    src[last] = 0x7F112233u;
    EXPECT_FALSE(RescaleCoded(Rows(src, sw), sw, sh, coded, w, h, plain.size() * 3));
    EXPECT_EQ(coded.Rows(), 0);
    EXPECT_FALSE(RescaleCoded(Rows(src, sw), sw, sh, coded, w, h, plain.size() * 3, true));
    EXPECT_EQ(coded.Rows(), 0);
    src[last] = opaque;
    src[0] = 0x7F112233u;
    EXPECT_FALSE(RescaleCoded(Rows(src, sw), sw, sh, coded, w, h, plain.size() * 3, true));
    EXPECT_EQ(coded.Rows(), 0);
}
