// The About tray: the program's icon and version, four usage tips, a link
// to the web site, a "Help..." button that opens the built-in help page and
// an "Info..." button for extra information the banner supplies.
//
// The tray is composed off-screen in content coordinates and shown at the
// scroll offset; the buttons keep their place at the top right.
#pragma once

#include <string>

#include <QIcon>
#include <QPointer>
#include <QPushButton>

#include "app/widgets/LinkLabel.h"
#include "app/widgets/Tray.h"
#include "platform/ui/gdi/gdiobjects.h"


constexpr UINT IDC_ABOUT_HELP = 1009;
constexpr UINT IDC_ABOUT_LINK = 1010;
constexpr UINT IDC_ABOUT_INFO = 1011;
constexpr UINT IDS_ABOUT_VERSION = 515;
constexpr UINT IDS_ABOUT_TIP_FIRST = 516;
constexpr UINT IDS_ABOUT_TIP_LAST = 519;
constexpr UINT IDS_WEB_ADDRESS = 552;
constexpr int IDI_ABOUT = 218;
constexpr int IDR_HELPDOC = 250;

class CAboutTray : public CTray {
public:
    CAboutTray();
    ~CAboutTray() override;

    // The widest tip in the tray font. Behind another tray shown at start,
    // the tips are measured (and the tray laid out to them) when first
    // needed or just after the first paint, after LayOutLater.
    void MeasureTips(CDC* dc);
    int GetTipWidth()
    {
        CompletePendingLayout();
        return m_nTipWidth;
    }
    void CompletePendingLayout() override;
    // Shows the info button once its window exists.
    void SetInfoText(const std::string& text);
    const std::string& GetInfoText() const { return m_strInfoText; }
    void SetInfoButtonLabel(const std::string& label);

    void DrawInfo(CDC* dc, const RECT* rc);
    void DrawTips(CDC* dc, const RECT* rc);

    void RecalcLayout(UINT type, int cx, int cy) override;
    void OnBeginSlide() override;
    void ScrollContents(int dx) override;

    void OnHelp();
    void OnInfo();

    QPushButton* HelpButton() const { return m_pHelp; }
    QPushButton* InfoButton() const { return m_pInfo; }
    CLinkLabel* WebLink() const { return m_pLink; }
    const QIcon& LargeIcon() const { return m_icon; }
    const CBitmap& TrayBitmap() const { return m_bmTray; }
    // The four tips joined by line ends.
    static std::string TipsText();

    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

    // Title of the info dialog; the main control sets it.
    std::string m_strInfoDialogTitle = "More Information";

protected:
    int OnCreate() override;
    void OnPaint() override;

private:
    RECT HelpRect() const;
    RECT InfoRect() const;
    void PlaceButtons(bool show);
    void DropBitmap();

    CBitmap m_bmTray;
    QIcon m_icon;
    CFont m_font;
    int m_nTipWidth = 0;
    QPointer<QPushButton> m_pHelp;
    QPointer<QPushButton> m_pInfo;
    std::string m_strInfoLabel = "Info...";
    std::string m_strInfoText;
    QPointer<CLinkLabel> m_pLink;
};
