#include "mapengine/engine/ProjectionPropertySheet.h"

#include "mapengine/MapUiFactory.h"
#include "mapengine/engine/MapEngine.h"
#include "mapengine/layers/MapScaleLayer.h"

IProjectionPropertySheet::~IProjectionPropertySheet() = default;

void CMapEngine::ShowProjectionProperties()
{
    IMapUiFactory* ui = MapUiFactoryFor(MapUiPart::ProjectionSheet);
    if (!ui)
        return;
    std::unique_ptr<IProjectionPropertySheet> sheet =
        ui->MakeProjectionPropertySheet("Map Engine Properties", m_strProjection, this, 0);
    if (!sheet)
        return;
    ViewportValues viewport;
    viewport.extent = m_Extent;
    viewport.manual = (m_dwFlags & MEF_AUTOPROJSCALE) ? FALSE : TRUE;
    viewport.xFactor = m_dProjSizeX;
    viewport.xOffset = m_dProjOriginX;
    viewport.yFactor = m_dProjSizeY;
    viewport.yOffset = m_dProjOriginY;
    if (m_dwFlags & MEF_KEEPASPECT)
        viewport.fitTo = m_rcDraw;
    sheet->SetViewport(viewport);
    MapShapeValues shape;
    shape.mode = (m_dwFlags & MEF_OUTLINESHAPE) ? 1 : (m_dwFlags & MEF_CLIPTOMAP) ? 2 : 0;
    shape.boundary = m_OutlineBoundary;
    sheet->SetMapShape(shape);
    if (sheet->DoModal() == IDCANCEL)
        return;

    // An empty string is plain longitude and latitude; the string kept is
    // the one a later projection starts from.
    const std::string projection = sheet->GetInitString();
    if (projection.empty()) {
        m_dwFlags &= ~static_cast<DWORD>(MEF_PROJECTED);
    } else {
        m_dwFlags |= MEF_PROJECTED;
        m_strProjection = projection;
    }

    sheet->GetViewport(viewport);
    // Limits of no width or height can be no view: the extent stays.
    if (IsViewExtent(viewport.extent))
        m_Extent = viewport.extent;
    // Without manual scaling the numbers stay the engine's.
    if (viewport.manual) {
        m_dProjSizeX = viewport.xFactor;
        m_dProjOriginX = viewport.xOffset;
        m_dProjSizeY = viewport.yFactor;
        m_dProjOriginY = viewport.yOffset;
        m_dwFlags &= ~static_cast<DWORD>(MEF_AUTOPROJSCALE);
    } else {
        m_dwFlags |= MEF_AUTOPROJSCALE;
    }

    sheet->GetMapShape(shape);
    m_OutlineBoundary = shape.boundary;
    const int mode = shape.mode;
    switch (mode) {
    case 1:
        m_dwFlags &= ~static_cast<DWORD>(MEF_CLIPTOMAP);
        m_dwFlags |= MEF_OUTLINESHAPE;
        if (BuildOutlineRegion(FALSE) && m_pWnd)
            m_pWnd->SetWindowRegion(&m_OutlineRgn);
        break;
    case 2:
        // A region that shape 1 set stays as it is.
        m_dwFlags &= ~static_cast<DWORD>(MEF_OUTLINESHAPE);
        m_dwFlags |= MEF_CLIPTOMAP;
        break;
    default:
        m_dwFlags &= ~static_cast<DWORD>(MEF_OUTLINESHAPE | MEF_CLIPTOMAP);
        if (m_pWnd)
            m_pWnd->SetWindowRegion(nullptr);
        break;
    }
    // A window no longer shaped to the outline has the graticule draw its
    // frame again, not a band around an outline that has gone.
    if (mode != 1) {
        if (CMapLayer* grid = FindLayer(MAPLAYER_SCALE))
            grid->m_dwFlags &= ~static_cast<DWORD>(MSF_OUTLINE);
    }

    RecalcScale();
    UpdateView(FALSE);
    InvalidateAll();
}
