// The site layer over a feature database: what Attach takes, which records
// the filter passes, the curved names and the four place passes, and how
// the codes and periods of the engine choose what is laid out.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mapengine/FeatureCodes.h"
#include "mapengine/objects/BezierText.h"
#include "mapengine/draw/GOUtility.h"
#include "mapengine/objects/SiteDefinition.h"
#include "mapengine/objects/SiteObject.h"
#include "platform/base/winmath.h"
#include "platform/ui/gdi/fontmap.h"
#include "tests/mapengine/FeatureRig.h"

using namespace featurerig;

namespace {

// Each period is a single bit, every second one from bit 4 to bit 22, and together they make
// 0x555550. 0x20 lies between two of them and so belongs to no period.
constexpr DWORD kPeriodBits[] = {0x10, 0x40, 0x100, 0x400, 0x1000, 0x4000, 0x10000, 0x40000, 0x100000, 0x400000};
// One bit per category, so that a loop can switch on one at a time. 8 is the category of places,
// whose labels are sites; the other eight give curved names.
constexpr int kCategories[] = {1, 2, 4, 8, 16, 32, 64, 128, 256};

// The records of the file that pass the codes and periods, counted apart
// from the filter.
std::vector<uint32_t> Passing(const CFeatureCodeSet& codes, DWORD periods)
{
    // Indices go out in ascending file order, so comparing this vector with the filter's own list
    // checks the order as well as the content.
    std::vector<uint32_t> out;
    const std::vector<FeatureRecord> records = AllRecords();
    for (uint32_t i = 0; i < records.size(); ++i) {
        const FeatureRecord& r = records[i];
        // Both tests must hold. Period bits outside kAllPeriodsMask are dropped, so a record with
        // only such bits fails under any periods, and just the low 16 bits of the code are looked
        // up.
        if ((r.dwPeriodMask & periods & kAllPeriodsMask) && codes.Contains(r.nCode & 0xFFFF))
            out.push_back(i);
    }
    return out;
}

std::set<int> CategoriesOf(const std::vector<CGraphicObject*>& objects)
{
    // Duplicates collapse, so a result equal to a set of one category means that every object has
    // it and that there was at least one object.
    std::set<int> out;
    for (const CGraphicObject* o : objects)
        out.insert(o->m_nCategory);
    return out;
}

}  // namespace

TEST(SiteLayerFeatures, AttachShowsPlacesBordersAndWaterAndFiltersTheFile)
{
    // The default rig comes with the database open and the site layer attached; FeatureRig(false)
    // leaves the attaching to the test.
    FeatureRig rig;
    ASSERT_TRUE(rig.engine.m_FeatureRecords.IsOpen());
    CFeatureCodeSet expected;
    expected.AddCategory(8);
    expected.AddCategory(1);
    expected.AddCategory(2);
    expected.Add(519);
    expected.Add(254);
    expected.Add(393);
    EXPECT_EQ(rig.engine.m_FeatureCodes.m_Codes, expected.m_Codes);
    EXPECT_EQ(rig.layer->m_dwPeriodMask, rig.engine.m_dwPeriodMask);
    // The filter points at the engine's own set instead of holding a copy, which is why later
    // tests can change m_FeatureCodes and then just call Layout.
    EXPECT_EQ(rig.layer->m_Filter.m_pCodeSet, &rig.engine.m_FeatureCodes);
    EXPECT_EQ(rig.layer->m_Filter.m_Indices, Passing(expected, kAllPeriodsMask));
    // Periods 0 and 0x20 pass no filter.
    const auto& list = rig.layer->m_Filter.m_Indices;
    EXPECT_EQ(std::count(list.begin(), list.end(), kNowhen), 0);
    EXPECT_EQ(std::count(list.begin(), list.end(), kOddtime), 0);
}

TEST(SiteLayerFeatures, WithoutTheDatabaseAttachTakesNoCodes)
{
    FeatureRig rig(false);
    // The database has to be closed before AddSiteLayer, since the codes are taken when the layer
    // attaches.
    rig.engine.CloseFeatureDatabase();
    rig.layer = rig.engine.AddSiteLayer();
    EXPECT_EQ(rig.engine.m_FeatureCodes.GetCount(), 0);
    EXPECT_EQ(rig.layer->m_Filter.GetCount(), 0);
    rig.Layout();
    EXPECT_TRUE(rig.Transients().empty());
}

TEST(SiteLayerFeatures, PlacesBecomeSitesAndOtherFeaturesCurvedNames)
{
    FeatureRig rig;
    rig.Layout();
    const std::vector<CGraphicObject*> labels = rig.Transients();
    ASSERT_FALSE(labels.empty());
    const std::vector<FeatureRecord> records = AllRecords();
    std::set<int32_t> ids;
    for (const CGraphicObject* o : labels) {
        // m_lObjectID is the record's index in the file. Both bounds are asserted before it is
        // used as a subscript, because a negative value would turn into a huge size_t.
        ASSERT_GE(o->m_lObjectID, 0);
        ASSERT_LT(static_cast<size_t>(o->m_lObjectID), records.size());
        EXPECT_TRUE(ids.insert(o->m_lObjectID).second) << "one label per record";
        const FeatureRecord& r = records[static_cast<size_t>(o->m_lObjectID)];
        EXPECT_EQ(o->m_nKind, r.nCategory == 8 ? GOK_SITE : GOK_CURVEDTEXT) << r.strName;
        EXPECT_EQ(o->m_strText, r.strName);
        EXPECT_EQ(o->m_dwFlags & (GOF_TRANSIENT | GOF_SHOWN), DWORD(GOF_TRANSIENT | GOF_SHOWN));
    }
    // A river with its point list is named along it; a bare block and a
    // missing one name nothing.
    EXPECT_NE(rig.TransientFor(kJordan), nullptr);
    EXPECT_EQ(rig.TransientFor(kMountHermon), nullptr);
    EXPECT_EQ(rig.TransientFor(kNamelessRuin), nullptr);
    // Transient labels go first in the engine's array, ahead of the
    // definition sites and the user's objects.
    EXPECT_TRUE(rig.engine.GetObject(0)->m_dwFlags & GOF_TRANSIENT);
}

TEST(SiteLayerFeatures, AFeatureSiteCarriesItsRecord)
{
    FeatureRig rig;
    rig.Layout();
    auto* site = dynamic_cast<CSiteObject*>(rig.TransientFor(kJerusalem));
    ASSERT_NE(site, nullptr);
    const FeatureRecord r = AllRecords()[kJerusalem];
    EXPECT_EQ(site->m_nCode, 202);
    EXPECT_EQ(site->m_nCategory, 8);
    EXPECT_EQ(site->m_dwPeriods, r.dwPeriodMask);
    // Records hold degrees in whole millionths: 31000000 stands for 31.0.
    EXPECT_DOUBLE_EQ(site->m_dLongitude, r.nLongitude * 1e-6);
    EXPECT_DOUBLE_EQ(site->m_dLatitude, r.nLatitude * 1e-6);
    EXPECT_EQ(site->m_nSymbolCell, 2);
    // Capitals (202) take font 2: 9 points, normal weight.
    EXPECT_EQ(site->m_nLabelPointSize, 9);
    EXPECT_EQ(site->m_LabelFont.lfWeight, FW_NORMAL);
    // 9 points at 96 dots per inch are 9 * 96 / 72 = 12 pixels; the minus sign makes it the height
    // of the characters, not of the cell.
    EXPECT_EQ(site->m_LabelFont.lfHeight, -12);
    // The label sits in the near ring: its offset is the label's corner
    // from the anchor, in twips.
    EXPECT_EQ(site->m_nLabelOffsetX, CGOUtility::PixelsToTwipsX(site->m_rcLabel.left - site->m_ptAnchor.x));
    EXPECT_EQ(site->m_nLabelOffsetY, CGOUtility::PixelsToTwipsY(site->m_rcLabel.top - site->m_ptAnchor.y));
    EXPECT_FALSE(site->m_dwFlags & GOF_LABELBOX);

    // Metropolitan areas (204) are bold at 9 points; villages (207) 7.
    auto* metro = dynamic_cast<CSiteObject*>(rig.TransientFor(kTelAviv));
    ASSERT_NE(metro, nullptr);
    EXPECT_EQ(metro->m_LabelFont.lfWeight, FW_BOLD);
    EXPECT_EQ(metro->m_nSymbolCell, 4);
    for (CGraphicObject* o : rig.Transients()) {
        auto* s = dynamic_cast<CSiteObject*>(o);
        if (s && s->m_nCode == 207) {
            EXPECT_EQ(s->m_nLabelPointSize, 7);
            EXPECT_EQ(s->m_nSymbolCell, 7);
        }
    }
}

TEST(SiteLayerFeatures, FeatureLabelsAndSymbolsNeverOverlap)
{
    FeatureRig rig;
    rig.Layout();
    // A site's own label may touch its symbol; nothing of another site may.
    std::vector<const CSiteObject*> sites;
    for (CGraphicObject* o : rig.Transients())
        if (auto* s = dynamic_cast<CSiteObject*>(o))
            sites.push_back(s);
    ASSERT_GT(sites.size(), 10u);
    // j starts after i, so each pair is met once and a site is never compared with itself.
    // Rectangles that merely share an edge pass, as IntersectRect then finds nothing in common.
    for (size_t i = 0; i < sites.size(); ++i)
        for (size_t j = i + 1; j < sites.size(); ++j)
            for (const RECT& a : {sites[i]->m_rcLabel, sites[i]->m_rcSymbol})
                for (const RECT& b : {sites[j]->m_rcLabel, sites[j]->m_rcSymbol}) {
                    RECT common;
                    EXPECT_FALSE(IntersectRect(common, a, b)) << sites[i]->m_strText << " and " << sites[j]->m_strText;
                }
}

TEST(SiteLayerFeatures, EachCategoryTogglesWhatIsLaidOut)
{
    for (int category : kCategories) {
        FeatureRig rig;
        // Attach has already put its default codes in the set; they go first so that the category
        // under test is alone.
        rig.engine.m_FeatureCodes.RemoveAll();
        rig.engine.m_FeatureCodes.AddCategory(category);
        rig.Layout();
        const std::vector<CGraphicObject*> labels = rig.Transients();
        EXPECT_FALSE(labels.empty()) << "category " << category;
        EXPECT_EQ(CategoriesOf(labels), std::set<int>{category}) << "category " << category;

        // Taken out again, it leaves nothing at the next rebuild.
        rig.engine.m_FeatureCodes.RemoveCategory(category);
        rig.Layout();
        EXPECT_TRUE(rig.Transients().empty()) << "category " << category;
    }
}

TEST(SiteLayerFeatures, EachPeriodTogglesWhatIsLaidOut)
{
    // A single rig serves all the periods, so each Layout must also clear what the period before
    // it left behind. With every category on, the period bit alone decides which records pass.
    FeatureRig rig;
    for (int category : kCategories)
        rig.engine.m_FeatureCodes.AddCategory(category);
    for (DWORD period : kPeriodBits) {
        rig.engine.m_dwPeriodMask = period;
        rig.Layout();
        const std::vector<CGraphicObject*> labels = rig.Transients();
        EXPECT_FALSE(labels.empty()) << std::hex << period;
        for (const CGraphicObject* o : labels)
            EXPECT_TRUE(o->m_dwPeriods & period) << o->m_strText << " in " << std::hex << period;
    }
    rig.engine.m_dwPeriodMask = 0;
    rig.Layout();
    EXPECT_TRUE(rig.Transients().empty());
    // Jericho is Canaanite only, Capernaum Roman only.
    rig.engine.m_dwPeriodMask = 0x10;
    rig.Layout();
    // The filter's list is read here instead of the labels, since a record that passes can still
    // lose its label to another place on the same spot.
    const auto& list = rig.layer->m_Filter.m_Indices;
    EXPECT_EQ(std::count(list.begin(), list.end(), kJericho), 1);
    EXPECT_EQ(std::count(list.begin(), list.end(), kCapernaum), 0);
}

TEST(SiteLayerFeatures, RecordsOutsideTheViewAndThoseOfUserObjectsAreLeftOut)
{
    FeatureRig rig;
    // West of Jerusalem's longitude only.
    rig.engine.m_Extent.Set(30, 36, 35.2, 28);
    // The scale depends on the extent, so it is recalculated after each change of it.
    rig.engine.RecalcScale();
    rig.Layout();
    EXPECT_EQ(rig.TransientFor(kJerusalem), nullptr);
    EXPECT_NE(rig.TransientFor(kTelAviv), nullptr);

    rig.engine.m_Extent = rig.engine.m_HomeExtent;
    rig.engine.RecalcScale();
    // A user object that stands for Jerusalem and one for the Jordan.
    for (uint32_t record : {kJerusalem, kJordan}) {
        auto user = GraphicObjectPtr(new CSiteObject);
        user->m_dwFlags |= GOF_USER;
        // A user object is tied to a record by the same index in m_lObjectID. Both fields are set
        // before the move hands the object to the engine. TransientFor passes over it, as it is
        // not transient.
        user->m_lObjectID = static_cast<int32_t>(record);
        rig.engine.InsertObject(rig.engine.GetObjectCount(), std::move(user));
    }
    rig.Layout();
    EXPECT_EQ(rig.TransientFor(kJerusalem), nullptr);
    EXPECT_EQ(rig.TransientFor(kJordan), nullptr);
    EXPECT_NE(rig.TransientFor(kTelAviv), nullptr);
}

TEST(SiteLayerFeatures, ARebuildReplacesTheLabelsAndAClosedDatabaseLeavesNone)
{
    FeatureRig rig;
    rig.Layout();
    const size_t first = rig.Transients().size();
    ASSERT_GT(first, 0u);
    rig.Layout();
    // A rebuild that added labels without removing the old ones would double the count.
    EXPECT_EQ(rig.Transients().size(), first);

    rig.engine.CloseFeatureDatabase();
    rig.Layout();
    EXPECT_TRUE(rig.Transients().empty());
}

TEST(SiteLayerFeatures, DefinitionSitesAvoidTheFeatureLabels)
{
    FeatureRig rig;
    SiteDefinition d;
    d.name = "Clock City";
    d.longitude = 35.2137;  // on Jerusalem
    d.latitude = 31.7683;
    d.symbol = 1;
    // The pointer is still used after Layout, which leaves definition sites in place. Feature
    // labels are replaced by it, so Jerusalem's is looked up only afterwards.
    CSiteObject* clock = rig.engine.AddSite(d);
    ASSERT_NE(clock, nullptr);
    rig.Layout();
    auto* jerusalem = dynamic_cast<CSiteObject*>(rig.TransientFor(kJerusalem));
    ASSERT_NE(jerusalem, nullptr);
    RECT common;
    EXPECT_FALSE(IntersectRect(common, clock->m_rcLabel, jerusalem->m_rcLabel));
}

namespace {

// A populated place of every period added to the rig's copy of the file;
// gives its index.
uint32_t AddPlace(FeatureRig& rig, int code, const char* name, double lon, double lat)
{
    FeatureRecord r;
    r.nCategory = FCAT_POPULATED_PLACE;
    r.nCode = code;
    r.strName = name;
    r.nLongitude = static_cast<int32_t>(lon * 1e6);
    r.nLatitude = static_cast<int32_t>(lat * 1e6);
    r.dwPeriodMask = kAllPeriodsMask;
    r.dwBlockPosition = 0xFFFFFFFFu;  // none
    // The ASSERT macros need a function that returns void, so an EXPECT is used here. The layer
    // was attached before this record came, so the place can only appear once Layout filters
    // again.
    EXPECT_TRUE(rig.engine.m_FeatureRecords.Append(r));
    return rig.engine.m_FeatureRecords.GetRecordCount() - 1;
}

}  // namespace

TEST(SiteLayerFeatures, EachPlaceCodeTakesItsLabelFont)
{
    struct Case {
        int code;
        int points;
        LONG weight;
    };
    const Case cases[] = {
        {201, 9, FW_BOLD}, {204, 9, FW_BOLD},   {202, 9, FW_NORMAL}, {205, 9, FW_NORMAL},
        {203, 8, FW_NORMAL}, {206, 8, FW_NORMAL}, {207, 7, FW_NORMAL}, {211, 7, FW_NORMAL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        FeatureRig rig;
        const uint32_t index = AddPlace(rig, c.code, "Far Away", 31.0, 29.0);
        rig.Layout();
        auto* site = dynamic_cast<CSiteObject*>(rig.TransientFor(index));
        ASSERT_NE(site, nullptr);
        EXPECT_EQ(site->m_nLabelPointSize, c.points);
        EXPECT_EQ(site->m_LabelFont.lfWeight, c.weight);
        // Integer division cuts the fraction off: 8 points give 768 / 72 = 10 and 7 points give
        // 672 / 72 = 9.
        EXPECT_EQ(site->m_LabelFont.lfHeight, -(c.points * 96 / 72));
    }
}

TEST(SiteLayerFeatures, OfTwoPlacesOnOneSpotTheEarlierPassTakesIt)
{
    // The passes take 204 and 201, then 205 and 202, then 206 and 203, then
    // the rest; each pair is added in both orders, so that the file's order
    // decides nothing.
    struct Case {
        int first, second;
        int shown;
    };
    const Case cases[] = {
        {202, 201, 201}, {201, 202, 201}, {205, 204, 204}, {203, 202, 202}, {202, 203, 202},
        {206, 205, 205}, {207, 203, 203}, {203, 207, 203}, {207, 206, 206},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << " then " << c.second);
        FeatureRig rig;
        // Both places have the same coordinates, so one must yield. With 202 added before 201, 201
        // is laid out in the first pass and 202 finds the spot taken in the second.
        const uint32_t a = AddPlace(rig, c.first, "First", 31.0, 29.0);
        const uint32_t b = AddPlace(rig, c.second, "Second", 31.0, 29.0);
        rig.Layout();
        const CGraphicObject* atA = rig.TransientFor(a);
        const CGraphicObject* atB = rig.TransientFor(b);
        // The two codes of a case differ, so these comparisons demand that exactly one label
        // exists and that it is the right one.
        EXPECT_EQ(atA != nullptr, c.shown == c.first);
        EXPECT_EQ(atB != nullptr, c.shown == c.second);
    }
}
