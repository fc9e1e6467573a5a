#include "app/shell/MainApp.h"

#include <QGuiApplication>
#include <QSessionManager>

#include "app/shell/ExitSignals.h"
#include "app/shell/MainDialog.h"
#include "app/shell/SingleInstance.h"
#include "platform/base/files.h"
#include "platform/base/settings.h"
#include "platform/ui/messagebox.h"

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
    : m_factory(std::move(factory)), m_instance(std::make_unique<CSingleInstance>(std::move(instanceFolder)))
{
}

CMainApp::~CMainApp()
{
    m_exitSignals.reset();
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
    // A session ending, a service manager or Ctrl+C: the way out of "E&xit",
    // taken from the event loop.
    m_exitSignals = std::make_unique<CExitSignals>();
    QObject::connect(m_exitSignals.get(), &CExitSignals::Received, dialog,
                     [dialog] { plat::Guarded([dialog] { dialog->OnOK(); }); });
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QObject::connect(gui, &QGuiApplication::commitDataRequest, dialog,
                         [this](QSessionManager&) { plat::Guarded([this] { SaveForSession(); }); });
    }
    return true;
}

void CMainApp::SaveForSession()
{
    if (!m_dialog || m_dialog->IsEnded())
        return;
    m_dialog->SavePlacement();
    if (IMainControl* control = m_dialog->Control())
        control->SaveSettings();
}
