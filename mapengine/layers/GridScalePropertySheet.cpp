#include "mapengine/layers/GridScalePropertySheet.h"

#include "mapengine/MapUiFactory.h"
#include "mapengine/engine/MapEngine.h"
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
    sheet->SetGrid(m_crGrid, m_dSpacing, (m_dwFlags & MSF_NUMBERS) ? TRUE : FALSE,
                   (m_dwFlags & MSF_AUTOSPACING) ? TRUE : FALSE);
    sheet->SetScaleBorder(m_nStyle, m_crBackground, m_crDarkBox, m_crLightBox, m_crTimeBox, m_crCorner);
    if (sheet->DoModal() != IDOK)
        return;

    double spacing = m_dSpacing;
    BOOL numbers = FALSE, automatic = FALSE;
    sheet->GetGrid(&m_crGrid, &spacing, &numbers, &automatic);
    // A spacing that would stall the lines (0 from "abc", a negative or
    // endless one) keeps the one the layer had; the others are clamped.
    if (SanitizeSpacing(&spacing))
        m_dSpacing = spacing;
    m_dwFlags &= ~static_cast<DWORD>(MSF_NUMBERS | MSF_AUTOSPACING);
    if (numbers)
        m_dwFlags |= MSF_NUMBERS;
    if (automatic)
        m_dwFlags |= MSF_AUTOSPACING;
    int style = m_nStyle;
    sheet->GetScaleBorder(&style, &m_crBackground, &m_crDarkBox, &m_crLightBox, &m_crTimeBox, &m_crCorner);
    if (style >= MSS_RAISED && style <= MSS_SIMPLE)
        m_nStyle = style;

    // A style with another border width moves the map's edges: the scale
    // follows them before the map repaints.
    const int border = m_pMapEngine->m_nBorderWidth;
    LayOutBorder();
    if (m_pMapEngine->m_nBorderWidth != border && (m_pMapEngine->m_dwFlags & MEF_BORDER))
        m_pMapEngine->UpdateView(TRUE);
    m_pMapEngine->Refresh();
}
