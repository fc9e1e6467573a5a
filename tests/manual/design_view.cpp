// A map editor in miniature for trying every design-view feature by hand:
// the world map with its day and night and a graticule, the engine's own
// menus on a right click (Thematic > Design View, then a kind to place),
// the objects' popups with their property sheets and the text attributes
// dialog of the program, the Delete key, and a Quadtree menu for the
// engine's index editing (Subdivide and Merge modes, whose clicks split
// and join the cells, and the polygon-run index of an .sdf file; the
// tests' polygons.sdf is copied beside the tree). The tree and the copies
// live in a scratch folder. Not part of the program and not a test; run
// it under a desktop or Xvfb.
#include <string>

#include <QAction>
#include <QDir>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include "mapengine/layers/TimeShadeLayer.h"
#include "tests/manual/ManualSession.h"
#include "tests/mapengine/DesignViewHost.h"
#include "tests/support/FileBytes.h"

namespace {

// A menu item that runs an engine command and shows its state as the
// engine's own menus would.
void AddEngineCommand(QMenu* menu, CMapEngine& engine, const char* text, UINT id, bool checkable)
{
    QAction* action = menu->addAction(text);
    action->setCheckable(checkable);
    QObject::connect(action, &QAction::triggered, [&engine, id] { engine.OnCommand(id, 0); });
    QObject::connect(menu, &QMenu::aboutToShow, action, [&engine, action, id] {
        const CMapEngine::CommandState state = engine.GetCommandState(id);
        action->setEnabled(state.enabled);
        action->setChecked(state.checked);
    });
}

}  // namespace

int main(int argc, char** argv)
{
    ManualSession session(argc, argv);

    DesignViewLayout layout;
    layout.width = 720;
    layout.height = 360;
    layout.ground = -1;
    layout.grid = true;
    auto* host = new DesignViewHost(layout);
    CMapEngine& engine = host->engine;

    const std::string scratch = QDir::tempPath().toStdString() + "/design_view_manual";
    QDir().mkpath(QString::fromStdString(scratch));
    engine.m_QuadTree.SetFilePath(scratch + "/Tree.dat");
    const std::string data = std::string(CV_SOURCE_DIR) + "/tests/mapengine/data/";
    for (const char* name : {"polygons.sdf", "polygons.sdx", "polygons.lst"})
        testsupport::WriteFileBytes(scratch + "/" + name, testsupport::ReadFileBytes(data + name));

    // Day and night under the objects, as on the program's maps.
    auto shade = std::make_unique<CTimeShadeLayer>();
    shade->m_bActive = TRUE;
    shade->m_bAttached = TRUE;
    shade->m_pMapEngine = &engine;
    shade->m_HomeExtent = engine.m_HomeExtent;
    if (shade->IsLoaded() && shade->Attach("TimeShade"))
        engine.InsertLayer(0, std::move(shade));

    QMainWindow window;
    window.setWindowTitle("Design view");
    QMenu* quadtree = window.menuBar()->addMenu("&Quadtree");
    AddEngineCommand(quadtree, engine, "&Subdivide", ID_QT_SUBDIVIDE, true);
    AddEngineCommand(quadtree, engine, "&Merge", ID_QT_MERGE, true);
    quadtree->addSeparator();
    AddEngineCommand(quadtree, engine, "Build &Polygon Index...", ID_POLYGON_INDEX, false);
    window.setCentralWidget(host);
    window.resize(layout.width, layout.height + window.menuBar()->sizeHint().height());
    window.show();
    host->Repaint();
    return session.Run();
}
