#include "app/moreinfo/LunarInfoDialog.h"

#include <QFrame>
#include <QPushButton>

#include "app/clocks/SiteTimeForDialogs.h"

CLunarInfoDialog::CLunarInfoDialog(QWidget* parent) : CDialog(265, 175, "Lunar Information", parent) {}

CLunarInfoDialog::~CLunarInfoDialog() = default;

void CLunarInfoDialog::BuildControls(plat::DialogTemplate& t)
{
    auto* corner = t.Add(IDC_INFO_PANEL_CORNER, 7, 7, 20, 20, new QFrame);
    corner->setFrameStyle(QFrame::Box | QFrame::Plain);
    corner->hide();
    t.Add(IDOK, 208, 154, 50, 14, new QPushButton(QStringLiteral("&Close")));
}

BOOL CLunarInfoDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The panel keeps the corner frame's distance from the dialog's edges
    // and begins at its top.
    const QWidget* corner = GetDlgItem(IDC_INFO_PANEL_CORNER);
    const int margin = corner ? corner->x() : 0;
    const int top = corner ? corner->y() : 0;
    m_Panel.m_SiteTime = SiteTimeForDialogs(m_pClock);
    m_Panel.SetRect(RECT{margin, top, width() - margin, height() - margin});
    if (!m_pArea)
        m_pArea = new CDialogPaintArea(this, [this](CDC& dc) { OnPaint(dc); });
    m_pArea->Invalidate();
    return TRUE;
}

void CLunarInfoDialog::OnPaint(CDC& dc) { m_Panel.Draw(&dc); }
