// The "Graticule" page of the graticule and scale sheet: the line colour,
// automatic spacing or a spacing as a degree text, and "Numbers".
#pragma once

#include <string>

#include "mapui/controls/ColorWnd.h"
#include "platform/ui/dialogs/propertysheet.h"

constexpr int IDC_GRID_LINE_COLOR = 1078;
constexpr int IDC_GRID_LINE_SWATCH = 1090;
constexpr int IDC_GRID_AUTOMATIC = 1093;
constexpr int IDC_GRID_SPACING = 1064;
constexpr int IDC_GRID_NUMBERS = 1091;

class CPPGGrid : public CPropertyPage {
public:
    CPPGGrid();

    BOOL m_bNumbers = FALSE;
    std::string m_strSpacing;
    BOOL m_bAutomaticSpacing = TRUE;
    COLORREF m_crLine = 0;
    CColorWnd m_LineSwatch;

    BOOL OnInitDialog() override;

protected:
    void BuildControls(plat::DialogTemplate& t) override;
    void DoDataExchange(CDataExchange* pDX) override;

private:
    void OnAutomaticSpacing();
};
