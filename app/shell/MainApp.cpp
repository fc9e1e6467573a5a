#include "app/shell/MainApp.h"

#include <mutex>

#include <QGuiApplication>
#include <QPointer>
#include <QSessionManager>
#include <QThread>

#include "app/shell/ExitSignals.h"
#include "app/shell/MainDialog.h"
#include "app/shell/SingleInstance.h"
#include "platform/base/files.h"
#include "platform/base/settings.h"
#include "platform/base/stderrnote.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/modalloop.h"

namespace {

// The desktop's request to quit (a session ending) while the window lives
// takes the way out of a signal; once the window has ended, quitting goes
// on as usual.
class QuitAsExit : public QObject {
public:
    explicit QuitAsExit(CMainDialog* dialog) : m_dialog(dialog) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() != QEvent::Quit || watched != QCoreApplication::instance() || !m_dialog ||
            m_dialog->IsEnded())
            return false;
        CMainApp::EndFrom(m_dialog);
        return true;
    }

private:
    QPointer<CMainDialog> m_dialog;
};

// What the settings store reports (a damaged file, a save that failed):
// a line on standard error at once; a box once the window is up, shown from
// the application's thread whichever thread met it.
struct SettingsReports {
    std::mutex mutex;
    bool windowUp = false;
    std::string atStart;  // the reports met before it is up, for one box
    QPointer<CMainDialog> window;  // read on the application's thread only
};

void ShowSettingsReport(const QPointer<CMainDialog>& window, const std::string& text)
{
    if (window)
        plat::MessageBox(window->isVisible() ? window.data() : nullptr, text, "Chronovista",
                         MB_OK | MB_ICONEXCLAMATION);
}

}  // namespace

StartSwitches ParseStartSwitches(const QStringList& arguments)
{
    // The command line after the program's name, searched as one text.
    const QString line = arguments.mid(1).join(QLatin1Char(' '));
    StartSwitches s;
    if (line.contains(QLatin1String("/Minimized")) || line.contains(QLatin1String("/minimized"))) {
        s.hidden = true;
        s.maximized = false;
    }
    if (line.contains(QLatin1String("/Maximized")) || line.contains(QLatin1String("/maximized"))) {
        s.maximized = true;
        s.hidden = false;
    }
    return s;
}

CMainApp::CMainApp(MainControlFactory factory, std::string instanceFolder)
    : CMainApp(std::move(factory), std::make_unique<CSingleInstance>(std::move(instanceFolder)))
{
}

CMainApp::CMainApp(MainControlFactory factory, std::unique_ptr<CSingleInstance> instance)
    : m_factory(std::move(factory)), m_instance(std::move(instance))
{
    if (!m_instance)
        m_instance = std::make_unique<CSingleInstance>();
}

CMainApp::~CMainApp()
{
    m_quitAsExit.reset();
    m_exitSignals.reset();
    if (m_previousReportHook)
        plat::SetSettingsReportHook(std::move(*m_previousReportHook));
    // The window (and with it the notification icon) goes before the lock.
    m_dialog.reset();
    m_instance.reset();
}

bool CMainApp::InitInstance(const QStringList& arguments)
{
    if (m_instance->Acquire() != CSingleInstance::Role::First)
        return false;
    // Only now is no other instance writing: what a killed save left goes.
    plat::RemoveStaleTemporaries(plat::SettingsFilePath());
    // A damaged settings file is read while the window is built: the line
    // goes out at once, the box once the window is up.
    auto reports = std::make_shared<SettingsReports>();
    m_previousReportHook = plat::SetSettingsReportHook([reports](const std::string& text) {
        plat::TellStandardError(text);
        std::unique_lock<std::mutex> lock(reports->mutex);
        if (!reports->windowUp) {
            reports->atStart += (reports->atStart.empty() ? "" : "\n\n") + text;
            return;
        }
        // The window's last save, as the program ends: a box queued behind
        // the end would go with it unread.
        if (QThread::currentThread() == QCoreApplication::instance()->thread() && reports->window &&
            reports->window->IsEnded()) {
            lock.unlock();
            ShowSettingsReport(reports->window, text);
            return;
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [reports, text] { ShowSettingsReport(reports->window, text); },
            Qt::QueuedConnection);
    });

    m_dialog = std::make_unique<CMainDialog>(m_factory, m_instance.get());
    const StartSwitches switches = ParseStartSwitches(arguments);
    m_dialog->SetStartFlags(switches.hidden, switches.maximized);

    CMainDialog* dialog = m_dialog.get();
    QObject::connect(dialog, &CMainDialog::Ended, QCoreApplication::instance(), &QCoreApplication::quit,
                     Qt::QueuedConnection);
    // Ended by the session rather than by the user: still save.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, dialog, [dialog] {
        if (!dialog->IsEnded())
            dialog->OnOK();
    });
    if (!dialog->OnInitDialog()) {
        m_dialog.reset();
        return false;
    }
    reports->window = dialog;
    {
        std::lock_guard<std::mutex> lock(reports->mutex);
        reports->windowUp = true;
        if (!reports->atStart.empty())
            QMetaObject::invokeMethod(
                dialog, [reports, text = reports->atStart] { ShowSettingsReport(reports->window, text); },
                Qt::QueuedConnection);
    }
    // A session ending, a service manager or Ctrl+C: the way out of "E&xit",
    // taken from the event loop once every menu, dialog and box open has
    // ended as if cancelled.
    m_exitSignals = std::make_unique<CExitSignals>();
    QObject::connect(m_exitSignals.get(), &CExitSignals::Received, dialog, [dialog] { EndFrom(dialog); });
    m_quitAsExit = std::make_unique<QuitAsExit>(dialog);
    QCoreApplication::instance()->installEventFilter(m_quitAsExit.get());
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QObject::connect(gui, &QGuiApplication::commitDataRequest, dialog,
                         [this](QSessionManager&) { plat::Guarded([this] { SaveForSession(); }); });
    }
    return true;
}

void CMainApp::EndFrom(CMainDialog* dialog)
{
    const QPointer<CMainDialog> guard(dialog);
    plat::EndProgram([guard] {
        if (guard)
            plat::Guarded([&guard] { guard->OnOK(); });
    });
}

void CMainApp::SaveForSession()
{
    if (!m_dialog || m_dialog->IsEnded())
        return;
    const plat::SettingsChangeSet changes;
    m_dialog->SavePlacement();
    if (IMainControl* control = m_dialog->Control())
        control->SaveSettings();
}
