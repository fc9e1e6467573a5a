// The time shade draws exactly what its first, plain implementation drew.
// That implementation is kept below as the reference: the whole pictures
// decoded, rescaled nearest-neighbour, twenty curves of two transformed
// points per step, and a blend through a per-pixel level array.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <iterator>
#include <vector>

#include <QImage>
#include <gtest/gtest.h>

#include "mapengine/engine/MapEngine.h"
#include "mapengine/layers/TimeShadeLayer.h"
#include "mapengine/layers/TimeShadeMath.h"
#include "platform/base/image/image.h"
#include "platform/base/resources.h"
#include "platform/base/winmath.h"
#include "tests/mapengine/DrawingFingerprint.h"
#include "tests/support/ScopedXdgDirs.h"
#include "tests/support/WholeWorldView.h"
#include "timecore/AstroConstants.h"
#include "timecore/SolarCoordinates.h"
#include "timecore/TimePoint.h"

namespace reference {

// A decoded picture held whole, one 32-bit value a pixel with no gaps between rows. Row 0 is the
// southernmost, so the pixel at column x of row r is pixels[r * width + x].
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // bottom-up
};

Picture Decode(int id)
{
    Picture out;
    const plat::ResourceSpan span = plat::FindResource(100, id);
    const plat::DecodedImage img = plat::DecodeImage(span.data, span.size);
    out.width = img.width;
    out.height = img.height;
    out.pixels.resize(static_cast<size_t>(img.width) * static_cast<size_t>(img.height));
    // The decoder's rows run from the top down, so each is copied to its mirror place: with a
    // height of 540, row 0 here is the decoder's row 539. Rescale and Blend both count rows from
    // the south and rely on this.
    for (int r = 0; r < img.height; ++r)
        std::memcpy(&out.pixels[static_cast<size_t>(r) * static_cast<size_t>(img.width)],
                    img.pixels.data() + static_cast<size_t>(img.height - 1 - r) * img.width * 4u,
                    static_cast<size_t>(img.width) * 4u);
    return out;
}

// Nearest neighbour by rounding down: target pixel j takes source pixel j * srcWidth / width, so
// going from 1080 columns to 540, column 1 takes column 2. As j stays below width, the result
// stays below srcWidth. The products are made in 64 bits so that large sizes can't overflow an
// int.
void Rescale(const BottomUpRows& src, int srcWidth, int srcHeight, const BottomUpRows& dst, int width,
             int height)
{
    // The column choice is the same for every row, so it is worked out once. The max keeps a
    // negative width from becoming a huge unsigned size.
    std::vector<int> columns(static_cast<size_t>(std::max(width, 0)));
    for (int j = 0; j < width; ++j)
        columns[static_cast<size_t>(j)] = static_cast<int>(static_cast<int64_t>(j) * srcWidth / width);
    for (int i = 0; i < height; ++i) {
        const uint32_t* s = src.Row(static_cast<int>(static_cast<int64_t>(i) * srcHeight / height));
        uint32_t* d = dst.Row(i);
        for (int j = 0; j < width; ++j)
            d[j] = s[columns[static_cast<size_t>(j)]];
    }
}

// Fills one span of night per row, counted from the north, for the circle of places where the
// sun's altitude is -a radians. Points are walked along half the circle, and each is mirrored
// about the sub-solar meridian to give the other half. A span runs east from left to right, and
// left > right means that it crosses the map's edge.
void Terminator(ShadeCurve& curve, int rows, int width, double a, double decDeg, double subLonDeg,
                const GeoArrayToClientFn& toClient)
{
    curve.assign(static_cast<size_t>(std::max(rows, 0)), ShadeSpan{});
    if (rows <= 0)
        return;
    const double dec = decDeg * DEG_TO_RAD;
    const double sinA = std::sin(a), cosA = std::cos(a);
    const double sinD = std::sin(dec), cosD = std::cos(dec);
    // Half the circle takes 2 * rows steps. Latitude changes by no more than the angle stepped, so
    // on a map whose rows span 180 degrees a step moves at most half a row and passes over none.
    // With 361 rows a step is about 0.25 degrees and a row about 0.5.
    const double step = M_PI / (2.0 * rows);
    auto clampX = [width](LONG x) { return std::clamp<int32_t>(x, 0, width); };
    // Brings a longitude into the range above -180 up to 180. One turn is enough because phi is
    // between 0 and 180, provided that the sub-solar longitude is itself within 180 of zero.
    auto wrap = [](double deg) {
        if (deg > 180.0)
            return deg - 360.0;
        if (deg <= -180.0)
            return deg + 360.0;
        return deg;
    };
    std::vector<double> pairs;
    for (int i = 0;; ++i) {
        const double t = i * step;
        if (!(t < M_PI))
            break;
        const double cosT = std::cos(t), sinT = std::sin(t);
        // X, Y and Z are the point on a unit sphere whose X axis lies under the sun's meridian.
        // Its product with the sun's direction (cosD, 0, sinD) comes to -sinA, which is why the
        // whole curve has the altitude -a.
        const double X = -sinA * cosD - cosA * cosT * sinD;
        const double Y = cosA * sinT;
        const double Z = cosA * cosT * cosD - sinA * sinD;
        // Rounding can carry Z a hair past 1 or -1, where asin gives NaN; the clamp prevents that.
        const double lat = std::asin(std::clamp(Z, -1.0, 1.0)) * RAD_TO_DEG;
        const double phi = std::atan2(Y, X) * RAD_TO_DEG;
        // The order matters: night begins at subLon + phi and ends at subLon - phi. With the sun
        // over longitude 0 and phi = 90, the span goes from 90 east across the date line to 90
        // west.
        pairs.push_back(wrap(subLonDeg + phi));
        pairs.push_back(lat);
        pairs.push_back(wrap(subLonDeg - phi));
        pairs.push_back(lat);
    }
    std::vector<POINT> points(pairs.size() / 2);
    toClient(pairs.data(), points.data(), static_cast<int>(points.size()));
    // Points come in pairs of equal latitude, so the first one's row stands for both. Where
    // several steps fall on the same row the last one wins, and this choice decides the exact
    // pixels of the span.
    for (size_t i = 0; i + 1 < points.size(); i += 2) {
        const POINT& p1 = points[i];
        const POINT& p2 = points[i + 1];
        if (p1.y < 0 || p1.y >= rows)
            continue;
        curve[static_cast<size_t>(p1.y)] = ShadeSpan{clampX(p1.x), clampX(p2.x)};
    }
    // Rows north of the curve have no points and are either all night or all day. The cosine
    // equals -sin(dec + a), which is not negative when the pole's solar altitude, dec, is at or
    // below -a. For a = 0, a declination of 23.4 degrees gives 0 (day) and -23.4 gives -1 (night).
    const int32_t north = std::cos(dec + M_PI / 2 + a) >= 0 ? -1 : 0;
    for (int r = 0; r < rows && curve[r].left == curve[r].right; ++r)
        curve[r] = ShadeSpan{north, north};
    // The same test for the south pole, where the sun's altitude is -dec: the cosine equals
    // sin(dec - a), so the pole is dark when dec is at least a.
    const int32_t south = std::cos(dec - M_PI / 2 - a) >= 0 ? -1 : 0;
    for (int r = rows - 1; r >= 0 && curve[r].left == curve[r].right; --r)
        curve[r] = ShadeSpan{south, south};
}

// Writes k over the pixels of one span, right being exclusive. Both ends at -1 mean the whole row;
// any other span with equal ends marks nothing. A lone -1 is just an end beyond the edge and is
// clamped to 0.
void MarkSpan(uint8_t* level, int width, const ShadeSpan& s, uint8_t k)
{
    if (s.left == -1 && s.right == -1) {
        std::memset(level, k, static_cast<size_t>(width));
    } else if (s.left < s.right) {
        const int l = std::clamp<int>(s.left, 0, width), r = std::clamp<int>(s.right, 0, width);
        if (r > l)
            std::memset(level + l, k, static_cast<size_t>(r - l));
    } else if (s.left > s.right) {
        // The span goes round the edge and is written in two parts. With a width of 64, {60, 5}
        // marks pixels 60 to 63 and then 0 to 4.
        const int l = std::clamp<int>(s.left, 0, width), r = std::clamp<int>(s.right, 0, width);
        std::memset(level + l, k, static_cast<size_t>(width - l));
        std::memset(level, k, static_cast<size_t>(r));
    }
}

// Gives each pixel the number of the lowest curve that covers it and picks its colour from that: 0
// is the night picture, kShadeCurveCount the day picture, and the levels between are mixtures.
void Blend(const BottomUpRows& out, const BottomUpRows& day, const BottomUpRows& night, int width, int rows,
           const ShadeCurve (&curves)[kShadeCurveCount])
{
    std::vector<uint8_t> level(static_cast<size_t>(std::max(width, 0)));
    for (int r = 0; r < rows; ++r) {
        // Picture rows count from the south and curve entries from the north, so the index is
        // turned round here.
        const size_t entry = static_cast<size_t>(rows - 1 - r);
        std::fill(level.begin(), level.end(), uint8_t(kShadeCurveCount));
        // Curves are marked from the highest number down so that a lower one overwrites a higher
        // one where they overlap. In the other order the wider curves would hide the night inside
        // them.
        for (int k = kShadeCurveCount - 1; k >= 0; --k)
            if (entry < curves[k].size())
                MarkSpan(level.data(), width, curves[k][entry], static_cast<uint8_t>(k));
        uint32_t* o = out.Row(r);
        const uint32_t* d = day.Row(r);
        const uint32_t* n = night.Row(r);
        for (int x = 0; x < width; ++x) {
            const int k = level[static_cast<size_t>(x)];
            if (k == kShadeCurveCount) {
                o[x] = d[x];
            } else if (k == 0) {
                o[x] = n[x];
            } else {
                const int i = k - 1;
                uint32_t px = 0xFF000000u;
                for (int shift = 0; shift < 24; shift += 8) {
                    const uint32_t nv = (n[x] >> shift) & 0xFF, dv = (d[x] >> shift) & 0xFF;
                    // Each product is divided and cut to an integer on its own, and the sum then
                    // depends on it: at level 1, night 100 and day 200 give 1800/19 = 94 plus
                    // 200/19 = 10, so 104, where a single division would give 105. At level 19 the
                    // night's weight is 0 and the day's colour comes through whole.
                    px |= (nv * static_cast<uint32_t>(18 - i) / 19 + dv * static_cast<uint32_t>(i + 1) / 19) << shift;
                }
                o[x] = px;
            }
        }
    }
}

// The layer's draw into a client-sized image, top-down rows (pBits path).
void Draw(const CMapEngine& engine, double jd, uint32_t* bits)
{
    const RECT draw = engine.m_rcDraw;
    const int w = RectWidth(draw), h = RectHeight(draw);
    // The image covers the whole client area, so its rows are clientW pixels apart even where the
    // drawing rectangle is narrower.
    const int clientW = RectWidth(engine.m_rcClient);
    Picture day = Decode(CTimeShadeLayer::kDayImageId);
    Picture night = Decode(CTimeShadeLayer::kNightImageId);
    std::vector<uint32_t> dayPx(static_cast<size_t>(w) * h), nightPx(static_cast<size_t>(w) * h);
    auto rows = [](std::vector<uint32_t>& px, int width) {
        return BottomUpRows{reinterpret_cast<uint8_t*>(px.data()), static_cast<ptrdiff_t>(width) * 4};
    };
    Rescale(rows(day.pixels, day.width), day.width, day.height, rows(dayPx, w), w, h);
    Rescale(rows(night.pixels, day.width), day.width, day.height, rows(nightPx, w), w, h);
    const SolarCoordinates sun = ComputeSolarCoordinates(jd);
    const double subLon = SubSolarLongitude(jd, sun);
    // The engine answers in client pixels, while the curves are indexed from the drawing
    // rectangle's corner. Without the shift an inset rectangle would have its shading displaced by
    // the inset.
    const GeoArrayToClientFn toClient = [&](const double* pairs, POINT* out, int n) {
        engine.GeoArrayToClient(pairs, out, n);
        for (int i = 0; i < n; ++i) {
            out[i].x -= draw.left;
            out[i].y -= draw.top;
        }
    };
    ShadeCurve curves[kShadeCurveCount];
    for (int k = 0; k < kShadeCurveCount; ++k)
        Terminator(curves[k], h, w, ShadeCurveAngle(k), sun.declination, subLon, toClient);
    // Starts at the rectangle's last row and steps upwards with a negative pitch, so that Blend's
    // row 0, the south, lands at the bottom of the top-down image. For a client 420 wide and the
    // rectangle {25, 15, 395, 200}, the first pixel is 199 * 420 + 25 = 83605.
    auto* bottomRow = reinterpret_cast<uint8_t*>(bits + static_cast<size_t>(draw.bottom - 1) * clientW + draw.left);
    Blend(BottomUpRows{bottomRow, -static_cast<ptrdiff_t>(clientW) * 4}, rows(dayPx, w), rows(nightPx, w), w, h,
          curves);
}

}  // namespace reference

namespace {

CTimePoint Utc(int year, int month, int day, int hour, int minute)
{
    SYSTEMTIME st;
    st.wYear = static_cast<WORD>(year);
    st.wMonth = static_cast<WORD>(month);
    st.wDay = static_cast<WORD>(day);
    st.wHour = static_cast<WORD>(hour);
    st.wMinute = static_cast<WORD>(minute);
    CTimePoint t;
    t.SetFromSystemTime(st);
    return t;
}

struct Difference {
    int pixels = 0;
    int largest = 0;  // per channel
};

// Walks the size of a, so b must be at least as large. Any unequal pixel is counted, and the
// largest gap is taken over red, green and blue.
Difference Compare(const QImage& a, const QImage& b)
{
    Difference d;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (p == q)
                continue;
            ++d.pixels;
            d.largest = std::max({d.largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                  std::abs(qBlue(p) - qBlue(q))});
        }
    return d;
}

}  // namespace

TEST(TimeShadeReference, EveryPixelAsTheReferenceDrewIt)
{
    struct Case {
        const char* name;
        CTimePoint when;
        // In days, added to the Julian day: 0.4375 moves the sun on by ten and a half hours.
        double dayOffset;
        RECT client;
        RECT draw;
        CGeoRect extent;
        const char* projection;
    };
    const CGeoRect world(-180, 90, 180, -90);
    const Case cases[] = {
        {"June solstice noon, the pictures' own size", Utc(2026, 6, 21, 12, 0), 0, {0, 0, 1080, 540},
         {0, 0, 1080, 540}, world, ""},
        {"December solstice evening, the program's map", Utc(2026, 12, 21, 18, 30), 0, {0, 0, 722, 361},
         {0, 0, 722, 361}, world, ""},
        {"March equinox, large", Utc(2027, 3, 20, 3, 15), 0, {0, 0, 1920, 960}, {0, 0, 1920, 960}, world, ""},
        {"September, odd size", Utc(2026, 9, 23, 7, 47), 0, {0, 0, 333, 167}, {0, 0, 333, 167}, world, ""},
        {"day offset of clicks", Utc(2026, 2, 1, 0, 0), 0.4375, {0, 0, 500, 250}, {0, 0, 500, 250}, world,
         ""},
        {"inset drawing rectangle", Utc(2026, 5, 5, 9, 9), 0, {0, 0, 420, 230}, {25, 15, 395, 200}, world, ""},
        {"zoomed in", Utc(2026, 8, 1, 14, 0), 0, {0, 0, 600, 300}, {0, 0, 600, 300},
         CGeoRect(-30, 60, 60, 15), ""},
        {"tiny", Utc(2026, 1, 10, 23, 59), 0, {0, 0, 7, 3}, {0, 0, 7, 3}, world, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ScopedXdgDirs dirs;
        CMapEngine engine;
        testsupport::AimAtWholeWorld(engine, c.projection);
        engine.m_Extent = c.extent;
        engine.SetClientRect(c.client);
        engine.m_rcDraw = c.draw;
        // Called after the extent and both rectangles are in place, so that the scale is worked
        // out from this case's values.
        engine.RecalcScale();

        CTimeShadeLayer layer;
        layer.m_pMapEngine = &engine;
        layer.SetTime(&c.when);
        layer.m_dDayOffset = c.dayOffset;
        QImage drawn(RectWidth(c.client), RectHeight(c.client), QImage::Format_RGB32);
        drawn.fill(0xFF123456u);
        // Both images start with the same fill and are compared over the whole client area. The
        // reference writes only inside the drawing rectangle, so a stray pixel of the layer's in
        // the border counts as a difference.
        QImage expected = drawn.copy();
        layer.Draw(nullptr, nullptr, reinterpret_cast<uint32_t*>(drawn.bits()));
        // A second draw at the same size reuses what the first prepared.
        layer.Draw(nullptr, nullptr, reinterpret_cast<uint32_t*>(drawn.bits()));
        reference::Draw(engine, c.when.GetJulianDay() + c.dayOffset, reinterpret_cast<uint32_t*>(expected.bits()));

        const Difference d = Compare(drawn, expected);
        const int total = drawn.width() * drawn.height();
        // These bounds tell a slight rounding difference from a gross one when the exact check
        // below fails. They don't stop the test, so all the results are reported.
        if (d.pixels > 0) {
            EXPECT_LE(d.largest, 1);
            EXPECT_LT(d.pixels * 1000, total);
        }
        // The quick paths are exact, not merely close.
        EXPECT_EQ(d.pixels, 0);
        // Guards against an empty success: if neither side drew anything, the images would be
        // equal but the middle would still have the fill colour.
        EXPECT_NE(expected.pixel(RectWidth(c.client) / 2, RectHeight(c.client) / 2), 0xFF123456u);
    }
}

TEST(TimeShadeReference, EveryPixelAsTheReferenceDrewItThroughTheYear)
{
    // The program's map at instants spread over a year and the day, the
    // sun's declination and longitude taking every kind of value.
    testsupport::ScopedXdgDirs dirs;
    CMapEngine engine;
    ShowWorldPart(engine, 722, 361, false, 1.0);
    CTimeShadeLayer layer;
    layer.m_pMapEngine = &engine;
    for (int i = 0; i < 16; ++i) {
        // Each multiplier shares no factor with its modulus, so the sixteen days, hours and
        // minutes all differ and every month occurs. Days stop at 28 to exist in any month. For i
        // = 3 this is 6 October, 15:51.
        const CTimePoint when = Utc(2026, 1 + (i * 7) % 12, 1 + (i * 11) % 28, (i * 5) % 24, (i * 37) % 60);
        SCOPED_TRACE(i);
        // One layer serves all the instants, so whatever it keeps from one draw must not show in
        // the next.
        layer.SetTime(&when);
        QImage drawn(722, 361, QImage::Format_RGB32), expected(722, 361, QImage::Format_RGB32);
        drawn.fill(0xFF123456u);
        expected.fill(0xFF123456u);
        layer.Draw(nullptr, nullptr, reinterpret_cast<uint32_t*>(drawn.bits()));
        reference::Draw(engine, when.GetJulianDay(), reinterpret_cast<uint32_t*>(expected.bits()));
        EXPECT_EQ(Compare(drawn, expected).pixels, 0);
    }
}

TEST(TimeShadeReference, TheBlendOfAnySpansIsTheLevelArrayBlend)
{
    // Spans of every form, nested or not: whole-row night, empty, plain,
    // across the edge, touching the edges, past them.
    constexpr int w = 61, h = 200;
    uint32_t seed = 12345;
    // A generator with a fixed seed, so a failure comes back the same on every run. The low bits
    // of such a sequence repeat quickly and are shifted out; results are 0 to 999.
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 8) % 1000);
    };
    ShadeCurve curves[kShadeCurveCount];
    for (int k = 0; k < kShadeCurveCount; ++k) {
        curves[k].resize(h);
        for (int r = 0; r < h; ++r) {
            ShadeSpan& s = curves[k][static_cast<size_t>(r)];
            const int form = next() % 8;
            if (r % 3 == 0) {
                // Nested about the middle, the usual row.
                s = ShadeSpan{20 - k / 2, 40 + k / 2};
                if (r % 6 == 0)
                    s = ShadeSpan{50 + k / 3, 10 - k / 3};
            } else if (form == 0) {
                s = ShadeSpan{-1, -1};
            } else if (form == 1) {
                // Equal ends anywhere from 0 to w, w included, must leave the row unmarked.
                const int x = next() % (w + 1);
                s = ShadeSpan{x, x};
            } else {
                // Ends run from -1 to 62, one past each side of the 61 pixels, and come in either
                // order. Two ends of -1 by chance make a whole row of night.
                s = ShadeSpan{next() % (w + 3) - 1, next() % (w + 3) - 1};
            }
        }
    }
    std::vector<uint32_t> day(static_cast<size_t>(w) * h), night(day.size());
    for (size_t i = 0; i < day.size(); ++i) {
        day[i] = 0xFF000000u | static_cast<uint32_t>(next() * 16777) % 0xFFFFFFu;
        night[i] = 0xFF000000u | static_cast<uint32_t>(next() * 9973) % 0xFFFFFFu;
    }
    // The pictures are opaque and these start at zero, so a pixel that one blend leaves out can't
    // match the other's.
    std::vector<uint32_t> got(day.size(), 0), want(day.size(), 0);
    auto rows = [](std::vector<uint32_t>& px) {
        return BottomUpRows{reinterpret_cast<uint8_t*>(px.data()), static_cast<ptrdiff_t>(w) * 4};
    };
    BlendTimeShade(rows(got), rows(day), rows(night), w, h, curves);
    reference::Blend(rows(want), rows(day), rows(night), w, h, curves);
    for (size_t i = 0; i < got.size(); ++i)
        ASSERT_EQ(got[i], want[i]) << "pixel " << i % w << " of row " << i / w;
}

TEST(TimeShadeReference, RowsNestedAcrossTheMapEdgeBlendAsTheLevelArrayDoes)
{
    // Night that reaches the map's edge for the wider curves only: their
    // runs go on from the other side, round the row, around the narrower
    // ones. Each row a kind of such nesting.
    constexpr int w = 64;
    struct Row {
        const char* name;
        int left0, right0;     // curve 0's run
        int leftStep, rightStep;  // how much wider each next curve is on each side
    };
    const Row kinds[] = {
        {"over the left edge", 6, 20, 1, 1},
        {"over the right edge", 40, 58, 1, 1},
        {"from the left edge on", 3, 10, 1, 0},
        {"up to the right edge", 50, 61, 0, 1},
        {"to the right edge exactly, then over it", 44, 63, 0, 1},
        {"wrapped from the start", 60, 5, 1, 1},
        {"to pixel 0 exactly", 19, 30, 1, 1},
    };
    const int h = static_cast<int>(std::size(kinds)) * 3;
    ShadeCurve curves[kShadeCurveCount];
    for (int k = 0; k < kShadeCurveCount; ++k) {
        curves[k].resize(h);
        for (int r = 0; r < h; ++r) {
            const Row& kind = kinds[r / 3];
            // A third of the rows end on curves that are night all along,
            // a third start with curves that have no night.
            if (r % 3 == 1 && k >= 15) {
                // Curves 15 to 19 cover the whole row here, so no pixel of it may be plain day.
                curves[k][static_cast<size_t>(r)] = ShadeSpan{-1, -1};
                continue;
            }
            if (r % 3 == 2 && k < 2) {
                curves[k][static_cast<size_t>(r)] = ShadeSpan{w, w};
                continue;
            }
            // The remainder is taken twice because it keeps the sign of a negative number: 6 - 7 =
            // -1 becomes 63.
            const int left = ((kind.left0 - k * kind.leftStep) % w + w) % w;
            // As an exclusive end, right lies in 1 to 64, so the last pixel is what gets wrapped.
            // From 63 with a step of 1, curve 1 ends at 64, exactly at the edge, and curve 2 at 1,
            // round the other side.
            const int right = ((kind.right0 + k * kind.rightStep - 1) % w + w) % w + 1;
            curves[k][static_cast<size_t>(r)] = ShadeSpan{left, right};
        }
    }
    std::vector<uint32_t> day(static_cast<size_t>(w) * h), night(day.size());
    for (size_t i = 0; i < day.size(); ++i) {
        day[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u) % 0xFFFFFFu;
        night[i] = 0xFF000000u | static_cast<uint32_t>(i * 40503u + 7) % 0xFFFFFFu;
    }
    std::vector<uint32_t> got(day.size(), 0), want(day.size(), 0);
    auto rows = [](std::vector<uint32_t>& px) {
        return BottomUpRows{reinterpret_cast<uint8_t*>(px.data()), static_cast<ptrdiff_t>(w) * 4};
    };
    BlendTimeShade(rows(got), rows(day), rows(night), w, h, curves);
    reference::Blend(rows(want), rows(day), rows(night), w, h, curves);
    for (size_t i = 0; i < got.size(); ++i) {
        // Turns the pixel's row, counted from the south, into the curves' entry, three of which
        // belong to each kind. Pixel 0 is entry 20, of the last kind.
        const int entry = h - 1 - static_cast<int>(i) / w;
        ASSERT_EQ(got[i], want[i]) << kinds[entry / 3].name << ", pixel " << i % w << " of row " << entry;
    }
}

namespace {

// Calls check(w, h, curves, day, night) for the rows' curves the held
// pictures are tried on: the twenty of instants through the year, nested
// about the middle, across the edge, and spans of any form; at widths in
// whole blocks of a packed picture and cut short. The night picture is dark
// but for lit stretches and stray lights, as at night; both are opaque.
template <class Check>
void ForEachHeldPictureCase(const Check& check)
{
    uint32_t seed = 777;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 8) % 1000);
    };
    const int widths[] = {64, 61, 203};
    for (const int w : widths) {
        constexpr int h = 120;
        SCOPED_TRACE(w);
        // A plain whole-world map: longitude -180 falls on column 0 and latitude 90 on row 0.
        // Latitude -90 falls on row h, just outside the rows.
        const auto toClient = [w](const double* pairs, POINT* out, int n) {
            for (int i = 0; i < n; ++i)
                out[i] = POINT{static_cast<LONG>((pairs[2 * i] + 180.0) * w / 360.0),
                               static_cast<LONG>((90.0 - pairs[2 * i + 1]) * h / 180.0)};
        };
        for (int form = 0; form < 4; ++form) {
            SCOPED_TRACE(form);
            ShadeCurve curves[kShadeCurveCount];
            if (form < 2) {
                // The curves of an instant: June noon, then a March morning.
                ComputeShadeCurves(curves, h, w, form == 0 ? 23.4 : -1.0, form == 0 ? 0.0 : 170.0, toClient, true);
            } else {
                for (int k = 0; k < kShadeCurveCount; ++k) {
                    curves[k].resize(h);
                    for (int r = 0; r < h; ++r) {
                        ShadeSpan& s = curves[k][static_cast<size_t>(r)];
                        // For w = 64, odd rows widen about the middle from {29, 36} at curve 0 to
                        // {10, 55} at curve 19. Even rows cross the edge, from {59, 4} to {40,
                        // 23}.
                        if (form == 2)
                            s = r % 2 ? ShadeSpan{(w / 2 - 3 - k + w) % w, (w / 2 + 3 + k) % w + 1}
                                      : ShadeSpan{(w - 5 - k) % w, (4 + k) % w};
                        else
                            s = ShadeSpan{next() % (w + 3) - 1, next() % (w + 3) - 1};
                    }
                }
            }
            std::vector<uint32_t> day(static_cast<size_t>(w) * h), night(day.size(), 0xFF000000u);
            for (size_t i = 0; i < day.size(); ++i) {
                day[i] = 0xFF000000u | static_cast<uint32_t>(next() * 16777) % 0xFFFFFFu;
                // Lit stretches are 23 pixels out of every 92, counted through the whole picture
                // and not by row, so they start at shifting columns and can run over a row's end.
                // About 3 in 100 of the other pixels are lit singly.
                if ((i / 23) % 4 == 0 || next() < 30)
                    night[i] = 0xFF000000u | static_cast<uint32_t>(next() * 9973) % 0xFFFFFFu;
            }
            check(w, h, curves, day, night);
        }
    }
}

// Only a view of px with its first w pixels as row 0: the vector must outlive it and must not be
// resized meanwhile.
BottomUpRows RowsOf(std::vector<uint32_t>& px, int w)
{
    return BottomUpRows{reinterpret_cast<uint8_t*>(px.data()), static_cast<ptrdiff_t>(w) * 4};
}

}  // namespace

// A night picture held packed blends to the bits of the same picture held
// whole, and so of the level array, whatever the rows' curves.
TEST(TimeShadeReference, APackedNightPictureBlendsAsTheWholeOne)
{
    ForEachHeldPictureCase([](int w, int h, const ShadeCurve (&curves)[kShadeCurveCount], std::vector<uint32_t>& day,
                              std::vector<uint32_t>& night) {
        // The colour given is the one that fills the dark parts of the night picture. Rows are
        // added from row 0 on, so their order matches that of the whole picture.
        PackedRows packed(w, 0xFF000000u);
        for (int r = 0; r < h; ++r)
            packed.AddRow(RowsOf(night, w).Row(r));
        std::vector<uint32_t> got(day.size(), 0), whole(day.size(), 0), want(day.size(), 0);
        BlendTimeShade(RowsOf(got, w), RowsOf(day, w), packed, w, h, curves);
        BlendTimeShade(RowsOf(whole, w), RowsOf(day, w), RowsOf(night, w), w, h, curves);
        reference::Blend(RowsOf(want, w), RowsOf(day, w), RowsOf(night, w), w, h, curves);
        for (size_t i = 0; i < got.size(); ++i) {
            // Checked against the whole picture first, which tells a failure of the packed form
            // from one that both forms share. A failed assertion leaves only this function, and
            // the remaining cases still run.
            ASSERT_EQ(got[i], whole[i]) << "pixel " << i % w << " of row " << i / w;
            ASSERT_EQ(got[i], want[i]) << "pixel " << i % w << " of row " << i / w;
        }
    });
}

namespace {

// The day picture as held blends to the bits of the reference, with the
// night picture held whole and packed.
template <class HeldDay>
void ExpectHeldDayBlendsAsTheReference(const HeldDay& held, int w, int h, const ShadeCurve (&curves)[kShadeCurveCount],
                                       std::vector<uint32_t>& day, std::vector<uint32_t>& night)
{
    // Packs the night picture here so that each way of holding the day picture is tried with both
    // ways of holding the night.
    PackedRows packed(w, 0xFF000000u);
    for (int r = 0; r < h; ++r)
        packed.AddRow(RowsOf(night, w).Row(r));
    std::vector<uint32_t> overWhole(day.size(), 0), overPacked(day.size(), 0), want(day.size(), 0);
    BlendTimeShade(RowsOf(overWhole, w), held, RowsOf(night, w), w, h, curves);
    BlendTimeShade(RowsOf(overPacked, w), held, packed, w, h, curves);
    reference::Blend(RowsOf(want, w), RowsOf(day, w), RowsOf(night, w), w, h, curves);
    for (size_t i = 0; i < want.size(); ++i) {
        ASSERT_EQ(overWhole[i], want[i]) << "whole night, pixel " << i % w << " of row " << i / w;
        ASSERT_EQ(overPacked[i], want[i]) << "packed night, pixel " << i % w << " of row " << i / w;
    }
}

}  // namespace

// A day picture held in three bytes a pixel blends to the bits of the
// reference, with the night picture held whole and packed.
TEST(TimeShadeReference, AThreeByteDayPictureBlendsAsTheWholeOne)
{
    ForEachHeldPictureCase([](int w, int h, const ShadeCurve (&curves)[kShadeCurveCount], std::vector<uint32_t>& day,
                              std::vector<uint32_t>& night) {
        // The day pixels are all opaque, and three bytes have no room for alpha, so the blend has
        // to supply 0xFF itself to equal the reference.
        RgbRows rgb(w);
        for (int r = 0; r < h; ++r)
            rgb.AddRow(RowsOf(day, w).Row(r));
        ExpectHeldDayBlendsAsTheReference(rgb, w, h, curves, day, night);
    });
}

// A coded day picture blends to the bits of the reference, with the night
// picture held whole and packed.
TEST(TimeShadeReference, ACodedDayPictureBlendsAsTheWholeOne)
{
    ForEachHeldPictureCase([](int w, int h, const ShadeCurve (&curves)[kShadeCurveCount], std::vector<uint32_t>& day,
                              std::vector<uint32_t>& night) {
        CodedRgbRows coded(w);
        // Each row is handed over with the one added before it, so rows must go in from 0 upwards.
        // The first has none before it and passes null.
        for (int r = 0; r < h; ++r)
            coded.AddRow(RowsOf(day, w).Row(r), r ? RowsOf(day, w).Row(r - 1) : nullptr);
        ExpectHeldDayBlendsAsTheReference(coded, w, h, curves, day, night);
    });
}
