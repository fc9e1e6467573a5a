/*
 * Shows a box of text with an optional pointer to an anchor, and lets the design view place, move,
 * resize and edit it. The position is held either in degrees or in pixels, as GOF_AUTOSIZE says,
 * and GetGeometry and SetGeometry hide the difference from the rest. Draw fits the font to the
 * box, remembers the fit and repeats itself in white for the mask. A drag changes no stored
 * geometry: moves draw an inverted outline, and the release stores the result. m_rcLastBox holds
 * the last box a drag accepted and replaces a refused one.
 */
#include "mapengine/objects/TextBlock.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <QCursor>
#include <QFontMetrics>

#include "mapengine/draw/GOUtility.h"
#include "mapengine/MapView.h"
#include "mapengine/objects/ObjectPropertySheet.h"
#include "mapengine/objects/SiteObject.h"
#include "platform/base/winmath.h"
#include "platform/ui/gdi/convert.h"
#include "platform/ui/gdi/fontmap.h"
#include "platform/ui/wnd/wnd.h"

IMPLEMENT_SERIAL(CTextBlock, CGraphicObject, 1)

namespace {

constexpr int kBlockCursor = 103;
constexpr int kMinBoxSide = 5;
// Sizes read from an archive are not checked there; this limit and the next are applied where the
// values are used.
constexpr int kMaxHandleHalfSize = 32;
constexpr int kMaxBorderWidth = 64;
// Two millimetres in inches, so multiplying by the dots per inch gives the text margin in dots.
constexpr double kTwoMillimetresPerDot = 2 * 0.03937007874015748;
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

POINT Clamped(const POINT& p) { return POINT{plat::ClampCoord(p.x), plat::ClampCoord(p.y)}; }

// The characters of s that fit in width pixels.
int FitLength(const QFontMetrics& fm, const QString& s, int width)
{
    int lo = 0;
    int hi = s.size();
    while (lo < hi) {
        // Rounded up so that the search ends: with lo 4 and hi 5 it tries 5, while rounding down
        // would try 4 again for ever. A result of 0 means that not even the first character fits.
        const int mid = (lo + hi + 1) / 2;
        if (fm.horizontalAdvance(s.left(mid)) <= width)
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo;
}

// Wrapped lines of the text at this font, counting stopped past limit.
int CountLines(const QFontMetrics& fm, const std::vector<QString>& lines, int width, int limit)
{
    int e = 0;
    for (const QString& line : lines) {
        QString rest = line;
        for (;;) {
            // Counted before the test, so an empty line still takes up one line.
            const int fit = FitLength(fm, rest, width);
            ++e;
            if (fit >= rest.size() || e > limit)
                break;
            // Back to the last blank before the fitting length. A first
            // word wider than the box cannot be wrapped: the line never
            // shortens and the count runs past the limit, so that the font
            // shrinks. A line that starts with its only blank breaks at the
            // next one instead.
            const int blank = rest.lastIndexOf(QLatin1Char(' '), fit);
            if (blank < 0) {
                e = limit + 1;
                break;
            }
            int cut = blank;
            if (blank == 0) {
                const int next = rest.indexOf(QLatin1Char(' '), std::max(fit, 1));
                cut = next < 0 ? rest.size() : next;
            }
            // The rest keeps the blank it was cut at. If 8 characters of "one two three" fit, the
            // cut falls on the blank at 7, " three" remains, and the count is 2.
            rest = rest.mid(cut);
            if (rest.isEmpty())
                break;
        }
        if (e > limit)
            break;
    }
    return e;
}

// Gives at least one line: an empty text yields one empty line, which FitText needs because it
// divides by their number. A trailing line feed adds an empty line, so "a" with a line feed gives
// two.
std::vector<QString> SplitLines(const std::string& text)
{
    const QString all = QString::fromStdString(text);
    std::vector<QString> lines;
    int start = 0;
    // Runs one step past the last character, so that the end of the text closes the last line as a
    // line feed would.
    for (int i = 0; i <= all.size(); ++i) {
        if (i < all.size() && all[i] != QLatin1Char('\n'))
            continue;
        int end = i;
        // The carriage return of a CR LF pair; a bare line feed keeps the
        // character before it.
        if (i < all.size() && end > start && all[end - 1] == QLatin1Char('\r'))
            --end;
        lines.push_back(all.mid(start, end - start));
        start = i + 1;
    }
    return lines;
}

// Corners are 0 to 3, clockwise from the upper left; edges are 4 to 7, clockwise from the top.
// Draw, HandleAt and ResizeBox use the same numbers, so the four must agree.
QCursor HandleCursor(int handle)
{
    switch (handle) {
    case 0:
    case 2: return QCursor(Qt::SizeFDiagCursor);
    case 1:
    case 3: return QCursor(Qt::SizeBDiagCursor);
    case 4:
    case 6: return QCursor(Qt::SizeVerCursor);
    default: return QCursor(Qt::SizeHorCursor);
    }
}

}  // namespace

CTextBlock::CTextBlock()
{
    m_strText = "Text";
    m_nKind = GOK_TEXTBLOCK;
    m_dwFlags = GOF_AUTOSIZE | GOF_USER | GOF_MASK;
    m_LogFont.lfHeight = -12;
    m_LogFont.lfWeight = FW_NORMAL;
    plat::SetFaceName(m_LogFont, "Arial");
}

CTextBlock::~CTextBlock() = default;

// The fields follow each other untagged, and the corners of the box are interleaved with the
// colours, so both branches must keep exactly this order.
void CTextBlock::Serialize(CArchive& ar)
{
    CGraphicObject::Serialize(ar);
    if (ar.IsStoring()) {
        ar << static_cast<int32_t>(m_bAnchor) << static_cast<int32_t>(m_bBorder)
           << static_cast<int32_t>(m_bCenterVertically) << m_crBorder << static_cast<int32_t>(m_bTransparent)
           << m_GeoAnchor[0] << m_GeoAnchor[1] << m_GeoBottomRight[1] << m_crFill << m_GeoTopLeft[0]
           << m_GeoBottomRight[0] << m_GeoTopLeft[1];
        ArchiveLogFont(ar, m_LogFont);
        ar << static_cast<int32_t>(m_nAlignment) << static_cast<int32_t>(m_nBorderWidth)
           << static_cast<int32_t>(m_nHandleSize) << static_cast<int32_t>(m_nDragMode)
           << static_cast<int32_t>(m_nAnchorSide) << m_strDisplayText << m_crText;
        // With Automatic on the degrees hold the block; the pixels are not
        // kept up to date and are written as 0.
        const bool pixels = !(m_dwFlags & GOF_AUTOSIZE);
        const RECT box = pixels ? m_rcBox : RECT{0, 0, 0, 0};
        const POINT anchor = pixels ? m_ptAnchor : POINT{0, 0};
        ar << box.left << box.right << box.top << box.bottom << anchor.x << anchor.y;
        return;
    }
    // Read into locals, so that a load broken off by an exception leaves the block's own fields as
    // they were; only the base class part has been taken by then.
    int32_t anchor = 0, border = 0, centre = 0, transparent = 0;
    COLORREF borderColour = 0, fill = 0, text = 0;
    double geoAnchor[2], geoTopLeft[2], geoBottomRight[2];
    LOGFONTA lf;
    int32_t alignment = 0, borderWidth = 0, handle = 0, dragMode = 0, side = 0;
    std::string display;
    RECT box{0, 0, 0, 0};
    POINT point{0, 0};
    ar >> anchor >> border >> centre >> borderColour >> transparent >> geoAnchor[0] >> geoAnchor[1] >>
        geoBottomRight[1] >> fill >> geoTopLeft[0] >> geoBottomRight[0] >> geoTopLeft[1];
    ArchiveLogFont(ar, lf);
    ar >> alignment >> borderWidth >> handle >> dragMode >> side >> display >> text;
    ar >> box.left >> box.right >> box.top >> box.bottom >> point.x >> point.y;
    // Everything read: take it over.
    m_bAnchor = anchor ? TRUE : FALSE;
    m_bBorder = border ? TRUE : FALSE;
    m_bCenterVertically = centre ? TRUE : FALSE;
    m_crBorder = borderColour;
    m_bTransparent = transparent ? TRUE : FALSE;
    std::memcpy(m_GeoAnchor, geoAnchor, sizeof geoAnchor);
    std::memcpy(m_GeoTopLeft, geoTopLeft, sizeof geoTopLeft);
    std::memcpy(m_GeoBottomRight, geoBottomRight, sizeof geoBottomRight);
    m_crFill = fill;
    m_LogFont = lf;
    m_nAlignment = alignment;
    m_nBorderWidth = borderWidth;
    m_nHandleSize = handle;
    m_nDragMode = dragMode;
    m_nAnchorSide = side;
    m_strDisplayText = display;
    m_crText = text;
    m_rcBox = box;
    m_ptAnchor = point;
}

// In the design view commands are reported as not handled, so that a click there edits the block
// and does not set off what it is linked to.
BOOL CTextBlock::OnCommand(UINT id, const POINT* click)
{
    if (InDesignMode())
        return FALSE;
    return CGraphicObject::OnCommand(id, click);
}

// A new block has no geometry yet. It waits with the mouse captured until OnLButtonDown sees
// GOF_PLACING and calls Place. The font is reset as a whole, so no style is left from earlier use.
BOOL CTextBlock::BeginCreate(BOOL)
{
    m_LogFont = LOGFONTA();
    m_LogFont.lfHeight = -12;
    m_LogFont.lfWeight = FW_NORMAL;
    plat::SetFaceName(m_LogFont, "Arial");
    m_dwFlags |= GOF_PLACING;
    CapturePlacingMouse(kBlockCursor);
    return TRUE;
}

// Drawing, hit testing and bounds all take the size from here, so that a handle can be grabbed
// where it is seen even when the stored size is out of range.
int CTextBlock::HandleHalfSize() const { return std::clamp(m_nHandleSize, 0, kMaxHandleHalfSize); }

// A press on the pointer, or on nothing, selects the block but starts no drag.
bool CTextBlock::DragModeActs() const
{
    return m_nDragMode == kBlockPartBox || m_nDragMode == kBlockPartHandle || m_nDragMode == kBlockPartAnchor;
}

// Gives the geometry in client pixels whichever way it is held. With Automatic on it is projected
// anew at each call, so the result is good only for the present view.
void CTextBlock::GetGeometry(RECT* box, POINT* anchor) const
{
    if (!(m_dwFlags & GOF_AUTOSIZE) || !m_pMapEngine) {
        // Pulled in like projected points, so that pixel sums cannot overflow.
        const POINT tl = Clamped(POINT{m_rcBox.left, m_rcBox.top});
        const POINT br = Clamped(POINT{m_rcBox.right, m_rcBox.bottom});
        *box = RECT{tl.x, tl.y, br.x, br.y};
        *anchor = Clamped(m_ptAnchor);
        return;
    }
    POINT tl, br, a;
    m_pMapEngine->GeoToClient(m_GeoTopLeft[0], m_GeoTopLeft[1], &tl);
    m_pMapEngine->GeoToClient(m_GeoBottomRight[0], m_GeoBottomRight[1], &br);
    m_pMapEngine->GeoToClient(m_GeoAnchor[0], m_GeoAnchor[1], &a);
    tl = Clamped(tl);
    br = Clamped(br);
    *box = RECT{tl.x, tl.y, br.x, br.y};
    *anchor = Clamped(a);
}

// The counterpart of GetGeometry and chosen by the same condition; the two must test alike, or
// values would be stored where they are not read. In degrees all three points are replaced or
// none.
void CTextBlock::SetGeometry(const RECT& box, const POINT& anchor)
{
    if (!(m_dwFlags & GOF_AUTOSIZE) || !m_pMapEngine) {
        m_rcBox = box;
        m_ptAnchor = anchor;
        return;
    }
    // A box reaching off the map keeps the place it had.
    const auto topLeft = m_pMapEngine->ClientToGeoPoint(POINT{box.left, box.top});
    const auto bottomRight = m_pMapEngine->ClientToGeoPoint(POINT{box.right, box.bottom});
    const auto geoAnchor = m_pMapEngine->ClientToGeoPoint(anchor);
    if (!CMapView::HasPlace(topLeft) || !CMapView::HasPlace(bottomRight) || !CMapView::HasPlace(geoAnchor))
        return;
    m_GeoTopLeft[0] = topLeft.first;
    m_GeoTopLeft[1] = topLeft.second;
    m_GeoBottomRight[0] = bottomRight.first;
    m_GeoBottomRight[1] = bottomRight.second;
    m_GeoAnchor[0] = geoAnchor.first;
    m_GeoAnchor[1] = geoAnchor.second;
}

void CTextBlock::SetAutomatic(bool on)
{
    RECT box;
    POINT anchor;
    // Read while the old flag still stands and written back after it has changed: that order is
    // what converts between pixels and degrees.
    GetGeometry(&box, &anchor);
    if (on)
        m_dwFlags |= GOF_AUTOSIZE;
    else
        m_dwFlags &= ~static_cast<DWORD>(GOF_AUTOSIZE);
    SetGeometry(box, anchor);
    if (on) {
        m_rcBox = RECT{0, 0, 0, 0};
        m_ptAnchor = POINT{0, 0};
    }
}

RECT CTextBlock::BoundsOf(const RECT& box, const POINT& anchor) const
{
    // The ring round the anchor has a radius of twice the handle's half size, the largest mark
    // drawn, so that much is added on every side. The extra 1 makes right and bottom exclusive.
    const int t2 = 2 * HandleHalfSize();
    return RECT{std::min(anchor.x, box.left) - t2, std::min(anchor.y, box.top) - t2,
                std::max(box.right, anchor.x) + t2 + 1, std::max(box.bottom, anchor.y) + t2 + 1};
}

void CTextBlock::Place(CDC* dc, int x, int y)
{
    // The box is 100 by 40 pixels and lies left of the click, with 50 pixels between for the
    // pointer. A click at (400, 300) gives a box from (250, 280) to (350, 320).
    SetGeometry(RECT{x - 150, y - 20, x - 50, y + 20}, POINT{x, y});
    m_rcBounds = RECT{x - 150, y - 20, x, y + 20};
    m_nAnchorSide = kAnchorRight;
    m_dwFlags &= ~static_cast<DWORD>(GOF_PLACING);
    // Draw does nothing without GOF_COMPLETE, so the flags are set before it is called below.
    m_dwFlags |= GOF_COMPLETE | GOF_SHOWN;
    ReleasePlacingMouse();
    if (dc)
        Draw(dc, nullptr);
    // Cleared only after the drawing, so that Draw still finds it set and leaves the engine's mask
    // alone.
    m_dwFlags &= ~static_cast<DWORD>(GOF_DRAGGING);
}

// Picks the side on which the anchor lies farthest outside the box, as the pointer should start
// there. For a box (0, 0, 100, 40) and an anchor at (50, 100), the distance is -50 to the right
// and left but 60 below, so the result is kAnchorBelow. Ties go to the right, then to the left.
int CTextBlock::GetAnchorSide(int left, int top, int right, int bottom, int ax, int ay)
{
    // Differences of client coordinates, which are clamped well inside int.
    int side = kAnchorRight;
    if (ax - right < ay - bottom || ax - right < top - ay) {
        if (!(left - ax < ay - bottom) && !(left - ax < top - ay))
            side = kAnchorLeft;
        else
            side = (top + bottom) / 2 < ay ? kAnchorBelow : kAnchorAbove;
    }
    // Added to the side and not put in its place; the combined value matches none of
    // BuildOutline's cases, so no pointer is drawn. An anchor exactly on an edge does not count as
    // inside.
    if (left < ax && ax < right && top < ay && ay < bottom)
        side |= kAnchorInside;
    return side;
}

// Writes exactly eight points to out, the last equal to the first, so callers can use a fixed
// array and Polyline closes the shape by itself.
void CTextBlock::BuildOutline(int l, int t, int r, int b, int ax, int ay, int side, POINT* out)
{
    // Half the width of the pointer's base: a quarter of the box height, at most 15. A box 40 high
    // gives 10, one of 60 or more gives 15.
    const int f = std::min((b - t) / 4, 15);
    const int cx = (l + r) / 2;
    const int cy = (t + b) / 2;
    auto set = [out](std::initializer_list<POINT> points) { std::copy(points.begin(), points.end(), out); };
    // An anchor inside the box has no pointer: the box alone.
    switch (side) {
    case kAnchorAbove: set({{l, t}, {cx - f, t}, {ax, ay}, {cx + f, t}, {r, t}, {r, b}, {l, b}, {l, t}}); break;
    case kAnchorLeft: set({{l, t}, {r, t}, {r, b}, {l, b}, {l, cy + f}, {ax, ay}, {l, cy - f}, {l, t}}); break;
    case kAnchorBelow: set({{l, t}, {r, t}, {r, b}, {cx + f, b}, {ax, ay}, {cx - f, b}, {l, b}, {l, t}}); break;
    case kAnchorRight: set({{l, t}, {r, t}, {r, cy - f}, {ax, ay}, {r, cy + f}, {r, b}, {l, b}, {l, t}}); break;
    // Extra points along the right edge bring the plain box to eight as well. Callers pass side 0
    // here when the block has no anchor.
    default: set({{l, t}, {r, t}, {r, t + 1}, {r, cy}, {r, b - 1}, {r, b}, {l, b}, {l, t}}); break;
    }
}

// Searches by halving for the largest font height at which the wrapped text still fits the area,
// and writes it into lf. The edges given are inclusive. width and height may be null when the
// caller does not need them.
void CTextBlock::FitText(const std::string& text, LOGFONTA& lf, int left, int top, int right, int bottom,
                         int* width, int* height)
{
    const int w = right - left + 1;
    const int hh = bottom - top + 1;
    const std::vector<QString> lines = SplitLines(text);
    const int n = static_cast<int>(lines.size());
    int lo = 0;
    // Each line of the text needs at least one row, so no font higher than the area divided by
    // their number can fit.
    int hi = std::min(hh / n, kMaxBlockFontHeight);
    int e = 0;
    // The height is positive, which in a LOGFONT means the whole cell, so lines times height is
    // the room the text takes.
    auto metricsAt = [&](int h) {
        LOGFONTA at = lf;
        at.lfHeight = h;
        return QFontMetrics(CFont(at).QtFont());
    };
    if (hi >= 2) {
        // lo is a height that fits, or 0 at the start, and hi is the upper bound that is never
        // returned. The middle is at least 1, so the division by h below is defined.
        while (hi - lo > 1) {
            const int h = (hi + lo) / 2;
            // The limit is the number of rows that fit: 40 pixels at height 20 hold 2. Counting
            // stops once past it, because more lines cannot change the answer.
            e = CountLines(metricsAt(h), lines, w, hh / h);
            if (hh < static_cast<int64_t>(h) * e)
                hi = h;
            else
                lo = h;
        }
    }
    lf.lfHeight = lo;
    if (width) {
        const QFontMetrics fm = metricsAt(lo);
        int widest = 0;
        for (const QString& line : lines)
            widest = std::max(widest, fm.horizontalAdvance(line));
        *width = std::min(widest, w);
    }
    if (height)
        *height = static_cast<int>(std::min<int64_t>(hh, static_cast<int64_t>(e) * lo));
}

// Draws the box, its pointer and its text, then the selection marks and the mask. DrawMask calls
// it again with white colours, so whatever belongs on the screen alone must be tied to
// m_bMaskPass.
void CTextBlock::Draw(CDC* dc, const RECT*)
{
    if (!dc || !(m_dwFlags & GOF_COMPLETE))
        return;
    RECT box;
    POINT a;
    GetGeometry(&box, &a);
    // AcceptBox falls back on this box, so a drag refused from its very first move stays where the
    // block is drawn.
    m_rcLastBox = box;
    const int l = box.left, t = box.top, r = box.right, b = box.bottom;
    m_rcBounds = BoundsOf(box, a);

    dc->SaveDC();
    if (m_bBorder)
        dc->SelectObject(CPen(PS_SOLID, std::clamp(m_nBorderWidth, 0, kMaxBorderWidth), m_crBorder));
    else
        dc->SelectStockObject(NULL_PEN);
    dc->SelectObject(CBrush(m_crFill));
    // At 96 dots per inch this is 7.56, cut to 7 pixels.
    const int mx = TruncToInt(dc->GetDeviceCaps(LOGPIXELSX) * kTwoMillimetresPerDot);
    const int my = TruncToInt(dc->GetDeviceCaps(LOGPIXELSY) * kTwoMillimetresPerDot);
    const RECT area{l + mx, t + my, r - mx, b - my};
    LOGFONTA font = m_LogFont;
    // The fit writes its height back into m_LogFont. With the height left out of the comparison,
    // the next drawing finds the same font and does not measure the text again.
    font.lfHeight = 0;
    if (!m_Fit.valid || m_Fit.text != m_strDisplayText || !plat::SameLogFont(m_Fit.font, font) ||
        !EqualRect(m_Fit.area, area)) {
        int fitted = 0;
        FitText(m_strDisplayText, m_LogFont, area.left, area.top, area.right, area.bottom, nullptr, &fitted);
        m_Fit = FitMemo{true, m_strDisplayText, font, area, m_LogFont.lfHeight, fitted};
    }
    // Set on a remembered fit as well, since the sheet or an archive may have put another height
    // there meanwhile.
    m_LogFont.lfHeight = m_Fit.fontHeight;
    const int textHeight = m_Fit.textHeight;
    m_Font.CreateFontIndirect(m_LogFont);
    dc->SelectObject(m_Font);

    POINT outline[8];
    BuildOutline(l, t, r, b, a.x, a.y, m_bAnchor ? m_nAnchorSide : 0, outline);
    // A polyline leaves the inside untouched; the polygon would fill it with the brush selected
    // above.
    if (m_bTransparent)
        dc->Polyline(outline, 8);
    else
        dc->Polygon(outline, 8);

    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(m_crText);
    UINT format = DT_WORDBREAK | DT_LEFT;
    if (m_nAlignment == 1)
        format = DT_WORDBREAK | DT_CENTER;
    else if (m_nAlignment == 2)
        format = DT_WORDBREAK | DT_RIGHT;
    // Centred in the box inside its margins, so that a text filling the box
    // keeps its last line.
    const int inner = (b - my) - (t + my) + 1;
    // For a box from 0 to 40 with a margin of 7, inner is 27; a text 15 high then starts at 7 + 6
    // = 13.
    const int textTop = m_bCenterVertically ? t + my + (inner - textHeight) / 2 : t + my;
    RECT textRect{l + mx, textTop, r - mx, b - my};
    dc->DrawText(m_strDisplayText, &textRect, format);

    // Selection marks are left out of the mask, which is to hold the block alone.
    if (!m_bMaskPass && InDesignMode() && (m_dwFlags & GOF_SELECTED)) {
        const int h = HandleHalfSize();
        dc->SelectObject(CPen(PS_SOLID, 1, kBlack));
        dc->SelectObject(CBrush(kBlack));
        // FrameRect excludes its right and bottom edges, so 1 is added to put the frame on the
        // box's own outline.
        dc->FrameRect(RECT{l, t, r + 1, b + 1}, CBrush(kBlack));
        const POINT handles[8] = {{l, t}, {r, t}, {r, b}, {l, b},
                                  {(l + r) / 2, t}, {r, (t + b) / 2}, {(l + r) / 2, b}, {l, (t + b) / 2}};
        for (const POINT& p : handles)
            dc->Rectangle(p.x - h, p.y - h, p.x + h + 1, p.y + h + 1);
        if (m_bAnchor) {
            dc->SelectStockObject(NULL_BRUSH);
            dc->Ellipse(a.x - 2 * h, a.y - 2 * h, a.x + 2 * h, a.y + 2 * h);
            dc->SelectObject(CBrush(kBlack));
            dc->Ellipse(a.x - h, a.y - h, a.x + h, a.y + h);
        }
    }
    dc->RestoreDC(-1);

    // Comes after RestoreDC, because it starts a complete second drawing on another DC and
    // overwrites the colours while that runs.
    if ((m_dwFlags & GOF_MASK) && !(m_dwFlags & (GOF_DRAGGING | GOF_REFRESH)) && m_pMapEngine &&
        m_pMapEngine->Canvas().GetMaskDC())
        DrawMask(m_pMapEngine->Canvas().GetMaskDC());
}

// Reuses Draw with the colours set to white, so that mask and picture have the same shape, and
// puts the colours back afterwards. A transparent block therefore masks its outline and letters
// but not its inside.
void CTextBlock::DrawMask(CDC* dc)
{
    if (!dc)
        return;
    const COLORREF fill = m_crFill, text = m_crText, border = m_crBorder;
    const DWORD maskBit = m_dwFlags & GOF_MASK;
    m_crFill = m_crText = m_crBorder = kWhite;
    // Draw would otherwise call DrawMask again and never end. The saved bit is put back with an
    // OR, so a block without GOF_MASK does not gain it.
    m_dwFlags &= ~static_cast<DWORD>(GOF_MASK);
    m_bMaskPass = true;
    Draw(dc, nullptr);
    m_bMaskPass = false;
    m_dwFlags |= maskBit;
    m_crFill = fill;
    m_crText = text;
    m_crBorder = border;
}

// Returns the handle's number or -1. Corners are tested first, so on a box so small that the
// handles overlap a corner wins over an edge.
int CTextBlock::HandleAt(int x, int y) const
{
    RECT box;
    POINT a;
    GetGeometry(&box, &a);
    const int l = box.left, t = box.top, r = box.right, b = box.bottom;
    const POINT handles[8] = {{l, t}, {r, t}, {r, b}, {l, b},
                              {(l + r) / 2, t}, {r, (t + b) / 2}, {(l + r) / 2, b}, {l, (t + b) / 2}};
    const int h = HandleHalfSize();
    for (int i = 0; i < 8; ++i) {
        if (std::abs(x - handles[i].x) <= h && std::abs(y - handles[i].y) < h)
            return i;
    }
    return -1;
}

// Later tests override earlier ones: the anchor wins over a handle, and a handle over the box. The
// pointer counts only where nothing else was hit.
int CTextBlock::HitTestPart(int x, int y) const
{
    RECT box;
    POINT a;
    GetGeometry(&box, &a);
    int part = kBlockPartNone;
    if (box.left <= x && x <= box.right && box.top <= y && y <= box.bottom)
        part = kBlockPartBox;
    // Handles are drawn on a selected block only, so on others the same spot belongs to the box.
    if ((m_dwFlags & GOF_SELECTED) && HandleAt(x, y) >= 0)
        part = kBlockPartHandle;
    const int h = HandleHalfSize();
    if (m_bAnchor && std::abs(x - a.x) <= h && std::abs(y - a.y) <= h)
        part = kBlockPartAnchor;
    if (part == kBlockPartNone) {
        POINT outline[8];
        BuildOutline(box.left, box.top, box.right, box.bottom, a.x, a.y, m_bAnchor ? m_nAnchorSide : 0, outline);
        if (CGOUtility::PointInPolygon(outline, 8, x, y, false))
            part = kBlockPartPointer;
    }
    return part;
}

BOOL CTextBlock::HitTest(int x, int y) { return HitTestPart(x, y) != kBlockPartNone ? TRUE : FALSE; }

// Shows what a press would do at this point. During a drag it keeps the cursor of the part that
// was grabbed, even when the mouse has left it.
BOOL CTextBlock::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message, int x, int y)
{
    if (!InDesignMode())
        return CGraphicObject::OnSetCursor(wnd, hitTest, message, x, y);
    QCursor cursor(Qt::ArrowCursor);
    if (m_dwFlags & GOF_SELECTED) {
        if ((m_dwFlags & GOF_DRAGGING) && DragModeActs()) {
            // The handle is found from the point of the press. That works throughout a drag
            // because the stored geometry does not change before the button is released.
            cursor = m_nDragMode == kBlockPartHandle ? HandleCursor(HandleAt(m_ptDown.x, m_ptDown.y))
                                                     : QCursor(Qt::SizeAllCursor);
        } else {
            const int part = HitTestPart(x, y);
            if (part == kBlockPartBox || part == kBlockPartAnchor)
                cursor = QCursor(Qt::SizeAllCursor);
            else if (part == kBlockPartHandle)
                cursor = HandleCursor(HandleAt(x, y));
        }
    }
    if (wnd)
        wnd->setCursor(cursor);
    return TRUE;
}

// Every dragged box passes through here. A refused one is replaced by the last accepted box, so
// the feedback stops at the anchor and goes on when the mouse leads clear of it.
RECT CTextBlock::AcceptBox(const RECT& moved, const POINT& anchor)
{
    // The pointer cannot start inside the box: such a move is refused.
    if (m_bAnchor && moved.left < anchor.x && anchor.x < moved.right && moved.top < anchor.y &&
        anchor.y < moved.bottom)
        return m_rcLastBox;
    m_rcLastBox = moved;
    return moved;
}

RECT CTextBlock::MoveBox(const RECT& box, const POINT& anchor, int dx, int dy)
{
    RECT moved = box;
    OffsetRect(moved, dx, dy);
    return AcceptBox(moved, anchor);
}

// Moves just the edges that belong to the handle: a corner moves two, an edge handle one. A handle
// of -1 matches none, and the box keeps its size.
RECT CTextBlock::ResizeBox(const RECT& box, const POINT& anchor, int handle, int dx, int dy)
{
    RECT r = box;
    const bool left = handle == 0 || handle == 3 || handle == 7;
    const bool right = handle == 1 || handle == 2 || handle == 5;
    const bool top = handle == 0 || handle == 1 || handle == 4;
    const bool bottom = handle == 2 || handle == 3 || handle == 6;
    // The moving edge stops 5 pixels short of the opposite one, so the box cannot turn inside out.
    // With left 100 and right 200, a drag of 150 to the right ends at min(250, 195) = 195.
    if (left)
        r.left = std::min(r.left + dx, r.right - kMinBoxSide);
    if (right)
        r.right = std::max(r.right + dx, r.left + kMinBoxSide);
    if (top)
        r.top = std::min(r.top + dy, r.bottom - kMinBoxSide);
    if (bottom)
        r.bottom = std::max(r.bottom + dy, r.top + kMinBoxSide);
    return AcceptBox(r, anchor);
}

// Applies the whole way from the press to the stored geometry, not the step since the last move,
// so rounding cannot add up. It stores no geometry, but AcceptBox may move m_rcLastBox.
void CTextBlock::DraggedGeometry(int x, int y, RECT* box, POINT* anchor)
{
    GetGeometry(box, anchor);
    const int dx = x - m_ptDown.x;
    const int dy = y - m_ptDown.y;
    switch (m_nDragMode) {
    case kBlockPartBox: *box = MoveBox(*box, *anchor, dx, dy); break;
    case kBlockPartHandle: *box = ResizeBox(*box, *anchor, HandleAt(m_ptDown.x, m_ptDown.y), dx, dy); break;
    case kBlockPartAnchor:
        *anchor = Clamped(POINT{anchor->x + dx, anchor->y + dy});
        break;
    default: break;
    }
}

void CTextBlock::DrawFeedback(CDC* dc, const RECT& box, const POINT& anchor) const
{
    if (!dc)
        return;
    POINT outline[8];
    const int side = GetAnchorSide(box.left, box.top, box.right, box.bottom, anchor.x, anchor.y);
    BuildOutline(box.left, box.top, box.right, box.bottom, anchor.x, anchor.y, m_bAnchor ? side : 0, outline);
    dc->SaveDC();
    // With a white pen this mode inverts what lies beneath, so drawing the same outline a second
    // time removes it. OnMouseMove and OnLButtonUp depend on that.
    dc->SetROP2(R2_NOTMASKPEN);
    dc->SelectObject(CPen(PS_DOT, 1, kWhite));
    dc->Polyline(outline, 8);
    dc->RestoreDC(-1);
}

// Places a new block, passes the click to the base class outside the design view, or selects the
// block and notes the part grabbed. A single press can both select and start a drag.
void CTextBlock::OnLButtonDown(CDC* dc, UINT keys, int x, int y)
{
    if (m_dwFlags & GOF_PLACING) {
        m_dwFlags |= GOF_DRAGGING;
        Place(dc, x, y);
        return;
    }
    if (!InDesignMode()) {
        CGraphicObject::OnLButtonDown(dc, keys, x, y);
        return;
    }
    m_dwFlags |= GOF_DRAGGING;
    // Selected before the hit test below, so that a handle answers to the same press that selects
    // the block.
    if (!(m_dwFlags & GOF_SELECTED)) {
        m_dwFlags |= GOF_SELECTED;
        OnSetCursor(EngineWindow(), 0, 0, x, y);
        ChangedIn(m_rcBounds);
    }
    // Every press starts afresh: a press on the pointer must not replay the
    // drag before it.
    m_nDragMode = kBlockPartNone;
    // An x of -1 means that no feedback is on the screen, so there is nothing to erase.
    m_ptLastDrag = POINT{-1, -1};
    const int part = HitTestPart(x, y);
    if (part == kBlockPartBox || part == kBlockPartHandle || part == kBlockPartAnchor) {
        m_nDragMode = part;
        m_ptDown = POINT{x, y};
    }
}

// Removes the outline of the last move and draws the one for this point. Both come from
// DraggedGeometry, so the first must give exactly the shape drawn before; nothing in between may
// change the stored geometry.
void CTextBlock::OnMouseMove(CDC* dc, UINT, int x, int y)
{
    if ((m_dwFlags & GOF_PLACING) || !(m_dwFlags & GOF_DRAGGING) || !DragModeActs())
        return;
    RECT box;
    POINT anchor;
    if (m_ptLastDrag.x != -1) {
        DraggedGeometry(m_ptLastDrag.x, m_ptLastDrag.y, &box, &anchor);
        DrawFeedback(dc, box, anchor);
    }
    DraggedGeometry(x, y, &box, &anchor);
    DrawFeedback(dc, box, anchor);
    m_ptLastDrag = POINT{x, y};
}

// Outside the design view this is a click, passed on for the box and the anchor but not for the
// pointer. In the design view it erases the feedback, then stores the dragged geometry.
void CTextBlock::OnLButtonUp(CDC* dc, UINT keys, int x, int y)
{
    if (m_dwFlags & GOF_PLACING)
        return;
    if (!InDesignMode()) {
        const int part = HitTestPart(x, y);
        if (part == kBlockPartBox || part == kBlockPartAnchor)
            CGraphicObject::OnLButtonUp(dc, keys, x, y);
        return;
    }
    if (!(m_dwFlags & GOF_DRAGGING))
        return;
    m_dwFlags &= ~static_cast<DWORD>(GOF_DRAGGING);
    if (!DragModeActs())
        return;
    RECT box;
    POINT anchor;
    if (m_ptLastDrag.x != -1) {
        // The feedback is erased with the box it was drawn for, before the
        // last accepted box moves on.
        const RECT accepted = m_rcLastBox;
        DraggedGeometry(m_ptLastDrag.x, m_ptLastDrag.y, &box, &anchor);
        m_rcLastBox = accepted;
        DrawFeedback(dc, box, anchor);
        m_ptLastDrag = POINT{-1, -1};
    }
    // A click without movement stores nothing, so degrees are not rounded through pixels and the
    // block is not marked as the user's.
    if (x == m_ptDown.x && y == m_ptDown.y)
        return;
    // The old bounds are kept, so that the area the block leaves is redrawn together with the one
    // it moves to.
    const RECT before = m_rcBounds;
    DraggedGeometry(x, y, &box, &anchor);
    SetGeometry(box, anchor);
    // The side is worked out only when a drag ends, from the geometry in pixels; Draw uses the
    // stored value.
    m_nAnchorSide = GetAnchorSide(box.left, box.top, box.right, box.bottom, anchor.x, anchor.y);
    m_rcBounds = BoundsOf(box, anchor);
    m_dwFlags &= ~static_cast<DWORD>(GOF_TRANSIENT);
    m_dwFlags |= GOF_USER;
    RECT both;
    UnionRect(both, before, m_rcBounds);
    ChangedIn(both);
}

void CTextBlock::OnRButtonDown(CDC*, UINT, int, int) { SelectForMenu(); }

// Hands the sheet copies of the values, so that Cancel has nothing to undo. The pointer to the
// sheet is kept for ApplyProperties and cleared before the sheet goes away.
void CTextBlock::ShowProperties()
{
    std::unique_ptr<IObjectPropertySheet> sheet = MakeObjectPropertySheet(*this, "Text Block Properties");
    if (!sheet)
        return;
    sheet->AddTextBlockPages();
    GiveSizeControl(*sheet, *this);
    TextBlockValues block;
    block.border = m_crBorder;
    block.fill = m_crFill;
    block.text = m_crText;
    block.anchor = m_bAnchor;
    block.hasBorder = m_bBorder;
    block.centerVertically = m_bCenterVertically;
    block.transparent = m_bTransparent;
    block.displayText = m_strDisplayText;
    block.font = m_LogFont;
    block.alignment = m_nAlignment;
    sheet->SetTextBlock(block);
    GiveLinks(*sheet, *this);
    m_pPropertySheet = sheet.get();
    if (sheet->DoModal() != IDCANCEL)
        TakeProperties(*sheet);
    m_pPropertySheet = nullptr;
}

// Apply converts the box as OK does: a switch of Automatic read without it
// would take degrees for pixels.
void CTextBlock::ApplyProperties()
{
    if (m_pPropertySheet)
        TakeProperties(*m_pPropertySheet);
}

void CTextBlock::TakeProperties(IObjectPropertySheet& sheet)
{
    // A switch of Automatic keeps the block where it is on the window; the
    // geometry is converted only then, so an unchanged one keeps its degrees.
    const bool wasAutomatic = (m_dwFlags & GOF_AUTOSIZE) != 0;
    TakeSizeControl(sheet, *this);
    const bool automatic = (m_dwFlags & GOF_AUTOSIZE) != 0;
    if (automatic != wasAutomatic) {
        // TakeSizeControl has already changed the flag. It is turned back so that SetAutomatic
        // reads the geometry in the form in which it is still held, and then switches it itself.
        m_dwFlags ^= GOF_AUTOSIZE;
        SetAutomatic(automatic);
    }
    MarkEditedByUser(*this);
    TextBlockValues block;
    sheet.GetTextBlock(block);
    m_crBorder = block.border;
    m_crFill = block.fill;
    m_crText = block.text;
    m_bAnchor = block.anchor;
    m_bBorder = block.hasBorder;
    m_bCenterVertically = block.centerVertically;
    m_bTransparent = block.transparent;
    m_strDisplayText = block.displayText;
    // The height that comes with this font does not last: the next Draw sets the one that fits the
    // box.
    m_LogFont = block.font;
    m_nAlignment = block.alignment;
    TakeLinks(sheet, *this);
    RedrawEditedObject(*this);
}
