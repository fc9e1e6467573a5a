// Sites from their definition texts, and the engine's document form.
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mapengine/layers/SiteLayer.h"
#include "mapengine/objects/InformationLink.h"
#include "mapengine/objects/SiteDefinition.h"
#include "mapengine/objects/SiteObject.h"
#include "tests/mapengine/SiteRig.h"
#include "tests/support/ArchiveBytes.h"
#include "timecore/GeoUtil.h"

namespace {

// Returns what FormatDegrees writes into its out parameter, so a case can build its text from a
// number and then expect the same number back from the parser.
std::string Deg(double v, int flags)
{
    std::string s;
    FormatDegrees(v, s, flags);
    return s;
}

}  // namespace

// Shows how a text is split: longitude and latitude come from the front, link kind, caption, data
// and symbol from the back, and the name is what remains between them. In the Washington case the
// last four fields are 0, Default, 7 and 1, so the comma inside "Washington, D.C." stays in the
// name.
TEST(SiteDefinition, FieldsFromBothEnds)
{
    struct Case {
        const char* what;
        std::string text;
        bool ok;
        double lon, lat;
        std::string name;
        int kind;
        std::string caption, data;
        int symbol;
    };
    const std::string lon = Deg(-77.0, 0x47);
    const std::string lat = Deg(38.5, 0x27);
    // The last row has 250 letters, 14 characters of trailing fields and two commas, which make
    // 266 before the degree texts are counted, so it is past the limit of 259. In "a,,b" the comma
    // run parts only two fields; neither is a number, so both coordinates are 0 and the name is
    // empty.
    const std::vector<Case> cases = {
        {"clock format", FormatClockSiteDefinition(0.0, 51.5, "London", 264), true, 0.0, 51.5, "London", 0,
         "Default", "264", 1},
        {"a name with commas", lon + "," + lat + ",Washington, D.C.,0,Default,7,1", true, -77.0, 38.5,
         "Washington, D.C.", 0, "Default", "7", 1},
        {"a name with a run of commas", lon + "," + lat + ",A,,B,5,More Information,12,3", true, -77.0, 38.5,
         "A,,B", 5, "More Information", "12", 3},
        {"missing fields count as 0 or empty", lon + "," + lat + ",Name", true, -77.0, 38.5, "Name", 0, "", "", 0},
        {"a run of commas separates once", "a,,b", true, 0.0, 0.0, "", 0, "", "", 0},
        {"nothing at all", "", true, 0.0, 0.0, "", 0, "", "", 0},
        {"over its length", lon + "," + lat + "," + std::string(250, 'n') + ",0,Default,1,1", false, 0, 0, "", 0,
         "", "", 0},
    };
    for (const Case& c : cases) {
        SiteDefinition d;
        // A wrong result ends the test here, because the checks below would otherwise read fields
        // that no successful parse had filled.
        ASSERT_EQ(ParseSiteDefinition(c.text, &d), c.ok) << c.what;
        if (!c.ok)
            continue;
        // The coordinates have been through text, so they are compared within a tolerance and not
        // for exact equality.
        EXPECT_NEAR(d.longitude, c.lon, 1e-9) << c.what;
        EXPECT_NEAR(d.latitude, c.lat, 1e-9) << c.what;
        EXPECT_EQ(d.name, c.name) << c.what;
        EXPECT_EQ(d.linkKind, c.kind) << c.what;
        EXPECT_EQ(d.linkCaption, c.caption) << c.what;
        EXPECT_EQ(d.linkData, c.data) << c.what;
        EXPECT_EQ(d.symbol, c.symbol) << c.what;
    }
    // The limit counts 1252 characters: 259 fit, whatever their UTF-8 size.
    const std::string degrees(259, '\xB0');
    // The same 259 degree signs are one byte each in 1252 but two in UTF-8, so this string grows
    // to 518 bytes.
    std::string utf8;
    for (char ch : degrees) {
        (void)ch;
        utf8 += "\xC2\xB0";
    }
    SiteDefinition d;
    // 518 bytes pass because they are 259 characters; one more letter makes 260 and is refused.
    // The text has no commas, and it still parses since missing fields are allowed.
    EXPECT_TRUE(ParseSiteDefinition(utf8, &d));
    EXPECT_FALSE(ParseSiteDefinition(utf8 + "x", &d));
}

// Follows one text through to the finished object: its place in the engine, its fields, the
// defaults it receives and its removal. The pointer returned is the engine's own object, not a
// copy.
TEST(SiteDefinition, EngineMakesADefinitionSite)
{
    SiteRig rig;
    CSiteObject* s = rig.engine.AddSiteFromDefinition(FormatClockSiteDefinition(0.0, 51.5, "London", 264));
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(rig.engine.GetObjectCount(), 1);
    EXPECT_EQ(rig.engine.GetObject(0), s);
    EXPECT_EQ(s->m_pMapEngine, &rig.engine);
    EXPECT_DOUBLE_EQ(s->m_dLongitude, 0.0);
    EXPECT_DOUBLE_EQ(s->m_dLatitude, 51.5);
    EXPECT_EQ(s->m_strText, "London");
    // The text carries the data 264, but its link kind is 0, and that kind makes no link.
    EXPECT_EQ(s->GetLinkCount(), 0);
    EXPECT_EQ(s->m_nSymbolCell, 1);
    EXPECT_EQ(s->m_nCode, 205);
    EXPECT_EQ(s->m_dwPeriods, 0x555550u);
    EXPECT_EQ(s->m_nLabelPointSize, 9);
    // 9 points at 96 dots an inch are 9 * 96 / 72 = 12 pixels; GDI takes a negative height as the
    // character height without the internal leading.
    EXPECT_EQ(s->m_LabelFont.lfHeight, -12);
    const DWORD want = GOF_COMPLETE | GOF_DEFINITION | GOF_SHOWN;
    // The mask also holds GOF_TRANSIENT and GOF_USER, which are not in the wanted value, so the
    // equality proves that these two are clear as well as that the other three are set.
    EXPECT_EQ(s->m_dwFlags & (want | GOF_TRANSIENT | GOF_USER), want);

    // 300 characters are over the limit: the call returns null and the object count must stay at
    // 1.
    EXPECT_EQ(rig.engine.AddSiteFromDefinition(std::string(300, 'x')), nullptr);
    EXPECT_EQ(rig.engine.GetObjectCount(), 1);
    EXPECT_TRUE(rig.engine.RemoveObject(s));
    EXPECT_FALSE(rig.engine.RemoveObject(s));
    EXPECT_EQ(rig.engine.GetObjectCount(), 0);
}

TEST(SiteDefinition, SitesAreFoundByTheirOwnerValueAndFlags)
{
    SiteRig rig;
    CSiteObject* a = rig.engine.AddSiteFromDefinition(FormatClockSiteDefinition(0.0, 51.5, "London", 1));
    CSiteObject* b = rig.engine.AddSiteFromDefinition(FormatClockSiteDefinition(2.35, 48.86, "Paris", 2));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    a->m_dwOwnerData = 0x1111;
    b->m_dwOwnerData = 0x2222;
    // The second site is looked up first, so a search that stopped at the first definition site
    // without comparing owner values would fail.
    EXPECT_EQ(rig.engine.FindObjectByOwner(GOF_DEFINITION, 0x2222), b);
    EXPECT_EQ(rig.engine.FindObjectByOwner(GOF_DEFINITION, 0x1111), a);
    EXPECT_EQ(rig.engine.FindObjectByOwner(GOF_DEFINITION, 0x3333), nullptr);
    // The owner value alone is not enough: one of the flags must be there.
    EXPECT_EQ(rig.engine.FindObjectByOwner(GOF_TRANSIENT, 0x2222), nullptr);
}

TEST(SiteDefinition, LinksAndSymbolsOfTheFields)
{
    SiteRig rig;
    struct Case {
        int kind;
        std::string data;
        int symbol;
        int links;
        intptr_t number;
        int cell;
    };
    // Kind 5 makes a message link whose number is read from the data, while kind 0 makes none.
    // 1099511627776 is 2^40, which a 32-bit conversion would lose. Symbols 0 and 22 are kept as
    // cells; 23, -1 and 100000 lie outside the range and give cell -1, yet the site is still made.
    const std::vector<Case> cases = {
        {5, "77", 1, 1, 77, 1},
        {5, "1099511627776", 22, 1, static_cast<intptr_t>(1099511627776LL), 22},  // a 64-bit value
        {0, "5", 0, 0, 0, 0},
        {0, "5", 23, 0, 0, -1},
        {0, "5", -1, 0, 0, -1},
        {0, "5", 100000, 0, 0, -1},
    };
    for (const Case& c : cases) {
        SiteDefinition d;
        d.name = "Site";
        d.linkKind = c.kind;
        d.linkCaption = "More Information";
        d.linkData = c.data;
        d.symbol = c.symbol;
        CSiteObject* s = rig.engine.AddSite(d);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->m_nSymbolCell, c.cell) << c.symbol;
        // Must hold before GetLink(0) is used below, hence an assertion that ends the test.
        ASSERT_EQ(s->GetLinkCount(), c.links);
        if (c.links) {
            EXPECT_EQ(s->GetLink(0)->GetKind(), LINK_MESSAGE);
            EXPECT_EQ(s->GetLink(0)->GetNumber(), c.number);
            EXPECT_EQ(s->GetLink(0)->GetCaption(), "More Information");
        }
    }
}

namespace {

// Two site layers and three objects, one of them a layout's label.
void Fill(CMapEngine& engine)
{
    // The first layer keeps its default source and the second sets one, so the round trip covers
    // both.
    auto a = std::make_unique<CSiteMapLayer>();
    a->m_strName = "First";
    auto b = std::make_unique<CSiteMapLayer>();
    b->m_strName = "Second";
    b->m_strSource = "Default";
    engine.InsertLayer(0, std::move(a));
    engine.InsertLayer(1, std::move(b));
    engine.AddSiteFromDefinition(FormatClockSiteDefinition(0.0, 51.5, "London", 264));
    SiteDefinition d;
    d.name = "Tokyo";
    d.linkKind = 5;
    d.linkCaption = "More Information";
    d.linkData = "216";
    d.symbol = 1;
    engine.AddSite(d);
    // Reads as longitude 1, latitude 2, name Label, kind 0, caption x, data y and symbol 3.
    CSiteObject* label = engine.AddSiteFromDefinition("1,2,Label,0,x,y,3");
    label->m_dwFlags |= GOF_TRANSIENT;
    engine.m_strProjection = "+proj=gall +lon_0=0";
}

std::vector<uint8_t> StoreDocument(CMapEngine& engine)
{
    // An archive made without bytes is one for storing; the same SerializeDocument loads when the
    // archive is made over existing bytes. The engine is not const here because storing can change
    // object flags.
    CArchive ar;
    engine.SerializeDocument(ar);
    return ar.GetBuffer();
}

size_t Occurrences(const std::vector<uint8_t>& bytes, const std::string& text)
{
    size_t n = 0;
    // Each search resumes one byte after the last match began, so overlapping matches count too.
    // Bytes are compared as unsigned, since plain char may be signed.
    for (auto it = bytes.begin();
         (it = std::search(it, bytes.end(), text.begin(), text.end(),
                           [](uint8_t a, char b) { return a == static_cast<uint8_t>(b); })) != bytes.end();
         ++it)
        ++n;
    return n;
}

}  // namespace

TEST(SiteDocument, TwoLayersAndThreeObjectsRoundTripByteForByte)
{
    SiteRig rig;
    Fill(rig.engine);
    const std::vector<uint8_t> bytes = StoreDocument(rig.engine);
    // Storing turns the layout's label into a user object, in memory too.
    EXPECT_EQ(rig.engine.GetObject(2)->m_dwFlags & (GOF_TRANSIENT | GOF_USER), static_cast<DWORD>(GOF_USER));
    // Two layers and three sites are stored, yet each class name appears once: later objects of a
    // class refer back to its first mention.
    EXPECT_EQ(Occurrences(bytes, "CSiteMapLayer"), 1u);
    EXPECT_EQ(Occurrences(bytes, "CSiteObject"), 1u);
    EXPECT_EQ(Occurrences(bytes, "CInformationLink"), 1u);

    SiteRig other;
    CArchive in(bytes.data(), bytes.size());
    other.engine.SerializeDocument(in);
    // Nothing may be left over, which shows that loading reads exactly as much as storing wrote.
    EXPECT_EQ(in.Remaining(), 0u);
    ASSERT_EQ(other.engine.GetLayerCount(), 2);
    ASSERT_EQ(other.engine.GetObjectCount(), 3);
    EXPECT_EQ(other.engine.GetLayer(1)->m_strName, "Second");
    // The engine pointer has to be set anew on loading and must name the engine that loaded the
    // layer, not the one that stored it.
    EXPECT_EQ(other.engine.GetLayer(1)->m_pMapEngine, &other.engine);
    EXPECT_EQ(other.engine.GetObject(1)->m_strText, "Tokyo");
    EXPECT_EQ(other.engine.GetObject(1)->m_pMapEngine, &other.engine);
    EXPECT_TRUE(other.engine.m_bViewPreset);
    EXPECT_EQ(other.engine.m_strProjection, "+proj=gall +lon_0=0");
    // Storing the loaded engine again catches a field that is written but not restored, even one
    // without a check of its own above. It also needs the label's flag change to be in the first
    // bytes already.
    EXPECT_EQ(StoreDocument(other.engine), bytes);
}

TEST(SiteDocument, BadDocumentsChangeNothing)
{
    SiteRig rig;
    Fill(rig.engine);
    const std::vector<uint8_t> good = StoreDocument(rig.engine);

    SiteRig target;
    // One engine with a single site takes every bad document in turn, so a load that fails halfway
    // must leave neither new layers nor lost objects behind.
    target.engine.AddSiteFromDefinition("1,2,Kept,0,x,y,3");
    auto unchanged = [&] {
        return target.engine.GetObjectCount() == 1 && target.engine.GetLayerCount() == 0 &&
               target.engine.GetObject(0)->m_strText == "Kept";
    };
    // Cuts the good document at 0, 5, 10 and so on, always short of its full length; each cut must
    // throw, the empty one included.
    for (size_t n = 0; n < good.size(); n += 5) {
        CArchive in(good.data(), n);
        EXPECT_THROW(target.engine.SerializeDocument(in), CArchiveException) << n;
        ASSERT_TRUE(unchanged()) << n;
    }

    // A world view (extent, home extent, scales), then the projection, the
    // flags and the projected sizes and origin.
    auto header = [](const std::string& projection, DWORD flags = 0, double scale = 1.0, double projSize = 0.0) {
        ArchiveBytes b;
        for (int i = 0; i < 2; ++i)
            b.f64(-180).f64(90).f64(180).f64(-90);
        // The vertical scale is the negative of the horizontal one, because latitude grows upwards
        // while pixel rows grow downwards.
        b.f64(scale).f64(-scale).i32(1).str(projection).u32(flags);
        b.f64(projSize).f64(projSize).f64(0).f64(0);
        return b;
    };
    auto file = [](const std::string& name) {
        std::ifstream in(std::string(CV_TEST_DATA_DIR) + "/" + name, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        // A non-fatal check, as a fatal one cannot be used in a lambda that returns a value. It
        // makes a fixture that cannot be read show up as such.
        EXPECT_FALSE(bytes.empty()) << name;
        return ArchiveBytes().raw(bytes);
    };
    struct Case {
        const char* what;
        ArchiveBytes bytes;
        int cause;
    };
    std::vector<Case> cases;
    {
        ArchiveBytes b = header("-I +proj=merc");
        // Zero layers and zero objects complete the document, so only the projection text can be
        // the reason for refusal.
        b.u16(0).u16(0);
        cases.push_back({"a projection option that is not a '+' parameter", b, CArchiveException::genericException});
    }
    {
        ArchiveBytes b = header("+proj=merc");
        // One layer is announced, then 0xFFFF marks a new class, followed by schema 1, the name's
        // length of 11 and the name. No object data follows, so badClass must be raised before the
        // body is read; otherwise the cause would be the end of the file.
        b.u16(1).u16(0xFFFF).u16(1).u16(11).raw("CSiteObject");
        cases.push_back({"an object where a layer belongs", b, CArchiveException::badClass});
    }
    {
        ArchiveBytes b = header("+proj=merc");
        b.u16(0).u16(1).u16(0xFFFF).u16(1).u16(13).raw("CSiteMapLayer");
        cases.push_back({"a layer where an object belongs", b, CArchiveException::badClass});
    }
    {
        ArchiveBytes b = header("+proj=merc");
        b.u16(0).u16(1).u16(0xFFFF).u16(1).u16(8).raw("CNoClass");
        cases.push_back({"an unknown class", b, CArchiveException::badClass});
    }
    {
        ArchiveBytes b = header("+proj=merc");
        // 0xFFFF in place of a 16-bit count says that a 32-bit count follows, here 4294967280. The
        // expected cause is running out of bytes, not a failed allocation.
        b.u16(0xFFFF).u32(0xFFFFFFF0u);
        cases.push_back({"a count beyond the bytes", b, CArchiveException::endOfFile});
    }
    // Views the engine cannot show, found by fuzzing.
    cases.push_back({"a scale whose scroll range overflows", file("document-scroll-range-overflow.bin"),
                     CArchiveException::genericException});
    cases.push_back({"a negative scale whose scroll bar overflows", file("document-scrollbar-overflow.bin"),
                     CArchiveException::genericException});
    cases.push_back({"an outline from zero projected sizes", file("document-outline-region-oom.bin"),
                     CArchiveException::genericException});
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* what;
        DWORD flags;
        double scale;
        double projSize;
    } views[] = {
        {"a flag the engine does not know", 0x40000, 1.0, 0.0},
        {"a scale of 10^7 pixels a degree", 0, 1e7, 0.0},
        {"an infinite scale", 0, inf, 0.0},
        {"a scale that is not a number", 0, std::nan(""), 0.0},
        {"zero projected sizes for the manual projected scale", MEF_PROJECTED, 1.0, 0.0},
        {"infinite projected sizes", MEF_PROJECTED | MEF_AUTOPROJSCALE, 1.0, inf},
    };
    // Each view is followed by zero layers and objects, so the refusal must come from the view.
    // Zero projected sizes are refused only without MEF_AUTOPROJSCALE: the accepted header further
    // down has that flag and zero sizes too.
    for (const auto& v : views) {
        ArchiveBytes b = header("+proj=merc", v.flags, v.scale, v.projSize);
        b.u16(0).u16(0);
        cases.push_back({v.what, b, CArchiveException::genericException});
    }
    // An extent narrower than the narrowest zoom: its scale, once fitted, is
    // infinite or nearly.
    const struct {
        // The widths and heights are tiny but not zero, so a test for an empty extent would let
        // them through. 5e-324 is the smallest positive double, and dividing even 1 by it
        // overflows to infinity.
        const char* what;
        CGeoRect extent, home;
    } narrow[] = {
        {"an extent 10^-300 degrees wide", {0, 10, 1e-300, 0}, {-180, 90, 180, -90}},
        {"an extent half a millionth of a degree high", {0, 10, 20, 10 - 5e-7}, {-180, 90, 180, -90}},
        {"a home extent of the smallest width", {-180, 90, 180, -90}, {0, 90, 5e-324, -90}},
    };
    for (const auto& v : narrow) {
        ArchiveBytes b;
        for (const CGeoRect& r : {v.extent, v.home})
            b.f64(r.x1).f64(r.y1).f64(r.x2).f64(r.y2);
        // Written out by hand because header() fixes both extents. The stored scale is an ordinary
        // 1.0, so the refusal has to come from the extents.
        b.f64(1.0).f64(-1.0).i32(1).str("+proj=merc").u32(0).f64(0).f64(0).f64(0).f64(0);
        b.u16(0).u16(0);
        cases.push_back({v.what, b, CArchiveException::genericException});
    }
    {
        // The header itself is a view the engine shows.
        ArchiveBytes b = header("+proj=merc", MEF_PROJECTED | MEF_AUTOPROJSCALE | MEF_OUTLINESHAPE, 2.0);
        b.u16(0).u16(0);
        // Uses an engine of its own, since a successful load into the shared target would break
        // its unchanged check.
        SiteRig shown;
        CArchive in(b.data(), b.size());
        EXPECT_NO_THROW(shown.engine.SerializeDocument(in));
        EXPECT_DOUBLE_EQ(shown.engine.m_dScaleX, 2.0);
    }
    for (const Case& c : cases) {
        CArchive in(c.bytes.data(), c.bytes.size());
        try {
            target.engine.SerializeDocument(in);
            // Reached only when loading did not throw. An exception of another type is not caught
            // below and fails the test by itself.
            ADD_FAILURE() << c.what;
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, c.cause) << c.what;
        }
        // Stands after the try block so that the target is checked whether or not the load threw.
        EXPECT_TRUE(unchanged()) << c.what;
    }
}

TEST(SiteDocument, ReadingAFile)
{
    SiteRig rig;
    Fill(rig.engine);
    const std::vector<uint8_t> bytes = StoreDocument(rig.engine);
    const std::string path = rig.dirs.Root() + "/world.cvmap";
    {
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        // Closing flushes the buffered bytes, so the whole document is on disk before it is read
        // back.
        std::fclose(f);
    }
    SiteRig other;
    // An empty path is answered with false, a missing file with an exception. The same engine must
    // still load the real file after both.
    EXPECT_FALSE(other.engine.ReadDocumentFile(""));
    EXPECT_THROW(other.engine.ReadDocumentFile(path + ".missing"), CFileException);
    EXPECT_TRUE(other.engine.ReadDocumentFile(path));
    ASSERT_EQ(other.engine.GetLayerCount(), 2);
    // After reading, the second of the two layers is the active one and the first is not.
    EXPECT_TRUE(other.engine.GetLayer(1)->m_bActive);
    EXPECT_FALSE(other.engine.GetLayer(0)->m_bActive);
}
