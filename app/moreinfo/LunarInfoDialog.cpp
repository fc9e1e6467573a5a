#include "app/moreinfo/LunarInfoDialog.h"

#include "app/clocks/SiteTimeForDialogs.h"

CLunarInfoDialog::CLunarInfoDialog(QWidget* parent)
    : CPaintedInfoDialog(265, 175, "Lunar Information", parent, 208, 154)
{
}

CLunarInfoDialog::~CLunarInfoDialog() = default;

BOOL CLunarInfoDialog::OnInitDialog()
{
    CPaintedInfoDialog::OnInitDialog();
    // The panel keeps the corner frame's distance from the dialog's edges
    // and begins at its top.
    const POINT corner = ContentCorner();
    m_Panel.m_SiteTime = SiteTimeForDialogs(m_pClock);
    m_Panel.SetRect(RECT{corner.x, corner.y, width() - corner.x, height() - corner.x});
    StartPainting();
    return TRUE;
}

void CLunarInfoDialog::OnPaint(CDC& dc) { m_Panel.Draw(&dc); }
