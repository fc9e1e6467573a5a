// The time shade layer on a window-less engine of the whole world.
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <QImage>
#include <gtest/gtest.h>

#include "mapengine/engine/MapEngine.h"
#include "mapengine/layers/TimeShadeLayer.h"
#include "platform/ui/messages.h"
#include "tests/support/FakeNow.h"
#include "tests/support/ScopedXdgDirs.h"
#include "tests/support/WholeWorldView.h"
#include "timecore/TimePoint.h"

namespace {

struct WorldEngine {
    testsupport::ScopedXdgDirs dirs;
    CMapEngine engine;
    WorldEngine(int w, int h)
    {
        testsupport::AimAtWholeWorld(engine);
        Resize(w, h);
    }
    void Resize(int w, int h)
    {
        engine.SetClientRect(RECT{0, 0, w, h});
        engine.m_rcDraw = RECT{0, 0, w, h};
        engine.RecalcScale();
    }
};

// 2026-06-21 12:00 UTC: the sun near the Greenwich meridian, high in the
// north.
CTimePoint Solstice()
{
    SYSTEMTIME st;
    st.wYear = 2026;
    st.wMonth = 6;
    st.wDay = 21;
    st.wHour = 12;
    CTimePoint t;
    t.SetFromSystemTime(st);
    return t;
}

QImage Render(CTimeShadeLayer& layer, int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(0xFF123456u);
    layer.Draw(nullptr, nullptr, reinterpret_cast<uint32_t*>(img.bits()));
    return img;
}

int Brightness(QRgb px) { return qRed(px) + qGreen(px) + qBlue(px); }

// What a layer of its own draws at the solstice instant, w x h.
QImage PlainSolsticeDraw(int w, int h)
{
    const CTimePoint t = Solstice();
    WorldEngine world(w, h);
    CTimeShadeLayer plain;
    plain.m_pMapEngine = &world.engine;
    plain.SetTime(&t);
    return Render(plain, w, h);
}

}  // namespace

TEST(TimeShadeLayer, BaseFieldsAndRecord)
{
    CTimeShadeLayer layer;
    ASSERT_TRUE(layer.IsLoaded());
    EXPECT_EQ(layer.m_nKind, 14);
    EXPECT_EQ(layer.m_strName, "TimeShade");
    EXPECT_EQ(layer.m_strKindName, "TimeShade");
    EXPECT_TRUE(layer.m_bVisible);
    EXPECT_EQ(layer.m_nImageWidth, 1080);
    EXPECT_EQ(layer.m_nImageHeight, 540);
    EXPECT_TRUE(layer.Attach("anything"));
    // Offset, step and fixed time are not part of the record.
    layer.m_dDayOffset = 3.0;
    CArchive out;
    layer.Serialize(out);
    CMapLayer base;
    base.m_strName = "TimeShade";
    base.m_strKindName = "TimeShade";
    CArchive baseOut;
    base.Serialize(baseOut);
    EXPECT_EQ(out.GetBuffer().size(), baseOut.GetBuffer().size());
}

TEST(TimeShadeLayer, DayWhereTheSunIsUpNightOppositeAndRescaleCached)
{
    WorldEngine world(360, 180);
    CTimeShadeLayer layer;
    layer.m_pMapEngine = &world.engine;
    const CTimePoint t = Solstice();
    layer.SetTime(&t);
    QImage img = Render(layer, 360, 180);
    EXPECT_EQ(layer.m_nRescaleCount, 1);
    // Noon over Greenwich: Africa in daylight, the Pacific at night.
    const QRgb noon = img.pixel(180, 90);
    const QRgb midnight = img.pixel(5, 90);
    EXPECT_NE(noon, 0xFF123456u);
    EXPECT_GT(Brightness(noon), Brightness(midnight));

    Render(layer, 360, 180);
    EXPECT_EQ(layer.m_nRescaleCount, 1);  // same size: reused
    world.Resize(400, 200);
    Render(layer, 400, 200);
    EXPECT_EQ(layer.m_nRescaleCount, 2);
}

// Pictures rescaled ahead of the first draw draw what a plain first draw
// draws, whatever sizes were announced before it; each size announced in
// turn is one rescale.
TEST(TimeShadeLayer, PicturesRescaledAheadDrawAsAPlainDrawDoes)
{
    const CTimePoint t = Solstice();
    const QImage expected = PlainSolsticeDraw(300, 150);

    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> announced;
        int rescales;
    };
    const Case cases[] = {
        {"the size drawn", {{300, 150}}, 1},
        {"the same size twice", {{300, 150}, {300, 150}}, 1},
        {"a first size, then the one drawn", {{84, 42}, {300, 150}}, 2},
        {"empty and negative sizes first", {{0, 0}, {-15, -183}, {300, 150}}, 1},
        {"another size only", {{120, 60}}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorldEngine world(300, 150);
        CTimeShadeLayer layer;
        layer.m_pMapEngine = &world.engine;
        layer.SetTime(&t);
        for (const auto& [w, h] : c.announced)
            layer.PrepareAhead(w, h);
        EXPECT_TRUE(Render(layer, 300, 150) == expected);
        EXPECT_EQ(layer.m_nRescaleCount, c.rescales);
        // Once drawn, a new size is rescaled by the draw itself.
        layer.PrepareAhead(200, 100);
        world.Resize(200, 100);
        Render(layer, 200, 100);
        EXPECT_EQ(layer.m_nRescaleCount, c.rescales + 1);
    }
}

// Pictures decoded ahead at program start go to the first layer made, which
// draws what a layer decoding its own draws; later layers decode their own.
TEST(TimeShadeLayer, PicturesDecodedAheadGoToTheFirstLayer)
{
    const CTimePoint t = Solstice();
    const QImage expected = PlainSolsticeDraw(300, 150);
    WorldEngine world(300, 150);

    CTimeShadeLayer::DecodeAhead();
    CTimeShadeLayer::DecodeAhead();  // one decoding under way at a time
    for (int n = 0; n < 3; ++n) {
        SCOPED_TRACE(n);
        CTimeShadeLayer layer;
        ASSERT_TRUE(layer.IsLoaded());
        layer.m_pMapEngine = &world.engine;
        layer.SetTime(&t);
        if (n == 1)
            layer.PrepareAhead(300, 150);
        EXPECT_TRUE(Render(layer, 300, 150) == expected);
        EXPECT_EQ(layer.m_nRescaleCount, 1);
    }
}

bool JpegLibraryMapped()
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find("libjpeg") != std::string::npos)
            return true;
    return false;
}

// The world pictures decode on two threads at once to what one decode on
// its own gives; the JPEG library each opens goes again once both are done,
// as this program links it nowhere else.
TEST(TimeShadeLayer, WorldPicturesDecodeSideBySideAndLeaveNoJpegLibraryBehind)
{
    WorldPicture alone[2];
    const int ids[2] = {CTimeShadeLayer::kDayImageId, CTimeShadeLayer::kNightImageId};
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(DecodeWorldPicture(ids[i], alone[i]));
    EXPECT_FALSE(JpegLibraryMapped());
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        WorldPicture both[2];
        bool decoded[2] = {false, false};
        std::thread night([&] { decoded[1] = DecodeWorldPicture(ids[1], both[1]); });
        decoded[0] = DecodeWorldPicture(ids[0], both[0]);
        night.join();
        for (int i = 0; i < 2; ++i) {
            EXPECT_TRUE(decoded[i]);
            EXPECT_EQ(both[i].width, alone[i].width);
            EXPECT_EQ(both[i].height, alone[i].height);
            EXPECT_TRUE(both[i].pixels == alone[i].pixels);
        }
        EXPECT_FALSE(JpegLibraryMapped());
    }
}

// A layer dropped while its pictures are still being rescaled waits for the
// helper rather than leaving it to write into freed memory.
TEST(TimeShadeLayer, DroppedWhileRescalingAhead)
{
    WorldEngine world(300, 150);
    for (int i = 0; i < 3; ++i) {
        CTimeShadeLayer layer;
        layer.m_pMapEngine = &world.engine;
        layer.PrepareAhead(300, 150);
        layer.PrepareAhead(310, 155);
    }
}

TEST(TimeShadeLayer, ClicksMoveTheShadingForwardOnly)
{
    CTimeShadeLayer layer;
    layer.OnLButtonDown(nullptr, MK_CONTROL, 0, 0);
    layer.OnLButtonDown(nullptr, MK_CONTROL, 0, 0);
    EXPECT_DOUBLE_EQ(layer.m_dDayOffset, 0.125);
    layer.OnLButtonDown(nullptr, MK_SHIFT, 0, 0);
    layer.OnLButtonDown(nullptr, MK_CONTROL, 0, 0);
    EXPECT_DOUBLE_EQ(layer.m_dDayOffset, 0.25);
    layer.OnLButtonDown(nullptr, 0, 0, 0);
    EXPECT_DOUBLE_EQ(layer.m_dDayOffset, 0.25);
}

TEST(TimeShadeLayer, FixedTimeHoldsUntilCleared)
{
    testsupport::FakeNow now;
    WorldEngine world(360, 180);
    CTimeShadeLayer layer;
    layer.m_pMapEngine = &world.engine;
    const CTimePoint t = Solstice();
    now.Set(t.m_nTime);
    const QImage live = Render(layer, 360, 180);
    // Twelve hours later the fixed instant still shows the same shading.
    layer.SetTime(&t);
    now.Set(t.m_nTime + 12LL * 3600 * 10000000);
    EXPECT_EQ(Render(layer, 360, 180), live);
    layer.SetTime(nullptr);
    EXPECT_NE(Render(layer, 360, 180), live);
}

TEST(TimeShadeLayer, EmptyDrawingRectangleDrawsNothing)
{
    WorldEngine world(0, 0);
    CTimeShadeLayer layer;
    layer.m_pMapEngine = &world.engine;
    QImage img(4, 4, QImage::Format_RGB32);
    img.fill(0xFF123456u);
    layer.Draw(nullptr, nullptr, reinterpret_cast<uint32_t*>(img.bits()));
    EXPECT_EQ(img.pixel(1, 1), 0xFF123456u);
}
