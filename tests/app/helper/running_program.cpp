// A running Chronovista for the tests that signal a process: the real main
// window and control, headless and at a fixed instant, in the folders the
// test gives through XDG_CONFIG_HOME, XDG_DATA_HOME and XDG_RUNTIME_DIR.
// Once up it makes changes that only an orderly exit saves (the window's
// placement and the home clock), prints "ready" and runs until it ends.
//
// Arguments open things as a user would before the signal comes, each from
// inside the loop the one before opened, with real menus, dialogs and boxes:
//   menu          the first clock's context menu
//   command:<id>  a command of that menu (a dialog or a box)
//   info:<id>     a dialog of the More Information tray on the first clock
//   item:<id>     presses the button of that id in the dialog open now
//   box           a message box
//   quit          asks the application to quit, as a session's end does
// "ready" then comes from inside the innermost loop, with the count of
// loops open ("ready 2").
#include <cstdio>
#include <memory>
#include <string>

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>

#include "app/clocks/ClocksTray.h"
#include "app/control/ChronovistaCtrl.h"
#include "app/shell/MainApp.h"
#include "app/shell/MainDialog.h"
#include "platform/ui/application.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/modalloop.h"
#include "tests/support/FakeNow.h"
#include "tests/support/qt/HeadlessQt.h"

namespace {

struct Opener {
    CMainDialog* window = nullptr;
    CChronovistaCtrl* control = nullptr;
    CClocksTray* tray = nullptr;
    QStringList steps;

    POINT FirstClock() const
    {
        const RECT r = tray->GetClock(0)->GetRect();
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }

    // Runs step i; the next one (or "ready") is queued first, so that it
    // runs inside the loop this step opens.
    void Run(int i)
    {
        QTimer::singleShot(50, window, [this, i] {
            if (i + 1 < steps.size()) {
                Run(i + 1);
            } else {
                std::printf("ready %d\n", plat::ModalLoopDepth());
                std::fflush(stdout);
            }
        });
        const QString step = steps[i];
        const QString arg = step.section(QLatin1Char(':'), 1);
        if (step == QLatin1String("menu")) {
            const POINT pt = FirstClock();
            const QPoint screen = tray->mapToGlobal(QPoint(pt.x, pt.y));
            tray->BuildContextMenu(pt).TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x(), screen.y(), tray);
        } else if (step.startsWith(QLatin1String("command:"))) {
            tray->BuildContextMenu(FirstClock());
            tray->OnCommand(arg.toUInt());
        } else if (step.startsWith(QLatin1String("info:"))) {
            control->RunClockDialog(arg.toUInt(), tray->GetClock(0));
        } else if (step.startsWith(QLatin1String("item:"))) {
            auto* dialog = dynamic_cast<CDialogHost*>(QApplication::activeModalWidget());
            if (auto* button = dialog ? dialog->GetDlgItemAs<QAbstractButton>(arg.toInt()) : nullptr)
                button->click();
            else
                std::fprintf(stderr, "no button %s in the dialog open\n", qPrintable(arg));
        } else if (step == QLatin1String("quit")) {
            QCoreApplication::quit();
        } else if (step == QLatin1String("box")) {
            plat::MessageBox(window, "Delete the clock?", "Chronovista", MB_YESNO | MB_ICONQUESTION);
        }
    }
};

}  // namespace

int main(int argc, char** argv)
{
    testsupport::SetHeadlessEnvironment();
    plat::Application app(argc, argv);
    testsupport::PinTestLocales();
    app.setQuitOnLastWindowClosed(false);
    testsupport::FakeNow now;
    Opener opener;
    opener.steps = QCoreApplication::arguments().mid(1);
    // Boxes the test did not open are answered at once and reported; with
    // steps to run every box is real.
    auto sink = std::make_shared<plat::RecordingSink>();
    sink->onUnexpected = [](const plat::RecordingSink::Box& box) {
        std::fprintf(stderr, "unexpected message box: %s\n", box.text.c_str());
    };
    if (opener.steps.isEmpty())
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
    if (opener.steps.isEmpty()) {
        std::fputs("ready\n", stdout);
        std::fflush(stdout);
        return app.exec();
    }
    opener.window = window;
    opener.control = control;
    for (QWidget* w : window->findChildren<QWidget*>())
        if (auto* tray = dynamic_cast<CClocksTray*>(w))
            opener.tray = tray;
    if (!opener.tray || opener.tray->GetClockCount() == 0)
        return 4;
    QTimer::singleShot(0, window, [&opener] { opener.Run(0); });
    return app.exec();
}
