// What every program for trying the map by hand starts with: the program's
// own application (its palette, its Escape and Alt handling), numbers read
// and written with a point, and the map engine's sheets installed.
#pragma once

#include <clocale>

#include "mapui/MapUiFactory.h"
#include "platform/ui/application.h"
#include "platform/ui/escape.h"
#include "platform/ui/gdi/syscolors.h"

class ManualSession {
public:
    ManualSession(int& argc, char** argv) : m_app(argc, argv), m_installed(&m_mapUi)
    {
        std::setlocale(LC_NUMERIC, "C");
        m_app.setQuitOnLastWindowClosed(true);
        plat::ApplySystemPalette();
        plat::InstallEscapeFilter();
    }

    int Run() { return m_app.exec(); }

private:
    plat::Application m_app;
    CMapUiFactory m_mapUi;
    CScopedMapUiFactory m_installed;
};
