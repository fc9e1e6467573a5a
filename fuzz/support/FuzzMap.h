// A window-less map engine showing the whole world linearly on a drawing
// rectangle (by default one pixel a degree), for targets that draw objects
// on a map.
#pragma once

#include "mapengine/engine/MapEngine.h"

namespace fuzzsupport {

inline void ShowLinearWorld(CMapEngine& engine, int width = 360, int height = 180)
{
    engine.SetProjection("");
    engine.m_dwFlags &= ~static_cast<DWORD>(MEF_BORDER | MEF_KEEPASPECT);
    engine.m_HomeExtent.Set(-180, 90, 180, -90);
    engine.m_Extent = engine.m_HomeExtent;
    engine.m_rcDraw = RECT{0, 0, width, height};
    engine.SetClientRect(RECT{0, 0, width, height});
    engine.RecalcScale();
}

}  // namespace fuzzsupport
