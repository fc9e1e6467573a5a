// The "Attributes" page of a text block's sheet: the displayed text, its
// font, the text, border and fill colours, the four options and the text
// alignment.
#pragma once

#include <string>

#include "mapengine/objects/ObjectSheetValues.h"
#include "mapui/controls/ColorWnd.h"
#include "mapui/controls/ContextHelp.h"
#include "platform/ui/dialogs/propertysheet.h"

constexpr int IDC_TEXTBLOCK_LABEL = 1078;
constexpr int IDC_TEXTBLOCK_TEXT = 1071;
constexpr int IDC_TEXTBLOCK_FONT = 1006;
constexpr int IDC_TEXTBLOCK_TEXT_COLOR = 1008;
constexpr int IDC_TEXTBLOCK_BORDER_COLOR = 1007;
constexpr int IDC_TEXTBLOCK_FILL_COLOR = 1009;
constexpr int IDC_TEXTBLOCK_TEXT_SWATCH = 1025;
constexpr int IDC_TEXTBLOCK_FILL_SWATCH = 1026;
constexpr int IDC_TEXTBLOCK_BORDER_SWATCH = 1027;
constexpr int IDC_TEXTBLOCK_ANCHOR = 1010;
constexpr int IDC_TEXTBLOCK_BORDER = 1011;
constexpr int IDC_TEXTBLOCK_CENTER = 1016;
constexpr int IDC_TEXTBLOCK_TRANSPARENT = 1012;
constexpr int IDC_TEXTBLOCK_ALIGN_LABEL = 1079;
constexpr int IDC_TEXTBLOCK_ALIGNMENT = 1017;

class CPPGTextBlock : public CPropertyPage {
public:
    CPPGTextBlock();

    TextBlockValues m_Values;
    CColorWnd m_wndFill;
    CColorWnd m_wndBorder;
    CColorWnd m_wndText;

    BOOL OnInitDialog() override;

    static const HelpPair kHelp[];

protected:
    void BuildControls(plat::DialogTemplate& t) override;
    void DoDataExchange(CDataExchange* pDX) override;

private:
    void OnFont();
};
