// The feature database on a map, for trying its sheets by hand: the
// generated database of the tests (tools/gen_feature_data.py), copied to a
// scratch folder, over its region, with the site layer laying it out.
// A right click on the map opens the engine's menus: Thematic > Design
// View, then Thematic > "Sho&w Site" opens the "Map Features" sheet; a
// right click on an object in the design view opens its popup. Not part
// of the program and not a test; run it under a desktop or Xvfb.
#include <cstdlib>
#include <string>

#include <QDir>

#include "mapengine/layers/SiteLayer.h"
#include "mapui/features/FeatureSelector.h"
#include "mapui/objectsheet/ObjectPropertySheet.h"
#include "tests/manual/ManualSession.h"
#include "tests/mapengine/DesignViewHost.h"
#include "tests/support/FileBytes.h"

int main(int argc, char** argv)
{
    ManualSession session(argc, argv);

    DesignViewLayout layout;
    layout.width = 1000;
    layout.height = 800;
    layout.ground = RGB(236, 226, 198);
    DesignViewHost host(layout);
    host.setWindowTitle("Feature map");

    const std::string scratch = QDir::tempPath().toStdString() + "/feature_map_manual";
    QDir().mkpath(QString::fromStdString(scratch));
    const std::string data = std::string(CV_SOURCE_DIR) + "/tests/mapengine/data/";
    for (const char* name : {"features.rec", "features.blk"})
        testsupport::WriteFileBytes(scratch + "/" + name, testsupport::ReadFileBytes(data + name));
    host.engine.OpenFeatureDatabase(scratch + "/features.rec", scratch + "/features.blk");

    host.engine.m_HomeExtent.Set(30, 36, 40, 28);
    host.engine.m_Extent = host.engine.m_HomeExtent;
    host.engine.RecalcScale();
    host.engine.AddSiteLayer();
    host.engine.Refresh();
    host.Repaint();
    return session.Run();
}
