// "P&roperties" of the graphic objects, seen from the engine: which tabs
// and values each kind hands its sheet, what it takes back after OK or
// Apply, that Cancel leaves its record byte for byte, and that without an
// installed sheet the command stays grey.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mapengine/MapUiFactory.h"
#include "mapengine/objects/MapEngineMenu.h"
#include "mapengine/layers/SiteLayer.h"
#include "mapengine/objects/BezierArrow.h"
#include "mapengine/objects/BezierText.h"
#include "mapengine/objects/InformationLink.h"
#include "mapengine/objects/ObjectMenu.h"
#include "mapengine/objects/ObjectPropertySheet.h"
#include "mapengine/objects/RegionObject.h"
#include "mapengine/objects/SiteObject.h"
#include "mapengine/objects/TextBlock.h"
#include "platform/ui/gdi/fontmap.h"
#include "platform/ui/messages.h"
#include "tests/mapengine/FakeMapUi.h"
#include "tests/mapengine/ObjectRecordRig.h"

namespace {

using Log = std::vector<std::string>;

// Holds what the Set operations give, as the pages do, and gives it back
// through the Get operations; the test's "user" edits the values while the
// sheet runs.
struct FakeSheet : IObjectPropertySheet {
    std::string caption;
    // Each override appends one short label here before it does anything else, so comparing this
    // log with an expected list checks both which operations an object used and their order.
    Log calls;
    // Plays the user while the sheet is open: DoModal hands it the sheet, it edits the value
    // fields in place, and the code it returns decides between OK and Cancel.
    std::function<int(FakeSheet&)> run;

    SizeControlValues size;
    BezierTextValues curved;
    FeatureCodeValues code;
    BezierArrowValues arrow;
    TextBlockValues block;
    RegionFillValues regionFill;
    RegionLineValues line;
    RegionPointValues vertex;
    BOOL firstIsDefault = FALSE;
    int32_t objectId = 0;
    // A highlight of zero means the test chose none, and GetLinks then leaves the caller's flags
    // alone. A nonzero value replaces the caller's highlight bits.
    DWORD flags = 0, highlight = 0, periods = 0;
    int links = 0;
    CSiteObject site;

    // The page operations only log. Which tabs an object asked for is therefore known from the
    // labels alone.
    void AddBezierTextPages() override { calls.push_back("text pages"); }
    void AddBezierArrowPages() override { calls.push_back("arrow pages"); }
    void AddTextBlockPages() override { calls.push_back("text block pages"); }
    void AddRegionPointPage() override { calls.push_back("point page"); }
    void AddRegionLinePage() override { calls.push_back("line page"); }
    void AddRegionPages() override { calls.push_back("region pages"); }
    void AddSitePages() override { calls.push_back("site pages"); }
    void SetSizeControl(const SizeControlValues& v) override
    {
        calls.push_back("set size");
        size = v;
    }
    void GetSizeControl(SizeControlValues& v) override
    {
        calls.push_back("get size");
        v = size;
    }
    void SetBezierText(const BezierTextValues& t, const FeatureCodeValues& c) override
    {
        calls.push_back("set text");
        curved = t, code = c;
    }
    void GetBezierText(BezierTextValues& t, FeatureCodeValues& c) override
    {
        calls.push_back("get text");
        t = curved, c = code;
    }
    void SetBezierArrow(const BezierArrowValues& v) override
    {
        calls.push_back("set arrow");
        arrow = v;
    }
    void GetBezierArrow(BezierArrowValues& v) override
    {
        calls.push_back("get arrow");
        v = arrow;
    }
    void SetTextBlock(const TextBlockValues& v) override
    {
        calls.push_back("set block");
        block = v;
    }
    void GetTextBlock(TextBlockValues& v) override
    {
        calls.push_back("get block");
        v = block;
    }
    void SetRegionFill(const RegionFillValues& v) override
    {
        calls.push_back("set fill");
        regionFill = v;
    }
    void GetRegionFill(RegionFillValues& v) override
    {
        calls.push_back("get fill");
        v = regionFill;
    }
    void SetRegionLine(const RegionLineValues& v) override
    {
        calls.push_back("set line");
        line = v;
    }
    void GetRegionLine(RegionLineValues& v) override
    {
        calls.push_back("get line");
        v = line;
    }
    void SetRegionPoint(const RegionPointValues& v) override
    {
        calls.push_back("set point");
        vertex = v;
    }
    void GetRegionPoint(RegionPointValues& v) override
    {
        calls.push_back("get point");
        v = vertex;
    }
    void SetLinks(const ObjectLinks& l, const LinkValues& v) override
    {
        calls.push_back("set links");
        // Only the number of links is kept, not the links themselves, because the list still
        // belongs to the caller.
        links = static_cast<int>(l.size()), firstIsDefault = v.firstIsDefault, objectId = v.objectId,
        flags = v.flags;
    }
    void GetLinks(ObjectLinks&, LinkValues& v) override
    {
        // The list argument is left exactly as it came in, so a test that ends in OK can expect
        // the object's links to survive unchanged.
        calls.push_back("get links");
        v.firstIsDefault = firstIsDefault, v.objectId = objectId;
        // The four highlight bits are cleared before the chosen one is set, so highlights replace
        // each other while other bits pass through. With GOF_DARKEN chosen, incoming flags of
        // GOF_GLOW | GOF_SHOWN become GOF_DARKEN | GOF_SHOWN.
        if (highlight)
            v.flags = (v.flags & ~static_cast<DWORD>(GOF_GLOW | GOF_JUMP | GOF_DARKEN | GOF_SHOW)) | highlight;
    }
    void SetTimePeriods(DWORD m) override
    {
        calls.push_back("set periods");
        periods = m;
    }
    void GetTimePeriods(DWORD* m) override
    {
        // The caller's value is overwritten unconditionally, so the pointer must be valid, and a
        // mask the test did not edit goes back as SetTimePeriods delivered it.
        calls.push_back("get periods");
        *m = periods;
    }
    void SetSite(const CSiteObject& s) override
    {
        calls.push_back("set site");
        site.CopyFrom(s);
        site.m_strText = s.m_strText;
    }
    void GetSite(CSiteObject& s) override
    {
        calls.push_back("get site");
        s.CopyFrom(site);
    }
    int DoModal() override
    {
        // Logged before the callback runs, so reads made while the sheet is open, as by an Apply,
        // land after "run" in the log.
        calls.push_back("run");
        // With no callback set, the sheet behaves as if the user pressed OK without editing
        // anything.
        return run ? run(*this) : IDOK;
    }
};

// Installs a factory of fake sheets for the test's lifetime; the sheets it
// made stay readable after their objects dropped them.
struct SheetMaker {
    std::vector<FakeSheet*> made;
    // Copied into each sheet when the sheet is made. A test may assign a new callback between two
    // ShowProperties calls, but changing it does not affect a sheet that already exists.
    std::function<int(FakeSheet&)> run;
    CMapView* owner = nullptr;
    // Starts at a page number no test expects, so reading 0 later proves that the factory was
    // called and was given page 0.
    UINT firstPage = 99;

    FakeMapUi ui;
    SheetMaker()
    {
        // The lambda captures this, so the SheetMaker has to stay at the same address for as long
        // as the factory can be called. The tests keep it as a local that is neither copied nor
        // moved.
        ui.objectSheet = [this](const std::string& caption, CMapView* o, UINT page) {
            // KeptSheet is defined further down in the class. That is allowed here because member
            // function bodies are compiled as if the whole class had already been seen.
            auto sheet = std::make_unique<KeptSheet>(this);
            sheet->caption = caption;
            sheet->run = run;
            owner = o;
            firstPage = page;
            // The object receives and owns the sheet through the interface type. Deleting it there
            // still reaches ~KeptSheet, since the destructor is virtual, and that is what fills
            // the kept logs.
            return std::unique_ptr<IObjectPropertySheet>(std::move(sheet));
        };
    }

    // A copy of each sheet's final state survives the sheet.
    struct KeptSheet : FakeSheet {
        // Not owned. The destructor writes through this pointer, so the maker must outlive each
        // sheet it hands out.
        SheetMaker* maker;
        explicit KeptSheet(SheetMaker* m) : maker(m) {}
        // Runs when the object drops its sheet, while the FakeSheet members are still alive to be
        // copied. The log and the caption are pushed together, so the same index in both vectors
        // means the same sheet.
        ~KeptSheet() override { maker->kept.push_back(calls); maker->captions.push_back(caption); }
    };
    // Filled in the order the sheets are destroyed, not created. The tests open one sheet at a
    // time, so the two orders agree, and an entry appears only once ShowProperties has let go of
    // its sheet.
    std::vector<Log> kept;
    std::vector<std::string> captions;
};

// Builds a font of normal weight. A negative height asks GDI for that character height, where a
// positive one would mean the cell height.
LOGFONTA Face(const char* face, int height)
{
    LOGFONTA lf;
    lf.lfHeight = height;
    lf.lfWeight = FW_NORMAL;
    plat::SetFaceName(lf, face);
    return lf;
}

// Makes a curved text with distinctive values in the fields the sheet can edit, so a value that is
// lost or swapped shows up. The caller owns it and the engine does not list it, but it points at
// the rig's engine, so the rig must outlive it.
std::unique_ptr<CBezierText> Text(SiteRig& rig)
{
    auto t = std::make_unique<CBezierText>();
    t->m_pMapEngine = &rig.engine;
    t->m_strText = "Nile";
    t->m_crText = RGB(0, 0, 255);
    t->m_LogFont = Face("Arial", -14);
    t->m_nCategory = 2;
    t->m_nCode = 393;
    t->m_dwPeriods = 0x50;
    t->m_nPointSize = 12;
    t->m_nMinSize = 6;
    t->m_nMaxSize = 30;
    // Transient and Auto Hide are set on purpose: the OK test expects both to be gone afterwards,
    // which would prove nothing if they had never been there.
    t->m_dwFlags |= GOF_COMPLETE | GOF_TRANSIENT | GOF_AUTOHIDE;
    const double lon[4] = {10, 20, 30, 40};
    for (int i = 0; i < 4; ++i) {
        // Index 0 holds the longitude and index 1 the latitude. The four points run from 10 to 40
        // degrees along latitude 5.
        t->m_GeoPoints[i][0] = lon[i];
        t->m_GeoPoints[i][1] = 5;
    }
    t->m_nPoints = 4;
    auto link = std::make_unique<CInformationLink>();
    link->SetData("http://example.org/nile", LINK_WEBPAGE);
    // The text takes ownership of the link here, so the link has to be filled in before this call.
    t->AddLink(std::move(link));
    return t;
}

// A region of the engine placed by a click at (180, 90): the 100 x 40
// rectangle around it, drawn once.
CRegionObject* PlacedRegion(SiteRig& rig)
{
    rig.surface.fill(0xFFFFFFFFu);
    auto owned = GraphicObjectPtr(new CRegionObject);
    // Ownership moves to the engine, and the returned raw pointer stays usable only while the
    // engine keeps the object. The cast holds because the object was created as a CRegionObject
    // just above.
    auto* region = static_cast<CRegionObject*>(rig.engine.InsertObject(0, std::move(owned)));
    region->m_pMapEngine = &rig.engine;
    region->BeginCreate(FALSE);
    // Creation must have begun before this click, which supplies the centre. The 100 x 40
    // rectangle then spans x 130 to 230 and y 70 to 110, and the tests aim their right clicks by
    // these numbers.
    region->OnLButtonDown(&rig.dc, MK_LBUTTON, 180, 90);
    region->Draw(&rig.dc, nullptr);
    return region;
}

}  // namespace

TEST(ObjectProperties, WithoutARegisteredSheetPropertiesIsGreyAndOpensNothing)
{
    SiteRig rig;
    // The test starts from having no factory. One left installed by an earlier test would make the
    // greyed state below fail for the wrong reason, so it stops here instead.
    ASSERT_EQ(MapUiFactoryFor(MapUiPart::ObjectSheet), nullptr);
    EXPECT_FALSE(rig.engine.GetCommandState(ID_OBJECT_PROPERTIES).enabled);
    std::unique_ptr<CBezierText> t = Text(rig);
    // Comparing stored bytes covers the whole record at once, without naming its fields.
    const std::vector<uint8_t> before = StoreObject(*t);
    t->ShowProperties();
    EXPECT_EQ(StoreObject(*t), before);

    // Installing the factory halfway through shows that the same engine works out the command
    // state at each query and does not remember the earlier grey one.
    SheetMaker maker;
    EXPECT_TRUE(rig.engine.GetCommandState(ID_OBJECT_PROPERTIES).enabled);
    const CMapMenu design = rig.engine.PrepareMenu(MENU_GOBJECTDESIGN);
    EXPECT_EQ(design.FindItem(ID_OBJECT_PROPERTIES)->flags & MF_GRAYED, 0u);
}

TEST(ObjectProperties, EachKindAsksForItsTabsAndValuesInOrder)
{
    SiteRig rig;
    SheetMaker maker;
    // Cancelling ends each log at "run", so the lists below hold only what is set up before the
    // sheet opens and also show that nothing is read back.
    maker.run = [](FakeSheet&) { return IDCANCEL; };
    std::unique_ptr<CBezierText> text = Text(rig);
    text->ShowProperties();
    auto arrow = std::make_unique<CBezierArrow>();
    arrow->m_pMapEngine = &rig.engine;
    arrow->ShowProperties();
    auto block = std::make_unique<CTextBlock>();
    block->m_pMapEngine = &rig.engine;
    block->ShowProperties();
    auto site = std::make_unique<CSiteObject>();
    site->m_pMapEngine = &rig.engine;
    site->ShowProperties();

    // The entries follow the order of the ShowProperties calls above. Of these four kinds only the
    // curved text sets time periods, and the site sends one copy of itself instead of separate
    // size and style values.
    const std::vector<Log> expected = {
        {"text pages", "set size", "set text", "set links", "set periods", "run"},
        {"arrow pages", "set size", "set arrow", "set links", "run"},
        {"text block pages", "set size", "set block", "set links", "run"},
        {"site pages", "set site", "set links", "run"},
    };
    EXPECT_EQ(maker.kept, expected);
    EXPECT_EQ(maker.captions,
              (std::vector<std::string>{"Bezier Text", "Bezier Arrow", "Text Block Properties", "Site Object"}));
    // The maker overwrites the page and the owner with each new sheet, so these two checks speak
    // for the last one, the site's.
    EXPECT_EQ(maker.firstPage, 0u);
    EXPECT_EQ(maker.owner, &rig.engine);
}

TEST(ObjectProperties, CancelLeavesEveryKindsRecordByteForByte)
{
    SiteRig rig;
    SheetMaker maker;
    // The user changes everything, then cancels.
    maker.run = [](FakeSheet& s) {
        // One callback serves all five kinds. It edits the fields of several pages at once, and
        // each kind would read back only those that belong to it.
        s.curved.text = s.block.displayText = "changed";
        s.curved.colour = s.block.text = s.line.colour = RGB(1, 2, 3);
        s.size.pointSize = 99;
        s.size.automatic = !s.size.automatic;
        s.highlight = GOF_DARKEN;
        s.site.m_dLongitude = 77;
        s.regionFill.fill = s.block.fill = RGB(9, 9, 9);
        return IDCANCEL;
    };
    std::vector<std::unique_ptr<CGraphicObject>> objects;
    objects.push_back(Text(rig));
    objects.push_back(std::make_unique<CBezierArrow>());
    objects.push_back(std::make_unique<CTextBlock>());
    objects.push_back(std::make_unique<CSiteObject>());
    objects.push_back(std::make_unique<CRegionObject>());
    for (auto& o : objects) {
        o->m_pMapEngine = &rig.engine;
        const std::vector<uint8_t> before = StoreObject(*o);
        // The flags are compared on their own as well, so a changed bit is noticed whether or not
        // the stored record carries it.
        const DWORD flags = o->m_dwFlags;
        o->ShowProperties();
        EXPECT_EQ(StoreObject(*o), before) << o->GetRuntimeClass()->m_lpszClassName;
        EXPECT_EQ(o->m_dwFlags, flags);
    }
    // Guards against an empty success: an object that opened no sheet would also keep its record
    // unchanged.
    EXPECT_EQ(maker.kept.size(), objects.size());
}

TEST(ObjectProperties, CurvedTextTakesTheSheetsValuesAfterOk)
{
    SiteRig rig;
    SheetMaker maker;
    std::unique_ptr<CBezierText> t = Text(rig);
    // Remembers the sheet pointer the object holds while the sheet runs. By the time it is checked
    // the sheet has been destroyed, so it may only be compared with null, not followed.
    IObjectPropertySheet* during = nullptr;
    CBezierText* object = t.get();
    maker.run = [&](FakeSheet& s) {
        during = object->m_pPropertySheet;
        s.curved.text = "Blue Nile";
        s.curved.colour = RGB(200, 0, 0);
        s.curved.font = Face("Courier New", -20);
        s.code.category = 8;
        s.code.code = 519;
        s.size.pointSize = 16;
        s.size.minSize = 8;
        s.size.maxSize = 40;
        s.size.automatic = TRUE;
        s.size.autoHide = FALSE;
        s.periods = 0x100;
        s.highlight = GOF_JUMP;
        s.objectId = 4242;
        return IDOK;
    };
    t->ShowProperties();
    EXPECT_NE(during, nullptr);
    EXPECT_EQ(t->m_pPropertySheet, nullptr);
    EXPECT_EQ(t->m_strText, "Blue Nile");
    EXPECT_EQ(t->m_crText, RGB(200, 0, 0));
    EXPECT_EQ(plat::FaceName(t->m_LogFont), "Courier New");
    EXPECT_EQ(t->m_LogFont.lfHeight, -20);
    EXPECT_EQ(t->m_nCategory, 8);
    EXPECT_EQ(t->m_nCode, 519);
    EXPECT_EQ(t->m_nPointSize, 16);
    EXPECT_EQ(t->m_nMinSize, 8);
    EXPECT_EQ(t->m_nMaxSize, 40);
    EXPECT_EQ(t->m_dwPeriods, 0x100u);
    EXPECT_EQ(t->m_lObjectID, 4242);
    // Automatic now set and Auto Hide cleared; the text is the user's, no
    // longer a label of one layout; the jump replaces no other highlight.
    EXPECT_EQ(t->m_dwFlags & (GOF_AUTOSIZE | GOF_AUTOHIDE | GOF_TRANSIENT | GOF_USER | GOF_JUMP),
              static_cast<DWORD>(GOF_AUTOSIZE | GOF_USER | GOF_JUMP));
    // The fake returns the link list untouched, so the one link added by Text has to be there
    // still, neither dropped nor doubled.
    EXPECT_EQ(t->GetLinkCount(), 1);
    // The values are read back in the same order in which they were set, and only after the sheet
    // has returned OK.
    EXPECT_EQ(maker.kept[0], (Log{"text pages", "set size", "set text", "set links", "set periods", "run",
                                  "get size", "get text", "get links", "get periods"}));
}

TEST(ObjectProperties, ArrowAndTextBlockTakeTheirValuesAndTheArrowBorderStaysDrawable)
{
    SiteRig rig;
    SheetMaker maker;
    auto arrow = std::make_unique<CBezierArrow>();
    arrow->m_pMapEngine = &rig.engine;
    // Set before the sheet opens so that the callback can see Automatic arrive as true and then
    // switch it off, which tests the flag in both directions.
    arrow->m_dwFlags |= GOF_AUTOSIZE;
    maker.run = [](FakeSheet& s) {
        EXPECT_TRUE(s.size.automatic);
        // Expectations inside the callback run while the sheet is open, so they check what the
        // object sent: a new arrow starts white with a growth factor of 1.
        EXPECT_EQ(s.arrow.start, 0xFFFFFFu);
        EXPECT_EQ(s.arrow.growFactor, 1);
        s.arrow.start = RGB(10, 20, 30);
        s.arrow.stop = RGB(40, 50, 60);
        s.arrow.border = RGB(70, 80, 90);
        s.arrow.borderWidth = 100000;
        s.arrow.startTransparent = TRUE;
        s.arrow.grows = TRUE;
        s.arrow.growFactor = 7;
        s.size.automatic = FALSE;
        return IDOK;
    };
    arrow->ShowProperties();
    EXPECT_EQ(arrow->m_crStart, RGB(10, 20, 30));
    EXPECT_EQ(arrow->m_crStop, RGB(40, 50, 60));
    EXPECT_EQ(arrow->m_crBorder, RGB(70, 80, 90));
    // The 100000 entered on the sheet comes back limited to kMaxArrowBorder, while the growth
    // factor of 7 is taken as it is.
    EXPECT_EQ(arrow->m_nBorderWidth, kMaxArrowBorder);
    EXPECT_TRUE(arrow->m_bStartTransparent);
    EXPECT_FALSE(arrow->m_bStopTransparent);
    EXPECT_TRUE(arrow->m_bGrows);
    EXPECT_EQ(arrow->m_nGrowFactor, 7);
    EXPECT_FALSE(arrow->m_dwFlags & GOF_AUTOSIZE);

    auto block = std::make_unique<CTextBlock>();
    block->m_pMapEngine = &rig.engine;
    // Automatic is cleared first so that the sheet really switches it on. The box and anchor below
    // are then given as window positions, which GetGeometry must reproduce after the switch.
    block->m_dwFlags &= ~static_cast<DWORD>(GOF_AUTOSIZE);
    block->m_rcBox = RECT{50, 80, 150, 120};
    block->m_ptAnchor = POINT{200, 100};
    maker.run = [](FakeSheet& s) {
        EXPECT_EQ(s.block.displayText, "This is text in the box");
        s.block.border = RGB(1, 1, 1);
        s.block.fill = RGB(2, 2, 2);
        s.block.text = RGB(3, 3, 3);
        s.block.anchor = FALSE;
        s.block.hasBorder = FALSE;
        s.block.centerVertically = TRUE;
        s.block.transparent = TRUE;
        s.block.displayText = "Harbour";
        s.block.font = Face("Arial", -30);
        s.block.alignment = -1;
        s.size.automatic = TRUE;
        return IDOK;
    };
    block->ShowProperties();
    EXPECT_EQ(block->m_crBorder, RGB(1, 1, 1));
    EXPECT_EQ(block->m_crFill, RGB(2, 2, 2));
    EXPECT_EQ(block->m_crText, RGB(3, 3, 3));
    EXPECT_FALSE(block->m_bAnchor);
    EXPECT_FALSE(block->m_bBorder);
    EXPECT_TRUE(block->m_bCenterVertically);
    EXPECT_TRUE(block->m_bTransparent);
    EXPECT_EQ(block->m_strDisplayText, "Harbour");
    EXPECT_EQ(block->m_LogFont.lfHeight, -30);
    EXPECT_EQ(block->m_nAlignment, -1);
    // Switched to Automatic, the block stays where it was on the window.
    ASSERT_TRUE(block->m_dwFlags & GOF_AUTOSIZE);
    RECT box;
    POINT anchor;
    block->GetGeometry(&box, &anchor);
    EXPECT_TRUE(EqualRect(box, RECT{50, 80, 150, 120}));
    EXPECT_EQ(anchor.x, 200);
    EXPECT_EQ(anchor.y, 100);
}

TEST(ObjectProperties, ApplyTakesTheOpenSheetsValuesAndCancelThenKeepsThem)
{
    SiteRig rig;
    SheetMaker maker;
    std::unique_ptr<CBezierText> t = Text(rig);
    CBezierText* object = t.get();
    // Apply with no sheet open does nothing.
    const std::vector<uint8_t> before = StoreObject(*t);
    // No sheet is open yet, so there is nothing to read from and the record must stay the same.
    t->ApplyProperties();
    EXPECT_EQ(StoreObject(*t), before);
    maker.run = [&](FakeSheet& s) {
        s.curved.text = "Applied";
        // Called from inside the running sheet, as an Apply button would do. The object reads the
        // sheet's values at this moment, so "Applied" is taken and the edit made after it is lost
        // with the Cancel.
        object->ApplyProperties();
        s.curved.text = "Not taken";
        return IDCANCEL;
    };
    t->ShowProperties();
    EXPECT_EQ(t->m_strText, "Applied");
}

TEST(ObjectProperties, ASiteTakesTheEditedCopyThenTheHighlightOfTheLinksPage)
{
    SiteRig rig;
    SheetMaker maker;
    CSiteObject site;
    site.m_pMapEngine = &rig.engine;
    site.m_strText = "Oslo";
    site.m_dLongitude = 10.75;
    site.m_dLatitude = 59.91;
    // Chosen so that each bit has a different fate: the transient mark gives way to the user's,
    // the glow is replaced by the darkening, and the shown bit stays.
    site.m_dwFlags = GOF_TRANSIENT | GOF_GLOW | GOF_SHOWN;
    site.m_nCategory = 8;
    site.m_lObjectID = 17;
    maker.run = [](FakeSheet& s) {
        EXPECT_EQ(s.site.m_strText, "Oslo");
        s.site.m_strText = "Christiania";
        s.site.m_crLabel = RGB(255, 255, 0);
        s.site.m_dLatitude = 60.5;
        s.highlight = GOF_DARKEN;
        // The ID and the highlight are edited on the links page, apart from the site copy. They
        // are read after the copy, so 18 replaces the 17 the site began with.
        s.objectId = 18;
        return IDOK;
    };
    site.ShowProperties();
    EXPECT_EQ(site.m_strText, "Christiania");
    EXPECT_EQ(site.m_crLabel, RGB(255, 255, 0));
    EXPECT_DOUBLE_EQ(site.m_dLatitude, 60.5);
    // The longitude was not edited, so this shows that the returned copy carries the untouched
    // values along with the changed ones.
    EXPECT_DOUBLE_EQ(site.m_dLongitude, 10.75);
    EXPECT_EQ(site.m_nCategory, 8);
    EXPECT_EQ(site.m_lObjectID, 18);
    EXPECT_EQ(site.m_dwFlags & (GOF_TRANSIENT | GOF_USER | GOF_GLOW | GOF_DARKEN | GOF_SHOWN),
              static_cast<DWORD>(GOF_USER | GOF_DARKEN | GOF_SHOWN));
    EXPECT_EQ(maker.kept[0], (Log{"site pages", "set site", "set links", "run", "get site", "get links"}));
}

TEST(ObjectProperties, ARegionLeadsWithThePointOrLineOfTheLastRightClick)
{
    SiteRig rig;
    SheetMaker maker;
    CRegionObject* region = PlacedRegion(rig);
    CRegion* outline = region->GetRegion(0);
    ASSERT_NE(outline, nullptr);
    const RegionVertex first = outline->Vertices()[0];
    POINT corner;
    // Turns the first vertex into window pixels, so that the simulated right click falls exactly
    // on that corner.
    rig.engine.GeoToClient(first.longitude, first.latitude, &corner);

    struct Case {
        POINT click;
        Log pages;
    };
    // The first click hits a vertex, so the point page comes ahead of the region pages. The second
    // is the centre of the rectangle, 20 pixels from the nearest edge, and brings neither a point
    // nor a line page.
    const std::vector<Case> cases = {
        {corner, {"point page", "set point", "region pages"}},
        {POINT{180, 90}, {"region pages"}},
    };
    maker.run = [](FakeSheet&) { return IDCANCEL; };
    for (const Case& c : cases) {
        rig.engine.m_ptLastRButtonUp = c.click;
        region->ShowProperties();
        Log pages;
        // Keeps the page requests and the point or line values and skips the rest, such as links
        // and periods, so the comparison depends only on what the click decides.
        for (const std::string& call : maker.kept.back())
            if (call.find("page") != std::string::npos || call == "set point" || call == "set line")
                pages.push_back(call);
        EXPECT_EQ(pages, c.pages) << c.click.x << "," << c.click.y;
    }

    // A vertex's new position and the fill come back after OK.
    rig.engine.m_ptLastRButtonUp = corner;
    maker.run = [](FakeSheet& s) {
        s.vertex.longitude = 140.25;
        s.vertex.latitude = 21.5;
        s.regionFill.fill = RGB(255, 0, 0);
        s.regionFill.transparent = TRUE;
        s.periods = 0x4;
        return IDOK;
    };
    region->ShowProperties();
    // The right click was on vertex 0, so the position entered on the sheet must arrive in that
    // vertex.
    EXPECT_DOUBLE_EQ(region->GetRegion(0)->Vertices()[0].longitude, 140.25);
    EXPECT_DOUBLE_EQ(region->GetRegion(0)->Vertices()[0].latitude, 21.5);
    EXPECT_EQ(region->m_crFill, RGB(255, 0, 0));
    EXPECT_TRUE(region->m_bTransparent);
    EXPECT_EQ(region->m_dwPeriods, 0x4u);
    // The tint follows the new fill.
    EXPECT_EQ(region->m_TintGreen[255], 0);
    EXPECT_EQ(region->m_TintRed[255], 255);
}

TEST(ObjectProperties, ALineChangeReachesEverySegmentOnlyWhenAskedTo)
{
    SiteRig rig;
    SheetMaker maker;
    CRegionObject* region = PlacedRegion(rig);
    // The bottom edge of the 100 x 40 rectangle around (180, 90).
    rig.engine.m_ptLastRButtonUp = POINT{180, 110};
    // Both rounds use the same region, but the second picks blue instead of green, so vertices
    // changed in the first round cannot be counted again by mistake.
    for (BOOL all : {FALSE, TRUE}) {
        maker.run = [all](FakeSheet& s) {
            s.line.colour = all ? RGB(0, 0, 255) : RGB(0, 255, 0);
            s.line.lineStyle = 3;
            s.line.width = 4;
            s.line.applyToAll = all;
            return IDOK;
        };
        region->ShowProperties();
        ASSERT_EQ(maker.kept.back().front(), "line page");
        int changed = 0;
        // Line style is stored per vertex, so counting vertices counts segments. Each comparison
        // adds 0 or 1, and a vertex counts only if colour, style and width all arrived.
        for (const RegionVertex& v : region->GetRegion(0)->Vertices())
            changed += v.colour == (all ? RGB(0, 0, 255) : RGB(0, 255, 0)) && v.lineStyle == 3 && v.width == 4;
        EXPECT_EQ(changed, all ? region->GetRegion(0)->GetVertexCount() : 1);
    }
}

TEST(ObjectProperties, PropertiesInTheSitePopupOpensTheSitesSheet)
{
    SiteRig rig;
    SheetMaker maker;
    maker.run = [](FakeSheet& s) {
        s.site.m_strText = "Renamed";
        return IDOK;
    };
    auto owned = GraphicObjectPtr(new CSiteObject);
    auto* site = static_cast<CSiteObject*>(rig.engine.InsertObject(0, std::move(owned)));
    site->m_pMapEngine = &rig.engine;
    site->m_strText = "Lima";
    site->m_dwFlags |= GOF_SHOWN | GOF_TRANSIENT;
    CSiteMapLayer layer;
    layer.m_pMapEngine = &rig.engine;
    site->Draw(&rig.dc, nullptr);
    // The anchor is read after the drawing, and the hit test below confirms that it lies on the
    // site before the clicks depend on it.
    const POINT a = site->m_ptAnchor;
    ASSERT_TRUE(layer.HitTest(a.x, a.y));

    std::vector<CObjectMenu> shown;
    // The hook is shared by all menus, so the previous one is kept and put back straight after the
    // clicks. That happens before any assertion that could leave the test early, because the
    // replacement refers to a local vector.
    CObjectMenu::Tracker saved = CObjectMenu::TrackerHook();
    CObjectMenu::TrackerHook() = [&](const CObjectMenu& menu, POINT, CWnd*) {
        shown.push_back(menu);
        // Zero means that no command was chosen, so the popup closes without opening a sheet by
        // itself.
        return 0u;
    };
    rig.engine.m_bDesignMode = TRUE;
    // The button press and its release at the same point belong together: the pair selects the
    // site and brings up the popup.
    layer.OnRButtonDown(&rig.dc, MK_RBUTTON, a.x, a.y);
    layer.OnRButtonUp(&rig.dc, 0, a.x, a.y);
    CObjectMenu::TrackerHook() = saved;
    // Stops the test if no menu was shown, since the lines below index the first one.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].FindItem(ID_OBJECT_PROPERTIES)->flags & MF_GRAYED, 0u);
    EXPECT_EQ(shown[0].FindItem(ID_OBJECT_PROPERTIES)->text, "P&roperties");
    // Acts on the site the right click selected, without being handed it.
    layer.ShowSelectedProperties();
    EXPECT_EQ(site->m_strText, "Renamed");
    // Exactly one caption also proves that the popup did not open a second sheet of its own.
    EXPECT_EQ(maker.captions, std::vector<std::string>{"Site Object"});
}
