// A running Chronovista for the tests that signal a process: the real main
// window and control, headless and at a fixed instant, in the folders the
// test gives through XDG_CONFIG_HOME, XDG_DATA_HOME and XDG_RUNTIME_DIR.
// Once up it makes changes that only an orderly exit saves (the window's
// placement and the home clock), prints "ready" and runs until it ends.
#include <cstdio>
#include <memory>

#include <QApplication>

#include "FakeNow.h"
#include "qt/HeadlessQt.h"
#include "app/control/ChronovistaCtrl.h"
#include "app/shell/MainApp.h"
#include "app/shell/MainDialog.h"
#include "platform/ui/application.h"
#include "platform/ui/messagebox.h"

int main(int argc, char** argv)
{
    testsupport::SetHeadlessEnvironment();
    plat::Application app(argc, argv);
    testsupport::PinTestLocales();
    app.setQuitOnLastWindowClosed(false);
    testsupport::FakeNow now;
    auto sink = std::make_shared<plat::RecordingSink>();
    sink->onUnexpected = [](const plat::RecordingSink::Box& box) {
        std::fprintf(stderr, "unexpected message box: %s\n", box.text.c_str());
    };
    plat::SetMessageSink(sink);

    CMainApp program(&MakeChronovistaControl);
    if (!program.InitInstance(QCoreApplication::arguments()))
        return 2;
    CMainDialog* window = program.MainWindow();
    auto* control = dynamic_cast<CChronovistaCtrl*>(window->Control()->Window());
    if (!control)
        return 3;
    window->setGeometry(140, 160, 900, 700);
    control->SetHomeClockIndex(5);
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    return app.exec();
}
