#include "mapui/projection/ProjectionPropertySheet.h"

#include "mapengine/engine/MapEngine.h"
#include "mapengine/projection/ProjectionLib.h"
#include "platform/ui/wnd/wnd.h"
#include "timecore/GeoUtil.h"

namespace {

std::string Degrees(double value, int flags)
{
    std::string text;
    FormatDegrees(value, text, flags);
    return text;
}

}  // namespace

CProjectionInitProperties::CProjectionInitProperties(const std::string& caption, const std::string& initString,
                                                     QWidget* parent, UINT firstPage)
    : CPropertySheet(caption, parent, firstPage), m_strInitString(initString)
{
    AddPages();
}

void CProjectionInitProperties::AddPages()
{
    AddPage(&m_ProjectionPage);
    AddPage(&m_ViewportPage);
    AddPage(&m_ShapePage);
    m_ProjectionPage.m_strInitString = m_strInitString;
}

void CProjectionInitProperties::SetViewport(const CGeoRect& extent, BOOL manual, double xFactor, double xOffset,
                                            double yFactor, double yOffset)
{
    CPPGViewport& p = m_ViewportPage;
    p.m_strLeft = Degrees(extent.x1, kLimitLongitudeFlags);
    p.m_strTop = Degrees(extent.y1, kLimitLatitudeFlags);
    p.m_strRight = Degrees(extent.x2, kLimitLongitudeFlags);
    p.m_strBottom = Degrees(extent.y2, kLimitLatitudeFlags);
    p.m_bManualScaling = manual;
    p.m_dXFactor = xFactor;
    p.m_dXOffset = xOffset;
    p.m_dYFactor = yFactor;
    p.m_dYOffset = yOffset;
}

void CProjectionInitProperties::GetViewport(CGeoRect* extent, BOOL* manual, double* xFactor, double* xOffset,
                                            double* yFactor, double* yOffset)
{
    const CPPGViewport& p = m_ViewportPage;
    // The limits come back even while they are greyed.
    *extent = CGeoRect(ParseDegrees(p.m_strLeft), ParseDegrees(p.m_strTop), ParseDegrees(p.m_strRight),
                       ParseDegrees(p.m_strBottom));
    *manual = p.m_bManualScaling;
    if (!p.m_bManualScaling)
        return;
    *xFactor = p.m_dXFactor;
    *xOffset = p.m_dXOffset;
    *yFactor = p.m_dYFactor;
    *yOffset = p.m_dYOffset;
}

void CProjectionInitProperties::SetMapShape(int mode, const CGeoRect& boundary)
{
    CPPGMapShape& p = m_ShapePage;
    p.m_nClipMode = mode;
    p.m_strLeft = Degrees(boundary.x1, kLimitLongitudeFlags);
    p.m_strTop = Degrees(boundary.y1, kLimitLatitudeFlags);
    p.m_strRight = Degrees(boundary.x2, kLimitLongitudeFlags);
    p.m_strBottom = Degrees(boundary.y2, kLimitLatitudeFlags);
}

void CProjectionInitProperties::GetMapShape(int* mode, CGeoRect* boundary)
{
    const CPPGMapShape& p = m_ShapePage;
    *mode = p.m_nClipMode;
    *boundary = CGeoRect(ParseDegrees(p.m_strLeft), ParseDegrees(p.m_strTop), ParseDegrees(p.m_strRight),
                         ParseDegrees(p.m_strBottom));
}

void CProjectionInitProperties::OnOK()
{
    // The current page's controls first, so that the check sees them.
    if (CPropertyPage* current = GetActivePage(); current && current->WasShown() && !current->OnKillActive())
        return;
    if (!m_strInitString.empty()) {
        CGeoRect extent;
        BOOL manual = FALSE;
        double unused[4] = {0, 0, 0, 0};
        GetViewport(&extent, &manual, &unused[0], &unused[1], &unused[2], &unused[3]);
        // Automatic scaling fits the limits inside the world.
        CGeoRect box;
        box.Intersect(CGeoRect(-180, 90, 180, -90), extent);
        const std::string problem = CProjectionLib::ProblemWith(m_strInitString, manual ? nullptr : &box);
        if (!problem.empty()) {
            AfxMessageBox(problem, MB_ICONEXCLAMATION);
            SetActivePage(&m_ProjectionPage);
            m_ProjectionPage.FocusInitString();
            return;
        }
    }
    CPropertySheet::OnOK();
}
