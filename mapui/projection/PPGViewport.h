// The "Viewport" page of the projection sheet: the coordinate limits as
// degree texts, or manual scale factors and offsets of the projection.
#pragma once

#include <string>

#include "platform/ui/dialogs/propertysheet.h"

constexpr int IDC_VIEWPORT_LEFT = 1015;
constexpr int IDC_VIEWPORT_RIGHT = 1016;
constexpr int IDC_VIEWPORT_TOP = 1017;
constexpr int IDC_VIEWPORT_BOTTOM = 1018;
constexpr int IDC_VIEWPORT_X_FACTOR = 1019;
constexpr int IDC_VIEWPORT_Y_FACTOR = 1020;
constexpr int IDC_VIEWPORT_X_OFFSET = 1021;
constexpr int IDC_VIEWPORT_Y_OFFSET = 1022;
constexpr int IDC_VIEWPORT_MANUAL = 1097;

class CPPGViewport : public CPropertyPage {
public:
    CPPGViewport();

    std::string m_strBottom;
    std::string m_strLeft;
    std::string m_strRight;
    std::string m_strTop;
    BOOL m_bManualScaling = FALSE;
    double m_dXFactor = 0;
    double m_dXOffset = 0;
    double m_dYFactor = 0;
    double m_dYOffset = 0;

    BOOL OnInitDialog() override;

protected:
    void BuildControls(plat::DialogTemplate& t) override;
    void DoDataExchange(CDataExchange* pDX) override;

private:
    void OnManualScaling();
    // Manual scaling greys the limits and ungreys the numbers, and back.
    void UpdateEnabling();
};
