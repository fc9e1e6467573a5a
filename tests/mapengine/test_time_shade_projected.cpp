// The time shade layer under projections: each pixel on the map shows the
// pictures at its own place, and pixels off the map are left alone.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <QImage>
#include <gtest/gtest.h>

#include "mapengine/engine/MapEngine.h"
#include "mapengine/layers/TimeShadeLayer.h"
#include "mapengine/layers/TimeShadeProjected.h"
#include "platform/base/winmath.h"
#include "tests/support/ScopedXdgDirs.h"
#include "tests/support/WholeWorldView.h"
#include "timecore/AstroConstants.h"
#include "timecore/SolarCoordinates.h"
#include "timecore/TimePoint.h"

namespace {

constexpr uint32_t kUnderneath = 0xFF123456u;

struct ProjectedWorld {
    testsupport::ScopedXdgDirs dirs;
    CMapEngine engine;
    ProjectedWorld(const std::string& projection, int w, int h, const CGeoRect& extent = kWholeWorld)
    {
        Show(projection, w, h, extent);
    }
    // A globe's view is a box inside its visible side.
    bool Show(const std::string& projection, int w, int h, const CGeoRect& extent = kWholeWorld)
    {
        testsupport::AimAtWholeWorld(engine, projection);
        engine.m_HomeExtent = engine.m_Extent = extent;
        engine.m_rcDraw = RECT{0, 0, w, h};
        engine.SetClientRect(RECT{0, 0, w, h});
        return engine.RecalcScale() && (engine.m_dwFlags & MEF_PROJECTED);
    }
};

CTimePoint At(int month, int day, int hour)
{
    SYSTEMTIME st;
    st.wYear = 2026;
    st.wMonth = static_cast<WORD>(month);
    st.wDay = static_cast<WORD>(day);
    st.wHour = static_cast<WORD>(hour);
    CTimePoint t;
    t.SetFromSystemTime(st);
    return t;
}

QImage Render(CTimeShadeLayer& layer, int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(kUnderneath);
    layer.Draw(nullptr, nullptr, reinterpret_cast<uint32_t*>(img.bits()));
    return img;
}

// A world picture at w x h, as the layer rescales it; row 0 the south.
std::vector<uint32_t> Picture(int id, int w, int h)
{
    WorldPicture full;
    EXPECT_TRUE(DecodeWorldPicture(id, full));
    std::vector<uint32_t> out(static_cast<size_t>(w) * static_cast<size_t>(h));
    RescaleImage(full.Rows(), full.width, full.height,
                 BottomUpRows{reinterpret_cast<uint8_t*>(out.data()), static_cast<ptrdiff_t>(w) * 4}, w, h);
    return out;
}

// Whether px is the picture's pixel at (lon, lat) or at one of its
// neighbours: the pixel's centre is within a pixel of the place, which is
// two of the picture's columns where the map narrows towards the poles.
bool PictureNear(const std::vector<uint32_t>& picture, int w, int h, double lon, double lat, QRgb px)
{
    const int col = static_cast<int>(std::floor((lon + 180.0) / 360.0 * w));
    const int row = static_cast<int>(std::floor((lat + 90.0) / 180.0 * h));
    for (int dr = -1; dr <= 1; ++dr)
        for (int dc = -2; dc <= 2; ++dc) {
            const int r = row + dr, c = col + dc;
            if (r >= 0 && r < h && c >= 0 && c < w &&
                (picture[static_cast<size_t>(r) * static_cast<size_t>(w) + static_cast<size_t>(c)] | 0xFF000000u) ==
                    (px | 0xFF000000u))
                return true;
        }
    return false;
}

// The sun's altitude at a place, degrees.
double SunAltitude(const CTimePoint& t, double lon, double lat)
{
    const double jd = t.GetJulianDay();
    const SolarCoordinates sun = ComputeSolarCoordinates(jd);
    const double sub = SubSolarLongitude(jd, sun);
    const double d = sun.declination * DEG_TO_RAD, f = lat * DEG_TO_RAD;
    return std::asin(std::sin(f) * std::sin(d) + std::cos(f) * std::cos(d) * std::cos((lon - sub) * DEG_TO_RAD)) *
           RAD_TO_DEG;
}

struct City {
    const char* name;
    double lon, lat;
};
// Cities on land of varied colour, far apart.
const City kCities[] = {
    {"Cairo", 31.24, 30.04},     {"Moscow", 37.62, 55.75},     {"Nairobi", 36.82, -1.29},
    {"Madrid", -3.70, 40.42},    {"Delhi", 77.21, 28.61},      {"Lima", -77.04, -12.05},
    {"Chicago", -87.63, 41.88},  {"Sydney", 151.21, -33.87},   {"Beijing", 116.40, 39.90},
    {"Cape Town", 18.42, -33.92}, {"Reykjavik", -21.94, 64.15}, {"Anchorage", -149.90, 61.22},
};

// Checks that every city in plain day or night on the map shows the day or
// night picture at its own place, and that the corners off the map are as
// they were; returns how many cities were checked.
int CheckPlaces(CMapEngine& engine, const QImage& img, const CTimePoint& t, bool cornersOff, bool placesKnown = true)
{
    // The pictures are rescaled to the drawing rectangle.
    const int w = RectWidth(engine.m_rcDraw), h = RectHeight(engine.m_rcDraw);
    const std::vector<uint32_t> day = Picture(CTimeShadeLayer::kDayImageId, w, h);
    const std::vector<uint32_t> night = Picture(CTimeShadeLayer::kNightImageId, w, h);
    int checked = 0;
    for (const City& city : kCities) {
        SCOPED_TRACE(city.name);
        POINT p{0, 0};
        engine.GeoToClient(city.lon, city.lat, &p);
        if (p.x < 0 || p.y < 0 || p.x >= img.width() || p.y >= img.height())
            continue;
        const double altitude = SunAltitude(t, city.lon, city.lat);
        const QRgb px = img.pixel(p.x, p.y);
        if (!engine.HasPlace(engine.ClientToGeoPoint(p)) && px == kUnderneath)
            continue;  // on the limb, its pixel centre off the map
        if (altitude > 3.0)
            EXPECT_TRUE(PictureNear(day, w, h, city.lon, city.lat, px)) << std::hex << px;
        else if (altitude < -3.0)
            EXPECT_TRUE(PictureNear(night, w, h, city.lon, city.lat, px)) << std::hex << px;
        else
            continue;
        ++checked;
    }
    // Pixels well off the map (none of their neighbours has a place) are
    // as they were, pixels well inside it are drawn; without an inverse no
    // pixel has a place, and the corners stand for those off the map.
    int off = 0, inside = 0;
    const RECT& draw = engine.m_rcDraw;
    for (int y = draw.top + 1; placesKnown && y + 1 < draw.bottom; y += 7)
        for (int x = draw.left + 1; x + 1 < draw.right; x += 7) {
            int placed = 0;
            for (int dy = -1; dy <= 2; ++dy)
                for (int dx = -1; dx <= 2; ++dx)
                    placed += engine.HasPlace(engine.ClientToGeoPoint(POINT{x + dx, y + dy}));
            if (placed == 0) {
                ++off;
                EXPECT_EQ(img.pixel(x, y), kUnderneath) << x << "," << y;
            } else if (placed == 16) {
                ++inside;
                EXPECT_NE(img.pixel(x, y), kUnderneath) << x << "," << y;
            }
        }
    if (placesKnown) {
        EXPECT_GT(inside, 0);
        EXPECT_GT(off + inside, 0);
    }
    if (cornersOff) {
        EXPECT_EQ(img.pixel(0, 0), kUnderneath);
        EXPECT_EQ(img.pixel(img.width() - 1, 0), kUnderneath);
        EXPECT_EQ(img.pixel(0, img.height() - 1), kUnderneath);
        EXPECT_EQ(img.pixel(img.width() - 1, img.height() - 1), kUnderneath);
    }
    return checked;
}

}  // namespace

TEST(TimeShadeProjected, EachPixelOnTheMapShowsThePicturesAtItsPlace)
{
    struct Case {
        const char* projection;
        CGeoRect extent;
        bool inverted, cornersOff;
    };
    const Case cases[] = {
        {"+proj=robin", kWholeWorld, true, true},
        {"+proj=moll", kWholeWorld, true, true},
        {"+proj=ortho +lat_0=30 +lon_0=20", CGeoRect(-50, 80, 90, -20), true, false},
        {"+proj=ortho +lat_0=-10 +lon_0=-80", CGeoRect(-150, 50, -10, -60), true, false},
        // No inverse in the library: placed from the forward grid.
        {"+proj=boggs", kWholeWorld, false, true},
        {"+proj=wag7", kWholeWorld, false, true},
        {"+proj=vandg2", kWholeWorld, false, true},
    };
    const CTimePoint times[] = {At(6, 21, 12), At(12, 21, 3), At(3, 20, 18)};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.projection);
        ProjectedWorld world(c.projection, 540, 270, c.extent);
        ASSERT_TRUE(world.engine.m_dwFlags & MEF_PROJECTED);
        CTimeShadeLayer layer;
        layer.m_pMapEngine = &world.engine;
        int checked = 0;
        for (const CTimePoint& t : times) {
            layer.SetTime(&t);
            const QImage img = Render(layer, 540, 270);
            checked += CheckPlaces(world.engine, img, t, c.cornersOff, c.inverted);
        }
        EXPECT_EQ(layer.m_bProjectedInverted, c.inverted);
        EXPECT_GE(checked, 8);
        // Placed once for all three instants.
        EXPECT_EQ(layer.m_nProjectedBuilds, 1);
    }
}

// Where an inverse is to be had, the forward grid finds the same pixels on
// the map at the same places: the grid is what the projections without one
// rely on.
TEST(TimeShadeProjected, TheForwardGridPlacesPixelsAsTheInverseDoes)
{
    const std::pair<const char*, CGeoRect> views[] = {{"+proj=robin", kWholeWorld},
                                                      {"+proj=ortho +lat_0=45 +lon_0=100", CGeoRect(40, 85, 160, 0)},
                                                      {"+proj=eck4 +lon_0=30", kWholeWorld}};
    for (const auto& [projection, extent] : views) {
        SCOPED_TRACE(projection);
        ProjectedWorld world(projection, 400, 200, extent);
        ASSERT_TRUE(world.engine.m_dwFlags & MEF_PROJECTED);
        const ShadePlaces inverse = FindShadePlaces(world.engine, 400, 200, true);
        const ShadePlaces grid = FindShadePlaces(world.engine, 400, 200, false);
        ASSERT_TRUE(inverse.inverted);
        ASSERT_FALSE(grid.inverted);
        size_t onMap = 0, differ = 0;
        std::vector<double> apart;
        for (size_t p = 0; p < inverse.lonLat.size() / 2; ++p) {
            const bool a = inverse.lonLat[2 * p] != HUGE_VAL, b = grid.lonLat[2 * p] != HUGE_VAL;
            onMap += a;
            if (a != b) {
                ++differ;
                continue;
            }
            if (a) {
                const double dLon = std::fabs(std::remainder(inverse.lonLat[2 * p] - grid.lonLat[2 * p], 360.0));
                apart.push_back(std::max(dLon, std::fabs(inverse.lonLat[2 * p + 1] - grid.lonLat[2 * p + 1])));
            }
        }
        EXPECT_GT(onMap, 400u * 200u / 2);
        // Only pixels on the map's very edge may be told apart.
        EXPECT_LE(differ, onMap / 200);
        // Both project onto the pixel; on a globe's limb a pixel spans
        // degrees, elsewhere the grid's place is the inverse's.
        std::sort(apart.begin(), apart.end());
        ASSERT_FALSE(apart.empty());
        EXPECT_LT(apart[apart.size() * 99 / 100], 1e-4);
        EXPECT_LT(apart.back(), 0.5);

        // What the view keeps of them holds the pixels on the map and no
        // more room.
        std::vector<uint32_t> picture(400u * 200u);
        const BottomUpRows rows{reinterpret_cast<uint8_t*>(picture.data()), 400 * 4};
        const ProjectedShade shade = GatherProjectedShade(inverse, 400, 200, rows, rows);
        EXPECT_EQ(shade.day.size(), onMap);
        EXPECT_EQ(shade.day.capacity(), onMap);
        EXPECT_EQ(shade.night.capacity(), onMap);
        EXPECT_EQ(shade.where.capacity(), 3 * onMap);
    }
}

// The placing is kept while the view stays, and made again when it moves,
// is resized or changes projection; back on a plain view the plain shading
// draws again.
TEST(TimeShadeProjected, PlacedAgainOnlyWhenTheViewChanges)
{
    ProjectedWorld world("+proj=robin", 300, 150);
    CTimeShadeLayer layer;
    layer.m_pMapEngine = &world.engine;
    const CTimePoint t = At(6, 21, 12);
    layer.SetTime(&t);
    const QImage first = Render(layer, 300, 150);
    layer.m_dDayOffset = 0.3;
    const QImage later = Render(layer, 300, 150);
    EXPECT_EQ(layer.m_nProjectedBuilds, 1);
    EXPECT_FALSE(first == later);  // the sun moved, the places did not

    ASSERT_TRUE(world.Show("+proj=moll", 300, 150));
    Render(layer, 300, 150);
    EXPECT_EQ(layer.m_nProjectedBuilds, 2);
    ASSERT_TRUE(world.Show("+proj=moll", 360, 180));
    Render(layer, 360, 180);
    EXPECT_EQ(layer.m_nProjectedBuilds, 3);
    world.engine.m_Extent = CGeoRect(-60, 60, 60, -60);
    world.engine.RecalcScale();
    Render(layer, 360, 180);
    EXPECT_EQ(layer.m_nProjectedBuilds, 4);

    // Unprojected, every pixel is drawn again.
    ProjectedWorld plainWorld("+proj=robin", 360, 180);
    testsupport::ShowWholeWorld(plainWorld.engine, 360, 180, "");
    ASSERT_FALSE(plainWorld.engine.m_dwFlags & MEF_PROJECTED);
    layer.m_pMapEngine = &plainWorld.engine;
    layer.m_dDayOffset = 0;
    const QImage plain = Render(layer, 360, 180);
    EXPECT_NE(plain.pixel(0, 0), kUnderneath);
    EXPECT_EQ(layer.m_nProjectedBuilds, 4);
}

// A view zoomed into part of an orthographic globe, with a border and a
// drawing rectangle off the client's corner, still shows each place's
// pixels where the map puts the place.
TEST(TimeShadeProjected, AZoomedViewInsideABorderShowsPlacesWhereTheMapPutsThem)
{
    ProjectedWorld world("+proj=ortho +lat_0=40 +lon_0=10", 500, 300, CGeoRect(-20, 65, 45, 20));
    world.engine.m_dwFlags |= MEF_BORDER;
    world.engine.SetClientRect(RECT{0, 0, 540, 330});
    world.engine.m_rcDraw = RECT{20, 15, 520, 315};
    world.engine.RecalcScale();
    ASSERT_TRUE(world.engine.m_dwFlags & MEF_PROJECTED);
    CTimeShadeLayer layer;
    layer.m_pMapEngine = &world.engine;
    const CTimePoint t = At(6, 21, 12);
    layer.SetTime(&t);
    const QImage img = Render(layer, 540, 330);
    EXPECT_GE(CheckPlaces(world.engine, img, t, false), 2);
}

// Zoomed in as far as the map goes on a wide window, a cell of the forward
// grid spans more pixels than an int counts: every pixel still finds its
// place in the view.
TEST(TimeShadeProjected, TheForwardGridPlacesAViewZoomedInAsFarAsItGoes)
{
    const CGeoRect extent(10.0, 20.0000002, 10.000001, 20.0);
    for (const char* projection : {"+proj=boggs", "+proj=robin"}) {
        SCOPED_TRACE(projection);
        ProjectedWorld world(projection, 3840, 16, extent);
        ASSERT_TRUE(world.engine.m_dwFlags & MEF_PROJECTED);
        const ShadePlaces grid = FindShadePlaces(world.engine, 3840, 16, false);
        ASSERT_FALSE(grid.inverted);
        size_t placed = 0;
        for (size_t p = 0; p < grid.lonLat.size() / 2; ++p)
            if (grid.lonLat[2 * p] != HUGE_VAL) {
                ++placed;
                EXPECT_NEAR(grid.lonLat[2 * p], 10.0000005, 1e-6) << p;
                EXPECT_NEAR(grid.lonLat[2 * p + 1], 20.0000001, 1e-6) << p;
            }
        EXPECT_EQ(placed, 3840u * 16u);
    }
}
