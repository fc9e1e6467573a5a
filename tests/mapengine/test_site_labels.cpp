// Clock-city labels on crowded maps: no two drawn labels meet, whatever
// the order the sites were made in and however often they are laid out.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mapengine/layers/SiteLayer.h"
#include "mapengine/objects/SiteDefinition.h"
#include "mapengine/objects/SiteObject.h"
#include "platform/base/winmath.h"
#include "tests/mapengine/SiteRig.h"

namespace {

// Positions are in degrees, east and north positive, so Denver at -104.98, 39.74 lies west of
// Greenwich and north of the equator. The lists below fill the fields by position, so their order
// must stay as it is.
struct Place {
    const char* name;
    double lon;
    double lat;
};

// Twelve cities. The escapes in the Brazilian name spell one UTF-8 letter; the second escape ends
// at the o because that is no hex digit, whereas a letter from a to f there would be read as part
// of it.
const std::vector<Place> kDefaultClocks = {
    {"Seattle", -122.34, 47.57},  {"Denver", -104.98, 39.74},      {"Chicago", -87.75, 41.83},
    {"New York", -73.98, 40.75},  {"S\xc3\xa3o Paulo", -46.63, -23.56}, {"London", -0.12, 51.50},
    {"Berlin", 13.40, 52.52},     {"Moscow", 37.62, 55.75},        {"Johannesburg", 28.03, -26.17},
    {"Tokyo", 139.75, 35.69},     {"Shanghai", 121.44, 31.22},     {"Sydney", 151.19, -33.92},
};

// Kept out of the list so that tests can append it as entry 12, counted from 0, and one order can
// bring it to the front.
const Place kBloomington{"Bloomington", -86.53, 39.17};

// Twenty cities, which with the twelve defaults and Bloomington make up the 33 clocks of the
// larger cases.
const std::vector<Place> kMoreClocks = {
    {"Karachi", 66.99, 24.87},       {"Mumbai", 72.86, 19.02},      {"Auckland", 174.76, -36.85},
    {"Los Angeles", -118.18, 33.99}, {"Mexico City", -99.13, 19.44}, {"Toronto", -79.42, 43.70},
    {"Vancouver", -123.12, 49.27},   {"Buenos Aires", -58.40, -34.60}, {"Lima", -77.05, -12.05},
    {"Paris", 2.33, 48.87},          {"Madrid", -3.68, 40.40},      {"Rome", 12.48, 41.90},
    {"Cairo", 31.25, 30.05},         {"Istanbul", 29.01, 41.10},    {"Dubai", 55.28, 25.23},
    {"New Delhi", 77.20, 28.60},     {"Bangkok", 100.52, 13.75},    {"Singapore", 103.86, 1.29},
    {"Hong Kong", 114.19, 22.30},    {"Seoul", 127.00, 37.57},
};

// The first list is taken by value, so the shared constant passed in stays unchanged, and calls
// can be nested to join three lists.
std::vector<Place> Joined(std::vector<Place> a, const std::vector<Place>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A window-less engine of the given client size showing the whole world,
// with a site layer and its surface.
struct LabelRig {
    // Members are built in this order and destroyed in reverse: the directories are set up before
    // the engine and outlast it, and the surface exists before the device context that draws on
    // it.
    testsupport::ScopedXdgDirs dirs;
    CMapEngine engine;
    QImage surface;
    CDC dc;
    CSiteMapLayer* layer = nullptr;

    LabelRig(int w, int h) : surface(w, h, QImage::Format_RGB32), dc(&surface)
    {
        // The rectangle runs west, north, east, south and spans 360 by 180 degrees, which is why
        // the tests use clients twice as wide as high.
        ShowLinearView(engine, CGeoRect(-180, 90, 180, -90), w, h);
        // Opaque blue is the background that the later pixel checks compare with.
        surface.fill(0xFF0000FFu);
        layer = engine.AddSiteLayer();
    }
    void Add(const Place& p)
    {
        SiteDefinition d;
        d.name = p.name;
        d.longitude = p.lon;
        d.latitude = p.lat;
        d.symbol = 1;
        CSiteObject* s = engine.AddSite(d);
        s->m_crLabel = RGB(255, 255, 255);
        s->m_dwFlags |= GOF_HALO | GOF_GLOW;
    }
    // Setting SLF_REBUILD makes the draw place the labels again instead of reusing their
    // positions. The mask must exist while the layer draws, since placement reads taken space from
    // it. A failing ASSERT returns from this function only, so the calling test goes on.
    void LayOut()
    {
        ASSERT_TRUE(engine.CreateMaskBitmap());
        layer->m_dwFlags |= SLF_REBUILD;
        layer->Draw(&dc, nullptr, nullptr);
        engine.DeleteMaskBitmap();
    }
    // The pointers are borrowed from the engine, in its object order, and hold only while it keeps
    // the sites. The cast yields null for objects of another kind, which are left out.
    std::vector<CSiteObject*> Sites() const
    {
        std::vector<CSiteObject*> out;
        for (int i = 0; i < engine.GetObjectCount(); ++i)
            if (auto* s = dynamic_cast<CSiteObject*>(engine.GetObject(i)))
                out.push_back(s);
        return out;
    }
    // Name -> label rectangle of the sites whose labels are drawn.
    std::map<std::string, RECT> DrawnLabels() const
    {
        // Keying by name makes layouts comparable when the sites were created in different orders.
        // Names must be unique within a rig, or a later site would overwrite an earlier one.
        std::map<std::string, RECT> out;
        for (CSiteObject* s : Sites())
            if (!s->m_bLabelUnplaced)
                out[s->m_strText] = s->m_rcLabel;
        return out;
    }
};

bool Meet(const RECT& a, const RECT& b)
{
    // Only a shared area counts: {0,0,10,10} and {10,0,20,10} touch along x = 10 and do not meet,
    // and a rectangle of no size meets nothing.
    RECT c;
    return IntersectRect(c, a, b) != FALSE;
}

std::string Show(const RECT& r)
{
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + ")";
}

bool SameLabels(const std::map<std::string, RECT>& a, const std::map<std::string, RECT>& b)
{
    // With equal sizes, finding each name of one map in the other proves that both hold the same
    // names, so no search the other way is needed.
    if (a.size() != b.size())
        return false;
    for (const auto& [name, rc] : a) {
        auto it = b.find(name);
        if (it == b.end() || !EqualRect(rc, it->second))
            return false;
    }
    return true;
}

}  // namespace

TEST(SiteLabels, CrowdedMapsDrawNoLabelOverAnother)
{
    struct Case {
        const char* what;
        std::vector<Place> places;
        int w;
        int h;
        // Labels the map may have no room for.
        int mostUnplaced;
    };
    const std::vector<Case> cases = {
        {"default clocks and Bloomington", Joined(kDefaultClocks, {kBloomington}), 720, 360, 0},
        {"default clocks and Bloomington, small map", Joined(kDefaultClocks, {kBloomington}), 440, 220, 2},
        {"33 clocks", Joined(Joined(kDefaultClocks, {kBloomington}), kMoreClocks), 720, 360, 2},
        {"33 clocks, maximised", Joined(Joined(kDefaultClocks, {kBloomington}), kMoreClocks), 1260, 630, 0},
        {"two cities a few km apart", {kBloomington, {"Ellettsville", -86.62, 39.23}}, 720, 360, 0},
        {"Karachi and Mumbai", {{"Karachi", 66.99, 24.87}, {"Mumbai", 72.86, 19.02}}, 360, 180, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LabelRig rig(c.w, c.h);
        for (const Place& p : c.places)
            rig.Add(p);
        rig.LayOut();
        const std::vector<CSiteObject*> sites = rig.Sites();
        ASSERT_EQ(sites.size(), c.places.size());
        const RECT client{0, 0, c.w, c.h};
        int drawn = 0;
        for (CSiteObject* a : sites) {
            if (a->m_bLabelUnplaced)
                continue;
            ++drawn;
            const RECT& la = a->m_rcLabel;
            // PtInRect leaves out the right and bottom edges, so on a 720 wide map a label's right
            // side may be 719 at most.
            EXPECT_TRUE(PtInRect(client, POINT{la.left, la.top}) && PtInRect(client, POINT{la.right, la.bottom}))
                << a->m_strText << " " << Show(la);
            // A drawn label stays beside its own dot.
            const POINT p = a->m_ptAnchor;
            // This is the gap between the anchor and the nearer side of the label, or 0 if the
            // anchor lies within its width. The farthest label places are 4 pixels off, which sets
            // the limit here and for the height.
            EXPECT_LE(std::max({la.left - p.x, p.x - la.right, 0}), 4) << a->m_strText;
            EXPECT_LE(std::max({la.top - p.y, p.y - la.bottom, 0}), 4) << a->m_strText;
            for (CSiteObject* b : sites) {
                if (b == a)
                    continue;
                // The dot's centre; its black frame may be touched.
                const POINT q = b->m_ptAnchor;
                EXPECT_FALSE(Meet(la, RECT{q.x - 2, q.y - 2, q.x + 2, q.y + 2}))
                    << a->m_strText << " on the dot of " << b->m_strText;
                if (!b->m_bLabelUnplaced) {
                    EXPECT_FALSE(Meet(la, b->m_rcLabel))
                        << a->m_strText << " " << Show(la) << " meets " << b->m_strText << " " << Show(b->m_rcLabel);
                }
            }
        }
        // The layer's count has to agree with the flags on the single sites, so a label is either
        // drawn or counted as unplaced.
        EXPECT_EQ(drawn + rig.layer->m_nUnplaced, static_cast<int>(sites.size()));
        EXPECT_LE(rig.layer->m_nUnplaced, c.mostUnplaced);
        // A second layout, as at every refresh, keeps every label.
        const std::map<std::string, RECT> first = rig.DrawnLabels();
        rig.LayOut();
        EXPECT_TRUE(SameLabels(first, rig.DrawnLabels()));
    }
}

TEST(SiteLabels, TheLayoutDoesNotDependOnTheOrderOfTheSites)
{
    const std::vector<Place> all = Joined(Joined(kDefaultClocks, {kBloomington}), kMoreClocks);
    // The same 33 places as listed, reversed, and rotated left by twelve. The rotation brings
    // entry 12, Bloomington, to the front, followed by the twenty further cities and then the
    // defaults.
    std::vector<std::vector<Place>> orders = {all, all, all};
    std::reverse(orders[1].begin(), orders[1].end());
    // Bloomington first, as a clock made before the others.
    std::rotate(orders[2].begin(), orders[2].begin() + static_cast<long>(kDefaultClocks.size()), orders[2].end());
    std::map<std::string, RECT> want;
    for (size_t i = 0; i < orders.size(); ++i) {
        LabelRig rig(720, 360);
        for (const Place& p : orders[i])
            rig.Add(p);
        rig.LayOut();
        if (i == 0)
            want = rig.DrawnLabels();
        else
            EXPECT_TRUE(SameLabels(want, rig.DrawnLabels())) << "order " << i;
    }
    // Equal but nearly empty maps would prove little, so more than twelve labels must have been
    // drawn.
    EXPECT_GT(want.size(), kDefaultClocks.size());
}

TEST(SiteLabels, ALabelWithNoPlaceIsNotDrawnButItsDotIs)
{
    LabelRig rig(360, 180);
    rig.Add({"Crowded", 0, 0});
    CSiteObject* s = rig.Sites().front();
    // LayOut cannot be used here, because the mask has to be filled between its creation and the
    // draw. A new layer already carries SLF_REBUILD, so this first draw lays out the label without
    // setting it.
    ASSERT_TRUE(rig.engine.CreateMaskBitmap());
    // White means taken, so none of the sixteen places is free.
    rig.engine.GetMaskDC()->Image().fill(0xFFFFFFFFu);
    rig.layer->Draw(&rig.dc, nullptr, nullptr);
    rig.engine.DeleteMaskBitmap();
    EXPECT_EQ(rig.layer->m_nUnplaced, 1);
    EXPECT_TRUE(s->m_bLabelUnplaced);
    // The label keeps the last place tried, for hovering to show it there.
    rig.dc.SelectObject(CFont(rig.layer->m_LabelLogFonts[1]));
    // Measured in the layer's font selected just above, so the extent matches the one the layout
    // used. For an anchor at 100,60 and an extent of 30 by 12, the last place starts at 66,62.
    const SIZE e = rig.dc.GetTextExtent(std::string("Crowded"));
    const POINT a = s->m_ptAnchor;
    EXPECT_EQ(s->m_rcLabel.left, a.x - e.cx - 4);
    EXPECT_EQ(s->m_rcLabel.top, a.y + 2);
    // Looks for any pixel that is no longer background blue, ignoring alpha. The symbol's
    // rectangle is skipped because the dot is drawn even when the label is not, and the two may
    // overlap.
    const auto untouched = [&](const RECT& rc) {
        for (int y = rc.top; y < rc.bottom; ++y)
            for (int x = rc.left; x < rc.right; ++x)
                if (!PtInRect(s->m_rcSymbol, POINT{x, y}) && (rig.surface.pixel(x, y) & 0xFFFFFFu) != 0x0000FFu)
                    return false;
        return true;
    };
    EXPECT_TRUE(untouched(s->m_rcLabel));
    EXPECT_NE(rig.surface.pixel(a.x, a.y) & 0xFFFFFFu, 0x0000FFu) << "the dot";
    // Only the dot answers the mouse.
    EXPECT_TRUE(s->HitTest(a.x, a.y));
    EXPECT_FALSE(s->HitTest(s->m_rcLabel.left + 1, s->m_rcLabel.top + 1));
    // Revealed (hovered), it is drawn where it was laid out.
    s->m_bLabelRevealed = true;
    // The background is restored first, so that any ink found in the label's rectangle comes from
    // the revealed label. The next draw has no mask and must reuse the stored place.
    rig.surface.fill(0xFF0000FFu);
    rig.layer->Draw(&rig.dc, nullptr, nullptr);
    EXPECT_FALSE(untouched(s->m_rcLabel));
    EXPECT_EQ(s->m_rcLabel.left, a.x - e.cx - 4);
}

namespace {

// The placement as first written, every label against every other: the
// reference the filed placement must give the same places as.
void PlaceEveryPair(const QImage* mask, const RECT& client, std::vector<CSiteMapLayer::LabelRequest>& requests)
{
    const size_t n = requests.size();
    // For each label, the places inside the client and clear of the mask, in order of preference.
    // The lists are fixed before any label is placed; clashes between labels are tested
    // separately.
    std::vector<std::vector<RECT>> free(n);
    for (size_t i = 0; i < n; ++i) {
        auto& r = requests[i];
        const auto places = CSiteMapLayer::LabelPlaces(r.extent, r.anchor);
        for (const RECT& rc : places)
            if (!CSiteMapLayer::IsSpaceTaken(mask, client, rc))
                free[i].push_back(rc);
        // The last place is the fallback for a label that finds no room, even if that place is
        // taken too.
        r.label = places[kLabelPlaces - 1];
        r.placed = false;
    }
    // Tests a rectangle against the placed labels, except for up to two that are about to move.
    // Passing the same index twice leaves out just one.
    const auto clashes = [&](const RECT& rc, size_t skip1, size_t skip2) {
        for (size_t j = 0; j < n; ++j)
            if (j != skip1 && j != skip2 && requests[j].placed && Meet(rc, requests[j].label))
                return true;
        return false;
    };
    // Labels are served in list order, so an earlier one has first choice. Once placed, a label
    // may be moved later but is not dropped.
    for (size_t i = 0; i < n; ++i) {
        auto& r = requests[i];
        for (const RECT& rc : free[i])
            if (!clashes(rc, i, i)) {
                r.label = rc;
                r.placed = true;
                break;
            }
        // Second try: take a place held by exactly one earlier label, if that label can move
        // elsewhere. Places blocked by two or more labels are passed over, as only one label is
        // moved.
        for (size_t k = 0; !r.placed && k < free[i].size(); ++k) {
            const RECT& rc = free[i][k];
            size_t blocker = n;
            int count = 0;
            for (size_t j = 0; j < i; ++j)
                if (requests[j].placed && Meet(rc, requests[j].label)) {
                    blocker = j;
                    ++count;
                }
            if (count != 1)
                continue;
            // The blocker's present place meets rc, so it cannot be chosen again. Its new place
            // must also miss the other placed labels; both labels change together, so no overlap
            // is left between them.
            for (const RECT& other : free[blocker])
                if (!Meet(other, rc) && !clashes(other, blocker, i)) {
                    requests[blocker].label = other;
                    r.label = rc;
                    r.placed = true;
                    break;
                }
        }
    }
}

// A small generator with fixed arithmetic: the unsigned product wraps modulo 2^32, so a seed gives
// the same cases on every run. The low eight bits are dropped because they repeat with short
// periods. Next needs hi above lo; Next(-30, 30) gives -30 to 29.
struct Lcg {
    uint32_t state;
    int Next(int lo, int hi)  // lo..hi-1
    {
        state = state * 1664525u + 1013904223u;
        return lo + static_cast<int>((state >> 8) % static_cast<uint32_t>(hi - lo));
    }
};

}  // namespace

TEST(SiteLabels, FiledPlacementGivesThePlacesOfEveryPairCompared)
{
    struct Case {
        const char* what;
        RECT client;
        int count;
        int widest;  // label widths 0..widest-1
        int spread;  // anchors within this of the client's middle; 0: anywhere
        int maskBlocks;
        bool mask;
    } const cases[] = {
        {"sparse, no mask", {0, 0, 1080, 540}, 60, 80, 0, 0, false},
        {"crowded world", {0, 0, 720, 360}, 800, 90, 0, 40, true},
        {"one crowded spot", {0, 0, 400, 300}, 300, 40, 30, 0, true},
        {"labels wider than the cells, offset client", {-200, 50, 900, 650}, 400, 300, 0, 20, true},
        {"labels of no size among others", {0, 0, 300, 200}, 200, 3, 0, 5, true},
        {"narrow client", {0, 0, 40, 2000}, 300, 30, 0, 0, false},
    };
    for (const Case& c : cases) {
        for (uint32_t seed = 1; seed <= 4; ++seed) {
            SCOPED_TRACE(std::string(c.what) + ", seed " + std::to_string(seed));
            Lcg rng{seed * 7919u};
            const int w = c.client.right - c.client.left;
            const int h = c.client.bottom - c.client.top;
            // Sized to reach the client's right and bottom edges in mask coordinates, which start
            // at 0. For the client -200,50 to 900,650 that is 1100 by 650; the part of the client
            // left of 0 has no mask pixels.
            QImage mask(w + std::max(0, int(c.client.left)), h + std::max(0, int(c.client.top)),
                        QImage::Format_RGB32);
            mask.fill(0xFF000000u);
            for (int b = 0; b < c.maskBlocks; ++b) {
                const int x = rng.Next(0, mask.width());
                const int y = rng.Next(0, mask.height());
                for (int yy = y; yy < std::min(mask.height(), y + rng.Next(1, 40)); ++yy)
                    for (int xx = x; xx < std::min(mask.width(), x + 30); ++xx)
                        mask.setPixel(xx, yy, 0xFFFFFFFFu);
            }
            std::vector<CSiteMapLayer::LabelRequest> requests(static_cast<size_t>(c.count));
            for (auto& r : requests) {
                if (c.spread) {
                    r.anchor = POINT{c.client.left + w / 2 + rng.Next(-c.spread, c.spread),
                                     c.client.top + h / 2 + rng.Next(-c.spread, c.spread)};
                } else {
                    // Anchors may lie up to 20 pixels outside the client, so some labels have few
                    // free places or none. Braces evaluate their values from left to right, which
                    // keeps the random sequence the same everywhere.
                    r.anchor = POINT{rng.Next(c.client.left - 20, c.client.right + 20),
                                     rng.Next(c.client.top - 20, c.client.bottom + 20)};
                }
                // About half the labels are 13 high, the others 0 to 19. A width or height of 0
                // gives an empty rectangle, which clashes with no label but must still fit the
                // client.
                r.extent = SIZE{rng.Next(0, c.widest), rng.Next(0, 2) ? 13 : rng.Next(0, 20)};
            }
            // Copied before either placement runs, because both write their results into the list
            // they are given.
            std::vector<CSiteMapLayer::LabelRequest> expected = requests;
            PlaceEveryPair(c.mask ? &mask : nullptr, c.client, expected);
            CSiteMapLayer::PlaceLabels(c.mask ? &mask : nullptr, c.client, requests);
            size_t placed = 0;
            for (size_t i = 0; i < requests.size(); ++i) {
                ASSERT_EQ(requests[i].placed, expected[i].placed) << "label " << i;
                ASSERT_TRUE(EqualRect(requests[i].label, expected[i].label))
                    << "label " << i << ": " << Show(requests[i].label) << " for " << Show(expected[i].label);
                placed += requests[i].placed;
            }
            // The fixture tries both outcomes.
            EXPECT_GT(placed, 0u);
            // The sparse case of 60 labels may place them all; the larger cases must leave at
            // least one out.
            if (c.count > 100) {
                EXPECT_LT(placed, requests.size());
            }
        }
    }
}
