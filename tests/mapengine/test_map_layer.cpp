/*
 * Checks the state, default behaviour and stored form of a bare map layer. A fixed sample layer is
 * written to a memory archive, compared byte by byte with a hand-built record, then read back and
 * compared field by field. The same record is also loaded through its class tag, into a layer that
 * already holds other values, and cut short, which must end in an end-of-file exception.
 */
#include <gtest/gtest.h>

#include <memory>

#include "mapengine/MapLayer.h"
#include "platform/ui/wnd/wnd.h"
#include "tests/mapengine/MessageRecorder.h"
#include "tests/support/ArchiveBytes.h"

namespace {

// The four home extent values differ and are exact binary fractions, so a swapped edge shows in
// the comparison. The flags have their top bit set, which checks that all 32 bits survive.
CMapLayer SampleLayer()
{
    CMapLayer layer;
    layer.m_bActive = TRUE;
    layer.m_bAttached = TRUE;
    layer.m_bVisible = FALSE;
    layer.m_dwFlags = 0x8000000A;
    layer.m_Extent.Set(-180, 90, 180, -90);
    layer.m_HomeExtent.Set(-10.5, 60.25, 40.125, 30.0625);
    layer.m_dScaleX = 1.0;
    layer.m_dScaleY = 0.1;  // not exact in binary: must still come back bit for bit
    layer.m_nKind = MAPLAYER_SCALE;
    layer.m_strName = "Grid/Scale";
    layer.m_strKindName = "Scale";
    return layer;
}

// Compares just the fields that go into the record: the view rectangles and the engine pointer are
// not stored, so they are left out. Doubles are compared exactly, without tolerance.
void ExpectSameRecord(const CMapLayer& a, const CMapLayer& b)
{
    EXPECT_EQ(a.m_bActive, b.m_bActive);
    EXPECT_EQ(a.m_bAttached, b.m_bAttached);
    EXPECT_EQ(a.m_bVisible, b.m_bVisible);
    EXPECT_EQ(a.m_dwFlags, b.m_dwFlags);
    EXPECT_EQ(a.m_Extent, b.m_Extent);
    EXPECT_EQ(a.m_HomeExtent, b.m_HomeExtent);
    EXPECT_EQ(a.m_dScaleX, b.m_dScaleX);
    EXPECT_EQ(a.m_dScaleY, b.m_dScaleY);
    EXPECT_EQ(a.m_nKind, b.m_nKind);
    EXPECT_EQ(a.m_strName, b.m_strName);
    EXPECT_EQ(a.m_strKindName, b.m_strKindName);
}

}  // namespace

TEST(MapLayer, FreshLayerIsZeroed)
{
    CMapLayer layer;
    EXPECT_EQ(layer.m_nKind, 0);
    EXPECT_EQ(layer.m_dwFlags, 0u);
    EXPECT_FALSE(layer.m_bVisible);
    EXPECT_FALSE(layer.m_bActive);
    EXPECT_FALSE(layer.m_bAttached);
    EXPECT_EQ(layer.m_dScaleX, 0.0);
    EXPECT_EQ(layer.m_dScaleY, 0.0);
    // The OR of the four edges is zero only if each of them is zero.
    EXPECT_EQ(layer.m_rcView.left | layer.m_rcView.top | layer.m_rcView.right | layer.m_rcView.bottom, 0);
    EXPECT_EQ(layer.m_rcView2.right, 0);
    EXPECT_EQ(layer.m_pMapEngine, nullptr);
    EXPECT_EQ(layer.m_Extent, CGeoRect());
    EXPECT_EQ(layer.m_HomeExtent, CGeoRect());
    EXPECT_TRUE(layer.m_strName.empty());
    EXPECT_TRUE(layer.m_strKindName.empty());
}

TEST(MapLayer, BaseOperationsTakeNothing)
{
    MessageRecorder boxes;
    CMapLayer layer;
    POINT pt{3, 4};
    EXPECT_FALSE(layer.OnCommand(40036, 0, 0, &pt));
    EXPECT_FALSE(layer.Attach("Default"));
    EXPECT_FALSE(layer.HitTest(0, 0));
    EXPECT_TRUE(layer.OnSetCursor(nullptr, 1, 0x200));
    CWnd wnd;
    // Set to another shape first, so that the arrow found afterwards must come from the call.
    wnd.setCursor(Qt::CrossCursor);
    EXPECT_TRUE(layer.OnSetCursor(&wnd, 1, 0x200));
    EXPECT_EQ(wnd.cursor().shape(), Qt::ArrowCursor);
    layer.Draw(nullptr, nullptr, nullptr);
    layer.OnLButtonDown(nullptr, 0, 1, 1);
    layer.OnKeyDown(0x20, 1, 0);
    EXPECT_TRUE(boxes.Boxes().empty());

    layer.ShowProperties();
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "There are no properties available for the selected item");
    EXPECT_EQ(boxes.Boxes()[0].type, MB_OK);
    EXPECT_EQ(boxes.Boxes()[0].title, "Chronovista");
}

TEST(MapLayer, RecordLayoutAndRoundTrip)
{
    CMapLayer layer = SampleLayer();
    CArchive out;
    layer.Serialize(out);

    ArchiveBytes expected;
    expected.i32(1).i32(1).i32(0).u32(0x8000000A);
    expected.f64(-180).f64(90).f64(180).f64(-90);
    expected.f64(-10.5).f64(60.25).f64(40.125).f64(30.0625);
    expected.f64(1.0).f64(0.1);
    expected.i32(10).str("Grid/Scale").str("Scale");
    EXPECT_EQ(out.GetBuffer(), expected.bytes());
    // Four 4-byte values, ten doubles and the 4-byte kind make 16 + 80 + 4 = 100 bytes; each name
    // adds one length byte to its 10 or 5 characters.
    EXPECT_EQ(out.GetBuffer().size(), 100u + 11u + 6u);

    CArchive in(out.GetBuffer().data(), out.GetBuffer().size());
    CMapLayer back;
    back.Serialize(in);
    EXPECT_EQ(in.Remaining(), 0u);
    ExpectSameRecord(layer, back);
}

TEST(MapLayer, EmptyNamesAndUnitScaleRoundTrip)
{
    CMapLayer layer;
    layer.m_dScaleX = layer.m_dScaleY = 1.0;
    CArchive out;
    layer.Serialize(out);
    // The same 100 fixed bytes plus one length byte for each empty name.
    EXPECT_EQ(out.GetBuffer().size(), 102u);

    CArchive in(out.GetBuffer().data(), out.GetBuffer().size());
    // Starts out filled, so loading must overwrite old values and clear both names rather than
    // leave them.
    CMapLayer back = SampleLayer();
    back.Serialize(in);
    ExpectSameRecord(layer, back);
    EXPECT_EQ(back.m_dScaleX, 1.0);
}

TEST(MapLayer, RecreatedFromItsClassTag)
{
    CMapLayer layer = SampleLayer();
    CArchive out;
    out.WriteObject(&layer);

    CArchive in(out.GetBuffer().data(), out.GetBuffer().size());
    // The caller owns the object that is read, hence the unique_ptr.
    std::unique_ptr<CMapLayer> back(static_cast<CMapLayer*>(in.ReadObject(RUNTIME_CLASS(CMapLayer))));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetRuntimeClass(), RUNTIME_CLASS(CMapLayer));
    ExpectSameRecord(layer, *back);
}

TEST(MapLayer, TruncatedRecordIsAnEndOfFileError)
{
    CMapLayer layer = SampleLayer();
    CArchive out;
    layer.Serialize(out);
    const std::vector<uint8_t>& bytes = out.GetBuffer();
    // The cuts fall before the first field, inside it, between two doubles of the extent, one byte
    // before the end of the kind, and at the last character of the last name.
    for (size_t cut : {size_t{0}, size_t{3}, size_t{40}, size_t{99}, bytes.size() - 1}) {
        SCOPED_TRACE(cut);
        CArchive in(bytes.data(), cut);
        CMapLayer back;
        try {
            back.Serialize(in);
            FAIL() << "a cut record loaded";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
        }
    }
}
