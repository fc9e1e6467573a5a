#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include <gtest/gtest.h>

#include <QImage>

#include "mapengine/engine/MapEngine.h"
#include "mapengine/layers/MapScaleLayer.h"
#include "platform/base/archive.h"
#include "platform/base/winmath.h"
#include "platform/ui/gdi/dc.h"
#include "tests/mapengine/MessageRecorder.h"
#include "tests/support/ScopedXdgDirs.h"
#include "tests/support/WholeWorldView.h"

TEST(MapScaleLabels, DegreeTextsAndHemisphereLetters)
{
    struct Case {
        double value;
        bool longitude;
        bool hemisphere;
        const char* text;
        bool whole;
    };
    const Case cases[] = {
        {12.0 + 30.0 / 60 + 45.0 / 3600, true, true, "12\xC2\xB0" "30\"45'E", false},
        {-75.5, true, true, "75\xC2\xB0" "30\"W", false},
        {0.0, true, true, "0\xC2\xB0" "E", true},
        {-30.0, false, true, "30\xC2\xB0" "S", true},
        {45.0, false, false, "45\xC2\xB0", true},
        {-0.9999999999, false, true, "1\xC2\xB0" "S", true},
        {10.0 + 59.0 / 60 + 59.9999 / 3600, true, false, "11\xC2\xB0", true},
    };
    for (const Case& c : cases) {
        bool whole = !c.whole;
        EXPECT_EQ(FormatGraticuleLabel(c.value, c.longitude, c.hemisphere, &whole), c.text) << c.value;
        EXPECT_EQ(whole, c.whole) << c.value;
    }
}

TEST(MapScaleLabels, TimeZoneLabels)
{
    EXPECT_EQ(FormatZoneLabel(-7.5, true), "GMT");
    EXPECT_EQ(FormatZoneLabel(7.5, true), "GMT +1");
    EXPECT_EQ(FormatZoneLabel(-22.5, true), "GMT -1");
    EXPECT_EQ(FormatZoneLabel(7.5, false), "+1");
    EXPECT_EQ(FormatZoneLabel(-22.5, false), "-1");
}

TEST(MapScaleSpacing, AutomaticTable)
{
    EXPECT_DOUBLE_EQ(AutomaticSpacing(360.0), 15.0);
    EXPECT_DOUBLE_EQ(AutomaticSpacing(180.0), 10.0);
    EXPECT_DOUBLE_EQ(AutomaticSpacing(0.005), 1.0 / 3600);
    EXPECT_DOUBLE_EQ(AutomaticSpacing(10.0), 0.5);
}

TEST(MapScaleSpacing, DoublingEndsEvenInANarrowWindow)
{
    // Ten labels fit: 360 / 15 = 24 lines do not, 360 / 60 = 6 do.
    EXPECT_DOUBLE_EQ(FitSpacing(15.0, 500, 50, 360.0), 60.0);
    // Narrower than one label: doubling stops at 180 instead of running on.
    EXPECT_DOUBLE_EQ(FitSpacing(15.0, 30, 50, 360.0), 180.0);
    EXPECT_DOUBLE_EQ(FitSpacing(1.0 / 3600, 0, 50, 360.0), 180.0);
}

TEST(MapScaleSpacing, BadSpacingsAreRefused)
{
    struct Case {
        double in;
        bool ok;
        double out;
    };
    const Case cases[] = {
        {0.0, false, 0.0},
        {-5.0, false, 0.0},
        {std::numeric_limits<double>::quiet_NaN(), false, 0.0},
        {std::numeric_limits<double>::infinity(), false, 0.0},
        {1e-9, true, 1.0 / 3600},
        {400.0, true, 90.0},
        {15.0, true, 15.0},
    };
    for (const Case& c : cases) {
        double s = c.in;
        EXPECT_EQ(SanitizeSpacing(&s), c.ok) << c.in;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(s, c.out) << c.in;
        }
    }
}

TEST(MapScaleLayerRecord, RoundTripAndHostileSpacing)
{
    CMapScaleLayer layer;
    EXPECT_EQ(layer.m_dwFlags, static_cast<DWORD>(MSF_AUTOSPACING));
    EXPECT_DOUBLE_EQ(layer.m_dSpacing, 15.0);
    layer.m_nStyle = MSS_FLAT;
    layer.m_dSpacing = 7.5;
    layer.m_dwFlags = MSF_GRID;
    CArchive out;
    layer.Serialize(out);
    CArchive in(out.GetBuffer().data(), out.GetBuffer().size());
    CMapScaleLayer back;
    back.Serialize(in);
    EXPECT_EQ(in.Remaining(), 0u);
    EXPECT_EQ(back.m_nStyle, MSS_FLAT);
    EXPECT_DOUBLE_EQ(back.m_dSpacing, 7.5);
    EXPECT_EQ(back.m_dwFlags, static_cast<DWORD>(MSF_GRID));

    // A stored NaN spacing turns automatic spacing on instead.
    std::vector<uint8_t> bytes = out.GetBuffer();
    CMapScaleLayer probe;
    CArchive base;
    probe.CMapLayer::Serialize(base);
    const size_t spacingAt = base.GetBuffer().size() + 4;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::memcpy(&bytes[spacingAt], &nan, 8);
    CArchive hostile(bytes.data(), bytes.size());
    CMapScaleLayer h;
    h.Serialize(hostile);
    EXPECT_TRUE(h.m_dwFlags & MSF_AUTOSPACING);
    EXPECT_DOUBLE_EQ(h.m_dSpacing, 15.0);
}

TEST(MapScaleLayerDraw, GridLinesFallOnTheSpacing)
{
    testsupport::ScopedXdgDirs dirs;
    CMapEngine engine;
    testsupport::ShowWholeWorld(engine, 360, 180);
    CMapScaleLayer layer;
    layer.m_pMapEngine = &engine;
    layer.m_dwFlags = MSF_GRID;  // fixed spacing of 15 degrees
    layer.CreateFonts();
    QImage img(360, 180, QImage::Format_RGB32);
    img.fill(0xFFFFFFFFu);
    CDC dc(&img);
    layer.Draw(&dc, nullptr, nullptr);
    const QRgb grid = 0xFF808080u;
    EXPECT_EQ(img.pixel(100, 90), grid);   // the equator
    EXPECT_EQ(img.pixel(100, 45), grid);   // 45 N
    EXPECT_EQ(img.pixel(195, 120), grid);  // the meridian at 15 E
    EXPECT_EQ(img.pixel(100, 100), 0xFFFFFFFFu);
    EXPECT_EQ(img.pixel(187, 20), 0xFFFFFFFFu);
}

TEST(MapScaleSpacing, OnePassDrawsAtMostTwoThousandLinesPerAxis)
{
    struct Case {
        double spacing, lonSpan, latSpan, drawn;
    } cases[] = {
        {1.0 / 3600, 360, 180, 0.18},      // 1.3 million lines: the 648th multiple
        {1.0 / 3600, 720, 360, 0.18},      // past the world counts as the world
        {0.25, 360, 180, 0.25},            // 1440 lines fit
        {0.18, 360, 180, 0.18},            // exactly 2000
        {0.1, 360, 180, 0.2},
        {0.1, 10, 250, 0.1},               // 1800 parallels fit
        {1.0 / 3600, 0.1, 0.05, 1.0 / 3600},
        {1.0 / 3600, 1.0, 0.5, 2.0 / 3600},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(CapGraticuleSpacing(c.spacing, c.lonSpan, c.latSpan), c.drawn, 1e-12)
            << c.spacing << " over " << c.lonSpan;

    // The layer draws at the capped spacing and keeps the one it was given.
    testsupport::ScopedXdgDirs dirs;
    CMapEngine engine;
    testsupport::AimAtWholeWorld(engine, "", 0, 0);
    engine.m_rcDraw = RECT{0, 0, 360, 180};
    CMapScaleLayer layer;
    layer.m_pMapEngine = &engine;
    layer.m_dwFlags = MSF_GRID;
    layer.m_dSpacing = 1.0 / 3600;
    EXPECT_NEAR(layer.CurrentSpacing(nullptr), 0.18, 1e-12);
    EXPECT_DOUBLE_EQ(layer.m_dSpacing, 1.0 / 3600);
    engine.m_Extent = CGeoRect(0, 0.1, 0.1, 0);
    EXPECT_DOUBLE_EQ(layer.CurrentSpacing(nullptr), 1.0 / 3600);
}

namespace {

constexpr COLORREF kDark = RGB(200, 0, 0);
constexpr COLORREF kLight = RGB(0, 0, 200);
constexpr COLORREF kTime = RGB(220, 220, 0);
constexpr COLORREF kCorner = RGB(0, 140, 0);
constexpr QRgb kBlack = 0xFF000000u;

QRgb Rgb(COLORREF c) { return 0xFF000000u | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

// A window-less engine showing the whole world with its scales, the map
// mapW x mapH inside the frame of the style, drawn by one graticule layer
// with a fixed spacing and colours that tell the boxes apart.
struct FramedWorld {
    testsupport::ScopedXdgDirs dirs;
    CMapEngine engine;
    CMapScaleLayer layer;
    QImage image;

    FramedWorld(int style, DWORD flags, int mapW = 720, int mapH = 360, double spacing = 30.0,
                const std::string& projection = "")
    {
        testsupport::AimAtWholeWorld(engine, projection, MEF_BORDER, MEF_KEEPASPECT);
        layer.m_pMapEngine = &engine;
        layer.m_nStyle = style;
        layer.m_dwFlags = flags;
        layer.m_dSpacing = spacing;
        layer.m_crDarkBox = kDark;
        layer.m_crLightBox = kLight;
        layer.m_crTimeBox = kTime;
        layer.m_crCorner = kCorner;
        layer.CreateFonts();
        layer.LayOutBorder();
        const int b = engine.m_nBorderWidth;
        engine.SetClientRect(RECT{0, 0, mapW + 2 * b, mapH + 2 * b});
        layer.LayOutBorder();
        engine.RecalcScale();
        Draw();
    }
    void Draw()
    {
        image = QImage(RectWidth(engine.m_rcClient), RectHeight(engine.m_rcClient), QImage::Format_RGB32);
        image.fill(0xFFFFFFFFu);
        CDC dc(&image);
        layer.Draw(&dc, nullptr, nullptr);
    }
    RECT Frame() const { return layer.BandFrame(); }
    int X(double lon) const
    {
        POINT p;
        engine.GeoToClient(lon, 0, &p);
        return p.x;
    }
    int Y(double lat) const
    {
        POINT p;
        engine.GeoToClient(0, lat, &p);
        return p.y;
    }
    SIZE Extent(const std::string& text)
    {
        QImage scratch(8, 8, QImage::Format_RGB32);
        CDC dc(&scratch);
        dc.SelectObject(layer.m_HorzFont);
        return dc.GetTextExtent(text);
    }
};

// Where the text, drawn alone at (x, y) in the font, puts black pixels.
std::vector<QPoint> GlyphPixels(QSize size, const CFont& font, int x, int y, const std::string& text)
{
    QImage alone(size, QImage::Format_RGB32);
    alone.fill(0xFFFFFFFFu);
    CDC dc(&alone);
    dc.SelectObject(font);
    dc.SetBkMode(TRANSPARENT);
    dc.TextOut(x, y, text);
    std::vector<QPoint> pixels;
    for (int j = 0; j < alone.height(); ++j)
        for (int i = 0; i < alone.width(); ++i)
            if (alone.pixel(i, j) == kBlack)
                pixels.emplace_back(i, j);
    return pixels;
}

// The label is on the map's picture: its every glyph pixel is black there,
// inside the window and inside the given margin (x or y range).
void ExpectLabel(const FramedWorld& w, const CFont& font, int x, int y, const std::string& text, const RECT& margin,
                 const char* what)
{
    const std::vector<QPoint> glyphs = GlyphPixels(w.image.size(), font, x, y, text);
    ASSERT_GE(glyphs.size(), 8u) << what << ": the label falls outside the window";
    int missing = 0, outside = 0;
    for (const QPoint& p : glyphs) {
        missing += w.image.pixel(p) != kBlack;
        outside += !PtInRect(margin, POINT{p.x(), p.y()});
    }
    EXPECT_EQ(missing, 0) << what << ": " << text;
    EXPECT_EQ(outside, 0) << what << ": " << text << " leaves the margin";
}

}  // namespace

// Every label lands in the margin between the window's edge and its band,
// on its own side, in each frame style; the bands and corners lie at the
// frame inset.
TEST(MapScaleLayerDraw, LabelsBandsAndCornersStandInTheFrame)
{
    for (int style : {MSS_RAISED, MSS_FLAT, MSS_SIMPLE}) {
        SCOPED_TRACE(style);
        FramedWorld w(style, MSF_GRID);
        const RECT f = w.Frame();
        const RECT client = w.engine.m_rcClient;
        const int in = w.layer.m_nBandInner, out = w.layer.m_nBandOuter;
        const bool simple = style == MSS_SIMPLE;
        const std::string zero = "0\xC2\xB0";
        const SIZE ext = w.Extent(zero);
        const int cx = ext.cx, cy = ext.cy, h = cx / 2;

        // Top and bottom: the label of the prime meridian, centred on it.
        const int X = w.X(0);
        ExpectLabel(w, w.layer.m_HorzFont, X - cx / 2, f.top + in - cy - (simple ? 0 : 2), zero,
                    RECT{0, 0, client.right, f.top + in}, "top");
        ExpectLabel(w, w.layer.m_HorzFont, X - cx / 2, f.bottom - in + (simple ? 0 : 2), zero,
                    RECT{0, f.bottom - in, client.right, client.bottom}, "bottom");
        // Left reads upward, right downward, centred on the equator.
        const int Y = w.Y(0);
        ExpectLabel(w, w.layer.m_UpFont, f.left + in - cy - (simple ? 1 : 3), Y + h, zero,
                    RECT{0, 0, f.left + in, client.bottom}, "left");
        ExpectLabel(w, w.layer.m_DownFont, f.right - in + cy + (simple ? 2 : 4), Y - h, zero,
                    RECT{f.right - in, 0, client.right, client.bottom}, "right");

        const QRgb corner = w.image.pixel(f.left + in, f.top + in);
        if (simple) {
            EXPECT_NE(corner, Rgb(kCorner));
            EXPECT_NE(w.image.pixel(X + 5, f.top + in + 1), Rgb(kDark));
            continue;
        }
        EXPECT_EQ(corner, Rgb(kCorner));
        EXPECT_EQ(w.image.pixel(f.right - in - 1, f.bottom - in - 1), Rgb(kCorner));
        // Boxes alternate from the west end, dark first: 0..30 E is the
        // seventh, 30..60 E the eighth; from the south 0..30 N the fourth.
        for (int y : {f.top + in, f.top + out - 1, f.bottom - out, f.bottom - in - 1}) {
            EXPECT_EQ(w.image.pixel(w.X(15), y), Rgb(kDark)) << y;
            EXPECT_EQ(w.image.pixel(w.X(45), y), Rgb(kLight)) << y;
        }
        for (int x : {f.left + in, f.left + out - 1, f.right - out, f.right - in - 1}) {
            EXPECT_EQ(w.image.pixel(x, w.Y(15)), Rgb(kLight)) << x;
            EXPECT_EQ(w.image.pixel(x, w.Y(45)), Rgb(kDark)) << x;
        }
        // The bands stop at their offsets.
        EXPECT_NE(w.image.pixel(w.X(15), f.top + in - 1), Rgb(kDark));
        EXPECT_NE(w.image.pixel(w.X(15), f.top + out), Rgb(kDark));
    }
}

// On a projection whose meridians meet at the poles (Mollweide) the top
// and bottom scales still label each meridian, where it lies across the
// map, as on the unprojected map; their bands alternate along it too.
TEST(MapScaleLayerDraw, MeridiansMeetingAtThePolesAreLabelledApart)
{
    for (const char* projection : {"", "+proj=moll +lon_0=0"}) {
        SCOPED_TRACE(projection);
        FramedWorld w(MSS_RAISED, MSF_GRID, 720, 360, 30.0, projection);
        const RECT f = w.Frame();
        const RECT client = w.engine.m_rcClient;
        const int in = w.layer.m_nBandInner;
        ASSERT_LT(w.X(-90), w.X(0));
        ASSERT_LT(w.X(0), w.X(90));
        for (double lon : {-90.0, 0.0, 90.0}) {
            const std::string text = lon == 0 ? "0\xC2\xB0" : "90\xC2\xB0";
            const SIZE ext = w.Extent(text);
            const int X = w.X(lon);
            ExpectLabel(w, w.layer.m_HorzFont, X - ext.cx / 2, f.top + in - ext.cy - 2, text,
                        RECT{0, 0, client.right, f.top + in}, "top");
            ExpectLabel(w, w.layer.m_HorzFont, X - ext.cx / 2, f.bottom - in + 2, text,
                        RECT{0, f.bottom - in, client.right, client.bottom}, "bottom");
        }
        // 0..30 E is the seventh box from the west, dark; the eighth light.
        EXPECT_EQ(w.image.pixel(w.X(15), f.top + in), Rgb(kDark));
        EXPECT_EQ(w.image.pixel(w.X(45), f.top + in), Rgb(kLight));
    }
}

// The zone band: "GMT" over the zone of Greenwich, "GMT +1" and "GMT -1"
// beside it, centred in their zones; a zone narrower than its long label
// shows the short form.
TEST(MapScaleLayerDraw, TimeZoneBandAndItsLabels)
{
    struct Case {
        int mapWidth;
        double zone;
        const char* text;
    } cases[] = {
        {1080, -7.5, "GMT"}, {1080, 7.5, "GMT +1"}, {1080, -22.5, "GMT -1"}, {360, 7.5, "+1"}, {360, -22.5, "-1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        FramedWorld w(MSS_FLAT, MSF_TIMEZONES, c.mapWidth, c.mapWidth / 2);
        const RECT f = w.Frame();
        const int in = w.layer.m_nBandInner, out = w.layer.m_nBandOuter;
        const int X = w.X(c.zone), right = w.X(c.zone + 15);
        if (c.mapWidth == 1080)
            ASSERT_LT(w.Extent(c.text).cx, right - X) << "the long label must fit for this case";
        else
            ASSERT_GE(w.Extent(std::string("GMT ") + c.text).cx, right - X) << "the zone must be narrow here";
        const SIZE ext = w.Extent(c.text);
        ExpectLabel(w, w.layer.m_HorzFont, X + (right - X) / 2 - ext.cx / 2, f.bottom - in + 2, c.text,
                    RECT{X, f.bottom - in, right, w.engine.m_rcClient.bottom}, "zone");
        // Zones alternate dark and the time box colour, Greenwich's dark.
        const bool dark = std::fmod(c.zone + 187.5, 30.0) == 0.0;
        EXPECT_EQ(w.image.pixel((X + right) / 2, f.bottom - out), Rgb(dark ? kDark : kTime));
        EXPECT_EQ(w.image.pixel((X + right) / 2, f.bottom - in - 1), Rgb(dark ? kDark : kTime));
    }
}

// Through a projection that wraps a longitude past 180 to the west, the
// zone at the east end (172.5 to 187.5) still ends at the map's east edge:
// its label stands there, not half-way back over Greenwich's "GMT".
TEST(MapScaleLayerDraw, TheEastmostZoneLabelStaysAtTheEastEndOfAProjectedMap)
{
    FramedWorld w(MSS_FLAT, MSF_TIMEZONES, 1080, 540, 30.0, "+proj=gall +lon_0=0");
    ASSERT_LT(w.X(187.5), w.X(0)) << "the projection must wrap past 180 for this case";
    const RECT f = w.Frame();
    const int in = w.layer.m_nBandInner;
    const LONG bottom = w.engine.m_rcClient.bottom;
    const int gmtLeft = w.X(-7.5), gmtRight = w.X(7.5);
    const SIZE gmt = w.Extent("GMT");
    const int gmtX = gmtLeft + (gmtRight - gmtLeft) / 2 - gmt.cx / 2;
    ExpectLabel(w, w.layer.m_HorzFont, gmtX, f.bottom - in + 2, "GMT",
                RECT{gmtLeft, f.bottom - in, gmtRight, bottom}, "Greenwich");
    const std::vector<QPoint> glyphs = GlyphPixels(w.image.size(), w.layer.m_HorzFont, gmtX, f.bottom - in + 2, "GMT");
    int strays = 0;
    for (int y = f.bottom - in + 2; y < f.bottom - in + 2 + gmt.cy; ++y)
        for (int x = gmtLeft + 1; x < gmtRight; ++x)
            strays += w.image.pixel(x, y) == kBlack && std::find(glyphs.begin(), glyphs.end(), QPoint(x, y)) == glyphs.end();
    EXPECT_EQ(strays, 0) << "another label is drawn over Greenwich's";
    // The zones alternate from the west end as on a plain map, where the
    // half zone west of 172.5 W counts too: Greenwich's is dark.
    EXPECT_EQ(w.image.pixel((gmtLeft + gmtRight) / 2, f.bottom - w.layer.m_nBandOuter), Rgb(kDark));

    const int east = w.X(172.5), edge = w.X(180);
    const SIZE twelve = w.Extent("+12");
    ExpectLabel(w, w.layer.m_HorzFont, east + (edge - east) / 2 - twelve.cx / 2, f.bottom - in + 2, "+12",
                RECT{east - twelve.cx, f.bottom - in, edge + twelve.cx, bottom}, "east end");
}

// A failed allocation for a line ends the pass with the message, once,
// and never leaves the drawing.
TEST(MapScaleLayerDraw, LowMemoryEndsThePassWithItsMessage)
{
    MessageRecorder boxes;
    int calls = 0;
    CMapScaleLayer::LineAllocationHook() = [&calls](size_t) {
        if (++calls == 3)
            throw std::bad_alloc();
    };
    FramedWorld w(MSS_RAISED, MSF_GRID);
    CMapScaleLayer::LineAllocationHook() = nullptr;
    EXPECT_EQ(calls, 3);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Windows is low on memory.");
    EXPECT_EQ(boxes.Boxes()[0].type, static_cast<UINT>(MB_ICONHAND));
    // The two parallels before the failure are there, no meridian is.
    const QRgb grid = Rgb(w.layer.m_crGrid);
    EXPECT_EQ(w.image.pixel(w.X(100), w.Y(-60)), grid);
    EXPECT_NE(w.image.pixel(w.X(30), w.Y(10)), grid);
    // The frame around it was drawn all the same.
    EXPECT_EQ(w.image.pixel(w.Frame().left + 2, w.Frame().top + 2), Rgb(kCorner));
}

// The outline hand-over makes the layer draw its band in the Simple style.
TEST(MapScaleLayerDraw, OutlineModeDrawsInTheSimpleStyle)
{
    testsupport::ScopedXdgDirs dirs;
    CMapEngine engine;
    testsupport::AimAtWholeWorld(engine, "", MEF_BORDER, MEF_KEEPASPECT);
    auto owned = std::make_unique<CMapScaleLayer>();
    CMapScaleLayer* layer = owned.get();
    layer->m_pMapEngine = &engine;
    engine.InsertLayer(0, std::move(owned));
    layer->m_dwFlags = MSF_GRID;
    layer->m_dSpacing = 30;
    layer->CreateFonts();
    layer->LayOutBorder();
    const int b = engine.m_nBorderWidth;
    engine.SetClientRect(RECT{0, 0, 360 + 2 * b, 180 + 2 * b});
    layer->LayOutBorder();
    engine.RecalcScale();
    engine.m_OutlineBoundary = CGeoRect(-90, 45, 90, -45);
    ASSERT_EQ(layer->m_nStyle, MSS_RAISED);
    ASSERT_TRUE(engine.BuildOutlineRegion(FALSE));
    EXPECT_EQ(layer->m_nStyle, MSS_SIMPLE);
    EXPECT_TRUE(layer->m_dwFlags & MSF_OUTLINE);

    QImage img(RectWidth(engine.m_rcClient), RectHeight(engine.m_rcClient), QImage::Format_RGB32);
    img.fill(0xFFFFFFFFu);
    CDC dc(&img);
    layer->Draw(&dc, nullptr, nullptr);
    POINT nw;
    engine.GeoToClient(-90, 45, &nw);
    // The band around the outline has the background colour; the grid is
    // drawn inside it (the equator), not outside.
    EXPECT_EQ(img.pixel(nw.x - 5, nw.y + 20), Rgb(layer->m_crBackground));
    // Inside the outline the map the layers below drew stays.
    EXPECT_EQ(img.pixel(nw.x + 7, nw.y + 7), 0xFFFFFFFFu);
    EXPECT_EQ(img.pixel(nw.x + 20, engine.m_rcDraw.top + 90), Rgb(layer->m_crGrid));
    EXPECT_EQ(img.pixel(nw.x - b - 5, engine.m_rcDraw.top + 90), 0xFFFFFFFFu);
}
