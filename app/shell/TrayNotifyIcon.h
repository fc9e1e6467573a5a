// The program's icon in the desktop's notification area. Its mouse
// messages reach the owner window as the icon's notification message, and
// the owner hands them back to HandleCallback, which turns them into the
// owner's menu commands.
//
// Where the desktop has no notification area the icon is inert: Create
// still succeeds, and the owner is expected to minimise where it would
// hide (IsInert), so that the window can always be reached.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QIcon>
#include <QMenu>
#include <QPointer>
#include <QSystemTrayIcon>

#include "platform/base/wintypes.h"
#include "platform/ui/menu.h"

class CWnd;

constexpr UINT IDR_TRAYICON = 132;
constexpr UINT ID_TRAY_DISPLAY = 32772;
constexpr UINT ID_TRAY_EXIT = 32773;

// The menu of the resource id (132: Display and Exit); empty for an id
// without a menu.
CMenu LoadTrayMenu(UINT menuId);

// The notification area itself. The program's host is a QSystemTrayIcon;
// tests install a fake through SetTrayHostFactory.
class CTrayIconHost {
public:
    virtual ~CTrayIconHost() = default;
    // False where the desktop shows no notification area.
    virtual bool IsAvailable() const = 0;
    // True when IsAvailable asks the desktop (a round trip worth doing
    // after the window shows rather than before).
    virtual bool AsksTheDesktop() const { return false; }
    // Puts the icon up with its tip and menu; false on failure.
    virtual bool Add(const QIcon& icon, const std::string& tip, const CMenu& menu) = 0;
    virtual void Remove() = 0;
    // The menu to offer at the pointer now (the item marked default first).
    virtual void PopupMenu(const CMenu& menu) = 0;

    // Set by the icon: a mouse message on the icon (WM_LBUTTONDBLCLK,
    // WM_RBUTTONUP, WM_LBUTTONUP), and a menu command the host ran itself.
    std::function<void(UINT mouseMessage)> onMouse;
    std::function<void(UINT command)> onCommand;
};

// The program's host: the desktop's notification area through
// QSystemTrayIcon, which shows the attached menu on a right click by itself,
// so PopupMenu only keeps that menu current. Its icon and menu are open to
// tests, which drive them where no desktop shows a notification area.
class CDesktopTrayHost : public CTrayIconHost {
public:
    CDesktopTrayHost();
    ~CDesktopTrayHost() override;
    bool IsAvailable() const override;
    bool AsksTheDesktop() const override { return true; }
    bool Add(const QIcon& icon, const std::string& tip, const CMenu& menu) override;
    void Remove() override;
    void PopupMenu(const CMenu& menu) override { Fill(menu); }

    QSystemTrayIcon* Icon() const { return m_icon.get(); }
    QMenu* Menu() const { return m_menu.get(); }

private:
    void Activated(QSystemTrayIcon::ActivationReason reason);
    void Fill(const CMenu& menu);

    // The menu outlives the icon that shows it.
    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<QSystemTrayIcon> m_icon;
};

using TrayHostFactory = std::function<std::unique_ptr<CTrayIconHost>()>;
// An empty factory restores the QSystemTrayIcon host. Gives the previous.
TrayHostFactory SetTrayHostFactory(TrayHostFactory factory);

class CTrayNotifyIcon {
public:
    // Tips longer than this (in the 1252 form) are cut.
    static constexpr size_t kMaxTipLength = 63;

    CTrayNotifyIcon();
    ~CTrayNotifyIcon();
    CTrayNotifyIcon(const CTrayNotifyIcon&) = delete;
    CTrayNotifyIcon& operator=(const CTrayNotifyIcon&) = delete;

    // Adds the icon; its mouse messages are posted to owner as message
    // (wParam the id, lParam the mouse message). FALSE when the host
    // refused it. An inert icon counts as created.
    // A host that asks the desktop is asked once the first window has been
    // painted (or sooner, when something needs the answer): the start does
    // not wait for it. An icon that desktop then refuses counts as inert, so
    // the window stays within reach.
    BOOL Create(CWnd* owner, UINT id, const std::string& tip, const QIcon& icon, UINT message);
    // Takes the icon away for the moment, and puts it back.
    void Hide();
    void Show();
    void Remove();
    // 1 when the message was this icon's and its menu exists, else 0.
    LRESULT HandleCallback(WPARAM id, LPARAM mouseMessage);

    // Both ask the desktop first when it is still to be asked.
    BOOL IsAdded();
    BOOL IsHidden() const { return m_bHidden; }
    bool IsInert();
    // True while the desktop is still to be asked.
    bool IsPending() const { return m_pending; }
    const std::string& Tip() const { return m_tip; }

private:
    bool AddToHost();
    // Asks the host, once: inert or added.
    bool Settle();

    std::unique_ptr<CTrayIconHost> m_host;
    QPointer<CWnd> m_owner;
    UINT m_id = 0;
    UINT m_message = 0;
    std::string m_tip;
    QIcon m_icon;
    BOOL m_bAdded = FALSE;
    BOOL m_bHidden = FALSE;
    bool m_inert = false;
    bool m_pending = false;
    bool m_settled = false;
    // Lets the deferred question find out that the icon has gone.
    std::shared_ptr<char> m_alive = std::make_shared<char>();
};
