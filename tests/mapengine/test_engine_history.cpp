// The Back/Forward view history and its snapshot record.
#include <QImage>

#include <gtest/gtest.h>

#include "mapengine/engine/MapEngine.h"
#include "platform/base/archive.h"
#include "tests/support/ScopedXdgDirs.h"
#include "tests/support/WholeWorldView.h"

namespace {

// Each test edits the view fields of an engine that has no window created here, then lets Push
// record them together with an image in the engine's own navigator. Back and Forward write a
// recorded entry into the same engine, so the tests read results from the engine's fields as well
// as from the navigator's count and index. The order matters: a view has to be changed before it
// is pushed, because a push of an unchanged view adds nothing. The last test leaves the engine out
// and streams a snapshot record through an archive.
struct History {
    // Members are built in this order and destroyed in reverse, so the directories are in place
    // before the engine exists and outlast it.
    testsupport::ScopedXdgDirs dirs;
    CMapEngine engine;
    CWeblikeNavigator& nav = engine.m_Navigator;
    RECT client{0, 0, 4, 2};

    History()
    {
        // Plain fitting leaves the extents as restored.
        testsupport::AimAtWholeWorld(engine);
        engine.SetClientRect(client);
        engine.m_rcDraw = client;
    }
    // A base image whose first pixel names the view.
    QImage Base(QRgb tag) const
    {
        // 8 x 8 is larger than the 4 x 2 client, so a push that failed to cut the image would show
        // in its size.
        QImage img(8, 8, QImage::Format_RGB32);
        img.fill(tag);
        return img;
    }
    // Only x1 moves, so it alone identifies an entry; successive calls need different values or
    // the second push is dropped.
    void PushView(double x1, QRgb tag = 0xFF000000u)
    {
        engine.m_Extent.x1 = x1;
        nav.Push(Base(tag), &client);
    }
};

}  // namespace

TEST(EngineHistory, FirstPushAlwaysAddsAndTinyPansDoNot)
{
    History h;
    EXPECT_TRUE(h.nav.IsChanged());
    // In millionths this is 10000000.2; adding 5e-7 gives 10000000.7, and both truncate to
    // 10000000. Rounding would tell them apart and fail the next check.
    h.engine.m_Extent.x1 = 10.0000002;
    h.nav.Push(h.Base(0xFF112233u), &h.client);
    ASSERT_EQ(h.nav.GetCount(), 1);
    EXPECT_EQ(h.nav.GetCurrentIndex(), 0);
    // The image is cut to the client size.
    EXPECT_EQ(h.nav.GetAt(0)->m_Image.size(), QSize(4, 2));

    // Values compare in millionths, truncated.
    h.engine.m_Extent.x1 += 5e-7;
    EXPECT_FALSE(h.nav.IsChanged());
    // The image differs in colour from the stored one, yet no entry is added: pixels take no part
    // in the comparison.
    h.nav.Push(h.Base(0), &h.client);
    EXPECT_EQ(h.nav.GetCount(), 1);

    h.engine.m_Extent.x1 += 0.1;
    EXPECT_TRUE(h.nav.IsChanged());
    h.nav.Push(h.Base(0), &h.client);
    EXPECT_EQ(h.nav.GetCount(), 2);

    // Any field counts: flags, projection string, view option.
    const DWORD flags = h.engine.m_dwFlags;
    // Flipping the bit makes the word differ whatever its state was.
    h.engine.m_dwFlags ^= MEF_ZOOMBOX;
    EXPECT_TRUE(h.nav.IsChanged());
    h.engine.m_dwFlags = flags;
    h.engine.m_strProjection = "+proj=robin";
    EXPECT_TRUE(h.nav.IsChanged());
    h.engine.m_strProjection = kDefaultProjection;
    h.engine.m_nViewOption = 2;
    EXPECT_TRUE(h.nav.IsChanged());
    h.engine.m_nViewOption = 1;
    // This holds only if every field is back at its pushed value, so the view option must have
    // been 1 and the projection the default at the last push.
    EXPECT_FALSE(h.nav.IsChanged());
}

TEST(EngineHistory, BackForwardAndANewViewDropTheForwardEntries)
{
    History h;
    h.PushView(-180);
    h.PushView(-170);
    h.PushView(-160);
    EXPECT_TRUE(h.nav.CanGoBack());
    EXPECT_FALSE(h.nav.CanGoForward());

    h.nav.Back();
    EXPECT_EQ(h.nav.GetCurrentIndex(), 1);
    EXPECT_DOUBLE_EQ(h.engine.m_Extent.x1, -170);
    EXPECT_TRUE(h.nav.CanGoForward());
    h.nav.Back();
    EXPECT_DOUBLE_EQ(h.engine.m_Extent.x1, -180);
    EXPECT_FALSE(h.nav.CanGoBack());
    h.nav.Back();  // not offered: nothing happens
    EXPECT_EQ(h.nav.GetCurrentIndex(), 0);
    h.nav.Forward();
    h.nav.Forward();
    EXPECT_EQ(h.nav.GetCurrentIndex(), 2);
    EXPECT_DOUBLE_EQ(h.engine.m_Extent.x1, -160);
    h.nav.Forward();
    EXPECT_EQ(h.nav.GetCurrentIndex(), 2);

    // Back from the third of three, then a new view.
    h.nav.Back();
    // Back left the index at 1, so the push drops entry 2 (-160) and puts -100 in its place; the
    // count stays 3.
    h.PushView(-100);
    ASSERT_EQ(h.nav.GetCount(), 3);
    EXPECT_DOUBLE_EQ(h.nav.GetAt(0)->m_Extent.x1, -180);
    EXPECT_DOUBLE_EQ(h.nav.GetAt(1)->m_Extent.x1, -170);
    EXPECT_DOUBLE_EQ(h.nav.GetAt(2)->m_Extent.x1, -100);
    EXPECT_EQ(h.nav.GetCurrentIndex(), 2);
    EXPECT_FALSE(h.nav.CanGoForward());

    h.engine.ResetView();
    EXPECT_EQ(h.nav.GetCount(), 0);
    EXPECT_EQ(h.nav.GetCurrentIndex(), -1);
    EXPECT_FALSE(h.nav.CanGoBack());
    EXPECT_FALSE(h.nav.CanGoForward());
}

TEST(EngineHistory, ElevenAreHeldAndTheTwelfthDropsTheOldest)
{
    History h;
    // These fill entries 0 to 10 with -180 to -170. The twelfth push removes -180, so -179 moves
    // to entry 0 and the index stays at 10.
    for (int i = 0; i < 11; ++i)
        h.PushView(-180.0 + i);
    EXPECT_EQ(h.nav.GetCount(), 11);
    h.PushView(0);
    ASSERT_EQ(h.nav.GetCount(), 11);
    EXPECT_DOUBLE_EQ(h.nav.GetAt(0)->m_Extent.x1, -179);
    EXPECT_DOUBLE_EQ(h.nav.GetAt(10)->m_Extent.x1, 0);
    EXPECT_EQ(h.nav.GetCurrentIndex(), 10);
}

TEST(EngineHistory, RestoreBringsBackTheWholeFlagsWordAndTheImageAsAValue)
{
    History h;
    h.engine.m_dwFlags |= MEF_PROJECTED | MEF_BACKGROUND;
    h.engine.m_dwFlags &= ~static_cast<DWORD>(MEF_AUTOPROJSCALE);
    h.engine.m_dProjSizeX = 360;
    h.engine.m_dProjSizeY = 180;
    h.PushView(-180, 0xFF0000FFu);
    const DWORD flagsThen = h.engine.m_dwFlags;
    // The live state must differ from the first snapshot in both bits, or Back could pass without
    // restoring them.
    h.engine.SetProjection("");
    h.engine.m_dwFlags &= ~static_cast<DWORD>(MEF_BACKGROUND);
    h.PushView(-170);
    h.nav.Back();
    // The relayout bit is masked on both sides because it may differ after a restore; every other
    // bit must match.
    EXPECT_EQ(h.engine.m_dwFlags & ~static_cast<DWORD>(MEF_SIZERELAYOUT), flagsThen & ~MEF_SIZERELAYOUT);
    EXPECT_NE(h.engine.m_dwFlags & MEF_PROJECTED, 0u);
    ASSERT_FALSE(h.engine.m_Background.isNull());
    EXPECT_EQ(h.engine.m_Background.pixel(0, 0), 0xFF0000FFu);

    // The background outlives the snapshot it came from.
    h.nav.RemoveAll();
    ASSERT_FALSE(h.engine.m_Background.isNull());
    // (3, 1) is the last pixel of the 4 x 2 image, so the far corner is checked too.
    EXPECT_EQ(h.engine.m_Background.pixel(3, 1), 0xFF0000FFu);
}

TEST(EngineHistory, SnapshotRecordRoundTripsIn140Bytes)
{
    CMESettingsObject s;
    s.m_Extent.Set(-10, 60, 30, 40);
    s.m_HomeExtent.Set(-180, 90, 180, -90);
    s.m_dScaleX = 10;
    s.m_dScaleY = -20;
    s.m_nViewOption = 1;
    s.m_strProjection = kDefaultProjection;
    s.m_dwFlags = 0x108207;
    s.m_dProjSizeX = 1.5;
    s.m_dProjSizeY = 2.5;
    s.m_dProjOriginX = -3.5;
    s.m_dProjOriginY = 4.5;
    CArchive out;
    s.Serialize(out);
    // Fourteen doubles take 112 bytes and two four-byte integers 8, leaving 20 for the stored
    // projection string; a default projection of another length changes the total.
    ASSERT_EQ(out.GetBuffer().size(), 140u);

    const std::vector<uint8_t> bytes = out.GetBuffer();
    CArchive in(bytes.data(), bytes.size());
    CMESettingsObject r;
    r.Serialize(in);
    EXPECT_EQ(r.m_Extent, s.m_Extent);
    EXPECT_EQ(r.m_HomeExtent, s.m_HomeExtent);
    EXPECT_EQ(r.m_dScaleY, -20);
    EXPECT_EQ(r.m_strProjection, s.m_strProjection);
    EXPECT_EQ(r.m_dwFlags, s.m_dwFlags);
    EXPECT_EQ(r.m_dProjOriginY, 4.5);

    // A cut record is an end-of-file error, never a crash.
    for (size_t cut : {0u, 63u, 83u, 100u, 139u}) {
        CArchive part(bytes.data(), cut);
        CMESettingsObject t;
        EXPECT_THROW(t.Serialize(part), CArchiveException) << cut;
    }

    CWeblikeNavigator nav;
    CArchive navOut;
    nav.Serialize(navOut);
    // An empty history still writes four bytes, not nothing.
    EXPECT_EQ(navOut.GetBuffer().size(), 4u);
}
