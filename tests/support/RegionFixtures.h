// Shown regions of one wobbly outline about a centre, for the tests and
// benchmarks that draw many of them.
#pragma once

#include <cmath>
#include <memory>
#include <utility>

#include "mapengine/engine/MapEngine.h"
#include "mapengine/objects/Region.h"
#include "mapengine/objects/RegionObject.h"

namespace testsupport {

// radiusAt(a) is the outline's distance from the centre at the angle a, asked
// for each vertex in turn; every other vertex starts a smooth curve.
template <typename RadiusAt>
CRegionObject* AddWobblyRegion(CMapEngine& engine, COLORREF fill, double cx, double cy, int vertices,
                               RadiusAt radiusAt)
{
    auto made = GraphicObjectPtr(new CRegionObject);
    auto* region = static_cast<CRegionObject*>(engine.InsertObject(engine.GetObjectCount(), std::move(made)));
    region->m_pMapEngine = &engine;
    region->m_dwFlags |= GOF_COMPLETE | GOF_SHOWN;
    region->m_crFill = fill;
    region->BuildTintTables();
    auto outline = std::make_unique<CRegion>(region);
    for (int i = 0; i < vertices; ++i) {
        const double a = 2 * M_PI * i / vertices;
        const double r = radiusAt(a);
        RegionVertex v;
        v.longitude = cx + r * std::cos(a);
        v.latitude = cy + r * std::sin(a);
        v.flags = (i % 2 == 0) ? (RVF_CURVE | RVF_SMOOTH) : 0;
        v.outLongitude = v.longitude - 0.3 * r * std::sin(a);
        v.outLatitude = v.latitude + 0.3 * r * std::cos(a);
        v.inLongitude = v.longitude + 0.3 * r * std::sin(a);
        v.inLatitude = v.latitude - 0.3 * r * std::cos(a);
        outline->AddVertex(v);
    }
    region->AppendRegion(std::move(outline));
    return region;
}

}  // namespace testsupport
