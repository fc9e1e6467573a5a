/*
 * Edits a region's fill: the button changes the colour in m_Values directly, while the check box
 * goes through DoDataExchange.
 */
#include "mapui/objectsheet/PPGRgnObjRegion.h"

#include "mapui/controls/PageControls.h"

void CPPGRgnObjRegion::BuildControls(plat::DialogTemplate& t)
{
    using namespace mapui;
    AddButton(t, IDC_REGION_COLOR, 4, 4, 50, 14, "Color...", ColourButton(this, &m_Values.fill, &m_wndFill));
    // No handler: the box alone does not enable Apply.
    AddCheck(t, IDC_REGION_TRANSPARENT, 4, 24, 54, 10, "Transparent");
    AddPlaceholder(t, IDC_REGION_SWATCH, 60, 4, 12, 12);
}

void CPPGRgnObjRegion::DoDataExchange(CDataExchange* pDX) { DDX_Check(pDX, IDC_REGION_TRANSPARENT, m_Values.transparent); }

BOOL CPPGRgnObjRegion::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    // The swatch takes the place of a placeholder, which exists once the page's controls are
    // built.
    m_wndFill.CreateOver(GetDlgItem(IDC_REGION_SWATCH), m_Values.fill);
    return TRUE;
}
