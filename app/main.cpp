// chronovista: the world clock and map.
#include <malloc.h>

#include <clocale>
#include <memory>

#include "app/control/ChronovistaCtrl.h"
#include "app/shell/MainApp.h"
#include "app/shell/MainDialog.h"
#include "app/shell/SingleInstance.h"
#include "app/trays/AboutTray.h"
#include "mapengine/layers/TimeShadeLayer.h"
#include "mapui/MapUiFactory.h"
#include "platform/base/relocations.h"
#include "platform/ui/application.h"
#include "platform/ui/escape.h"
#include "platform/ui/firstpaint.h"
#include "platform/ui/fontsetup.h"
#include "platform/ui/gdi/icons.h"
#include "platform/ui/gdi/syscolors.h"
#include "platform/ui/sessionbus.h"

int main(int argc, char** argv)
{
    // The loader has linked the program: its relocations need not stay in
    // memory.
    plat::ReleaseRelocationTables();
    // Pictures of a quarter megabyte or more (made and dropped at every
    // render) are mapped and unmapped: with the default, glibc raises the
    // threshold once the first one is freed and keeps every later one's
    // memory in the heap.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    // A second start hands over to the running instance before it opens
    // the display or reads or decodes anything.
    auto instance = std::make_unique<CSingleInstance>();
    if (instance->Acquire() != CSingleInstance::Role::First)
        return 0;
    plat::FontConfigAhead fontConfig;
    CChronovistaCtrl::LoadPlacesAhead();
    // The program's, the notification area's and the About tray's icons,
    // which the window's making asks for.
    plat::DecodeIconsAhead({CMainDialog::kProgramIcon, CMainDialog::kNotifyIcon, IDI_ABOUT});
    plat::Application app(argc, argv);
    // The map's day and night pictures decode beside the making of the
    // window, which they would slow if they ran beside the opening of the
    // window system too.
    CTimeShadeLayer::DecodeAhead();
    plat::SessionBusAhead sessionBus;
    plat::FontListAhead fontList(fontConfig);
    plat::ReportFirstPaintWhenAsked();
    // Start-up leaves freed memory behind (tables read once, the world
    // pictures at their full size); once the window shows, it goes back.
    plat::AfterFirstPaint([] { malloc_trim(0); });
    // Numbers are read and written in the C form whatever the user's locale.
    std::setlocale(LC_NUMERIC, "C");
    QCoreApplication::setOrganizationName(QStringLiteral("Orvandel"));
    QCoreApplication::setApplicationName(QStringLiteral("Chronovista"));
    QGuiApplication::setDesktopFileName(QStringLiteral("chronovista"));
    // Hidden is not ended: only the program's own exit paths end it.
    app.setQuitOnLastWindowClosed(false);
    app.setWindowIcon(plat::LoadIconImage(CMainDialog::kProgramIcon));
    plat::ApplySystemPalette();
    plat::InstallEscapeFilter();
    // The map's sheets and dialogs, for every engine the program makes.
    CMapUiFactory mapUi;
    CScopedMapUiFactory mapUiInstalled(&mapUi);

    CMainApp mainApp(&MakeChronovistaControl, std::move(instance));
    if (!mainApp.InitInstance(QCoreApplication::arguments()))
        return 0;
    return app.exec();
}
