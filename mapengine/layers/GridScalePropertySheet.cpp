#include "mapengine/layers/GridScalePropertySheet.h"

#include "mapengine/MapUiFactory.h"
#include "mapengine/MapView.h"
#include "mapengine/layers/MapScaleLayer.h"

IGridScalePropertySheet::~IGridScalePropertySheet() = default;

void CMapScaleLayer::ShowProperties()
{
    IMapUiFactory* ui = MapUiFactoryFor(MapUiPart::GridScaleSheet);
    if (!ui || !m_pMapEngine)
        return;
    std::unique_ptr<IGridScalePropertySheet> sheet =
        ui->MakeGridScalePropertySheet("Graticule / Scale Properties", m_pMapEngine, 0);
    if (!sheet)
        return;
    GridValues grid;
    grid.line = m_crGrid;
    grid.spacing = m_dSpacing;
    grid.numbers = (m_dwFlags & MSF_NUMBERS) ? TRUE : FALSE;
    grid.automatic = (m_dwFlags & MSF_AUTOSPACING) ? TRUE : FALSE;
    sheet->SetGrid(grid);
    ScaleBorderValues frame;
    frame.style = m_nStyle;
    frame.background = m_crBackground;
    frame.darkBox = m_crDarkBox;
    frame.lightBox = m_crLightBox;
    frame.timeBox = m_crTimeBox;
    frame.corner = m_crCorner;
    sheet->SetScaleBorder(frame);
    if (sheet->DoModal() != IDOK)
        return;

    sheet->GetGrid(grid);
    m_crGrid = grid.line;
    // A spacing that would stall the lines (0 from "abc", a negative or
    // endless one) keeps the one the layer had; the others are clamped.
    if (SanitizeSpacing(&grid.spacing))
        m_dSpacing = grid.spacing;
    m_dwFlags &= ~static_cast<DWORD>(MSF_NUMBERS | MSF_AUTOSPACING);
    if (grid.numbers)
        m_dwFlags |= MSF_NUMBERS;
    if (grid.automatic)
        m_dwFlags |= MSF_AUTOSPACING;
    sheet->GetScaleBorder(frame);
    if (frame.style >= MSS_RAISED && frame.style <= MSS_SIMPLE)
        m_nStyle = frame.style;
    m_crBackground = frame.background;
    m_crDarkBox = frame.darkBox;
    m_crLightBox = frame.lightBox;
    m_crTimeBox = frame.timeBox;
    m_crCorner = frame.corner;

    // A style with another border width moves the map's edges: the scale
    // follows them before the map repaints.
    const int border = m_pMapEngine->m_nBorderWidth;
    LayOutBorder();
    if (m_pMapEngine->m_nBorderWidth != border && (m_pMapEngine->m_dwFlags & MEF_BORDER))
        m_pMapEngine->UpdateView(TRUE);
    m_pMapEngine->Canvas().Refresh();
}
