// Painting: full renders into an off-screen image, the saved images that let
// later repaints skip work, dirty-rectangle repaints and the deferral of
// renders while the user scrolls or works elsewhere.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>

#include "mapengine/MapMessages.h"
#include "mapengine/engine/MapEngine.h"
#include "mapengine/draw/Dither.h"
#include "mapengine/draw/GOUtility.h"
#include "mapengine/layers/MapScaleLayer.h"
#include "platform/base/winmath.h"
#include "platform/ui/escape.h"
#include "platform/ui/gdi/convert.h"
#include "platform/ui/messages.h"

namespace {

RECT AtOrigin(const RECT& r) { return RECT{0, 0, RectWidth(r), RectHeight(r)}; }

bool IsObjectKind(LONG kind) { return kind == MAPLAYER_THEMATIC || kind == MAPLAYER_SITE; }

// A graticule among the layers drawn over the base would find no grid base
// of its own to redraw from: such a stack keeps whole pictures.
bool GridBelowObjects(const std::vector<std::unique_ptr<CMapLayer>>& layers)
{
    bool objects = false;
    for (const auto& layer : layers) {
        objects = objects || IsObjectKind(layer->m_nKind);
        if (objects && layer->m_nKind == MAPLAYER_SCALE)
            return false;
    }
    return true;
}

// The bases share the render image until the next drawing call copies it
// away from them, so a pointer taken before the render would write into a
// saved base. Each layer gets the image's pointer as it stands when the
// layer draws (taking it unshares the image).
uint32_t* CurrentBits(CDC* dc, const uint32_t* wanted)
{
    return wanted ? reinterpret_cast<uint32_t*>(dc->Image().bits()) : nullptr;
}

// The outline walk steps 5 degrees; a boundary never needs more points.
constexpr int kMaxOutlineSteps = 100000;
// A window-shaping outline may reach this many client sizes beyond the
// window (a zoomed-in map); past that it is refused.
constexpr int64_t kMaxOutlineClientMultiple = 64;

int StepCount(double from, double to)
{
    const double n = std::ceil((to - from) / 5.0);
    if (!(n > 0.0))
        return 0;
    return n > kMaxOutlineSteps ? kMaxOutlineSteps : static_cast<int>(n);
}

}  // namespace

bool CMapEngine::OutlineFitsClient(const std::vector<POINT>& points) const
{
    if (points.empty())
        return true;
    int64_t left = points[0].x, right = left, top = points[0].y, bottom = top;
    for (const POINT& p : points) {
        left = std::min<int64_t>(left, p.x);
        right = std::max<int64_t>(right, p.x);
        top = std::min<int64_t>(top, p.y);
        bottom = std::max<int64_t>(bottom, p.y);
    }
    const int64_t border = 2 * int64_t(m_nBorderWidth);
    const int64_t width = std::max<int64_t>(RectWidth(m_rcClient), 1) + border;
    const int64_t height = std::max<int64_t>(RectHeight(m_rcClient), 1) + border;
    return right - left <= kMaxOutlineClientMultiple * width && bottom - top <= kMaxOutlineClientMultiple * height;
}

bool CMapEngine::ParentHasFocus() const { return m_pWnd && m_pWnd->ParentHasFocus(); }

void CMapEngine::ForgetEarlierEscape()
{
    // The layers' loops stop at an Escape pressed while they draw. One
    // pressed before, which some window has taken already (a dialog's
    // Cancel, a menu closed), would otherwise stop this drawing at its
    // first check and leave the map without its labels.
    plat::ResetEscape();
}

void CMapEngine::SendPainted()
{
    if (m_pOwner && m_pWnd)
        m_pWnd->SendToOwner(m_pOwner, WM_MAPENGINE_PAINTED, 0, 0);
}

bool CMapEngine::ScaleLayerShown(const CMapLayer& layer) const
{
    return (m_dwFlags & MEF_BORDER) || (layer.m_dwFlags & (0x2 | 0x8));
}

void CMapEngine::OnPaint(CDC* dc, const RECT& rcPaint)
{
    if (m_bSuspendPaint)
        return;
    const bool emptyArea = rcPaint.left == 0 && rcPaint.top == 0 && rcPaint.right == 0 && rcPaint.bottom == 0;
    // The window is larger than the client area by the scroll bars shown.
    const bool wholeClient = rcPaint.left <= 0 && rcPaint.top <= 0 && rcPaint.right >= RectWidth(m_rcClient) &&
                             rcPaint.bottom >= RectHeight(m_rcClient);
    if (m_bViewImageValid && !m_SavedView.IsNull() && !emptyArea && !wholeClient) {
        // A saved view that shares the window's pixels is what they hold:
        // a copy onto them would only give the window a copy of its own.
        if (m_SavedView.Image()->constBits() == dc->Image().constBits())
            return;
        CDC saved;
        saved.SelectObject(&m_SavedView);
        dc->BitBlt(rcPaint.left, rcPaint.top, RectWidth(rcPaint), RectHeight(rcPaint), &saved, rcPaint.left,
                   rcPaint.top, SRCCOPY);
        saved.SelectObject(static_cast<CBitmap*>(nullptr));
        return;
    }
    PaintView(dc);
}

void CMapEngine::PaintView(CDC* dc)
{
    MeasureClient();
    const int width = RectWidth(m_rcClient);
    const int height = RectHeight(m_rcClient);

    if ((m_dwFlags & MEF_RENDERALLOWED) && !(m_dwFlags & MEF_NOSCROLLRENDER)) {
        const bool defer = !dc->IsPrinting() && !(m_dwFlags & MEF_NODEFER) &&
                           ((!ParentHasFocus() && !(m_dwFlags & MEF_RENDERDEFERRED)) ||
                            (m_dwFlags & MEF_SCROLLING));
        if (defer) {
            KillEngineTimer();
            StartEngineTimer((m_dwFlags & MEF_SCROLLING) ? kDeferScrollingMs : kDeferUnfocusedMs);
            m_dwFlags &= ~static_cast<DWORD>(MEF_RENDERALLOWED);
            m_dwFlags |= MEF_RENDERDEFERRED;
        } else if (width > 0 && height > 0) {
            CBitmap image;
            if (image.CreateCompatibleBitmap(dc, width, height)) {
                CGOUtility::SetDeviceResolution(dc);
                CDC mem;
                mem.CreateCompatibleDC(dc);
                mem.SelectObject(&image);
                const BOOL drawn = Render(&mem, reinterpret_cast<uint32_t*>(image.Image()->bits()));
                mem.SelectObject(static_cast<CBitmap*>(nullptr));
                // Nothing drawn: the screen and the saved view keep the
                // last picture rather than a blank one.
                if (drawn) {
                    m_dwFlags &= ~static_cast<DWORD>(MEF_RENDERDEFERRED);
                    // An 8-bit screen shows the dithered picture, and the
                    // saved view is what the screen showed.
                    std::unique_ptr<CBitmap> dithered;
                    if (NeedsDithering(dc))
                        dithered = DitherToDIB(dc, *image.Image());
                    if (dithered && !dithered->IsNull())
                        image.Attach(*dithered->Image());
                    // Where the screen takes the whole picture it shares
                    // the render's pixels (with the bases holding them)
                    // until something draws there, as does the saved view
                    // (drawing copies them first): one picture is held, not
                    // two or three.
                    CDC src;
                    src.SelectObject(&image);
                    if (!dc->SharePicture(&src))
                        dc->BitBlt(0, 0, width, height, &src, 0, 0, SRCCOPY);
                    src.SelectObject(static_cast<CBitmap*>(nullptr));
                    RECT shown;
                    const bool whole = dc->Image().width() == width && dc->Image().height() == height &&
                                       dc->GetClipBox(&shown) == SIMPLEREGION &&
                                       EqualRect(shown, RECT{0, 0, width, height});
                    m_SavedView.Attach(whole ? dc->Image() : *image.Image());
                    // The window shows the whole picture until it has
                    // painted it (LetGoOfWholePicture).
                    m_bBaseAlone = false;
                }
            }
        }
    }

    // A later partial repaint copies from the saved image, so only a saved
    // image makes the view valid.
    m_bViewImageValid = m_SavedView.IsNull() ? 0 : 1;
    SendPainted();
}

BOOL CMapEngine::Render(CDC* dc, uint32_t* pBits)
{
    ForgetEarlierEscape();
    // A mask that exists already means another render is under way: leave
    // the previous images as they are.
    if (!CreateMaskBitmap())
        return FALSE;

    const RECT client = AtOrigin(m_rcClient);
    CRgn drawRgn;
    drawRgn.CreateRectRgnIndirect(m_rcDraw);
    CRgn clientRgn;
    clientRgn.CreateRectRgnIndirect(client);
    if (m_dwFlags & MEF_BORDER)
        dc->SelectClipRgn(&drawRgn);

    if ((m_dwFlags & MEF_BACKGROUND) && !m_Background.isNull()) {
        CBitmap background;
        if (background.Attach(m_Background)) {
            CDC src;
            src.SelectObject(&background);
            dc->BitBlt(0, 0, client.right, client.bottom, &src, 0, 0, SRCCOPY);
            src.SelectObject(static_cast<CBitmap*>(nullptr));
        }
    }

    bool objectBaseSaved = false;
    for (auto& layerPtr : m_Layers) {
        CMapLayer& layer = *layerPtr;
        if (!objectBaseSaved && IsObjectKind(layer.m_nKind)) {
            m_ObjectLayerBase.Attach(dc->Image());
            objectBaseSaved = true;
            if (layer.m_bVisible)
                layer.Draw(dc, nullptr, CurrentBits(dc, pBits));
        } else if (layer.m_nKind == MAPLAYER_SCALE) {
            m_GridBase.Attach(dc->Image());
            if (ScaleLayerShown(layer)) {
                dc->SelectClipRgn(&clientRgn);
                layer.Draw(dc, nullptr, CurrentBits(dc, pBits));
                if (m_dwFlags & MEF_BORDER)
                    dc->SelectClipRgn(&drawRgn);
                else
                    dc->SelectClipRgn(nullptr);
            }
        } else if (layer.m_bVisible) {
            layer.Draw(dc, nullptr, CurrentBits(dc, pBits));
        }
    }

    DeleteMaskBitmap();
    if (!objectBaseSaved)
        m_ObjectLayerBase.Attach(dc->Image());

    m_dwFlags &= ~static_cast<DWORD>(MEF_SCROLLING);
    FindActiveLayer();
    m_Navigator.Push(*m_ObjectLayerBase.Image(), &client);
    dc->SelectClipRgn(nullptr);
    return TRUE;
}

void CMapEngine::AddDirtyRect(const RECT& r)
{
    // A rectangle changes no object: whoever changed one told it
    // (CGraphicObject::Changed), and a partial drawing that meets an object
    // counts as its change.
    for (RECT& listed : m_DirtyRects) {
        RECT common;
        if (IntersectRect(common, listed, r)) {
            RECT both;
            UnionRect(both, listed, r);
            listed = both;
            return;
        }
    }
    m_DirtyRects.push_back(r);
}

void CMapEngine::DrawAboveObjectBase(CDC* dc, const DirtyRectList& rects)
{
    const RECT client = AtOrigin(m_rcClient);
    CRgn dirty;
    for (const RECT& r : rects) {
        CRgn one;
        one.CreateRectRgnIndirect(r);
        dirty.CombineRgn(dirty, one, RGN_OR);
    }
    // The clips of a render, each narrowed to the dirty area.
    CRgn drawArea;
    drawArea.CreateRectRgnIndirect((m_dwFlags & MEF_BORDER) ? m_rcDraw : client);
    drawArea.CombineRgn(drawArea, dirty, RGN_AND);
    CRgn clientArea;
    clientArea.CreateRectRgnIndirect(client);
    clientArea.CombineRgn(clientArea, dirty, RGN_AND);

    // Everything the render drew from the first object layer up is drawn
    // again, in the same order: what lies over the objects (the graticule)
    // would otherwise be wiped where they changed.
    bool above = false;
    for (auto& layerPtr : m_Layers) {
        CMapLayer& layer = *layerPtr;
        above = above || IsObjectKind(layer.m_nKind);
        if (!above)
            continue;
        const bool scale = layer.m_nKind == MAPLAYER_SCALE;
        if (scale ? !ScaleLayerShown(layer) : !layer.m_bVisible)
            continue;
        dc->SelectClipRgn(scale ? &clientArea : &drawArea);
        // Object layers draw only the objects the rectangles meet; the
        // others draw whole, clipped to them.
        layer.Draw(dc, IsObjectKind(layer.m_nKind) ? &rects : nullptr, nullptr);
    }
    dc->SelectClipRgn(nullptr);
}

void CMapEngine::RedrawDirtyRects(const RECT* rect)
{
    if (rect)
        AddDirtyRect(*rect);
    // Only the window's part of each is drawn again: an object far off the
    // map (a hostile document's) marks sides further apart than an int holds.
    // The window as it is now, so a part it grew by is kept.
    MeasureClient();
    const RECT client = AtOrigin(m_rcClient);
    m_DirtyRects.erase(std::remove_if(m_DirtyRects.begin(), m_DirtyRects.end(),
                                      [&client](RECT& r) { return !IntersectRect(r, r, client); }),
                       m_DirtyRects.end());
    if (m_DirtyRects.empty())
        return;
    if (m_bBaseAlone && m_pWnd) {
        // The window's next paint draws them over the base.
        for (const RECT& r : m_DirtyRects)
            m_pWnd->ShowAgain(r);
        ClearDirtyRects();
        return;
    }
    ForgetEarlierEscape();
    std::unique_ptr<CDC> wdc = m_pWnd ? m_pWnd->ClientDC() : nullptr;
    const int width = RectWidth(m_rcClient);
    const int height = RectHeight(m_rcClient);
    CBitmap image;
    if (wdc && !m_ObjectLayerBase.IsNull() && image.Attach(*m_ObjectLayerBase.Image()) &&
        image.GetSize().cx >= width && image.GetSize().cy >= height) {
        // Draws over the object-layer base and straight onto the surface:
        // an invalidation would copy the saved view back over it.
        CGOUtility::SetDeviceResolution(wdc.get());
        CDC mem;
        mem.CreateCompatibleDC(wdc.get());
        mem.SelectObject(&image);
        if (CreateMaskBitmap()) {
            DrawAboveObjectBase(&mem, m_DirtyRects);
            DeleteMaskBitmap();
        }
        mem.SelectObject(static_cast<CBitmap*>(nullptr));
        if (NeedsDithering(wdc.get())) {
            std::unique_ptr<CBitmap> dithered = DitherToDIB(wdc.get(), *image.Image());
            if (dithered && !dithered->IsNull())
                image.Attach(*dithered->Image());
        }
        mem.SelectObject(&image);
        wdc->IntersectClipRect(0, 0, width, height);
        // A later partial paint copies from the saved view: it must hold
        // what the window now shows, or it would put the old picture back.
        // Where it shares the window's pixels, it lets go of them while the
        // window is drawn on and shares them again after, rather than taking
        // the same rectangles into a copy of its own: drawing there would
        // give the window a copy, and a third whole picture would stay from
        // the first redraw on.
        const bool shareShown = !m_SavedView.IsNull() && wdc->Image().width() == width &&
                                wdc->Image().height() == height &&
                                m_SavedView.Image()->constBits() == wdc->Image().constBits();
        if (shareShown)
            m_SavedView.DeleteObject();
        std::unique_ptr<CDC> saved;
        if (!shareShown && !m_SavedView.IsNull() && m_SavedView.GetSize().cx >= width &&
            m_SavedView.GetSize().cy >= height) {
            saved = std::make_unique<CDC>();
            saved->SelectObject(&m_SavedView);
        }
        for (const RECT& r : m_DirtyRects) {
            wdc->BitBlt(r.left, r.top, RectWidth(r), RectHeight(r), &mem, r.left, r.top, SRCCOPY);
            if (saved)
                saved->BitBlt(r.left, r.top, RectWidth(r), RectHeight(r), &mem, r.left, r.top, SRCCOPY);
        }
        if (saved)
            saved->SelectObject(static_cast<CBitmap*>(nullptr));
        if (shareShown)
            m_SavedView.Attach(wdc->Image());
        mem.SelectObject(static_cast<CBitmap*>(nullptr));
    }
    wdc.reset();
    ClearDirtyRects();
}

void CMapEngine::RedrawFromGridBase()
{
    KeepWholePicture();
    ForgetEarlierEscape();
    std::unique_ptr<CDC> wdc = m_pWnd ? m_pWnd->ClientDC() : nullptr;
    if (!wdc)
        return;
    if (!m_GridBase.IsNull()) {
        CDC src;
        src.SelectObject(&m_GridBase);
        wdc->BitBlt(0, 0, RectWidth(m_rcClient), RectHeight(m_rcClient), &src, 0, 0, SRCCOPY);
        src.SelectObject(static_cast<CBitmap*>(nullptr));
    }
    if (CreateMaskBitmap()) {
        for (auto& layer : m_Layers) {
            const LONG kind = layer->m_nKind;
            const bool shown = kind == MAPLAYER_SCALE ? ScaleLayerShown(*layer)
                                                      : (layer->m_bVisible && IsObjectKind(kind));
            if (shown)
                layer->Draw(wdc.get(), nullptr, nullptr);
        }
        DeleteMaskBitmap();
    }
}

void CMapEngine::SetPaintsAboveBase(bool on)
{
    if (on == m_bPaintsAboveBase)
        return;
    m_bPaintsAboveBase = on;
    // Drawn whole again, as the window is to keep it.
    KeepWholePicture();
}

void CMapEngine::PaintAboveBase(CDC* dc, const DirtyRectList& rects)
{
    if (rects.empty())
        return;
    ForgetEarlierEscape();
    CGOUtility::SetDeviceResolution(dc);
    if (CreateMaskBitmap()) {
        DrawAboveObjectBase(dc, rects);
        DeleteMaskBitmap();
    }
}

void CMapEngine::LetGoOfWholePicture()
{
    // Only a window showing a render's picture as it stands (its pixels
    // shared with the saved view, nothing drawn on them since) is the base
    // with the layers above drawn over it; not during a drag or a box.
    if (!m_bPaintsAboveBase || m_bBaseAlone || !m_pWnd || !m_bViewImageValid || m_SavedView.IsNull() ||
        m_ObjectLayerBase.IsNull() || GetLayer(m_nCaptureLayer) || (m_dwFlags & (MEF_DRAGGING | MEF_ZOOMBOX)) ||
        !GridBelowObjects(m_Layers))
        return;
    std::unique_ptr<CDC> wdc = m_pWnd->ClientDC();
    // An 8-bit screen shows a dithered picture, which the base is not.
    if (!wdc || NeedsDithering(wdc.get()) || wdc->Image().constBits() != m_SavedView.Image()->constBits())
        return;
    CBitmap base;
    if (!base.Attach(*m_ObjectLayerBase.Image()))
        return;
    CDC src;
    src.SelectObject(&base);
    const bool shared = wdc->SharePicture(&src);
    src.SelectObject(static_cast<CBitmap*>(nullptr));
    // What the window shows does not change: nothing to paint again.
    wdc->TakeTouchedBounds();
    if (!shared)
        return;
    m_SavedView.Attach(wdc->Image());
    m_bBaseAlone = true;
}

void CMapEngine::KeepWholePicture()
{
    if (!m_bBaseAlone)
        return;
    m_bBaseAlone = false;
    std::unique_ptr<CDC> wdc = m_pWnd ? m_pWnd->ClientDC() : nullptr;
    if (!wdc)
        return;
    const RECT client = AtOrigin(m_rcClient);
    PaintAboveBase(wdc.get(), DirtyRectList{client});
    // What the window shows, as after a render that drew every layer.
    const bool whole = wdc->Image().width() == client.right && wdc->Image().height() == client.bottom;
    if (whole)
        m_SavedView.Attach(wdc->Image());
}

BOOL CMapEngine::CreateMaskBitmap()
{
    if (m_pMaskBitmap)
        return FALSE;
    auto bitmap = std::make_unique<CBitmap>();
    const int width = std::max<LONG>(1, RectWidth(m_rcClient));
    const int height = std::max<LONG>(1, RectHeight(m_rcClient));
    // A new bitmap starts black, as the mask must.
    if (!bitmap->CreateBitmap(width, height))
        return FALSE;
    auto dc = std::make_unique<CDC>();
    dc->CreateCompatibleDC();
    dc->SelectObject(bitmap.get());
    m_pMaskBitmap = std::move(bitmap);
    m_pMaskDC = std::move(dc);
    return TRUE;
}

void CMapEngine::DeleteMaskBitmap()
{
    if (m_pMaskDC)
        m_pMaskDC->SelectObject(static_cast<CBitmap*>(nullptr));
    m_pMaskDC.reset();
    m_pMaskBitmap.reset();
}

void CMapEngine::Refresh()
{
    for (auto& layer : m_Layers) {
        if (layer->m_nKind == MAPLAYER_SITE)
            layer->m_dwFlags |= 0x1;
    }
    InvalidateAll();
}

BOOL CMapEngine::BuildOutlineRegion(BOOL rectangular)
{
    m_OutlineRgn.DeleteObject();
    if (rectangular) {
        m_OutlineRgn.CreateRectRgnIndirect(m_rcDraw);
        return TRUE;
    }
    try {
        if (!BuildOutline())
            return FALSE;
    } catch (const std::bad_alloc&) {
        m_OutlineRgn.DeleteObject();
        m_OutlinePoints.clear();
        mapmsg::Show("Ran out of memory adding a new point in CInsetDialog::CreateMapEngine.");
        return FALSE;
    }
    return TRUE;
}

BOOL CMapEngine::BuildOutline()
{
    const CGeoRect& o = m_OutlineBoundary;
    std::vector<POINT> points;
    std::vector<GeoPoint> geo;
    auto add = [&](double lon, double lat) {
        POINT p;
        GeoToClient(lon, lat, &p);
        if (points.empty() || points.back().x != p.x || points.back().y != p.y) {
            points.push_back(p);
            geo.push_back(GeoPoint{lon, lat});
        }
    };
    const int nx = StepCount(o.x1, o.x2);
    const int ny = StepCount(o.y2, o.y1);
    for (int i = 0; i < nx; ++i)
        add(o.x1 + 5.0 * i, o.y1);
    for (int i = 0; i < ny; ++i)
        add(o.x2, o.y1 - 5.0 * i);
    for (int i = 0; i < nx; ++i)
        add(o.x2 - 5.0 * i, o.y2);
    for (int i = 0; i < ny; ++i)
        add(o.x1, o.y2 + 5.0 * i);
    // Qt rasterises a region row by row and does not throw when that runs
    // out of memory, so an outline far larger than the window (a hostile
    // scale) gives no region at all.
    if (!OutlineFitsClient(points)) {
        m_OutlinePoints.clear();
        return FALSE;
    }
    m_OutlinePoints = points;
    const int n = static_cast<int>(points.size());
    if (m_dwFlags & MEF_BORDER) {
        // The region takes the border ring too; the graticule layer draws
        // the outline itself from the unwidened points.
        const std::vector<POINT> wide = CGOUtility::InflatePolygon(points.data(), n, m_nBorderWidth);
        if (!wide.empty())
            m_OutlineRgn.CreatePolygonRgn(wide.data(), static_cast<int>(wide.size()), WINDING);
        if (auto* grid = dynamic_cast<CMapScaleLayer*>(FindLayer(MAPLAYER_SCALE))) {
            grid->m_OutlinePoints = points;
            grid->m_OutlineGeo = geo;
            grid->m_dwFlags |= MSF_OUTLINE;
            // The outline's band has no scale bands or corners.
            grid->m_nStyle = MSS_SIMPLE;
        }
    } else if (n > 0) {
        m_OutlineRgn.CreatePolygonRgn(points.data(), n, WINDING);
    }
    return TRUE;
}
