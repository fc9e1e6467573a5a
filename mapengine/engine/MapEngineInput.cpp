// The engine's mouse, keys, cursor and scroll bars: input goes to the layers
// from the top, copies of the mouse go to the owner, and presses that no
// layer takes drag the zoom box.
#include <cmath>

#include <QWidget>

#include "mapengine/engine/MapEngine.h"
#include "mapengine/objects/MapEngineMenu.h"
#include "mapengine/engine/MapEngineWnd.h"
#include "platform/base/winmath.h"
#include "platform/ui/gdi/gdiconst.h"
#include "platform/ui/messages.h"
#include "timecore/GeoUtil.h"

namespace {

constexpr int kClickZoomLimit = 10;  // a zoom band this wide or less is a click
// Rounds values of zero and up to the nearest whole number, halves going up: 2.5 gives 3.
int Round(double v) { return TruncToInt(v + 0.5); }

// Both keys must be down, hence the comparison with the full mask: a plain non-zero test would
// accept either key alone.
bool CtrlAndShift(UINT keys) { return (keys & (MK_CONTROL | MK_SHIFT)) == (MK_CONTROL | MK_SHIFT); }

}  // namespace

// The engine gets each message first. Only one it declines goes on to CWnd, so a message it takes
// gets no default handling.
LRESULT CMapEngineWnd::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (m_pEngine && m_pEngine->OnWindowMessage(msg, wParam, lParam, &result))
        return result;
    return CWnd::WindowProc(msg, wParam, lParam);
}

BOOL CMapEngine::OnWindowMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    // The macros sign-extend each half, so a drag that leaves the window to the left or above
    // gives negative coordinates rather than values near 65535. For key and command messages the
    // point means nothing and is not passed on.
    const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    const UINT keys = static_cast<UINT>(wParam);
    *result = 0;
    switch (msg) {
    case WM_LBUTTONDOWN: OnLButtonDown(keys, pt); return TRUE;
    case WM_LBUTTONUP: OnLButtonUp(keys, pt); return TRUE;
    case WM_MOUSEMOVE: OnMouseMove(keys, pt); return TRUE;
    case WM_MOUSELEAVE: OnMouseLeave(); return TRUE;
    case WM_RBUTTONDOWN: OnRButtonDown(keys, pt); return TRUE;
    case WM_RBUTTONUP: OnRButtonUp(keys, pt); return TRUE;
    // Here wParam is the window under the mouse, the low word of lParam the hit-test code and the
    // high word the mouse message that caused the call.
    case WM_SETCURSOR:
        *result = OnSetCursor(reinterpret_cast<CWnd*>(wParam), LOWORD(static_cast<uintptr_t>(lParam)),
                              HIWORD(static_cast<uintptr_t>(lParam)));
        return TRUE;
    case WM_KEYDOWN:
        OnKeyDown(static_cast<UINT>(wParam), LOWORD(static_cast<uintptr_t>(lParam)),
                  HIWORD(static_cast<uintptr_t>(lParam)));
        return TRUE;
    case WM_COMMAND: *result = OnCommand(wParam, lParam); return TRUE;
    default: return FALSE;
    }
}

// Gives a handler something to draw on. KeepWholePicture runs before the client DC is fetched
// because it may itself draw the upper layers onto the window; a handler's drawing made first
// would end up beneath them.
std::unique_ptr<CDC> CMapEngine::InputDC(bool mayDraw)
{
    // What a handler draws lies over the whole picture, as the window
    // shows it.
    if (mayDraw)
        KeepWholePicture();
    if (m_pWnd)
        return m_pWnd->ClientDC();
    // Without a window the handlers draw on a scratch image of the client size.
    const int w = std::max(1, RectWidth(m_rcClient));
    const int h = std::max(1, RectHeight(m_rcClient));
    // The scratch image is kept between calls and replaced only when the client size changes. Its
    // sides are at least 1, since a QImage with a zero side is null and cannot be painted on.
    if (m_InputScratch.width() != w || m_InputScratch.height() != h)
        m_InputScratch = QImage(w, h, QImage::Format_RGB32);
    return std::make_unique<CDC>(&m_InputScratch);
}

// Posts rather than sends, so the input handler does not wait for the owner and the copies reach
// it in the order they were made. Without an owner the message is dropped.
void CMapEngine::PostToOwner(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (m_pOwner)
        plat::PostMessage(m_pOwner, msg, wParam, lParam);
}

// A missing window, or one that is no QWidget, makes the cast give null, and the point then comes
// back in client coordinates.
POINT CMapEngine::ClientToScreenPoint(POINT pt) const
{
    if (auto* widget = dynamic_cast<QWidget*>(m_pWnd)) {
        const QPoint g = widget->mapToGlobal(QPoint(pt.x, pt.y));
        return POINT{g.x(), g.y()};
    }
    return pt;
}

// Offers the press to the visible layers from the top until one is hit. That layer gets the
// capture; if none takes the press and it lies in the drawing rectangle, a drag starts instead.
void CMapEngine::OnLButtonDown(UINT keys, POINT pt)
{
    if (m_dwOptions & MEO_MOUSECOPIES)
        PostToOwner(WM_LBUTTONDOWN, keys, MAKELPARAM(pt.x, pt.y));
    std::unique_ptr<CDC> dc = InputDC();
    bool taken = false;
    // Ctrl+Shift, a pending zoom box and the two quadtree modes bypass the layers, so the press
    // goes straight to the drag code below.
    if (!CtrlAndShift(keys) && !(m_dwFlags & (MEF_ZOOMBOX | MEF_QTSUBDIVIDE | MEF_QTMERGE))) {
        // Layers above the one hit have seen the press too.
        for (int i = GetLayerCount() - 1; i >= 0; --i) {
            CMapLayer* layer = GetLayer(i);
            if (!layer || !layer->m_bVisible)
                continue;
            layer->OnLButtonDown(dc.get(), keys, pt.x, pt.y);
            // The handler may have removed its own layer, so the slot is compared before the
            // pointer is used again. Swapping the two tests could call HitTest on a deleted layer.
            if (GetLayer(i) == layer && layer->HitTest(pt.x, pt.y)) {
                // From here moves and the release go to this layer, even when the mouse leaves the
                // area it was hit in.
                m_nCaptureLayer = i;
                taken = true;
                break;
            }
        }
    }
    if (!taken && GetLayerCount() > 0 && PtInRect(m_rcDraw, pt)) {
        m_dwFlags |= MEF_DRAGGING;
        m_rcDragStart = RECT{pt.x, pt.y, pt.x, pt.y};
        m_bBandDrawn = false;
        // The band starts empty at the press point, so a release without a move has width 0 and
        // counts as a click. The drawing rectangle is kept as the reference whose proportions the
        // box follows.
        if (m_dwFlags & MEF_ZOOMBOX) {
            m_rcRubberBand = m_rcDragStart;
            m_nDragKind = 8;
            m_rcDragRef = m_rcDraw;
        }
        EditQuadTreeAt(keys, pt);
    }
}

// R2_NOT inverts the pixels under the lines, so drawing the same rectangle a second time restores
// the picture. This is how the callers erase a band, and it works only with exactly the same
// coordinates.
void CMapEngine::DrawRubberBand(CDC* dc, const RECT& rc)
{
    const int old = dc->SetROP2(R2_NOT);
    dc->MoveTo(rc.left, rc.top);
    dc->LineTo(rc.left, rc.bottom);
    dc->LineTo(rc.right, rc.bottom);
    dc->LineTo(rc.right, rc.top);
    dc->LineTo(rc.left, rc.top);
    dc->SetROP2(old);
}

// Moves the band to the mouse by erasing the old one and drawing the new. Kind -1 shifts the
// reference rectangle by the distance dragged; kind 8 grows a box from the press point.
void CMapEngine::TrackRubberBand(CDC* dc, POINT pt)
{
    if (!(m_dwFlags & MEF_DRAGGING))
        return;
    RECT band = m_rcDragRef;
    const int refW = RectWidth(m_rcDragRef);
    const int refH = RectHeight(m_rcDragRef);
    if (m_nDragKind == -1) {
        OffsetRect(band, pt.x - m_rcDragStart.left, pt.y - m_rcDragStart.top);
    } else if (m_nDragKind == 8 && refW > 0 && refH > 0) {
        // The box keeps the shape of the drawing rectangle.
        band.left = m_rcDragStart.left;
        band.top = m_rcDragStart.top;
        band.right = pt.x;
        // Only the mouse's x sets the size; its y is ignored. With a 400 by 200 reference, a press
        // at (100, 50) and the mouse at x = 200, the width is 100, the height 200 * 100 / 400 = 50
        // and the bottom 100.
        band.bottom = band.top + TruncToInt(static_cast<double>(refH) * (pt.x - m_rcDragStart.left) / refW);
        const int b = (m_dwFlags & MEF_BORDER) ? m_nBorderWidth : 0;
        // A box that runs past the home rectangle is cut at that side and the other side is worked
        // out again to keep the shape. In the example above, a home bottom of 80 with no border
        // leaves a height of 30, so the width becomes 400 * 30 / 200 = 60.
        if (band.bottom - b > m_rcHome.bottom) {
            band.bottom = m_rcHome.bottom + b;
            band.right = band.left + Round(static_cast<double>(refW) * (band.bottom - band.top) / refH);
        } else if (band.right - b > m_rcHome.right) {
            band.right = m_rcHome.right + b;
            band.bottom = band.top + Round(static_cast<double>(refH) * (band.right - band.left) / refW);
        }
    }
    // The first move of a drag has no band on screen yet; inverting one here would leave a stray
    // outline behind.
    if (m_bBandDrawn)
        DrawRubberBand(dc, m_rcRubberBand);
    DrawRubberBand(dc, band);
    // Kept exactly as drawn: the next move and the release erase this rectangle, and the release
    // also takes the zoom target from it.
    m_rcRubberBand = band;
    m_bBandDrawn = true;
}

// A move goes to one receiver: the band in box mode or with Ctrl+Shift, else the capturing layer,
// else the topmost visible layer that is hit. The owner is told the position afterwards in each
// case.
void CMapEngine::OnMouseMove(UINT keys, POINT pt)
{
    if (m_dwOptions & MEO_MOUSECOPIES)
        PostToOwner(WM_MOUSEMOVE, keys, MAKELPARAM(pt.x, pt.y));
    // A plain move draws nothing; a drag, a box or a captured layer may.
    CMapLayer* const captured = GetLayer(m_nCaptureLayer);
    // Worked out before the DC is fetched, because a plain hover can then skip KeepWholePicture
    // and the redraw of the upper layers it may cause.
    const bool mayDraw = (keys & (MK_LBUTTON | MK_RBUTTON)) || CtrlAndShift(keys) ||
                         (m_dwFlags & (MEF_ZOOMBOX | MEF_DRAGGING)) || captured;
    std::unique_ptr<CDC> dc = InputDC(mayDraw);
    if (CtrlAndShift(keys) || (m_dwFlags & MEF_ZOOMBOX)) {
        TrackRubberBand(dc.get(), pt);
    } else if (captured) {
        captured->OnMouseMove(dc.get(), keys, pt.x, pt.y);
    } else {
        for (int i = GetLayerCount() - 1; i >= 0; --i) {
            CMapLayer* layer = GetLayer(i);
            if (layer && layer->m_bVisible && layer->HitTest(pt.x, pt.y)) {
                layer->OnMouseMove(dc.get(), keys, pt.x, pt.y);
                break;
            }
        }
    }
    if (m_pOwner) {
        double lon = 0.0;
        double lat = 0.0;
        ClientToGeo(&pt.x, &pt.y, &lon, &lat);
        // The range test also turns away HUGE_VAL, which ClientToGeo gives for a point off the
        // projected map; the text is then a single blank.
        if (lon >= -180.0 && lon <= 180.0)
            FormatDegrees(lon, m_strCursorLon, DEGREES_EAST_WEST | DEGREES_DEGREES | DEGREES_MINUTES | DEGREES_SECONDS);
        else
            m_strCursorLon = " ";
        if (lat >= -90.0 && lat <= 90.0)
            FormatDegrees(lat, m_strCursorLat, DEGREES_NORTH_SOUTH | DEGREES_DEGREES | DEGREES_MINUTES | DEGREES_SECONDS);
        else
            m_strCursorLat = " ";
        // Sent only after both strings are set, so they are up to date while the owner handles the
        // message.
        plat::SendMessage(m_pOwner, WM_MAPENGINE_CURSORPOS, 0, 0);
    }
}

// The owner's hover has nothing under the mouse any more; the copy goes
// behind the moves already posted.
void CMapEngine::OnMouseLeave()
{
    if (m_dwOptions & MEO_MOUSECOPIES)
        PostToOwner(WM_MOUSELEAVE, 0, 0);
}

// Returns a view of half the present width and height, centred on the click but pushed back inside
// the present extent. With longitudes -180 to 180, hx is 90; a click at 170 would reach 260, so
// the centre moves to 90 and the result spans 0 to 180.
CGeoRect CMapEngine::ClickZoomExtent(POINT pt) const
{
    const CGeoRect& e = m_Extent;
    double hx = (e.x2 - e.x1) / 4.0;
    // y1 is the north edge, so hy is negative and cy - hy is the new north. For 90 to -90, hy is
    // -45; a click at latitude 80 would reach 125, so the centre moves to 45 and the result runs
    // from 90 to 0.
    double hy = (e.y2 - e.y1) / 4.0;
    if ((m_dwFlags & MEF_KEEPASPECT) && m_dScaleX != 0.0) {
        // The padded direction follows the window's shape.
        if (m_dwFlags & MEF_WIDTHLIMITS)
            hy = (m_rcDraw.top - m_rcDraw.bottom) / m_dScaleX / 4.0;
        else
            hx = RectWidth(m_rcDraw) / m_dScaleX / 4.0;
    }
    double cx = 0.0;
    double cy = 0.0;
    ClientToGeo(&pt.x, &pt.y, &cx, &cy);
    // A click off the map has no position to centre on. The marker values pass to OnLButtonUp,
    // whose IsViewExtent test keeps them from becoming the view.
    if (cx == HUGE_VAL || cy == HUGE_VAL)
        return CGeoRect(HUGE_VAL, HUGE_VAL, HUGE_VAL, HUGE_VAL);
    if (cy - hy > e.y1)
        cy = e.y1 + hy;
    else if (cy + hy < e.y2)
        cy = e.y2 - hy;
    if (cx - hx < e.x1)
        cx = e.x1 + hx;
    else if (cx + hx > e.x2)
        cx = e.x2 - hx;
    return CGeoRect(cx - hx, cy - hy, cx + hx, cy + hy);
}

// Ends whichever action the press began. In box mode it zooms and returns without telling any
// layer; otherwise the capturing layer, or the topmost one hit, gets the release and the areas
// marked dirty are redrawn.
void CMapEngine::OnLButtonUp(UINT keys, POINT pt)
{
    if (m_dwOptions & MEO_MOUSECOPIES)
        PostToOwner(WM_LBUTTONUP, keys, MAKELPARAM(pt.x, pt.y));
    if (m_dwFlags & MEF_ZOOMBOX) {
        // Holding Ctrl at the release keeps box mode on, so another box can be drawn straight
        // away.
        if (!(keys & MK_CONTROL))
            m_dwFlags &= ~static_cast<DWORD>(MEF_ZOOMBOX);
        // Only a press that started a box zooms: the band of an earlier
        // box is no view to go to.
        if (m_dwFlags & MEF_DRAGGING) {
            const CGeoRect target =
                RectWidth(m_rcRubberBand) > kClickZoomLimit ? ClientRectToGeo(m_rcRubberBand) : ClickZoomExtent(pt);
            // Zooms stop at the narrowest view; a box or click off the
            // projected map has no extent to go to either.
            if (IsViewExtent(target)) {
                // MEF_KEEPASPECT is cleared only now because ClickZoomExtent still reads it while
                // the target is worked out.
                m_Extent = target;
                m_dwFlags &= ~static_cast<DWORD>(MEF_KEEPASPECT);
                RecalcScale();
                UpdateView(FALSE);
            } else if (m_bBandDrawn) {
                // No new view paints over the band: it goes as it came.
                std::unique_ptr<CDC> wdc = InputDC();
                DrawRubberBand(wdc.get(), m_rcRubberBand);
            }
        }
        m_dwFlags &= ~static_cast<DWORD>(MEF_DRAGGING);
        m_bBandDrawn = false;
        return;
    }
    std::unique_ptr<CDC> dc = InputDC();
    if (CMapLayer* captured = GetLayer(m_nCaptureLayer)) {
        // The capture is dropped before the call, so mouse messages that arrive while the handler
        // runs, say from a dialog it opens, are not routed to this layer as captured.
        m_nCaptureLayer = -1;
        captured->OnLButtonUp(dc.get(), keys, pt.x, pt.y);
    } else {
        m_nCaptureLayer = -1;
        for (int i = GetLayerCount() - 1; i >= 0; --i) {
            CMapLayer* layer = GetLayer(i);
            if (layer && layer->m_bVisible && layer->HitTest(pt.x, pt.y)) {
                layer->OnLButtonUp(dc.get(), keys, pt.x, pt.y);
                break;
            }
        }
    }
    RedrawDirtyRects(nullptr);
    // An outline drag changes no view; its feedback goes with the release.
    if ((m_dwFlags & MEF_DRAGGING) && m_bBandDrawn && m_nDragKind == -1) {
        std::unique_ptr<CDC> wdc = InputDC();
        DrawRubberBand(wdc.get(), m_rcRubberBand);
    }
    m_bBandDrawn = false;
    m_dwFlags &= ~static_cast<DWORD>(MEF_DRAGGING);
}

// Works like the left press, with the same check that the layer still exists, but heeds no
// modifier or mode and starts no drag when nothing is hit.
void CMapEngine::OnRButtonDown(UINT keys, POINT pt)
{
    if (m_dwOptions & MEO_MOUSECOPIES)
        PostToOwner(WM_RBUTTONDOWN, keys, MAKELPARAM(pt.x, pt.y));
    std::unique_ptr<CDC> dc = InputDC();
    for (int i = GetLayerCount() - 1; i >= 0; --i) {
        CMapLayer* layer = GetLayer(i);
        if (!layer || !layer->m_bVisible)
            continue;
        layer->OnRButtonDown(dc.get(), keys, pt.x, pt.y);
        if (GetLayer(i) == layer && layer->HitTest(pt.x, pt.y)) {
            m_nCaptureLayer = i;
            break;
        }
    }
}

// Chooses what a right click opens: the scale menu on the border ring, else the active site or
// thematic layer's own handling, else the first menu the options allow, else a message to the
// owner.
void CMapEngine::OnRButtonUp(UINT keys, POINT pt)
{
    if (m_dwOptions & MEO_MOUSECOPIES)
        PostToOwner(WM_RBUTTONUP, keys, MAKELPARAM(pt.x, pt.y));
    m_ptLastRButtonUp = pt;

    int menu = -1;
    RECT ring = m_rcDraw;
    InflateRect(ring, m_nBorderWidth, m_nBorderWidth);
    // The ring is the widened rectangle less the drawing rectangle. With a drawing area from x =
    // 20 to 420 and a border of 10, x = 15 lies on the ring and x = 100 does not.
    if (PtInRect(ring, pt) && !PtInRect(m_rcDraw, pt) && FindLayer(MAPLAYER_SCALE) && (m_dwOptions & MEO_VIEWMENU)) {
        menu = MENU_MAPSCALE;
    } else {
        for (int i = GetLayerCount() - 1; i >= 0; --i) {
            CMapLayer* layer = GetLayer(i);
            if (layer && layer->m_bVisible && (layer->m_nKind == MAPLAYER_SITE || layer->m_nKind == MAPLAYER_THEMATIC) &&
                layer->m_bActive && layer->HitTest(pt.x, pt.y)) {
                // The capture stays: the command of the layer's menu goes back to it.
                std::unique_ptr<CDC> dc = InputDC();
                layer->OnRButtonUp(dc.get(), keys, pt.x, pt.y);
                return;
            }
        }
        if (m_dwOptions & MEO_SIMPLEMENU)
            menu = MENU_SIMPLE_VIEW;
        else if (m_dwOptions & MEO_SIMPLE2MENU)
            menu = MENU_SIMPLE2_VIEW;
        else if (m_dwOptions & MEO_VIEWMENU)
            menu = MENU_VIEW;
        else if ((m_dwOptions & MEO_CONTEXTMESSAGE) && m_pOwner) {
            // The capture ends first: the owner's answer may close the map.
            m_nCaptureLayer = -1;
            POINT screen = ClientToScreenPoint(pt);
            // The message carries the address of a local variable, so it must be sent and not
            // posted: the point is gone once this method returns.
            plat::SendMessage(m_pOwner, WM_MAPENGINE_CONTEXTMENU, 0, reinterpret_cast<LPARAM>(&screen));
            return;
        }
    }
    // Cleared before the menu opens, since the menu runs its own event loop and moves delivered
    // meanwhile must not go to an old capture.
    m_nCaptureLayer = -1;
    if (menu >= 0) {
        const CMapMenu popup = PrepareMenu(menu);
        const UINT command = TrackMapMenu(popup, ClientToScreenPoint(pt), dynamic_cast<CWnd*>(m_pWnd));
        // Zero means the menu was closed without a choice. A chosen id takes the same path as a
        // WM_COMMAND.
        if (command != 0)
            OnCommand(command, 0);
    }
}

// The topmost visible layer that answers non-zero settles the cursor. TRUE is returned even if
// none does, so default cursor handling stays out.
BOOL CMapEngine::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message)
{
    for (int i = GetLayerCount() - 1; i >= 0; --i) {
        CMapLayer* layer = GetLayer(i);
        if (layer && layer->m_bVisible && layer->OnSetCursor(wnd, hitTest, message))
            break;
    }
    return TRUE;
}

// Each layer gets the key, hidden ones included, and none can stop it from reaching those below.
void CMapEngine::OnKeyDown(UINT key, UINT repeat, UINT flags)
{
    for (int i = GetLayerCount() - 1; i >= 0; --i) {
        if (CMapLayer* layer = GetLayer(i))
            layer->OnKeyDown(key, repeat, flags);
    }
}

// Moves the extent along one axis. While scrolling goes on, the flags set here make PaintView hold
// back full renders; MSB_ENDSCROLL lifts them, so the invalidation at the end brings the real
// picture.
void CMapEngine::ScrollView(int bar, UINT code, int trackPos, bool ctrlDown)
{
    m_dwFlags |= MEF_SCROLLING;
    if (!ctrlDown)
        m_dwFlags |= MEF_NOSCROLLRENDER;
    const bool horz = bar == 0;
    MapScrollInfo& info = horz ? m_hScroll : m_vScroll;
    // Worked in a west-first, north-first axis: latitudes are negated.
    const double s = horz ? 1.0 : -1.0;
    double a1 = s * (horz ? m_Extent.x1 : m_Extent.y1);
    double a2 = s * (horz ? m_Extent.x2 : m_Extent.y2);
    const double h1 = s * (horz ? m_HomeExtent.x1 : m_HomeExtent.y1);
    const double h2 = s * (horz ? m_HomeExtent.x2 : m_HomeExtent.y2);
    const double scale = s * (horz ? m_dScaleX : m_dScaleY);
    // Positive on both axes thanks to the sign change: latitudes from 60 down to 20 become -60 to
    // -20, a size of 40.
    const double size = a2 - a1;
    double move = 0.0;
    bool thumb = false;
    switch (code) {
    case MSB_LINEUP: move = -size / 10.0; break;
    case MSB_LINEDOWN: move = size / 10.0; break;
    case MSB_PAGEUP: move = -size; break;
    case MSB_PAGEDOWN: move = size; break;
    case MSB_THUMBPOSITION:
    case MSB_THUMBTRACK:
        thumb = true;
        // The thumb's travel is turned into degrees: with a home span of 360, nMax 1800 and a
        // thumb going from 600 to 700, the move is 360 * 100 / 1800 = 20. nPos changes only
        // afterwards, as the travel is measured from its old value.
        if (info.nMax != 0)
            move = (h2 - h1) * (trackPos - info.nPos) / info.nMax;
        info.nPos = trackPos;
        break;
    case MSB_ENDSCROLL:
        m_dwFlags |= MEF_RENDERALLOWED;
        m_dwFlags &= ~static_cast<DWORD>(MEF_SCROLLING | MEF_NOSCROLLRENDER);
        // Drops a render that PaintView put off, since the repaint below does that work.
        KillEngineTimer();
        break;
    default: break;
    }
    // Steps and pages stop at the home extent. With home from -180 and a view from -170 to -80, a
    // page back asks for -90 but gets -10. The test relies on the step and page codes being
    // numbered up to MSB_PAGEDOWN.
    if (code <= MSB_PAGEDOWN) {
        m_dwFlags |= MEF_NOSCROLLRENDER;
        if (move < 0.0)
            move = a1 <= h1 ? 0.0 : std::max(move, h1 - a1);
        else if (move > 0.0)
            move = a2 >= h2 ? 0.0 : std::min(move, h2 - a2);
    }
    a1 += move;
    a2 += move;
    if (horz) {
        m_Extent.x1 = a1;
        m_Extent.x2 = a2;
    } else {
        m_Extent.y1 = -a1;
        m_Extent.y2 = -a2;
    }
    // A thumb drag has set nPos already, so the bars are left alone. Without Ctrl the picture
    // waits for the end of the scroll.
    if (thumb) {
        if (ctrlDown)
            InvalidateAll();
        return;
    }
    // The thumb is placed from the limited extent, not from the requested move: 20 degrees past
    // the home edge at 5 pixels per degree gives 100. A view that begins before the home edge
    // gives 0.
    info.nPos = std::max(0, Round((a1 - h1) * scale));
    if (m_pWnd)
        m_pWnd->SetScrollBars(m_hScroll, m_vScroll);
    if (m_dwFlags & MEF_PROJECTED)
        ProjectedScale();
    InvalidateAll();
}
