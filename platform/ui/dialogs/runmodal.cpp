#include "platform/ui/dialogs/runmodal.h"

#include <QDialog>

#include "platform/ui/messagebox.h"
#include "platform/ui/modalloop.h"
#include "platform/ui/wnd/wnd.h"

namespace plat {

namespace {
ModalRunner& Runner()
{
    static ModalRunner runner;
    return runner;
}
}  // namespace

int RunModal(QDialog& dialog, const ModalHooks& hooks)
{
    // A modal dialog disables its owner, which gives up the mouse capture: a
    // window that kept its grab would take the clicks meant for the dialog.
    CWnd::ReleaseCapture();
    // An ending program shows nothing more: the dialog is cancelled unseen.
    if (ProgramEnding())
        return IDCANCEL;
    if (hooks.init)
        hooks.init();
    const ModalLoopScope loop([&dialog] { dialog.done(QDialog::Rejected); });
    if (Runner()) {
        ModalRunner runner = Runner();  // the dialog may swap runners
        const int result = runner(dialog);
        if (result == IDOK && hooks.ok && !hooks.ok())
            return IDCANCEL;
        return result == IDOK ? IDOK : IDCANCEL;
    }
    for (;;) {
        if (dialog.exec() != QDialog::Accepted || ProgramEnding())
            return IDCANCEL;
        if (!hooks.ok || hooks.ok())
            return IDOK;
    }
}

ModalRunner SetModalRunner(ModalRunner runner)
{
    ModalRunner old = std::move(Runner());
    Runner() = std::move(runner);
    return old;
}

}  // namespace plat
