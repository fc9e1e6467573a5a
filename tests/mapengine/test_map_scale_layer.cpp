#include <cmath>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

#include <QImage>

#include "ScopedXdgDirs.h"
#include "mapengine/engine/MapEngine.h"
#include "mapengine/layers/MapScaleLayer.h"
#include "platform/ui/gdi/dc.h"
#include "platform/base/archive.h"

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
    engine.SetProjection("");
    engine.m_dwFlags &= ~static_cast<DWORD>(MEF_BORDER | MEF_KEEPASPECT);
    engine.m_HomeExtent.Set(-180, 90, 180, -90);
    engine.m_Extent = engine.m_HomeExtent;
    engine.SetClientRect(RECT{0, 0, 360, 180});
    engine.m_rcDraw = RECT{0, 0, 360, 180};
    engine.RecalcScale();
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

TEST(MapScaleLayerDraw, AFixedSpacingTooFineForTheViewGivesWayToTheAutomaticOne)
{
    testsupport::ScopedXdgDirs dirs;
    CMapEngine engine;
    engine.SetProjection("");
    engine.m_HomeExtent.Set(-180, 90, 180, -90);
    engine.m_Extent = engine.m_HomeExtent;
    engine.m_rcDraw = RECT{0, 0, 360, 180};
    CMapScaleLayer layer;
    layer.m_pMapEngine = &engine;
    layer.m_dwFlags = MSF_GRID;
    struct Case {
        double spacing;
        CGeoRect extent;
        bool kept;
    } cases[] = {
        {1.0 / 3600, CGeoRect(-180, 90, 180, -90), false},  // 1.3 million lines over the world
        {1.0 / 3600, CGeoRect(0, 0.1, 0.1, 0), true},       // 360 lines over a tenth of a degree
        {0.5, CGeoRect(-180, 90, 180, -90), true},
    };
    for (const Case& c : cases) {
        layer.m_dSpacing = c.spacing;
        engine.m_Extent = c.extent;
        const double spacing = layer.CurrentSpacing(nullptr);
        EXPECT_EQ(spacing == c.spacing, c.kept) << c.spacing;
        EXPECT_GE(spacing, c.kept ? c.spacing : 1.0) << c.spacing;
    }
}
