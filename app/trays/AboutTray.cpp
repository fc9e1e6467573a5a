/*
 * Shows the About tray: icon and version text, a web link, a list of tips and the Help and Info
 * buttons. OnCreate makes the child controls, MeasureTips finds the widest tip, and RecalcLayout
 * derives the content width and scroll range from it. OnPaint draws the texts into an off-screen
 * picture when that needs redrawing and copies it to the screen at m_nScrollOffset. The buttons
 * and the link are real child windows, so they are placed and hidden separately from the picture.
 */
#include "app/trays/AboutTray.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include <QPushButton>

#include "app/trays/HelpDialog.h"
#include "app/trays/TrayPicture.h"
#include "app/widgets/PushButton.h"
#include "app/widgets/TrayFont.h"
#include "platform/base/resources.h"
#include "platform/base/winmath.h"
#include "platform/ui/gdi/icons.h"
#include "platform/ui/gdi/syscolors.h"
#include "platform/ui/messagebox.h"

namespace {

LONG Width(const RECT& r) { return r.right - r.left; }

}  // namespace

CAboutTray::CAboutTray() = default;

CAboutTray::~CAboutTray() = default;

std::string CAboutTray::TipsText()
{
    std::string text;
    for (UINT id = IDS_ABOUT_TIP_FIRST; id <= IDS_ABOUT_TIP_LAST; ++id) {
        if (id != IDS_ABOUT_TIP_FIRST)
            text += '\n';
        text += plat::LoadString(id);
    }
    return text;
}

// A box of 100 by 22 kept 20 from the right edge: in a client area 400 wide it spans 280 to 380.
RECT CAboutTray::HelpRect() const
{
    return RECT{m_rcClient.right - 120, m_rcClient.top, m_rcClient.right - 20, m_rcClient.top + 22};
}

RECT CAboutTray::InfoRect() const
{
    // 27 down from a button 22 high leaves a gap of 5 between the two.
    RECT r = HelpRect();
    r.top += 27;
    r.bottom += 27;
    return r;
}

void CAboutTray::DropBitmap() { infotray::DropBitmapUnlessFits(m_bmTray, m_rcContent); }

int CAboutTray::OnCreate()
{
    GetClientRect(&m_rcClient);
    m_rcContent = m_rcClient;
    m_nScrollOffset = 0;
    m_nContentRight = m_rcContent.right;
    m_nScrollStep = std::max<LONG>(0, Width(m_rcContent) - Width(m_rcClient));

    CDC measure;
    m_font = trays::TrayFont(&measure);
    // Shown once placed: shown first, it would be sized to its text, which
    // shapes the text for nothing.
    m_pHelp = trays::MakeButton(this, IDC_ABOUT_HELP, "Help...", m_font, false);
    trays::PlaceButton(m_pHelp, HelpRect(), true);
    m_pInfo = trays::MakeButton(this, IDC_ABOUT_INFO, m_strInfoLabel, m_font, false);
    // The button stays hidden while there is no text for it to open.
    trays::PlaceButton(m_pInfo, InfoRect(), !m_strInfoText.empty());

    const std::string address = plat::LoadString(IDS_WEB_ADDRESS);
    m_pLink = new CLinkLabel;
    m_pLink->SetLink(address);
    m_pLink->SetBaseFont(&m_font);
    // Centred in its line, the label draws one line: a wrapped address
    // would lose its second half below the label.
    m_pLink->Create(address, CLinkLabel::kStyleLeft | CLinkLabel::kStyleCenterImage,
                    RECT{m_rcClient.left + 72, 45, m_rcClient.right, 65}, this, IDC_ABOUT_LINK);

    m_icon = plat::LoadIconImage(IDI_ABOUT);
    return 0;
}

// Each tip is measured alone, since TipsText puts each on its own line and the longest decides the
// width. With a null dc a temporary one is used.
void CAboutTray::MeasureTips(CDC* dc)
{
    CDC own;
    if (!dc)
        dc = &own;
    const CFont old = dc->SelectObject(m_font);
    int widest = 0;
    for (UINT id = IDS_ABOUT_TIP_FIRST; id <= IDS_ABOUT_TIP_LAST; ++id)
        widest = std::max<int>(widest, dc->GetTextExtent(plat::LoadString(id)).cx);
    dc->SelectObject(old);
    m_nTipWidth = widest;
}

void CAboutTray::CompletePendingLayout()
{
    if (!TakePendingLayout())
        return;
    // The width has to come first: RecalcLayout returns early while m_nTipWidth is 0. The arrows
    // follow last, once the scroll range is known.
    MeasureTips(nullptr);
    RecalcLayout(kDirectLayout, 0, 0);
    UpdateContainerArrows();
}

void CAboutTray::SetInfoText(const std::string& text)
{
    m_strInfoText = text;
    // Before OnCreate there is no button, and the text is only kept; OnCreate then decides from it
    // whether to show one.
    if (m_pInfo)
        m_pInfo->show();
}

void CAboutTray::SetInfoButtonLabel(const std::string& label)
{
    m_strInfoLabel = label;
    if (m_pInfo)
        m_pInfo->setText(QString::fromStdString(label));
}

void CAboutTray::DrawInfo(CDC* dc, const RECT* rc)
{
    if (!dc || !rc)
        return;
    RECT text = *rc;
    if (!m_icon.isNull()) {
        dc->FillSolidRect(RECT{rc->left, rc->top, rc->left + 48, rc->top + 48}, GetSysColor(COLOR_BTNSHADOW));
        dc->DrawIcon(rc->left, rc->top, m_icon, 48, 48);
        // The text starts 4 after the 48 wide icon. OnPaint passes a left edge of 20, so it begins
        // at 72, the offset at which the link below is placed too. Without an icon the text keeps
        // the whole rectangle.
        text = RECT{rc->left + 52, rc->top, rc->right, rc->top + 48};
    }
    const CFont old = dc->SelectObject(m_font);
    const COLORREF oldColour = dc->SetTextColor(RGB(255, 255, 255));
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    dc->DrawText(plat::LoadString(IDS_ABOUT_VERSION), &text, 0);
    dc->SetBkMode(oldMode);
    dc->SetTextColor(oldColour);
    dc->SelectObject(old);
}

void CAboutTray::DrawTips(CDC* dc, const RECT* rc)
{
    if (!dc || !rc)
        return;
    RECT r = *rc;
    const CFont old = dc->SelectObject(m_font);
    const COLORREF oldColour = dc->SetTextColor(RGB(255, 255, 255));
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    // With no format flags DrawText breaks only at the line feeds in the text and does not wrap,
    // so a rectangle narrower than the widest tip would cut it off.
    dc->DrawText(TipsText(), &r, 0);
    dc->SetBkMode(oldMode);
    dc->SetTextColor(oldColour);
    dc->SelectObject(old);
}

void CAboutTray::OnPaint()
{
    infotray::CTrayPicturePaint paint(this, m_bmTray);
    if (!paint.IsReady() || m_bmTray.IsNull())
        return;
    CPaintDC& dc = paint.Screen();
    CDC& mem = paint.Picture();
    const SIZE size = paint.Size();
    if (paint.Redraws()) {
        mem.FillSolidRect(RECT{0, 0, size.cx, size.cy}, GetSysColor(COLOR_BTNSHADOW));
        // The font stays the tray's for its life, and so does the width.
        if (m_nTipWidth == 0)
            MeasureTips(&mem);
        const RECT info{20, 0, 20 + m_nTipWidth, 45};
        DrawInfo(&mem, &info);
        const RECT tips{20, 65, 20 + m_nTipWidth, m_rcClient.bottom};
        DrawTips(&mem, &tips);
    }
    // Beyond narrower contents the tray shows its background.
    RECT client;
    GetClientRect(&client);
    const LONG shownLeft = m_nScrollOffset;
    const LONG shownTop = m_rcContent.top;
    // The background is filled only where the picture leaves part of the client area bare, which
    // avoids painting most pixels twice. A picture 390 wide at offset -90 still reaches 300 and
    // covers a client of that width. The sums are widened to 64 bits so that they cannot overflow
    // LONG.
    const bool covered = shownLeft <= client.left && shownTop <= client.top &&
                         int64_t{shownLeft} + size.cx >= client.right && int64_t{shownTop} + size.cy >= client.bottom;
    if (!covered)
        dc.FillSolidRect(client, m_crBackground);
    dc.BitBlt(m_nScrollOffset, m_rcContent.top, size.cx, size.cy, &mem, 0, 0, SRCCOPY);
    // The bitmap must be out of the memory DC before it can be deleted below.
    mem.SelectObject(static_cast<CBitmap*>(nullptr));
    // Outside a slide each paint draws the picture afresh, so it is not kept
    // between paints: the tray shows at start, and its picture is a third of
    // a megabyte.
    if (!m_bSlideRunning)
        m_bmTray.DeleteObject();
}

void CAboutTray::PlaceButtons(bool show)
{
    trays::PlaceButton(m_pHelp, HelpRect(), show);
    trays::PlaceButton(m_pInfo, InfoRect(), show && !m_strInfoText.empty());
}

void CAboutTray::RecalcLayout(UINT type, int cx, int cy)
{
    CTray::RecalcLayout(type, cx, cy);
    // Without a measured tip width the content width cannot be worked out; CompletePendingLayout
    // measures and calls again.
    if (m_nTipWidth == 0 || IsLayoutPending())
        return;
    GetClientRect(&m_rcClient);
    m_rcContent = m_rcClient;
    // The 40 is a margin of 20 on each side of the tips. With a client 300 wide and tips of 350,
    // the content becomes 390 and the scroll step 90; in a client 500 wide the content is 500 and
    // the step 0.
    m_rcContent.right = std::max<LONG>(m_rcContent.right, m_rcClient.left + m_nTipWidth + 40);
    m_nScrollOffset = 0;
    m_nContentRight = Width(m_rcContent);
    m_nScrollStep = std::max<LONG>(0, Width(m_rcContent) - Width(m_rcClient));
    PlaceButtons(true);
    if (m_pLink) {
        m_pLink->setGeometry(m_rcClient.left + 72, 45, m_pLink->width(), 20);
        m_pLink->show();
    }
    // The content size may have changed, so a picture that no longer fits must go before the
    // repaint.
    DropBitmap();
    Invalidate(FALSE);
}

// Hides the buttons for the slide; the next RecalcLayout or ScrollContents shows them again
// through PlaceButtons.
void CAboutTray::OnBeginSlide()
{
    if (m_pHelp)
        m_pHelp->hide();
    if (m_pInfo)
        m_pInfo->hide();
}

// The amount is ignored because the button rectangles come from m_rcClient, not from the scroll
// offset: the buttons stay at the right edge while the picture moves beneath them.
void CAboutTray::ScrollContents(int) { PlaceButtons(true); }

void CAboutTray::OnHelp()
{
    try {
        CHelpDialog dialog;
        dialog.SetTitle("Chronovista Help");
        const plat::ResourceSpan page = plat::FindResource("HELPDOC", IDR_HELPDOC);
        // Without the resource the command does nothing, and no empty dialog opens.
        if (page.empty())
            return;
        // The length is passed explicitly, so the page needs no terminating zero.
        dialog.SetText(std::string(reinterpret_cast<const char*>(page.data), page.size));
        dialog.DoModal();
    } catch (const std::bad_alloc&) {
        AfxMessageBox("Windows is low on memory. The help page could not be opened.");
    }
}

void CAboutTray::OnInfo()
{
    CHelpDialog dialog;
    dialog.SetTitle(m_strInfoDialogTitle);
    dialog.SetText(m_strInfoText);
    dialog.DoModal();
}

LRESULT CAboutTray::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_COMMAND) {
        // The low word of wParam is the control's id. The two buttons are handled fully here, and
        // other commands go on to CTray.
        switch (LOWORD(wParam)) {
        case IDC_ABOUT_HELP: OnHelp(); return 0;
        case IDC_ABOUT_INFO: OnInfo(); return 0;
        default: break;
        }
    }
    return CTray::WindowProc(msg, wParam, lParam);
}
