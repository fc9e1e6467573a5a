// Three-dimensional borders: two rings, each with a top-left and a
// bottom-right colour; the bottom-right colour owns the two off corners.
#include "platform/ui/gdi/dc.h"
#include "platform/ui/gdi/syscolors.h"

namespace {

// Colours are system colour indexes, looked up only when the ring is drawn.
struct Ring {
    bool present;
    int topLeft;
    int bottomRight;
};

}  // namespace

// Draws the outer ring, shrinks the rectangle by the sides drawn, then draws the inner ring in
// what is left. An absent ring takes no space, so a lone inner ring lies on the rectangle's own
// edge.
BOOL CDC::DrawEdge(RECT* rc, UINT edge, UINT flags)
{
    if (!rc)
        return FALSE;
    RECT r = *rc;
    Ring rings[2];
    // Outer ring.
    if (edge & BDR_RAISEDOUTER)
        rings[0] = {true, COLOR_3DLIGHT, COLOR_3DDKSHADOW};
    else if (edge & BDR_SUNKENOUTER)
        rings[0] = {true, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT};
    else
        rings[0] = {false, 0, 0};
    // Inner ring.
    if (edge & BDR_RAISEDINNER)
        rings[1] = {true, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW};
    else if (edge & BDR_SUNKENINNER)
        rings[1] = {true, COLOR_3DDKSHADOW, COLOR_3DLIGHT};
    else
        rings[1] = {false, 0, 0};

    for (const Ring& ring : rings) {
        if (!ring.present)
            continue;
        // The outer ring may have used up a rectangle one or two pixels wide.
        if (r.right - r.left <= 0 || r.bottom - r.top <= 0)
            break;
        const COLORREF tl = GetSysColor(ring.topLeft);
        const COLORREF br = GetSysColor(ring.bottomRight);
        // The top and left lines stop one pixel short, leaving the top-right and bottom-left
        // corners to the other colour: in a rectangle 10 wide the top line covers 9 pixels.
        if (flags & BF_TOP)
            FillSolidRect(RECT{r.left, r.top, r.right - 1, r.top + 1}, tl);
        if (flags & BF_LEFT)
            FillSolidRect(RECT{r.left, r.top, r.left + 1, r.bottom - 1}, tl);
        if (flags & BF_BOTTOM)
            FillSolidRect(RECT{r.left, r.bottom - 1, r.right, r.bottom}, br);
        if (flags & BF_RIGHT)
            FillSolidRect(RECT{r.right - 1, r.top, r.right, r.bottom}, br);
        if (flags & BF_LEFT)
            ++r.left;
        if (flags & BF_TOP)
            ++r.top;
        if (flags & BF_RIGHT)
            --r.right;
        if (flags & BF_BOTTOM)
            --r.bottom;
    }
    if ((flags & BF_MIDDLE) && r.right > r.left && r.bottom > r.top)
        FillSolidRect(r, GetSysColor(COLOR_BTNFACE));
    // The caller gets back the area inside the drawn sides, ready for its content.
    if (flags & BF_ADJUST)
        *rc = r;
    return TRUE;
}
