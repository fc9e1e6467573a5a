// The "Text Attributes" page of a curved text's sheet: the displayed text,
// its font and its colour.
#pragma once

#include <string>

#include "mapengine/objects/ObjectSheetValues.h"
#include "mapui/controls/ColorWnd.h"
#include "mapui/controls/ContextHelp.h"
#include "platform/ui/dialogs/propertysheet.h"

constexpr int IDC_BEZIERTEXT_TEXT = 1081;
constexpr int IDC_BEZIERTEXT_LABEL = 1082;
constexpr int IDC_BEZIERTEXT_FONT = 149;
constexpr int IDC_BEZIERTEXT_COLOR = 150;
constexpr int IDC_BEZIERTEXT_SWATCH = 1080;

class CPPGBezierText : public CPropertyPage {
public:
    CPPGBezierText();

    BezierTextValues m_Values;
    CColorWnd m_wndColor;

    BOOL OnInitDialog() override;

    static const HelpPair kHelp[];

protected:
    void BuildControls(plat::DialogTemplate& t) override;
    void DoDataExchange(CDataExchange* pDX) override;

private:
    void OnFont();
};
