// A map engine put on the whole world, as most map tests, benchmarks and
// fuzz targets start.
#pragma once

#include <string>

#include "mapengine/engine/MapEngine.h"

namespace testsupport {

// The frame flags a set-up clears unless told otherwise: no border ring
// round the map and no kept aspect, so that the extent fills the drawing
// rectangle exactly.
constexpr DWORD kPlainFit = MEF_BORDER | MEF_KEEPASPECT;

// Home and present extent on the whole world (-180..180 by 90..-90), in the
// projection ("" for linear), with the flags in `on` set and those in `off`
// cleared. Neither the drawing rectangle nor the scale is touched.
inline void AimAtWholeWorld(CMapEngine& engine, const std::string& projection = "", DWORD on = 0,
                            DWORD off = kPlainFit)
{
    engine.SetProjection(projection);
    engine.m_dwFlags = (engine.m_dwFlags & ~off) | on;
    engine.m_HomeExtent = kWholeWorld;
    engine.m_Extent = kWholeWorld;
}

// A window-less engine on the whole world, which fills a width x height
// client from its origin; gives RecalcScale's answer.
inline bool ShowWholeWorld(CMapEngine& engine, int width, int height, const std::string& projection = "")
{
    AimAtWholeWorld(engine, projection);
    engine.m_rcDraw = RECT{0, 0, width, height};
    engine.SetClientRect(RECT{0, 0, width, height});
    return engine.RecalcScale() != FALSE;
}

// An engine whose window the test is about to create: the whole world
// without a border, drawn at once unless `on` says otherwise, its scale
// worked out for a width x height drawing and kept by Create.
inline void PresetWholeWorld(CMapEngine& engine, int width, int height, DWORD on = MEF_NODEFER)
{
    AimAtWholeWorld(engine, "", on, MEF_BORDER);
    engine.m_rcDraw = RECT{0, 0, width, height};
    engine.RecalcScale();
    engine.m_bViewPreset = TRUE;
}

}  // namespace testsupport
