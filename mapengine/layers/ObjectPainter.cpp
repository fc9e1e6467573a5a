#include "mapengine/layers/ObjectPainter.h"

#include <algorithm>
#include <vector>

#include "mapengine/draw/GOUtility.h"
#include "mapengine/MapView.h"
#include "mapengine/objects/MapDocument.h"
#include "mapengine/objects/GraphicObject.h"
#include "platform/base/background.h"
#include "platform/base/winmath.h"
#include "platform/ui/gdi/dc.h"

namespace {

bool MeetsAny(const DirtyRectList& rects, const RECT& bounds)
{
    for (const RECT& r : rects) {
        RECT common;
        if (IntersectRect(common, r, bounds))
            return true;
    }
    return false;
}

// Readying the objects of a new scene (flattening and finding the pixels
// of a thousand regions) takes most of its drawing and is each object's own
// business: helpers ready them ahead while they are drawn in turn. A
// helper costs about what readying a few regions does.
constexpr size_t kMostHelpers = 7;
constexpr size_t kObjectsPerHelper = 8;

}  // namespace

void DrawObjectsOnce(CDC* dc, const CMapView& engine, const DirtyRectList* dirtyRects,
                     const std::function<bool(const CGraphicObject&)>& belongs,
                     const std::function<void(int done)>& afterEach, bool escapeStops)
{
    if (!dc)
        return;
    const bool partial = dirtyRects != nullptr;
    if (partial && dirtyRects->empty())
        return;
    RECT unionBox{0, 0, 0, 0};
    if (partial) {
        CRgn area;
        for (const RECT& r : *dirtyRects) {
            CRgn one;
            one.CreateRectRgnIndirect(r);
            area.CombineRgn(area, one, RGN_OR);
            RECT grown;
            UnionRect(grown, unionBox, r);
            unionBox = grown;
        }
        dc->SaveDC();
        dc->ExtSelectClipRgn(&area, RGN_AND);
    }
    const auto& all = engine.Document().m_GraphicObjectArray;
    auto drawn = [&](const CGraphicObject& o) {
        return ((o.m_dwFlags & GOF_SHOWN) || o.DrawnWhenHidden()) && belongs(o);
    };
    // A projection is one engine's own and walks one point at a time: the
    // objects of a projected view ready themselves as they draw, as do
    // those of a partial drawing, each asked whether it meets the dirty
    // rectangles only as its turn comes.
    std::vector<CGraphicObject*> ready;
    if (!partial && !(engine.m_dwFlags & MEF_PROJECTED)) {
        for (const auto& ptr : all) {
            if (drawn(*ptr) && ptr->DrawWantsPreparing())
                ready.push_back(ptr.get());
        }
    }
    const RECT visible = CGOUtility::DrawableBox(*dc);
    plat::WorkAhead ahead(ready.size(), std::min(kMostHelpers, ready.size() / kObjectsPerHelper),
                          [&](size_t i) { ready[i]->PrepareDraw(visible, nullptr); });
    size_t next = 0;
    int done = 0;
    for (const auto& ptr : all) {
        if (escapeStops && CGOUtility::IsEscapePressed())
            break;
        CGraphicObject* o = ptr.get();
        if (next < ready.size() && ready[next] == o)
            ahead.Ensure(next++);
        if (drawn(*o)) {
            if (!partial)
                o->Draw(dc, nullptr);
            else if (MeetsAny(*dirtyRects, o->m_rcBounds))
                o->Draw(dc, &unionBox);
        }
        if (afterEach)
            afterEach(++done);
    }
    if (partial)
        dc->RestoreDC(-1);
}
