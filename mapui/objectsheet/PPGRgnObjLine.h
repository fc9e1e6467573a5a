// The "Line" page of a region's sheet: the colour, line style and width of
// the clicked segment, and whether they go to every segment of its outline.
// The width is the up-down control's position: a typed width outside the
// widths offered (ObjectSheetValues.h) leaves the position it had.
#pragma once

#include "mapengine/objects/ObjectSheetValues.h"
#include "platform/ui/dialogs/propertysheet.h"

class CLineStyleCombo;
class CUpDownCtl;

constexpr int IDC_LINE_STYLE = 1021;
constexpr int IDC_LINE_WIDTH = 1024;
constexpr int IDC_LINE_SPIN = 1023;
constexpr int IDC_LINE_COLOR = 1029;
constexpr int IDC_LINE_PREVIEW = 1031;
constexpr int IDC_LINE_APPLY_ALL = 1136;

class CPPGRgnObjLine : public CPropertyPage {
public:
    CPPGRgnObjLine() : CPropertyPage(140, 127, "Line") {}

    RegionLineValues m_Values;
    // The segment colour as last chosen; nothing draws with it yet.
    COLORREF m_crPreview = 0;

    BOOL OnInitDialog() override;
    void OnColor();

    CLineStyleCombo* StyleCombo() const { return m_pStyles; }

protected:
    void BuildControls(plat::DialogTemplate& t) override;
    void DoDataExchange(CDataExchange* pDX) override;

private:
    CLineStyleCombo* m_pStyles = nullptr;
    CUpDownCtl* m_pSpin = nullptr;
};
