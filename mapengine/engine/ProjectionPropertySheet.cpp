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
    sheet->SetViewport(m_Extent, (m_dwFlags & MEF_AUTOPROJSCALE) ? FALSE : TRUE, m_dProjSizeX, m_dProjOriginX,
                       m_dProjSizeY, m_dProjOriginY);
    const int shape = (m_dwFlags & MEF_OUTLINESHAPE) ? 1 : (m_dwFlags & MEF_CLIPTOMAP) ? 2 : 0;
    sheet->SetMapShape(shape, m_OutlineBoundary);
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

    BOOL manual = FALSE;
    sheet->GetViewport(&m_Extent, &manual, &m_dProjSizeX, &m_dProjOriginX, &m_dProjSizeY, &m_dProjOriginY);
    if (manual)
        m_dwFlags &= ~static_cast<DWORD>(MEF_AUTOPROJSCALE);
    else
        m_dwFlags |= MEF_AUTOPROJSCALE;

    int mode = 0;
    sheet->GetMapShape(&mode, &m_OutlineBoundary);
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
