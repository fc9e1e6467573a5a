/*
 * Holds drawing helpers over device contexts, together with unit conversion and polygon geometry.
 * The conversions share one process-wide resolution, which stays at its default until it is read
 * from a DC, so that call belongs before any conversion that must match a device. The blitting
 * helpers select bitmaps into short-lived memory DCs and take them out again, leaving ownership
 * with the caller. The polygon functions work on plain point arrays and touch no shared state.
 */
#include "mapengine/draw/GOUtility.h"

#include <cmath>

#include "platform/base/winmath.h"
#include "platform/ui/escape.h"
#include "platform/ui/gdi/dc.h"
#include "platform/ui/gdi/linedda.h"

// Each row alternates drawn and skipped run lengths, counted in line widths and ended by a zero;
// nine chars hold the longest row of eight runs and its zero. A first byte of 255 means solid and
// 254 means draw nothing.
const char kDashPatterns[kLineStyleCount][9] = {
    {char(255)}, {char(254)}, {1, 1}, {2, 1}, {1, 2}, {4, 2}, {4, 2, 1, 2}, {3, 1, 1, 1}, {5, 3, 3, 3},
    {4, 3, 2, 3, 7, 3, 2, 3},
};

namespace {

int g_nPixelsPerInchX = 96;
int g_nPixelsPerInchY = 96;

}  // namespace

const char* DashPatternForStyle(int style)
{
    if (style < 0 || style >= kLineStyleCount)
        return kDashPatterns[0];
    return kDashPatterns[style];
}

void CGOUtility::SetDeviceResolution(CDC* dc)
{
    if (!dc)
        return;
    g_nPixelsPerInchX = dc->GetDeviceCaps(LOGPIXELSX);
    g_nPixelsPerInchY = dc->GetDeviceCaps(LOGPIXELSY);
}

// MulDiv rounds to the nearest whole number, so a round trip can lose a little: at 96 per inch 20
// twips become 1 pixel, which converts back to 15 twips.
int CGOUtility::TwipsToPixelsX(int twips) { return MulDiv(twips, g_nPixelsPerInchX, 1440); }
int CGOUtility::TwipsToPixelsY(int twips) { return MulDiv(twips, g_nPixelsPerInchY, 1440); }
int CGOUtility::PixelsToTwipsX(int pixels) { return MulDiv(pixels, 1440, g_nPixelsPerInchX); }
int CGOUtility::PixelsToTwipsY(int pixels) { return MulDiv(pixels, 1440, g_nPixelsPerInchY); }

double CGOUtility::NudgeAwayFromZero(double x)
{
    // Adds half a millionth in the direction of the sign, so that a later truncation does not lose
    // a whole unit to rounding noise: 2.9999999 becomes 3.0000004. Zero counts as positive and
    // moves up too.
    const double v = x * 1e6;
    return (v >= 0 ? v + 0.5 : v - 0.5) * 1e-6;
}

BOOL CGOUtility::IsEscapePressed() { return plat::IsEscapePressed(); }

RECT CGOUtility::DrawableBox(const CDC& dc)
{
    const QImage& target = dc.Image();
    RECT box{0, 0, target.width(), target.height()};
    RECT visible;
    dc.GetClipBox(&visible);
    // The clip box may reach past the image, so only the overlap is returned; without one the
    // result is all zeros.
    if (!IntersectRect(box, box, visible))
        return RECT{0, 0, 0, 0};
    return box;
}

BOOL CGOUtility::DrawTransparent(CDC* dst, int x, int y, int w, int h, CDC* src, int xs, int ys, COLORREF key)
{
    dst->TransparentBlit(x, y, w, h, src, xs, ys, key);
    return TRUE;
}

BOOL CGOUtility::DrawMasked(CDC* dst, int x, int y, int cx, int cy, CDC* src, int xs, int ys, CBitmap* mask,
                            int xm, int ym)
{
    CDC maskDC;
    maskDC.CreateCompatibleDC(dst);
    maskDC.SelectObject(mask);
    dst->MaskedBlit(x, y, cx, cy, src, xs, ys, &maskDC, xm, ym);
    // The mask is the caller's and outlives maskDC, so it is deselected before the DC goes.
    maskDC.SelectObject(static_cast<CBitmap*>(nullptr));
    return TRUE;
}

void CGOUtility::DrawSymbolCell(CDC* dc, CBitmap* symbols, int index, const POINT* centre)
{
    if (!dc || !centre || !symbols || index < 0 || index >= kSymbolCellCount)
        return;
    CBitmap& strip = *symbols;
    // The strip must reach the right edge of the wanted cell: index 22 needs 23 * 11 = 253 pixels.
    if (strip.IsNull() || strip.GetSize().cx < (index + 1) * kSymbolCellSize)
        return;
    CDC mem;
    mem.CreateCompatibleDC(dc);
    mem.SelectObject(&strip);
    // Taking 5 from the centre puts the middle pixel of the 11-pixel cell on it; magenta is the
    // transparent key.
    dc->TransparentBlit(centre->x - 5, centre->y - 5, kSymbolCellSize, kSymbolCellSize, &mem,
                        index * kSymbolCellSize, 0, RGB(255, 0, 255));
    mem.SelectObject(static_cast<CBitmap*>(nullptr));
}

void CGOUtility::DrawStyledLine(CDC* dc, int x1, int y1, int x2, int y2, int width, int* phase,
                                const char* pattern, COLORREF colour)
{
    if (!dc || !pattern)
        return;
    const unsigned char first = static_cast<unsigned char>(pattern[0]);
    if (first == 254)
        return;
    if (width < 1)
        width = 1;
    // An empty pattern is drawn solid, which also keeps sum from being zero in the modulo below.
    // This path and the blank one leave phase as it was.
    if (first == 255 || first == 0) {
        const CPen old = dc->SelectObject(CPen(PS_SOLID, width, colour));
        dc->MoveTo(x1, y1);
        dc->LineTo(x2, y2);
        dc->SelectObject(old);
        return;
    }
    int runs[8];
    int count = 0;
    int sum = 0;
    while (count < 8 && pattern[count] > 0) {
        runs[count] = pattern[count];
        sum += runs[count];
        ++count;
    }
    CPen oldPen;
    CBrush oldBrush;
    if (width >= 2) {
        oldPen = dc->SelectObject(CPen(PS_SOLID, 1, colour));
        oldBrush = dc->SelectObject(CBrush(colour));
    }
    // Counts the pixels stepped along the line, skipped ones included. Starting from phase lets
    // the next segment of a polyline continue the dashes instead of starting them again at each
    // corner.
    int64_t c = phase ? *phase : 0;
    const int64_t period = static_cast<int64_t>(sum) * width;
    plat::LineDDA(x1, y1, x2, y2, [&](int x, int y) {
        // Position in the pattern, in line widths; the loop then finds its run, and even runs are
        // drawn. With runs 4, 2 and width 2, c = 9 gives p = 4, the start of the gap.
        const int64_t p = (c / width) % sum;
        int start = 0;
        int i = 0;
        while (i < count && p >= start + runs[i])
            start += runs[i++];
        bool draw = (i % 2) == 0;
        // The first unit of a run leaves out its first width - 1 pixels, so
        // round dots do not merge across a gap.
        if (draw && p == start && width > 1) {
            // Pixels since the run began. At width 2 the run's pixel 0 is left out, so a dash of 4
            // units puts dots at pixels 1 to 7.
            const int64_t into = c % period - static_cast<int64_t>(start) * width;
            draw = !(into >= 0 && into < width - 1);
        }
        if (draw) {
            if (width == 1)
                dc->SetPixel(x, y, colour);
            else
                dc->Ellipse(x - width / 2, y - width / 2, x + width - width / 2, y + width - width / 2);
        }
        ++c;
    });
    if (phase)
        *phase = static_cast<int>(c);
    if (width >= 2) {
        dc->SelectObject(oldPen);
        dc->SelectObject(oldBrush);
    }
}

// Moves each vertex by d along the normal of the edge that leaves it, not along a mean of both
// edges. With y pointing down and points running clockwise, a positive d moves outward: the top
// left corner of a square goes straight up, the top right one to the right. A zero-length edge
// reuses the last normal, and if all points coincide they are copied unmoved.
std::vector<POINT> CGOUtility::InflatePolygon(const POINT* points, int n, int d)
{
    std::vector<POINT> out;
    if (!points || n <= 0)
        return out;
    out.resize(static_cast<size_t>(n));
    double nx = 0.0, ny = 0.0;  // the last usable normal
    bool haveNormal = false;
    // Start from the last edge with a length, so that a leading zero-length
    // edge has a normal too.
    for (int k = n - 1; k >= 0 && !haveNormal; --k) {
        const POINT& a = points[k];
        const POINT& b = points[(k + 1) % n];
        const double dx = b.x - a.x, dy = b.y - a.y;
        const double len = std::sqrt(dx * dx + dy * dy);
        if (len > 0) {
            nx = dy / len;
            ny = -dx / len;
            haveNormal = true;
        }
    }
    for (int i = 0; i < n; ++i) {
        const POINT& a = points[i];
        const POINT& b = points[(i + 1) % n];
        const double dx = b.x - a.x, dy = b.y - a.y;
        const double len = std::sqrt(dx * dx + dy * dy);
        if (len > 0) {
            nx = dy / len;
            ny = -dx / len;
        }
        if (haveNormal)
            out[i] = POINT{TruncToInt(a.x + d * nx), TruncToInt(a.y + d * ny)};
        else
            out[i] = a;
    }
    return out;
}

bool CGOUtility::PointInPolygon(const POINT* points, int n, int x, int y, bool winding)
{
    if (!points || n < 3)
        return false;
    // The pixel's centre is tested. Vertices have whole coordinates, so none lies on the centre's
    // row, and horizontal edges never cross it.
    const double px = x + 0.5;
    const double py = y + 0.5;
    int turns = 0;
    int crossings = 0;
    for (int i = 0; i < n; ++i) {
        const POINT& a = points[i];
        const POINT& b = points[(i + 1) % n];
        const bool downward = a.y <= py && py < b.y;
        const bool upward = b.y <= py && py < a.y;
        if (!downward && !upward)
            continue;
        // Where the edge crosses the centre's row, reckoned from its top end
        // as the polygon fill does, so that ties fall the same way.
        const POINT& top = downward ? a : b;
        const POINT& bottom = downward ? b : a;
        const double slope = (static_cast<double>(bottom.x) - top.x) / (static_cast<double>(bottom.y) - top.y);
        const double cx = top.x + (py - top.y) * slope;
        // Only crossings strictly to the right count, so a centre exactly on a left edge is inside
        // and one on a right edge is outside.
        if (cx > px) {
            ++crossings;
            turns += downward ? 1 : -1;
        }
    }
    // In an area circled twice in the same direction, turns is 2 or -2 and crossings is even:
    // inside by winding, outside by parity.
    return winding ? turns != 0 : (crossings % 2) != 0;
}
