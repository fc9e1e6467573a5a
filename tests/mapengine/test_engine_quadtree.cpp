// The engine's quadtree editing: the subdivide and merge modes sharing one
// open of the tree, clicks that split and merge cells, the tree closed at a
// reset, at Back and at a document, the polygon-run index command, and the
// index cells the graticule layer draws.
#include <sys/stat.h>

#include <string>
#include <vector>

#include <QImage>
#include <gtest/gtest.h>

#include "mapengine/layers/MapScaleLayer.h"
#include "platform/base/archive.h"
#include "platform/ui/dialogs/filedialog.h"
#include "platform/ui/dialogs/runmodal.h"
#include "platform/ui/gdi/dc.h"
#include "tests/mapengine/EngineInputRig.h"
#include "tests/mapengine/MessageRecorder.h"
#include "tests/mapengine/QuadTreeRig.h"

using namespace quadtreerig;

namespace {

struct QuadTreeRig : InputRig {
    std::string path = dirs.Root() + "/Tree.dat";
    CMapScaleLayer* scale = nullptr;
    explicit QuadTreeRig(bool withScale = true)
    {
        engine.m_QuadTree.SetFilePath(path);
        if (withScale) {
            auto layer = std::make_unique<CMapScaleLayer>();
            scale = layer.get();
            scale->m_dwFlags = MSF_AUTOSPACING;
            engine.InsertLayer(0, std::move(layer));
        }
    }
    void Command(UINT id) { engine.OnCommand(id, 0); }
    // Client pixel of a point: one pixel per degree from (-180, 90).
    void ClickAt(double lon, double lat, UINT keys = MK_LBUTTON)
    {
        const int x = static_cast<int>(lon + 180), y = static_cast<int>(90 - lat);
        Message(WM_LBUTTONDOWN, x, y, keys);
        Message(WM_LBUTTONUP, x, y, 0);
    }
    DWORD Modes() const { return engine.m_dwFlags & (MEF_QTSUBDIVIDE | MEF_QTMERGE); }
};

bool Exists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

TEST(EngineQuadTree, TheTwoModesShareOneOpenOfTheTree)
{
    QuadTreeRig r;
    r.Command(ID_QT_SUBDIVIDE);
    EXPECT_EQ(r.Modes(), static_cast<DWORD>(MEF_QTSUBDIVIDE));
    EXPECT_EQ(r.engine.m_QuadTree.GetOpenCount(), 1);
    EXPECT_TRUE(r.scale->m_dwFlags & MSF_INDEXCELLS);
    EXPECT_TRUE(r.engine.GetCommandState(ID_QT_SUBDIVIDE).checked);
    EXPECT_TRUE(r.engine.GetCommandState(ID_POLYGON_INDEX).enabled);

    r.Command(ID_QT_MERGE);  // switches over
    EXPECT_EQ(r.Modes(), static_cast<DWORD>(MEF_QTMERGE));
    EXPECT_EQ(r.engine.m_QuadTree.GetOpenCount(), 1);
    EXPECT_TRUE(r.engine.GetCommandState(ID_QT_MERGE).checked);
    EXPECT_FALSE(r.engine.GetCommandState(ID_QT_SUBDIVIDE).checked);

    r.Command(ID_QT_MERGE);  // off: the tree is stored
    EXPECT_EQ(r.Modes(), 0u);
    EXPECT_FALSE(r.engine.m_QuadTree.IsOpen());
    EXPECT_FALSE(r.scale->m_dwFlags & MSF_INDEXCELLS);
    EXPECT_FALSE(r.engine.GetCommandState(ID_POLYGON_INDEX).enabled);
    EXPECT_EQ(ReadBytes(r.path), TreeBytes(PreOrder(*NewWorld())));

    // Index cells a document left on do not stand for an open tree.
    r.scale->m_dwFlags |= MSF_INDEXCELLS;
    r.Command(ID_QT_SUBDIVIDE);
    EXPECT_EQ(r.engine.m_QuadTree.GetOpenCount(), 1);
    r.Command(ID_QT_SUBDIVIDE);
    EXPECT_EQ(r.engine.m_QuadTree.GetOpenCount(), 0);
}

TEST(EngineQuadTree, ModesNeedAGraticuleLayerAndATreeThatOpens)
{
    {
        QuadTreeRig r(false);
        r.Command(ID_QT_SUBDIVIDE);
        EXPECT_EQ(r.Modes(), 0u);
        EXPECT_FALSE(r.engine.m_QuadTree.IsOpen());
    }
    QuadTreeRig r;
    MessageRecorder boxes;
    r.engine.m_QuadTree.SetFilePath(r.dirs.Root() + "/none/Tree.dat");
    r.Command(ID_QT_MERGE);
    EXPECT_EQ(r.Modes(), 0u);
    EXPECT_FALSE(r.scale->m_dwFlags & MSF_INDEXCELLS);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "An error occurred creating Tree.dat.2");
}

TEST(EngineQuadTree, ClicksSplitAndMergeTheCellUnderThePointer)
{
    QuadTreeRig r;
    RecordingLayer* top = r.Add("top", 3, RECT{0, 0, 360, 180});
    r.Command(ID_QT_SUBDIVIDE);
    r.ClickAt(10, 10);
    EXPECT_EQ(r.engine.m_QuadTree.GetNodeCount(), 9);
    r.ClickAt(100, 80, MK_LBUTTON | MK_CONTROL);  // Ctrl: no redraw, the same edit
    EXPECT_EQ(r.engine.m_QuadTree.GetNodeCount(), 13);
    // The layers are not offered presses that edit the tree.
    EXPECT_EQ(std::count(r.log.begin(), r.log.end(), "top:ldown"), 0);
    (void)top;

    r.Command(ID_QT_MERGE);
    r.ClickAt(100, 80);
    EXPECT_EQ(r.engine.m_QuadTree.GetNodeCount(), 9);
    r.ClickAt(100, 80);
    EXPECT_EQ(r.engine.m_QuadTree.GetNodeCount(), 5);

    // Zoomed out: a click beside the world edits nothing.
    r.engine.m_Extent.Set(-360, 180, 360, -180);
    r.engine.RecalcScale();
    r.Command(ID_QT_SUBDIVIDE);
    r.Message(WM_LBUTTONDOWN, 5, 5, MK_LBUTTON);
    r.Message(WM_LBUTTONUP, 5, 5, 0);
    EXPECT_EQ(r.engine.m_QuadTree.GetNodeCount(), 5);
    r.Command(ID_QT_SUBDIVIDE);
    EXPECT_EQ(ReadBytes(r.path), TreeBytes(PreOrder(*NewWorld())));
}

TEST(EngineQuadTree, ResetBackAndADocumentEndTheModeAndStoreTheTree)
{
    {
        QuadTreeRig r;
        r.Command(ID_QT_SUBDIVIDE);
        r.ClickAt(10, 10);
        r.engine.ResetView();
        EXPECT_FALSE(r.engine.m_QuadTree.IsOpen());
        EXPECT_EQ(r.Modes(), 0u);
        EXPECT_EQ(Word(ReadBytes(r.path), 4), 9u);
    }
    {
        QuadTreeRig r;
        const QImage base(360, 180, QImage::Format_RGB32);
        const RECT client{0, 0, 360, 180};
        r.engine.m_Navigator.Push(base, &client);
        r.Command(ID_QT_SUBDIVIDE);
        r.engine.m_Extent.Set(-90, 45, 90, -45);
        r.engine.m_Navigator.Push(base, &client);
        // Views keep no edit mode.
        for (int i = 0; i < r.engine.m_Navigator.GetCount(); ++i)
            EXPECT_EQ(r.engine.m_Navigator.GetAt(i)->m_dwFlags & (MEF_QTSUBDIVIDE | MEF_QTMERGE), 0u);
        r.ClickAt(10, 10);
        r.Command(ID_BACK);
        EXPECT_EQ(r.engine.m_Extent, CGeoRect(-180, 90, 180, -90));
        EXPECT_EQ(r.Modes(), 0u);
        EXPECT_FALSE(r.engine.m_QuadTree.IsOpen());
        EXPECT_FALSE(r.scale->m_dwFlags & MSF_INDEXCELLS);
        EXPECT_EQ(Word(ReadBytes(r.path), 4), 9u);
    }
    QuadTreeRig r;
    r.Command(ID_QT_MERGE);
    CArchive out;
    r.engine.SerializeDocument(out);
    const std::vector<uint8_t> document = out.GetBuffer();
    CArchive in(document.data(), document.size());
    r.engine.SerializeDocument(in);
    EXPECT_EQ(r.Modes(), 0u);
    EXPECT_FALSE(r.engine.m_QuadTree.IsOpen());
}

TEST(EngineQuadTree, ThePolygonIndexCommandAsksForDataAndBuildsItsIndex)
{
    QuadTreeRig r;
    MessageRecorder boxes;
    r.Command(ID_POLYGON_INDEX);  // no mode: no dialog (the main fails on one)

    const std::string data = r.dirs.Root() + "/coast.sdf";
    WriteBytes(data, ReadBytes(std::string(CV_TEST_DATA_DIR) + "/polygons.sdf"));
    r.Command(ID_QT_SUBDIVIDE);
    std::string title;
    std::string chosen = data;
    int answer = IDOK;
    plat::ScopedModalRunner runner([&](QDialog& d) {
        title = d.windowTitle().toStdString();
        auto& dialog = dynamic_cast<CFileDialog&>(d);
        EXPECT_EQ(dialog.nameFilters(), QStringList{"Orvan SDF File (*.sdf)"});
        EXPECT_EQ(dialog.defaultSuffix(), "sdf");
        dialog.selectFile(QString::fromStdString(chosen));
        return answer;
    });
    answer = IDCANCEL;
    r.Command(ID_POLYGON_INDEX);
    EXPECT_EQ(title, "Open");
    EXPECT_FALSE(Exists(r.dirs.Root() + "/coast.lst"));

    answer = IDOK;
    r.Command(ID_POLYGON_INDEX);
    const std::vector<uint8_t> lst = ReadBytes(r.dirs.Root() + "/coast.lst");
    ASSERT_GT(lst.size(), 4u);
    EXPECT_EQ(Word(lst, 0), 10u);
    QuadNode leaf;
    ASSERT_TRUE(r.engine.m_QuadTree.GetNode(1, &leaf));
    EXPECT_EQ(leaf.m_nChild[0], 4);  // the first list
    EXPECT_FALSE(Exists(r.dirs.Root() + "/coast.sdx"));
    EXPECT_TRUE(boxes.Boxes().empty());

    chosen = r.dirs.Root() + "/broken.sdf";
    WriteBytes(chosen, {1, 0, 0, 0});
    r.Command(ID_POLYGON_INDEX);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Could not open sdf file.");
    EXPECT_EQ(boxes.Boxes()[0].type, 0x30u);
    EXPECT_FALSE(Exists(r.dirs.Root() + "/broken.lst"));
}

TEST(EngineQuadTree, TheGraticuleLayerDrawsTheDividingCrossOfEveryCell)
{
    QuadTreeRig r;
    r.scale->m_pMapEngine = &r.engine;
    r.scale->CreateFonts();
    auto draw = [&] {
        QImage img(360, 180, QImage::Format_RGB32);
        img.fill(0xFFFFFFFFu);
        CDC dc(&img);
        r.scale->Draw(&dc, nullptr, nullptr);
        return img;
    };
    const QRgb blue = 0xFF0000FFu, white = 0xFFFFFFFFu;
    r.scale->m_dwFlags |= MSF_INDEXCELLS;
    EXPECT_EQ(draw().pixel(100, 90), white);  // the tree closed: nothing

    r.Command(ID_QT_SUBDIVIDE);
    QImage img = draw();
    EXPECT_EQ(img.pixel(100, 90), blue);   // the equator
    EXPECT_EQ(img.pixel(180, 40), blue);   // the prime meridian
    EXPECT_EQ(img.pixel(300, 45), white);  // not split yet

    r.ClickAt(100, 80);  // the north-east quarter splits
    r.ClickAt(150, 80);  // and its north-east quarter
    img = draw();
    EXPECT_EQ(img.pixel(300, 45), blue);   // 45 N across the north-east quarter
    EXPECT_EQ(img.pixel(270, 20), blue);   // 90 E down it
    EXPECT_EQ(img.pixel(100, 45), white);  // the north-west quarter is whole
    EXPECT_EQ(img.pixel(315, 10), blue);   // 67.5 N ... 135 E in the cell below
    EXPECT_EQ(img.pixel(325, 22), blue);

    // Drawn as an outline band, the cells show inside the outline only.
    r.scale->m_dwFlags |= MSF_OUTLINE;
    r.scale->m_OutlinePoints = {{20, 20}, {340, 20}, {340, 160}, {20, 160}};
    r.scale->m_OutlineGeo = {{-160, 70}, {160, 70}, {160, -70}, {-160, -70}};
    img = draw();
    EXPECT_EQ(img.pixel(100, 90), blue);
    EXPECT_EQ(img.pixel(300, 45), blue);
    EXPECT_NE(img.pixel(10, 90), blue);  // outside the outline
    r.scale->m_dwFlags &= ~static_cast<DWORD>(MSF_OUTLINE);

    // Zoomed into the north-east quarter: it encloses the view.
    r.engine.m_Extent.Set(0, 90, 180, 0);
    r.engine.RecalcScale();
    img = draw();
    EXPECT_EQ(img.pixel(100, 90), blue);  // its 45 N, now the middle row
    EXPECT_EQ(img.pixel(180, 130), blue);  // its 90 E
}
