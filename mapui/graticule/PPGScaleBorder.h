// The "Scale Border" page of the graticule and scale sheet: the frame
// style and the colours of the frame, its corners and its boxes.
#pragma once

#include "mapengine/layers/GridScalePropertySheet.h"
#include "mapui/controls/ColorWnd.h"
#include "platform/ui/dialogs/propertysheet.h"

constexpr int IDC_BORDER_RAISED = 1092;
constexpr int IDC_BORDER_FLAT = 1054;
constexpr int IDC_BORDER_SIMPLE = 1055;
constexpr int IDC_BORDER_BACKGROUND = 1098;
constexpr int IDC_BORDER_BACKGROUND_SWATCH = 1099;
constexpr int IDC_BORDER_DARK_BOX = 1100;
constexpr int IDC_BORDER_DARK_BOX_SWATCH = 1101;
constexpr int IDC_BORDER_LIGHT_BOX = 1102;
constexpr int IDC_BORDER_LIGHT_BOX_SWATCH = 1103;
constexpr int IDC_BORDER_CORNER = 1104;
constexpr int IDC_BORDER_CORNER_SWATCH = 1105;
constexpr int IDC_BORDER_TIME_BOX = 1106;
constexpr int IDC_BORDER_TIME_BOX_SWATCH = 1107;

class CPPGScaleBorder : public CPropertyPage {
public:
    CPPGScaleBorder();

    // Until the sheet sets them: no style chosen, the system's colours.
    ScaleBorderValues m_Values;
    CColorWnd m_BackgroundSwatch;
    CColorWnd m_CornerSwatch;
    CColorWnd m_TimeBoxSwatch;
    CColorWnd m_DarkBoxSwatch;
    CColorWnd m_LightBoxSwatch;

    BOOL OnInitDialog() override;

protected:
    void BuildControls(plat::DialogTemplate& t) override;
    void DoDataExchange(CDataExchange* pDX) override;
};
