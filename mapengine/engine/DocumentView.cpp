/*
 * Decides whether a stored view can be shown, as a chain of tests that each refuse it on their
 * own. Finiteness is tested first, because a NaN compares false and would slip through the later
 * check against kMaxViewDegrees.
 */
#include "mapengine/engine/DocumentView.h"

#include <cmath>
#include <initializer_list>

#include "mapengine/MapEngineFlags.h"
#include "mapengine/MapView.h"

namespace {

constexpr DWORD kKnownFlags = MEF_KEEPASPECT | MEF_BORDER | MEF_PROJECTED | MEF_DRAGGING | MEF_ZOOMBOX |
                              MEF_SCROLLING | MEF_RENDERDEFERRED | MEF_NOSCROLLRENDER | MEF_SIZERELAYOUT |
                              MEF_RENDERALLOWED | MEF_FULLDRAG | MEF_WIDTHLIMITS | MEF_RELAYOUTPENDING |
                              MEF_QTSUBDIVIDE | MEF_QTMERGE | MEF_AUTOPROJSCALE | MEF_OUTLINESHAPE |
                              MEF_CLIPTOMAP | MEF_BACKGROUND | MEF_NODEFER;

bool AllFinite(std::initializer_list<double> values)
{
    for (double v : values)
        if (!std::isfinite(v))
            return false;
    return true;
}

bool FitsScrollRange(double size, double scale) { return std::fabs(size * scale) <= kMaxScrollPixels; }

}  // namespace

bool IsShowableDocumentView(const DocumentView& v)
{
    const CGeoRect& e = v.extent;
    const CGeoRect& h = v.home;
    if (!AllFinite({e.x1, e.y1, e.x2, e.y2, h.x1, h.y1, h.x2, h.y2, v.scaleX, v.scaleY, v.projSizeX, v.projSizeY,
                    v.projOriginX, v.projOriginY}))
        return false;
    // One bit outside the known set refuses the whole view, so a new engine flag must also be
    // added to kKnownFlags.
    if (v.flags & ~kKnownFlags)
        return false;
    if (!CMapView::IsViewExtent(e) || !CMapView::IsViewExtent(h))
        return false;
    for (double degrees : {e.x1, e.y1, e.x2, e.y2, h.x1, h.y1, h.x2, h.y2})
        if (std::fabs(degrees) > kMaxViewDegrees)
            return false;
    // A home extent 360 degrees wide at scale 1,000,000 gives 360,000,000 pixels and passes; at
    // 3,000,000 it gives 1,080,000,000, above 2^30, and is refused.
    if (!FitsScrollRange(h.x2 - h.x1, v.scaleX) || !FitsScrollRange(h.y2 - h.y1, v.scaleY))
        return false;
    // Only the automatic projected scale computes the sizes itself.
    const bool dividesBySizes = (v.flags & MEF_PROJECTED) && !(v.flags & MEF_AUTOPROJSCALE);
    return !dividesBySizes || (v.projSizeX != 0 && v.projSizeY != 0);
}
