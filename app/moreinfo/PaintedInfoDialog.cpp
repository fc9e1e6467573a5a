/*
 * Lays out and starts a painted dialog. The constructor only keeps the button's place, which
 * BuildControls uses later. A derived dialog reads ContentCorner and sets up its content before
 * StartPainting, because painting calls its OnPaint.
 */
#include "app/moreinfo/PaintedInfoDialog.h"

#include <QFrame>
#include <QPushButton>

CPaintedInfoDialog::CPaintedInfoDialog(int cxDlu, int cyDlu, const std::string& caption, QWidget* parent,
                                       int closeX, int closeY)
    : CDialog(cxDlu, cyDlu, caption, parent), m_nCloseX(closeX), m_nCloseY(closeY)
{
}

CPaintedInfoDialog::~CPaintedInfoDialog() = default;

void CPaintedInfoDialog::BuildControls(plat::DialogTemplate& t)
{
    auto* corner = t.Add(IDC_INFO_PANEL_CORNER, 7, 7, 20, 20, new QFrame);
    corner->setFrameStyle(QFrame::Box | QFrame::Plain);
    // Never seen; it only carries the template's position, converted to pixels, to ContentCorner.
    corner->hide();
    t.Add(IDOK, m_nCloseX, m_nCloseY, 50, 14, new QPushButton(QStringLiteral("&Close")));
}

POINT CPaintedInfoDialog::ContentCorner() const
{
    const QWidget* corner = GetDlgItem(IDC_INFO_PANEL_CORNER);
    return corner ? POINT{corner->x(), corner->y()} : POINT{0, 0};
}

void CPaintedInfoDialog::StartPainting()
{
    if (!m_pArea)
        m_pArea = new CDialogPaintArea(this, [this](CDC& dc) { OnPaint(dc); });
    m_pArea->Invalidate();
}
