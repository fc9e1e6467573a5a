// The graphic objects' property sheet through the dialog runner: the tabs
// of each kind, changes that reach the object only after OK, Apply that
// commits the page and tells the engine's window but changes no object,
// Cancel that leaves the record byte for byte, pages never opened that
// give back what they were given (the links above all), the highlight
// rules, and the site's and region point's degree texts.
#include <memory>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include "mapengine/objects/BezierArrow.h"
#include "mapengine/objects/BezierText.h"
#include "mapengine/objects/InformationLink.h"
#include "mapengine/objects/RegionObject.h"
#include "mapengine/objects/SiteObject.h"
#include "mapengine/objects/TextBlock.h"
#include "platform/ui/gdi/fontmap.h"
#include "platform/ui/messages.h"
#include "platform/ui/wnd/wnd.h"
#include "tests/mapui/SheetRig.h"
#include "timecore/GeoUtil.h"

namespace {

using Tabs_ = std::vector<std::string>;

// Writes the object into a memory archive and returns the bytes. Two equal results mean that
// everything the object stores is the same, without naming the fields one by one.
std::vector<uint8_t> Record(const CGraphicObject& o)
{
    CArchive ar;
    ar.WriteObject(&o);
    return ar.GetBuffer();
}

// Builds a curved text with a full set of points on a straight line: longitudes 0, 10, 20 and so
// on, all at 5. The Jump flag gives it a highlight that the sheet has to preserve.
std::unique_ptr<CBezierText> Text(CMapEngine& engine)
{
    auto t = std::make_unique<CBezierText>();
    t->m_pMapEngine = &engine;
    t->m_strText = "Nile";
    t->m_crText = RGB(0, 0, 255);
    t->m_dwFlags = GOF_COMPLETE | GOF_USER | GOF_JUMP;
    for (int i = 0; i < kBezierPoints; ++i) {
        t->m_GeoPoints[i][0] = 10.0 * i;
        t->m_GeoPoints[i][1] = 5;
    }
    t->m_nPoints = kBezierPoints;
    return t;
}

// A window that counts the Apply notices it is sent.
class ApplyListener : public CWnd {
public:
    // Starts at zero for each listener, so a test can compare it directly with the number of times
    // Apply was pressed.
    int applies = 0;
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        // A notice with any other parameters is not counted, so the count also checks that both
        // are sent as zero.
        if (msg == WM_GOPROPERTIES_APPLY && wParam == 0 && lParam == 0)
            ++applies;
        // The message still goes to the base class, so the window otherwise behaves as usual.
        return CWnd::WindowProc(msg, wParam, lParam);
    }
};

}  // namespace

// Opens one object of each kind, copies the tab titles and the caption out of the open sheet, and
// cancels.
TEST(ObjectSheet, EachKindShowsItsTabsInOrder)
{
    SheetRig rig;
    struct Case {
        std::unique_ptr<CGraphicObject> object;
        const char* caption;
        Tabs_ tabs;
    };
    // The cases are added one at a time because they own their objects, and an initializer list
    // would have to copy them.
    std::vector<Case> cases;
    cases.push_back({Text(rig.engine),
                     "Bezier Text",
                     {"Text Attributes", "Links", "Size Control", "Feature Code", "Time Periods"}});
    cases.push_back({std::make_unique<CBezierArrow>(), "Bezier Arrow", {"Arrow", "Links", "Size Control"}});
    cases.push_back(
        {std::make_unique<CTextBlock>(), "Text Block Properties", {"Attributes", "Links", "Size Control"}});
    // A doubled ampersand is how a tab title shows a single one; a lone ampersand would mark a
    // shortcut key.
    cases.push_back({std::make_unique<CSiteObject>(),
                     "Site Object",
                     {"Appearance", "Name && Position", "Type && Size", "Links", "Feature Code", "Time Periods"}});
    // Nothing was clicked: neither the Point nor the Line page.
    cases.push_back(
        {std::make_unique<CRegionObject>(), "Region Properties", {"Region", "Links", "Feature Code", "Time Periods"}});
    for (Case& c : cases) {
        // Most of these objects were created without an engine, so it is set here for all before
        // their sheets open.
        c.object->m_pMapEngine = &rig.engine;
        // Both results live outside the handler and start empty, so a sheet that never opens fails
        // the comparison.
        Tabs_ shown;
        std::string caption;
        rig.onSheet = [&](CGOProperties& sheet) {
            shown = Tabs(sheet);
            caption = sheet.windowTitle().toStdString();
            if (sheet.GetPageCount() > 0) {
                EXPECT_EQ(sheet.GetActiveIndex(), 0);
            }
            return IDCANCEL;
        };
        c.object->ShowProperties();
        EXPECT_EQ(caption, c.caption);
        EXPECT_EQ(shown, c.tabs) << c.caption;
    }
    // One sheet per object, which also proves that the handler's own checks ran.
    EXPECT_EQ(rig.sheets, 5);
}

// Follows one text through both endings: Apply then OK must store it, and Apply then Cancel must
// drop it.
TEST(ObjectSheet, ApplyCommitsTheCurrentPageAndTellsTheEngineButOnlyOkChangesTheObject)
{
    SheetRig rig;
    ApplyListener listener;
    std::unique_ptr<CBezierText> t = Text(rig.engine);
    const std::vector<uint8_t> before = Record(*t);
    rig.onSheet = [&](CGOProperties& sheet) {
        // Sends the Apply notice to the listener, where it can be counted.
        sheet.m_pApplyNotify = &listener;
        EXPECT_FALSE(sheet.IsApplyEnabled());
        TypeText(sheet.m_BezierText, IDC_BEZIERTEXT_TEXT, "Blue Nile");
        EXPECT_TRUE(sheet.IsApplyEnabled());
        sheet.PressApply();
        EXPECT_EQ(listener.applies, 1);
        // Apply moves the typed text into the page's values, which is as far as it may go before
        // OK.
        EXPECT_EQ(sheet.m_BezierText.m_Values.text, "Blue Nile");
        EXPECT_FALSE(sheet.IsApplyEnabled());
        EXPECT_FALSE(sheet.m_BezierText.IsModified());
        // The object is untouched while the sheet is open.
        EXPECT_EQ(Record(*t), before);
        return IDOK;
    };
    t->ShowProperties();
    EXPECT_EQ(t->m_strText, "Blue Nile");

    // Apply, then Cancel: nothing reaches the object.
    const std::vector<uint8_t> applied = Record(*t);
    rig.onSheet = [&](CGOProperties& sheet) {
        TypeText(sheet.m_BezierText, IDC_BEZIERTEXT_TEXT, "White Nile");
        sheet.PressApply();
        return IDCANCEL;
    };
    t->ShowProperties();
    EXPECT_EQ(Record(*t), applied);
}

// Marks two pages as changed and tries Apply with a refused value and then with a good one. Only
// the successful Apply may clear the flags, and it must clear those of both pages.
TEST(ObjectSheet, ApplyClearsEveryShownPagesFlagAndARefusedValueKeepsItsPage)
{
    SheetRig rig;
    auto arrow = std::make_unique<CBezierArrow>();
    arrow->m_pMapEngine = &rig.engine;
    rig.onSheet = [&](CGOProperties& sheet) {
        // Both pages report the values they were filled with as changes.
        EXPECT_TRUE(sheet.m_BezierArrow.IsModified());
        // The size page has to be shown once, because being filled is what marks it as changed.
        sheet.SetActivePage(&sheet.m_SizeControl);
        EXPECT_TRUE(sheet.m_SizeControl.IsModified());
        // Apply validates the page in front, so the arrow page must be active again for the bad
        // factor to be noticed.
        sheet.SetActivePage(0);
        TypeText(sheet.m_BezierArrow, IDC_ARROW_FACTOR, "0");
        sheet.PressApply();
        EXPECT_EQ(rig.sink->boxes.size(), 1u);
        // The refused Apply leaves the button enabled, so the user can correct the value and try
        // again.
        EXPECT_TRUE(sheet.IsApplyEnabled());
        TypeText(sheet.m_BezierArrow, IDC_ARROW_FACTOR, "9");
        sheet.PressApply();
        EXPECT_FALSE(sheet.m_BezierArrow.IsModified());
        // This page is not in front, yet its flag must be gone as well.
        EXPECT_FALSE(sheet.m_SizeControl.IsModified());
        EXPECT_FALSE(sheet.IsApplyEnabled());
        return IDCANCEL;
    };
    arrow->ShowProperties();
    ASSERT_EQ(rig.sink->boxes.size(), 1u);
    EXPECT_EQ(rig.sink->boxes[0].text, "Please enter an integer between 1 and 100.");
    // The applied 9 is dropped by Cancel, so the arrow keeps the 1 it was created with.
    EXPECT_EQ(arrow->m_nGrowFactor, 1);
}

// Changes a colour, a size and a flag, presses Apply and cancels, for a text block and a curved
// text in turn. The stored bytes and the flags must not move.
TEST(ObjectSheet, CancelLeavesTheRecordByteForByteAfterChangesOnEveryPage)
{
    SheetRig rig;
    rig.ChooseColour(RGB(255, 0, 0));
    auto block = std::make_unique<CTextBlock>();
    block->m_pMapEngine = &rig.engine;
    std::unique_ptr<CBezierText> text = Text(rig.engine);
    // A link without a caption of its own: loading the Links page must
    // not write the default one into it.
    auto link = std::make_unique<CInformationLink>();
    link->SetData("http://example.org/", LINK_WEBPAGE);
    text->AddLink(std::move(link));
    // Both pointers are cast to the common base because the list needs a single element type. The
    // objects stay owned by their unique pointers.
    for (CGraphicObject* o : {static_cast<CGraphicObject*>(block.get()), static_cast<CGraphicObject*>(text.get())}) {
        const std::vector<uint8_t> before = Record(*o);
        const DWORD flags = o->m_dwFlags;
        rig.onSheet = [&](CGOProperties& sheet) {
            CPropertyPage* first = sheet.GetPage(0);
            // The first page differs between the two objects. The button that belongs to the other
            // page is not found and is skipped.
            for (int id : {IDC_TEXTBLOCK_FILL_COLOR, IDC_BEZIERTEXT_COLOR}) {
                if (auto* button = first->GetDlgItemAs<QPushButton>(id))
                    button->click();
            }
            sheet.SetActivePage(&sheet.m_SizeControl);
            TypeText(sheet.m_SizeControl, IDC_SIZE_POINT, "40");
            Control<QCheckBox>(sheet.m_SizeControl, IDC_SIZE_AUTOHIDE)->click();
            // Pressing Apply before Cancel is the harder case, since the page's values already
            // hold the changes.
            sheet.PressApply();
            return IDCANCEL;
        };
        o->ShowProperties();
        EXPECT_EQ(Record(*o), before);
        EXPECT_EQ(o->m_dwFlags, flags);
    }
}

// Presses OK without visiting the size or link pages. Values that passed through the sheet must
// return exactly, and the links must not be rebuilt from what their page could show.
TEST(ObjectSheet, OkWithPagesNeverOpenedGivesTheirValuesBackAndLeavesTheLinksAlone)
{
    SheetRig rig;
    std::unique_ptr<CBezierText> t = Text(rig.engine);
    t->m_nPointSize = 14;
    t->m_nMinSize = 8;
    t->m_nMaxSize = 30;
    t->m_nCategory = 2;
    t->m_nCode = 393;
    t->m_dwPeriods = 0x1450;
    t->m_lObjectID = 77;
    t->m_bFirstIsDefault = FALSE;
    // More links than the Links page holds, one caption longer than it
    // keeps, and a viewport whose text would round it.
    const std::string longCaption(150, 'c');
    // These 32 links and the viewport below make the 33 counted at the end.
    for (int i = 0; i < 32; ++i) {
        auto link = std::make_unique<CInformationLink>();
        link->SetData("http://example.org/" + std::to_string(i), LINK_WEBPAGE);
        if (i == 3)
            link->SetCaption(longCaption);
        t->AddLink(std::move(link));
    }
    auto view = std::make_unique<CInformationLink>();
    view->m_nKind = LINK_VIEWPORT;
    // Six decimals are finer than the page's text, so a trip through that text would change the
    // stored bytes.
    view->m_Viewport.Set(-12.345678, 50.987654, 20.123456, 30.555555);
    t->AddLink(std::move(view));
    std::vector<uint8_t> links;
    {
        // Writes the links one after another, so a change in their order would show as well as a
        // change in their content.
        CArchive ar;
        for (const auto& l : t->m_Links)
            ar.WriteObject(l.get());
        links = ar.GetBuffer();
    }
    rig.onSheet = [](CGOProperties& sheet) {
        // Confirms the condition the test depends on: neither page has been opened when OK is
        // returned.
        EXPECT_FALSE(sheet.m_SizeControl.WasShown());
        EXPECT_FALSE(sheet.m_InfoLink.WasShown());
        return IDOK;
    };
    t->ShowProperties();
    EXPECT_EQ(t->GetLinkCount(), 33);
    CArchive after;
    for (const auto& l : t->m_Links)
        after.WriteObject(l.get());
    EXPECT_EQ(after.GetBuffer(), links);
    EXPECT_EQ(t->m_nPointSize, 14);
    EXPECT_EQ(t->m_nMinSize, 8);
    EXPECT_EQ(t->m_nMaxSize, 30);
    EXPECT_EQ(t->m_nCategory, 2);
    EXPECT_EQ(t->m_nCode, 393);
    EXPECT_EQ(t->m_dwPeriods, 0x1450u);
    EXPECT_EQ(t->m_lObjectID, 77);
    EXPECT_FALSE(t->m_bFirstIsDefault);
    // Of the four highlight bits only Jump may be set, as it was when the text was built.
    EXPECT_EQ(t->m_dwFlags & (GOF_GLOW | GOF_JUMP | GOF_DARKEN | GOF_SHOW), static_cast<DWORD>(GOF_JUMP));
}

// Tests the two conversions between flags and radio index directly, and then their combined effect
// through a sheet that is filled and read back without being shown.
TEST(ObjectSheet, TheHighlightRadioFollowsTheFirstBitAndOkWritesExactlyOne)
{
    struct Case {
        DWORD flags;
        int index;
    };
    // The bits are tried in the order Glow, Jump, Darken, Show, and the first one found decides.
    // Show with Jump therefore gives 1, and flags without any of the four give -1.
    const std::vector<Case> cases = {
        {0, -1},
        {GOF_GLOW, 0},
        {GOF_JUMP, 1},
        {GOF_DARKEN, 2},
        {GOF_SHOW, 3},
        {GOF_SHOW | GOF_JUMP, 1},
        {GOF_GLOW | GOF_DARKEN | GOF_SHOW, 0},
        {GOF_SELECTED | GOF_USER, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CGOProperties::HighlightIndexOf(c.flags), c.index) << std::hex << c.flags;

    // Two highlight bits between two unrelated ones: the new highlight must replace both, and the
    // unrelated bits must stay.
    const DWORD mixed = GOF_SELECTED | GOF_GLOW | GOF_SHOW | GOF_USER;
    EXPECT_EQ(CGOProperties::WithHighlight(mixed, 2), static_cast<DWORD>(GOF_SELECTED | GOF_DARKEN | GOF_USER));
    EXPECT_EQ(CGOProperties::WithHighlight(mixed, 0), static_cast<DWORD>(GOF_SELECTED | GOF_GLOW | GOF_USER));
    // An index outside 0 to 3 changes nothing, so even the two highlight bits stay as they were.
    for (int outside : {-1, 4})
        EXPECT_EQ(CGOProperties::WithHighlight(mixed, outside), mixed);

    // Through the sheet: an object without a highlight gets Glow, the
    // radio's start; one with a bit keeps it.
    SheetRig rig;
    // Here the index names the highlight expected on the way back, so the first case expects 0
    // although its flags hold no highlight.
    for (const Case& c : {Case{GOF_USER, 0}, Case{GOF_USER | GOF_DARKEN, 2}}) {
        CGOProperties sheet("Bezier Text", &rig.engine);
        ObjectLinks none;
        sheet.SetLinks(none, LinkValues{TRUE, 5, c.flags});
        // Starts with values opposite to those given, so the checks below prove that GetLinks
        // wrote them. The flags start out equal because bits outside the highlight must be kept.
        LinkValues back{FALSE, 0, c.flags};
        sheet.GetLinks(none, back);
        EXPECT_EQ(back.flags, GOF_USER | (c.index == 0 ? GOF_GLOW : GOF_DARKEN));
        EXPECT_TRUE(back.firstIsDefault);
        EXPECT_EQ(back.objectId, 5);
    }
}

// Accepts the sheet without touching it and checks what OK alone changes. The position is rounded
// by its text, the glyph height becomes -200 and the transient flag gives way to the user flag.
TEST(ObjectSheet, OkOnASiteSendsItsPositionThroughTheDegreeTexts)
{
    SheetRig rig;
    CSiteObject site;
    site.m_pMapEngine = &rig.engine;
    site.m_strText = "Oslo";
    // This is a hair below 38708 seconds, so a text with two decimals of a second rounds it and
    // the stored number changes slightly.
    site.m_dLongitude = 10.7522222222;
    site.m_dLatitude = -59.9138888888;
    site.m_crHalo = RGB(1, 2, 3);
    site.m_nCategory = 8;
    site.m_nCode = 519;
    site.m_dwPeriods = 0x4;
    site.m_GlyphFont.lfHeight = -30;
    site.m_crLabel = RGB(255, 255, 0);
    site.m_dwFlags = GOF_SHOWN | GOF_TRANSIENT | GOF_GLOW;
    std::string lonText;
    std::string latText;
    rig.onSheet = [&](CGOProperties& sheet) {
        // Copied while the sheet is open, because the sheet is gone once ShowProperties returns.
        lonText = sheet.m_SiteNamePos.m_strLongitude;
        latText = sheet.m_SiteNamePos.m_strLatitude;
        EXPECT_EQ(sheet.m_SiteNamePos.m_strName, "Oslo");
        EXPECT_EQ(sheet.m_SiteEditLabel.m_Site.m_GlyphFont.lfHeight, -200);
        // The page starts with a halo colour of 0 instead of the site's own, yet the site must
        // still have its colour after OK.
        EXPECT_EQ(sheet.m_SiteEditLabel.m_Site.m_crHalo, 0u);
        EXPECT_EQ(sheet.m_FeatureCode.m_Values.code, 519);
        EXPECT_EQ(sheet.m_TimeSelector.m_dwPeriodMask, 0x4u);
        return IDOK;
    };
    site.ShowProperties();
    std::string expected;
    // The expected text comes from the same formatter and flags, so the test does not depend on
    // how the degrees are written.
    FormatDegrees(10.7522222222, expected, kLongitudeTextFlags);
    EXPECT_EQ(lonText, expected);
    EXPECT_EQ(lonText.back(), 'E');
    EXPECT_EQ(latText.back(), 'S');
    // The stored position is what the texts hold: seconds with two decimals.
    EXPECT_DOUBLE_EQ(site.m_dLongitude, ParseDegrees(lonText));
    EXPECT_DOUBLE_EQ(site.m_dLatitude, ParseDegrees(latText));
    // Proves that the position really went through the text; a plain copy would have kept the
    // number exactly.
    EXPECT_NE(site.m_dLongitude, 10.7522222222);
    // The allowed difference is one hundredth of a second, about 0.0000028 degrees.
    EXPECT_NEAR(site.m_dLongitude, 10.7522222222, 0.01 / 3600);
    // The text carries the sign as the letter S, and reading it back has to restore the minus.
    EXPECT_LT(site.m_dLatitude, 0);
    EXPECT_EQ(site.m_strText, "Oslo");
    EXPECT_EQ(site.m_crLabel, RGB(255, 255, 0));
    EXPECT_EQ(site.m_crHalo, RGB(1, 2, 3));
    EXPECT_EQ(site.m_GlyphFont.lfHeight, -200);
    EXPECT_EQ(site.m_nCategory, 8);
    EXPECT_EQ(site.m_nCode, 519);
    EXPECT_EQ(site.m_dwFlags & (GOF_TRANSIENT | GOF_USER | GOF_GLOW), static_cast<DWORD>(GOF_USER | GOF_GLOW));
}

// Fills the region's point and line pages and reads them back without showing the sheet.
TEST(ObjectSheet, ARegionPointGoesThroughItsDegreeTextsAndTheLineStartsNotForAll)
{
    SheetRig rig;
    CGOProperties sheet("Region Properties", &rig.engine);
    // These are 70 degrees 30 minutes west and 18 degrees 15 minutes north. Both fit the text
    // exactly, so here the trip must return the same numbers.
    sheet.SetRegionPoint(RegionPointValues{-70.5, 18.25});
    EXPECT_EQ(sheet.m_RgnObjPoint.m_strLongitude.back(), 'W');
    EXPECT_EQ(sheet.m_RgnObjPoint.m_strLatitude.back(), 'N');
    RegionPointValues point;
    sheet.GetRegionPoint(point);
    EXPECT_DOUBLE_EQ(point.longitude, -70.5);
    EXPECT_DOUBLE_EQ(point.latitude, 18.25);

    RegionLineValues given;
    given.colour = RGB(0, 0, 255);
    given.lineStyle = 4;
    given.width = 3;
    sheet.SetRegionLine(given);
    RegionLineValues line;
    // Set beforehand, so that the false value at the end must have been written by GetRegionLine.
    line.applyToAll = TRUE;
    sheet.GetRegionLine(line);
    EXPECT_EQ(line.colour, RGB(0, 0, 255));
    EXPECT_EQ(line.lineStyle, 4);
    EXPECT_EQ(line.width, 3);
    EXPECT_FALSE(line.applyToAll);
}
