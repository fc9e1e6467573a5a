/*
 * Carries an object's properties into a tabbed sheet and back. The caller adds the page set for
 * the object's kind, fills the pages with the matching Set methods, and reads the result with the
 * Get methods after OK or while handling WM_GOPROPERTIES_APPLY. The pages are members of the sheet
 * and hold the values between these calls, so values can be read back even from a page that was
 * never opened. Several object kinds share the link, feature code, time and size pages, so one
 * sheet suits one object at a time.
 */
#include "mapui/objectsheet/ObjectPropertySheet.h"

#include <memory>

#include "mapengine/MapView.h"
#include "mapengine/objects/GraphicObject.h"
#include "mapui/controls/ContextHelp.h"
#include "platform/ui/messages.h"
#include "platform/ui/wnd/wnd.h"
#include "timecore/GeoUtil.h"

namespace {

// The highlight bits in the order of the Links page's radios.
constexpr DWORD kHighlightBits[4] = {GOF_GLOW, GOF_JUMP, GOF_DARKEN, GOF_SHOW};

std::string DegreeText(double degrees, int flags)
{
    std::string text;
    FormatDegrees(degrees, text, flags);
    return text;
}

// The fields of a site that its sheet shows and gives back: all but the
// feature category, the halo colour, the loaded pictures and the sheet.
void CopySiteFields(const CSiteObject& from, CSiteObject& to)
{
    to.m_dwFlags = from.m_dwFlags;
    to.m_pMapEngine = from.m_pMapEngine;
    to.m_nPointSize = from.m_nPointSize;
    to.m_nCode = from.m_nCode;
    to.m_lObjectID = from.m_lObjectID;
    to.m_dwPeriods = from.m_dwPeriods;
    to.m_strText = from.m_strText;
    to.m_bShowLabel = from.m_bShowLabel;
    to.m_ptAnchor = from.m_ptAnchor;
    to.m_dLongitude = from.m_dLongitude;
    to.m_dLatitude = from.m_dLatitude;
    to.m_nLabelOffsetX = from.m_nLabelOffsetX;
    to.m_nLabelOffsetY = from.m_nLabelOffsetY;
    to.m_rcLabel = from.m_rcLabel;
    to.m_nReserved = from.m_nReserved;
    to.m_LabelFont = from.m_LabelFont;
    to.m_crLabel = from.m_crLabel;
    to.m_nLabelPointSize = from.m_nLabelPointSize;
    to.m_rcSymbol = from.m_rcSymbol;
    to.m_nSymbolCell = from.m_nSymbolCell;
    to.m_nSymbolKind = from.m_nSymbolKind;
    to.m_crGlyphFill = from.m_crGlyphFill;
    to.m_crGlyphOutline = from.m_crGlyphOutline;
    to.m_nGlyphOutlineWidth = from.m_nGlyphOutlineWidth;
    to.m_GlyphFont = from.m_GlyphFont;
    // Replaces the height just copied, so it must come after the font assignment. It applies both
    // when the sheet is loaded and when the site is given back.
    to.m_GlyphFont.lfHeight = -200;
    to.m_chGlyph = from.m_chGlyph;
    to.m_nPictureKind = from.m_nPictureKind;
    to.m_strIconFile = from.m_strIconFile;
    to.m_nIconIndex = from.m_nIconIndex;
    to.m_bSmallIcon = from.m_bSmallIcon;
    to.m_strPictureFile = from.m_strPictureFile;
    to.m_nPictureCell = from.m_nPictureCell;
}

// Without an owner the sheet has no parent window, and Apply sends no message.
CWnd* OwnerWindow(CMapView* owner)
{
    return owner ? owner->ViewWindow() : nullptr;
}

}  // namespace

CGOProperties::CGOProperties(const std::string& caption, CMapView* owner, UINT firstPage)
    : CPropertySheet(caption, OwnerWindow(owner), firstPage), m_pOwner(owner), m_pApplyNotify(OwnerWindow(owner))
{
    m_FeatureCode.m_pMapEngine = owner;
    m_TimeSelector.m_pMapEngine = owner;
}

CGOProperties::~CGOProperties() = default;

// Lists pages whether or not they were added to this sheet, so OnApplyNow needs no knowledge of
// the object's kind.
std::vector<CPropertyPage*> CGOProperties::MemberPages()
{
    return {&m_SizeControl,  &m_BezierText,   &m_BezierArrow, &m_SiteEditLabel, &m_SiteNamePos,
            &m_SiteTypePriority, &m_TextBlock, &m_RgnObjLine, &m_RgnObjRegion,  &m_RgnObjPoint,
            &m_InfoLink,     &m_FeatureCode,  &m_TimeSelector};
}

void CGOProperties::AddPages(const std::vector<CPropertyPage*>& pages)
{
    for (CPropertyPage* page : pages)
        AddPage(page);
}

// Use one page set per sheet: several of them share pages such as m_InfoLink, and a second set
// would add the same page again.
void CGOProperties::AddBezierTextPages()
{
    AddPages({&m_BezierText, &m_InfoLink, &m_SizeControl, &m_FeatureCode, &m_TimeSelector});
}

void CGOProperties::AddBezierArrowPages() { AddPages({&m_BezierArrow, &m_InfoLink, &m_SizeControl}); }

void CGOProperties::AddTextBlockPages() { AddPages({&m_TextBlock, &m_InfoLink, &m_SizeControl}); }

void CGOProperties::AddRegionPointPage() { AddPages({&m_RgnObjPoint}); }

void CGOProperties::AddRegionLinePage() { AddPages({&m_RgnObjLine}); }

void CGOProperties::AddRegionPages() { AddPages({&m_RgnObjRegion, &m_InfoLink, &m_FeatureCode, &m_TimeSelector}); }

void CGOProperties::AddSitePages()
{
    AddPages({&m_SiteEditLabel, &m_SiteNamePos, &m_SiteTypePriority, &m_InfoLink, &m_FeatureCode,
              &m_TimeSelector});
}

void CGOProperties::SetSizeControl(const SizeControlValues& size) { m_SizeControl.m_Values = size; }

void CGOProperties::GetSizeControl(SizeControlValues& size) { size = m_SizeControl.m_Values; }

void CGOProperties::SetBezierText(const BezierTextValues& text, const FeatureCodeValues& code)
{
    m_BezierText.m_Values = text;
    m_FeatureCode.m_Values = code;
}

void CGOProperties::GetBezierText(BezierTextValues& text, FeatureCodeValues& code)
{
    text = m_BezierText.m_Values;
    code = m_FeatureCode.m_Values;
}

void CGOProperties::SetBezierArrow(const BezierArrowValues& arrow) { m_BezierArrow.m_Values = arrow; }

void CGOProperties::GetBezierArrow(BezierArrowValues& arrow) { arrow = m_BezierArrow.m_Values; }

void CGOProperties::SetTextBlock(const TextBlockValues& block) { m_TextBlock.m_Values = block; }

void CGOProperties::GetTextBlock(TextBlockValues& block) { block = m_TextBlock.m_Values; }

void CGOProperties::SetRegionFill(const RegionFillValues& fill) { m_RgnObjRegion.m_Values = fill; }

void CGOProperties::GetRegionFill(RegionFillValues& fill) { fill = m_RgnObjRegion.m_Values; }

void CGOProperties::SetRegionLine(const RegionLineValues& line) { m_RgnObjLine.m_Values = line; }

void CGOProperties::GetRegionLine(RegionLineValues& line) { line = m_RgnObjLine.m_Values; }

// The page edits text, so the coordinates are formatted here and parsed again in GetRegionPoint.
// Even an untouched point comes back only as precisely as its text states it.
void CGOProperties::SetRegionPoint(const RegionPointValues& point)
{
    m_RgnObjPoint.m_strLongitude = DegreeText(point.longitude, kLongitudeTextFlags);
    m_RgnObjPoint.m_strLatitude = DegreeText(point.latitude, kLatitudeTextFlags);
}

void CGOProperties::GetRegionPoint(RegionPointValues& point)
{
    point.longitude = ParseDegrees(m_RgnObjPoint.m_strLongitude);
    point.latitude = ParseDegrees(m_RgnObjPoint.m_strLatitude);
}

// The first bit in table order wins when several are set: GOF_JUMP with GOF_SHOW gives 1. With no
// highlight bit the result is -1.
int CGOProperties::HighlightIndexOf(DWORD flags)
{
    for (int i = 0; i < 4; ++i)
        if (flags & kHighlightBits[i])
            return i;
    return -1;
}

// Leaves at most one highlight for a valid index by clearing the four bits before setting one:
// GOF_GLOW with index 2 becomes GOF_DARKEN, and other flags stay. An index out of range, such as
// -1, changes nothing.
DWORD CGOProperties::WithHighlight(DWORD flags, int index)
{
    if (index < 0 || index >= 4)
        return flags;
    for (DWORD bit : kHighlightBits)
        flags &= ~bit;
    return flags | kHighlightBits[index];
}

void CGOProperties::SetLinks(const ObjectLinks& links, const LinkValues& values)
{
    m_InfoLink.LoadLinks(links);
    m_InfoLink.m_bFirstIsDefault = values.firstIsDefault;
    m_InfoLink.m_lObjectID = values.objectId;
    // With no highlight bit in the flags the page keeps the index it already had.
    const int highlight = HighlightIndexOf(values.flags);
    if (highlight >= 0)
        m_InfoLink.m_nHighlight = highlight;
}

void CGOProperties::GetLinks(ObjectLinks& links, LinkValues& values)
{
    // The page holds the links only as loaded: at most 30, texts cut to 99
    // characters, viewports as text. Rebuilt from a page the user never
    // opened, OK would lose or change links nobody edited.
    if (m_InfoLink.WasShown())
        m_InfoLink.SaveLinks(links);
    values.firstIsDefault = m_InfoLink.m_bFirstIsDefault;
    values.objectId = m_InfoLink.m_lObjectID;
    // The flags go in and out: the caller passes the object's current flags, and only highlight
    // bits are replaced.
    values.flags = WithHighlight(values.flags, m_InfoLink.m_nHighlight);
}

void CGOProperties::SetTimePeriods(DWORD periodMask) { m_TimeSelector.m_dwPeriodMask = periodMask; }

void CGOProperties::GetTimePeriods(DWORD* periodMask) { *periodMask = m_TimeSelector.m_dwPeriodMask; }

// The label page's m_Site carries the site through the sheet, while position, name, code and
// periods also go to the pages that edit them. CopySiteFields leaves out the category, so it
// travels only in the feature code page.
void CGOProperties::SetSite(const CSiteObject& site)
{
    CopySiteFields(site, m_SiteEditLabel.m_Site);
    m_SiteNamePos.m_strLatitude = DegreeText(site.m_dLatitude, kLatitudeTextFlags);
    m_SiteNamePos.m_strLongitude = DegreeText(site.m_dLongitude, kLongitudeTextFlags);
    m_SiteNamePos.m_strName = site.m_strText;
    m_FeatureCode.m_Values = FeatureCodeValues{site.m_nCategory, site.m_nCode};
    m_TimeSelector.m_dwPeriodMask = site.m_dwPeriods;
}

void CGOProperties::GetSite(CSiteObject& site)
{
    // Has to come before the copy, which takes m_Site as it stands at that moment.
    if (m_SiteEditLabel.WasShown())
        m_SiteEditLabel.StoreLabelOffset();
    // This also brings the position, name, code and periods from the label page's copy, so the
    // other pages' values must be written after it. In the reverse order their edits would be
    // lost.
    CopySiteFields(m_SiteEditLabel.m_Site, site);
    site.m_dLongitude = ParseDegrees(m_SiteNamePos.m_strLongitude);
    site.m_dLatitude = ParseDegrees(m_SiteNamePos.m_strLatitude);
    site.m_strText = m_SiteNamePos.m_strName;
    site.m_nCategory = m_FeatureCode.m_Values.category;
    site.m_nCode = m_FeatureCode.m_Values.code;
    site.m_dwPeriods = m_TimeSelector.m_dwPeriodMask;
}

BOOL CGOProperties::OnInitDialog()
{
    CPropertySheet::OnInitDialog();
    ShowCaptionHelpButton(this);
    return TRUE;
}

void CGOProperties::OnApplyNow()
{
    // Only the current page's controls go into its members; a value the
    // page refuses keeps the user there, and nothing else happens.
    if (CPropertyPage* page = GetActivePage(); page && !page->UpdateData(TRUE))
        return;
    // The message is sent, not posted, so the owner has handled it before the pages are marked
    // unmodified below.
    if (m_pApplyNotify)
        plat::SendMessage(m_pApplyNotify, WM_GOPROPERTIES_APPLY, 0, 0);
    for (CPropertyPage* page : MemberPages()) {
        page->SetModified(FALSE);
        if (page == &m_SiteEditLabel && m_SiteEditLabel.WasShown())
            m_SiteEditLabel.UpdateLabelPreview();
    }
}
