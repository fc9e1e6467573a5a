/*
 * Hands the address to one opener shared by all these labels when the left button is released
 * inside the label, and acts on the code it returns. A code above 32 turns the link to its visited
 * colour, -1 ends quietly, and the rest beep and show a message. Create settles text, address and
 * rectangle from what SetLink and SetHotArea stored, so those come first. ApplyStyle then shrinks
 * that rectangle to the text and needs the geometry Create has set.
 */
#include "app/trays/TrayLinkLabel.h"

#include <QCursor>
#include <QDesktopServices>
#include <QUrl>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPalette>

#include "platform/base/cnum.h"
#include "platform/ui/gdi/convert.h"
#include "platform/ui/gdi/syscolors.h"
#include "platform/ui/messagebox.h"

namespace {

std::string OpenErrorText(int code)
{
    switch (code) {
    case 0: return "The operating system is out\nof memory or resources.";
    case 2: return "The specified file was not found.";
    case 3: return "The specified path was not found.";
    case 5: return "The operating system denied\naccess to the specified file.";
    case 8: return "There was not enough memory to complete the operation.";
    case 31: return "There is no application associated\nwith the given filename extension.";
    default: return plat::FormatC("Unknown Error (%d) occurred.", code);
    }
}

// Web and mail addresses only: a link never opens files or programs.
int OpenWebAddress(const std::string& url)
{
    if (url.empty())
        return 2;
    const QUrl u(QString::fromStdString(url));
    const QString scheme = u.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https") && scheme != QLatin1String("mailto"))
        return 2;
    // openUrl tells only yes or no, so yes becomes 33, the lowest code that counts as success, and
    // no becomes 31.
    return QDesktopServices::openUrl(u) ? 33 : 31;
}

CTrayLinkLabel::Opener& CurrentOpener()
{
    static CTrayLinkLabel::Opener opener = OpenWebAddress;
    return opener;
}

}  // namespace

CTrayLinkLabel::Opener CTrayLinkLabel::SetOpener(Opener opener)
{
    // The old opener is moved out before the new one goes in, so a caller can put it back later.
    // An empty std::function would throw when called, hence the fallback.
    Opener old = std::move(CurrentOpener());
    CurrentOpener() = opener ? std::move(opener) : Opener(OpenWebAddress);
    return old;
}

CTrayLinkLabel::CTrayLinkLabel() { setAttribute(Qt::WA_TranslucentBackground); }

CTrayLinkLabel::~CTrayLinkLabel() = default;

BOOL CTrayLinkLabel::Create(const std::string& text, bool visible, const RECT& rect, QWidget* parent, UINT id)
{
    m_nId = id;
    if (parent)
        setParent(parent);
    if (!m_bHotArea) {
        if (m_strUrl.empty())
            m_strUrl = text;
        setText(QString::fromStdString(text.empty() ? m_strUrl : text));
    }
    // QLabel guesses the format otherwise, and a text holding markup would be shown as rich text.
    setTextFormat(Qt::PlainText);
    setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    setCursor(Qt::PointingHandCursor);
    UpdateColour();
    setVisible(visible);
    return TRUE;
}

void CTrayLinkLabel::SetTipText(const std::string* text)
{
    setToolTip(QString::fromStdString(text ? *text : m_strUrl));
}

void CTrayLinkLabel::ApplyStyle()
{
    if (m_bHotArea) {
        setText(QString());
        return;
    }
    // With no base font the label keeps the font and the rectangle it was created with.
    if (!m_bHasBaseFont)
        return;
    QFont f = m_baseFont.QtFont();
    f.setUnderline(true);
    setFont(f);
    const QString shown = text().isEmpty() ? QString::fromStdString(m_strUrl) : text();
    if (shown.isEmpty())
        return;
    const QFontMetrics fm(f);
    const QRect g = geometry();
    // The top left corner stays: a 200 x 30 label at (10, 20) whose text measures 80 x 16 becomes
    // 80 x 16 at (10, 20).
    setGeometry(g.left(), g.top(), fm.horizontalAdvance(shown), fm.height());
}

COLORREF CTrayLinkLabel::TextColour() const
{
    if (m_bHovering)
        return GetSysColor(COLOR_BTNHIGHLIGHT);
    return m_bVisited ? kVisitedColour : kLinkColour;
}

// The palette holds a copy of the colour, so this must follow each change of the hover or visited
// flag.
void CTrayLinkLabel::UpdateColour()
{
    QPalette p = palette();
    p.setColor(QPalette::WindowText, plat::ToQColor(TextColour()));
    setPalette(p);
    update();
}

void CTrayLinkLabel::OnClicked()
{
    const int code = CurrentOpener()(m_strUrl);
    if (code > 32) {
        m_bVisited = true;
        UpdateColour();
        return;
    }
    // The user declined to open it: nothing to report.
    if (code == -1)
        return;
    MessageBeep(MB_ICONEXCLAMATION);
    plat::MessageBox(window(), "Unable to open hyperlink:\n\n" + OpenErrorText(code), "Chronovista",
                     MB_OK | MB_ICONEXCLAMATION);
}

void CTrayLinkLabel::mouseReleaseEvent(QMouseEvent* e)
{
    // Qt sends the release to the widget that was pressed, even from outside it, so dragging off
    // the link cancels the click.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        plat::Guarded([&] { OnClicked(); });
}

void CTrayLinkLabel::enterEvent(QEnterEvent*)
{
    m_bHovering = true;
    UpdateColour();
}

void CTrayLinkLabel::leaveEvent(QEvent*)
{
    m_bHovering = false;
    UpdateColour();
}
