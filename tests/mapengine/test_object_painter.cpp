// One paint pass over a layer's objects: each object draws once, clipped
// to the union of the dirty rectangles, however the rectangles overlap;
// Escape cuts short only the site layer's pass.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mapengine/layers/ObjectPainter.h"
#include "mapengine/layers/SiteLayer.h"
#include "mapengine/layers/ThematicLayer.h"
#include "mapengine/objects/GraphicObject.h"
#include "platform/base/winmath.h"
#include "platform/ui/escape.h"
#include "tests/mapengine/SiteRig.h"

namespace {

// Darkens its bounds by half each time it draws, as a tint would.
class HalvingObject : public CGraphicObject {
public:
    int draws = 0;
    std::vector<RECT> clips;
    void Draw(CDC* dc, const RECT* clip) override
    {
        ++draws;
        clips.push_back(clip ? *clip : RECT{-1, -1, -1, -1});
        for (int y = m_rcBounds.top; y < m_rcBounds.bottom; ++y) {
            for (int x = m_rcBounds.left; x < m_rcBounds.right; ++x) {
                const COLORREF c = dc->GetPixel(x, y);
                if (c != CLR_INVALID)
                    dc->SetPixel(x, y, RGB(GetRValue(c) / 2, GetGValue(c) / 2, GetBValue(c) / 2));
            }
        }
    }
};

HalvingObject* Add(SiteRig& rig, RECT bounds, DWORD flags = GOF_SHOWN | GOF_USER)
{
    auto o = GraphicObjectPtr(new HalvingObject);
    o->m_rcBounds = bounds;
    o->m_dwFlags = flags;
    return static_cast<HalvingObject*>(rig.engine.InsertObject(rig.engine.GetObjectCount(), std::move(o)));
}

bool User(const CGraphicObject& o) { return (o.m_dwFlags & GOF_USER) != 0; }

}  // namespace

TEST(ObjectPainter, EachObjectDrawsOnceClippedToTheUnionOfTheDirtyRectangles)
{
    SiteRig rig;
    rig.surface.fill(0xFFC8C8C8u);
    HalvingObject* inBoth = Add(rig, RECT{40, 40, 80, 80});
    HalvingObject* away = Add(rig, RECT{200, 100, 220, 120});
    HalvingObject* hidden = Add(rig, RECT{40, 40, 80, 80}, GOF_USER);
    HalvingObject* foreign = Add(rig, RECT{40, 40, 80, 80}, GOF_SHOWN);

    // Two rectangles that overlap each other and the object, as the list
    // holds them after a merge that is not merged again.
    const DirtyRectList dirty = {RECT{30, 30, 70, 70}, RECT{50, 50, 90, 90}};
    DrawObjectsOnce(&rig.dc, rig.engine, &dirty, User);
    EXPECT_EQ(inBoth->draws, 1);
    ASSERT_EQ(inBoth->clips.size(), 1u);
    EXPECT_TRUE(EqualRect(inBoth->clips[0], RECT{30, 30, 90, 90}));
    EXPECT_EQ(away->draws, 0);
    EXPECT_EQ(hidden->draws, 0);
    EXPECT_EQ(foreign->draws, 0);
    // Halved once where the two rectangles overlap, untouched outside both.
    EXPECT_EQ(rig.Px(60, 60), 0x646464u);
    EXPECT_EQ(rig.Px(45, 45), 0x646464u);
    EXPECT_EQ(rig.Px(75, 75), 0x646464u);
    EXPECT_EQ(rig.Px(75, 45), 0xC8C8C8u);  // in the object, outside both
    // The DC's own clip is back as it was.
    RECT box;
    rig.dc.GetClipBox(&box);
    EXPECT_TRUE(EqualRect(box, RECT{0, 0, 360, 180}));

    // A full pass draws every shown object of the layer once, unclipped.
    DrawObjectsOnce(&rig.dc, rig.engine, nullptr, User);
    EXPECT_EQ(inBoth->draws, 2);
    EXPECT_EQ(away->draws, 1);
    EXPECT_EQ(away->clips.back().left, -1);
    EXPECT_EQ(hidden->draws, 0);

    // An empty list draws nothing.
    const DirtyRectList none;
    DrawObjectsOnce(&rig.dc, rig.engine, &none, User);
    EXPECT_EQ(inBoth->draws, 2);
}

TEST(ObjectPainter, EscapeStopsTheSiteLayersPassOnly)
{
    // The user's objects are always drawn whole; the site layer's many
    // labels may be cut short by a press of Escape.
    struct Case {
        const char* layer;
        DWORD flags;
        bool stopped;
    };
    const Case cases[] = {
        {"thematic", GOF_SHOWN | GOF_USER, false},
        {"site", GOF_SHOWN | GOF_DEFINITION, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layer);
        SiteRig rig;
        std::unique_ptr<CMapLayer> layer;
        if (std::string(c.layer) == "thematic")
            layer = std::make_unique<CThematicMapLayer>();
        else
            layer = std::make_unique<CSiteMapLayer>();
        layer->m_pMapEngine = &rig.engine;
        HalvingObject* first = Add(rig, RECT{10, 10, 20, 20}, c.flags);
        HalvingObject* second = Add(rig, RECT{30, 10, 40, 20}, c.flags);
        // The site layer's first drawing lays out its labels.
        layer->Draw(&rig.dc, nullptr, nullptr);
        const int before = first->draws + second->draws;
        plat::SetEscapeProbe([] { return true; });
        layer->Draw(&rig.dc, nullptr, nullptr);
        plat::SetEscapeProbe({});
        EXPECT_EQ(first->draws + second->draws - before, c.stopped ? 0 : 2);
    }
}
