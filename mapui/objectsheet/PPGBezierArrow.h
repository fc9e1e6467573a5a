// The "Arrow" page of a curved arrow's sheet: the start, stop and border
// colours, the border width, the two transparent ends and the growth.
#pragma once

#include "mapengine/objects/ObjectSheetValues.h"
#include "mapui/controls/ColorWnd.h"
#include "mapui/controls/ContextHelp.h"
#include "platform/ui/dialogs/propertysheet.h"

constexpr int IDC_ARROW_START = 1077;
constexpr int IDC_ARROW_STOP = 1004;
constexpr int IDC_ARROW_BORDER = 1078;
constexpr int IDC_ARROW_WIDTH = 1079;
constexpr int IDC_ARROW_WIDTH_LABEL = 1070;
constexpr int IDC_ARROW_START_SWATCH = 1049;
constexpr int IDC_ARROW_STOP_SWATCH = 1050;
constexpr int IDC_ARROW_BORDER_SWATCH = 1051;
constexpr int IDC_ARROW_START_TRANSPARENT = 1085;
constexpr int IDC_ARROW_STOP_TRANSPARENT = 1086;
constexpr int IDC_ARROW_GROWS = 1096;
constexpr int IDC_ARROW_FACTOR = 1064;

class CPPGBezierArrow : public CPropertyPage {
public:
    CPPGBezierArrow();

    BezierArrowValues m_Values;
    CColorWnd m_wndStart;
    CColorWnd m_wndStop;
    CColorWnd m_wndBorder;

    BOOL OnInitDialog() override;

    static const HelpPair kHelp[];

protected:
    void BuildControls(plat::DialogTemplate& t) override;
    void DoDataExchange(CDataExchange* pDX) override;
};
