/*
 * Offers two ways to place the projection in the window: coordinate limits, or scale factors and
 * offsets typed by hand. The check box decides which group of edits is open, and UpdateEnabling
 * applies that both when the page starts and after each click. Greying does not clear an edit, and
 * DoDataExchange exchanges both groups whatever the mode, so switching back and forth loses
 * nothing.
 */
#include "mapui/projection/PPGViewport.h"

#include <QCheckBox>
#include <QGroupBox>

#include "mapui/controls/PageControls.h"

CPPGViewport::CPPGViewport() : CPropertyPage(210, 154, "Viewport") {}

void CPPGViewport::BuildControls(plat::DialogTemplate& t)
{
    using namespace mapui;
    t.Add(-1, 7, 7, 196, 51, new QGroupBox("Coordinate Limits"));
    AddLabelledEdits(t,
                     {{IDC_VIEWPORT_LEFT, 32, 18, "&Left:", 11, 19},
                      {IDC_VIEWPORT_TOP, 32, 37, "&Top:", 11, 19},
                      {IDC_VIEWPORT_RIGHT, 131, 17, "&Right:", 104, 25},
                      {IDC_VIEWPORT_BOTTOM, 131, 36, "&Bottom:", 104, 25}},
                     65, 14);
    t.Add(-1, 7, 79, 196, 68, new QGroupBox("Scale Factors and Offsets"));
    AddCheck(t, IDC_VIEWPORT_MANUAL, 15, 91, 80, 10, "&Manual Scaling", [this] { OnManualScaling(); });
    AddLabelledEdits(t,
                     {{IDC_VIEWPORT_X_FACTOR, 34, 106, "&X Fct:", 11, 21},
                      {IDC_VIEWPORT_Y_FACTOR, 131, 106, "&Y Fct:", 104, 25},
                      {IDC_VIEWPORT_X_OFFSET, 34, 125, "X &Off:", 11, 21},
                      {IDC_VIEWPORT_Y_OFFSET, 131, 125, "Y O&ff:", 104, 25}},
                     65, 14);
}

void CPPGViewport::DoDataExchange(CDataExchange* pDX)
{
    DDX_Text(pDX, IDC_VIEWPORT_BOTTOM, m_strBottom);
    DDX_Text(pDX, IDC_VIEWPORT_LEFT, m_strLeft);
    DDX_Text(pDX, IDC_VIEWPORT_RIGHT, m_strRight);
    DDX_Text(pDX, IDC_VIEWPORT_TOP, m_strTop);
    DDX_Check(pDX, IDC_VIEWPORT_MANUAL, m_bManualScaling);
    // The factors and offsets are doubles, so the exchange itself converts them, unlike the limits
    // above, which pass as text.
    DDX_Text(pDX, IDC_VIEWPORT_X_FACTOR, m_dXFactor);
    DDX_Text(pDX, IDC_VIEWPORT_X_OFFSET, m_dXOffset);
    DDX_Text(pDX, IDC_VIEWPORT_Y_FACTOR, m_dYFactor);
    DDX_Text(pDX, IDC_VIEWPORT_Y_OFFSET, m_dYOffset);
}

BOOL CPPGViewport::OnInitDialog()
{
    // The base call comes first because it loads the check box that UpdateEnabling reads.
    CPropertyPage::OnInitDialog();
    UpdateEnabling();
    return TRUE;
}

void CPPGViewport::OnManualScaling()
{
    UpdateEnabling();
    SetModified(TRUE);
}

void CPPGViewport::UpdateEnabling()
{
    // Reads the control and not m_bManualScaling, because after a click the member still holds the
    // old value until the next exchange.
    const bool manual = GetDlgItemAs<QCheckBox>(IDC_VIEWPORT_MANUAL)->isChecked();
    for (int id : {IDC_VIEWPORT_LEFT, IDC_VIEWPORT_TOP, IDC_VIEWPORT_RIGHT, IDC_VIEWPORT_BOTTOM})
        GetDlgItem(id)->setEnabled(!manual);
    for (int id : {IDC_VIEWPORT_X_FACTOR, IDC_VIEWPORT_Y_FACTOR, IDC_VIEWPORT_X_OFFSET, IDC_VIEWPORT_Y_OFFSET})
        GetDlgItem(id)->setEnabled(manual);
}
