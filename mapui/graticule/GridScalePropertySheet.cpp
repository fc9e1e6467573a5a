#include "mapui/graticule/GridScalePropertySheet.h"

#include "mapengine/engine/MapEngine.h"
#include "mapui/controls/ContextHelp.h"
#include "platform/ui/wnd/wnd.h"
#include "timecore/GeoUtil.h"

CGridScaleProperties::CGridScaleProperties(const std::string& caption, QWidget* parent, UINT firstPage)
    : CPropertySheet(caption, parent, firstPage)
{
    AddPages();
}

void CGridScaleProperties::AddPages()
{
    AddPage(&m_GridPage);
    AddPage(&m_ScaleBorderPage);
}

BOOL CGridScaleProperties::OnInitDialog()
{
    CPropertySheet::OnInitDialog();
    // Neither page answers help requests: the button shows nothing.
    ShowCaptionHelpButton(this);
    return TRUE;
}

void CGridScaleProperties::SetGrid(COLORREF line, double spacing, BOOL numbers, BOOL automatic)
{
    m_GridPage.m_crLine = line;
    FormatDegrees(spacing, m_GridPage.m_strSpacing, kSpacingTextFlags);
    m_GridPage.m_bNumbers = numbers;
    m_GridPage.m_bAutomaticSpacing = automatic;
}

void CGridScaleProperties::GetGrid(COLORREF* line, double* spacing, BOOL* numbers, BOOL* automatic)
{
    *line = m_GridPage.m_crLine;
    *spacing = ParseDegrees(m_GridPage.m_strSpacing);
    *numbers = m_GridPage.m_bNumbers;
    *automatic = m_GridPage.m_bAutomaticSpacing;
}

void CGridScaleProperties::SetScaleBorder(int style, COLORREF background, COLORREF darkBox, COLORREF lightBox,
                                          COLORREF timeBox, COLORREF corner)
{
    CPPGScaleBorder& p = m_ScaleBorderPage;
    p.m_nStyle = style;
    p.m_crBackground = background;
    p.m_crDarkBox = darkBox;
    p.m_crLightBox = lightBox;
    p.m_crTimeBox = timeBox;
    p.m_crCorner = corner;
}

void CGridScaleProperties::GetScaleBorder(int* style, COLORREF* background, COLORREF* darkBox, COLORREF* lightBox,
                                          COLORREF* timeBox, COLORREF* corner)
{
    const CPPGScaleBorder& p = m_ScaleBorderPage;
    *style = p.m_nStyle;
    *background = p.m_crBackground;
    *darkBox = p.m_crDarkBox;
    *lightBox = p.m_crLightBox;
    *timeBox = p.m_crTimeBox;
    *corner = p.m_crCorner;
}
