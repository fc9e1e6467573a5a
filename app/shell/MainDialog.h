// The program's only top-level window: it holds the main control, the
// banner picture above it when the configuration names one, and the
// notification-area icon.
// Closing, Escape and minimising hide it; Enter and the icon's "E&xit" end
// the program; the icon's "&Display Chronovista" shows it again.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QIcon>
#include <QPointer>
#include <QRect>

#include "app/shell/BannerConfig.h"
#include "app/shell/BannerFetcher.h"
#include "app/shell/MainControl.h"
#include "app/shell/TrayNotifyIcon.h"
#include "app/widgets/LinkLabel.h"
#include "platform/ui/gdi/gdiobjects.h"
#include "platform/ui/wnd/wnd.h"

class CSingleInstance;
class CTimeChangeWatcher;

class CMainDialog : public CWnd {
    Q_OBJECT
public:
    // Window-menu commands and the help command the window handles.
    static constexpr UINT kSysCommand = 0x0112;  // WM_SYSCOMMAND
    static constexpr UINT kScMinimize = 0xF020;
    static constexpr UINT kScMaximize = 0xF030;
    static constexpr UINT kIdAboutBox = 16;
    static constexpr UINT kIdHelp = 57670;
    static constexpr UINT kControlId = 1001;
    // The program's icon and the notification area's.
    static constexpr int kProgramIcon = 128;
    static constexpr int kNotifyIcon = 135;
    static constexpr int kBorder = 4;
    // The window's size before a placement is stored (504 x 338 dialog units).
    static constexpr int kDefaultWidth = 756;
    static constexpr int kDefaultHeight = 549;
    // The smallest frame at which the map and the tray strip are still of
    // use: the strip keeps its height and the map a third of the screen.
    static constexpr int kMinimumWidth = 480;
    static constexpr int kMinimumHeight = 400;

    // instance, when given, starts listening for second starts in
    // OnInitDialog; its requests show the window.
    explicit CMainDialog(MainControlFactory factory, CSingleInstance* instance = nullptr);
    ~CMainDialog() override;

    // From the command line: set before OnInitDialog.
    void SetStartFlags(bool hidden, bool maximized);

    // Builds the window, restores its placement and enters the start state
    // (shown, maximised or hidden). FALSE after a failure was reported: the
    // program ends then.
    BOOL OnInitDialog();
    // Enter and "E&xit": saves the placement, destroys the control (which
    // saves its settings) and emits Ended.
    void OnOK();
    // Escape and the close box: hides the window.
    void OnCancel();
    BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    void OnSysCommand(UINT id, LPARAM lParam);
    void SavePlacement();
    // A second start asked for the window: show it and bring it forward.
    void Activate();

    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

    bool IsHiddenToTray() const { return m_bHidden != 0; }
    bool IsEnded() const { return m_ended; }
    bool StartsHidden() const { return m_bStartHidden != 0; }
    bool StartsMaximized() const { return m_bStartMaximized != 0; }
    bool ShowsMaximized() const { return m_bShowMaximized != 0; }
    bool IsSizing() const { return m_bSizing != 0; }
    IMainControl* Control() const { return m_control.get(); }
    CTrayNotifyIcon& TrayIcon() { return m_trayIcon; }
    const std::string& BannerConfigText() const { return m_bannerConfig; }

    // The banner: parsed from the configuration, fetched into its cache in
    // the user's data folder, refreshed on the control's ticks when due.
    // The network work runs on a thread of its own (BannerFetchRunning).
    void SetUpBanner();
    // A placement kept from a screen that is gone (a monitor unplugged, a
    // smaller one, another scale) would open the window out of reach: one
    // the screens' areas do not show whole is fitted into the screen it
    // overlaps most, or the primary one when it overlaps none.
    static QRect FitOntoScreens(const QRect& placed, const std::vector<QRect>& screens, int primary);
    void ParseBannerConfig();
    void RefreshBanner(BOOL atStartUp);
    RECT PlaceBanner() const;
    void ReadInfoFile();
    // "cvad.jpg" in the user's data folder, made first when create is.
    static std::string BannerCachePath(bool create = true);
    const BannerConfig& Banner() const { return m_banner; }
    // Null while there is no picture.
    const CBitmap& BannerPicture() const { return m_bannerPicture; }
    CLinkLabel* BannerLink() const { return m_pBannerLink; }
    bool BannerFetchRunning() const { return m_bannerFetch && m_bannerFetch->Busy(); }

signals:
    void Ended();

protected:
    void OnSize(UINT type, int cx, int cy) override;
    void OnPaint() override;
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void HideWindow();
    void RestorePlacement();
    // Starts the fetch; dueCheck: a due refresh of a cache that exists.
    void StartBannerFetch(BannerFetchJob job, bool dueCheck);
    void OnBannerFetched(BannerFetchResult result, bool dueCheck);
    // The refresh of the day, stored in "AdUpdate".
    void MarkBannerRefreshed();
    // The cache decoded, or a null bitmap when it cannot be read or is
    // larger than a banner may be.
    static CBitmap DecodeBannerFile(const std::string& path);
    static CBitmap BitmapOf(const plat::DecodedImage& picture);
    // The link label over the picture where it is now placed.
    void PlaceBannerLink();
    // Escape, Enter and F1 anywhere in the window, as a dialog takes them.
    bool DialogKey(QObject* receiver, int key);

    MainControlFactory m_factory;
    CSingleInstance* m_instance;
    std::unique_ptr<IMainControl> m_control;
    BYTE m_bHidden = 0;
    BYTE m_bShowMaximized = 0;
    QIcon m_bigIcon;
    QIcon m_notifyIcon;
    BYTE m_bStartHidden = 0;
    BYTE m_bStartMaximized = 0;
    bool m_startFromCommandLine = false;
    std::string m_bannerConfig;
    BannerConfig m_banner;
    CBitmap m_bannerPicture;
    QPointer<CLinkLabel> m_pBannerLink;
    // The day the banner was set up: the last refresh while none is stored.
    DWORD m_nBannerStartDay = 0;
    std::unique_ptr<CBannerFetcher> m_bannerFetch;
    // After a failed fetch of a missing picture, none before this instant;
    // the wait doubles with each failure up to a day.
    int64_t m_bannerRetryAt = 0;
    int64_t m_bannerRetryWait = 0;
    BYTE m_bSizing = 0;
    RECT m_placement{0, 0, 1, 1};
    // The frame's last place while neither maximised nor minimised: what
    // un-maximising returns to, and what is saved.
    QRect m_normalRect;
    void RememberNormalRect();
    bool m_ended = false;
    bool m_changingState = false;
    std::unique_ptr<CTimeChangeWatcher> m_timeWatcher;
    // Last: the icon goes before anything it could call back into.
    CTrayNotifyIcon m_trayIcon;
};
