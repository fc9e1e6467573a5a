/*
 * Draws the graticule and, while the engine shows its border, the frame around the map with its
 * coloured boxes and labels. Draw picks DrawOutline or DrawFrame; DrawFrame computes the
 * rectangles and then calls DrawGraticule, which takes bands, labels, grid lines and index cells
 * from one spacing. Each line is collected as longitude and latitude pairs in buffers that all
 * lines share, and DrawPolyline turns them into strokes, so a line must go out before the next one
 * starts. A false from a line method ends the pass. LayOutBorder must run after a change of style,
 * because it sets the sizes that drawing reads.
 */
#include "mapengine/layers/MapScaleLayer.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "mapengine/MapMessages.h"
#include "mapengine/draw/GOUtility.h"
#include "mapengine/MapView.h"
#include "mapengine/objects/MapDocument.h"
#include "platform/base/cnum.h"
#include "platform/base/winmath.h"
#include "platform/ui/gdi/dc.h"
#include "platform/ui/gdi/syscolors.h"
#include "platform/ui/gdi/sysmetrics.h"

IMPLEMENT_SERIAL(CMapScaleLayer, CMapLayer, 1)

namespace {

constexpr const char* kDegree = "\xC2\xB0";
// Neighbouring points of a line at least this far apart in x or y are not joined. This keeps a
// line that a projection wraps to the other edge from being drawn straight across the map.
constexpr int kJumpPixels = 20;

// A label position far off any surface is kept where the sums placing and
// spacing its text cannot overflow; it stays off the surface.
int LabelPosition(int pixel)
{
    // 1 << 28 is an eighth of the int range, so the sums and differences of two positions and a
    // text width stay well inside it.
    constexpr int kFar = 1 << 28;
    return std::clamp(pixel, -kFar, kFar);
}
constexpr COLORREF kIndexCellColour = 0xFF0000;  // blue
// A whole line longer than this many points is drawn over the visible part
// only: fine spacings are reached only when zoomed far in.
constexpr double kMaxLinePoints = 20000.0;
// Lines per loop beyond which only the visible ones are drawn.
constexpr double kMaxLines = 2000.0;
// Points of a line closer than this many pixels add nothing but time.
constexpr double kMinPointPixels = 4.0;
// Has to stay below kJumpPixels: points spaced that far apart would each look like a jump to
// DrawPolyline, and the line would vanish.
constexpr double kMinStraightPointPixels = 16.0;
constexpr const char* kLowMemoryText = "Windows is low on memory.";

// c goes on from b the way b went on from a, along one row or column.
bool ContinuesStraight(const POINT& a, const POINT& b, const POINT& c)
{
    // Neighbouring points must differ for the direction test to mean anything; DrawPolyline drops
    // repeated pixels before it asks. A run that turns back gives false, so its turning point is
    // kept.
    if (a.x == b.x && b.x == c.x)
        return (b.y > a.y) == (c.y > b.y);
    if (a.y == b.y && b.y == c.y)
        return (b.x > a.x) == (c.x > b.x);
    // Slanted runs are never merged, since leaving out a rounded point in the middle could change
    // which pixels the line covers.
    return false;
}

RECT Inflated(RECT r, int d)
{
    // A negative d shrinks the rectangle. The argument is a copy, so the caller's rectangle stays
    // as it was.
    InflateRect(r, d, d);
    return r;
}

}  // namespace

// Splits a position into degrees, minutes and seconds and leaves out the parts that are zero.
// wholeDegree may be null; it receives true when neither minutes nor seconds are left, which the
// label methods use to decide on a tick mark.
std::string FormatGraticuleLabel(double value, bool isLongitude, bool withHemisphere, bool* wholeDegree)
{
    value = CGOUtility::NudgeAwayFromZero(value);
    // The letter is chosen while the value still has its sign, which the next step removes. Zero
    // counts as E or N.
    char letter = isLongitude ? (value >= 0 ? 'E' : 'W') : (value >= 0 ? 'N' : 'S');
    if (value < 0)
        value = -value;
    // Degrees and minutes are cut off and only the seconds are rounded: 10.2575 leaves 15.45
    // minutes, so it becomes 10 degrees, 15 minutes and 27 seconds.
    const int d = TruncToInt(value);
    const double minutes = (value - d) * 60.0;
    const int m = TruncToInt(minutes);
    int s = TruncToInt(std::floor((minutes - m) * 60.0 + 0.5));
    if (s == 60)
        s = 0;
    std::string text;
    bool whole = false;
    if (d == 0 && m == 0 && s == 0) {
        text = std::string("0") + kDegree;
        whole = true;
    } else if (s != 0) {
        text = plat::FormatC("%d%s%d\"%d'", d, kDegree, m, s);
    } else if (m != 0) {
        text = plat::FormatC("%d%s%d\"", d, kDegree, m);
    } else {
        text = plat::FormatC("%d%s", d, kDegree);
        whole = true;
    }
    if (withHemisphere)
        text += letter;
    if (wholeDegree)
        *wholeDegree = whole;
    return text;
}

// A zone starts 7.5 degrees west of its central meridian, so adding 7.5 gives a multiple of 15. A
// west edge of -82.5 gives -75 / 15 = -5, hence "GMT -5", or "-5" in the short form. Only positive
// zones need a sign added, because the number format already writes the minus.
std::string FormatZoneLabel(double westEdge, bool longFits)
{
    const int z = TruncToInt((westEdge + 7.5) / 15.0);
    if (!longFits)
        return z > 0 ? plat::FormatC("+%d", z) : plat::FormatC("%d", z);
    if (z == 0)
        return "GMT";
    return z > 0 ? plat::FormatC("GMT +%d", z) : plat::FormatC("GMT %d", z);
}

// The rows are sorted by width and the first one that is wide enough wins, so a new row must keep
// that order. A view 50 degrees wide passes the 30 row and takes 5 degrees from the 90 row;
// anything wider than 180 gets 15.
double AutomaticSpacing(double w)
{
    struct Step {
        double width;
        double spacing;
    };
    static const Step steps[] = {
        {1.0 / 128, 1.0 / 3600}, {1.0 / 64, 2.0 / 3600}, {1.0 / 32, 4.0 / 3600}, {1.0 / 16, 8.0 / 3600},
        {1.0 / 8, 30.0 / 3600},  {1.0 / 4, 1.0 / 60},    {1.0 / 2, 2.0 / 60},    {2.0, 4.0 / 60},
        {7.0, 15.0 / 60},        {15.0, 30.0 / 60},      {30.0, 1.0},            {90.0, 5.0},
        {180.0, 10.0},
    };
    for (const Step& s : steps)
        if (w <= s.width)
            return s.spacing;
    return 15.0;
}

// Doubles the spacing until more labels fit side by side than the view has steps. With 600 pixels
// and labels of 60, n is 10; a 90 degree view at 5 degrees has 18 steps, at 10 degrees it has 9,
// so 10 is returned.
double FitSpacing(double spacing, int outerWidth, int labelWidth, double engineWidth)
{
    // Without a measured label there is nothing to fit, and a spacing of zero or less would never
    // grow by doubling.
    if (labelWidth <= 0 || !(spacing > 0))
        return spacing;
    const int n = outerWidth / labelWidth;
    // A window narrower than one label never fits: doubling stops at 180.
    while (!(n > std::fabs(engineWidth) / spacing) && spacing < 180.0)
        spacing = std::min(spacing * 2.0, 180.0);
    return spacing;
}

// Multiplies by a whole number, so the coarser lines still fall on multiples of the spacing asked
// for. A spacing that is not positive or not finite comes back unchanged; DrawGraticule and
// DrawIndexCells test for that themselves.
double CapGraticuleSpacing(double spacing, double lonSpan, double latSpan)
{
    if (!(spacing > 0) || !std::isfinite(spacing))
        return spacing;
    // The longer axis decides. Spans are limited to the size of the world, so an oversized extent
    // does not coarsen the spacing further.
    const double span = std::max(std::min(std::fabs(lonSpan), 360.0), std::min(std::fabs(latSpan), 180.0));
    const double lines = span / spacing;
    if (!(lines > kMaxGraticuleLinesPerAxis))
        return spacing;
    // The rounding guard keeps an exact fit (4000 lines -> twice the spacing)
    // from taking one step more.
    return spacing * std::ceil(lines / kMaxGraticuleLinesPerAxis - 1e-9);
}

// A function called with the number of points before each line reserves its memory; empty by
// default. If it throws std::bad_alloc, DrawLine handles that just like a failed reserve.
std::function<void(size_t)>& CMapScaleLayer::LineAllocationHook()
{
    static std::function<void(size_t)> hook;
    return hook;
}

// Limits a usable spacing to between one second and 90 degrees. On false the value is left
// untouched, so the caller has to choose its own fallback: Serialize turns on automatic spacing,
// and the properties sheet keeps the spacing the layer had.
bool SanitizeSpacing(double* spacing)
{
    if (!std::isfinite(*spacing) || *spacing <= 0)
        return false;
    *spacing = std::clamp(*spacing, 1.0 / 3600.0, 90.0);
    return true;
}

CMapScaleLayer::CMapScaleLayer()
    : m_crBackground(GetSysColor(COLOR_BTNFACE)),
      m_crCorner(GetSysColor(COLOR_3DDKSHADOW)),
      m_crTimeBox(GetSysColor(COLOR_ACTIVECAPTION)),
      m_crDarkBox(GetSysColor(COLOR_BTNSHADOW)),
      m_crLightBox(GetSysColor(COLOR_BTNHIGHLIGHT))
{
    m_nKind = MAPLAYER_SCALE;
    m_strKindName = "Scale";
    m_strName = "Grid/Scale";
    m_bVisible = TRUE;
    m_dScaleX = 1.0;
    m_dScaleY = 1.0;
    // Spacing follows the view until a stored value or the properties sheet says otherwise.
    m_dwFlags = MSF_AUTOSPACING;
}

// Loading has to read the fields in exactly the order in which storing writes them, with the
// integers as 32 bits on both sides. A new field therefore needs a place in both branches.
void CMapScaleLayer::Serialize(CArchive& ar)
{
    CMapLayer::Serialize(ar);
    if (ar.IsStoring()) {
        ar << static_cast<int32_t>(m_nStyle) << m_dSpacing;
        ar << m_crGrid << m_crBackground << m_crDarkBox << m_crLightBox << m_crTimeBox << m_crCorner;
        ar << static_cast<int32_t>(m_nFrameInset) << static_cast<int32_t>(m_nBandOuter)
           << static_cast<int32_t>(m_nBandInner);
    } else {
        // Numbers that steer the layout are read into locals first, so no unchecked value reaches
        // a member. The colours need no check and go straight in.
        int32_t style = 0, inset = 0, outer = 0, inner = 0;
        double spacing = 0;
        ar >> style >> spacing;
        ar >> m_crGrid >> m_crBackground >> m_crDarkBox >> m_crLightBox >> m_crTimeBox >> m_crCorner;
        ar >> inset >> outer >> inner;
        // An unknown style becomes raised, because LayOutBorder and the drawing methods choose
        // their branches by it.
        m_nStyle = (style >= MSS_RAISED && style <= MSS_SIMPLE) ? style : MSS_RAISED;
        // A stored spacing that would stall the line loops falls back to
        // automatic spacing.
        if (SanitizeSpacing(&spacing))
            m_dSpacing = spacing;
        else
            m_dwFlags |= MSF_AUTOSPACING;
        // A negative inset or band would turn shrinking into growing. LayOutBorder later replaces
        // the inner band for each style and the outer band for all but the simple one, while the
        // inset keeps its loaded value.
        m_nFrameInset = std::clamp<int32_t>(inset, 0, 1000);
        m_nBandOuter = std::clamp<int32_t>(outer, 0, 1000);
        m_nBandInner = std::clamp<int32_t>(inner, 0, 1000);
    }
}

// Takes the engine's home extent as the layer's own and prepares what drawing needs. Without an
// engine the extents stay as they are, LayOutBorder does nothing, and the call still succeeds.
BOOL CMapScaleLayer::Attach(const std::string& name)
{
    m_strName = name;
    m_dScaleX = 1.0;
    m_dScaleY = 1.0;
    if (m_pMapEngine) {
        m_Extent = m_pMapEngine->m_HomeExtent;
        m_HomeExtent = m_pMapEngine->m_HomeExtent;
        m_pMapEngine->GeoRectToClient(m_HomeExtent, &m_rcView);
        m_rcView2 = m_rcView;
    }
    CreateFonts();
    LayOutBorder();
    return TRUE;
}

// Makes one face in three directions: upright for the top and bottom labels, reading upward for
// the left side and downward for the right.
void CMapScaleLayer::CreateFonts()
{
    auto make = [](CFont& font, int escapement) {
        LOGFONTA lf;
        // A negative height asks GDI for the character height without internal leading. 85 * 96 /
        // 720 is 11.33, which MulDiv rounds to 11 pixels.
        lf.lfHeight = -MulDiv(85, 96, 720);
        lf.lfWeight = 400;
        // Both angles are in tenths of a degree, counter-clockwise, so 900 makes the text read
        // upward.
        lf.lfEscapement = escapement;
        lf.lfOrientation = escapement;
        std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", "Arial");
        font.CreateFontIndirect(lf);
    };
    make(m_HorzFont, 0);
    make(m_UpFont, 900);
    make(m_DownFont, -900);
}

// Derives border width and band sizes from the style and the system's caption height: for a
// caption of 23 pixels the border is 19 simple, 27 flat or 29 raised. It must run again after each
// change of style, before anything is drawn or the view is updated.
void CMapScaleLayer::LayOutBorder()
{
    if (!m_pMapEngine)
        return;
    int border = 0;
    switch (m_nStyle) {
    case MSS_SIMPLE:
        border = GetSystemMetrics(SM_CYCAPTION) - 4;
        m_nBandInner = 0;
        // The simple frame has no coloured boxes, so time zones are switched off for good; going
        // back to another style does not restore them.
        m_dwFlags &= ~static_cast<DWORD>(MSF_TIMEZONES);
        break;
    case MSS_FLAT:
        border = GetSystemMetrics(SM_CYCAPTION) + 4;
        m_nBandOuter = 7;
        m_nBandInner = 1;
        break;
    default:
        border = GetSystemMetrics(SM_CYCAPTION) + 6;
        m_nBandOuter = 8;
        m_nBandInner = 2;
        break;
    }
    m_pMapEngine->m_nBorderWidth = border;
    // The map is inset only while the engine shows its border.
    if (m_pMapEngine->m_dwFlags & MEF_BORDER) {
        // The inset starts from the client rectangle and not from the previous m_rcDraw, so
        // repeated calls do not shrink the map step by step.
        RECT rc = m_pMapEngine->m_rcClient;
        InflateRect(rc, -border, -border);
        m_pMapEngine->m_rcDraw = rc;
    }
}

bool CMapScaleLayer::ShowsScales() const { return m_pMapEngine && (m_pMapEngine->m_dwFlags & MEF_BORDER); }

// BandFrame, DrawFrame and DrawGraticule read both rectangles, so this has to come first in each
// frame drawing. m_rcMap lies slightly inside the drawing area, which lets the frame's inner edge
// paint over the map's rim.
void CMapScaleLayer::ComputeRectangles()
{
    m_rcMap = Inflated(m_pMapEngine->m_rcDraw, m_nStyle == MSS_FLAT ? -1 : -2);
    m_rcOuter = Inflated(m_pMapEngine->m_rcDraw, m_pMapEngine->m_nBorderWidth);
}

RECT CMapScaleLayer::BandFrame() const { return Inflated(m_rcOuter, -m_nFrameInset); }

// The outline mode replaces frame and graticule with a border that follows a polygon. Failed
// allocations that DrawLine or DrawOutline did not already handle end up here.
void CMapScaleLayer::Draw(CDC* pDC, const DirtyRectList*, uint32_t*)
{
    if (!pDC || !m_pMapEngine)
        return;
    // Running out of memory ends this drawing; it never leaves the paint.
    try {
        if (m_dwFlags & MSF_OUTLINE)
            DrawOutline(pDC);
        else
            DrawFrame(pDC);
    } catch (const std::bad_alloc&) {
        mapmsg::Show(kLowMemoryText, mapmsg::kIconError);
    }
}

void CMapScaleLayer::DrawFrame(CDC* dc)
{
    ComputeRectangles();
    if (ShowsScales()) {
        // The clip leaves only the ring between outer edge and map, so the filled rectangles below
        // cannot wipe out the map drawn by the layers beneath.
        const int saved = dc->SaveDC();
        dc->IntersectClipRect(m_rcOuter);
        dc->ExcludeClipRect(m_rcMap);
        const CBrush oldBrush = dc->SelectObject(CBrush(m_crBackground));
        if (m_nStyle == MSS_RAISED) {
            dc->FillRect(m_rcOuter, CBrush(m_crBackground));
            RECT r = m_rcOuter;
            dc->DrawEdge(&r, EDGE_RAISED, BF_RECT);
            // m_rcMap was shrunk by 2 for this style, so growing it by 2 gives m_rcDraw again: the
            // sunken edge sits exactly on the border of the map, and the next one surrounds it.
            r = Inflated(m_rcMap, 2);
            dc->DrawEdge(&r, EDGE_SUNKEN, BF_RECT);
            r = Inflated(m_rcMap, 4);
            dc->DrawEdge(&r, EDGE_RAISED, BF_RECT);
            r = Inflated(m_rcOuter, -m_nFrameInset);
            dc->DrawEdge(&r, EDGE_SUNKEN, BF_RECT);
        } else if (m_nStyle == MSS_FLAT) {
            const CPen old = dc->SelectObject(CPen(PS_SOLID, 3, RGB(0, 0, 0)));
            dc->Rectangle(m_rcOuter);
            // Only the outermost rectangle gets the thick pen; the two inner ones need the
            // previous pen back first.
            dc->SelectObject(old);
            dc->Rectangle(Inflated(m_rcOuter, -m_nFrameInset));
            dc->Rectangle(Inflated(m_rcMap, 1));
        } else {
            dc->Rectangle(m_rcOuter);
            dc->Rectangle(Inflated(m_rcMap, 1));
        }
        dc->SelectObject(oldBrush);
        dc->RestoreDC(saved);
    }
    // The graticule comes after the clip is restored, since its lines belong inside the map area
    // that the frame had excluded.
    DrawGraticule(dc);
}

// Gives the spacing in degrees that every part of one drawing uses, so boxes, labels and lines
// agree. A chosen spacing is only capped, while an automatic one is also widened until its labels
// fit.
double CMapScaleLayer::CurrentSpacing(CDC* dc) const
{
    CGeoRect visible = m_pMapEngine->m_Extent;
    visible.Normalize();
    const double lonSpan = visible.x2 - visible.x1, latSpan = visible.y2 - visible.y1;
    // A stored spacing finer than one pass can draw (one second over the
    // world) is drawn at its finest multiple that fits; the stored value
    // stays.
    if (!(m_dwFlags & MSF_AUTOSPACING))
        return CapGraticuleSpacing(m_dSpacing, lonSpan, latSpan);
    double spacing = AutomaticSpacing(std::fabs(lonSpan));
    int labelWidth = 0;
    // Measures a label of about the greatest width. Without a device context the width stays 0,
    // and FitSpacing then returns the spacing unchanged.
    if (dc) {
        const CFont old = dc->SelectObject(m_HorzFont);
        labelWidth = dc->GetTextExtent(std::string("180") + kDegree + "00\"W").cx;
        dc->SelectObject(old);
    }
    const RECT outer = Inflated(m_pMapEngine->m_rcDraw, m_pMapEngine->m_nBorderWidth);
    spacing = FitSpacing(spacing, RectWidth(outer), labelWidth,
                         m_pMapEngine->m_Extent.x2 - m_pMapEngine->m_Extent.x1);
    return CapGraticuleSpacing(spacing, lonSpan, latSpan);
}

// Picks the latitude at which longitudes are converted for the scales. Many projections draw a
// pole as a single point, where all boxes would collapse, so the visible latitude nearest the
// equator is used instead: 0 for a view from -30 to 90, and 40 for one from 40 to 90.
double CMapScaleLayer::ScaleLatitude(double edge) const
{
    if (!(m_pMapEngine->m_dwFlags & MEF_PROJECTED) || std::fabs(edge) < 90.0)
        return edge;
    CGeoRect visible = m_pMapEngine->m_Extent;
    visible.Normalize();
    return std::clamp(0.0, std::min(visible.y1, visible.y2), std::max(visible.y1, visible.y2));
}

// Fills one box between two longitudes and flips *toggle for the next one. A box that is skipped
// leaves the toggle alone, so the colours still alternate between the boxes that are actually
// drawn.
void CMapScaleLayer::FillLongitudeBox(CDC* dc, double x1, double x2, double lat, int y1, int y2, bool bottom,
                                      bool* toggle) const
{
    if (TruncToInt(x1) == 180)
        return;
    POINT a, b;
    m_pMapEngine->GeoToClient(x1, lat, &a);
    m_pMapEngine->GeoToClient(x2, lat, &b);
    // A projection wraps a longitude past 180 to the other edge: a box
    // reaching past one is drawn up to it.
    if (b.x <= a.x && (x1 < -180.0 || x2 > 180.0)) {
        m_pMapEngine->GeoToClient(std::max(x1, -180.0), lat, &a);
        m_pMapEngine->GeoToClient(std::min(x2, 180.0), lat, &b);
    }
    // Still empty or reversed after the limit to 180: the box has no width on screen or lies
    // across a wrap, and filling it would cover other boxes.
    if (b.x <= a.x)
        return;
    COLORREF colour;
    if (*toggle)
        colour = m_crDarkBox;
    else
        colour = (bottom && (m_dwFlags & MSF_TIMEZONES)) ? m_crTimeBox : m_crLightBox;
    *toggle = !*toggle;
    dc->FillSolidRect(RECT{a.x, std::min(y1, y2), b.x, std::max(y1, y2)}, colour);
}

// Unlike the longitude boxes, each call flips the toggle. The pixels are sorted because latitude
// grows upward while client y grows downward.
void CMapScaleLayer::FillLatitudeBox(CDC* dc, double lat1, double lat2, double lon, int x1, int x2,
                                     bool* toggle) const
{
    POINT a, b;
    m_pMapEngine->GeoToClient(lon, lat2, &a);
    m_pMapEngine->GeoToClient(lon, lat1, &b);
    const COLORREF colour = *toggle ? m_crDarkBox : m_crLightBox;
    *toggle = !*toggle;
    dc->FillSolidRect(RECT{std::min(x1, x2), std::min(a.y, b.y), std::max(x1, x2), std::max(a.y, b.y)}, colour);
}

// Remembers only the last label accepted, so labels must arrive in order along one side. After a
// label from 10 to 40 the kept range is 8 to 42: one starting at 42 is refused, one starting at 43
// is accepted.
bool CMapScaleLayer::LabelRun::Admit(int from, int to)
{
    // Labels closer than this many pixels would read as one.
    constexpr int kGap = 2;
    if (m_bAny && from <= m_nHi && to >= m_nLo)
        return false;
    m_bAny = true;
    m_nLo = from - kGap;
    m_nHi = to + kGap;
    m_nHalf = (to - from) / 2;
    return true;
}

// b and c are the upper and lower edge of the band: top labels stand above b, bottom labels below
// c. A null run turns thinning off, as the time zone labels need.
void CMapScaleLayer::DrawLongitudeLabel(CDC* dc, double x, double lat, int b, int c, bool top,
                                        LabelRun* run) const
{
    POINT p;
    m_pMapEngine->GeoToClient(x, lat, &p);
    const int X = LabelPosition(p.x);
    // Tested before any text is formatted or measured, which saves most of the work when the
    // spacing is fine.
    if (run && run->Covers(X))
        return;
    const bool zone = !top && (m_dwFlags & MSF_TIMEZONES);
    bool whole = false;
    std::string text;
    int zoneRight = X;
    const CFont oldFont = dc->SelectObject(m_HorzFont);
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    if (zone) {
        POINT r;
        m_pMapEngine->GeoToClient(x + 15.0, lat, &r);
        // The eastmost zone ends at the east edge, where a projection
        // would wrap its end past 180 to the west one.
        if (r.x <= p.x && x + 15.0 > 180.0)
            m_pMapEngine->GeoToClient(180.0, lat, &r);
        zoneRight = LabelPosition(r.x);
        text = FormatZoneLabel(x, true);
        // The long form is used only where it is narrower than its zone; otherwise just the number
        // is written.
        if (dc->GetTextExtent(text).cx >= zoneRight - X)
            text = FormatZoneLabel(x, false);
    } else {
        text = FormatGraticuleLabel(x, true, (m_dwFlags & MSF_HEMISPHERE) != 0, &whole);
    }
    const SIZE ext = dc->GetTextExtent(text);
    const int cx = ext.cx, cy = ext.cy;
    // Text and fonts are already set up here, so a refused label has to put the font and
    // background mode back before returning.
    if (run && !run->Admit(X - cx / 2, X - cx / 2 + cx)) {
        dc->SetBkMode(oldMode);
        dc->SelectObject(oldFont);
        return;
    }
    // Whole degrees get a tick through the band and sit 2 pixels further out to make room for it.
    // The simple frame has no band to cross.
    if (whole && m_nStyle != MSS_SIMPLE) {
        if (top) {
            dc->TextOut(X - cx / 2, b - cy - 2, text);
            dc->MoveTo(X, b - 3);
            dc->LineTo(X, c);
        } else {
            dc->TextOut(X - cx / 2, c + 2, text);
            dc->MoveTo(X, b);
            dc->LineTo(X, c + 3);
        }
    } else if (top) {
        dc->TextOut(X - cx / 2, b - cy, text);
    } else if (zone) {
        // Centred in the zone rather than on its edge: with X at 100, the zone's end at 160 and a
        // text 40 wide, it starts at 110. The tick still marks the edge.
        dc->TextOut(X + (zoneRight - X) / 2 - cx / 2, c + 2, text);
        dc->MoveTo(X, b);
        dc->LineTo(X, c + 3);
    } else {
        dc->TextOut(X - cx / 2, c, text);
    }
    dc->SetBkMode(oldMode);
    dc->SelectObject(oldFont);
}

// b and c are the left and right edge of the band: left labels stand outside b, right labels
// outside c.
void CMapScaleLayer::DrawLatitudeLabel(CDC* dc, double lat, double lon, int b, int c, bool left,
                                       LabelRun* run) const
{
    POINT p;
    m_pMapEngine->GeoToClient(lon, lat, &p);
    const int Y = LabelPosition(p.y);
    if (run && run->Covers(Y))
        return;
    bool whole = false;
    const std::string text = FormatGraticuleLabel(lat, false, (m_dwFlags & MSF_HEMISPHERE) != 0, &whole);
    // Extents are measured upright: the label runs along the edge.
    const CFont measure = dc->SelectObject(m_HorzFont);
    const SIZE ext = dc->GetTextExtent(text);
    dc->SelectObject(measure);
    // For Y = 200 and a text 41 long, h is 20: the left label covers 179 to 220 and the right one
    // 180 to 221. These are the ranges handed to the run.
    const int h = ext.cx / 2, cy = ext.cy;
    // Reading upward the text ends at Y + h, reading downward it starts at
    // Y - h.
    if (run && !(left ? run->Admit(Y + h - ext.cx, Y + h) : run->Admit(Y - h, Y - h + ext.cx)))
        return;
    const CFont oldFont = dc->SelectObject(left ? m_UpFont : m_DownFont);
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    if (whole && m_nStyle != MSS_SIMPLE) {
        if (left) {
            dc->TextOut(b - cy - 3, Y + h, text);
            dc->MoveTo(b - 3, Y);
            dc->LineTo(c, Y);
        } else {
            // Turned downward, the text has its top on the right and extends left from its origin,
            // so the text height is added to keep it clear of the band.
            dc->TextOut(c + cy + 4, Y - h, text);
            dc->MoveTo(b, Y);
            dc->LineTo(c + 3, Y);
        }
    } else if (left) {
        dc->TextOut(b - cy - 1, Y + h, text);
    } else {
        dc->TextOut(c + cy + 2, Y - h, text);
    }
    dc->SetBkMode(oldMode);
    dc->SelectObject(oldFont);
}

// Converts the collected pairs to pixels and draws them. False means only that Escape was pressed,
// and callers then stop their pass; an empty line counts as success.
bool CMapScaleLayer::DrawPolyline(CDC* dc) const
{
    const std::vector<double>& pairs = m_LinePairs;
    const size_t n = pairs.size() / 2;
    if (n == 0)
        return true;
    // These buffers are members so that a pass of many lines reuses their memory instead of
    // allocating for each line.
    std::vector<POINT>& px = m_LinePixels;
    px.resize(n);
    m_pMapEngine->GeoArrayToClient(pairs.data(), px.data(), static_cast<int>(n));
    // Strokes run between jumps; each goes out as one polyline with the
    // pixels a MoveTo and LineTo walk would give. Points that continue a
    // straight row or column in the same direction add no pixel and go.
    std::vector<POINT>& stroke = m_LineStroke;
    stroke.clear();
    auto flush = [&] {
        // A single point left between two jumps has nothing to join and is dropped.
        if (stroke.size() >= 2)
            dc->Polyline(stroke.data(), static_cast<int>(stroke.size()));
        stroke.clear();
    };
    for (size_t i = 0; i < n; ++i) {
        const POINT& p = px[i];
        // Compares with the previous raw point, not with the end of the stroke, because merging
        // and skipping below may have changed what the stroke holds.
        if (i > 0 && (std::abs(p.x - px[i - 1].x) >= kJumpPixels || std::abs(p.y - px[i - 1].y) >= kJumpPixels))
            flush();
        if (!stroke.empty() && stroke.back().x == p.x && stroke.back().y == p.y)
            continue;
        const size_t k = stroke.size();
        // For (0,5), (1,5), (2,5) the middle point is replaced and the stroke keeps (0,5), (2,5).
        if (k >= 2 && ContinuesStraight(stroke[k - 2], stroke[k - 1], p))
            stroke.back() = p;
        else
            stroke.push_back(p);
    }
    flush();
    // Leaves the current position at the last point, where a walk with LineTo would have ended.
    dc->MoveTo(px.back());
    return !CGOUtility::IsEscapePressed();
}

// The coarser of two steps wins. At 100 pixels per degree and a spacing of 0.3, a fifteenth is
// 0.02 degrees, but an unprojected line needs only 16 / 100 = 0.16, so 0.16 is returned.
double CMapScaleLayer::PointStep(double spacing) const
{
    // A fifteenth of the spacing, but never points closer than a few
    // pixels: the finest spacings would otherwise need millions of them.
    // Unprojected lines are straight, so their points only need to stay
    // closer than a jump.
    double step = spacing / 15.0;
    CGeoRect visible = m_pMapEngine->m_Extent;
    visible.Normalize();
    const RECT& rc = m_pMapEngine->m_rcDraw;
    const double w = visible.x2 - visible.x1, h = visible.y2 - visible.y1;
    double perDegree = 0;
    // The axis with more pixels per degree counts, so points keep their distance in the denser
    // direction; a view without width or height adds nothing.
    if (w > 0)
        perDegree = std::max(perDegree, RectWidth(rc) / w);
    if (h > 0)
        perDegree = std::max(perDegree, RectHeight(rc) / h);
    const double pixels = (m_pMapEngine->m_dwFlags & MEF_PROJECTED) ? kMinPointPixels : kMinStraightPointPixels;
    if (perDegree > 0 && std::isfinite(perDegree))
        step = std::max(step, pixels / perDegree);
    return step;
}

// Empties the shared pair buffer and reserves room before the first point. The estimate is limited
// to 80000 points plus 4 spare for the end points; a longer line still works because the vector
// grows.
void CMapScaleLayer::StartLine(double from, double to, double step) const
{
    const double n = std::fabs(to - from) / step;
    const size_t points = static_cast<size_t>(std::min(n, kMaxLinePoints * 4)) + 4;
    if (const auto& hook = LineAllocationHook())
        hook(points);
    m_LinePairs.clear();
    m_LinePairs.reserve(2 * points);
}

// Longitude goes first: DrawPolyline passes the pairs on in this order and takes half the buffer's
// length as the number of points.
void CMapScaleLayer::AddPoint(double lon, double lat) const
{
    m_LinePairs.push_back(lon);
    m_LinePairs.push_back(lat);
}

// A whole parallel runs from 0 east to 180 and on from -180 back to 0, so the date line falls
// inside the line, where DrawPolyline cuts it if the pixels jump. Each part adds its exact end
// point, because adding up steps rarely lands on it.
bool CMapScaleLayer::DrawParallel(CDC* dc, double lat, double west, double east, bool whole,
                                  double spacing) const
{
    const double step = PointStep(spacing);
    if (whole) {
        StartLine(-180.0, 180.0, step);
        for (double lon = 0; lon < 180.0; lon += step)
            AddPoint(lon, lat);
        AddPoint(180.0, lat);
        for (double lon = -180.0; lon < 0.0; lon += step)
            AddPoint(lon, lat);
        AddPoint(0.0, lat);
    } else {
        StartLine(west, east, step);
        for (double lon = west; lon < east; lon += step)
            AddPoint(lon, lat);
        AddPoint(east, lat);
    }
    return DrawPolyline(dc);
}

// A whole meridian is drawn together with its mirror on the other side of 0: up lon, down the
// mirror from top to bottom, and back up lon to the equator. That is why callers loop only over
// western longitudes when they ask for whole lines.
bool CMapScaleLayer::DrawMeridian(CDC* dc, double lon, double south, double north, bool whole,
                                  double spacing) const
{
    const double step = PointStep(spacing);
    if (whole) {
        // Only meridians at multiples of 90 reach the poles; the others stop one spacing short so
        // that they do not crowd together there. With a spacing of 10, the meridian at -80 ends at
        // latitude 80.
        const bool quarter = std::fabs(std::fmod(lon, 90.0)) < 1e-9;
        const double top = quarter ? 90.0 : 90.0 - spacing;
        // -180 is paired with 0, as its own mirror 180 would be the same line again. With a
        // spacing of 30, -150 goes with 150, and -30 with 30.
        const double mirror = lon == -180.0 ? 0.0 : -lon;
        StartLine(-2 * top, 2 * top, step);
        for (double lat = 0; lat < top; lat += step)
            AddPoint(lon, lat);
        AddPoint(lon, top);
        for (double lat = top; lat > -top; lat -= step)
            AddPoint(mirror, lat);
        AddPoint(mirror, -top);
        for (double lat = -top; lat < 0; lat += step)
            AddPoint(lon, lat);
        AddPoint(lon, 0.0);
    } else {
        StartLine(south, north, step);
        for (double lat = south; lat < north; lat += step)
            AddPoint(lon, lat);
        AddPoint(lon, north);
    }
    return DrawPolyline(dc);
}

// Reports lack of memory here and returns false, so the caller's loop ends after one message
// instead of showing one for each remaining line.
bool CMapScaleLayer::DrawLine(CDC* dc, bool parallel, double at, double from, double to, bool whole,
                              double spacing) const
{
    try {
        return parallel ? DrawParallel(dc, at, from, to, whole, spacing)
                        : DrawMeridian(dc, at, from, to, whole, spacing);
    } catch (const std::bad_alloc&) {
        mapmsg::Show(kLowMemoryText, mapmsg::kIconError);
        return false;
    }
}

// The order decides what covers what: longitude scales, parallels, index cells, latitude scales,
// meridians and finally the corners. Needs the rectangles from ComputeRectangles.
void CMapScaleLayer::DrawGraticule(CDC* dc)
{
    CGeoRect visible = m_pMapEngine->m_Extent;
    visible.Normalize();
    CGeoRect home = m_pMapEngine->m_HomeExtent;
    home.Normalize();
    const double west = visible.x1, east = visible.x2, south = visible.y1, north = visible.y2;
    const double spacing = CurrentSpacing(dc);
    if (!(spacing > 0) || !std::isfinite(spacing))
        return;

    // Starts at a multiple of the spacing outside the view, so boxes do not shift as the map is
    // moved. For west = 12 and spacing 5 this is 12 - 2 - 5 = 5; for west = -12, fmod gives -2 and
    // the start is -15. Near the home extent's edge, that edge is used.
    double westEnd = home.x1;
    if (west - spacing > home.x1)
        westEnd = west - std::fmod(west, spacing) - spacing;
    // The same on the east side: east = 43 with spacing 5 gives 43 - 3 + 5 = 45.
    double eastEnd = home.x2;
    if (east + spacing < home.x2)
        eastEnd = east - std::fmod(east, spacing) + spacing;
    const int in = m_nBandInner, out = m_nBandOuter, inset = m_nFrameInset;
    // Bands and labels are laid out from the inner frame edge: labels stand
    // between the window's edge and their band, and the band clips reach
    // back to the window's edge.
    const RECT o = BandFrame();

    if (ShowsScales()) {
        const double top = ScaleLatitude(north), bottom = ScaleLatitude(south);
        if (m_nStyle != MSS_SIMPLE) {
            const int saved = dc->SaveDC();
            dc->IntersectClipRect(o.left + in, o.top - inset, o.right - in, o.bottom);
            bool toggle = true;
            for (double x = westEnd; x < eastEnd; x += spacing)
                FillLongitudeBox(dc, x, x + spacing, top, o.top + in, o.top + out, false, &toggle);
            // The clip for the boxes ends here so that it cannot cut off labels near the corners.
            dc->RestoreDC(saved);
        }
        // Labels finer than their own width are thinned: each one that
        // would overlap the last drawn on its side is left out.
        LabelRun topRun;
        for (double x = westEnd; x <= eastEnd; x += spacing)
            if (x >= west && x <= east)
                DrawLongitudeLabel(dc, x, top, o.top + in, o.top + out, true, &topRun);

        const int saved = dc->SaveDC();
        dc->IntersectClipRect(o.left + in, o.top, o.right - in, o.bottom + inset);
        if (m_dwFlags & MSF_TIMEZONES) {
            // Steps back to a multiple of 15 at or before the view: west = -100 gives -100 + 10 -
            // 15 = -105.
            double z0 = -180.0;
            if (west - std::fmod(west, 15.0) - 15.0 > -180.0)
                z0 = west - std::fmod(west, 15.0) - 15.0;
            double z1 = 180.0;
            if (east + 15.0 < 180.0)
                z1 = east - std::fmod(east, 15.0) + 15.0;
            // Moves the edges half a zone west, so each zone is centred on its meridian; the zone
            // of GMT runs from -7.5 to 7.5.
            z0 -= 7.5;
            z1 -= 7.5;
            bool toggle = true;
            for (double z = z0; z < z1; z += 15.0)
                FillLongitudeBox(dc, z, z + 15.0, bottom, o.bottom - out, o.bottom - in, true, &toggle);
            dc->RestoreDC(saved);
            for (double z = z0; z <= z1; z += 15.0)
                if (z >= west && z <= east)
                    DrawLongitudeLabel(dc, z, bottom, o.bottom - out, o.bottom - in, false, nullptr);
        } else {
            if (m_nStyle != MSS_SIMPLE) {
                bool toggle = true;
                for (double x = westEnd; x < eastEnd; x += spacing)
                    FillLongitudeBox(dc, x, x + spacing, bottom, o.bottom - out, o.bottom - in, true, &toggle);
            }
            dc->RestoreDC(saved);
            LabelRun bottomRun;
            for (double x = westEnd; x <= eastEnd; x += spacing)
                if (x >= west && x <= east)
                    DrawLongitudeLabel(dc, x, bottom, o.bottom - out, o.bottom - in, false, &bottomRun);
        }
    }

    const bool projectedRange = (m_pMapEngine->m_dwFlags & MEF_AUTOPROJSCALE) != 0;
    // The range for whole lines. Meridians stop at -spacing because each one also draws its mirror
    // in the east, and -180 brings in 0.
    double gridWest = -180.0, gridEast = -spacing, gridSouth = -90.0, gridNorth = 90.0;
    bool whole = true;
    if (projectedRange) {
        // Rounded outward to multiples of the spacing: a view from 12 to 43 at 5 degrees gets
        // lines from 10 to 45.
        gridWest = std::floor(west / spacing) * spacing;
        gridSouth = std::floor(south / spacing) * spacing;
        gridEast = std::ceil(east / spacing) * spacing;
        gridNorth = std::ceil(north / spacing) * spacing;
        whole = false;
    } else if (360.0 / (spacing / 15.0) > kMaxLinePoints || 180.0 / spacing > kMaxLines) {
        // Zoomed far in with a fine spacing: whole lines would have millions
        // of points, and only the visible part can show.
        gridWest = std::max(-180.0, std::floor(west / spacing) * spacing - spacing);
        // A spacing of 0.25 comes here, since 360 / (0.25 / 15) is 21600 points, more than
        // kMaxLinePoints. One spacing is added on each side, but never past the edge of the world.
        gridEast = std::min(180.0, std::ceil(east / spacing) * spacing + spacing);
        gridSouth = std::max(-90.0, std::floor(south / spacing) * spacing - spacing);
        gridNorth = std::min(90.0, std::ceil(north / spacing) * spacing + spacing);
        whole = false;
    }
    // Grid lines are drawn clipped to the map, in the grid colour, until
    // one cannot be drawn (low memory) or Escape is pressed: that ends the
    // pass.
    bool stopped = false;
    // Saves the device context before clipping and returns the number that the caller must pass to
    // RestoreDC. Without scales there is no frame to spare, and the clip is the outer rectangle.
    auto clipToMap = [&] {
        const int saved = dc->SaveDC();
        if (ShowsScales())
            dc->IntersectClipRect(Inflated(m_rcMap, -2 * in));
        else
            dc->IntersectClipRect(m_rcOuter);
        return saved;
    };
    // Called once for the parallels and once for the meridians. Both calls share stopped, so
    // Escape during the parallels also leaves out the meridians.
    auto drawLines = [&](bool parallels) {
        if (!(m_dwFlags & MSF_GRID) || stopped)
            return;
        const int saved = clipToMap();
        const CPen oldPen = dc->SelectObject(CPen(PS_SOLID, 1, m_crGrid));
        if (parallels) {
            // The small allowance keeps the last line, which the rounding of repeated additions
            // could otherwise push just past the end.
            for (double lat = gridSouth; !stopped && lat <= gridNorth + 1e-9; lat += spacing)
                stopped = !DrawLine(dc, true, lat, gridWest, gridEast, whole, spacing);
        } else {
            for (double lon = gridWest; !stopped && lon <= gridEast + 1e-9; lon += spacing)
                stopped = !DrawLine(dc, false, lon, gridSouth, gridNorth, whole, spacing);
        }
        dc->SelectObject(oldPen);
        dc->RestoreDC(saved);
    };
    drawLines(true);
    if (m_dwFlags & MSF_INDEXCELLS) {
        const int saved = clipToMap();
        DrawIndexCells(dc, spacing);
        dc->RestoreDC(saved);
    }

    if (ShowsScales()) {
        // Latitudes start and end like the longitudes above, on multiples of the spacing just
        // outside the view, or at the edge of the home extent.
        double latSouth = home.y1;
        if (south - std::fmod(south, spacing) - spacing > home.y1)
            latSouth = south - std::fmod(south, spacing) - spacing;
        double latNorth = home.y2;
        if (north + spacing < home.y2)
            latNorth = north - std::fmod(north, spacing) + spacing;
        for (int side = 0; side < 2; ++side) {
            const bool left = side == 0;
            if (m_nStyle != MSS_SIMPLE) {
                const int saved = dc->SaveDC();
                if (left)
                    dc->IntersectClipRect(o.left - inset, o.top + in, o.right, o.bottom - in);
                else
                    dc->IntersectClipRect(o.left, o.top + in, o.right + inset, o.bottom - in);
                // Both sides start with the dark colour, so boxes of the same latitude match on
                // the left and the right.
                bool toggle = true;
                for (double lat = latSouth; lat < latNorth; lat += spacing) {
                    if (left)
                        FillLatitudeBox(dc, lat, lat + spacing, west, o.left + in, o.left + out, &toggle);
                    else
                        FillLatitudeBox(dc, lat, lat + spacing, east, o.right - out, o.right - in, &toggle);
                }
                dc->RestoreDC(saved);
            }
            // A new run for each side, since a label on the left must not suppress its partner on
            // the right.
            LabelRun run;
            for (double lat = latSouth; lat <= latNorth; lat += spacing) {
                if (lat < south || lat > north)
                    continue;
                if (left)
                    DrawLatitudeLabel(dc, lat, west, o.left + in, o.left + out, true, &run);
                else
                    DrawLatitudeLabel(dc, lat, east, o.right - out, o.right - in, false, &run);
            }
        }
    }

    drawLines(false);

    // Both pairs of bands reach into the corner squares, so these are painted last to cover the
    // overlap.
    if (ShowsScales() && m_nStyle != MSS_SIMPLE)
        DrawCorners(dc);
}

// One formula serves all four corners: sx and sy point inward, so a right or bottom corner counts
// backward, and the min and max below sort the edges again. With bands 1 to 7, a left edge at 100
// gives 101 to 107 and a right edge at 500 gives 493 to 499.
void CMapScaleLayer::DrawCorners(CDC* dc) const
{
    const RECT o = BandFrame();
    const int in = m_nBandInner, out = m_nBandOuter;
    struct Corner {
        int x, y, sx, sy;  // corner point and inward direction
    };
    const Corner corners[] = {
        {o.left, o.top, 1, 1}, {o.right, o.top, -1, 1}, {o.left, o.bottom, 1, -1}, {o.right, o.bottom, -1, -1}};
    for (const Corner& c : corners) {
        const int xa = c.x + c.sx * in, xb = c.x + c.sx * out;
        const int ya = c.y + c.sy * in, yb = c.y + c.sy * out;
        dc->FillSolidRect(RECT{std::min(xa, xb), std::min(ya, yb), std::max(xa, xb), std::max(ya, yb)},
                          m_crCorner);
        // Close the square along its two sides that face the map.
        dc->MoveTo(xb, ya);
        dc->LineTo(xb, yb);
        // LineTo leaves out its end point, so the line aims one pixel beyond the square to include
        // its last pixel.
        dc->LineTo(xa - c.sx, yb);
    }
}

// Draws the border as a band around a polygon, labels it in whole degrees and clips grid and index
// cells to the polygon. Fewer than three points enclose no area, so nothing is drawn.
void CMapScaleLayer::DrawOutline(CDC* dc)
{
    const int n = static_cast<int>(m_OutlinePoints.size());
    if (n < 3)
        return;
    const int border = m_pMapEngine->m_nBorderWidth;
    std::vector<POINT> inflated;
    try {
        inflated = CGOUtility::InflatePolygon(m_OutlinePoints.data(), n, border);
    } catch (const std::bad_alloc&) {
        mapmsg::Show("Ran out of memory calling CGOUtility::InflatePolygon.");
        return;
    }
    // The region and polygon calls below read n points from the inflated outline, so a result of
    // any other size cannot be used.
    if (static_cast<int>(inflated.size()) != n)
        return;
    {
        // Only the band around the outline: inside it lies the map that the
        // layers below have drawn.
        CRgn wide, inner, band;
        wide.CreatePolygonRgn(inflated.data(), n, ALTERNATE);
        inner.CreatePolygonRgn(m_OutlinePoints.data(), n, ALTERNATE);
        band.CombineRgn(wide, inner, RGN_DIFF);
        const int saved = dc->SaveDC();
        dc->ExtSelectClipRgn(&band, RGN_AND);
        const CBrush oldBrush = dc->SelectObject(CBrush(m_crBackground));
        dc->Polygon(inflated.data(), n);
        dc->SelectObject(oldBrush);
        dc->RestoreDC(saved);
    }

    const double spacing = CurrentSpacing(dc);
    const int whole = TruncToInt(spacing);
    const CGeoRect box = m_pMapEngine->m_OutlineBoundary;
    // Labels need a spacing of at least one degree, because whole is the divisor below and must
    // not be 0. The geographic points must also match the pixel points one to one, since both are
    // read with the same index.
    if (whole >= 1 && static_cast<int>(m_OutlineGeo.size()) == n) {
        for (int i = 0; i < n; ++i) {
            const GeoPoint& g = m_OutlineGeo[static_cast<size_t>(i)];
            int value = 0;
            bool label = false;
            // A point is labelled only if it lies exactly on a side of the boundary: longitude on
            // the y sides, latitude on the x sides. A corner takes the first side that matches.
            // With whole = 15, longitude 30 is labelled and 37 is not.
            if (g.y == box.y1 && TruncToInt(g.x) % whole == 0) {
                value = TruncToInt(g.x);
                label = true;
            } else if (g.x == box.x2 && TruncToInt(g.y) % whole == 0) {
                value = TruncToInt(g.y);
                label = true;
            } else if (g.y == box.y2 && TruncToInt(g.x) % whole == 0) {
                value = TruncToInt(g.x);
                label = true;
            } else if (g.x == box.x1 && TruncToInt(g.y) % whole == 0) {
                value = TruncToInt(g.y);
                label = true;
            }
            if (!label)
                continue;
            const POINT& p = m_OutlinePoints[static_cast<size_t>(i)];
            const POINT& q = m_OutlinePoints[static_cast<size_t>((i + 1) % n)];
            const double dx = q.x - p.x, dy = q.y - p.y;
            const double len = std::sqrt(dx * dx + dy * dy);
            // Two equal neighbouring points give no direction, and the division by len below would
            // fail.
            if (!(len > 0))
                continue;
            // (a, b) is perpendicular to the edge that starts at this point and as long as the
            // border is wide. An edge running right with a border of 20 gives (0, 20).
            const double a = border * -dy / len, b = border * dx / len;
            const std::string text = plat::FormatC("%d", value);
            LOGFONTA lf;
            lf.lfHeight = -MulDiv(85, 96, 720);
            lf.lfWeight = 400;
            // Turns the text along the edge, in tenths of a degree: (0, 20) has the angle 900, and
            // taking off 900 leaves upright text.
            lf.lfEscapement = TruncToInt(std::atan2(b, a) * 1800.0 / M_PI) - 900;
            std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", "Arial");
            const CFont oldFont = dc->SelectObject(CFont(lf));
            const SIZE ext = dc->GetTextExtent(text);
            const double e = std::sqrt(a * a + b * b);
            // Puts the top of the text half its height beyond the middle of the band. For a border
            // of 20 and a height of 14 this is 17, so the text fills the range from 17 to 3 pixels
            // off the outline.
            const double L = e / 2 + ext.cy / 2.0;
            const double tx = (a * L - b * ext.cx / 2.0) / e, ty = (b * L + a * ext.cx / 2.0) / e;
            const int oldMode = dc->SetBkMode(TRANSPARENT);
            dc->TextOut(p.x - TruncToInt(tx), p.y - TruncToInt(ty), text);
            dc->SetBkMode(oldMode);
            dc->SelectObject(oldFont);
        }
    }

    if (m_dwFlags & (MSF_GRID | MSF_INDEXCELLS)) {
        const int saved = dc->SaveDC();
        CRgn rgn;
        rgn.CreatePolygonRgn(m_OutlinePoints.data(), n, ALTERNATE);
        // Replaces the current clip instead of narrowing it; RestoreDC brings the earlier one
        // back.
        dc->SelectClipRgn(&rgn);
        if (m_dwFlags & MSF_GRID) {
            const CPen oldPen = dc->SelectObject(CPen(PS_SOLID, 1, m_crGrid));
            bool stopped = false;
            for (double lat = -90.0; !stopped && lat <= 90.0 + 1e-9; lat += spacing)
                stopped = !DrawLine(dc, true, lat, -180.0, 180.0, true, spacing);
            // Stops at 0 because whole meridians draw their eastern mirrors themselves.
            for (double lon = -180.0; !stopped && lon <= 0.0 + 1e-9; lon += spacing)
                stopped = !DrawLine(dc, false, lon, -90.0, 90.0, true, spacing);
            dc->SelectObject(oldPen);
        }
        if (m_dwFlags & MSF_INDEXCELLS)
            DrawIndexCells(dc, spacing);
        dc->RestoreDC(saved);
    }
}

// Draws the two middle lines that divide a cell into its quadrants. In a cell y1 is the north edge
// and y2 the south, while view must be normalized with y1 as the south. False means that the pass
// should stop.
bool CMapScaleLayer::DrawCellCross(CDC* dc, const CGeoRect& cell, const CGeoRect& view, double spacing) const
{
    const double midLon = (cell.x1 + cell.x2) / 2.0;
    const double midLat = (cell.y1 + cell.y2) / 2.0;
    double west = cell.x1, east = cell.x2, south = cell.y2, north = cell.y1;
    // A cross far larger than the view is drawn over the visible part: a
    // fine spacing would give it millions of points.
    const double step = spacing / 15.0;
    // With a spacing of 1/60 degree the step is 1/900, so a cell 45 degrees wide would need 40500
    // points and is cut to the view plus one spacing.
    if ((east - west) / step > kMaxLinePoints) {
        west = std::max(west, view.x1 - spacing);
        east = std::min(east, view.x2 + spacing);
    }
    if ((north - south) / step > kMaxLinePoints) {
        south = std::max(south, view.y1 - spacing);
        north = std::min(north, view.y2 + spacing);
    }
    if (west < east && !DrawLine(dc, true, midLat, west, east, false, spacing))
        return false;
    // An empty range means that this arm lies outside the view. It is skipped and still counts as
    // success, so the remaining cells are drawn.
    return !(south < north) || DrawLine(dc, false, midLon, south, north, false, spacing);
}

// Draws the quadtree's division, starting from the cell that encloses the view, so cells elsewhere
// on the map cost nothing. Does nothing while the tree is closed.
void CMapScaleLayer::DrawIndexCells(CDC* dc, double spacing) const
{
    CQuadTree& tree = m_pMapEngine->Document().m_QuadTree;
    if (!tree.IsOpen() || !(spacing > 0) || !std::isfinite(spacing))
        return;
    CGeoRect view = m_pMapEngine->m_Extent;
    CGeoRect start = view;
    // start goes in as the view and serves from here on as the box of the cell found. It is copied
    // before the view is normalized, so it keeps the extent's own order of edges.
    const int startNode = tree.FindEnclosingCell(&start);
    view.Normalize();
    const CPen oldPen = dc->SelectObject(CPen(PS_SOLID, 1, kIndexCellColour));
    // The start cell is divided too unless it is a leaf.
    QuadNode node;
    // A node that cannot be read or is a leaf skips its cross and leaves going true; only a
    // stopped line makes it false.
    bool going = !tree.GetNode(startNode, &node) || node.IsLeaf() || DrawCellCross(dc, start, view, spacing);
    if (going && tree.EnumerateCells(startNode)) {
        for (int i = 0; going && i < tree.GetCellCount(); ++i) {
            const QuadCell* cell = tree.GetCell(i);
            // Rebuilds the box of each listed cell from its path, which holds two bits per level
            // with the top level lowest. A path of 6 at depth 2 takes quadrant 2 first and then
            // quadrant 1.
            CGeoRect box = start;
            for (int level = 0; going && level < cell->nDepth; ++level)
                going = tree.ShrinkToQuadrant(static_cast<int>((cell->dwPath >> (2 * level)) & 3), &box) != FALSE;
            going = going && DrawCellCross(dc, box, view, spacing);
        }
    }
    dc->SelectObject(oldPen);
}
