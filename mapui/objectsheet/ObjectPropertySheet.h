// The one property sheet of the map's graphic objects. It owns one of each
// of the thirteen object pages, adds the tabs an object's kind asks for,
// and moves values between the object and the pages through the Set and
// Get operations of IObjectPropertySheet (the objects' side of the sheet,
// mapengine/objects/ObjectPropertySheet.h). It never sees the object.
//
// Set operations run before DoModal and write page members; Get operations
// run after it and read them. A page the user never opened still holds
// exactly what its Set put there. Apply commits only the current page's
// controls, tells the owner engine's window (WM_GOPROPERTIES_APPLY, which
// no window handles) and clears every page's modified flag: the object
// takes the values only after OK.
//
// Tabs by kind, in order:
//   curved text   Text Attributes, Links, Size Control, Feature Code, Time Periods
//   curved arrow  Arrow, Links, Size Control
//   text block    Attributes, Links, Size Control
//   region        [Point or Line,] Region, Links, Feature Code, Time Periods
//   site          Appearance, Name & Position, Type & Size, Links, Feature Code,
//                 Time Periods
//
// The sheet calls into two pages: the Appearance page
// (UpdateLabelPreview after Apply clears its flag, StoreLabelOffset first
// thing in GetSite, when the page was shown) and Links (loaded by SetLinks,
// saved by GetLinks only when shown).
// The thirteen pages in member order (that of Apply's clearing):
//   m_SizeControl, m_BezierText, m_BezierArrow, m_SiteEditLabel,
//   m_SiteNamePos, m_SiteTypePriority, m_TextBlock, m_RgnObjLine,
//   m_RgnObjRegion, m_RgnObjPoint, m_InfoLink, m_FeatureCode,
//   m_TimeSelector.
#pragma once

#include <string>
#include <vector>

#include "mapengine/objects/ObjectPropertySheet.h"
#include "mapui/features/PPGTimeSelector.h"
#include "mapui/objectsheet/PPGBezierArrow.h"
#include "mapui/objectsheet/PPGBezierText.h"
#include "mapui/objectsheet/PPGFeatureCode.h"
#include "mapui/objectsheet/PPGInfoLink.h"
#include "mapui/objectsheet/PPGRgnObjLine.h"
#include "mapui/objectsheet/PPGRgnObjPoint.h"
#include "mapui/objectsheet/PPGRgnObjRegion.h"
#include "mapui/objectsheet/PPGSiteEditLabel.h"
#include "mapui/objectsheet/PPGSiteNamePos.h"
#include "mapui/objectsheet/PPGSiteTypePriority.h"
#include "mapui/objectsheet/PPGSizeControl.h"
#include "mapui/objectsheet/PPGTextBlock.h"
#include "platform/ui/dialogs/propertysheet.h"

class CMapView;
class CWnd;

// Degree texts of the sheet's positions: hemisphere letter, degrees,
// minutes and seconds with two decimals.
constexpr int kLatitudeTextFlags = 0x2F;
constexpr int kLongitudeTextFlags = 0x4F;

class CGOProperties : public CPropertySheet, public IObjectPropertySheet {
public:
    // owner: the engine whose window hears of Apply; may be null.
    CGOProperties(const std::string& caption, CMapView* owner, UINT firstPage = 0);
    ~CGOProperties() override;

    void AddBezierTextPages() override;
    void AddBezierArrowPages() override;
    void AddTextBlockPages() override;
    void AddRegionPointPage() override;
    void AddRegionLinePage() override;
    void AddRegionPages() override;
    void AddSitePages() override;

    void SetSizeControl(const SizeControlValues& size) override;
    void GetSizeControl(SizeControlValues& size) override;
    void SetBezierText(const BezierTextValues& text, const FeatureCodeValues& code) override;
    void GetBezierText(BezierTextValues& text, FeatureCodeValues& code) override;
    void SetBezierArrow(const BezierArrowValues& arrow) override;
    void GetBezierArrow(BezierArrowValues& arrow) override;
    void SetTextBlock(const TextBlockValues& block) override;
    void GetTextBlock(TextBlockValues& block) override;
    void SetRegionFill(const RegionFillValues& fill) override;
    void GetRegionFill(RegionFillValues& fill) override;
    void SetRegionLine(const RegionLineValues& line) override;
    void GetRegionLine(RegionLineValues& line) override;
    void SetRegionPoint(const RegionPointValues& point) override;
    void GetRegionPoint(RegionPointValues& point) override;
    void SetLinks(const ObjectLinks& links, const LinkValues& values) override;
    void GetLinks(ObjectLinks& links, LinkValues& values) override;
    void SetTimePeriods(DWORD periodMask) override;
    void GetTimePeriods(DWORD* periodMask) override;
    void SetSite(const CSiteObject& site) override;
    void GetSite(CSiteObject& site) override;

    int DoModal() override { return CPropertySheet::DoModal(); }
    BOOL OnInitDialog() override;
    void OnApplyNow() override;

    // The highlight radio of the Links page for an object's flags: Glow 0,
    // Jump 1, Darken 2, Show 3 by the first bit present in that order; -1
    // with none.
    static int HighlightIndexOf(DWORD flags);
    // The flags with the bit of the radio index set and the other three
    // cleared; an index outside 0..3 leaves them as they are.
    static DWORD WithHighlight(DWORD flags, int index);

    CPPGSizeControl m_SizeControl;
    CPPGBezierText m_BezierText;
    CPPGBezierArrow m_BezierArrow;
    CPPGSiteEditLabel m_SiteEditLabel;
    CPPGSiteNamePos m_SiteNamePos;
    CPPGSiteTypePriority m_SiteTypePriority;
    CPPGTextBlock m_TextBlock;
    CPPGRgnObjLine m_RgnObjLine;
    CPPGRgnObjRegion m_RgnObjRegion;
    CPPGRgnObjPoint m_RgnObjPoint;
    CPPGInfoLink m_InfoLink;
    CPPGFeatureCode m_FeatureCode;
    CPPGTimeSelector m_TimeSelector;
    CMapView* m_pOwner;
    // The window told of Apply: the owner engine's.
    CWnd* m_pApplyNotify;

private:
    // Adds the pages as tabs, in order.
    void AddPages(const std::vector<CPropertyPage*>& pages);
    // The thirteen pages in member order.
    std::vector<CPropertyPage*> MemberPages();
};
