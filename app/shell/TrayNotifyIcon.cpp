/*
 * Shows the program's icon in the notification area and turns clicks on it into commands for the
 * owner window. Create obtains a host and settles at once, or, for a host that has to ask the
 * desktop, leaves that to Settle, which runs after the first paint, after a timeout or when a
 * caller needs the answer sooner. Settle wires the host's callbacks to posted messages and then
 * adds the icon or marks it inert. HandleCallback later acts on the mouse message from the owner's
 * side.
 */
#include "app/shell/TrayNotifyIcon.h"

#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>

#include "platform/base/codepage.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/firstpaint.h"
#include "platform/ui/messages.h"
#include "platform/ui/wnd/wnd.h"

namespace {
// Display must stay first: position 0 is both the item marked as default and the command a double
// click sends.
const MenuEntry kTrayMenu[] = {
    {MF_STRING, ID_TRAY_DISPLAY, "&Display Chronovista"},
    {MF_STRING, ID_TRAY_EXIT, "E&xit"},
};
}  // namespace

CMenu LoadTrayMenu(UINT menuId)
{
    if (menuId != IDR_TRAYICON)
        return CMenu();
    return CMenu::FromTable(kTrayMenu);
}

CDesktopTrayHost::CDesktopTrayHost() = default;
CDesktopTrayHost::~CDesktopTrayHost() = default;

bool CDesktopTrayHost::IsAvailable() const { return QSystemTrayIcon::isSystemTrayAvailable(); }

bool CDesktopTrayHost::Add(const QIcon& icon, const std::string& tip, const CMenu& menu)
{
    // Built on the first call only; an Add after Remove reuses the same icon, menu and connection.
    if (!m_icon) {
        m_icon = std::make_unique<QSystemTrayIcon>();
        m_menu = std::make_unique<QMenu>();
        QObject::connect(m_icon.get(), &QSystemTrayIcon::activated, [this](QSystemTrayIcon::ActivationReason reason) {
            plat::Guarded([&] { Activated(reason); });
        });
        m_icon->setContextMenu(m_menu.get());
    }
    Fill(menu);
    m_icon->setIcon(icon);
    m_icon->setToolTip(QString::fromStdString(tip));
    m_icon->show();
    return m_icon->isVisible();
}

void CDesktopTrayHost::Remove()
{
    if (m_icon)
        m_icon->hide();
}

void CDesktopTrayHost::Activated(QSystemTrayIcon::ActivationReason reason)
{
    // onMouse is empty until Settle has set it, and calling an empty std::function would throw.
    if (!onMouse)
        return;
    switch (reason) {
    case QSystemTrayIcon::DoubleClick: onMouse(WM_LBUTTONDBLCLK); break;
    case QSystemTrayIcon::Context: onMouse(WM_RBUTTONUP); break;
    case QSystemTrayIcon::Trigger: onMouse(WM_LBUTTONUP); break;
    default: break;
    }
}

void CDesktopTrayHost::Fill(const CMenu& menu)
{
    // Without this, a second Add or a PopupMenu would append the items again below the old ones.
    m_menu->clear();
    menu.FillQMenu(m_menu.get(), [this](UINT id) {
        if (onCommand)
            onCommand(id);
    });
}

namespace {

TrayHostFactory& Factory()
{
    // A local static is built on first use, so a factory can be installed even while other globals
    // are still being constructed.
    static TrayHostFactory factory;
    return factory;
}

// The limit counts 1252 bytes, one to a character, so the cut cannot split a UTF-8 sequence.
// Seventy "é" take 140 bytes in UTF-8 but 70 in 1252; they are cut to 63 and come back as 126
// bytes. A tip within the limit is returned as given, not converted back.
std::string CutTip(const std::string& tip)
{
    std::string cp = plat::Utf8ToCp1252(tip);
    if (cp.size() <= CTrayNotifyIcon::kMaxTipLength)
        return tip;
    cp.resize(CTrayNotifyIcon::kMaxTipLength);
    return plat::Cp1252ToUtf8(cp);
}

// The latest moment the desktop is asked when no window has painted.
constexpr int kLatestAskMs = 1000;

}  // namespace

TrayHostFactory SetTrayHostFactory(TrayHostFactory factory)
{
    TrayHostFactory old = std::move(Factory());
    Factory() = std::move(factory);
    return old;
}

CTrayNotifyIcon::CTrayNotifyIcon() = default;

CTrayNotifyIcon::~CTrayNotifyIcon() { Remove(); }

BOOL CTrayNotifyIcon::Create(CWnd* owner, UINT id, const std::string& tip, const QIcon& icon, UINT message)
{
    m_owner = owner;
    m_id = id;
    m_message = message;
    m_tip = CutTip(tip);
    m_icon = icon;
    m_host = Factory() ? Factory()() : std::make_unique<CDesktopTrayHost>();
    if (!m_host)
        return FALSE;
    if (m_host->AsksTheDesktop()) {
        m_pending = true;
        m_bAdded = TRUE;
        // The first-paint callback and the timer can both fire after this object is gone. The weak
        // pointer expires with m_alive, so neither then touches the captured this.
        const std::weak_ptr<char> alive = m_alive;
        auto settle = [this, alive] {
            if (!alive.expired())
                plat::Guarded([this] { Settle(); });
        };
        plat::AfterFirstPaint(settle);
        // A start that never paints (started hidden) still gets its icon.
        QTimer::singleShot(kLatestAskMs, settle);
        return TRUE;
    }
    return Settle() ? TRUE : FALSE;
}

// Takes effect once; later calls only report m_bAdded. m_settled is set before the host is used,
// so a nested call returns at the top. A failed Add makes Create return FALSE only for a host that
// is settled inside Create; a deferred one becomes inert.
bool CTrayNotifyIcon::Settle()
{
    if (m_settled || !m_host)
        return m_bAdded != FALSE;
    m_settled = true;
    m_pending = false;
    const bool deferred = m_host->AsksTheDesktop();
    if (!m_host->IsAvailable()) {
        m_inert = true;
        m_bAdded = TRUE;
        return true;
    }
    // The host calls back from inside its own event handling: post, as the
    // shell does, so the owner runs the message from its own queue.
    m_host->onMouse = [this](UINT mouseMessage) {
        plat::PostMessage(m_owner.data(), m_message, m_id, static_cast<LPARAM>(mouseMessage));
    };
    m_host->onCommand = [this](UINT command) { plat::PostMessage(m_owner.data(), WM_COMMAND, command, 0); };
    const bool added = m_bHidden || AddToHost();
    if (!added && deferred) {
        // Too late to refuse the start: the window minimises instead.
        m_inert = true;
        m_bAdded = TRUE;
        return true;
    }
    m_bAdded = added ? TRUE : FALSE;
    return added;
}

BOOL CTrayNotifyIcon::IsAdded()
{
    Settle();
    return m_bAdded;
}

bool CTrayNotifyIcon::IsInert()
{
    Settle();
    return m_inert;
}

bool CTrayNotifyIcon::AddToHost()
{
    // The host may show its menu before the right click reaches us, so the
    // default item is marked from the start.
    CMenu menu = LoadTrayMenu(m_id);
    menu.SetDefaultItem(0);
    return m_host && m_host->Add(m_icon, m_tip, menu);
}

void CTrayNotifyIcon::Hide()
{
    if (m_bHidden)
        return;
    // m_inert has its final value only after Settle, so the test below must follow it.
    Settle();
    if (m_host && !m_inert)
        m_host->Remove();
    m_bHidden = TRUE;
}

void CTrayNotifyIcon::Show()
{
    if (!m_bHidden)
        return;
    Settle();
    if (!m_inert)
        AddToHost();
    m_bHidden = FALSE;
}

void CTrayNotifyIcon::Remove()
{
    // Not asked yet: nothing was put up, and nothing is to be asked now.
    if (m_pending) {
        m_pending = false;
        // Create's two callbacks may still be waiting; with this set, Settle returns at once and
        // adds nothing.
        m_settled = true;
    }
    if (!m_bAdded)
        return;
    if (m_host && !m_inert)
        m_host->Remove();
    m_bAdded = FALSE;
}

// m_id serves as both the icon's id and the id of its menu, so an icon created with an id other
// than IDR_TRAYICON gets an empty menu and 0 here. Mouse messages without an action, such as
// WM_LBUTTONUP, still return 1.
LRESULT CTrayNotifyIcon::HandleCallback(WPARAM id, LPARAM mouseMessage)
{
    if (id != m_id)
        return 0;
    CMenu menu = LoadTrayMenu(m_id);
    if (menu.GetMenuItemCount() == 0)
        return 0;
    if (mouseMessage == static_cast<LPARAM>(WM_RBUTTONUP)) {
        menu.SetDefaultItem(0);
        if (m_host && !m_inert)
            m_host->PopupMenu(menu);
    } else if (mouseMessage == static_cast<LPARAM>(WM_LBUTTONDBLCLK)) {
        plat::SendMessage(m_owner.data(), WM_COMMAND, menu.GetMenuItemID(0), 0);
    }
    return 1;
}
