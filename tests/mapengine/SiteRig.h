// A window-less engine with a linear world view one pixel per degree
// (client 360 x 180), and a surface to draw on, for the object and site
// layer tests.
#pragma once

#include <QImage>

#include "mapengine/engine/MapEngine.h"
#include "platform/ui/gdi/dc.h"
#include "tests/support/ScopedXdgDirs.h"

// A window-less engine showing the extent linearly on a client of w x h,
// with the site symbols loaded.
inline void ShowLinearView(CMapEngine& engine, const CGeoRect& extent, int w, int h)
{
    engine.SetProjection("");
    engine.m_dwFlags &= ~static_cast<DWORD>(MEF_BORDER | MEF_KEEPASPECT);
    engine.m_HomeExtent = extent;
    engine.m_Extent = engine.m_HomeExtent;
    engine.m_rcDraw = RECT{0, 0, w, h};
    engine.SetClientRect(RECT{0, 0, w, h});
    engine.RecalcScale();
    engine.m_SymbolStrip.LoadBitmap(119);
}

struct SiteRig {
    testsupport::ScopedXdgDirs dirs;
    CMapEngine engine;
    QImage surface{360, 180, QImage::Format_RGB32};
    CDC dc{&surface};

    SiteRig()
    {
        ShowLinearView(engine, CGeoRect(-180, 90, 180, -90), 360, 180);
        surface.fill(0xFF0000FFu);
    }
    QRgb Px(int x, int y) const { return surface.pixel(x, y) & 0xFFFFFFu; }
};
