// The feature list: the click that puts a record's object on the map and
// shows or hides it, the rows it draws, the era texts and their fitting,
// sorting, and the context menu of rows with an object.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <QApplication>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <gtest/gtest.h>

#include "mapengine/objects/BezierText.h"
#include "mapengine/objects/ObjectMenu.h"
#include "mapengine/objects/SiteObject.h"
#include "mapui/features/FeatureListCtrl.h"
#include "platform/ui/gdi/dc.h"
#include "platform/ui/gdi/syscolors.h"
#include "platform/ui/messagebox.h"
#include "tests/mapengine/FeatureRig.h"

using namespace featurerig;

// Allocations of one size fail once while armed: the out-of-memory paths
// of a click, which must leave nothing behind. AddressSanitizer owns the
// allocation functions (and pairs them across every library, lazily opened
// ones too), so under it the replacement is left out and the test skipped.
#if defined(__SANITIZE_ADDRESS__)
#define FEATURE_LIST_FAILING_NEW 0
#else
// Defined as 0 or 1 in both branches, since it is read by #if here and by an ordinary if in the
// memory test.
#define FEATURE_LIST_FAILING_NEW 1
#endif

namespace {
// Byte count of the request to refuse, with 0 meaning disarmed. Being thread_local, it leaves
// allocations made by other threads alone while a test has it armed.
thread_local size_t g_failAllocationOfSize = 0;
}  // namespace

#if FEATURE_LIST_FAILING_NEW
// Replaces the allocator for the whole test program, so outside an armed click it must behave like
// the ordinary one. A request fails on an exact size match, which is how a test picks one
// particular object or array growth.
void* operator new(size_t n)
{
    if (g_failAllocationOfSize != 0 && n == g_failAllocationOfSize) {
        // Disarmed before the throw, so that the code handling the failure can allocate again,
        // even a block of the same size, for instance while building its message.
        g_failAllocationOfSize = 0;
        throw std::bad_alloc();
    }
    // malloc(0) may return null, but operator new must give a real pointer, so a request for zero
    // bytes takes one.
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
// Blocks now come from malloc, so both the plain and the sized delete have to hand them to free.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
#endif

namespace {

constexpr COLORREF kKey = RGB(255, 0, 255);

// A feature list wired to the base rig's engine, with message boxes recorded. Members are
// destroyed in reverse order, so the list goes before the images it was given a pointer to, and
// the engine in the base outlives both. The default rows end with two names out of alphabetical
// order, which gives the sort by name something to move.
struct ListRig : FeatureRig {
    CImageList images;
    CFeatureListCtrl list;
    std::shared_ptr<plat::RecordingSink> sink = std::make_shared<plat::RecordingSink>();
    plat::ScopedMessageSink scopedSink{sink};

    explicit ListRig(const std::vector<uint32_t>& rows = {kJerusalem, kJordan, kMountHermon, kNamelessRuin,
                                                          kTwentyByteName, kTelAviv})
        : FeatureRig(false)
    {
        images.Create(140, 16, kKey);
        list.resize(400, 300);
        list.SetMapEngine(&engine);
        list.SetImageList(&images);
        // Drawing and click tests rely on these widths as pixel positions: the two glyph columns
        // start at 0 and 20, the name at 40 and the era at 340, ending at 380.
        const int widths[4] = {20, 20, 300, 40};
        list.SetColumnWidths(widths);
        for (uint32_t r : rows)
            list.AddRecordRow(r);
        list.show();
    }
    // Sorting moves records between rows, so tests look the row up by record. Gives -1 when the
    // record has no row.
    int Row(uint32_t record) const
    {
        for (int row = 0; row < list.topLevelItemCount(); ++row)
            if (list.RecordIndexOf(row) == record)
                return row;
        return -1;
    }
    // A press of the left button at x in the row, as the user does it.
    void PressAt(int row, int x)
    {
        // Both the item's rectangle and x are in viewport coordinates, so x counts from the list's
        // left edge while it is not scrolled sideways.
        const QRect r = list.visualItemRect(list.topLevelItem(row));
        const QPointF at(x, r.center().y());
        QMouseEvent press(QEvent::MouseButtonPress, at, list.viewport()->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        // sendEvent delivers the event before it returns, so a test can check the result straight
        // after PressAt without running an event loop.
        QApplication::sendEvent(list.viewport(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, list.viewport()->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(list.viewport(), &release);
    }
    // Collects every match instead of stopping at the first, so that a click adding a second
    // object for the same record would show. The pointers are borrowed from the engine's array.
    std::vector<CGraphicObject*> ObjectsOf(uint32_t record) const
    {
        std::vector<CGraphicObject*> out;
        for (const auto& o : engine.m_GraphicObjectArray)
            if (static_cast<uint32_t>(o->m_lObjectID) == record)
                out.push_back(o.get());
        return out;
    }
    // Draws one row into an image of its own, without the widget's painting. The green ground
    // makes pixels that DrawItem leaves untouched stand out, and the default width of 420 reaches
    // past the last column's end at 380.
    QImage DrawRow(int row, bool selected, int width = 420, int height = 16)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(0xFF00FF00u);
        CDC canvas(&image);
        list.DrawItem(&canvas, RECT{0, 0, width, height}, row, selected, false);
        return image;
    }
};

// The two colour types hold red at opposite ends: RGB(255, 0, 0) is 0x000000FF as a COLORREF and
// 0xFFFF0000 as a QRgb. Comparing pixels without this conversion would swap red and blue.
QRgb Rgb(COLORREF c) { return qRgb(GetRValue(c), GetGValue(c), GetBValue(c)); }

}  // namespace

TEST(FeatureList, ClicksOnTheFirstColumnAddOnceThenHideAndShow)
{
    struct Case {
        uint32_t record;
        int kind;  // -1: the record gives no object
    };
    const std::vector<Case> cases = {
        {kJerusalem, GOK_SITE},
        {kJordan, GOK_CURVEDTEXT},
        {kMountHermon, -1},   // a bare block
        {kNamelessRuin, -1},  // no block
    };
    for (const Case& c : cases) {
        ListRig rig;
        const int row = rig.Row(c.record);
        rig.PressAt(row, 5);
        std::vector<CGraphicObject*> objects = rig.ObjectsOf(c.record);
        if (c.kind < 0) {
            EXPECT_TRUE(objects.empty()) << c.record;
            EXPECT_EQ(rig.engine.GetObjectCount(), 0) << c.record;
            continue;
        }
        ASSERT_EQ(objects.size(), 1u) << c.record;
        CGraphicObject* o = objects[0];
        EXPECT_EQ(o->m_nKind, c.kind);
        // GOF_TRANSIENT is in the mask but not in the expected value, so the test also requires
        // that flag to be clear.
        EXPECT_EQ(o->m_dwFlags & (GOF_SHOWN | GOF_USER | GOF_TRANSIENT), DWORD(GOF_SHOWN | GOF_USER));
        const FeatureRecord r = AllRecords()[c.record];
        EXPECT_EQ(o->m_strText, r.strName);
        EXPECT_EQ(o->m_nCode, r.nCode);
        EXPECT_EQ(o->m_dwPeriods, r.dwPeriodMask);

        // Hiding and showing tell the document, or a repaint laying again
        // the map's kept picture would go on showing the object, or lacking it.
        const uint64_t beforeHiding = rig.engine.Generation();
        rig.PressAt(row, 5);
        // The same pointer must come back: the second press hides the existing object, and neither
        // deletes it nor adds another.
        ASSERT_EQ(rig.ObjectsOf(c.record), objects);
        EXPECT_FALSE(o->m_dwFlags & GOF_SHOWN);
        EXPECT_TRUE(o->m_dwFlags & GOF_USER);
        EXPECT_NE(rig.engine.Generation(), beforeHiding);
        const uint64_t beforeShowing = rig.engine.Generation();
        rig.PressAt(row, 20);  // the column's right end counts too
        EXPECT_TRUE(o->m_dwFlags & GOF_SHOWN);
        EXPECT_NE(rig.engine.Generation(), beforeShowing);
        EXPECT_EQ(rig.engine.GetObjectCount(), 1);
    }
}

TEST(FeatureList, AClickOnTheNameOnlySelectsTheRow)
{
    ListRig rig;
    const int row = rig.Row(kJerusalem);
    // 60 lies in the name column, which runs from 40 to 340.
    rig.PressAt(row, 60);
    EXPECT_EQ(rig.engine.GetObjectCount(), 0);
    EXPECT_EQ(rig.list.m_nClickedRow, row);
    EXPECT_TRUE(rig.list.topLevelItem(row)->isSelected());
}

TEST(FeatureList, APlaceSiteCarriesItsRecord)
{
    ListRig rig;
    // Calls the click handler directly, leaving out the mouse events that the tests above go
    // through.
    rig.list.ClickShownColumn(rig.Row(kJerusalem));
    auto* site = dynamic_cast<CSiteObject*>(rig.list.ObjectOfRecord(kJerusalem));
    ASSERT_NE(site, nullptr);
    const FeatureRecord r = AllRecords()[kJerusalem];
    // Records keep coordinates as whole millionths of a degree, so 35500000 becomes 35.5 degrees
    // on the object.
    EXPECT_DOUBLE_EQ(site->m_dLongitude, r.nLongitude * 1e-6);
    EXPECT_DOUBLE_EQ(site->m_dLatitude, r.nLatitude * 1e-6);
    EXPECT_EQ(site->m_nCategory, 8);
    EXPECT_EQ(site->m_nSymbolCell, CFeatureCodeInfo::GetSymbolIndex(202));
    EXPECT_EQ(site->m_pMapEngine, &rig.engine);
    EXPECT_EQ(site->m_lObjectID, static_cast<int32_t>(kJerusalem));
}

TEST(FeatureList, RunningOutOfMemoryEndsTheClickAndLeavesNothing)
{
    if (!FEATURE_LIST_FAILING_NEW)
        GTEST_SKIP() << "allocation failures cannot be injected under AddressSanitizer";
    // Objects the engine holds before the click; with 37 its array is full
    // to its capacity, and adding grows it to 74.
    constexpr int kFull = 37;
    // Each case names the allocation to refuse: the new object itself in the first two, the growth
    // of the engine's array in the third. There the object already exists when the failure comes,
    // so the click has to give it up again.
    struct Case {
        uint32_t record;
        size_t failingSize;
        int before;
        const char* message;
    };
    const std::vector<Case> cases = {
        {kJerusalem, sizeof(CSiteObject), 0, kNewSiteMemoryText},
        {kJordan, sizeof(CBezierText), 0, kNewCurvedTextMemoryText},
        {kJerusalem, 2 * kFull * sizeof(GraphicObjectPtr), kFull, kAddObjectMemoryText},
    };
    for (const Case& c : cases) {
        ListRig rig;
        for (int i = 0; i < c.before; ++i) {
            auto other = GraphicObjectPtr(new CSiteObject);
            // An id of -1 matches none of the records in the list, so these fillers cannot be
            // taken for the clicked record's object.
            other->m_lObjectID = -1;
            rig.engine.InsertObject(i, std::move(other));
        }
        // The third case needs a full array, so that adding one more object asks for exactly 74
        // pointers. With spare capacity no such request would come. shrink_to_fit is only a
        // request to the library, hence the check that follows.
        rig.engine.m_GraphicObjectArray.shrink_to_fit();
        ASSERT_EQ(rig.engine.m_GraphicObjectArray.capacity(), static_cast<size_t>(c.before));
        // Armed for the click alone, after the rig is built, so that setting up cannot use up the
        // failure.
        g_failAllocationOfSize = c.failingSize;
        rig.list.ClickShownColumn(rig.Row(c.record));
        // If the click made no request of that size, the failure would still be pending and would
        // strike a later allocation.
        g_failAllocationOfSize = 0;
        EXPECT_EQ(rig.engine.GetObjectCount(), c.before) << c.message;
        EXPECT_EQ(rig.list.ObjectOfRecord(c.record), nullptr) << c.message;
        ASSERT_EQ(rig.sink->boxes.size(), 1u) << c.message;
        EXPECT_EQ(rig.sink->boxes[0].text, c.message);
    }
}

TEST(FeatureList, EraTexts)
{
    struct Case {
        DWORD mask;
        const char* era;
    };
    // Masks with bits of several eras show the precedence: 0x400010 joins a bit that alone reads
    // "OT" to one that alone reads "Modern" and gives "OT", while 0x500000 also holds the "Modern"
    // bit and gives "NT". 0x20 alone gives nothing, yet added to 0x400000 it turns "Modern" into
    // "All".
    const std::vector<Case> cases = {
        {0x555550, "OT"}, {0x10, "OT"},    {0x15550, "OT"},     {0x400010, "OT"}, {0x140000, "NT"},
        {0x40000, "NT"},  {0x500000, "NT"}, {0x400000, "Modern"}, {0x400020, "All"}, {0, ""},
        {0x20, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CFeatureListCtrl::EraText(c.mask), c.era) << std::hex << c.mask;
}

TEST(FeatureList, ATextTooWideLosesItsEndToAnEllipsis)
{
    QImage image(10, 10, QImage::Format_RGB32);
    // The image just gives the device context something to measure on; its size does not limit the
    // texts.
    CDC dc(&image);
    CFont font;
    font.CreatePointFont(80, "MS Sans Serif");
    dc.SelectObject(font);
    // Widths are measured, not written as numbers, because they depend on the font the machine
    // supplies. FitText keeps 4 pixels of the given width free: at whole + 4 the text stays, and
    // one pixel less cuts it.
    const int whole = dc.GetTextExtent("Modern").cx;
    const int cut = dc.GetTextExtent("Mod...").cx;
    const int dots = dc.GetTextExtent("...").cx;
    EXPECT_EQ(CFeatureListCtrl::FitText(&dc, "Modern", whole + 4), "Modern");
    EXPECT_EQ(CFeatureListCtrl::FitText(&dc, "Modern", whole + 3), CFeatureListCtrl::FitText(&dc, "Modern", whole + 3));
    EXPECT_NE(CFeatureListCtrl::FitText(&dc, "Modern", whole + 3), "Modern");
    EXPECT_EQ(CFeatureListCtrl::FitText(&dc, "Modern", cut + 4), "Mod...");
    // Where only the dots fit, the dots; never a lone "..." while a letter fits.
    EXPECT_EQ(CFeatureListCtrl::FitText(&dc, "Modern", dots + 4), "...");
    EXPECT_EQ(CFeatureListCtrl::FitText(&dc, "Modern", 0), "...");
    EXPECT_EQ(CFeatureListCtrl::FitText(&dc, "Modern", dc.GetTextExtent("M...").cx + 4), "M...");
    // A cut text keeps within 255 bytes, the dots included.
    const std::string cutLong = CFeatureListCtrl::FitText(&dc, std::string(400, 'W'), 3000);
    // At most 252 letters can remain, since the three dots count towards the 255.
    EXPECT_LE(cutLong.size(), 255u);
    EXPECT_EQ(cutLong.substr(cutLong.size() - 3), "...");
}

TEST(FeatureList, ANameOfTwentyBytesWithoutATerminatorPrintsTwentyBytes)
{
    ListRig rig;
    const FeatureRecord r = AllRecords()[kTwentyByteName];
    ASSERT_EQ(r.strName, "TwentyByteNameNoZero");
    QImage probe(10, 10, QImage::Format_RGB32);
    CDC dc(&probe);
    CFont font;
    font.CreatePointFont(80, "MS Sans Serif");
    dc.SelectObject(font);
    const int extent = dc.GetTextExtent(r.strName).cx;

    // A selected row fills its name cell, the text plus 5 pixels wide, in
    // the highlight colour.
    const QImage row = rig.DrawRow(rig.Row(kTwentyByteName), true);
    const int left = 40;
    const QRgb highlight = Rgb(GetSysColor(COLOR_HIGHLIGHT));
    // The fill covers extent + 5 pixels from 40, so the last highlighted one is at 40 + extent +
    // 4. For an extent of 120 that is 164, and 165 has the window colour again. A stray byte
    // printed after the twentieth would widen the fill and fail the last check.
    EXPECT_EQ(row.pixel(left, 0), highlight);
    EXPECT_EQ(row.pixel(left + extent + 4, 0), highlight);
    EXPECT_EQ(row.pixel(left + extent + 5, 0), Rgb(GetSysColor(COLOR_WINDOW)));
}

TEST(FeatureList, RowsShowTheObjectsStateAndTheEra)
{
    ListRig rig;
    const int row = rig.Row(kJerusalem);
    auto glyph = [&](const QImage& image, int x) { return image.copy(x, 0, 16, 16); };
    // Builds the reference picture by drawing the glyph on the window colour, as the row does, so
    // that its transparent parts compare equal too. Glyphs sit 2 pixels into their 20-pixel
    // columns, hence the copies at 2 and 22.
    auto expected = [&](int index) {
        QImage image(16, 16, QImage::Format_RGB32);
        image.fill(Rgb(GetSysColor(COLOR_WINDOW)));
        CDC dc(&image);
        rig.images.Draw(&dc, index, 0, 0);
        return image;
    };
    QImage before = rig.DrawRow(row, false);
    EXPECT_EQ(glyph(before, 2), expected(2));   // not on the map
    EXPECT_EQ(glyph(before, 22), expected(4));  // no user object
    // Guards the comparisons around it: if the images were blank or alike, they would pass
    // whatever the row drew.
    EXPECT_NE(expected(1), expected(2));
    rig.list.ClickShownColumn(row);
    QImage after = rig.DrawRow(row, false);
    EXPECT_EQ(glyph(after, 2), expected(1));
    EXPECT_EQ(glyph(after, 22), expected(3));
    // The era cell ("OT" for every period) starts after the name column,
    // on the window colour; an unselected name is on it too.
    EXPECT_EQ(after.pixel(40, 0), Rgb(GetSysColor(COLOR_WINDOW)));
    // The shape of the letters depends on the font, so the test asks merely for some dark pixels
    // within the era column.
    int dark = 0;
    for (int x = 340; x < 380; ++x)
        for (int y = 0; y < 16; ++y)
            dark += qGray(after.pixel(x, y)) < 128;
    EXPECT_GT(dark, 0);
}

TEST(FeatureList, SortingTheFirstColumnTwiceListsTheShownFirst)
{
    ListRig rig;
    rig.list.ClickShownColumn(rig.Row(kTelAviv));
    rig.list.ClickShownColumn(rig.Row(kJordan));
    rig.list.OnColumnClick(0);
    // The first click sorts the shown rows to the end, rows 4 and 5 of six. Jordan precedes Tel
    // Aviv after both clicks, although Tel Aviv was shown first, so the second click swaps the
    // groups and does not simply reverse the list.
    EXPECT_EQ(rig.list.RecordIndexOf(4), kJordan);
    EXPECT_EQ(rig.list.RecordIndexOf(5), kTelAviv);
    rig.list.OnColumnClick(0);
    EXPECT_EQ(rig.list.RecordIndexOf(0), kJordan);
    EXPECT_EQ(rig.list.RecordIndexOf(1), kTelAviv);

    // Names by character code: upper case before lower case.
    rig.list.OnColumnClick(2);
    const std::vector<uint32_t> byName = {kJerusalem, kJordan, kMountHermon, kNamelessRuin, kTelAviv,
                                          kTwentyByteName};
    for (int row = 0; row < 6; ++row)
        EXPECT_EQ(rig.list.RecordIndexOf(row), byName[static_cast<size_t>(row)]) << row;
    // A new column starts ascending even after two clicks on another one; this second click on the
    // same column turns it round.
    rig.list.OnColumnClick(2);
    EXPECT_EQ(rig.list.RecordIndexOf(0), kTwentyByteName);
}

TEST(FeatureList, OnlyARowWithAnObjectOpensTheDesignMenu)
{
    ListRig rig;
    std::vector<std::vector<UINT>> shown;
    CObjectMenu::Tracker old = CObjectMenu::TrackerHook();
    // Stands in for the popup, which would otherwise wait for the user. It notes the commands
    // offered and returns 0, meaning that none was chosen, so the objects stay as they are.
    CObjectMenu::TrackerHook() = [&](const CObjectMenu& menu, POINT, CWnd*) {
        shown.push_back(menu.CommandIds());
        return 0u;
    };
    auto at = [&](uint32_t record) {
        // The point lies 50 pixels into the row, in the name column: the menu is not tied to the
        // column that shows and hides.
        const QRect r = rig.list.visualItemRect(rig.list.topLevelItem(rig.Row(record)));
        return POINT{r.left() + 50, r.center().y()};
    };
    rig.list.ShowContextMenu(at(kJerusalem));
    EXPECT_TRUE(shown.empty());
    // The row is recorded as clicked even when no menu opens.
    EXPECT_EQ(rig.list.m_nClickedRow, rig.Row(kJerusalem));
    rig.list.ClickShownColumn(rig.Row(kJerusalem));
    rig.list.ShowContextMenu(at(kJerusalem));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], (std::vector<UINT>{ID_OBJECT_DELETE, ID_OBJECT_PROPERTIES, ID_OBJECT_ADDFEATURE}));
    CObjectMenu::TrackerHook() = old;
}
