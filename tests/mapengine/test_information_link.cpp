// Information links: the kinds' data texts, validation, captions, record,
// following each kind, the check of addresses before they open, and the
// links popup with its owner-drawn rows.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <QUrl>
#include <gtest/gtest.h>

#include "mapengine/objects/InformationLink.h"
#include "mapengine/objects/LinkMenu.h"
#include "platform/base/exceptions.h"
#include "platform/ui/gdi/gdiconst.h"
#include "platform/ui/gdi/syscolors.h"
#include "platform/ui/links.h"
#include "platform/ui/messagebox.h"
#include "tests/mapengine/EngineInputRig.h"
#include "tests/support/ArchiveBytes.h"

namespace {

// Sets neither an engine nor a caption. Tests that follow an engine-bound link set m_pEngine
// themselves, and GetCaption derives a caption from the data.
CInformationLink Make(const std::string& text, int kind)
{
    CInformationLink link;
    link.SetData(text, kind);
    return link;
}

// The kind starts at -1, which no link here has, so a GetData that failed to write it would be
// noticed on each use.
std::string Data(const CInformationLink& link)
{
    std::string text;
    int kind = -1;
    link.GetData(text, &kind);
    EXPECT_EQ(kind, link.GetKind());
    return text;
}

}  // namespace

TEST(InformationLink, ANewLinkHasNoKindAndNothingToShow)
{
    CInformationLink link;
    EXPECT_EQ(link.GetKind(), LINK_NONE);
    EXPECT_EQ(link.GetNumber(), -1);
    EXPECT_EQ(Data(link), "");
    EXPECT_EQ(link.GetCaption(), "");
    EXPECT_FALSE(link.IsValid());
    // 9 is not a known kind. The link accepts the call but offers no data text and no caption,
    // even though "42" would be a fine article number.
    CInformationLink unknown = Make("42", 9);
    EXPECT_EQ(Data(unknown), "");
    EXPECT_EQ(unknown.GetCaption(), "");
    unknown.Follow();  // does nothing, engine or not
}

TEST(InformationLink, WebTextsGetTheirSchemeInFront)
{
    struct Case {
        const char* text;
        const char* url;
        const char* caption;
    };
    const std::vector<Case> cases = {
        {"index.htm", "http://index.htm", "index.htm"},
        {"ftpsite", "ftp://ftpsite", "ftpsite"},
        {"C:\\maps\\a.htm", "file://C:\\maps\\a.htm", "C:\\maps\\a.htm"},
        {"https://example.org/a", "https://example.org/a", "example.org/a"},
        {"gopher://old.host", "gopher://old.host", "old.host"},
    };
    for (const Case& c : cases) {
        CInformationLink link = Make(c.text, LINK_WEBPAGE);
        EXPECT_EQ(link.GetURL(), c.url) << c.text;
        EXPECT_EQ(Data(link), c.url) << c.text;
        EXPECT_EQ(link.GetCaption(), c.caption) << c.text;
    }
}

TEST(InformationLink, ViewportTextsRoundTripAndMessagesKeepTheirNumber)
{
    // The text is the projection, a space, then x1, y1, x2, y2 in braces. The second value is the
    // top edge, so it is larger than the fourth here: 60 against 35.
    const std::string text = "+proj=merc {-10.0, 60.0, 30.0, 35.0}";
    CInformationLink view = Make(text, LINK_VIEWPORT);
    EXPECT_EQ(view.m_strProjection, "+proj=merc");
    EXPECT_EQ(view.m_Viewport, CGeoRect(-10, 60, 30, 35));
    EXPECT_EQ(Data(view), text);
    EXPECT_EQ(view.GetCaption(), "Orvan View");
    // The data text has one decimal, and edits rebuild links from it.
    CInformationLink fine = Make("+proj=merc {-10.26, 60, 30, 35}", LINK_VIEWPORT);
    // -10.26 is written out as "-10.3", and the link rebuilt from that text holds -10.3. Passing a
    // link through its text can therefore move an edge slightly.
    EXPECT_EQ(Make(Data(fine), LINK_VIEWPORT).m_Viewport.x1, -10.3);

    CInformationLink message = Make("77", LINK_MESSAGE);
    EXPECT_EQ(Data(message), "77");
    EXPECT_EQ(Make(Data(message), LINK_MESSAGE).GetNumber(), 77);
    // Leading digits are taken and the rest is dropped, so "12 apples" gives 12. Text without a
    // leading number gives 0, which the validity check refuses for an article.
    EXPECT_EQ(Make("12 apples", LINK_ARTICLE).GetNumber(), 12);
    EXPECT_EQ(Make("apples", LINK_ARTICLE).GetNumber(), 0);

    CInformationLink article = Make("12", LINK_ARTICLE);
    EXPECT_EQ(article.GetCaption(), "Article #12");
    // GetCaption is not a pure read: when the caption is empty it stores the derived one in the
    // link. A caption set later replaces it.
    EXPECT_EQ(article.m_strCaption, "Article #12");
    article.SetCaption("Mine");
    EXPECT_EQ(article.GetCaption(), "Mine");
    CInformationLink map = Make("Europe", LINK_MAP);
    EXPECT_EQ(map.GetCaption(), "Europe");
}

// Validity can be asked of a raw text or of a finished link. Each text is checked directly, and
// for viewports the link built from it must give the same answer.
TEST(InformationLink, ValidityOfEachKindAndSetDataAgreeOnViewports)
{
    struct Case {
        int kind;
        const char* text;
        bool valid;
    };
    const std::vector<Case> cases = {
        {LINK_ARTICLE, "12", true},
        {LINK_ARTICLE, "0", false},
        {LINK_ARTICLE, "-3", false},
        {LINK_ARTICLE, "none", false},
        {LINK_WEBPAGE, "http://a.org", true},
        {LINK_WEBPAGE, "https://a.org", true},
        {LINK_WEBPAGE, "ftp://a.org", true},
        {LINK_WEBPAGE, "file:///tmp/a.htm", true},
        {LINK_WEBPAGE, "mailto:a@b.org", false},
        {LINK_WEBPAGE, "www.a.org", false},
        {LINK_MAP, "Europe", true},
        {LINK_MAP, "", false},
        {LINK_VIEWPORT, "+proj=merc {-10.0, 60.0, 30.0, 35.0}", true},
        {LINK_VIEWPORT, "+proj=robin +lon_0=10 {-10, 60, 30, 35}", true},
        {LINK_VIEWPORT, " {-10, 60, 30, 35}", true},
        {LINK_VIEWPORT, "+proj=merc", false},
        {LINK_VIEWPORT, "+proj=merc {-10, 60, 30}", false},
        {LINK_VIEWPORT, "+proj=merc {1, 60, 1, 35}", false},
        {LINK_VIEWPORT, "+proj=merc {-10, 35, 30, 35}", false},
        {LINK_VIEWPORT, "+proj=merc {nan, 60, 30, 35}", false},
        {LINK_VIEWPORT, "+proj=merc {-10, inf, 30, 35}", false},
        {LINK_VIEWPORT, "-I +proj=merc {-10, 60, 30, 35}", false},
        {LINK_VIEWPORT, "+proj=merc -v {-10, 60, 30, 35}", false},
        {LINK_VIEWPORT, "proj=merc {-10, 60, 30, 35}", false},
        {LINK_MESSAGE, "", true},
        {LINK_MESSAGE, "anything", true},
        {LINK_NONE, "12", false},
        {7, "12", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CInformationLink::IsValidData(c.text, c.kind) != FALSE, c.valid) << c.kind << " " << c.text;
        if (c.kind == LINK_VIEWPORT) {
            // A link built from the text is valid exactly when the text is.
            const CInformationLink link = Make(c.text, c.kind);
            EXPECT_EQ(link.IsValid() != FALSE, c.valid) << c.text;
            if (!c.valid) {
                // A refused text must leave nothing half set: a good projection with a bad box,
                // such as "+proj=merc {1, 60, 1, 35}", leaves both fields at their defaults.
                EXPECT_EQ(link.m_strProjection, "") << c.text;
                EXPECT_EQ(link.m_Viewport, CGeoRect()) << c.text;
            }
        }
    }
}

TEST(InformationLink, KindTableAndIcons)
{
    const std::vector<LinkKindEntry> kinds = CInformationLink::GetLinkKinds();
    ASSERT_EQ(kinds.size(), 5u);
    const char* names[] = {"Orvan Article", "Web Page", "Orvan Map", "Viewport", "Message"};
    // Kinds count from 1 in table order and the icon index is one less, so kind 1 uses image 0 and
    // kind 5 image 4. Reordering the table would change both the icons and the numbers kept in
    // stored records.
    for (size_t i = 0; i < kinds.size(); ++i) {
        EXPECT_STREQ(kinds[i].name, names[i]);
        EXPECT_EQ(kinds[i].kind, static_cast<int32_t>(i + 1));
        EXPECT_EQ(CInformationLink::GetKindImageIndex(kinds[i].kind), static_cast<int>(i));
    }
    // 0 and 6 lie just outside the range on either side and get -1, meaning no image.
    EXPECT_EQ(CInformationLink::GetKindImageIndex(0), -1);
    EXPECT_EQ(CInformationLink::GetKindImageIndex(6), -1);
}

TEST(InformationLink, RecordRoundTripDropsTheMapNameAndRefusesTruncation)
{
    CInformationLink out = Make("+proj=merc {-10.0, 60.0, 30.0, 35.0}", LINK_VIEWPORT);
    out.SetCaption("View");
    CArchive store;
    out.Serialize(store);
    const std::vector<uint8_t> bytes = store.GetBuffer();
    // Serialize is called directly, so no class tag comes first. The order is caption, kind,
    // number (-1 when unused), two strings with the projection second, then the four viewport
    // values.
    const std::vector<uint8_t> expected =
        ArchiveBytes().str("View").i32(LINK_VIEWPORT).i32(-1).str("").str("+proj=merc").f64(-10).f64(60).f64(30).f64(35).bytes();
    EXPECT_EQ(bytes, expected);

    CArchive load(bytes.data(), bytes.size());
    CInformationLink in;
    // The same method stores or loads depending on the archive: one made empty collects bytes, one
    // made over a buffer reads them.
    in.Serialize(load);
    EXPECT_EQ(in.GetKind(), LINK_VIEWPORT);
    EXPECT_EQ(in.m_strCaption, "View");
    EXPECT_EQ(in.m_strProjection, "+proj=merc");
    EXPECT_EQ(in.m_Viewport, CGeoRect(-10, 60, 30, 35));

    CInformationLink map = Make("Europe", LINK_MAP);
    CArchive mapStore;
    map.Serialize(mapStore);
    CArchive mapLoad(mapStore.GetBuffer().data(), mapStore.GetBuffer().size());
    CInformationLink mapIn;
    // The map name is not part of the record, so loading has to clear it. The stale value proves
    // that it does; otherwise a reused link would show the name of a different map.
    mapIn.m_strMapName = "stale";
    mapIn.Serialize(mapLoad);
    EXPECT_EQ(mapIn.GetKind(), LINK_MAP);
    EXPECT_EQ(mapIn.m_strMapName, "");

    // The cuts fall before the first field, inside the caption, and one byte short of the end of
    // the last viewport value.
    for (size_t cut : {size_t(0), size_t(3), bytes.size() - 1}) {
        CArchive shortLoad(bytes.data(), cut);
        CInformationLink broken;
        EXPECT_THROW(broken.Serialize(shortLoad), CArchiveException) << cut;
    }
}

// Articles and messages are reported to the owner, web pages go to the opener, and viewports
// change the engine directly. The opener is replaced so that addresses are only recorded.
TEST(InformationLink, FollowingEachKind)
{
    InputRig r;
    std::vector<std::string> opened;
    CInformationLink::UrlOpener saved = CInformationLink::Opener();
    CInformationLink::Opener() = [&](const std::string& url) { opened.push_back(url); };

    CInformationLink article = Make("12", LINK_ARTICLE);
    // Called for its side effect: it stores "Article #12" in the link, which is the caption the
    // owner is expected to receive.
    article.GetCaption();
    article.m_pEngine = &r.engine;
    article.Follow();
    CInformationLink message = Make("77", LINK_MESSAGE);
    message.SetCaption("Note");
    message.m_pEngine = &r.engine;
    message.Follow();
    ASSERT_EQ(r.owner.Ids(), (std::vector<UINT>{WM_MAPENGINE_ARTICLE_LINK, WM_MAPENGINE_MESSAGE_LINK}));
    EXPECT_EQ(r.owner.messages[0].wParam, 12u);
    // wParam carries the number and lParam the address of a string, not the text itself. The
    // string must still exist when it is read, so the links stay in scope until after these
    // checks.
    EXPECT_EQ(*reinterpret_cast<const std::string*>(r.owner.messages[0].lParam), "Article #12");
    EXPECT_EQ(r.owner.messages[1].wParam, 77u);
    EXPECT_EQ(*reinterpret_cast<const std::string*>(r.owner.messages[1].lParam), "Note");

    CInformationLink web = Make("example.org", LINK_WEBPAGE);
    web.Follow();
    web.m_strURL.clear();
    // With the address cleared, following does nothing; the list below still has the single entry
    // from the first call. Neither call needed an engine.
    web.Follow();
    EXPECT_EQ(opened, (std::vector<std::string>{"http://example.org"}));

    CInformationLink view = Make("{-10.0, 60.0, 30.0, 35.0}", LINK_VIEWPORT);
    view.m_pEngine = &r.engine;
    // The flag is set by hand so that its disappearance can be seen. The link names no projection,
    // and following it has to switch the projected state off.
    r.engine.m_dwFlags |= MEF_PROJECTED;
    view.Follow();
    EXPECT_EQ(r.engine.m_dwFlags & MEF_PROJECTED, 0u);
    EXPECT_NEAR(r.engine.m_Extent.y1, 60, 1e-9);
    EXPECT_NEAR(r.engine.m_Extent.y2, 35, 1e-9);

    // A record may hold what the link page would refuse: it is not followed.
    const CGeoRect before = r.engine.m_Extent;
    CInformationLink hostile;
    // The fields are written directly because SetData would refuse such values. The first attempt
    // has a usable box and a bad projection, the second a good projection and a box of zero width,
    // so each check is tested without help from the other.
    hostile.m_nKind = LINK_VIEWPORT;
    hostile.m_strProjection = "-I +proj=merc";
    hostile.m_Viewport.Set(0, 10, 20, 0);
    hostile.m_pEngine = &r.engine;
    hostile.Follow();
    hostile.m_strProjection = "+proj=merc";
    hostile.m_Viewport.Set(5, 10, 5, 0);
    hostile.Follow();
    EXPECT_EQ(r.engine.m_Extent, before);
    EXPECT_EQ(r.engine.m_strProjection, kDefaultProjection);

    CInformationLink map = Make("Europe", LINK_MAP);
    map.m_pEngine = &r.engine;
    map.Follow();
    // Still the article and the message from above: following a map link sends the owner nothing.
    EXPECT_EQ(r.owner.messages.size(), 2u);
    CInformationLink::Opener() = saved;
}

// A viewport whose extent can be no view (narrower than the narrowest zoom,
// down to no width at all once scaled), as a record may carry it, leaves
// the view and the projection as they were, whether a link asks or the view
// is set directly; a narrow one that can be a view is taken.
TEST(InformationLink, AViewportTooNarrowToShowLeavesTheViewAsItWas)
{
    // The first five are refused because one side is too small, for instance 10.0000005 - 10 =
    // 0.0000005. The last two are taken: one is 0.00001 on each side, the other an ordinary view.
    const CGeoRect cases[] = {
        {0, 1e-300, 1e-300, 0},
        {0, 40, 5e-324, 30},
        {10, 5e-7, 20, 0},
        {10, 20, 10.0000005, 0},
        {-1e-7, 40, 1e-7, 30},
        {10, 20, 10.00001, 19.99999},
        {-10, 60, 30, 35},
    };
    for (const CGeoRect& v : cases) {
        SCOPED_TRACE(testing::Message() << v.x1 << ", " << v.y1 << ", " << v.x2 << ", " << v.y2);
        // The limit is 0.000001 and must be met by width and height alike. The absolute value is
        // used, so the direction of the box plays no part in the expectation.
        const bool taken = std::fabs(v.x2 - v.x1) >= 1e-6 && std::fabs(v.y1 - v.y2) >= 1e-6;
        InputRig r;
        CInformationLink link;
        link.m_nKind = LINK_VIEWPORT;
        link.m_strProjection = "+proj=merc";
        link.m_Viewport = v;
        link.m_pEngine = &r.engine;
        const CGeoRect before = r.engine.m_Extent;
        link.Follow();
        // Extent and projection must change together or not at all. A refused box that still
        // switched to "+proj=merc" would fail on the next line.
        EXPECT_EQ(r.engine.m_Extent == before, !taken);
        EXPECT_EQ(r.engine.m_strProjection == kDefaultProjection, !taken);
        EXPECT_TRUE(std::isfinite(r.engine.m_dScaleX) && std::isfinite(r.engine.m_dScaleY));
        EXPECT_TRUE(CMapView::IsViewExtent(r.engine.m_Extent));

        r.engine.SetProjection("");
        // Read after SetProjection, so that whatever the change of projection does to the view is
        // not blamed on SetExtent.
        const CGeoRect now = r.engine.m_Extent;
        r.engine.SetExtent(v.x1, v.y1, v.x2, v.y2);
        // The next three calls have no width, no height and an infinite top edge. None may take
        // effect, whether or not the first call did; for the cases that were taken, the checks
        // below still demand a showable extent and finite scales.
        r.engine.SetExtent(v.x1, v.y1, v.x1, v.y2);
        r.engine.SetExtent(v.x1, v.y1, v.x2, v.y1);
        r.engine.SetExtent(v.x1, HUGE_VAL, v.x2, v.y2);
        if (!taken) {
            EXPECT_EQ(r.engine.m_Extent, now);
        }
        EXPECT_TRUE(CMapView::IsViewExtent(r.engine.m_Extent));
        EXPECT_TRUE(std::isfinite(r.engine.m_dScaleX) && std::isfinite(r.engine.m_dScaleY));
    }
}

TEST(InformationLink, OnlyWebAndMailAddressesOpenWithoutAsking)
{
    struct Case {
        const char* url;
        bool web;
    };
    const std::vector<Case> cases = {
        {"http://example.org/a", true},  {"https://example.org", true}, {"HTTPS://example.org", true},
        {"mailto:a@example.org", true},  {"mailto:", false},            {"http://", false},
        {"file:///etc/passwd", false},   {"ftp://example.org", false},  {"javascript:alert(1)", false},
        {"/usr/bin/xterm", false},       {"C:\\maps\\a.htm", false},    {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CInformationLink::IsWebAddress(c.url), c.web) << c.url;

    std::vector<std::string> opened;
    // Replaces the opener below CInformationLink, so OpenAddress runs its real check while nothing
    // is launched. The call returns the previous opener, which is put back at the end.
    plat::LinkOpener saved = plat::SetLinkOpener([&](const QUrl& url) {
        opened.push_back(url.toString().toStdString());
        return true;
    });
    auto sink = std::make_shared<plat::RecordingSink>();
    plat::ScopedMessageSink scope(sink);

    CInformationLink::OpenAddress("https://example.org/a");
    EXPECT_TRUE(sink->boxes.empty());
    // The answer has to be queued before the call, because the box is raised and answered inside
    // OpenAddress.
    sink->Answer(IDNO);
    CInformationLink::OpenAddress("file:///etc/passwd");
    ASSERT_EQ(sink->boxes.size(), 1u);
    EXPECT_EQ(sink->boxes[0].text, "Open \"file:///etc/passwd\"?\n\nIt is not a web address.");
    // The low four bits of the type hold the button set; the mask removes the icon and default
    // button flags.
    EXPECT_EQ(sink->boxes[0].type & 0xF, static_cast<UINT>(MB_YESNO));
    sink->Answer(IDYES);
    CInformationLink::OpenAddress("file:///tmp/map.htm");
    CInformationLink::OpenAddress("");
    // Two boxes for the two file addresses: the empty address neither asks nor opens. The first
    // file is missing from the opened list because its answer was No.
    EXPECT_EQ(sink->boxes.size(), 2u);
    EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/a", "file:///tmp/map.htm"}));
    plat::SetLinkOpener(saved);
}

TEST(LinkMenu, AnObjectFillsItWithLinkIdsOrTheGreyedNoLinksEntry)
{
    InputRig r;
    CGraphicObject object;
    object.m_pMapEngine = &r.engine;
    {
        // This menu lives in its own scope, so it is gone before links are added and a second,
        // fresh menu is filled.
        CLinkMenu menu;
        ASSERT_TRUE(object.BuildContextMenu(&menu, 0, 0));
        ASSERT_EQ(menu.GetMenuItemCount(), 1);
        EXPECT_EQ(menu.GetItem(0).id, kNoLinksCommand);
        EXPECT_EQ(kNoLinksCommand, 49999u);
        EXPECT_EQ(menu.GetItem(0).text, "No Links specified");
        EXPECT_NE(menu.GetItem(0).flags & MF_GRAYED, 0u);
    }
    auto web = std::make_unique<CInformationLink>();
    web->SetData("example.org", LINK_WEBPAGE);
    object.AddLink(std::move(web));
    auto note = std::make_unique<CInformationLink>();
    note->SetData("5", LINK_MESSAGE);
    note->SetCaption("A note");
    object.AddLink(std::move(note));
    CLinkMenu menu;
    ASSERT_TRUE(object.BuildContextMenu(&menu, 0, 0));
    ASSERT_EQ(menu.GetMenuItemCount(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(menu.GetItem(i).id, 50000u + static_cast<UINT>(i));
        // The rows are owner-drawn, so the menu has no text to fall back on: without a data record
        // there would be no caption or kind to draw.
        EXPECT_NE(menu.GetItem(i).flags & MF_OWNERDRAW, 0u);
        ASSERT_NE(menu.GetItem(i).data, nullptr);
    }
    const auto* second = static_cast<const LinkMenuItem*>(menu.GetItem(1).data);
    EXPECT_STREQ(second->caption, "A note");
    EXPECT_EQ(second->kind, LINK_MESSAGE);

    // The chosen row comes back as its command.
    CLinkMenu::LinkTracker saved = CLinkMenu::LinkTrackerHook();
    // The hook stands in for showing the popup and waiting for the user. It picks the second row,
    // and Track must hand back that row's id, 50001, which OnCommand resolves to link index 1.
    CLinkMenu::LinkTrackerHook() = [](const CLinkMenu& m, POINT, CWnd*) { return m.GetItem(1).id; };
    EXPECT_EQ(menu.Track(POINT{0, 0}, nullptr), 50001u);
    CLinkMenu::LinkTrackerHook() = saved;
}

TEST(LinkMenu, RowsMeasureAndDrawTheirCaptionIconColumnAndHighlight)
{
    CLinkMenu menu;
    LinkMenuItem item{};
    std::strcpy(item.caption, "Lisbon harbour");
    item.kind = LINK_WEBPAGE;
    const SIZE size = menu.MeasureItem(item);
    QImage scratch(1, 1, QImage::Format_RGB32);
    CDC measure(&scratch);
    // The text must be measured in the font the menu itself uses, or the widths would not agree.
    measure.SelectObject(CLinkMenu::GuiFont(false));
    const SIZE text = measure.GetTextExtent("Lisbon harbour");
    // A row is 48 pixels wider than its caption and 4 taller, but at least 20 high: text 13 high
    // would give 17 and is raised to 20. The empty caption below relies on the same minimum.
    EXPECT_EQ(size.cx, text.cx + 48);
    EXPECT_EQ(size.cy, std::max<LONG>(text.cy + 4, 20));
    LinkMenuItem empty{};
    EXPECT_GE(menu.MeasureItem(empty).cy, 20);

    auto px = [](const QImage& img, int x, int y) { return img.pixel(x, y) & 0xFFFFFFu; };
    // A COLORREF keeps red in the low byte while the image keeps blue there, so the two have to be
    // swapped before they can be compared. The helper above drops the image's alpha byte for the
    // same reason.
    auto rgb = [](COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); };
    QImage image(200, 24, QImage::Format_RGB32);
    // Bright green serves as a marker: a pixel the row failed to paint would still be green.
    image.fill(0xFF00FF00u);
    CDC dc(&image);
    const RECT rc{0, 0, 200, 24};
    menu.DrawItem(&dc, rc, ODS_SELECTED, item);
    // Sampled far to the right and low in the row, well clear of the icon column, where only the
    // background of the selected row should be.
    EXPECT_EQ(px(image, 190, 20), rgb(GetSysColor(COLOR_HIGHLIGHT)));
    EXPECT_EQ(px(image, 0, 10), rgb(GetSysColor(COLOR_BTNHIGHLIGHT)));    // left edge
    EXPECT_EQ(px(image, 10, 0), rgb(GetSysColor(COLOR_BTNHIGHLIGHT)));    // top edge
    // The icon column covers x from 0 to 19 over the full height of 24. Light left and top edges
    // with dark right and bottom ones make it look raised.
    EXPECT_EQ(px(image, 19, 10), rgb(GetSysColor(COLOR_BTNSHADOW)));      // right edge
    EXPECT_EQ(px(image, 10, 23), rgb(GetSysColor(COLOR_BTNSHADOW)));      // bottom edge
    EXPECT_EQ(px(image, 1, 20), rgb(GetSysColor(COLOR_BTNFACE)));         // inside the column

    // The image is cleared again so that the plain row cannot pass on pixels left from the
    // selected one.
    image.fill(0xFF00FF00u);
    menu.DrawItem(&dc, rc, 0, item);
    EXPECT_EQ(px(image, 190, 20), rgb(GetSysColor(COLOR_MENU)));
    // This pixel was the light edge of the column before. Without selection the column is not
    // raised and the plain menu colour reaches the left border.
    EXPECT_EQ(px(image, 0, 10), rgb(GetSysColor(COLOR_MENU)));
}
