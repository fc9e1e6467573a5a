/*
 * Shows a rich-text page with a Close button and keeps both in step with the size of the dialog.
 * The constructor places the controls from a template; OnInitDialog, run as the init hook of
 * DoModal, reads the title and page, which must be set by then, and measures the distances to the
 * edges. Later resizes apply these distances in OnSize.
 */
#include "app/trays/HelpDialog.h"

#include <QPushButton>
#include <QResizeEvent>
#include <QTextCursor>
#include <QTextEdit>

#include "platform/ui/dialogs/dialogtemplate.h"
#include "platform/ui/dialogs/runmodal.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/rtf.h"

CHelpDialog::CHelpDialog()
{
    plat::DialogTemplate t(this, 234, 260, "Dialog");
    // The template fixes the size; this dialog has a sizing border.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    setSizeGripEnabled(true);
    m_pText = t.Add(IDC_HELP_TEXT, 7, 7, 220, 225, new QTextEdit(this));
    m_pText->setReadOnly(true);
    m_pText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_pClose = t.Add(IDOK, 177, 239, 50, 14, new QPushButton(QStringLiteral("&Close"), this));
    m_pClose->setDefault(true);
    connect(m_pClose, &QPushButton::clicked, this, &QDialog::accept);
}

CHelpDialog::~CHelpDialog() = default;

BOOL CHelpDialog::OnInitDialog()
{
    setWindowTitle(QString::fromStdString(m_strTitle));
    const QRect client = rect();
    const QRect text = m_pText->geometry();
    // The right and bottom fields hold distances, not coordinates: a text control at 10, 400 wide,
    // in a client 420 wide gives a right margin of 10.
    m_margins = RECT{text.left() - client.left(), text.top() - client.top(),
                     client.left() + client.width() - (text.left() + text.width()),
                     client.top() + client.height() - (text.top() + text.height())};
    const QRect close = m_pClose->geometry();
    m_nCloseRight = client.width() - (close.left() + close.width());
    m_nCloseBottom = client.height() - (close.top() + close.height());
    // Lets OnSize work from here on. A resize before this point would place the controls by the
    // default margins.
    m_bMeasured = true;
    if (!m_strText.empty()) {
        plat::RtfToDocument(m_strText, m_pText->document());
        // The page opens at its top.
        m_pText->moveCursor(QTextCursor::Start);
    }
    return TRUE;
}

int CHelpDialog::DoModal()
{
    plat::ModalHooks hooks;
    hooks.init = [this] { OnInitDialog(); };
    return plat::RunModal(*this, hooks);
}

void CHelpDialog::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    OnSize(e->size().width(), e->size().height());
}

void CHelpDialog::OnSize(int cx, int cy)
{
    if (!m_bMeasured)
        return;
    if (m_pText) {
        m_pText->setGeometry(m_margins.left, m_margins.top, cx - m_margins.left - m_margins.right,
                             cy - m_margins.top - m_margins.bottom);
        m_pText->show();
    }
    if (m_pClose) {
        const QSize s = m_pClose->size();
        // The button keeps its size: 400 wide, distance 12 and button 80 put its left at 308.
        m_pClose->move(cx - m_nCloseRight - s.width(), cy - m_nCloseBottom - s.height());
    }
}
