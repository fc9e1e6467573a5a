// The graphic object base: its record, the links popup, automatic size, the
// link commands and the clicks outside design mode.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mapengine/objects/GraphicObject.h"
#include "mapengine/objects/InformationLink.h"
#include "mapengine/objects/ObjectMenu.h"
#include "platform/base/winmath.h"
#include "platform/ui/messages.h"
#include "platform/ui/wnd/wnd.h"
#include "tests/mapengine/SiteRig.h"
#include "tests/support/ArchiveBytes.h"

namespace {

// Returns an unattached message link that the caller passes on to AddLink. The number travels as
// text because SetData takes the same text form for every kind: 77 goes in as "77".
std::unique_ptr<CInformationLink> MessageLink(const std::string& caption, int number)
{
    auto link = std::make_unique<CInformationLink>();
    link->SetCaption(caption);
    link->SetData(std::to_string(number), LINK_MESSAGE);
    return link;
}

// An object that hits everywhere in its bounds, so clicks reach the base.
class BoxObject : public CGraphicObject {
public:
    // PtInRect leaves out the right and bottom edges, so with bounds {0, 0, 10, 10} the point (9,
    // 5) hits and (10, 5) misses. The cursor test depends on that miss.
    BOOL HitTest(int x, int y) override { return PtInRect(m_rcBounds, POINT{x, y}) ? TRUE : FALSE; }
};

// Goes through WriteObject rather than Serialize, so the bytes start with the class tag and name
// that ReadOwnedObject expects in front of the fields.
std::vector<uint8_t> Store(const CObject& obj)
{
    CArchive ar;
    ar.WriteObject(&obj);
    return ar.GetBuffer();
}

}  // namespace

// Later tests lean on these defaults: the left click test, for one, needs m_bFirstIsDefault to be
// true without setting it.
TEST(GraphicObject, ConstructionDefaults)
{
    CGraphicObject o;
    EXPECT_EQ(o.m_strText, CGraphicObject::kDefaultText);
    EXPECT_EQ(o.m_nPointSize, -1);
    EXPECT_EQ(o.m_nMinSize, -1);
    EXPECT_EQ(o.m_nMaxSize, -1);
    EXPECT_EQ(o.m_lObjectID, 0);
    EXPECT_EQ(o.m_nFeatureWord, 0);
    EXPECT_EQ(o.m_dwOwnerData, 0u);
    EXPECT_TRUE(o.m_bFirstIsDefault);
    EXPECT_EQ(o.GetLinkCount(), 0);
}

// Compares the stored bytes with a record built by hand, then loads them and stores the result
// again. Nearly every field gets a different value, so two swapped fields would show up in the
// byte comparison.
TEST(GraphicObject, BaseRecordLayoutAndRoundTrip)
{
    CGraphicObject o;
    o.m_strText = "Ab";
    o.m_nCategory = 8;
    o.m_nCode = 205;
    o.m_lObjectID = 264;
    o.m_nFeatureWord = 7;
    o.m_nKind = GOK_SITE;
    o.m_rcBounds = RECT{1, 2, 3, 4};
    o.m_dwFlags = 0x4010;
    o.m_dwPeriods = 0x555550;
    o.m_nPointSize = 20;
    o.m_nMinSize = 7;
    o.m_nMaxSize = 72;
    o.m_GeoBox[0] = 1.5;
    o.m_GeoBox[3] = -0.25;
    o.m_dwOwnerData = 0x123456789ULL;  // not part of the record
    o.AddLink(MessageLink("More", 77));
    o.AddLink(MessageLink("Less", 78));

    ArchiveBytes expected;
    // 0xFFFF announces a class not yet seen in this archive; its schema number 1, the name length
    // 14 and the name follow.
    expected.u16(0xFFFF).u16(1).u16(14).raw("CGraphicObject");
    expected.str("Ab").i32(8).i32(205).i32(264).i32(7).i32(2);
    expected.i32(1).i32(2).i32(3).i32(4).u32(0x4010).u32(0x555550).i32(20).i32(7).i32(72);
    expected.f64(1.5).f64(0).f64(0).f64(-0.25);
    // The link count is a 16-bit word and comes after the object's own fields, directly before the
    // first link.
    expected.u16(2);
    // Classes and objects share one counter: the object's class 1, the
    // object 2, the link class 3, the first link 4.
    expected.u16(0xFFFF).u16(1).u16(16).raw("CInformationLink");
    // A link record holds the caption, the kind (5 for a message), the number, two strings and the
    // four viewport values. A message link leaves the strings empty and the viewport at zero.
    expected.str("More").i32(5).i32(77).str("").str("").f64(0).f64(0).f64(0).f64(0);
    // The high bit marks a class already written, and 3 is its number in the shared counter. The
    // second link therefore names no class again and goes straight on to its fields.
    expected.u16(0x8000 | 3);
    expected.str("Less").i32(5).i32(78).str("").str("").f64(0).f64(0).f64(0).f64(0);
    const std::vector<uint8_t> bytes = Store(o);
    EXPECT_EQ(bytes, expected.bytes());

    CArchive in(bytes.data(), bytes.size());
    std::unique_ptr<CGraphicObject> back = ReadOwnedObject<CGraphicObject>(in, RUNTIME_CLASS(CGraphicObject));
    ASSERT_TRUE(back);
    // Nothing may be left over: a loader that read one field too few would still fill the object
    // but leave bytes here.
    EXPECT_EQ(in.Remaining(), 0u);
    EXPECT_EQ(back->m_strText, "Ab");
    EXPECT_EQ(back->m_lObjectID, 264);
    EXPECT_EQ(back->m_dwFlags, 0x4010u);
    // The stored object had 0x123456789 here. Loading gives the constructor's zero, because the
    // value is not written.
    EXPECT_EQ(back->m_dwOwnerData, 0u);
    ASSERT_EQ(back->GetLinkCount(), 2);
    EXPECT_EQ(back->GetLink(1)->GetNumber(), 78);
    // Storing the loaded object again covers the fields that are not compared one by one above,
    // such as the periods, sizes and geographic box.
    EXPECT_EQ(Store(*back), bytes);
}

// Covers two sorts of bad input: a good record cut short at each length, and records whose fixed
// fields are complete but whose link list cannot be accepted. Both must end in CArchiveException.
TEST(GraphicObject, HostileRecordsFailCleanly)
{
    CGraphicObject o;
    o.AddLink(MessageLink("x", 1));
    const std::vector<uint8_t> good = Store(o);
    // Every truncation is an end-of-file error, never a crash.
    for (size_t n = 0; n < good.size(); ++n) {
        // The archive sees only the first n bytes. The loop starts with an empty archive and stops
        // one byte before the full record, which would load.
        CArchive in(good.data(), n);
        EXPECT_THROW(ReadOwnedObject<CGraphicObject>(in, RUNTIME_CLASS(CGraphicObject)), CArchiveException) << n;
    }

    struct Case {
        const char* what;
        uint16_t count;
        std::vector<uint8_t> tail;
    };
    // A second link that names the first again would have two owners.
    ArchiveBytes backRef;
    // With the object's class as 1, the object 2 and the link class 3, this first link becomes
    // number 4. The bare word 4 after it is then a reference to the same link, not a new one.
    backRef.u16(0xFFFF).u16(1).u16(16).raw("CInformationLink");
    backRef.str("x").i32(5).i32(1).str("").str("").f64(0).f64(0).f64(0).f64(0);
    backRef.u16(4);
    const std::vector<Case> cases = {
        {"more links than the link page keeps", 31, {}},
        {"a link named twice", 2, backRef.bytes()},
        {"a count far beyond the bytes", 0xFFFF, {}},
    };
    for (const Case& c : cases) {
        ArchiveBytes b;
        b.u16(0xFFFF).u16(1).u16(14).raw("CGraphicObject");
        // These are the fixed fields in record order up to the link count, all plausible, so that
        // only the count and the tail differ between the cases.
        b.str("").i32(-1).i32(-1).i32(0).i32(0).i32(0).i32(0).i32(0).i32(0).i32(0).u32(0).u32(0);
        b.i32(0).i32(0).i32(0).f64(0).f64(0).f64(0).f64(0);
        // A count of 0xFFFF is the escape for a 32-bit count that follows. This case therefore
        // announces 0x7FFFFFFF links with no bytes behind them.
        if (c.count == 0xFFFF)
            b.u16(0xFFFF).u32(0x7FFFFFFF);
        else
            b.u16(c.count);
        b.raw(c.tail);
        CArchive in(b.data(), b.size());
        EXPECT_THROW(ReadOwnedObject<CGraphicObject>(in, RUNTIME_CLASS(CGraphicObject)), CArchiveException)
            << c.what;
    }
}

// Runs all twelve combinations of zero to two links, default flag and design mode. The expected
// rows are worked out first, then each menu is built and compared.
TEST(GraphicObject, LinksPopupByLinksDefaultAndMode)
{
    SiteRig rig;
    struct Case {
        int links;
        bool firstIsDefault;
        bool design;
        std::vector<UINT> ids;
        int defaultItem;
    };
    std::vector<Case> cases;
    for (int links = 0; links <= 2; ++links) {
        for (bool def : {false, true}) {
            for (bool design : {false, true}) {
                Case c{links, def, design, {}, -1};
                if (design) {
                    // Design mode ignores the links: the three editing commands are expected
                    // whatever the link count, and no row is the default even when the flag is
                    // set.
                    c.ids = {ID_OBJECT_DELETE, ID_OBJECT_PROPERTIES, ID_OBJECT_ADDFEATURE};
                } else if (links == 0) {
                    c.ids = {kNoLinksCommand};
                } else {
                    // A row's command is the base plus the link's index, so two links give 50000
                    // and 50001. OnCommand turns the number back into the index.
                    for (int i = 0; i < links; ++i)
                        c.ids.push_back(kLinkCommandBase + static_cast<UINT>(i));
                    c.defaultItem = def ? 0 : -1;
                }
                cases.push_back(c);
            }
        }
    }
    for (const Case& c : cases) {
        CGraphicObject o;
        o.m_pMapEngine = &rig.engine;
        rig.engine.m_bDesignMode = c.design ? TRUE : FALSE;
        o.m_bFirstIsDefault = c.firstIsDefault ? TRUE : FALSE;
        for (int i = 0; i < c.links; ++i)
            o.AddLink(MessageLink("Link " + std::to_string(i), i));
        // BuildContextMenu works on a menu handed to it. In design mode that menu already holds
        // the editing commands and is only adjusted; outside it the menu starts empty and the link
        // rows are added.
        CObjectMenu menu = c.design ? CObjectMenu::ObjectDesignPopup() : CObjectMenu();
        EXPECT_EQ(o.GetContextMenuIndex(), c.design ? kObjectDesignPopup : -1);
        ASSERT_TRUE(o.BuildContextMenu(&menu, 0, 0));
        ASSERT_EQ(menu.GetMenuItemCount(), static_cast<int>(c.ids.size()));
        for (size_t i = 0; i < c.ids.size(); ++i)
            EXPECT_EQ(menu.GetItem(static_cast<int>(i)).id, c.ids[i]);
        EXPECT_EQ(menu.GetDefaultItem(), c.defaultItem);
        if (c.design) {
            // No feature category or code: "&Add Feature" is greyed.
            EXPECT_TRUE(menu.FindItem(ID_OBJECT_ADDFEATURE)->flags & MF_GRAYED);
            EXPECT_FALSE(menu.FindItem(ID_OBJECT_DELETE)->flags & MF_GRAYED);
        } else if (c.links == 0) {
            EXPECT_EQ(menu.GetItem(0).text, "No Links specified");
            EXPECT_TRUE(menu.GetItem(0).flags & MF_GRAYED);
        } else {
            // The item data is an untyped pointer to the row's LinkMenuItem, which the owner-drawn
            // menu uses for its caption and kind. The last row is checked, so a row pointing at
            // another link's record would fail.
            const auto* rec = static_cast<const LinkMenuItem*>(menu.GetItem(c.links - 1).data);
            ASSERT_NE(rec, nullptr);
            EXPECT_EQ(std::string(rec->caption), "Link " + std::to_string(c.links - 1));
            EXPECT_EQ(rec->kind, LINK_MESSAGE);
        }
    }
    rig.engine.m_bDesignMode = FALSE;
}

// The caption is read back as a C string, so the cut text must also be terminated: 150 characters
// go in and exactly 99 come out.
TEST(GraphicObject, LongCaptionIsCutIn99)
{
    SiteRig rig;
    CGraphicObject o;
    o.m_pMapEngine = &rig.engine;
    o.AddLink(MessageLink(std::string(150, 'c'), 1));
    CObjectMenu menu;
    o.BuildContextMenu(&menu, 0, 0);
    EXPECT_EQ(std::string(static_cast<const LinkMenuItem*>(menu.GetItem(0).data)->caption), std::string(99, 'c'));
}

TEST(GraphicObject, AutomaticSizeClampsOrHides)
{
    SiteRig rig;
    struct Case {
        int spanPixels;
        bool autoHide;
        int size;
        bool shown;
    };
    // 40 pixels are 600 twips, 30 points.
    const std::vector<Case> cases = {
        {40, false, 24, true}, {40, true, 30, false}, {20, true, 15, true}, {4, false, 7, true},
    };
    for (const Case& c : cases) {
        CGraphicObject o;
        o.m_pMapEngine = &rig.engine;
        // GOF_SHOWN is set beforehand, so the hidden case proves that UpdateAutoSize clears it and
        // the others that it is kept.
        o.m_dwFlags = GOF_AUTOSIZE | GOF_SHOWN | (c.autoHide ? static_cast<DWORD>(GOF_AUTOHIDE) : 0u);
        o.m_nMinSize = 7;
        o.m_nMaxSize = 24;
        // Both corners share the same x, so the box has height but no width: the size must come
        // from the vertical span alone.
        const auto upper = rig.engine.ClientToGeoPoint(POINT{100, 50});
        const auto lower = rig.engine.ClientToGeoPoint(POINT{100, 50 + c.spanPixels});
        o.m_GeoBox[0] = upper.first;
        o.m_GeoBox[1] = upper.second;
        o.m_GeoBox[2] = lower.first;
        o.m_GeoBox[3] = lower.second;
        o.UpdateAutoSize();
        EXPECT_EQ(o.m_nPointSize, c.size) << c.spanPixels;
        EXPECT_EQ((o.m_dwFlags & GOF_SHOWN) != 0, c.shown) << c.spanPixels;
    }
}

TEST(GraphicObject, SetGeoBoxSpansThePointSize)
{
    SiteRig rig;
    CGraphicObject o;
    o.m_pMapEngine = &rig.engine;
    o.m_nPointSize = 24;  // 240 twips = 16 pixels each way
    const double lonlat[2] = {0.0, 0.0};
    // The point is the middle of the box: 24 points are 480 twips, half of them above and half
    // below, which makes 16 + 16 = 32 pixels between the two corners.
    o.SetGeoBox(lonlat);
    POINT up;
    POINT down;
    rig.engine.GeoToClient(o.m_GeoBox[0], o.m_GeoBox[1], &up);
    rig.engine.GeoToClient(o.m_GeoBox[2], o.m_GeoBox[3], &down);
    EXPECT_EQ(down.y - up.y, 32);
}

TEST(GraphicObject, LinkCommandsFollowOnlyOutsideDesignMode)
{
    SiteRig rig;
    CGraphicObject o;
    o.m_pMapEngine = &rig.engine;
    std::vector<std::string> opened;
    // Opener() gives access to one shared function object. It is replaced so that the test records
    // addresses instead of opening them, and must be put back at the end or later tests would call
    // a lambda whose vector is gone.
    CInformationLink::UrlOpener saved = CInformationLink::Opener();
    CInformationLink::Opener() = [&](const std::string& url) { opened.push_back(url); };
    auto web = std::make_unique<CInformationLink>();
    web->SetData("example.org", LINK_WEBPAGE);
    o.AddLink(MessageLink("m", 1));
    o.AddLink(std::move(web));

    // 49999 is the greyed "No Links specified" entry, just below the link range. 50002 would be a
    // third link, but the object has two. Both are left unhandled.
    EXPECT_FALSE(o.OnCommand(49999));
    EXPECT_FALSE(o.OnCommand(50002));
    EXPECT_TRUE(o.OnCommand(0x10000 | 50001));  // only the low word counts
    EXPECT_EQ(opened, std::vector<std::string>{"http://example.org"});
    rig.engine.m_bDesignMode = TRUE;
    // The same command that worked a moment ago is refused in design mode, and the address list
    // stays at one entry.
    EXPECT_FALSE(o.OnCommand(50001));
    EXPECT_EQ(opened.size(), 1u);
    CInformationLink::Opener() = saved;
}

TEST(GraphicObject, LeftClickFollowsTheDefaultLinkAtTheRelease)
{
    SiteRig rig;
    std::vector<std::string> opened;
    CInformationLink::UrlOpener saved = CInformationLink::Opener();
    CInformationLink::Opener() = [&](const std::string& url) { opened.push_back(url); };
    BoxObject o;
    o.m_pMapEngine = &rig.engine;
    o.m_rcBounds = RECT{0, 0, 10, 10};
    auto web = std::make_unique<CInformationLink>();
    web->SetData("https://chronovista.example/", LINK_WEBPAGE);
    o.AddLink(std::move(web));
    o.OnLButtonDown(&rig.dc, MK_LBUTTON, 5, 5);
    // The press alone opens nothing; the link is followed when the button comes up over the
    // object.
    EXPECT_TRUE(opened.empty());
    o.OnLButtonUp(&rig.dc, 0, 5, 5);
    EXPECT_EQ(opened, std::vector<std::string>{"https://chronovista.example/"});
    // Without the default link a click opens the popup instead (posted to
    // the engine window, which this engine has not got).
    o.m_bFirstIsDefault = FALSE;
    o.OnLButtonUp(&rig.dc, 0, 5, 5);
    EXPECT_EQ(opened.size(), 1u);
    CInformationLink::Opener() = saved;
}

// GOF_GLOW by itself does not count as a highlight in progress. Without a preceding begin, the
// call must leave both the flag and the drawing surface alone.
TEST(GraphicObject, EndHighlightWithoutBeginDoesNothing)
{
    SiteRig rig;
    CGraphicObject o;
    o.m_pMapEngine = &rig.engine;
    o.m_dwFlags = GOF_GLOW;
    o.EndHighlight(&rig.dc);
    EXPECT_EQ(o.m_dwFlags, static_cast<DWORD>(GOF_GLOW));
    EXPECT_EQ(rig.Px(0, 0), 0x0000FFu);
}

TEST(GraphicObject, HandCursorOnlyOverAnObjectWithLinks)
{
    SiteRig rig;
    CWnd wnd;
    BoxObject o;
    o.m_pMapEngine = &rig.engine;
    o.m_rcBounds = RECT{0, 0, 10, 10};
    // The point is inside the bounds, but without links the object declines and leaves the cursor
    // to others. Adding one link is all that changes the answer.
    EXPECT_FALSE(o.OnSetCursor(&wnd, HTCLIENT, WM_MOUSEMOVE, 5, 5));
    o.AddLink(MessageLink("m", 1));
    EXPECT_TRUE(o.OnSetCursor(&wnd, HTCLIENT, WM_MOUSEMOVE, 5, 5));
    // The shipped hand points at (6, 0); without the art, the system's hand.
    if (wnd.cursor().shape() == Qt::BitmapCursor) {
        EXPECT_EQ(wnd.cursor().hotSpot(), QPoint(6, 0));
    } else {
        EXPECT_EQ(wnd.cursor().shape(), Qt::PointingHandCursor);
    }
    // x = 10 lies on the excluded right edge, so the object is not hit even though it has a link.
    EXPECT_FALSE(o.OnSetCursor(&wnd, HTCLIENT, WM_MOUSEMOVE, 10, 5));
    rig.engine.m_bDesignMode = TRUE;
    // Back on a point that was accepted before: design mode alone turns the answer to FALSE,
    // matching the link commands, which are refused there too.
    EXPECT_FALSE(o.OnSetCursor(&wnd, HTCLIENT, WM_MOUSEMOVE, 5, 5));
}
