// The region object on a window-less engine of one pixel a degree: its
// creation, hatch, tint and outlines, the popup, the commands, the mouse
// and its record.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mapengine/objects/MapEngineMenu.h"
#include "mapengine/engine/MapEngineWnd.h"
#include "mapengine/layers/ObjectPainter.h"
#include "mapengine/objects/InformationLink.h"
#include "mapengine/objects/ObjectMenu.h"
#include "mapengine/objects/RegionObject.h"
#include "platform/base/winmath.h"
#include "platform/ui/messages.h"
#include "platform/ui/wnd/wnd.h"
#include "tests/mapengine/SiteRig.h"
#include "tests/support/ArchiveBytes.h"
#include "tests/support/WholeWorldView.h"

namespace {

// Places a region by a simulated click, calls its handlers with client pixels and reads back
// pixels, vertices, menus or stored bytes. Client (180, 90) is longitude 0 and latitude 0, with y
// running down: (130, 70) is (-50, 20). A right click comes before a menu is built because it sets
// the selection that the menu and some commands go by. That selection is held both by the region
// and by its outline, and tests that edit vertices directly refresh the flattening or the bounds
// before they rely on them.
constexpr QRgb kWhite = 0xFFFFFFu;
// The default fill 0x50C8C8 multiplies white into (200, 200, 80).
constexpr QRgb kTintedWhite = 0xC8C850u;

// Adds one placed region to the engine, surface and device context of SiteRig. The pointer is
// borrowed from the engine, and a new rig is in view mode until a test switches it.
struct RegionRig : SiteRig {
    CRegionObject* region = nullptr;

    // A new region placed by a click at (180, 90): the rectangle from
    // (130, 70) to (230, 110).
    RegionRig()
    {
        surface.fill(0xFFFFFFFFu);
        auto o = GraphicObjectPtr(new CRegionObject);
        region = static_cast<CRegionObject*>(engine.InsertObject(0, std::move(o)));
        region->m_pMapEngine = &engine;
        // FALSE starts a placing that waits for a click. The engine has to be set by then, and the
        // press that follows completes the region.
        region->BeginCreate(FALSE);
        region->OnLButtonDown(&dc, MK_LBUTTON, 180, 90);
        // The placing click drew it once.
        surface.fill(0xFFFFFFFFu);
    }
    void Draw() { region->Draw(&dc, nullptr); }
    CObjectMenu MenuAt(int x, int y)
    {
        CObjectMenu menu = CObjectMenu::Popup(MENU_REGIONOBJECT);
        // The click selects what lies under the point, and the menu is built from that selection,
        // so the two calls can't change places.
        region->OnRButtonDown(&dc, MK_RBUTTON, x, y);
        EXPECT_TRUE(region->BuildContextMenu(&menu, x, y));
        return menu;
    }
};

std::vector<UINT> Layout(const CObjectMenu& m)
{
    std::vector<UINT> ids;
    // Separators become 0, so one list of numbers pins the order of the items and their grouping
    // together.
    for (int i = 0; i < m.GetMenuItemCount(); ++i)
        ids.push_back((m.GetItem(i).flags & MF_SEPARATOR) ? 0 : m.GetItem(i).id);
    return ids;
}

// The item found is used without a check, so the id has to be in the menu.
bool Grey(const CObjectMenu& m, UINT id) { return (m.FindItem(id)->flags & MF_GRAYED) != 0; }
bool Checked(const CObjectMenu& m, UINT id) { return (m.FindItem(id)->flags & MF_CHECKED) != 0; }

std::vector<uint8_t> Store(CGraphicObject& o)
{
    CArchive ar;
    // Writes the object with its class record in front, as a document holds it, and not just its
    // fields.
    ar.WriteObject(&o);
    return ar.GetBuffer();
}

}  // namespace

TEST(RegionObject, ANewRegionIsARectangleOfFourCuspCurvesAroundTheClick)
{
    RegionRig rig;
    CRegionObject& r = *rig.region;
    EXPECT_EQ(r.m_strText, "Region");
    EXPECT_EQ(r.m_nKind, GOK_REGION);
    // GOF_PLACING is in the mask and missing from the expected value, so the test also demands
    // that placing is over.
    EXPECT_EQ(r.m_dwFlags & (GOF_PLACING | GOF_COMPLETE | GOF_SHOWN | GOF_USER | GOF_AUTOSIZE),
              static_cast<DWORD>(GOF_COMPLETE | GOF_SHOWN | GOF_USER | GOF_AUTOSIZE));
    ASSERT_EQ(r.GetRegionCount(), 1);
    const CRegion& outline = *r.GetRegion(0);
    EXPECT_EQ(outline.m_pOwner, &r);
    ASSERT_EQ(outline.GetVertexCount(), 4);
    // Clockwise from the top left: the click's position plus or minus 50 degrees of longitude and
    // 20 of latitude.
    const double corners[4][2] = {{-50, 20}, {50, 20}, {50, -20}, {-50, -20}};
    for (int i = 0; i < 4; ++i) {
        const RegionVertex& v = outline.Vertices()[static_cast<size_t>(i)];
        EXPECT_EQ(v.flags, RVF_CURVE | RVF_CUSP);
        EXPECT_DOUBLE_EQ(v.longitude, corners[i][0]);
        EXPECT_DOUBLE_EQ(v.latitude, corners[i][1]);
    }
    // The out control lies a third of the way to the next vertex, at -16.67, and the in control a
    // third of the way back to the previous one, at latitude 6.67. A cubic curve with its controls
    // there is a straight line, which is why the curves draw a plain rectangle.
    EXPECT_NEAR(outline.Vertices()[0].outLongitude, -50 + 100.0 / 3, 1e-12);
    EXPECT_NEAR(outline.Vertices()[0].inLatitude, 20 - 40.0 / 3, 1e-12);
    // The bounds hold the outline, grown by twice the tolerance.
    EXPECT_TRUE(EqualRect(r.m_rcBounds, RECT{124, 64, 236, 116}));
    // There is no region popup in view mode; -1 says so.
    EXPECT_EQ(r.GetContextMenuIndex(), -1);
    rig.engine.m_bDesignMode = TRUE;
    EXPECT_EQ(r.GetContextMenuIndex(), MENU_REGIONOBJECT);
}

TEST(RegionObject, ViewModeTintsTheMapLikeColouredGlass)
{
    RegionRig rig;
    // A black band across rows 85 to 94, to show that the tint multiplies: black times any colour
    // stays black, which painting over would not give.
    for (int x = 0; x < 360; ++x)
        for (int y = 85; y < 95; ++y)
            rig.surface.setPixel(x, y, 0xFF000000u);
    rig.Draw();
    EXPECT_EQ(rig.Px(180, 80), kTintedWhite);
    EXPECT_EQ(rig.Px(140, 100), kTintedWhite);
    EXPECT_EQ(rig.Px(180, 90), 0u);        // black stays black
    EXPECT_EQ(rig.Px(120, 80), kWhite);    // outside
    EXPECT_EQ(rig.Px(180, 120), kWhite);
    EXPECT_EQ(rig.Px(180, 70), 0u);        // the outline, colour 0

    // With a clip only the part inside it is tinted.
    rig.surface.fill(0xFFFFFFFFu);
    // The right edge at 180 is exclusive and cuts the region in half: x = 150 lies inside the
    // clip, x = 200 in the region but outside the clip.
    const RECT clip{130, 60, 180, 120};
    rig.region->Draw(&rig.dc, &clip);
    EXPECT_EQ(rig.Px(150, 80), kTintedWhite);
    EXPECT_EQ(rig.Px(200, 80), kWhite);

    // Another fill colour takes effect with its tables.
    rig.surface.fill(0xFFFFFFFFu);
    rig.region->m_crFill = RGB(255, 0, 128);
    rig.region->BuildTintTables();
    rig.Draw();
    // White takes on the fill itself. COLORREF keeps red in its lowest byte and QRgb in its
    // highest, so RGB(255, 0, 128) reads 0xFF0080 here.
    EXPECT_EQ(rig.Px(180, 80), 0xFF0080u);
}

TEST(RegionObject, OutlinesLieOnTheTintSeenOnlyThroughTheArea)
{
    struct Case {
        int style;
        int width;
    };
    // The pairs are style and width: solid, dashed, no line, and solid at five pixels.
    for (const Case& c : std::vector<Case>{{0, 1}, {2, 1}, {1, 1}, {0, 5}}) {
        RegionRig rig;
        CRegion& outline = *rig.region->GetRegion(0);
        for (RegionVertex& v : outline.EditVertices()) {
            v.lineStyle = c.style;
            v.width = c.width;
            v.colour = RGB(255, 0, 0);
        }
        rig.Draw();
        // Counts along row 70, the top edge. The columns 150 to 209 are 60 pixels well away from
        // the corners, so a full line gives exactly 60.
        int red = 0;
        int tinted = 0;
        for (int x = 150; x < 210; ++x) {
            red += rig.Px(x, 70) == 0xFF0000u;
            tinted += rig.Px(x, 70) == kTintedWhite;
        }
        if (c.style == 1) {
            EXPECT_EQ(red, 0);  // no line: the tint shows
            EXPECT_EQ(tinted, 60);
        } else if (c.style == 2) {
            // Bounds and not exact counts, so the test doesn't depend on where the dashes start.
            EXPECT_GT(red, 20);  // dashes with the tint between
            EXPECT_GT(tinted, 20);
        } else {
            EXPECT_EQ(red, 60) << c.width;
        }
        EXPECT_EQ(rig.Px(180, 80), kTintedWhite);
        // A wide line does not reach out of the area.
        EXPECT_EQ(rig.Px(180, 68), kWhite) << c.width;
        // Five pixels centred on row 70 would cover 68 to 72. The outer half is cut off at the
        // area's edge, so 68 stays white while 72 is red.
        EXPECT_EQ(rig.Px(180, 72), c.width == 5 ? 0xFF0000u : kTintedWhite) << c.width;
    }
}

TEST(RegionObject, DesignViewHatchesAndTransparentShowsOutlinesOnly)
{
    RegionRig rig;
    rig.engine.m_bDesignMode = TRUE;
    rig.Draw();
    int fill = 0;
    int clear = 0;
    // A block of 80 by 30 pixels inside the outline, 2400 in all, counted because the hatch's
    // exact position is not what is tested.
    for (int y = 75; y < 105; ++y) {
        for (int x = 140; x < 220; ++x) {
            // The same number as kTintedWhite, since a fill multiplied into white is the fill.
            // Here it is the colour of the hatch lines.
            fill += rig.Px(x, y) == 0xC8C850u;
            clear += rig.Px(x, y) == kWhite;
        }
    }
    // The cross-hatch in the fill colour, the map between its lines.
    EXPECT_GT(fill, 100);
    EXPECT_GT(clear, fill);
    EXPECT_EQ(rig.Px(120, 80), kWhite);

    // Transparency has to drop the hatch in design mode and the tint in view mode, with the top
    // and left edges still drawn in both.
    for (BOOL design : {TRUE, FALSE}) {
        rig.engine.m_bDesignMode = design;
        rig.surface.fill(0xFFFFFFFFu);
        rig.region->m_bTransparent = TRUE;
        rig.Draw();
        EXPECT_EQ(rig.Px(180, 90), kWhite) << design;
        EXPECT_EQ(rig.Px(180, 70), 0u) << design;
        EXPECT_EQ(rig.Px(130, 90), 0u) << design;
    }
}

TEST(RegionObject, TintedOnceInOverlappingDirtyRectangles)
{
    RegionRig rig;
    // As the dirty list holds them after a merge: overlapping each other
    // and the region.
    const DirtyRectList dirty = {RECT{100, 50, 190, 130}, RECT{170, 60, 260, 120}};
    DrawObjectsOnce(&rig.dc, rig.engine, &dirty, [](const CGraphicObject&) { return true; });
    // This point lies in both rectangles, 150 only in the first and 210 only in the second. A
    // second tint would darken it to about (157, 157, 25), as 200 * 200 / 255 is 157.
    EXPECT_EQ(rig.Px(180, 90), kTintedWhite);
    EXPECT_EQ(rig.Px(150, 90), kTintedWhite);
    EXPECT_EQ(rig.Px(210, 90), kTintedWhite);
}

TEST(RegionObject, AHugeRegionTintsOnlyWhatShows)
{
    RegionRig rig;
    // Zoomed far in: the outline runs millions of pixels past the client.
    CRegion& outline = *rig.region->GetRegion(0);
    const double corners[4][2] = {{-1.0e7, 1.0e6}, {1.0e7, 1.0e6}, {1.0e7, -1.0e6}, {-1.0e7, -1.0e6}};
    for (int i = 0; i < 4; ++i) {
        RegionVertex& v = outline.EditVertices()[static_cast<size_t>(i)];
        // Without the curve flag the segments are straight, so the controls left behind at the old
        // rectangle play no part.
        v.flags = 0;
        v.longitude = corners[i][0];
        v.latitude = corners[i][1];
    }
    rig.Draw();
    // The opposite corner pixels of the client are both tinted, so clipping an outline ten million
    // degrees wide must not lose any side of it.
    EXPECT_EQ(rig.Px(0, 0), kTintedWhite);
    EXPECT_EQ(rig.Px(359, 179), kTintedWhite);
}

TEST(RegionObject, ThePopupFollowsWhatTheRightClickHit)
{
    RegionRig rig;
    rig.engine.m_bDesignMode = TRUE;
    using Ids = std::vector<UINT>;

    // A vertex of a cusp between two curves.
    CObjectMenu vertex = rig.MenuAt(130, 70);
    EXPECT_EQ(Layout(vertex), (Ids{40015, 40024, 0, 40028, 40025, 40014, 0, 40021, 40022, 40023, 0, 32861}));
    EXPECT_TRUE(Checked(vertex, ID_REGION_CUSP));
    EXPECT_TRUE(vertex.FindItem(ID_REGION_CUSP)->flags & MFT_RADIOCHECK);
    EXPECT_FALSE(Checked(vertex, ID_REGION_SMOOTH));
    EXPECT_TRUE(Grey(vertex, ID_REGION_INSERT_POINT));
    EXPECT_FALSE(Grey(vertex, ID_REGION_DELETE_POINT));
    EXPECT_TRUE(Grey(vertex, ID_REGION_DELETE_SEGMENT));  // the only outline
    // The right click selects as well as choosing the menu: vertex 0, the top left corner.
    EXPECT_EQ(rig.region->m_nSelectedVertex, 0);
    EXPECT_TRUE(rig.region->m_dwFlags & GOF_SELECTED);

    // A curve segment: only To Line of the two conversions.
    CObjectMenu curve = rig.MenuAt(180, 70);
    EXPECT_EQ(Layout(curve), (Ids{40015, 40024, 0, 40028, 40025, 40014, 0, 40019, 0, 32861}));
    EXPECT_TRUE(Grey(curve, ID_REGION_DELETE_POINT));
    EXPECT_FALSE(Grey(curve, ID_REGION_INSERT_POINT));

    // A line segment: only To Curve.
    CRegion& outline = *rig.region->GetRegion(0);
    // The flag of vertex 0 rules the segment leaving it, so the top edge from (130, 70) to (230,
    // 70) becomes a line.
    outline.EditVertices()[0].flags &= ~RVF_CURVE;
    // The vertices were changed behind the object's back and nothing is drawn before the next
    // click, so the points used for hits are made again here.
    outline.FlattenOutline();
    CObjectMenu line = rig.MenuAt(180, 70);
    EXPECT_EQ(Layout(line), (Ids{40015, 40024, 0, 40028, 40025, 40014, 0, 40020, 0, 32861}));

    // A vertex next to a line: the node kinds are greyed.
    CObjectMenu afterLine = rig.MenuAt(230, 70);
    EXPECT_TRUE(Grey(afterLine, ID_REGION_CUSP));
    EXPECT_TRUE(Grey(afterLine, ID_REGION_SYMMETRICAL));
    EXPECT_FALSE(Checked(afterLine, ID_REGION_CUSP));

    // A control point: neither conversions nor node kinds.
    rig.region->m_nSelectedVertex = 2;
    outline.m_nSelectedVertex = 2;
    const RegionVertex& v2 = outline.Vertices()[2];
    POINT control;
    // The control of vertex 2 lies on the bottom edge itself, a third of the way along. The menu
    // without conversions therefore shows that a control is preferred to the segment beneath it.
    rig.engine.GeoToClient(v2.outLongitude, v2.outLatitude, &control);
    CObjectMenu onControl = rig.MenuAt(control.x, control.y);
    EXPECT_EQ(Layout(onControl), (Ids{40015, 40024, 0, 40028, 40025, 40014, 0, 32861}));
    EXPECT_EQ(rig.region->m_nSelectedVertex, 2);

    // With a second outline, Delete Segment is offered.
    const POINT far{60, 40};
    ASSERT_TRUE(rig.region->OnCommand(ID_REGION_ADD_SEGMENT, &far));
    EXPECT_EQ(rig.region->GetRegionCount(), 2);
    CObjectMenu two = rig.MenuAt(130, 70);
    EXPECT_FALSE(Grey(two, ID_REGION_DELETE_SEGMENT));
}

TEST(RegionObject, DeletePointIsGreyedAndRefusedAtTwoVertices)
{
    RegionRig rig;
    rig.engine.m_bDesignMode = TRUE;
    CRegion& outline = *rig.region->GetRegion(0);
    // Drops the bottom left corner and leaves a triangle, one vertex above the limit, so the first
    // deletion passes and the next is refused.
    outline.EditVertices().resize(3);
    // Brings the bounds in line with the three vertices before the click is tested against them.
    rig.region->UpdateBounds();
    rig.MenuAt(130, 70);
    EXPECT_EQ(rig.region->m_nSelectedVertex, 0);
    const POINT at{130, 70};
    ASSERT_TRUE(rig.region->OnCommand(ID_REGION_DELETE_POINT, &at));
    EXPECT_EQ(outline.GetVertexCount(), 2);
    // Both selections are cleared, not only the outline's.
    EXPECT_EQ(rig.region->m_nSelectedVertex, -1);
    EXPECT_EQ(outline.m_nSelectedVertex, -1);

    const CObjectMenu menu = rig.MenuAt(230, 70);
    EXPECT_TRUE(Grey(menu, ID_REGION_DELETE_POINT));
    const POINT other{230, 70};
    // The command refuses by itself and doesn't count on the greyed item to keep it from being
    // sent.
    EXPECT_FALSE(rig.region->OnCommand(ID_REGION_DELETE_POINT, &other));
    EXPECT_EQ(outline.GetVertexCount(), 2);
}

TEST(RegionObject, SegmentsAreAddedAndDeletedAndTheCommandsAnswer)
{
    RegionRig rig;
    rig.engine.m_bDesignMode = TRUE;
    const POINT far{60, 40};
    EXPECT_TRUE(rig.region->OnCommand(ID_REGION_ADD_SEGMENT, &far));
    ASSERT_EQ(rig.region->GetRegionCount(), 2);
    EXPECT_EQ(rig.region->GetRegion(1)->m_pOwner, rig.region);
    // The new outline is centred on x = 60 and reaches 50 to the left, to 10. Twice the tolerance
    // of 3 is then taken off.
    EXPECT_EQ(rig.region->m_rcBounds.left, 10 - 6);
    // Deleting the second outline leaves the first.
    rig.MenuAt(10, 20);
    EXPECT_EQ(rig.region->m_nSelectedRegion, 1);
    // No point is given: the outline to delete is the one selected by the click before.
    EXPECT_TRUE(rig.region->OnCommand(ID_REGION_DELETE_SEGMENT, nullptr));
    ASSERT_EQ(rig.region->GetRegionCount(), 1);
    EXPECT_DOUBLE_EQ(rig.region->GetRegion(0)->Vertices()[0].longitude, -50);
    EXPECT_EQ(rig.region->m_nSelectedRegion, -1);
    // The last one stays.
    rig.MenuAt(130, 70);
    EXPECT_FALSE(rig.region->OnCommand(ID_REGION_DELETE_SEGMENT, nullptr));
    EXPECT_EQ(rig.region->GetRegionCount(), 1);

    // Vertex commands go to the outline hit; the menu point comes from
    // the engine when the command brings none.
    rig.engine.m_ptLastRButtonUp = POINT{130, 70};
    EXPECT_TRUE(rig.region->OnCommand(ID_REGION_SMOOTH, nullptr));
    // The mask takes out the node kind alone, so the test says that smooth replaced cusp and
    // leaves the other flags, such as the curve's, aside.
    EXPECT_EQ(rig.region->GetRegion(0)->Vertices()[0].flags & RVF_NODEKINDS, RVF_SMOOTH);
    EXPECT_FALSE(rig.region->OnCommand(ID_REGION_TO_LINE, nullptr));  // a vertex, not a segment
    EXPECT_FALSE(rig.region->OnCommand(ID_OBJECT_PROPERTIES, nullptr));
    // Outside the design view the commands are the links'.
    rig.engine.m_bDesignMode = FALSE;
    EXPECT_FALSE(rig.region->OnCommand(ID_REGION_ADD_SEGMENT, &far));
    EXPECT_EQ(rig.region->GetRegionCount(), 1);
}

TEST(RegionObject, DragsReshapeAndAClickWithoutMovementChangesNothing)
{
    RegionRig rig;
    rig.engine.m_bDesignMode = TRUE;
    CRegionObject& r = *rig.region;
    // A copy of the vertices, because `now` below refers to the live ones and follows the drags.
    const std::vector<RegionVertex> before = r.GetRegion(0)->Vertices();

    r.OnLButtonDown(&rig.dc, MK_LBUTTON, 180, 70);
    EXPECT_TRUE(r.m_dwFlags & (GOF_SELECTED | GOF_DRAGGING));
    r.OnLButtonUp(&rig.dc, 0, 180, 70);
    EXPECT_FALSE(r.m_dwFlags & GOF_DRAGGING);
    const std::vector<RegionVertex>& now = r.GetRegion(0)->Vertices();
    // Exact comparison on purpose: a trip through pixels and back, even one that moves nothing,
    // could alter the last digits.
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(now[i].longitude, before[i].longitude);
        EXPECT_EQ(now[i].inLatitude, before[i].inLatitude);
    }

    // A drag of the top edge moves the outline; the dirty area holds the
    // old and the new place.
    rig.engine.ClearDirtyRects();
    r.OnLButtonDown(&rig.dc, MK_LBUTTON, 180, 70);
    // Ten pixels right and ten up are +10 degrees of longitude and +10 of latitude, so vertex 0
    // goes from (-50, 20) to (-40, 30).
    r.OnMouseMove(&rig.dc, MK_LBUTTON, 190, 60);
    r.OnLButtonUp(&rig.dc, 0, 190, 60);
    EXPECT_DOUBLE_EQ(now[0].longitude, -40);
    EXPECT_DOUBLE_EQ(now[0].latitude, 30);
    // After the drag the bounds still join the old place, 124 to 236 by 64 to 116, with the new
    // one, 134 to 246 by 54 to 106. UpdateBounds then shrinks them to the new place.
    EXPECT_TRUE(EqualRect(r.m_rcBounds, RECT{124, 54, 246, 116}));
    r.UpdateBounds();
    EXPECT_TRUE(EqualRect(r.m_rcBounds, RECT{134, 54, 246, 106}));
    ASSERT_FALSE(rig.engine.m_DirtyRects.empty());
    const RECT& dirty = rig.engine.m_DirtyRects.back();
    EXPECT_LE(dirty.left, 124);
    EXPECT_GE(dirty.right, 246);
    EXPECT_FALSE(r.GetRegion(0)->m_dwFlags & RGF_CHANGED);

    // The pointer: the size-all arrow over a selected region in design view.
    EXPECT_TRUE(r.OnSetCursor(nullptr, 0, 0, 190, 60));
    r.m_dwFlags &= ~static_cast<DWORD>(GOF_SELECTED);
    EXPECT_FALSE(r.OnSetCursor(nullptr, 0, 0, 190, 60));
    // Outside it, no links: the base answers.
    rig.engine.m_bDesignMode = FALSE;
    EXPECT_FALSE(r.OnSetCursor(nullptr, 0, 0, 190, 60));
}

TEST(RegionObject, HitsAreOnOutlinesNotInsideTheFill)
{
    RegionRig rig;
    EXPECT_TRUE(rig.region->HitTest(130, 70));
    EXPECT_TRUE(rig.region->HitTest(180, 110));
    EXPECT_FALSE(rig.region->HitTest(180, 90));
    // One pixel left of the corner and two above it is a miss here, while (128, 68), which is
    // further off, hits once the region is selected and the tolerance of 3 counts.
    EXPECT_FALSE(rig.region->HitTest(129, 68));  // exact while not selected
    rig.region->m_dwFlags |= GOF_SELECTED;
    EXPECT_TRUE(rig.region->HitTest(128, 68));
}

TEST(RegionObject, FillMaskPaintsTheArea)
{
    RegionRig rig;
    // Black beforehand, so the white mask stands out inside and the pixel left of the area shows
    // that nothing was painted there.
    rig.surface.fill(0xFF000000u);
    rig.region->FillMask(&rig.dc, RGB(255, 255, 255));
    EXPECT_EQ(rig.Px(180, 90), kWhite);
    EXPECT_EQ(rig.Px(140, 75), kWhite);
    EXPECT_EQ(rig.Px(120, 90), 0u);
}

TEST(RegionObject, DocumentRecordRoundTripsByteForByte)
{
    RegionRig rig;
    CRegionObject& r = *rig.region;
    r.m_bTransparent = TRUE;
    r.m_crFill = RGB(10, 20, 30);
    const POINT far{60, 40};
    rig.engine.m_bDesignMode = TRUE;
    r.OnCommand(ID_REGION_ADD_SEGMENT, &far);
    // A value unlike the other vertices' in the second outline, so a mix-up of outlines or
    // vertices on reading would show.
    r.GetRegion(1)->EditVertices()[2].lineStyle = 7;
    const std::vector<uint8_t> bytes = Store(r);

    CArchive in(bytes.data(), bytes.size());
    auto back = ReadOwnedObject<CGraphicObject>(in, RUNTIME_CLASS(CGraphicObject));
    ASSERT_TRUE(back);
    // Reading has to use up the record exactly; bytes left over would be taken for the next object
    // in a document.
    EXPECT_EQ(in.Remaining(), 0u);
    auto* region = dynamic_cast<CRegionObject*>(back.get());
    ASSERT_NE(region, nullptr);
    // Storing the copy again compares the fields of the record at once, including those not
    // checked one by one.
    EXPECT_EQ(Store(*region), bytes);
    ASSERT_EQ(region->GetRegionCount(), 2);
    // The owner must be the object just read, not the region that was stored.
    EXPECT_EQ(region->GetRegion(1)->m_pOwner, region);
    EXPECT_EQ(region->GetRegion(1)->Vertices()[2].lineStyle, 7);
    // The tables are made again from the fill on reading: full green, 255, times the fill's 20
    // over 255 gives 20.
    EXPECT_EQ(region->m_TintGreen[255], 20);
    EXPECT_TRUE(region->m_bTransparent);
    // The region's own fields follow the base record: transparent, fill,
    // tolerance, the outline count, then the outlines.
    CArchive base;
    // The base part is stored alone to learn its length, so the offset below follows it if it
    // grows.
    r.CGraphicObject::Serialize(base);
    // A new class is written as a tag, a schema and a name length of two bytes each, then the
    // name. "CRegionObject" has 13 letters, so the base record starts at 19.
    const size_t own = 2 + 2 + 2 + std::string("CRegionObject").size() + base.GetBuffer().size();
    ArchiveBytes expect;
    // 27 bytes in all: three fields of 4, the count of 2, then the outline's class record of 2 + 2
    // + 2 + 7.
    expect.i32(1).u32(RGB(10, 20, 30)).i32(3).u16(2).u16(0xFFFF).u16(1).u16(7).raw("CRegion");
    // Makes sure the slice taken next lies within the record.
    ASSERT_GT(bytes.size(), own + expect.size());
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(own),
                                   bytes.begin() + static_cast<std::ptrdiff_t>(own + expect.size())),
              expect.bytes());
}

TEST(RegionObject, HostileRecordsAreRefusedWithNothingHalfBuilt)
{
    RegionRig rig;
    const std::vector<uint8_t> good = Store(*rig.region);
    CArchive base;
    rig.region->CGraphicObject::Serialize(base);
    const size_t own = 2 + 2 + 2 + std::string("CRegionObject").size() + base.GetBuffer().size();
    // Overwrites bytes in place and keeps the length, so the caller has to stay inside the record
    // and the fields behind don't move.
    auto patched = [&](size_t at, std::vector<uint8_t> with) {
        std::vector<uint8_t> b = good;
        for (size_t i = 0; i < with.size(); ++i)
            b[at + i] = with[i];
        return b;
    };
    // The vertex count sits 20 bytes into the outline's body, which starts 14 + 13 bytes after the
    // base record: the region's fields and count, then the outline's class record. A count of 64
    // outlines or 65535 vertices has to end in endOfFile, since the bytes for them are not there.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int cause;
    };
    // Offsets after the base record: transparent 0, fill 4, tolerance 8,
    // count 12, then the outline's class tag with its schema at 16.
    const std::vector<Case> cases = {
        {"region schema", patched(2, {0x02, 0x00}), CArchiveException::badSchema},
        {"tolerance", patched(own + 8, {0xFF, 0xFF, 0xFF, 0x7F}), CArchiveException::genericException},
        {"negative tolerance", patched(own + 8, {0xFF, 0xFF, 0xFF, 0xFF}), CArchiveException::genericException},
        {"outline count", patched(own + 12, {0x40, 0x00}), CArchiveException::endOfFile},
        {"outline schema", patched(own + 16, {0x02, 0x00}), CArchiveException::badSchema},
        {"vertex count", patched(own + 14 + 13 + 20, {0xFF, 0xFF, 0x00, 0x00}), CArchiveException::endOfFile},
        {"truncated", std::vector<uint8_t>(good.begin(), good.end() - 9), CArchiveException::endOfFile},
    };
    for (const Case& c : cases) {
        CArchive in(c.bytes.data(), c.bytes.size());
        try {
            auto o = ReadOwnedObject<CGraphicObject>(in, RUNTIME_CLASS(CGraphicObject));
            // Reached only if the read came through without an exception, which is a failure for
            // each of these records.
            ADD_FAILURE() << c.what << " was read";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, c.cause) << c.what;
        }
    }
}

TEST(RegionObject, OutsideTheDesignViewAClickOnTheOutlineFollowsItsLink)
{
    RegionRig rig;
    std::vector<std::string> opened;
    // Opener hands out a reference to the opener in use, so it is saved here and put back at the
    // end.
    CInformationLink::UrlOpener saved = CInformationLink::Opener();
    // The lambda holds `opened` by reference and must not outlive this test. The checks are
    // EXPECTs, which carry on after a failure, so the restoring line is still reached.
    CInformationLink::Opener() = [&](const std::string& url) { opened.push_back(url); };
    auto web = std::make_unique<CInformationLink>();
    web->SetData("https://chronovista.example/", LINK_WEBPAGE);
    // The region takes the link over; `web` is empty afterwards.
    rig.region->AddLink(std::move(web));
    // A release that no press on the region began follows nothing.
    rig.region->OnLButtonUp(&rig.dc, 0, 180, 70);
    EXPECT_TRUE(opened.empty());
    // Press and release at one place on the top edge count as a click. The earlier release without
    // a press is what shows that both are needed.
    rig.region->OnLButtonDown(&rig.dc, MK_LBUTTON, 180, 70);
    rig.region->OnLButtonUp(&rig.dc, 0, 180, 70);
    EXPECT_EQ(opened, std::vector<std::string>{"https://chronovista.example/"});
    EXPECT_FALSE(rig.region->m_dwFlags & GOF_DRAGGING);
    // The shape is untouched.
    EXPECT_DOUBLE_EQ(rig.region->GetRegion(0)->Vertices()[0].longitude, -50);
    CInformationLink::Opener() = saved;
}

TEST(RegionObject, PlacingHoldsTheMouseUntilTheClick)
{
    testsupport::ScopedXdgDirs dirs;
    // Declared before the engine, so the parent window is still there when the engine is
    // destroyed.
    CWnd owner;
    owner.resize(360, 180);
    CMapEngine engine;
    testsupport::PresetWholeWorld(engine, 360, 180);
    ASSERT_TRUE(engine.Create(RECT{0, 0, 360, 180}, &owner, 5000, 0, WS_CHILD | WS_VISIBLE));
    // Mouse capture belongs to a window, so this test needs a created engine; the window is kept
    // to compare with the holder of the capture.
    auto* wnd = dynamic_cast<CWnd*>(engine.GetWindow());
    ASSERT_NE(wnd, nullptr);
    engine.m_bDesignMode = TRUE;
    CRegionObject region;
    region.m_pMapEngine = &engine;
    ASSERT_TRUE(region.BeginCreate(FALSE));
    EXPECT_EQ(CWnd::GetCapture(), wnd);
    EXPECT_TRUE(region.m_dwFlags & GOF_PLACING);
    CClientDC dc(wnd);
    // The placing click gives the capture back as well as finishing the outline. A capture left
    // behind would keep mouse input away from other windows.
    region.OnLButtonDown(&dc, MK_LBUTTON, 100, 100);
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
    EXPECT_EQ(region.m_dwFlags & (GOF_PLACING | GOF_COMPLETE | GOF_SHOWN),
              static_cast<DWORD>(GOF_COMPLETE | GOF_SHOWN));
    EXPECT_EQ(region.GetRegionCount(), 1);
    // A region read from a document is complete as it comes.
    CRegionObject loaded;
    loaded.m_pMapEngine = &engine;
    // TRUE marks an object that comes from a document: no placing begins and the mouse is left
    // free.
    ASSERT_TRUE(loaded.BeginCreate(TRUE));
    EXPECT_FALSE(loaded.m_dwFlags & GOF_PLACING);
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
}
