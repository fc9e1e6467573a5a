#include "app/shell/MainDialog.h"

#include <algorithm>

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QRegion>
#include <QScreen>
#include <QTextEdit>
#include <QWindow>

#include "app/settings/SettingsTable.h"
#include "app/shell/SingleInstance.h"
#include "app/shell/TimeChangeWatcher.h"
#include "platform/base/resources.h"
#include "platform/base/settings.h"
#include "platform/base/winmath.h"
#include "platform/ui/gdi/convert.h"
#include "platform/ui/gdi/icons.h"
#include "platform/ui/gdi/syscolors.h"
#include "platform/ui/messagebox.h"

namespace {

constexpr UINT kIdTrayIcon = IDR_TRAYICON;
constexpr UINT kStringBanner = 102;

QRect OnTheScreens(const QRect& placed)
{
    std::vector<QRect> areas;
    int primary = 0;
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen == QGuiApplication::primaryScreen())
            primary = static_cast<int>(areas.size());
        areas.push_back(screen->availableGeometry());
    }
    return CMainDialog::FitOntoScreens(placed, areas, primary);
}

}  // namespace

QRect CMainDialog::FitOntoScreens(const QRect& placed, const std::vector<QRect>& screens, int primary)
{
    if (screens.empty())
        return placed;
    size_t target = primary >= 0 && static_cast<size_t>(primary) < screens.size() ? static_cast<size_t>(primary) : 0;
    // What the screens show of the window, each part once: mirrored screens,
    // or ones that overlap, show the same part twice.
    QRegion shown;
    qint64 most = 0;
    for (size_t i = 0; i < screens.size(); ++i) {
        const QRect part = placed.intersected(screens[i]);
        const qint64 area = static_cast<qint64>(part.width()) * part.height();
        shown += part;
        if (area > most) {
            most = area;
            target = i;
        }
    }
    qint64 shownArea = 0;
    for (const QRect& r : shown)
        shownArea += static_cast<qint64>(r.width()) * r.height();
    if (shownArea >= static_cast<qint64>(placed.width()) * placed.height())
        return placed;
    const QRect& area = screens[target];
    QRect fitted(placed.topLeft(), placed.size().boundedTo(area.size()));
    fitted.moveLeft(std::max(area.left(), std::min(fitted.left(), area.right() + 1 - fitted.width())));
    fitted.moveTop(std::max(area.top(), std::min(fitted.top(), area.bottom() + 1 - fitted.height())));
    return fitted;
}

CMainDialog::CMainDialog(MainControlFactory factory, CSingleInstance* instance)
    : CWnd(nullptr), m_factory(std::move(factory)), m_instance(instance)
{
    m_bigIcon = plat::LoadIconImage(kProgramIcon);
    m_notifyIcon = plat::LoadIconImage(kNotifyIcon);
    setWindowTitle(QStringLiteral("Chronovista"));
    SetBackgroundColor(GetSysColor(COLOR_BTNFACE));
    // Its paint draws all it shows round the control: no pixels kept.
    SetSurfaceRetained(false);
}

CMainDialog::~CMainDialog()
{
    if (qApp)
        qApp->removeEventFilter(this);
    m_timeWatcher.reset();
    m_control.reset();
}

void CMainDialog::SetStartFlags(bool hidden, bool maximized)
{
    m_bStartHidden = hidden ? 1 : 0;
    m_bStartMaximized = maximized ? 1 : 0;
    m_startFromCommandLine = hidden || maximized;
}

BOOL CMainDialog::OnInitDialog()
{
    // The template's size, centred on the screen.
    QRect area(0, 0, kDefaultWidth, kDefaultHeight);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        area.moveCenter(screen->availableGeometry().center());
    Create(plat::FromQRect(area));
    setMinimumSize(kMinimumWidth, kMinimumHeight);

    if (m_instance) {
        m_instance->Listen();
        connect(m_instance, &CSingleInstance::Activate, this, [this] { plat::Guarded([this] { Activate(); }); });
    }

    if (!m_trayIcon.Create(this, kIdTrayIcon, "Chronovista", m_notifyIcon, WM_TRAYICON_NOTIFY)) {
        AfxMessageBox("Failed to create tray icon", MB_ICONHAND);
        return FALSE;
    }

    // The window menu belongs to the window manager, so About is reached
    // through F1 only.
    setWindowIcon(m_bigIcon);
    RestorePlacement();
    // The window system's window and its pointer need no font: made here,
    // they are made while the font system still starts on its helper, which
    // the control's first text waits for. Showing then only maps the window
    // (the pointer it sets is this one, unchanged). A window that starts
    // hidden or maximised is made as it always was: a maximised one made
    // before its state is set would lose its normal place.
    if (!m_bStartHidden && !m_bStartMaximized) {
        create();
        if (QWindow* window = windowHandle())
            window->setCursor(cursor());
    }
    // The first string read parses the program's whole table of them, which
    // needs no font either.
    m_bannerConfig = plat::LoadString(kStringBanner);

    m_control = m_factory ? m_factory() : nullptr;
    if (!m_control || !m_control->Create(RECT{0, 0, 1, 1}, this, kControlId)) {
        m_control.reset();
        AfxMessageBox("Failed to create map and clocks.", MB_ICONHAND);
        return FALSE;
    }
    m_control->SetDrawOuterBorder(FALSE);
    m_control->SetBorderWidth(kBorder);

    plat::Guarded([this] { SetUpBanner(); });

    const QRect placed = plat::ToQRect(m_placement);
    if (appsettings::IsPlacementUsable(static_cast<DWORD>(placed.width()), static_cast<DWORD>(placed.height())))
        setGeometry(OnTheScreens(placed));

    qApp->installEventFilter(this);
    m_timeWatcher = std::make_unique<CTimeChangeWatcher>(this);

    if (m_bStartHidden) {
        OnSysCommand(kScMinimize, 0);
    } else if (m_bStartMaximized) {
        m_changingState = true;
        showMaximized();
        m_changingState = false;
    } else {
        // Laid out at its size before it shows, so that the map's pictures
        // are made for that size while the window system maps the window.
        OnSize(0, -1, -1);
        ReadyPaintPictures(size());
        show();
    }
    OnSize(0, -1, -1);
    // The map and the trays paint their kept pictures while the window
    // system is still mapping the window, rather than once it has. A
    // maximised window gets its size from the window system only then.
    if (isVisible() && !isMaximized())
        UpdateChildWindows();
    // Only sizes after the start count as the user dragging the frame.
    EnableSizeMoveMessages(true);
    return TRUE;
}

void CMainDialog::RestorePlacement()
{
    using appsettings::SettingId;
    const CRegistryKey general = appsettings::OpenSettingsKey(appsettings::kGeneralKey);
    if (!general.IsOpen())
        return;
    const appsettings::SettingsContext context;
    auto number = [&](SettingId id) { return static_cast<LONG>(appsettings::ReadDword(general, id, context).value_or(0)); };
    const LONG left = number(SettingId::AppLeft);
    const LONG top = number(SettingId::AppTop);
    // Wrapping sums come out as an unusable (inverted) placement.
    const LONG right = static_cast<LONG>(static_cast<uint32_t>(left) + static_cast<uint32_t>(number(SettingId::AppWidth)));
    const LONG bottom = static_cast<LONG>(static_cast<uint32_t>(top) + static_cast<uint32_t>(number(SettingId::AppHeight)));
    m_placement = RECT{left, top, right, bottom};
    if (m_startFromCommandLine) {
        m_bShowMaximized = number(SettingId::AppMaximized) ? 1 : 0;
    } else {
        m_bStartHidden = number(SettingId::AppMinimized) ? 1 : 0;
        m_bStartMaximized = number(SettingId::AppMaximized) ? 1 : 0;
    }
}

void CMainDialog::RememberNormalRect()
{
    if (windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen))
        return;
    m_normalRect = geometry();
}

void CMainDialog::resizeEvent(QResizeEvent* e)
{
    CWnd::resizeEvent(e);
    RememberNormalRect();
}

void CMainDialog::moveEvent(QMoveEvent* e)
{
    CWnd::moveEvent(e);
    RememberNormalRect();
}

void CMainDialog::SavePlacement()
{
    using appsettings::SettingId;
    const CRegistryKey general = appsettings::CreateSettingsKey(appsettings::kGeneralKey);
    // A maximised (or minimised) window saves the place it returns to, and
    // its state apart: the screen-sized frame is no normal placement.
    QRect r = geometry();
    if (windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)) {
        if (m_normalRect.isValid())
            r = m_normalRect;
        else if (normalGeometry().isValid())
            r = normalGeometry();
    }
    appsettings::WriteDword(general, SettingId::AppLeft, r.left());
    appsettings::WriteDword(general, SettingId::AppTop, r.top());
    appsettings::WriteDword(general, SettingId::AppWidth, r.width());
    appsettings::WriteDword(general, SettingId::AppHeight, r.height());
    // Minimised in place of hidden (no notification area) is still hidden.
    appsettings::WriteDword(general, SettingId::AppMinimized, (isMinimized() && !m_bHidden) ? 1 : 0);
    appsettings::WriteDword(general, SettingId::AppMaximized, isMaximized() ? 1 : 0);
}

void CMainDialog::OnOK()
{
    if (m_ended)
        return;
    m_ended = true;
    {
        // The placement and the control's settings: one write of the file.
        const plat::SettingsChangeSet changes;
        SavePlacement();
        hide();
        m_bannerPicture.DeleteObject();
        m_control.reset();
    }
    emit Ended();
}

void CMainDialog::OnCancel()
{
    if (m_ended)
        return;
    HideWindow();
}

void CMainDialog::HideWindow()
{
    m_changingState = true;
    if (m_trayIcon.IsInert())
        showMinimized();
    else
        hide();
    m_changingState = false;
    if (m_control)
        m_control->Hide();
    m_bHidden = 1;
}

BOOL CMainDialog::OnCommand(WPARAM wParam, LPARAM)
{
    switch (LOWORD(wParam)) {
    case ID_TRAY_DISPLAY:
        if (m_bHidden && !m_ended) {
            if (m_control)
                m_control->Show();
            m_changingState = true;
            setWindowState(windowState() & ~Qt::WindowMinimized);
            if (m_bShowMaximized)
                showMaximized();
            else
                show();
            m_changingState = false;
            m_bHidden = 0;
        }
        return TRUE;
    case ID_TRAY_EXIT:
    case IDOK:
        OnOK();
        return TRUE;
    case IDCANCEL:
        OnCancel();
        return TRUE;
    case kIdHelp:
        if (m_control)
            m_control->ShowAbout();
        return TRUE;
    default:
        return FALSE;
    }
}

void CMainDialog::OnSysCommand(UINT id, LPARAM)
{
    if ((id & 0xFFF0) == kIdAboutBox) {
        if (m_control)
            m_control->ShowAbout();
    } else if ((id & 0xFFF0) == kScMinimize) {
        if (!m_ended)
            HideWindow();
    } else if ((id & 0xFFF0) == kScMaximize) {
        m_changingState = true;
        showMaximized();
        m_changingState = false;
    }
}

void CMainDialog::Activate()
{
    if (m_ended)
        return;
    OnCommand(ID_TRAY_DISPLAY, 0);
    raise();
    activateWindow();
}

LRESULT CMainDialog::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_TRAYICON_NOTIFY: return m_trayIcon.HandleCallback(wParam, lParam);
    case WM_COMMAND: return OnCommand(wParam, lParam);
    case kSysCommand: OnSysCommand(static_cast<UINT>(wParam), lParam); return 0;
    case WM_CLOCK_TICK:
        if (HasBanner(m_bannerConfig))
            plat::Guarded([this] { RefreshBanner(FALSE); });
        return 0;
    case WM_ENTERSIZEMOVE:
        // The first size change of a drag: the map waits until it ends.
        if (m_control)
            m_control->SuspendMapDrawing(TRUE);
        m_bSizing = 1;
        return 0;
    case WM_EXITSIZEMOVE:
        if (m_bSizing) {
            if (m_control)
                m_control->SuspendMapDrawing(FALSE);
            OnSize(0, -1, -1);
        }
        m_bSizing = 0;
        return 0;
    case WM_TIMECHANGE: return m_control ? m_control->Send(msg, wParam, lParam) : 0;
    default: return CWnd::WindowProc(msg, wParam, lParam);
    }
}

void CMainDialog::OnSize(UINT type, int cx, int cy)
{
    RECT c;
    GetClientRect(&c);
    if (cx != -1 && cy != -1)
        CWnd::OnSize(type, cx, cy);
    if (m_control && m_control->Window()) {
        CWnd* wnd = m_control->Window();
        LONG top = c.top + kBorder;
        if (!m_bannerPicture.IsNull()) {
            const LONG h = m_bannerPicture.GetSize().cy;
            const RECT strip{c.left, c.top, c.right, c.top + h + kBannerGap};
            InvalidateRect(&strip, FALSE);
            top = c.top + h + kBannerGap;
        }
        wnd->MoveWindow(RECT{c.left + kBorder, top, c.right - kBorder, c.bottom - kBorder});
        wnd->raise();
        wnd->show();
    }
    PlaceBannerLink();
    Invalidate(TRUE);
}

void CMainDialog::OnPaint()
{
    CPaintDC dc(this);
    if (m_bannerPicture.IsNull())
        return;
    const RECT b = PlaceBanner();
    const SIZE size = m_bannerPicture.GetSize();
    CDC mem;
    mem.CreateCompatibleDC(&dc);
    CBitmap* old = mem.SelectObject(&m_bannerPicture);
    dc.BitBlt(b.left, b.top, size.cx, size.cy, &mem, 0, 0, SRCCOPY);
    mem.SelectObject(old);
}

void CMainDialog::closeEvent(QCloseEvent* e)
{
    e->ignore();
    plat::Guarded([this] { OnCancel(); });
}

void CMainDialog::changeEvent(QEvent* e)
{
    CWnd::changeEvent(e);
    if (e->type() != QEvent::WindowStateChange || m_changingState || m_ended)
        return;
    plat::Guarded([this] {
        if (isMinimized() && !m_bHidden) {
            // The frame's minimise button: the window hides instead.
            OnSysCommand(kScMinimize, 0);
        } else if (!isMinimized() && m_bHidden && m_trayIcon.IsInert() && isVisible()) {
            // Without a notification area the desktop brings the window back.
            if (m_control)
                m_control->Show();
            m_bHidden = 0;
        }
    });
}

bool CMainDialog::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::KeyPress && !m_ended) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        bool taken = false;
        plat::Guarded([&] { taken = DialogKey(watched, key); });
        if (taken)
            return true;
    }
    return CWnd::eventFilter(watched, e);
}

bool CMainDialog::DialogKey(QObject* receiver, int key)
{
    auto* widget = qobject_cast<QWidget*>(receiver);
    if (!widget || widget->window() != this || !isVisible())
        return false;
    UINT command = 0;
    switch (key) {
    case Qt::Key_Escape: command = IDCANCEL; break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Multi-line texts and focused buttons keep Enter, as in a dialog.
        if (qobject_cast<QTextEdit*>(widget) || qobject_cast<QPlainTextEdit*>(widget) ||
            qobject_cast<QAbstractButton*>(widget))
            return false;
        command = IDOK;
        break;
    case Qt::Key_F1: command = kIdHelp; break;
    default: return false;
    }
    // The key's receiver may be a window that the command destroys: run it
    // from the queue, after the key event is done with.
    plat::PostMessage(this, WM_COMMAND, command, 0);
    return true;
}
