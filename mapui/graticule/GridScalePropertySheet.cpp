/*
 * Carries the layer's values into the two pages' members and back out again. SetGrid and
 * SetScaleBorder have to come before DoModal, since the pages fill their controls from these
 * members when they open; the getters read the same members afterwards.
 */
#include "mapui/graticule/GridScalePropertySheet.h"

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
    // The order of these calls numbers the pages, so firstPage 1 means the scale border.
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

void CGridScaleProperties::SetGrid(const GridValues& grid)
{
    m_GridPage.m_crLine = grid.line;
    FormatDegrees(grid.spacing, m_GridPage.m_strSpacing, kSpacingTextFlags);
    m_GridPage.m_bNumbers = grid.numbers;
    m_GridPage.m_bAutomaticSpacing = grid.automatic;
}

void CGridScaleProperties::GetGrid(GridValues& grid)
{
    grid.line = m_GridPage.m_crLine;
    // Parsed from the text, so the spacing is only as exact as the text shows it.
    grid.spacing = ParseDegrees(m_GridPage.m_strSpacing);
    grid.numbers = m_GridPage.m_bNumbers;
    grid.automatic = m_GridPage.m_bAutomaticSpacing;
}

void CGridScaleProperties::SetScaleBorder(const ScaleBorderValues& border) { m_ScaleBorderPage.m_Values = border; }

void CGridScaleProperties::GetScaleBorder(ScaleBorderValues& border) { border = m_ScaleBorderPage.m_Values; }
