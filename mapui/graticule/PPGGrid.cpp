/*
 * Shows the members in the controls and lets the user change them. The check boxes and the spacing
 * text travel through DoDataExchange, while the line colour goes by address to the colour button
 * and its swatch.
 */
#include "mapui/graticule/PPGGrid.h"

#include <QCheckBox>
#include <QLineEdit>

#include "mapui/controls/PageControls.h"

CPPGGrid::CPPGGrid() : CPropertyPage(195, 127, "Graticule") {}

void CPPGGrid::BuildControls(plat::DialogTemplate& t)
{
    using namespace mapui;
    AddButton(t, IDC_GRID_LINE_COLOR, 7, 7, 50, 14, "&Line Color...", ColourButton(this, &m_crLine, &m_LineSwatch));
    AddPlaceholder(t, IDC_GRID_LINE_SWATCH, 63, 7, 15, 14);
    AddCheck(t, IDC_GRID_AUTOMATIC, 62, 26, 75, 10, "A&utomatic Spacing", [this] { OnAutomaticSpacing(); });
    QLineEdit* spacing = AddEdit(t, IDC_GRID_SPACING, 62, 40, 22, 14);
    // Right-aligned, so that a label wider in our font grows away from
    // its edit.
    AddLabel(t, -1, 18, 43, 42, 8, "Grid &spacing:", spacing, true);
    AddCheck(t, IDC_GRID_NUMBERS, 62, 59, 44, 10, "&Numbers");
}

void CPPGGrid::DoDataExchange(CDataExchange* pDX)
{
    DDX_Check(pDX, IDC_GRID_NUMBERS, m_bNumbers);
    DDX_Text(pDX, IDC_GRID_SPACING, m_strSpacing);
    DDX_Check(pDX, IDC_GRID_AUTOMATIC, m_bAutomaticSpacing);
}

BOOL CPPGGrid::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    // The swatch needs the placeholder control, and the line after it needs the exchanged
    // m_bAutomaticSpacing, so both follow the base call.
    m_LineSwatch.CreateOver(GetDlgItem(IDC_GRID_LINE_SWATCH), m_crLine);
    GetDlgItem(IDC_GRID_SPACING)->setEnabled(!m_bAutomaticSpacing);
    return TRUE;
}

void CPPGGrid::OnAutomaticSpacing()
{
    // The box has toggled itself; the member follows it.
    m_bAutomaticSpacing = GetDlgItemAs<QCheckBox>(IDC_GRID_AUTOMATIC)->isChecked() ? TRUE : FALSE;
    // Disabling the edit keeps its text, so the spacing is there again when the box is cleared.
    GetDlgItem(IDC_GRID_SPACING)->setEnabled(!m_bAutomaticSpacing);
}
