// Text output of the device context.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <unordered_map>

#include <QFontMetrics>
#include <QHash>
#include <QPainter>
#include <QTextLayout>
#include <QTransform>

#include "platform/ui/gdi/convert.h"
#include "platform/ui/gdi/dc.h"
#include "platform/ui/gdi/fontmap.h"
#include "platform/ui/gdi/textlayout.h"

namespace {

// Where a text's cell starts from the point TextOut is given, by the
// alignment flags.
QPoint AlignedOffset(UINT align, const QFontMetrics& fm, int width)
{
    int ox = 0;
    if ((align & TA_CENTER) == TA_CENTER)
        ox = -width / 2;
    else if (align & TA_RIGHT)
        ox = -width;
    int oy = 0;
    if ((align & TA_BASELINE) == TA_BASELINE)
        oy = -fm.ascent();
    else if (align & TA_BOTTOM)
        oy = -fm.height();
    return QPoint(ox, oy);
}

// Text is drawn without smoothing, clipped to the region unless that is
// the whole picture.
void StartTextPainter(QPainter& p, const QImage& target, const QRegion& region)
{
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, false);
    if (region != QRegion(target.rect()))
        p.setClipRegion(region);
}

}  // namespace

void CDC::TextLine(int x, int y, const QString& text, const QRegion* clip, bool expandTabs, int tabWidth,
                   int mnemonic)
{
    const QFont& font = m_s.font.QtFont();
    QFontMetrics fm(font);
    QRegion region = EffectiveClip();
    if (clip)
        region &= *clip;
    if (region.isEmpty())
        return;
    QPainter p(m_target);
    StartTextPainter(p, *m_target, region);
    p.setFont(font);
    p.setPen(plat::ToQColor(m_s.textColor));
    const int baseline = y + fm.ascent();
    if (expandTabs && text.contains(QLatin1Char('\t'))) {
        int cx = 0;
        int start = 0;
        const int stop = qMax(1, tabWidth);
        for (int i = 0; i <= text.size(); ++i) {
            if (i == text.size() || text[i] == QLatin1Char('\t')) {
                const QString seg = text.mid(start, i - start);
                p.drawText(x + cx, baseline, seg);
                cx += fm.horizontalAdvance(seg);
                if (i < text.size())
                    cx = (cx / stop + 1) * stop;
                start = i + 1;
            }
        }
    } else {
        p.drawText(x, baseline, text);
    }
    if (mnemonic >= 0 && mnemonic < text.size()) {
        const int x0 = x + plat::MeasureTextLine(fm, text.left(mnemonic), expandTabs);
        const int w = fm.horizontalAdvance(text[mnemonic]);
        if (w > 0)
            p.fillRect(QRect(x0, baseline + 1, w, 1), plat::ToQColor(m_s.textColor));
    }
    p.end();
    Touch(QRect(x, y, plat::MeasureTextLine(font, text, expandTabs), fm.height()) & region.boundingRect());
}

BOOL CDC::TextOut(int x, int y, const QString& text)
{
    plat::ClampCoords(x, y);
    const QFont& font = m_s.font.QtFont();
    QFontMetrics fm(font);
    const int width = plat::MeasureTextLine(font, text, false);
    const QPoint offset = AlignedOffset(m_s.textAlign, fm, width);
    const int ox = offset.x();
    const int oy = offset.y();
    const int escapement = m_s.font.Escapement();
    if (escapement == 0) {
        if (m_s.bkMode == OPAQUE)
            FillSolidRect(x + ox, y + oy, width, fm.height(), m_s.bkColor);
        TextLine(x + ox, y + oy, text, nullptr, false, 0, -1);
        return TRUE;
    }
    const QRegion region = EffectiveClip();
    if (region.isEmpty())
        return TRUE;
    QPainter p(m_target);
    StartTextPainter(p, *m_target, region);
    p.translate(x, y);
    // Negated as a double: the most negative escapement has no int opposite.
    p.rotate(-(escapement / 10.0));
    const QRect cell(ox, oy, width, fm.height());
    if (m_s.bkMode == OPAQUE)
        p.fillRect(cell, plat::ToQColor(m_s.bkColor));
    p.setFont(font);
    p.setPen(plat::ToQColor(m_s.textColor));
    p.drawText(ox, oy + fm.ascent(), text);
    Touch(p.transform().mapRect(cell).adjusted(-1, -1, 1, 1) & region.boundingRect());
    p.end();
    return TRUE;
}

BOOL CDC::HaloTextOut(int x, int y, const QString& text, COLORREF halo)
{
    const POINT at[5] = {{x, y - 1}, {x - 1, y}, {x, y + 1}, {x + 1, y}, {x, y}};
    // A filled background or a turned font takes the plain way.
    if (m_s.bkMode == OPAQUE || m_s.font.Escapement() != 0) {
        const COLORREF colour = SetTextColor(halo);
        for (int i = 0; i < 4; ++i)
            TextOut(at[i].x, at[i].y, text);
        SetTextColor(colour);
        return TextOut(x, y, text);
    }
    const QFont& font = m_s.font.QtFont();
    const QFontMetrics fm(font);
    const QRegion region = EffectiveClip();
    if (region.isEmpty())
        return TRUE;
    const int width = plat::MeasureTextLine(font, text, false);
    const QPoint offset = AlignedOffset(m_s.textAlign, fm, width);
    QPainter p(m_target);
    StartTextPainter(p, *m_target, region);
    p.setFont(font);
    // The text is shaped once and laid five times. Lines the layout would
    // draw otherwise than a plain drawText (decorations, control
    // characters) are drawn as text each time.
    const bool plain = !font.underline() && !font.strikeOut() && !font.overline() &&
                       std::none_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x20; });
    QTextLayout layout(text, font, m_target);
    QTextLine line;
    if (plain) {
        layout.setCacheEnabled(true);
        layout.beginLayout();
        line = layout.createLine();
        layout.endLayout();
    }
    const QRect bounds = region.boundingRect();
    for (int i = 0; i < 5; ++i) {
        int px = at[i].x;
        int py = at[i].y;
        plat::ClampCoords(px, py);
        px += offset.x();
        py += offset.y();
        p.setPen(plat::ToQColor(i < 4 ? halo : m_s.textColor));
        const int baseline = py + fm.ascent();
        if (line.isValid())
            line.draw(&p, QPointF(px, baseline - line.ascent()));
        else
            p.drawText(px, baseline, text);
        Touch(QRect(px, py, width, fm.height()) & bounds);
    }
    return TRUE;
}

namespace {

// A text drawn once, turned to one angle, as TextOut draws it there: a
// coverage mask that a turned text of that angle is laid down from.
struct TurnedMask {
    QImage coverage;  // Grayscale8: kLit ink, kCell the cell behind it, 0 neither
    QPoint origin;    // the mask pixel under the text's reference point
    QRect ink;        // the lit pixels' bounds; empty for a blank
    QRect cell;       // the bounds of ink and cell together
};

constexpr uchar kLit = 255;
constexpr uchar kCell = 128;

// The masks of one font, by text, angle and alignment. Letters repeat and a
// curve turns them by few angles: a map's curved names need few distinct
// masks. The cache keeps to a byte budget (dropped whole when over it) and
// never keeps a mask of a giant font.
struct MaskKey {
    QString text;
    int degrees;
    UINT align;
    bool operator==(const MaskKey& o) const { return degrees == o.degrees && align == o.align && text == o.text; }
};

struct MaskKeyHash {
    size_t operator()(const MaskKey& k) const
    {
        return qHash(k.text) ^ (static_cast<size_t>(k.degrees) * 0x9E3779B1u) ^ (static_cast<size_t>(k.align) << 20);
    }
};

using MaskSet = std::unordered_map<MaskKey, TurnedMask, MaskKeyHash>;

struct MaskCache {
    std::unordered_map<QString, MaskSet> sets;
    size_t bytes = 0;
    // The set last asked for, by the font it was made from: a font's key
    // is a long string to build, and a curved text asks once a letter
    // pass.
    bool lastKnown = false;
    LOGFONTA lastFont;
    MaskSet* last = nullptr;
};

constexpr size_t kMaskBudget = size_t{16} << 20;
constexpr size_t kMaxKeptMask = size_t{1} << 20;

MaskCache& Masks()
{
    static MaskCache cache;
    return cache;
}

// The masks of the font made from lf.
MaskSet& MasksOf(const LOGFONTA& lf, const QFont& font)
{
    MaskCache& cache = Masks();
    if (cache.bytes > kMaskBudget) {
        cache.sets.clear();
        cache.bytes = 0;
        cache.lastKnown = false;
    }
    if (!cache.lastKnown || !plat::SameLogFont(cache.lastFont, lf)) {
        cache.last = &cache.sets[font.key()];
        cache.lastFont = lf;
        cache.lastKnown = true;
    }
    return *cache.last;
}

// The angle a mask is made at: the escapement to the whole degree.
int MaskDegrees(int escapement)
{
    const int degrees = static_cast<int>(std::lround(escapement / 10.0)) % 360;
    return degrees < 0 ? degrees + 360 : degrees;
}

// The text's cell before it is turned, from its reference point.
QRect UnturnedCell(const QFontMetrics& fm, const QString& text, UINT align)
{
    const int width = fm.horizontalAdvance(text);
    const QPoint offset = AlignedOffset(align, fm, width);
    return QRect(offset.x(), offset.y(), width, fm.height());
}

// What the mask of a text turned by degrees covers, from the reference point.
QRect TurnedReach(const QFontMetrics& fm, const QRect& cell, int degrees)
{
    // Room round the cell for ink beyond the advance (overhangs, italics).
    const int pad = std::max(2, fm.height() / 2);
    QTransform turn;
    turn.rotate(-degrees);
    const QRectF reach = turn.mapRect(QRectF(cell.adjusted(-pad, -pad, pad, pad)));
    const int left = static_cast<int>(std::floor(reach.left())) - 1;
    const int top = static_cast<int>(std::floor(reach.top())) - 1;
    const int right = static_cast<int>(std::ceil(reach.right())) + 1;
    const int bottom = static_cast<int>(std::ceil(reach.bottom())) + 1;
    return QRect(left, top, right - left, bottom - top);
}

TurnedMask MakeTurnedMask(const QFont& font, const QFontMetrics& fm, const QString& text, int degrees, UINT align)
{
    const QRect cell = UnturnedCell(fm, text, align);
    const QRect reach = TurnedReach(fm, cell, degrees);
    TurnedMask mask;
    mask.origin = -reach.topLeft();
    mask.coverage = QImage(reach.width(), reach.height(), QImage::Format_Grayscale8);
    if (mask.coverage.isNull())
        return mask;
    mask.coverage.fill(0);
    QPainter p(&mask.coverage);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, false);
    p.translate(mask.origin);
    p.rotate(-degrees);
    p.fillRect(cell, QColor(kCell, kCell, kCell));
    p.setFont(font);
    p.setPen(QColor(kLit, kLit, kLit));
    p.drawText(cell.left(), cell.top() + fm.ascent(), text);
    p.end();
    // Each row is searched from both ends, for the cell's first and last
    // pixel and, between them, the ink's.
    int inkLeft = INT32_MAX, inkTop = INT32_MAX, inkRight = -1, inkBottom = -1;
    int cellLeft = INT32_MAX, cellTop = INT32_MAX, cellRight = -1, cellBottom = -1;
    const int maskWidth = mask.coverage.width();
    const int maskHeight = mask.coverage.height();
    for (int y = 0; y < maskHeight; ++y) {
        const uchar* row = mask.coverage.constScanLine(y);
        const uchar* const end = row + maskWidth;
        const uchar* first = std::find_if(row, end, [](uchar v) { return v != 0; });
        if (first == end)
            continue;
        const uchar* last = end - 1;
        while (*last == 0)
            --last;
        cellLeft = std::min(cellLeft, static_cast<int>(first - row));
        cellRight = std::max(cellRight, static_cast<int>(last - row));
        cellTop = std::min(cellTop, y), cellBottom = y;
        const uchar* firstInk = std::find(first, last + 1, kLit);
        if (firstInk == last + 1)
            continue;
        const uchar* lastInk = last;
        while (*lastInk != kLit)
            --lastInk;
        inkLeft = std::min(inkLeft, static_cast<int>(firstInk - row));
        inkRight = std::max(inkRight, static_cast<int>(lastInk - row));
        inkTop = std::min(inkTop, y), inkBottom = y;
    }
    if (inkRight >= 0)
        mask.ink = QRect(QPoint(inkLeft, inkTop), QPoint(inkRight, inkBottom));
    if (cellRight >= 0)
        mask.cell = QRect(QPoint(cellLeft, cellTop), QPoint(cellRight, cellBottom));
    return mask;
}

// The mask of the text, kept or made; null, and none made, when it is not
// kept and would lie wholly outside bounds with its reference point at at:
// a letter of a big font off the picture costs as much as one on it.
const TurnedMask* MaskOf(MaskSet& set, const QFont& font, const QFontMetrics& fm, const QString& text, int degrees,
                         UINT align, const QPoint& at, const QRect& bounds, TurnedMask& scratch)
{
    MaskKey key{text, degrees, align};
    auto found = set.find(key);
    if (found != set.end())
        return &found->second;
    if (!TurnedReach(fm, UnturnedCell(fm, text, align), degrees).translated(at).intersects(bounds))
        return nullptr;
    scratch = MakeTurnedMask(font, fm, text, degrees, align);
    const size_t bytes = static_cast<size_t>(scratch.coverage.sizeInBytes());
    if (bytes > kMaxKeptMask)
        return &scratch;
    Masks().bytes += bytes;
    return &set.emplace(std::move(key), scratch).first->second;
}

// Walks the device pixels of turned texts within bounds: glyph(area,
// whole) for each text whose mask (its ink, or with opaque its cell too)
// is not blank, area being the part of the whole within the bounds (null
// for none), then, where there is such a part, pixel(px, py, value) for
// every pixel of it, the value kLit, kCell or 0; without kPixels, the
// areas only.
template <bool kPixels = true, class Glyph, class Pixel>
void WalkTurnedText(const CDC::TurnedText* items, int count, const LOGFONTA& lf, const QFont& font, UINT align,
                    bool opaque, const QRect& bounds, Glyph&& glyph, Pixel&& pixel)
{
    const QFontMetrics fm(font);
    MaskSet& masks = MasksOf(lf, font);
    TurnedMask scratch;
    for (int i = 0; i < count; ++i) {
        const CDC::TurnedText& item = items[i];
        int x = item.x;
        int y = item.y;
        plat::ClampCoords(x, y);
        const TurnedMask* made =
            MaskOf(masks, font, fm, item.text, MaskDegrees(item.escapement), align, QPoint(x, y), bounds, scratch);
        if (!made) {
            // Whatever it lights lies outside the bounds.
            glyph(QRect(), QRect(x, y, 1, 1));
            continue;
        }
        const TurnedMask& mask = *made;
        const QRect source = opaque ? mask.cell : mask.ink;
        if (source.isEmpty())
            continue;
        const QPoint at(x - mask.origin.x(), y - mask.origin.y());
        const QRect whole = source.translated(at);
        const QRect area = whole & bounds;
        glyph(area, whole);
        if (area.isEmpty())
            continue;
        if constexpr (!kPixels)
            continue;
        const uchar* bits = mask.coverage.constBits();
        const qsizetype maskLine = mask.coverage.bytesPerLine();
        for (int py = area.top(); py <= area.bottom(); ++py) {
            const uchar* row = bits + (py - at.y()) * maskLine;
            for (int px = area.left(); px <= area.right(); ++px)
                pixel(px, py, row[px - at.x()]);
        }
    }
}

}  // namespace

BOOL CDC::TurnedTextOut(const TurnedText* items, int count)
{
    if (!items || count <= 0)
        return TRUE;
    const QRegion& region = EffectiveClip();
    if (region.isEmpty())
        return TRUE;
    const bool rectangular = region.rectCount() == 1;
    const QRgb ink = plat::ToQRgb(m_s.textColor) | 0xFF000000u;
    const QRgb paper = plat::ToQRgb(m_s.bkColor) | 0xFF000000u;
    const bool opaque = m_s.bkMode == OPAQUE;
    uchar* target = m_target->bits();
    const qsizetype targetLine = m_target->bytesPerLine();
    WalkTurnedText(
        items, count, m_s.font.GetLogFont(), m_s.font.QtFont(), m_s.textAlign, opaque, region.boundingRect(),
        [&](const QRect& area, const QRect&) {
            if (!area.isEmpty())
                Touch(area);
        },
        [&](int px, int py, uchar value) {
            if (value != kLit && !(opaque && value == kCell))
                return;
            if (!rectangular && !region.contains(QPoint(px, py)))
                return;
            reinterpret_cast<QRgb*>(target + py * targetLine)[px] = value == kLit ? ink : paper;
        });
    return TRUE;
}

bool CDC::KeptTurnedText::Holds(const LOGFONTA& lf, UINT textAlign, const QRect& clipBounds,
                                const TurnedText* texts, int count) const
{
    auto same = [](const TurnedText& a, const TurnedText& b) {
        return a.x == b.x && a.y == b.y && a.escapement == b.escapement && a.text == b.text;
    };
    return known && plat::SameLogFont(font, lf) && align == textAlign && bounds == clipBounds &&
           std::equal(items.begin(), items.end(), texts, texts + count, same);
}

bool CDC::KeptTurnedText::HoldsMoved(const LOGFONTA& lf, UINT textAlign, const QRect& clipBounds,
                                     const TurnedText* texts, int count, QPoint& by) const
{
    // A letter's pixels are its mask's wherever it stands, so a text moved
    // by whole pixels lights the same pixels moved, as long as no letter
    // met the edge of the clip's bounds before or after.
    if (!known || !within || items.empty() || items.size() != static_cast<size_t>(count) ||
        !plat::SameLogFont(font, lf) || align != textAlign || bounds != clipBounds)
        return false;
    constexpr int64_t kFar = int64_t{1} << 20;
    const int64_t dx = int64_t{texts[0].x} - items[0].x;
    const int64_t dy = int64_t{texts[0].y} - items[0].y;
    if (dx < -kFar || dx > kFar || dy < -kFar || dy > kFar)
        return false;
    for (int i = 0; i < count; ++i) {
        const TurnedText& a = items[static_cast<size_t>(i)];
        const TurnedText& b = texts[i];
        if (int64_t{b.x} - a.x != dx || int64_t{b.y} - a.y != dy || a.escapement != b.escapement || a.text != b.text)
            return false;
    }
    by = QPoint(static_cast<int>(dx), static_cast<int>(dy));
    return touched.isNull() || clipBounds.contains(touched.translated(by));
}

void CDC::KeptTurnedText::Move(const QPoint& by, const TurnedText* texts, int count)
{
    // Blank texts light nothing: their empty corner, moved move after move,
    // would go on past the end of int.
    if (!touched.isNull()) {
        lit.Move(by.x(), by.y());
        touched.translate(by);
    }
    items.assign(texts, texts + count);
}

BOOL CDC::TurnedTextOut(const TurnedText* items, int count, KeptTurnedText& kept)
{
    if (m_s.bkMode == OPAQUE)
        return TurnedTextOut(items, count);
    if (!items || count <= 0)
        return TRUE;
    const QRegion& region = EffectiveClip();
    if (region.isEmpty())
        return TRUE;
    // Where a row of a turned text starts depends on the clip's bounds, so
    // the lit pixels hold only for the same bounds.
    const QRect bounds = region.boundingRect();
    const LOGFONTA& lf = m_s.font.GetLogFont();
    const bool same = kept.Holds(lf, m_s.textAlign, bounds, items, count);
    QPoint by;
    if (!same && kept.HoldsMoved(lf, m_s.textAlign, bounds, items, count, by)) {
        kept.Move(by, items, count);
    } else if (!same) {
        kept = KeptTurnedText();
        kept.font = lf;
        kept.align = m_s.textAlign;
        kept.bounds = bounds;
        kept.items.assign(items, items + count);
        // Marked on a picture of the letters' areas, so that letters drawn
        // over one another take no more memory than the pixels they cover,
        // and a text in a large clip clears no more than its own area.
        const QFont& font = m_s.font.QtFont();
        kept.within = true;
        WalkTurnedText<false>(
            items, count, lf, font, m_s.textAlign, false, bounds,
            [&](const QRect& area, const QRect& whole) {
                kept.touched |= area;
                kept.within = kept.within && area == whole;
            },
            [](int, int, uchar) {});
        const QRect extent = kept.touched;
        QImage marks(extent.size(), QImage::Format_Grayscale8);
        if (!extent.isEmpty() && marks.isNull())
            return TurnedTextOut(items, count);
        marks.fill(0);
        WalkTurnedText(
            items, count, lf, font, m_s.textAlign, false, bounds, [](const QRect&, const QRect&) {},
            [&](int px, int py, uchar value) {
                if (value == kLit)
                    marks.scanLine(py - extent.top())[px - extent.left()] = 1;
            });
        if (!plat::RowSpans::Make({}, plat::RunsOfMarks(marks, extent.topLeft(), kept.touched), kept.lit)) {
            kept = KeptTurnedText();
            return TurnedTextOut(items, count);
        }
        kept.known = true;
    }
    SetKeptLetters(kept, m_s.textColor);
    return TRUE;
}

void CDC::SetLitRows(const QRect& touched, const plat::RowSpansView& lit, COLORREF ink)
{
    // The lit pixels lie within the touched area: set there in one walk of
    // their rows (with no inside to tint), they touch no more than it.
    if (lit.Rows() > 0)
        MultiplyAndSetRows(touched, lit, RGB(255, 255, 255), &ink);
    if (!touched.isNull())
        Touch(touched);
}

BOOL CDC::ExtTextOut(int x, int y, UINT options, const RECT* rc, const QString& text)
{
    if (rc && (options & ETO_OPAQUE))
        FillSolidRect(*rc, m_s.bkColor);
    if (!rc || !(options & ETO_CLIPPED)) {
        // The rectangle, when opaque, already holds the background.
        const int mode = (rc && (options & ETO_OPAQUE)) ? SetBkMode(TRANSPARENT) : m_s.bkMode;
        TextOut(x, y, text);
        SetBkMode(mode);
        return TRUE;
    }
    const int saved = SaveDC();
    IntersectClipRect(*rc);
    if (options & ETO_OPAQUE)
        SetBkMode(TRANSPARENT);
    TextOut(x, y, text);
    RestoreDC(saved);
    return TRUE;
}

SIZE CDC::GetTextExtent(const QString& text) const
{
    // The width comes from the per-thread cache of measured lines: a fit
    // tries one text at a few sizes on every drawing, and each measure
    // shapes the text anew.
    const QFont& font = m_s.font.QtFont();
    return SIZE{plat::MeasureTextLine(font, text, false), QFontMetrics(font).height()};
}

BOOL CDC::GetTextMetrics(TEXTMETRICA* tm) const
{
    if (!tm)
        return FALSE;
    QFontMetrics fm(m_s.font.QtFont());
    tm->tmHeight = fm.height();
    tm->tmAscent = fm.ascent();
    tm->tmDescent = fm.descent();
    tm->tmInternalLeading = std::max(0, fm.height() - m_s.font.QtFont().pixelSize());
    tm->tmExternalLeading = std::max(0, fm.leading());
    tm->tmAveCharWidth = fm.averageCharWidth();
    tm->tmMaxCharWidth = fm.maxWidth();
    tm->tmWeight = m_s.font.GetLogFont().lfWeight == 0 ? 400 : m_s.font.GetLogFont().lfWeight;
    return TRUE;
}

int CDC::DrawText(const QString& text, RECT* prc, UINT format)
{
    if (!prc)
        return 0;
    RECT rc{plat::ClampCoord(prc->left), plat::ClampCoord(prc->top), plat::ClampCoord(prc->right),
            plat::ClampCoord(prc->bottom)};
    const QFont& font = m_s.font.QtFont();
    QFontMetrics fm(font);
    const int lineH = fm.height() + ((format & DT_EXTERNALLEADING) ? std::max(0, fm.leading()) : 0);
    if (text.isEmpty()) {
        if (format & DT_CALCRECT) {
            prc->right = rc.left;
            prc->bottom = rc.top + ((format & DT_SINGLELINE) ? lineH : 0);
        }
        return lineH;
    }
    const int boxW = rc.right - rc.left;
    const std::vector<plat::TextLayoutLine> lines = plat::LayoutText(font, text, boxW, format);
    int widest = 0;
    for (const auto& l : lines)
        widest = std::max(widest, l.width);
    const int total = lineH * static_cast<int>(lines.size());
    if (format & DT_CALCRECT) {
        prc->right = plat::ClampCoord(int64_t(rc.left) + widest);
        prc->bottom = plat::ClampCoord(int64_t(rc.top) + total);
        return total;
    }
    int y = rc.top;
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER)
            y = rc.top + (rc.bottom - rc.top - lineH) / 2;
        else if (format & DT_BOTTOM)
            y = rc.bottom - lineH;
    }
    const QRegion box(plat::ToQRect(rc));
    const QRegion* clip = (format & DT_NOCLIP) ? nullptr : &box;
    const bool tabs = (format & DT_EXPANDTABS) != 0;
    const int tabWidth = fm.averageCharWidth() * 8;
    for (const auto& l : lines) {
        int x = rc.left;
        if (format & DT_CENTER)
            x = rc.left + (boxW - l.width) / 2;
        else if (format & DT_RIGHT)
            x = rc.right - l.width;
        if (m_s.bkMode == OPAQUE) {
            const QRegion cell = QRegion(x, y, l.width, lineH) & (clip ? *clip : QRegion(x, y, l.width, lineH));
            for (const QRect& r : cell)
                FillSolidRect(plat::FromQRect(r), m_s.bkColor);
        }
        TextLine(x, y, l.text, clip, tabs, tabWidth, l.mnemonic);
        y += lineH;
    }
    if ((format & DT_SINGLELINE) && (format & (DT_VCENTER | DT_BOTTOM)))
        return y - rc.top;
    return total;
}
