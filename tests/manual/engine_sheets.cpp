// A map engine with the menus of the map-editing design, to try its own
// sheets by hand: a right click on the map opens the View menu, whose
// "&Properties..." opens the projection sheet; a right click in the frame
// around the map opens the scale menu, whose "&Properties" opens the
// graticule and scale sheet. The engine starts as a reset leaves it: the
// Gall projection with its scales, here with the graticule and the day and
// night picture.
#include <memory>

#include "mapengine/engine/MapEngine.h"
#include "mapengine/engine/MapEngineWnd.h"
#include "mapengine/layers/MapScaleLayer.h"
#include "mapengine/layers/TimeShadeLayer.h"
#include "mapui/graticule/GridScalePropertySheet.h"
#include "mapui/projection/ProjectionPropertySheet.h"
#include "tests/manual/ManualSession.h"

int main(int argc, char** argv)
{
    ManualSession session(argc, argv);
    CWnd frame;
    frame.setWindowTitle(QStringLiteral("Map engine sheets"));
    frame.Create(RECT{0, 0, 860, 460});
    CMapEngine engine;
    engine.m_dwFlags |= MEF_NODEFER;
    if (!engine.Create(RECT{10, 10, 850, 450}, &frame, 1, MEO_VIEWMENU, WS_CHILD | WS_VISIBLE))
        return 1;
    if (auto* grid = dynamic_cast<CMapScaleLayer*>(engine.FindLayer(MAPLAYER_SCALE)))
        grid->m_dwFlags |= MSF_GRID | MSF_HEMISPHERE;
    auto shade = std::make_unique<CTimeShadeLayer>();
    shade->m_bAttached = TRUE;
    shade->m_pMapEngine = &engine;
    shade->m_HomeExtent = engine.m_HomeExtent;
    if (shade->IsLoaded() && shade->Attach("TimeShade"))
        engine.InsertLayer(0, std::move(shade));
    frame.show();
    engine.Refresh();
    return session.Run();
}
