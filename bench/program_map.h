// The map as the world-clock window sets it up, for the benchmarks that
// time a part of its full paint: the time shade below the graticule, the
// site layer above them, which lays out the labels, and a labelled site
// with halo and glow for each of the twelve default clocks; once a render
// is shown, the layers above the base are drawn over it at each paint.
#pragma once

#include <cstdlib>
#include <memory>

#include <QApplication>

#include "mapengine/engine/MapEngine.h"
#include "mapengine/engine/MapEngineWnd.h"
#include "mapengine/layers/TimeShadeLayer.h"
#include "mapengine/objects/SiteDefinition.h"
#include "mapengine/objects/SiteObject.h"
#include "tests/support/WholeWorldView.h"
#include "timecore/TimePoint.h"

namespace bench {

inline QApplication& App()
{
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QApplication app(argc, argv);
    return app;
}

// The whole world at w x h, drawn at once rather than put off.
inline void PrepareWorld(CMapEngine& engine, int w, int h)
{
    testsupport::AimAtWholeWorld(engine, "", MEF_NODEFER, MEF_BORDER);
    engine.m_rcDraw = RECT{0, 0, w, h};
    engine.RecalcScale();
}

// The northern summer solstice of 2026, at midnight UTC.
inline CTimePoint Solstice()
{
    CTimePoint when;
    SYSTEMTIME st;
    st.wYear = 2026;
    st.wMonth = 6;
    st.wDay = 21;
    when.SetFromSystemTime(st);
    return when;
}

// The program's map in a window of its own; the engine and the window live
// as long as this does.
struct ProgramMap {
    QApplication& app = App();  // before the first widget
    CWnd owner;
    CMapEngine engine;
    CTimeShadeLayer* shade = nullptr;
    CMapEngineWnd* wnd = nullptr;

    // shadeLayer: the time shade to show, a subclass if the caller likes;
    // without clocks the site layer holds no site, as with an empty Clocks
    // tray.
    ProgramMap(int w, int h, std::unique_ptr<CTimeShadeLayer> shadeLayer, bool clocks = true)
    {
        owner.resize(w, h);
        PrepareWorld(engine, w, h);
        engine.m_nViewOption = 1;
        engine.m_bViewPreset = TRUE;
        engine.Create(RECT{0, 0, w, h}, &owner, 5000, MEO_CONTEXTMESSAGE | MEO_MOUSECOPIES, WS_CHILD | WS_VISIBLE);
        engine.SetPaintsAboveBase(true);
        shade = shadeLayer.get();
        shade->m_bActive = TRUE;
        shade->m_bAttached = TRUE;
        shade->m_pMapEngine = &engine;
        shade->m_HomeExtent = engine.m_HomeExtent;
        int below = 0;
        if (!engine.FindLayer(MAPLAYER_SCALE, &below))
            below = engine.GetLayerCount();
        engine.InsertLayer(below, std::move(shadeLayer));
        engine.AddSiteLayer();
        if (clocks)
            AddClockSites();
        wnd = static_cast<CMapEngineWnd*>(engine.GetWindow());
        engine.OnTimerWindow(kMapEngineTimerId);
    }

    // A site for each of the twelve default clocks, as the control adds it.
    void AddClockSites()
    {
        struct City {
            const char* name;
            double lon, lat;
        };
        const City cities[] = {
            {"Seattle", -122.33, 47.61},  {"Denver", -104.99, 39.74},      {"Chicago", -87.63, 41.88},
            {"New York", -74.01, 40.71},  {"Sao Paulo", -46.63, -23.55},   {"London", -0.13, 51.51},
            {"Berlin", 13.40, 52.52},     {"Moscow", 37.62, 55.76},        {"Johannesburg", 28.05, -26.20},
            {"Tokyo", 139.69, 35.69},     {"Shanghai", 121.47, 31.23},     {"Sydney", 151.21, -33.87}};
        for (const City& c : cities) {
            SiteDefinition d;
            d.name = c.name;
            d.longitude = c.lon;
            d.latitude = c.lat;
            d.symbol = 1;
            if (CSiteObject* site = engine.AddSite(d)) {
                site->m_crLabel = RGB(255, 255, 255);
                site->m_dwFlags |= GOF_HALO | GOF_GLOW;
            }
        }
    }

    // A full paint of the map at the given instant.
    void PaintAt(const CTimePoint& when)
    {
        shade->SetTime(&when);
        engine.Refresh();
        wnd->UpdateWindow();
    }
};

}  // namespace bench
