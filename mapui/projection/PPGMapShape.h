// The "Shape" page of the projection sheet: whether the window is clipped,
// to boundary coordinates or to the map boundary, and those coordinates.
#pragma once

#include <string>

#include "platform/ui/dialogs/propertysheet.h"

constexpr int IDC_SHAPE_NO_CLIPPING = 1105;
constexpr int IDC_SHAPE_BOUNDARY = 1054;
constexpr int IDC_SHAPE_MAP_BOUNDARY = 1055;
constexpr int IDC_SHAPE_LEFT = 1101;
constexpr int IDC_SHAPE_TOP = 1102;
constexpr int IDC_SHAPE_RIGHT = 1103;
constexpr int IDC_SHAPE_BOTTOM = 1104;

class CPPGMapShape : public CPropertyPage {
public:
    CPPGMapShape();

    // 0 no clipping, 1 boundary coordinates, 2 map boundary, -1 none.
    int m_nClipMode = -1;
    std::string m_strBottom;
    std::string m_strLeft;
    std::string m_strRight;
    std::string m_strTop;

    BOOL OnInitDialog() override;

protected:
    void BuildControls(plat::DialogTemplate& t) override;
    void DoDataExchange(CDataExchange* pDX) override;

private:
    void OnNoBoundary();
    void OnBoundaryCoordinates();
    void EnableBoundary(bool enabled);
};
