/*
 * Draws a link's text in a colour chosen by its hover and visited state, and opens the address on
 * a left press. Create stores the text and style, lets PreSubclassWindow fill in a missing text or
 * address, and then has ApplyStyle set the font and fit the rectangle. Hovering is tied to a mouse
 * grab: the first move inside takes the mouse, and the first move outside gives it back. Changes
 * to the font or flags after Create take effect at the next ApplyStyle.
 */
#include "app/widgets/LinkLabel.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include "platform/base/cnum.h"
#include "platform/ui/gdi/convert.h"
#include "platform/ui/gdi/gdiobjects.h"
#include "platform/ui/gdi/icons.h"
#include "platform/ui/gdi/syscolors.h"
#include "platform/ui/links.h"
#include "platform/ui/messagebox.h"

namespace {

constexpr int kHandCursor = 129;

}  // namespace

CLinkLabel::CLinkLabel(QWidget* parent) : QWidget(parent), m_crHover(GetSysColor(COLOR_BTNHIGHLIGHT))
{
    // Without tracking, moves arrive only while a button is down, and hovering would not start.
    setMouseTracking(true);
    // The parent's drawing shows through everywhere but the text.
    setAutoFillBackground(false);
}

CLinkLabel::~CLinkLabel()
{
    // A label deleted while hovered still holds the mouse, which has to be given back.
    if (QWidget::mouseGrabber() == this)
        releaseMouse();
}

BOOL CLinkLabel::Create(const std::string& text, DWORD style, const RECT& rect, QWidget* parent, UINT id)
{
    if (parent)
        setParent(parent);
    m_text = text;
    m_style = style;
    m_id = id;
    setGeometry(plat::ToQRect(rect));
    PreSubclassWindow();
    // Set before ApplyStyle, because PositionWindow does nothing for a label that is not yet
    // created.
    m_created = true;
    ApplyStyle();
    show();
    return TRUE;
}

void CLinkLabel::PreSubclassWindow()
{
    m_style |= kStyleNotify;
    // A text "Home" with no address makes "Home" the address too; an address with no text is shown
    // itself. A hot area is left out, as a filled-in text would be drawn over the picture.
    if (!m_bHotArea) {
        if (m_url.empty())
            m_url = m_text;
        if (m_text.empty())
            m_text = m_url;
    }
}

void CLinkLabel::ApplyStyle()
{
    if (!m_bHotArea && m_pBaseFont) {
        // The underline goes on a copy, so the base font stays as it was. The label keeps only a
        // pointer to that font, which must live as long as ApplyStyle may be called.
        LOGFONTA lf = m_pBaseFont->GetLogFont();
        lf.lfUnderline = m_bUnderline ? 1 : 0;
        CFont linkFont(lf);
        setFont(linkFont.QtFont());
        update();
    }
    // Comes after setFont, since the text is measured with the widget's current font.
    PositionWindow();
    if (m_bHotArea)
        SetWindowText(std::string());
}

void CLinkLabel::SetWindowText(const std::string& text)
{
    m_text = text;
    update();
}

void CLinkLabel::SetLink(const std::string& url)
{
    m_url = url;
    // With no text the address is what gets measured, so a new one can change the size.
    if (m_created)
        PositionWindow();
    if (m_bTipActive)
        setToolTip(QString::fromStdString(url));
}

void CLinkLabel::SetTipText(const std::string* text)
{
    m_tipText = text ? *text : m_url;
    setToolTip(QString::fromStdString(m_tipText));
    m_bTipActive = TRUE;
}

void CLinkLabel::SetVisited(BOOL visited)
{
    m_bVisited = visited;
    if (m_created)
        update();
}

void CLinkLabel::enterEvent(QEnterEvent*)
{
    // The hand is made when the pointer first comes, not with the label:
    // a label most often shows and goes without the pointer ever on it.
    SetDefaultCursor();
}

void CLinkLabel::SetDefaultCursor()
{
    if (m_bHandCursor)
        return;
    QCursor hand;
    if (plat::LoadCursor(kHandCursor, &hand)) {
        // The flag is set only after a successful load, so a failed one is tried again at the next
        // enter or hover.
        setCursor(hand);
        m_bHandCursor = true;
    }
}

void CLinkLabel::PositionWindow()
{
    if (!m_created || !m_bAdjustToFit || m_bHotArea)
        return;
    const std::string& shown = m_text.empty() ? m_url : m_text;
    if (shown.empty())
        return;
    const QFontMetrics fm(font());
    const int w = fm.horizontalAdvance(QString::fromStdString(shown));
    const int h = fm.height();
    QRect r = geometry();
    // The edges are built from the width and height because QRect::right() and bottom() lie one
    // pixel short of the exclusive edges used here.
    int left = r.x(), top = r.y(), right = r.x() + r.width(), bottom = r.y() + r.height();
    if (m_style & kStyleCenterImage) {
        // Centres the text's height in the old one: top 10, bottom 40 and a height of 16 give top
        // 17 and bottom 33.
        top = top + (bottom - top - h) / 2;
        bottom = top + h;
    } else {
        bottom = top + h;
    }
    const DWORD align = m_style & kStyleAlignMask;
    // For left 20, right 120 and a text 60 wide, centring gives 40 to 100, right alignment 60 to
    // 120 and left alignment 20 to 80.
    if (align == kStyleCenter) {
        left = left + (right - left - w) / 2;
        right = left + w;
    } else if (align == kStyleRight) {
        left = right - w;
    } else {
        right = left + w;
    }
    setGeometry(plat::ToQRect(RECT{left, top, right, bottom}));
}

COLORREF CLinkLabel::TextColor() const
{
    if (m_bHovering)
        return m_crHover;
    return m_bVisited ? m_crVisited : m_crLink;
}

void CLinkLabel::paintEvent(QPaintEvent*)
{
    // A hot area ends here, as ApplyStyle has emptied its text.
    if (m_text.empty())
        return;
    QPainter p(this);
    p.setFont(font());
    p.setPen(plat::ToQColor(TextColor()));
    int flags = Qt::TextShowMnemonic;
    const DWORD align = m_style & kStyleAlignMask;
    flags |= align == kStyleCenter ? Qt::AlignHCenter : align == kStyleRight ? Qt::AlignRight : Qt::AlignLeft;
    if (m_style & kStyleCenterImage)
        flags |= Qt::AlignVCenter | Qt::TextSingleLine;
    else
        flags |= Qt::AlignTop | Qt::TextWordWrap;
    p.drawText(rect(), flags, QString::fromStdString(m_text));
}

void CLinkLabel::mouseMoveEvent(QMouseEvent* e)
{
    const bool inside = rect().contains(e->position().toPoint());
    // Only a change of state repaints; further moves inside the label do nothing.
    if (!m_bHovering) {
        if (!inside)
            return;
        m_bHovering = TRUE;
        SetDefaultCursor();
        repaint();
        // Held until the pointer leaves, so the leaving move reaches us.
        grabMouse();
    } else if (!inside) {
        m_bHovering = FALSE;
        // Another widget may have taken the mouse since, and its grab must not be ended.
        if (QWidget::mouseGrabber() == this)
            releaseMouse();
        repaint();
    }
}

void CLinkLabel::mousePressEvent(QMouseEvent* e)
{
    // While the label holds the mouse, a press outside it is not a click.
    if (e->button() != Qt::LeftButton || !rect().contains(e->position().toPoint()))
        return;
    plat::Guarded([this] { OnClicked(); });
}

void CLinkLabel::OnClicked()
{
    const int code = GotoURL(m_url, kShowNormal);
    if (code > 32) {
        SetVisited(TRUE);
        return;
    }
    // The user declined to open a non-web address: nothing to report.
    if (code == plat::kLinkDeclined)
        return;
    MessageBeep(MB_ICONEXCLAMATION);
    ReportError(code);
}

int CLinkLabel::GotoURL(const std::string& url, int) { return plat::OpenLink(url); }

std::string CLinkLabel::ErrorText(int code)
{
    switch (code) {
    case 0: return "The operating system is out\nof memory or resources.";
    case 2: return "The specified file was not found.";
    case 3: return "The specified path was not found.";
    case 5: return "The operating system denied\naccess to the specified file.";
    case 8: return "There was not enough memory to complete the operation.";
    case 11: return "The .EXE file is invalid\n(non-Win32 .EXE or error in .EXE image).";
    case 26: return "A sharing violation occurred. ";
    case 27: return "The filename association is\nincomplete or invalid.";
    case 28: return "The DDE transaction could not\nbe completed because the request timed out.";
    case 29: return "The DDE transaction failed.";
    case 30: return "The DDE transaction could not\nbe completed because other DDE transactions\nwere being processed.";
    case 31: return "There is no application associated\nwith the given filename extension.";
    case 32: return "The specified dynamic-link library was not found.";
    // A code with no case of its own is put in the text: 12 gives "Unknown Error (12) occurred."
    default: return plat::FormatC("Unknown Error (%d) occurred.", code);
    }
}

void CLinkLabel::ReportError(int code)
{
    AfxMessageBox("Unable to open hyperlink:\n\n" + ErrorText(code), MB_ICONEXCLAMATION);
}
