// A map editor in miniature for trying the design view by hand: the world
// map with its day and night, the engine's own menus on a right click
// (Thematic > Design View, then a kind to place), the Delete key. Not part
// of the program and not a test; run it under a desktop or Xvfb.
#include <QApplication>
#include <QInputDialog>

#include "mapengine/layers/TimeShadeLayer.h"
#include "mapengine/objects/BezierText.h"
#include "tests/mapengine/DesignViewHost.h"
#include "tests/mapengine/FakeMapUi.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    DesignViewLayout layout;
    layout.width = 720;
    layout.height = 360;
    layout.ground = -1;
    DesignViewHost host(layout);
    host.setWindowTitle("Design view");

    // Day and night under the objects, as on the program's maps.
    auto shade = std::make_unique<CTimeShadeLayer>();
    shade->m_bActive = TRUE;
    shade->m_bAttached = TRUE;
    shade->m_pMapEngine = &host.engine;
    shade->m_HomeExtent = host.engine.m_HomeExtent;
    shade->m_pOwner = &host;
    if (shade->IsLoaded() && shade->Attach("TimeShade"))
        host.engine.InsertLayer(0, std::move(shade));

    // The text attributes dialog is not part of the program yet: ask for the
    // text alone.
    FakeMapUi ui;
    ui.textAttributes = [&host](CBezierText::Attributes& a) {
        bool ok = false;
        const QString text = QInputDialog::getText(&host, "Curved Text", "Text:", QLineEdit::Normal, "Danube", &ok);
        a.text = text.toStdString();
        a.colour = RGB(255, 255, 0);
        return ok && !text.isEmpty();
    };
    host.Repaint();
    return app.exec();
}
