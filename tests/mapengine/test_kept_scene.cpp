// A whole repaint of an unchanged scene lays again what the objects laid
// last, without asking them. Every writer of what they draw from (their
// fields through the program's writers, the document, the view, the
// picture beneath) makes the next repaint draw them anew: after each, the
// window shows exactly what a drawing of every object from scratch shows.
#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include <QImage>
#include <gtest/gtest.h>

#include "mapengine/layers/SiteLayer.h"
#include "mapengine/objects/BezierText.h"
#include "mapengine/objects/ObjectPropertySheet.h"
#include "mapengine/objects/Region.h"
#include "mapengine/objects/RegionObject.h"
#include "mapengine/objects/SiteDefinition.h"
#include "mapengine/objects/SiteObject.h"
#include "tests/mapengine/DesignViewHost.h"
#include "tests/support/RegionFixtures.h"
#include "tests/support/ScopedXdgDirs.h"

namespace {

constexpr int kWidth = 720;
constexpr int kHeight = 360;

struct SceneRig {
    testsupport::ScopedXdgDirs dirs;
    DesignViewHost host{Layout()};
    std::vector<CRegionObject*> regions;
    std::vector<CBezierText*> texts;

    static DesignViewLayout Layout()
    {
        DesignViewLayout layout;
        layout.width = kWidth;
        layout.height = kHeight;
        return layout;
    }
    CMapEngine& Engine() { return host.engine; }

    SceneRig()
    {
        // The user's layer comes with the design view, which is left again.
        EXPECT_EQ(host.ChooseMapCommand(ID_DESIGN_VIEW), ID_DESIGN_VIEW);
        EXPECT_EQ(host.ChooseMapCommand(ID_DESIGN_VIEW), ID_DESIGN_VIEW);
        EXPECT_FALSE(Engine().m_bDesignMode);
        EXPECT_NE(host.Theme(), nullptr);
        // Overlapping wobbly regions of several fills, some across the
        // map's edge, and curved texts over them.
        for (int n = 0; n < 9; ++n) {
            const double cx = -160 + 40 * n;
            const double cy = (n % 3 - 1) * 35.0;
            regions.push_back(AddRegion(cx, cy, 14 + 3 * (n % 4), RGB(220 - 10 * n, 180, 90 + 15 * n)));
        }
        for (int n = 0; n < 3; ++n)
            texts.push_back(AddText(-150 + 100 * n, -60 + 50 * n, n % 2 ? "Danube" : "Mississippi"));
    }

    CRegionObject* AddRegion(double cx, double cy, double radius, COLORREF fill)
    {
        return testsupport::AddWobblyRegion(Engine(), fill, cx, cy, 24, [radius](double a) {
            return radius * (0.75 + 0.25 * std::sin(5 * a));
        });
    }

    CBezierText* AddText(double lon, double lat, const char* name)
    {
        auto made = GraphicObjectPtr(new CBezierText);
        auto* text = static_cast<CBezierText*>(Engine().InsertObject(Engine().GetObjectCount(), std::move(made)));
        text->m_pMapEngine = &Engine();
        text->m_strText = name;
        text->m_crText = RGB(20, 20, 120);
        const double points[4][2] = {{lon, lat}, {lon + 20, lat + 8}, {lon + 40, lat - 8}, {lon + 60, lat}};
        for (int i = 0; i < 4; ++i) {
            text->m_GeoPoints[i][0] = points[i][0];
            text->m_GeoPoints[i][1] = points[i][1];
        }
        text->m_nPoints = 4;
        text->m_dwFlags |= GOF_COMPLETE | GOF_SHOWN | GOF_USER;
        return text;
    }

    // The program's map: the clock cities' site layer over the user's.
    void AddCities()
    {
        ASSERT_NE(Engine().AddSiteLayer(), nullptr);
        const struct {
            double lon, lat;
            const char* name;
        } cities[] = {{-0.13, 51.51, "London"}, {-74.0, 40.7, "New York"}, {139.7, 35.7, "Tokyo"}};
        for (const auto& c : cities)
            sites.push_back(AddCity(c.lon, c.lat, c.name));
    }
    CSiteObject* AddCity(double lon, double lat, const char* name)
    {
        CSiteObject* site = Engine().AddSiteFromDefinition(FormatClockSiteDefinition(lon, lat, name, 1));
        EXPECT_NE(site, nullptr);
        if (site) {
            site->m_crLabel = RGB(255, 255, 255);
            site->m_dwFlags |= GOF_HALO;
        }
        return site;
    }
    std::vector<CSiteObject*> sites;

    QImage Painted()
    {
        host.Repaint();
        return host.Map()->Surface().copy();
    }
    // What a drawing of every object from scratch shows: the objects are
    // asked again, with nothing laid from the scene kept before.
    QImage Fresh()
    {
        Engine().Document().Changed();
        return Painted();
    }
};

int Differences(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return -1;
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += (a.pixel(x, y) & 0xFFFFFFu) != (b.pixel(x, y) & 0xFFFFFFu);
    return n;
}

void Pan(CMapEngine& e, double degrees)
{
    e.m_Extent.Set(e.m_Extent.x1 + degrees, e.m_Extent.y1, e.m_Extent.x2 + degrees, e.m_Extent.y2);
    e.RecalcScale();
}

}  // namespace

TEST(KeptScene, ARepaintOfTheSameSceneLaysAgainExactlyWhatTheObjectsDrew)
{
    SceneRig rig;
    const QImage first = rig.Painted();
    ASSERT_NE(rig.host.Theme(), nullptr);
    ASSERT_TRUE(rig.host.Theme()->KeepsScene());
    for (CBezierText* t : rig.texts)
        ASSERT_TRUE(t->m_dwFlags & GOF_SHOWN) << "a text too small for its curve shows nothing to keep";
    const QImage again = rig.Painted();
    EXPECT_TRUE(rig.host.Theme()->KeepsScene());
    EXPECT_EQ(Differences(again, first), 0);
    EXPECT_EQ(Differences(rig.Fresh(), again), 0);
    // Not the picture beneath alone: the objects show.
    rig.Engine().Document().RemoveObjects(GOF_USER);
    EXPECT_GT(Differences(rig.Painted(), first), 1000);
}

TEST(KeptScene, EveryWriterOfWhatTheObjectsDrawFromIsShownByTheNextRepaint)
{
    struct Case {
        const char* name;
        std::function<void(SceneRig&)> write;
        bool shows = true;  // the picture changes
    };
    const Case cases[] = {
        {"a region's fill, as its sheet's OK gives it",
         [](SceneRig& r) {
             r.regions[2]->m_crFill = RGB(250, 20, 20);
             r.regions[2]->BuildTintTables();
             RedrawEditedObject(*r.regions[2]);
         }},
        {"a region's outline colour, as its sheet's OK gives it",
         [](SceneRig& r) {
             for (RegionVertex& v : r.regions[4]->GetRegion(0)->EditVertices())
                 v.colour = RGB(255, 255, 0);
             RedrawEditedObject(*r.regions[4]);
         }},
        {"a region's vertex moved, as its sheet's OK gives it",
         [](SceneRig& r) {
             r.regions[1]->GetRegion(0)->EditVertices()[3].longitude += 9;
             RedrawEditedObject(*r.regions[1]);
         }},
        {"a curved text's words and colour, as its sheet's OK gives them",
         [](SceneRig& r) {
             r.texts[0]->m_strText = "Rhine";
             r.texts[0]->m_crText = RGB(200, 0, 0);
             RedrawEditedObject(*r.texts[0]);
         }},
        {"a curved text refreshed after its curve moved",
         [](SceneRig& r) {
             r.texts[1]->m_GeoPoints[3][1] += 12;
             r.texts[1]->Refresh();
         }},
        {"a region removed", [](SceneRig& r) { r.Engine().Document().RemoveObject(r.regions[5]); }},
        {"a region added", [](SceneRig& r) { r.AddRegion(10, 60, 20, RGB(90, 200, 90)); }},
        {"a region marked to be drawn again",
         [](SceneRig& r) {
             r.regions[6]->m_crFill = RGB(30, 30, 200);
             r.regions[6]->BuildTintTables();
             r.regions[6]->ChangedIn(r.regions[6]->m_rcBounds);
         }},
        {"a region hidden",
         [](SceneRig& r) {
             r.regions[3]->m_dwFlags &= ~static_cast<DWORD>(GOF_SHOWN);
             r.regions[3]->Changed();
         }},
        // Out of the user's set, it is the site layer's business, which
        // draws no regions: gone from the map.
        {"a region leaving the user's objects",
         [](SceneRig& r) {
             r.regions[7]->m_dwFlags &= ~static_cast<DWORD>(GOF_USER);
             r.regions[7]->m_dwFlags |= GOF_TRANSIENT;
             r.regions[7]->Changed();
         }},
        {"a region selected in the design view",
         [](SceneRig& r) {
             r.Engine().m_bDesignMode = TRUE;
             r.Painted();
             r.regions[2]->m_dwFlags |= GOF_SELECTED;
             r.regions[2]->ChangedIn(r.regions[2]->m_rcBounds);
         }},
        {"a region's partial repaint after its fill changed",
         [](SceneRig& r) {
             r.regions[0]->m_crFill = RGB(240, 240, 40);
             r.regions[0]->BuildTintTables();
             r.Engine().RedrawDirtyRects(&r.regions[0]->m_rcBounds);
         }},
        {"the user's objects cleared and one added again",
         [](SceneRig& r) {
             r.Engine().Document().RemoveObjects(GOF_USER);
             r.AddRegion(-40, 10, 18, RGB(200, 90, 90));
         }},
        // The letters kept for a clip across the text are not the whole
        // text's.
        {"a partial repaint across a curved text",
         [](SceneRig& r) {
             RECT half = r.texts[2]->m_rcBounds;
             half.right = (half.left + half.right) / 2;
             r.Engine().RedrawDirtyRects(&half);
         },
         false},
        {"a curved text's mask drawn alone",
         [](SceneRig& r) {
             QImage picture(kWidth / 2, kHeight / 2, QImage::Format_RGB32);
             CDC dc(&picture);
             r.texts[0]->DrawMask(&dc);
         },
         false},
        {"a pan by a few degrees", [](SceneRig& r) { Pan(r.Engine(), 7.5); }},
        {"a pan by whole pixels", [](SceneRig& r) { Pan(r.Engine(), 1.0); }},
        {"a zoom",
         [](SceneRig& r) {
             r.Engine().m_Extent.Set(-120, 60, 120, -60);
             r.Engine().RecalcScale();
         }},
        {"another projection", [](SceneRig& r) { r.Engine().SetProjection("+proj=robin"); }},
        {"the border with its scales",
         [](SceneRig& r) {
             r.Engine().m_dwFlags |= MEF_BORDER;
             r.Engine().m_rcDraw = RECT{20, 20, kWidth - 20, kHeight - 20};
             r.Engine().RecalcScale();
         }},
        {"the design view", [](SceneRig& r) { r.Engine().m_bDesignMode = TRUE; }},
        {"the other time periods", [](SceneRig& r) { r.Engine().m_dwPeriodMask = 0x2; }, false},
        {"the layer hidden", [](SceneRig& r) { r.host.Theme()->m_bVisible = FALSE; }},
        {"the picture beneath",
         [](SceneRig& r) { r.Engine().m_Background.fill(QColor(200, 160, 90)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneRig rig;
        rig.Painted();
        const QImage before = rig.Painted();
        ASSERT_TRUE(rig.host.Theme()->KeepsScene());
        c.write(rig);
        const QImage after = rig.Painted();
        if (c.shows) {
            EXPECT_GT(Differences(after, before), 0) << "the write shows";
        }
        EXPECT_EQ(Differences(after, rig.Fresh()), 0);
        // And the next repaint of the scene as it now is, kept or not.
        EXPECT_EQ(Differences(rig.Painted(), after), 0);
    }
}

// A highlight is drawn over the window, and a "show" highlight makes a hidden
// object drawn while it lasts: once it ends, the next repaints show the scene
// as it was before, not the object as the highlight left it.
TEST(KeptScene, AnEndedHighlightLeavesNothingOnTheNextRepaints)
{
    struct Case {
        const char* name;
        DWORD mode;
        bool hidden;
        bool text;
    };
    const Case cases[] = {
        {"a hidden region shown", GOF_SHOW, true, false},
        {"a curved text glowing", GOF_GLOW, false, true},
        {"a region glowing", GOF_GLOW, false, false},
        {"a region darkening the rest", GOF_DARKEN, false, false},
        {"a curved text jumping", GOF_JUMP, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneRig rig;
        CGraphicObject* object = c.text ? static_cast<CGraphicObject*>(rig.texts[1]) : rig.regions[3];
        object->m_dwFlags |= c.mode;
        if (c.hidden)
            object->m_dwFlags &= ~static_cast<DWORD>(GOF_SHOWN);
        rig.Painted();
        const QImage before = rig.Painted();
        ASSERT_TRUE(rig.host.Theme()->KeepsScene());
        CDC dc(&rig.host.Map()->Surface());
        object->BeginHighlight(&dc);
        ASSERT_TRUE(object->m_dwFlags & GOF_HIGHLIGHTED);
        const QImage during = rig.Painted();
        if (c.hidden) {
            EXPECT_GT(Differences(during, before), 0) << "the shown object is drawn by a repaint while it shows";
        }
        EXPECT_EQ(Differences(during, rig.Fresh()), 0);
        object->EndHighlight(&dc);
        ASSERT_FALSE(object->m_dwFlags & GOF_HIGHLIGHTED);
        const QImage after = rig.Painted();
        EXPECT_EQ(Differences(after, before), 0);
        EXPECT_EQ(Differences(after, rig.Fresh()), 0);
        EXPECT_EQ(Differences(rig.Painted(), after), 0);
    }
}

// What changes none of the user's objects leaves their scene kept: the
// next repaint lays it again without asking them. A region's fill written
// without telling anyone shows whether it did (laid again, the old fill
// shows; asked again, the new one), and a drawing from scratch after it
// shows the write was real. A city's own change still shows: the site
// layer draws it anew over the scene laid again.
TEST(KeptScene, WhatChangesNoneOfTheUsersObjectsKeepsTheirScene)
{
    struct Case {
        const char* name;
        std::function<void(SceneRig&)> write;
        bool shows = false;  // a city's change, drawn anew by the site layer over the scene laid again
    };
    const Case cases[] = {
        {"a rectangle over the objects marked to be drawn again",
         [](SceneRig& r) { r.Engine().AddDirtyRect(r.regions[4]->m_rcBounds); }},
        {"a partial repaint where none of the user's objects lies",
         [](SceneRig& r) {
             const RECT corner{0, 0, 40, 6};
             for (CGraphicObject* o : r.regions) {
                 RECT common;
                 ASSERT_FALSE(IntersectRect(common, corner, o->m_rcBounds));
             }
             r.Engine().RedrawDirtyRects(&corner);
         }},
        {"the mouse over the bare map",
         [](SceneRig& r) {
             r.host.MoveTo(POINT{5, 3});
             r.Engine().OnSetCursor(r.host.Map(), HTCLIENT, WM_MOUSEMOVE);
             r.host.MoveTo(POINT{9, 4});
             r.Engine().OnSetCursor(r.host.Map(), HTCLIENT, WM_MOUSEMOVE);
         }},
        {"the site layer laying out its labels anew", [](SceneRig& r) { r.Engine().Refresh(); }},
        {"a city added",
         [](SceneRig& r) {
             r.AddCity(28.0, -26.2, "Johannesburg");
             r.Engine().Refresh();
         },
         true},
        {"a city removed",
         [](SceneRig& r) {
             r.Engine().RemoveObject(r.sites[1]);
             r.Engine().Refresh();
         },
         true},
        {"a city's label lit and drawn again",
         [](SceneRig& r) {
             CSiteObject* london = r.sites[0];
             london->m_crLabel = RGB(255, 255, 0);
             london->Changed();
             r.Engine().RedrawDirtyRects(&london->m_rcLabel);
         },
         true},
        {"the mouse over a city",
         [](SceneRig& r) {
             r.host.MoveTo(r.sites[2]->m_ptAnchor);
             r.Engine().OnSetCursor(r.host.Map(), HTCLIENT, WM_MOUSEMOVE);
             r.host.MoveTo(POINT{r.sites[2]->m_ptAnchor.x + 1, r.sites[2]->m_ptAnchor.y});
             r.Engine().OnSetCursor(r.host.Map(), HTCLIENT, WM_MOUSEMOVE);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            SceneRig rig;
            rig.AddCities();
            rig.Painted();
            const QImage before = rig.Painted();
            ASSERT_TRUE(rig.host.Theme()->KeepsScene());
            c.write(rig);
            const QImage after = rig.Painted();
            EXPECT_TRUE(rig.host.Theme()->KeepsScene());
            if (c.shows) {
                EXPECT_GT(Differences(after, before), 0) << "the city's change shows";
            }
            EXPECT_EQ(Differences(after, rig.Fresh()), 0) << "what the repaint lays is what the objects draw";
        }
        SceneRig rig;
        rig.AddCities();
        rig.Painted();
        const QImage before = rig.Painted();
        ASSERT_TRUE(rig.host.Theme()->KeepsScene());
        // Far from the cities.
        CRegionObject* silent = rig.regions[0];
        const QRect area = QRect(silent->m_rcBounds.left, silent->m_rcBounds.top, RectWidth(silent->m_rcBounds),
                                 RectHeight(silent->m_rcBounds)) &
                           before.rect();
        ASSERT_FALSE(area.isEmpty());
        silent->m_crFill = RGB(250, 250, 250);
        silent->BuildTintTables();
        c.write(rig);
        // The paint after the write and the one after that (a change of
        // the layers above shows only once they drew).
        for (int paint = 0; paint < 2; ++paint) {
            const QImage after = rig.Painted();
            EXPECT_EQ(Differences(after.copy(area), before.copy(area)), 0) << "the scene was laid again";
        }
        EXPECT_GT(Differences(rig.Fresh().copy(area), before.copy(area)), 0)
            << "the silent write shows once the objects are asked";
    }
}

// A curved name of the site layer dragged in the design view is the user's
// from the first step of the drag, and the user's layer draws it from then
// on. The drag's release still reaches it: it moves by the drag, or stays
// when released where it was pressed, and the next repaints show it there,
// not the user's scene as it was without it.
TEST(KeptScene, ASiteLayerNameTakenOverByADragShowsOnTheNextRepaints)
{
    const struct {
        const char* name;
        POINT by;
    } cases[] = {{"released where it was pressed", {0, 0}}, {"released further on", {30, 10}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SceneRig rig;
        rig.AddCities();
        // Regions are never kept in the design view: the user's scene is
        // the curved texts.
        for (CRegionObject* region : rig.regions)
            rig.Engine().Document().RemoveObject(region);
        // After the site layer's first layout, which clears the names of
        // the last one.
        rig.Painted();
        CBezierText* name = rig.texts[1];
        name->m_dwFlags &= ~static_cast<DWORD>(GOF_USER);
        name->m_dwFlags |= GOF_TRANSIENT;
        name->Changed();
        rig.Engine().m_bDesignMode = TRUE;
        rig.Painted();
        rig.Painted();
        ASSERT_TRUE(rig.host.Theme()->KeepsScene());
        POINT on{-1, -1};
        for (int y = name->m_rcBounds.top; y < name->m_rcBounds.bottom && on.x < 0; ++y)
            for (int x = name->m_rcBounds.left; x < name->m_rcBounds.right && on.x < 0; ++x)
                if (name->HitTestPart(x, y, nullptr) == kBezierHitBody)
                    on = POINT{x, y};
        ASSERT_GE(on.x, 0);
        // Selected by a click first: the drag itself marks nothing to be
        // drawn until its release.
        rig.host.Click(on);
        ASSERT_TRUE(name->m_dwFlags & GOF_SELECTED);
        rig.Painted();
        const double west = name->m_GeoPoints[0][0];
        const POINT to{on.x + c.by.x, on.y + c.by.y};
        rig.host.Mouse(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, on);
        rig.host.MoveTo(POINT{on.x + 20, on.y + 25}, Qt::LeftButton);
        rig.host.MoveTo(POINT{on.x + 40, on.y + 5}, Qt::LeftButton);
        rig.host.MoveTo(to, Qt::LeftButton);
        rig.host.Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, to);
        ASSERT_TRUE(name->m_dwFlags & GOF_USER);
        ASSERT_FALSE(name->m_dwFlags & GOF_TRANSIENT);
        EXPECT_FALSE(name->m_dwFlags & GOF_DRAGGING) << "the release reached it";
        if (c.by.x == 0) {
            EXPECT_EQ(name->m_GeoPoints[0][0], west);
        } else {
            EXPECT_GT(name->m_GeoPoints[0][0], west);
        }
        const QImage after = rig.Painted();
        EXPECT_EQ(Differences(after, rig.Fresh()), 0) << "the name the user's layer draws now shows";
        EXPECT_EQ(Differences(rig.Painted(), after), 0);
    }
}
