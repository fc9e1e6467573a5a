// Fitting the scale to the drawing rectangle, the scroll ranges and the
// re-layout after a size change.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "mapengine/MapMessages.h"
#include "mapengine/engine/MapEngine.h"
#include "platform/base/exceptions.h"
#include "platform/base/winmath.h"

namespace {

// Stands in for an exception with an empty message, and for one that is not a CException.
constexpr const char* kUnknownError = "An unknown error has occurred.";

// Adding a half before truncating takes a positive value to the nearest integer: 2.6 becomes 3.1,
// then 3.
int Round(double v) { return TruncToInt(v + 0.5); }

// One bar's range over the home extent: the extent's size and offset from
// the home origin, times the scale (a negative scale over a negative size
// gives positive pixels).
MapScrollInfo ScrollRange(double homeSize, double size, double offset, double scale)
{
    MapScrollInfo info;
    info.nMin = 0;
    info.nMax = Round(homeSize * scale);
    // Positions run from 0 to nMax inclusive, hence the extra 1; the 0.5 rounds. Home size 360,
    // size 90 and scale 2 give nMax 720 and page 720 - 540 + 1.5, cut to 181. The last position is
    // then 720 - 181 + 1 = 540, where the view meets the far edge.
    const int page = TruncToInt(info.nMax - (homeSize - size) * scale + 1.5);
    // nMax may be saturated at INT_MAX: the +1 is taken in 64 bits.
    info.nPage = static_cast<int>(std::min<int64_t>(int64_t(info.nMax) + 1, page));
    // A view that begins before the home origin has a negative offset and shows as position 0.
    info.nPos = std::max(0, Round(offset * scale));
    return info;
}

}  // namespace

BOOL CMapEngine::ProjectedScale()
{
    if (!(m_dwFlags & MEF_AUTOPROJSCALE)) {
        // Without automatic scaling the projected origin and size stay as last set; only the
        // scales follow the home rectangle, which RecalcScale has to fill first.
        m_dProjScaleX = RectWidth(m_rcHome) / m_dProjSizeX;
        m_dProjScaleY = RectHeight(m_rcHome) / m_dProjSizeY;
        return TRUE;
    }
    CGeoRect box;
    box.Intersect(kWholeWorld, m_Extent);
    double origin[2] = {0.0, 0.0};
    double size[2] = {0.0, 0.0};
    // The results go to locals, so a failed projection leaves the old origin, size and scales in
    // place. RecalcScale answers FALSE by dropping MEF_PROJECTED.
    if (!m_Projection.ProjectBox(m_strProjection.c_str(), &box, origin, size))
        return FALSE;
    m_dProjOriginX = origin[0];
    m_dProjOriginY = origin[1];
    m_dProjSizeX = size[0];
    m_dProjSizeY = size[1];
    // Outside the whole world the keep-aspect home rectangle is empty; the
    // drawing rectangle is what the extent fills then.
    const RECT& rc = ((m_dwFlags & MEF_KEEPASPECT) && !IsRectEmpty(m_rcHome)) ? m_rcHome : m_rcDraw;
    m_dProjScaleX = RectWidth(rc) / m_dProjSizeX;
    m_dProjScaleY = RectHeight(rc) / m_dProjSizeY;
    return TRUE;
}

BOOL CMapEngine::RecalcScale()
{
    // An empty drawing rectangle would make every scale 0, infinite or NaN.
    if (RectWidth(m_rcDraw) <= 0 || RectHeight(m_rcDraw) <= 0)
        return TRUE;
    try {
        // Emptied first because the keep-aspect branch fills it only for the whole world, and
        // ProjectedScale tests for the empty rectangle.
        m_rcHome = RECT{0, 0, 0, 0};
        const double width = RectWidth(m_rcDraw);
        const double height = RectHeight(m_rcDraw);
        const double dx = m_Extent.x2 - m_Extent.x1;
        const double dy = m_Extent.y2 - m_Extent.y1;

        if (!(m_dwFlags & MEF_KEEPASPECT)) {
            // dy is negative, north minus south being reversed, so the vertical scale is too: 400
            // pixels over 60 to 40 degrees give -20.
            m_dScaleX = width / dx;
            m_dScaleY = height / dy;
            if (m_dwFlags & MEF_PROJECTED) {
                // Manual scaling divides by the home rectangle, so it must
                // be the linear one already.
                const DWORD flags = m_dwFlags;
                m_dwFlags &= ~static_cast<DWORD>(MEF_PROJECTED);
                GeoRectToClient(m_HomeExtent, &m_rcHome);
                m_dwFlags = flags;
                if (!ProjectedScale()) {
                    m_dwFlags &= ~static_cast<DWORD>(MEF_PROJECTED);
                    return FALSE;
                }
            }
            // Computed again now that the projection flag is back and the projected scales are
            // set; the rectangle above was the linear one.
            GeoRectToClient(m_HomeExtent, &m_rcHome);
            return TRUE;
        }

        // Top minus bottom is negative like dy, so hr is positive and can be compared with wr. The
        // smaller one lets the whole extent fit: the world in 1000 by 600 pixels gives wr 2.78 and
        // hr 3.33, and the width limits.
        const double hr = (m_rcDraw.top - m_rcDraw.bottom) / dy;
        const double wr = width / dx;
        const bool world = IsWholeWorldExtent(m_Extent);
        if (wr > hr) {
            m_dScaleX = hr;
            m_dScaleY = -hr;
            m_dwFlags &= ~static_cast<DWORD>(MEF_WIDTHLIMITS);
            if (world)
                m_rcHome = RECT{0, 0, Round(dx * hr), RectHeight(m_rcDraw)};
        } else {
            m_dScaleX = wr;
            m_dScaleY = -wr;
            m_dwFlags |= MEF_WIDTHLIMITS;
            if (world)
                m_rcHome = RECT{0, 0, RectWidth(m_rcDraw), TruncToInt(-(dy * wr + 0.5))};
        }
        // Must precede ProjectedScale, which projects m_Extent. The scales and home rectangle
        // above come from the extent as it was requested.
        m_Extent = KeepAspectExtent(m_Extent, m_rcDraw);
        if ((m_dwFlags & MEF_PROJECTED) && !ProjectedScale()) {
            m_dwFlags &= ~static_cast<DWORD>(MEF_PROJECTED);
            return FALSE;
        }
        return TRUE;
    } catch (const CException& e) {
        const std::string text = e.GetErrorMessage();
        mapmsg::Show(text.empty() ? kUnknownError : text, mapmsg::kIconError);
        m_dwFlags &= ~static_cast<DWORD>(MEF_PROJECTED);
        return FALSE;
    } catch (...) {
        // Unlike a CException, which ends here with FALSE and the projection off, an unknown
        // exception is shown and passed on to the caller.
        mapmsg::Show(kUnknownError);
        throw;
    }
}

void CMapEngine::UpdateView(BOOL recalc)
{
    // Scroll bars come first, since showing or hiding one can change the client area measured
    // next. After a rescale the ranges are stale and are set again.
    UpdateScrollRanges();
    MeasureClient();
    m_rcDraw = DrawingRectFromClient();
    if ((m_dwFlags & MEF_BORDER) || recalc) {
        RecalcScale();
        UpdateScrollRanges();
    }
    InvalidateAll();
}

BOOL CMapEngine::UpdateScrollRanges()
{
    // The flag is off while the bars are being set, so code that SetScrollBars triggers can tell.
    // It is on at return, whatever it was before.
    m_dwFlags &= ~static_cast<DWORD>(MEF_SIZERELAYOUT);
    m_hScroll = ScrollRange(m_HomeExtent.x2 - m_HomeExtent.x1, m_Extent.x2 - m_Extent.x1,
                            m_Extent.x1 - m_HomeExtent.x1, m_dScaleX);
    m_vScroll = ScrollRange(m_HomeExtent.y2 - m_HomeExtent.y1, m_Extent.y2 - m_Extent.y1,
                            m_Extent.y1 - m_HomeExtent.y1, m_dScaleY);
    if (m_pWnd)
        m_pWnd->SetScrollBars(m_hScroll, m_vScroll);
    m_dwFlags |= MEF_SIZERELAYOUT;
    return TRUE;
}

void CMapEngine::OnRelayoutTimer(UINT)
{
    CGeoRect& e = m_Extent;
    // Taken before the extent changes: a view that already spanned the world in one direction gets
    // a full UpdateView below, even if nothing is clamped.
    bool spanned = (e.y2 - e.y1 == -180.0) || (e.x2 - e.x1 == 360.0);
    bool clamped = false;
    // Saved before m_rcDraw is measured anew; the difference tells how many pixels the window
    // gained or lost.
    const RECT oldDraw = m_rcDraw;

    m_dwFlags &= ~static_cast<DWORD>(MEF_SCROLLING);
    m_dwFlags |= MEF_RENDERALLOWED;
    KillEngineTimer();

    MeasureClient();
    m_rcDraw = DrawingRectFromClient();
    const double width = RectWidth(m_rcDraw);
    const double height = RectHeight(m_rcDraw);

    // An empty drawing rectangle leaves extent and scales untouched, though the pending flag is
    // still cleared below.
    if ((m_dwFlags & MEF_RELAYOUTPENDING) && width > 0 && height > 0) {
        if (m_dwFlags & MEF_KEEPASPECT) {
            RecalcScale();
        } else {
            // The view keeps its scale and shows more or less of the map.
            const double dx = width - RectWidth(oldDraw);
            const double dy = height - RectHeight(oldDraw);
            // At 10 pixels per degree, 100 more pixels add 10 degrees in the east.
            const double x2 = e.x2 + dx / m_dScaleX;
            if (x2 <= 180.0) {
                e.x2 = x2;
            } else {
                // What does not fit east is added in the west: 190 becomes 180 and x1 moves 10
                // degrees left, stopping at -180.
                e.x2 = 180.0;
                e.x1 -= x2 - 180.0;
                clamped = true;
                if (e.x1 < -180.0) {
                    e.x1 = -180.0;
                    spanned = true;
                }
            }
            const double y2 = e.y2 + dy / m_dScaleY;
            if (y2 >= -90.0) {
                e.y2 = y2;
            } else {
                e.y2 = -90.0;
                // y2 + 90 is negative here, so y1 moves north: a y2 of -95 raises y1 by 5.
                e.y1 -= y2 + 90.0;
                clamped = true;
                if (e.y1 > 90.0) {
                    e.y1 = 90.0;
                    spanned = true;
                }
            }
        }

        // Exact comparison works because the clamps above store exactly 180 and 90.
        const bool fullLon = e.x2 - e.x1 == 360.0;
        const bool fullLat = e.y2 - e.y1 == -180.0;
        if (fullLon && fullLat) {
            m_dwFlags |= MEF_KEEPASPECT;
            RecalcScale();
        } else if (fullLon) {
            // The width sets the scale and the latitudes give way around their middle: 720 pixels
            // give 2 per degree, and a height of 200 shows 50 degrees either side.
            m_dScaleX = width / (e.x2 - e.x1);
            m_dScaleY = -m_dScaleX;
            const double middle = (e.y1 + e.y2) / 2.0;
            const double half = (height / -m_dScaleY) / 2.0;
            e.y1 = middle + half;
            e.y2 = middle - half;
        } else if (fullLat) {
            // The mirror case, where the height sets the scale and the longitudes are spread
            // around their middle.
            m_dScaleY = height / (e.y2 - e.y1);
            m_dScaleX = -m_dScaleY;
            const double middle = (e.x1 + e.x2) / 2.0;
            const double half = (width / m_dScaleX) / 2.0;
            e.x1 = middle - half;
            e.x2 = middle + half;
            UpdateView(FALSE);
        }

        // An extent that was clamped or spans the world may no longer match the kept scale, so it
        // is recalculated; otherwise only the scroll ranges change.
        if (spanned || clamped)
            UpdateView(TRUE);
        else
            UpdateScrollRanges();
    }
    m_dwFlags &= ~static_cast<DWORD>(MEF_RELAYOUTPENDING);

    if (m_pWnd) {
        // When the outline cannot be built neither branch runs, and the window keeps the region it
        // had.
        if ((m_dwFlags & MEF_OUTLINESHAPE) && BuildOutlineRegion(FALSE))
            m_pWnd->SetWindowRegion(&m_OutlineRgn);
        else if (!(m_dwFlags & MEF_OUTLINESHAPE))
            m_pWnd->SetWindowRegion(nullptr);
    }
    InvalidateAll();
}
