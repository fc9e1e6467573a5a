// The program's start: one running instance per user, the command-line
// switches, and the main window, which lives until the program ends.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include <QObject>
#include <QStringList>

#include "app/shell/MainControl.h"
#include "platform/base/settings.h"

class CExitSignals;
class CMainDialog;
class CSingleInstance;

// The start flags of the command line. The switches are looked for
// anywhere in the arguments, with their case as written; when both appear
// the maximised one wins.
struct StartSwitches {
    bool hidden = false;
    bool maximized = false;
};
StartSwitches ParseStartSwitches(const QStringList& arguments);

class CMainApp {
public:
    // instanceFolder: where the lock and the socket live (empty: the
    // per-user default).
    explicit CMainApp(MainControlFactory factory, std::string instanceFolder = std::string());
    // With an instance made (and perhaps acquired) before the application
    // object.
    CMainApp(MainControlFactory factory, std::unique_ptr<CSingleInstance> instance);
    ~CMainApp();
    CMainApp(const CMainApp&) = delete;
    CMainApp& operator=(const CMainApp&) = delete;

    // arguments as QCoreApplication::arguments (the program's name first).
    // True when this is the running instance and its window is up: run the
    // event loop then. False when another instance took over, another one
    // is starting, or the window could not be built.
    bool InitInstance(const QStringList& arguments);

    // The session manager's commit request: the placement and the
    // control's settings are written, and the program runs on.
    void SaveForSession();

    // The way out of a signal: every menu, dialog and box open ends as if
    // cancelled, then the window's "E&xit" runs from the event loop.
    static void EndFrom(CMainDialog* dialog);

    CMainDialog* MainWindow() const { return m_dialog.get(); }
    CSingleInstance* Instance() const { return m_instance.get(); }

private:
    MainControlFactory m_factory;
    std::unique_ptr<CSingleInstance> m_instance;
    std::unique_ptr<CMainDialog> m_dialog;
    std::unique_ptr<CExitSignals> m_exitSignals;
    std::unique_ptr<QObject> m_quitAsExit;
    std::optional<plat::SettingsReportHook> m_previousReportHook;
};
