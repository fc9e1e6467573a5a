// A whole scene of many objects is readied side by side before its objects
// draw in turn: its pixels must be those of each object drawn alone, one
// after the other, whatever the looks mixed in it (tints, coloured, dashed
// and wide outlines, holes, transparent regions, outlines running far off
// the map, curved texts between them), after a pan, in a repaint and in
// the design view.
#include <cmath>
#include <memory>
#include <vector>

#include <QImage>
#include <gtest/gtest.h>

#include "mapengine/engine/MapEngine.h"
#include "mapengine/layers/ObjectPainter.h"
#include "mapengine/objects/BezierText.h"
#include "mapengine/objects/RegionObject.h"
#include "platform/base/processor.h"
#include "platform/ui/gdi/dc.h"
#include "tests/mapengine/DrawingFingerprint.h"
#include "tests/support/ScopedXdgDirs.h"

namespace {

constexpr int kWidth = 480;
constexpr int kHeight = 240;
// Enough objects for several to be readied at once.
constexpr int kRegions = 90;

// Repeatable scatter.
struct Scatter {
    uint32_t state = 777;
    double Next(double lo, double hi)
    {
        state = state * 1664525u + 1013904223u;
        return lo + (hi - lo) * (state >> 8) / 16777216.0;
    }
};

std::unique_ptr<CRegion> Ring(CRegionObject* owner, Scatter& s, int kind, double cx, double cy, double radius)
{
    auto outline = std::make_unique<CRegion>(owner);
    const int count = 5 + static_cast<int>(s.Next(0, 20));
    for (int i = 0; i < count; ++i) {
        const double a = 2 * 3.14159265358979 * i / count;
        const double r = radius * s.Next(0.6, 1.0);
        RegionVertex v;
        v.longitude = cx + r * std::cos(a);
        v.latitude = cy + r * std::sin(a);
        v.flags = (i % 3 != 2) ? (RVF_CURVE | RVF_SMOOTH) : 0;
        v.outLongitude = v.longitude - 0.4 * r * std::sin(a);
        v.outLatitude = v.latitude + 0.4 * r * std::cos(a);
        v.inLongitude = v.longitude + 0.4 * r * std::sin(a);
        v.inLatitude = v.latitude - 0.4 * r * std::cos(a);
        v.colour = (kind == 1 && i % 2) ? RGB(230, 30, 30) : RGB(10, 10, 10);
        v.lineStyle = (kind == 2 && i % 2 == 0) ? 2 : 0;
        v.width = (kind == 3 && i % 2 == 0) ? 3 : 1;
        outline->AddVertex(v);
    }
    return outline;
}

// Mostly plain tints, with every fifth object of another look and a curved
// text for every seven regions.
void BuildScene(CMapEngine& engine)
{
    Scatter s;
    static const char* const names[] = {"Rhine", "Mekong", "Volga", "Orinoco"};
    for (int n = 0; n < kRegions; ++n) {
        auto object = GraphicObjectPtr(new CRegionObject);
        auto* region = static_cast<CRegionObject*>(engine.InsertObject(engine.GetObjectCount(), std::move(object)));
        region->m_pMapEngine = &engine;
        region->m_dwFlags |= GOF_COMPLETE | GOF_SHOWN;
        region->m_crFill = RGB(200, static_cast<int>(s.Next(60, 250)), static_cast<int>(s.Next(40, 240)));
        region->BuildTintTables();
        const int kind = n % 5 == 4 ? 1 + (n / 5) % 6 : 0;  // 1 colours, 2 dashes, 3 wide, 4 hole, 5 clear, 6 huge
        region->m_bTransparent = kind == 5;
        const double cx = s.Next(-175, 175);
        const double cy = s.Next(-85, 85);
        const double radius = kind == 6 ? 400.0 : s.Next(2, 14);
        region->AppendRegion(Ring(region, s, kind, cx, cy, radius));
        if (kind == 4)
            region->AppendRegion(Ring(region, s, 0, cx + 1, cy, radius / 3));
        if (n % 7 == 3) {
            auto t = GraphicObjectPtr(new CBezierText);
            auto* text = static_cast<CBezierText*>(engine.InsertObject(engine.GetObjectCount(), std::move(t)));
            text->m_pMapEngine = &engine;
            text->m_strText = names[n % 4];
            const double lon = s.Next(-170, 140);
            const double lat = s.Next(-70, 70);
            for (int i = 0; i < 4; ++i) {
                text->m_GeoPoints[i][0] = lon + 10 * i;
                text->m_GeoPoints[i][1] = lat + (i % 2 ? 3 : -3);
            }
            text->m_nPoints = 4;
            text->m_dwFlags |= GOF_COMPLETE | GOF_SHOWN;
        }
    }
}

struct Scene {
    CMapEngine engine;
    explicit Scene(double pan, bool design)
    {
        View(pan, design);
        BuildScene(engine);
    }
    void View(double pan, bool design)
    {
        ShowWorldPart(engine, kWidth, kHeight, false, 1.0, pan);
        engine.m_bDesignMode = design ? TRUE : FALSE;
    }
    // The whole scene at once, as a layer paints it.
    QImage DrawTogether()
    {
        QImage surface = PatternedMap(kWidth, kHeight);
        CDC dc(&surface);
        DrawObjectsOnce(&dc, engine, nullptr, [](const CGraphicObject&) { return true; });
        return surface;
    }
    // Each object by itself, in order.
    QImage DrawEachAlone()
    {
        QImage surface = PatternedMap(kWidth, kHeight);
        CDC dc(&surface);
        for (int i = 0; i < engine.GetObjectCount(); ++i) {
            CGraphicObject* o = engine.GetObject(i);
            if ((o->m_dwFlags & GOF_SHOWN) || o->DrawnWhenHidden())
                o->Draw(&dc, nullptr);
        }
        return surface;
    }
};

}  // namespace

TEST(SceneDrawing, ObjectsReadiedTogetherDrawAsEachDrawnAlone)
{
    testsupport::ScopedXdgDirs dirs;
    struct Step {
        const char* name;
        double pan;
        bool design;
    };
    // One scene through a first drawing, pans, a repaint and the design
    // view; each against a scene of its own drawn object by object.
    const Step steps[] = {{"first", 0, false}, {"panned", 7.5, false}, {"repainted", 7.5, false},
                          {"panned back", -3.25, false}, {"design", 12, true}, {"view again", 12, false}};
    // With helpers however busy the machine, and with none however idle
    // (the objects ready themselves as they draw then).
    for (const bool helpers : {true, false}) {
        SCOPED_TRACE(helpers ? "helpers" : "no helpers");
        plat::CountAllProcessorsIdle(helpers);
        plat::CountNoProcessorsIdle(!helpers);
        Scene together(0, false);
        for (const Step& step : steps) {
            SCOPED_TRACE(step.name);
            together.View(step.pan, step.design);
            const QImage got = together.DrawTogether();
            Scene alone(step.pan, step.design);
            const QImage expected = alone.DrawEachAlone();
            EXPECT_TRUE(got == expected);
            EXPECT_FALSE(got == PatternedMap(kWidth, kHeight));  // something drew
        }
    }
    plat::CountAllProcessorsIdle(false);
    plat::CountNoProcessorsIdle(false);
}
