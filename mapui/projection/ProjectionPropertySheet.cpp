/*
 * Moves projection settings between the engine's value structs and three pages, and checks them
 * before the sheet closes. The caller sets the viewport and shape before DoModal and fetches them
 * afterwards; the init string goes in through the constructor and is then kept current by the
 * projection page. SetViewport also remembers the engine's extent and drawing rectangle, which no
 * page shows but OnOK needs to work out the area to test.
 */
#include "mapui/projection/ProjectionPropertySheet.h"

#include "mapengine/MapView.h"
#include "mapengine/ProjectionLib.h"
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
    // The order fixes the page numbers that firstPage refers to: 0 Projection, 1 Viewport, 2
    // Shape. The pages are members, so the pointers stay valid as long as the sheet.
    AddPage(&m_ProjectionPage);
    AddPage(&m_ViewportPage);
    AddPage(&m_ShapePage);
    m_ProjectionPage.m_strInitString = m_strInitString;
}

void CProjectionInitProperties::SetViewport(const ViewportValues& viewport)
{
    m_EngineExtent = viewport.extent;
    m_rcFitTo = viewport.fitTo;
    CPPGViewport& p = m_ViewportPage;
    p.m_strLeft = Degrees(viewport.extent.x1, kLimitLongitudeFlags);
    p.m_strTop = Degrees(viewport.extent.y1, kLimitLatitudeFlags);
    p.m_strRight = Degrees(viewport.extent.x2, kLimitLongitudeFlags);
    p.m_strBottom = Degrees(viewport.extent.y2, kLimitLatitudeFlags);
    p.m_bManualScaling = viewport.manual;
    p.m_dXFactor = viewport.xFactor;
    p.m_dXOffset = viewport.xOffset;
    p.m_dYFactor = viewport.yFactor;
    p.m_dYOffset = viewport.yOffset;
}

void CProjectionInitProperties::GetViewport(ViewportValues& viewport)
{
    const CPPGViewport& p = m_ViewportPage;
    // The limits come back even while they are greyed.
    viewport.extent = CGeoRect(ParseDegrees(p.m_strLeft), ParseDegrees(p.m_strTop), ParseDegrees(p.m_strRight),
                               ParseDegrees(p.m_strBottom));
    viewport.manual = p.m_bManualScaling;
    // Without manual scaling the caller's factors and offsets are left untouched, so the struct
    // may still hold its earlier numbers.
    if (!p.m_bManualScaling)
        return;
    viewport.xFactor = p.m_dXFactor;
    viewport.xOffset = p.m_dXOffset;
    viewport.yFactor = p.m_dYFactor;
    viewport.yOffset = p.m_dYOffset;
}

void CProjectionInitProperties::SetMapShape(const MapShapeValues& shape)
{
    CPPGMapShape& p = m_ShapePage;
    p.m_nClipMode = shape.mode;
    p.m_strLeft = Degrees(shape.boundary.x1, kLimitLongitudeFlags);
    p.m_strTop = Degrees(shape.boundary.y1, kLimitLatitudeFlags);
    p.m_strRight = Degrees(shape.boundary.x2, kLimitLongitudeFlags);
    p.m_strBottom = Degrees(shape.boundary.y2, kLimitLatitudeFlags);
}

void CProjectionInitProperties::GetMapShape(MapShapeValues& shape)
{
    const CPPGMapShape& p = m_ShapePage;
    shape.mode = p.m_nClipMode;
    // The boundary is returned in every mode; the caller has to look at mode to know whether it
    // applies.
    shape.boundary = CGeoRect(ParseDegrees(p.m_strLeft), ParseDegrees(p.m_strTop), ParseDegrees(p.m_strRight),
                              ParseDegrees(p.m_strBottom));
}

void CProjectionInitProperties::OnOK()
{
    // The current page's controls first, so that the check sees them.
    if (CPropertyPage* current = GetActivePage(); current && current->WasShown() && !current->OnKillActive())
        return;
    // An empty string means no projection, so there is nothing to check.
    if (!m_strInitString.empty()) {
        ViewportValues viewport;
        GetViewport(viewport);
        // The box the engine will project: the limits it takes (it keeps
        // its own for limits of no width or height), widened to the
        // window's shape when it keeps the aspect, inside the world.
        const CGeoRect limits = CMapView::IsViewExtent(viewport.extent) ? viewport.extent : m_EngineExtent;
        CGeoRect box;
        box.Intersect(kWholeWorld, KeepAspectExtent(limits, m_rcFitTo));
        // Manual scaling ignores the limits, so the null box leaves them out of the check.
        const std::string problem = CProjectionLib::ProblemWith(m_strInitString, viewport.manual ? nullptr : &box);
        if (!problem.empty()) {
            AfxMessageBox(problem, MB_ICONEXCLAMATION);
            // The page is activated first so that its edit is visible when it takes the focus.
            // Returning before the base OnOK keeps the sheet open.
            SetActivePage(&m_ProjectionPage);
            m_ProjectionPage.FocusInitString();
            return;
        }
    }
    CPropertySheet::OnOK();
}
