/*
 * Turns four geographic control points and a string into turned letters on the map. A drawing
 * projects the points, settles the point size, cuts the curve into one step per character and
 * places a cell on each step. The bounds and the hit test read those cells, so they describe the
 * last layout rather than the current fields. Measured widths, the layout font and kept letter
 * pixels are caches that survive between drawings. Content comes from the placing dialog, the
 * archive, the property sheet or a feature record.
 */
#include "mapengine/objects/BezierText.h"

#include <cmath>
#include <cstring>

#include <QFontMetrics>

#include "mapengine/FeatureRecordFile.h"
#include "mapengine/draw/GOUtility.h"
#include "mapengine/MapView.h"
#include "mapengine/objects/MapDocument.h"
#include "mapengine/objects/ObjectPropertySheet.h"
#include "mapengine/objects/SiteObject.h"
#include "mapengine/objects/Vector2D.h"
#include "platform/base/winmath.h"
#include "platform/ui/gdi/convert.h"
#include "platform/ui/gdi/fontmap.h"
#include "platform/ui/messagebox.h"

IMPLEMENT_SERIAL(CBezierText, CGraphicObject, 1)

namespace {

constexpr int kCurveCursor = 132;
constexpr BYTE kClipLhAngles = 0x10;
// Tenths of a degree per radian.
constexpr double kEscapementPerRadian = 572.9577951308232;
constexpr COLORREF kWhite = RGB(255, 255, 255);
// A feature's point block: four control points of two doubles each.
constexpr size_t kPointBlockBytes = kBezierPoints * 2 * sizeof(double);

double Distance(const POINT& a, const POINT& b)
{
    return std::hypot(static_cast<double>(b.x) - a.x, static_cast<double>(b.y) - a.y);
}

// Takes 64 bits because FitPointSize walks sizes that may lie outside the int range, such as two
// below a very small minimum.
bool FontSizeUsable(int64_t points) { return points >= kMinFontPoints && points <= kMaxFontPoints; }

// The height set here does not decide the drawn size: TextWidth and LayOutText replace it with one
// worked out from m_nPointSize.
LOGFONTA FeatureFont()
{
    LOGFONTA lf;
    lf.lfHeight = -14;
    lf.lfWeight = FW_NORMAL;
    plat::SetFaceName(lf, "Arial");
    return lf;
}

POINT Trunc(double x, double y) { return POINT{plat::ClampCoord(TruncToInt(x)), plat::ClampCoord(TruncToInt(y))}; }

// Rebuilds a double from eight bytes stored lowest first. The loop starts at p[7] and shifts it
// upwards, so p[0] ends in the low byte whatever the byte order of the machine. PutF64 writes the
// same order.
double GetF64(const uint8_t* p)
{
    uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = (bits << 8) | p[i];
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

void PutF64(std::vector<uint8_t>& out, double v)
{
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}

}  // namespace

CBezierText::CBezierText()
{
    m_strText.clear();
    m_nKind = GOK_CURVEDTEXT;
    m_dwFlags = GOF_AUTOSIZE | GOF_LABELBOX | GOF_AUTOHIDE | GOF_MASK;
    m_nPointSize = 12;
    m_nMinSize = 7;
    m_nMaxSize = 24;
    // -1 in either code marks a text without a feature code; the design menu then offers to add it
    // as a feature.
    m_nCategory = -1;
    m_nCode = -1;
    m_dwPeriods = kAllPeriodsMask;
    m_LogFont = FeatureFont();
}

CBezierText::~CBezierText() = default;

QString CBezierText::Text() const { return QString::fromStdString(m_strText); }

void CBezierText::Serialize(CArchive& ar)
{
    CGraphicObject::Serialize(ar);
    if (ar.IsStoring()) {
        ar << m_crText;
        ArchiveLogFont(ar, m_LogFont);
        WriteCurveHeader(ar);
        // Counts the UTF-16 units of the QString, not the bytes of m_strText. An accented letter
        // that takes two bytes in UTF-8 counts once, and the curve is cut by this count.
        ar << static_cast<int32_t>(Text().size());
        WriteGeoPoints(ar);
        ar << m_strText;
        return;
    }
    // Read into locals in exactly the order written above. If the archive throws halfway, the
    // fields assigned below keep their old values, though the base class has already taken over
    // its own.
    COLORREF colour = 0;
    LOGFONTA lf;
    int degree = 0;
    int placed = 0;
    int32_t length = 0;
    double points[kBezierPoints][2];
    std::string text;
    ar >> colour;
    ArchiveLogFont(ar, lf);
    ReadCurveHeader(ar, &degree, &placed);
    ar >> length;
    ReadGeoPoints(ar, points);
    ar >> text;
    // Everything read: take it over.
    m_crText = colour;
    m_LogFont = lf;
    m_nDegree = degree;
    m_nPoints = placed;
    m_nTextLength = length;
    std::memcpy(m_GeoPoints, points, sizeof points);
    m_strText = text;
    // The old cells belong to the text that was here before; without this the hit test would
    // answer for it until the next layout.
    m_GlyphQuads.clear();
}

// A loaded object needs no dialog and no placing, so it is done once it carries GOF_USER. A new
// one asks for its text first and returns FALSE if there is no factory or the user cancels; the
// point count is then reset before the mouse starts placing points.
BOOL CBezierText::BeginCreate(BOOL loaded)
{
    m_dwFlags |= GOF_USER;
    if (loaded)
        return TRUE;
    m_dwFlags |= GOF_PLACING;
    Attributes attributes;
    attributes.font = m_LogFont;
    attributes.colour = m_crText;
    IMapUiFactory* ui = MapUiFactoryFor(MapUiPart::TextAttributes);
    if (!ui || !ui->AskTextAttributes(attributes))
        return FALSE;
    m_strText = attributes.text;
    m_crText = attributes.colour;
    m_LogFont = attributes.font;
    m_nPoints = 0;
    BeginPlacing(kCurveCursor);
    return TRUE;
}

// Fills m_CurvePoints with one point more than there are characters: "ROAD" has n = 4 and gives
// points 0 to 4, with letter k between points k - 1 and k. An empty text leaves just the first
// control point. The count is checked first because points[0] is read straight after.
BOOL CBezierText::FlattenCurve(const POINT* points, int count)
{
    if (!CountFitsDegree(m_nDegree, count))
        return FALSE;
    // The length can come straight from an archive, so a negative one is taken as an empty text
    // instead of becoming a huge vector size.
    const int n = m_nTextLength < 0 ? 0 : m_nTextLength;
    m_CurvePoints.assign(static_cast<size_t>(n) + 1, points[0]);
    for (int j = 1; j <= n; ++j) {
        double x = 0;
        double y = 0;
        Evaluate(points, n, j, &x, &y);
        m_CurvePoints[static_cast<size_t>(j)] = Trunc(x, y);
    }
    return TRUE;
}

// Text and font together are the key of both measure caches. The point size is not part of it:
// widths are indexed by size, and the glyph cells remember their size in m_nGlyphExtentsPoints,
// where -1 matches no usable size.
void CBezierText::ForgetMeasuresOfOtherText()
{
    if (m_strMeasuredText == m_strText && plat::SameLogFont(m_MeasuredFont, m_LogFont))
        return;
    m_TextWidths.clear();
    m_GlyphExtents.clear();
    m_nGlyphExtentsPoints = -1;
    m_strMeasuredText = m_strText;
    m_MeasuredFont = m_LogFont;
    m_nMeasuredLetters = static_cast<int>(Text().size());
}

// The font itself is not compared here, so it must be the one made from m_LogFont at this point
// size. Characters are measured singly, without kerning, since they are drawn singly. The returned
// reference holds only until the cache is filled again.
const std::vector<SIZE>& CBezierText::GlyphExtents(const CFont& font, int points)
{
    ForgetMeasuresOfOtherText();
    if (m_nGlyphExtentsPoints != points) {
        const QString text = Text();
        const QFontMetrics metrics(font.QtFont());
        m_GlyphExtents.resize(static_cast<size_t>(text.size()));
        for (int k = 0; k < text.size(); ++k)
            m_GlyphExtents[static_cast<size_t>(k)] = SIZE{metrics.horizontalAdvance(text.mid(k, 1)), metrics.height()};
        m_nGlyphExtentsPoints = points;
    }
    return m_GlyphExtents;
}

// Entry i of m_TextWidths is the width at i points, with -1 for a size not yet measured. A first
// call at 24 points grows the table to 25 entries and measures one of them. The size must not be
// negative; TextFits lets through only usable ones.
int CBezierText::TextWidth(CDC* dc, int points)
{
    ForgetMeasuresOfOtherText();
    if (m_TextWidths.size() <= static_cast<size_t>(points))
        m_TextWidths.resize(static_cast<size_t>(points) + 1, -1);
    int& width = m_TextWidths[static_cast<size_t>(points)];
    if (width < 0) {
        LOGFONTA lf = m_LogFont;
        lf.lfHeight = plat::PointTenthsToHeight(points * 10);
        // Measured flat, so that the extent's cx is the length along the baseline.
        lf.lfEscapement = 0;
        const CFont old = dc->SelectObject(CFont(lf));
        width = dc->GetTextExtent(Text()).cx;
        dc->SelectObject(old);
    }
    return width;
}

BOOL CBezierText::TextFits(CDC* dc)
{
    if (!dc || m_nPoints < kBezierPoints || !FontSizeUsable(m_nPointSize))
        return FALSE;
    // Counted once for the text, not at every size fitting tries.
    ForgetMeasuresOfOtherText();
    if (m_nMeasuredLetters > kMaxFittedLetters)
        return FALSE;
    const double legs = Distance(m_ClientPoints[0], m_ClientPoints[1]) + Distance(m_ClientPoints[1], m_ClientPoints[2]);
    return TextWidth(dc, m_nPointSize) < TruncToInt(legs) ? TRUE : FALSE;
}

// Walks down from the maximum until a size fits. With limits 7 and 24 it tries 24, 23 and so on;
// if even 7 fails it also tries 6 and 5, then stops. Ending below the minimum hides the text, even
// where 6 or 5 did fit. The loop ends in every case because each pass lowers the size or breaks
// out.
void CBezierText::FitPointSize(CDC* dc)
{
    const int64_t lo = m_nMinSize;
    int64_t size = m_nMaxSize;
    for (;;) {
        if (FontSizeUsable(size)) {
            m_nPointSize = static_cast<int>(size);
            if (TextFits(dc))
                break;
        }
        if (size < lo - 1)
            break;
        // Sizes no font is made at cannot fit: go straight past them.
        if (size > kMaxFontPoints)
            size = std::max<int64_t>(kMaxFontPoints, lo - 2);
        else if (size < kMinFontPoints)
            size = lo - 2;
        else
            --size;
    }
    // Held in 64 bits until here, since lo - 2 can fall below the smallest int.
    m_nPointSize = static_cast<int>(std::clamp<int64_t>(size, INT32_MIN, INT32_MAX));
    if (size < lo)
        m_dwFlags &= ~static_cast<DWORD>(GOF_SHOWN);
    else
        m_dwFlags |= GOF_SHOWN;
}

// The angle is negated because client y grows downwards while escapement turns counterclockwise. A
// step from (0, 0) to (10, -5) rises on screen: a is 0.4636 and the escapement 265 tenths of a
// degree. The half-size offset is turned with the cell, which centres the letter on the middle of
// its step.
CDC::TurnedText CBezierText::LayOutGlyph(SIZE extent, int index, POINT from, POINT to)
{
    std::array<POINT, 4>& cell = m_GlyphQuads[static_cast<size_t>(index)];
    const double a = -std::atan2(static_cast<double>(to.y) - from.y, static_cast<double>(to.x) - from.x);
    CVector2D w(extent.cx, 0);
    CVector2D h(0, extent.cy);
    // Whole-number division: a cell of 9 by 16 starts at an offset of (-4, -8) before turning.
    CVector2D o(extent.cx / -2, extent.cy / -2);
    w.Rotate(a);
    h.Rotate(a);
    o.Rotate(a);
    const int mx = (from.x + to.x) / 2;
    const int my = (from.y + to.y) / 2;
    const POINT origin = Trunc(mx + o.x, my + o.y);
    // The corners run round the cell in order, each built from the one before, because HitBody
    // hands them over as a polygon.
    cell[0] = origin;
    cell[1] = Trunc(cell[0].x + w.x, cell[0].y + w.y);
    cell[2] = Trunc(cell[1].x + h.x, cell[1].y + h.y);
    cell[3] = Trunc(cell[2].x - w.x, cell[2].y - w.y);
    CDC::TurnedText glyph;
    glyph.x = origin.x;
    glyph.y = origin.y;
    glyph.escapement = TruncToInt(a * kEscapementPerRadian);
    return glyph;
}

namespace {

// Puts the old mode, colour and font back, because the same device context goes on to serve other
// drawing. The transparent mode keeps the map visible between the strokes.
void DrawLetters(CDC* dc, const CFont& font, const std::vector<CDC::TurnedText>& glyphs, COLORREF colour,
                 CDC::KeptTurnedText& kept)
{
    const CFont oldFont = dc->SelectObject(font);
    const COLORREF oldColour = dc->SetTextColor(colour);
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    dc->TurnedTextOut(glyphs.data(), static_cast<int>(glyphs.size()), kept);
    dc->SetBkMode(oldMode);
    dc->SetTextColor(oldColour);
    dc->SelectObject(oldFont);
}

}  // namespace

BOOL CBezierText::LayOutText(CDC* dc, bool draw, CDC* mask)
{
    const QString text = Text();
    // Must be set before FlattenCurve, which cuts the curve by this count; the loop below reads
    // m_CurvePoints up to index text.size().
    m_nTextLength = text.size();
    if (!FlattenCurve(m_ClientPoints, m_nPoints))
        return FALSE;
    // Cells start with all corners at zero. If no usable font size exists they stay so, and the
    // bounds and the hit test pass over them.
    m_GlyphQuads.assign(static_cast<size_t>(text.size()), {});
    // A font that cannot be made draws no character.
    if (FontSizeUsable(m_nPointSize) && !text.isEmpty()) {
        // One font for the whole text; each character is turned to the
        // curve's direction where it sits.
        LOGFONTA lf = m_LogFont;
        lf.lfHeight = plat::PointTenthsToHeight(m_nPointSize * 10);
        lf.lfClipPrecision |= kClipLhAngles;
        lf.lfEscapement = 0;
        // The flag is needed because m_LayoutFont holds no font of ours before the first layout,
        // so its description must not be compared then.
        if (!m_bLayoutFontMade || !plat::SameLogFont(m_LayoutFont.GetLogFont(), lf)) {
            m_LayoutFont = CFont(lf);
            m_bLayoutFontMade = true;
        }
        const CFont& font = m_LayoutFont;
        const std::vector<SIZE>& extents = GlyphExtents(font, m_nPointSize);
        std::vector<CDC::TurnedText> glyphs(static_cast<size_t>(text.size()));
        for (int k = 1; k <= text.size(); ++k) {
            CDC::TurnedText& glyph = glyphs[static_cast<size_t>(k - 1)];
            glyph = LayOutGlyph(extents[static_cast<size_t>(k - 1)], k - 1, m_CurvePoints[static_cast<size_t>(k - 1)],
                                m_CurvePoints[static_cast<size_t>(k)]);
            glyph.text = text.mid(k - 1, 1);
        }
        if (draw) {
            // A mask pass goes through the mask's own store, so that white letters do not displace
            // the ones kept for the map.
            DrawLetters(dc, font, glyphs, m_crText, m_bMaskPass ? m_KeptMaskLetters : m_KeptLetters);
            TellKeptLetters(m_KeptLetters, m_crText, false, glyphs.size());
            if (mask) {
                DrawLetters(mask, font, glyphs, kWhite, m_KeptMaskLetters);
                TellKeptLetters(m_KeptMaskLetters, kWhite, true, glyphs.size());
            }
        }
    }
    ComputeBounds();
    return TRUE;
}

// One laying that cannot be repeated spoils the whole drawing, so the flag is cleared here and set
// again only by the next Draw. An item count other than the letter count means the kept pixels do
// not stand for the full text. The stored pointer leads into this object and must not outlive it.
void CBezierText::TellKeptLetters(const CDC::KeptTurnedText& kept, COLORREF ink, bool mask, size_t letters)
{
    if (m_bMaskPass || !kept.known || kept.items.size() != letters) {
        m_bLastDrawnKept = false;
        return;
    }
    KeptLaying laying;
    laying.letters = &kept;
    laying.ink = ink;
    laying.mask = mask;
    m_LastLayings.push_back(laying);
}

// Appends to what the caller has already gathered, and leaves it alone on false. A text hidden
// outside design mode returns true with nothing added: repeating that drawing means laying
// nothing.
bool CBezierText::LastDrawingKept(std::vector<KeptLaying>& layings) const
{
    if (!m_bLastDrawnKept)
        return false;
    layings.insert(layings.end(), m_LastLayings.begin(), m_LastLayings.end());
    return true;
}

void CBezierText::ComputeBounds()
{
    std::vector<POINT> corners;
    corners.reserve(m_GlyphQuads.size() * 4);
    for (const auto& cell : m_GlyphQuads) {
        const bool unset = std::all_of(cell.begin(), cell.end(), [](const POINT& p) { return p.x == 0 && p.y == 0; });
        if (!unset)
            corners.insert(corners.end(), cell.begin(), cell.end());
    }
    BoundsAround(corners);
}

void CBezierText::FitOrShow(CDC* dc)
{
    if (m_dwFlags & GOF_AUTOHIDE)
        FitPointSize(dc);
    else
        m_dwFlags |= GOF_SHOWN;  // without Auto Hide nothing else would show it again
}

// Clearing the cells first leaves ComputeBounds no corners to gather. The result of flattening is
// ignored, since the bounds are wanted even for a curve that cannot be cut.
void CBezierText::LayOutHidden()
{
    m_nTextLength = Text().size();
    m_GlyphQuads.clear();
    FlattenCurve(m_ClientPoints, m_nPoints);
    ComputeBounds();
}

void CBezierText::Draw(CDC* dc, const RECT* clip)
{
    NoteDrawing();
    m_LastLayings.clear();
    // A partial drawing, or the mask's own, is never laid again for a
    // whole one.
    m_bLastDrawnKept = !clip && !m_bMaskPass;
    if (!dc || !(m_dwFlags & GOF_COMPLETE))
        return;
    m_nTextLength = Text().size();
    // The projection comes before fitting because TextFits measures the legs between the client
    // points.
    ProjectPoints();
    FitOrShow(dc);
    if (!(m_dwFlags & GOF_SHOWN)) {
        LayOutHidden();
        // Its handles show where it is, to be stretched until it fits.
        if (!m_bMaskPass && InDesignMode() && (m_dwFlags & GOF_USER)) {
            // The editing marks are not kept letters, so this drawing cannot be repeated from kept
            // pixels alone.
            m_bLastDrawnKept = false;
            DrawEditFeedback(dc, m_ClientPoints);
        }
        return;
    }
    // The mask takes the same letters in white: laid out once for both, as
    // a drawing of its own into the mask would lay them out.
    CDC* mask = nullptr;
    // DrawMask and BeginHighlight clear GOF_MASK around their calls, which keeps those drawings
    // out of the canvas mask.
    if ((m_dwFlags & GOF_MASK) && !(m_dwFlags & GOF_DRAGGING) && m_pMapEngine)
        mask = m_pMapEngine->Canvas().GetMaskDC();
    if (!LayOutText(dc, true, mask))
        return;
    if (!m_bMaskPass && InDesignMode() && (m_dwFlags & GOF_SELECTED)) {
        m_bLastDrawnKept = false;
        DrawEditFeedback(dc, m_ClientPoints);
    }
}

// Draws the text in white through the ordinary Draw, with GOF_MASK off so that it does not write
// to the canvas mask as well. Just that one bit is put back afterwards, not the whole flag word,
// because Draw may have changed GOF_SHOWN while fitting.
void CBezierText::DrawMask(CDC* dc)
{
    if (!dc)
        return;
    const COLORREF colour = m_crText;
    const DWORD maskBit = m_dwFlags & GOF_MASK;
    m_crText = kWhite;
    m_dwFlags &= ~static_cast<DWORD>(GOF_MASK);
    m_bMaskPass = true;
    Draw(dc, nullptr);
    m_bMaskPass = false;
    m_dwFlags |= maskBit;
    m_crText = colour;
}

// Tests whole turned cells, so a click between the strokes of a letter still hits the text.
bool CBezierText::HitBody(int x, int y)
{
    for (const auto& cell : m_GlyphQuads) {
        if (std::all_of(cell.begin(), cell.end(), [](const POINT& p) { return p.x == 0 && p.y == 0; }))
            continue;
        if (CGOUtility::PointInPolygon(cell.data(), 4, x, y, true))
            return true;
    }
    return false;
}

// Without a device context nothing can be measured, so the bounds are merely gathered again from
// the cells already there.
void CBezierText::Reshape(CDC* dc)
{
    if (!dc) {
        ComputeBounds();
        return;
    }
    // The bounds of the size the next drawing fits, so that its repaint
    // covers all of it.
    FitOrShow(dc);
    if (m_dwFlags & GOF_SHOWN)
        LayOutText(dc, false);
    else
        LayOutHidden();
}

void CBezierText::Refresh()
{
    Changed();
    m_dwFlags |= GOF_REFRESH | GOF_REFRESH2;
    if (m_pMapEngine)
        m_pMapEngine->Canvas().Refresh();
}

void CBezierText::ShowProperties()
{
    std::unique_ptr<IObjectPropertySheet> sheet = MakeObjectPropertySheet(*this, "Bezier Text");
    if (!sheet)
        return;
    sheet->AddBezierTextPages();
    GiveSizeControl(*sheet, *this);
    BezierTextValues text;
    text.text = m_strText;
    text.colour = m_crText;
    text.font = m_LogFont;
    sheet->SetBezierText(text, FeatureCodeValues{m_nCategory, m_nCode});
    GiveLinks(*sheet, *this);
    sheet->SetTimePeriods(m_dwPeriods);
    // Lent for the time the dialog runs, so that ApplyProperties can reach the sheet. It is
    // cleared below before the sheet is destroyed.
    m_pPropertySheet = sheet.get();
    if (sheet->DoModal() != IDCANCEL)
        TakeProperties(*sheet);
    m_pPropertySheet = nullptr;
}

void CBezierText::ApplyProperties()
{
    if (!m_pPropertySheet)
        return;
    m_GlyphQuads.clear();
    m_nHitKind = kBezierHitNone;
    m_ptLastDrag = POINT{-1, -1};
    TakeProperties(*m_pPropertySheet);
}

// The size is taken over first because SetGeoBox works out its span from m_nPointSize. The redraw
// comes last, when text, font and codes are in place.
void CBezierText::TakeProperties(IObjectPropertySheet& sheet)
{
    TakeSizeControl(sheet, *this);
    MarkEditedByUser(*this);
    SetGeoBox(m_GeoPoints[kBezierPoints - 1]);
    BezierTextValues text;
    FeatureCodeValues code;
    sheet.GetBezierText(text, code);
    m_strText = text.text;
    m_crText = text.colour;
    m_LogFont = text.font;
    m_nCategory = code.category;
    m_nCode = code.code;
    TakeLinks(sheet, *this);
    sheet.GetTimePeriods(&m_dwPeriods);
    RedrawEditedObject(*this);
}

// Takes font and colour and leaves the point sizes alone, as the base version is not called. A
// null pointer or an object of another type changes nothing.
void CBezierText::CopyStyle(const CGraphicObject* other)
{
    const auto* text = dynamic_cast<const CBezierText*>(other);
    if (!text)
        return;
    m_LogFont = text->m_LogFont;
    m_crText = text->m_crText;
}

// Reads and checks the whole point block before touching a field, so a FALSE return leaves the
// object as it was. The result is a complete curve that needs no placing.
BOOL CBezierText::CreateFromFeature(const FeatureRecord& record)
{
    if (!m_pMapEngine)
        return FALSE;
    std::vector<uint8_t> block;
    try {
        int type = 0;
        BOOL more = FALSE;
        block = m_pMapEngine->Document().m_FeatureRecords.ReadBlock(record.dwBlockPosition, &type, &more);
    } catch (const CFileException&) {
        // No store, or a block past its end: the feature has no points.
        return FALSE;
    }
    if (block.size() != kPointBlockBytes)
        return FALSE;
    double points[kBezierPoints][2];
    for (int i = 0; i < kBezierPoints; ++i) {
        // Each point takes 16 bytes, longitude before latitude: point 2 has them at offsets 32 and
        // 40.
        points[i][0] = GetF64(block.data() + 16 * i);
        points[i][1] = GetF64(block.data() + 16 * i + 8);
        if (!std::isfinite(points[i][0]) || !std::isfinite(points[i][1]))
            return FALSE;
    }
    m_strText = record.strName;
    m_nCategory = record.nCategory;
    m_nCode = record.nCode;
    m_dwPeriods = record.dwPeriodMask;
    m_nFeatureWord = static_cast<int>(record.dwWord);
    m_crText = 0;
    m_LogFont = FeatureFont();
    std::memcpy(m_GeoPoints, points, sizeof points);
    m_nDegree = kBezierDegree;
    m_nPoints = kBezierPoints;
    m_dwFlags |= GOF_COMPLETE;
    SetGeoBox(m_GeoPoints[kBezierPoints - 1]);
    return TRUE;
}

// Writes the point block first, because the record has to carry the block's position. The record's
// own coordinates are those of the first control point.
void CBezierText::AddToFeatureDatabase()
{
    FeatureRecord record;
    record.nCategory = m_nCategory;
    record.nCode = m_nCode;
    record.strName = m_strText;  // the record keeps its first 19 characters
    // Stored as whole millionths of a degree: -122.5 becomes -122500000.
    record.nLongitude = TruncToInt(m_GeoPoints[0][0] * 1e6);
    record.nLatitude = TruncToInt(m_GeoPoints[0][1] * 1e6);
    record.dwPeriodMask = m_dwPeriods;
    m_nFeatureWord = 0;

    std::vector<uint8_t> block;
    for (int i = 0; i < kBezierPoints; ++i) {
        PutF64(block, m_GeoPoints[i][0]);
        PutF64(block, m_GeoPoints[i][1]);
    }
    bool reported = false;
    bool added = false;
    if (m_pMapEngine) {
        CFeatureRecordFile& file = m_pMapEngine->Document().m_FeatureRecords;
        try {
            const int64_t position = file.AppendBlock(CFeatureBlockStore::blockPoints, block.data(),
                                                      static_cast<int>(block.size()));
            // Record fields hold 32-bit positions only.
            if (position >= 0 && position <= static_cast<int64_t>(UINT32_MAX)) {
                record.dwBlockPosition = static_cast<DWORD>(position);
                added = file.Append(record, &reported) != FALSE;
            }
        } catch (const CFileException&) {
            // No feature file is open (this program opens none), or it
            // cannot be written.
        }
    }
    // A missing engine, an exception and a position too large for the record all arrive here with
    // both flags false. If Append has told the user already, no second message appears.
    if (!added && !reported)
        AfxMessageBox(kAppendFeatureFailedText, MB_OK);
}
