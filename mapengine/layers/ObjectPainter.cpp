#include "mapengine/layers/ObjectPainter.h"

#include "mapengine/draw/GOUtility.h"
#include "mapengine/MapView.h"
#include "mapengine/objects/MapDocument.h"
#include "mapengine/objects/GraphicObject.h"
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
    int done = 0;
    for (const auto& ptr : engine.Document().m_GraphicObjectArray) {
        if (escapeStops && CGOUtility::IsEscapePressed())
            break;
        CGraphicObject* o = ptr.get();
        if (((o->m_dwFlags & GOF_SHOWN) || o->DrawnWhenHidden()) && belongs(*o)) {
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
