// Text output of the device context.
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include <QFontMetrics>
#include <QHash>
#include <QPainter>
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
    Touch(QRect(x, y, plat::MeasureTextLine(fm, text, expandTabs), fm.height()) & region.boundingRect());
}

BOOL CDC::TextOut(int x, int y, const QString& text)
{
    plat::ClampCoords(x, y);
    const QFont& font = m_s.font.QtFont();
    QFontMetrics fm(font);
    const int width = fm.horizontalAdvance(text);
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
    p.rotate(-escapement / 10.0);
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
    const int width = fm.horizontalAdvance(text);
    const QPoint offset = AlignedOffset(m_s.textAlign, fm, width);
    const int measured = plat::MeasureTextLine(fm, text, false);
    QPainter p(m_target);
    StartTextPainter(p, *m_target, region);
    p.setFont(font);
    const QRect bounds = region.boundingRect();
    for (int i = 0; i < 5; ++i) {
        int px = at[i].x;
        int py = at[i].y;
        plat::ClampCoords(px, py);
        px += offset.x();
        py += offset.y();
        p.setPen(plat::ToQColor(i < 4 ? halo : m_s.textColor));
        p.drawText(px, py + fm.ascent(), text);
        Touch(QRect(px, py, measured, fm.height()) & bounds);
    }
    return TRUE;
}

namespace {

// An upright text drawn once as a coverage mask, with room round it for
// ink beyond the advance (overhangs, italics).
struct TextMask {
    QImage coverage;  // Grayscale8: 0 none, else lit
    int pad = 0;      // the text's top-left lies at (pad, pad)
    QRect ink;        // the lit pixels' bounds; empty for a blank
    int advance = 0;
};

// The masks of one font, by text. Letters repeat: a map's curved names need
// few distinct masks. The cache keeps to a byte budget (dropped whole when
// over it) and never keeps a mask of a giant font.
using MaskSet = std::unordered_map<QString, TextMask>;

struct MaskCache {
    std::unordered_map<QString, MaskSet> sets;
    size_t bytes = 0;
};

constexpr size_t kMaskBudget = size_t{16} << 20;
constexpr size_t kMaxKeptMask = size_t{1} << 20;

MaskCache& Masks()
{
    static MaskCache cache;
    return cache;
}

MaskSet& MasksOf(const QFont& font)
{
    MaskCache& cache = Masks();
    if (cache.bytes > kMaskBudget) {
        cache.sets.clear();
        cache.bytes = 0;
    }
    return cache.sets[font.key()];
}

TextMask MaskOf(MaskSet& set, const QFont& font, const QFontMetrics& fm, const QString& text)
{
    auto found = set.find(text);
    if (found != set.end())
        return found->second;
    TextMask mask;
    mask.pad = std::max(2, fm.height() / 2);
    mask.advance = fm.horizontalAdvance(text);
    const int w = std::max(1, mask.advance) + 2 * mask.pad;
    const int h = fm.height() + 2 * mask.pad;
    mask.coverage = QImage(w, h, QImage::Format_Grayscale8);
    mask.coverage.fill(0);
    QPainter p(&mask.coverage);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, false);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(mask.pad, mask.pad + fm.ascent(), text);
    p.end();
    // The ink as the font reports it (a pixel more for rounding), within the
    // mask; a blank has none.
    if (!text.trimmed().isEmpty())
        mask.ink = fm.boundingRect(text).translated(mask.pad, mask.pad + fm.ascent()).adjusted(-1, -1, 1, 1) &
                   mask.coverage.rect();
    const size_t bytes = static_cast<size_t>(mask.coverage.sizeInBytes());
    if (bytes <= kMaxKeptMask) {
        Masks().bytes += bytes;
        set.emplace(text, mask);
    }
    return mask;
}

// Walks the device pixels of turned texts within bounds: glyph(area, cell)
// for each text whose turned cell meets them (area within bounds, cell in
// mask pixels), then pixel(px, py, lit, mx, my) for every pixel of the
// area that falls inside the text's mask (mx, my); without kPixels, the
// areas only.
template <bool kPixels = true, class Glyph, class Pixel>
void WalkTurnedText(const CDC::TurnedText* items, int count, const QFont& font, UINT align, bool opaque,
                    const QRect& bounds, Glyph&& glyph, Pixel&& pixel)
{
    const QFontMetrics fm(font);
    MaskSet& masks = MasksOf(font);
    for (int i = 0; i < count; ++i) {
        const CDC::TurnedText& item = items[i];
        int x = item.x;
        int y = item.y;
        plat::ClampCoords(x, y);
        const TextMask mask = MaskOf(masks, font, fm, item.text);
        const int width = mask.advance;
        const QPoint offset = AlignedOffset(align, fm, width);
        const int ox = offset.x();
        const int oy = offset.y();
        // Device = origin + turn(local); each device pixel centre is taken
        // back into the upright mask (nearest pixel).
        QTransform turn;
        turn.translate(x, y);
        turn.rotate(-item.escapement / 10.0);
        turn.translate(ox - mask.pad, oy - mask.pad);
        const QTransform back = turn.inverted();
        const QRect cell(mask.pad, mask.pad, width, fm.height());
        const QRect source = opaque ? (mask.ink | cell) : mask.ink;
        if (source.isEmpty())
            continue;
        const QRect area = turn.mapRect(source).adjusted(-1, -1, 1, 1) & bounds;
        if (area.isEmpty())
            continue;
        glyph(area, cell);
        if constexpr (!kPixels)
            continue;
        // The map back is affine: step it along each row, in 16.16 fixed
        // point (masks and steps are small).
        constexpr double kOne = 65536.0;
        const int64_t stepX = static_cast<int64_t>(std::llround(back.m11() * kOne));
        const int64_t stepY = static_cast<int64_t>(std::llround(back.m12() * kOne));
        const int64_t mw = mask.coverage.width();
        const int64_t mh = mask.coverage.height();
        const uchar* bits = mask.coverage.constBits();
        const qsizetype maskLine = mask.coverage.bytesPerLine();
        for (int py = area.top(); py <= area.bottom(); ++py) {
            const QPointF start = back.map(QPointF(area.left() + 0.5, py + 0.5));
            int64_t lx = static_cast<int64_t>(std::floor(start.x() * kOne));
            int64_t ly = static_cast<int64_t>(std::floor(start.y() * kOne));
            for (int px = area.left(); px <= area.right(); ++px, lx += stepX, ly += stepY) {
                const int64_t mx = lx >> 16;
                const int64_t my = ly >> 16;
                if (mx < 0 || my < 0 || mx >= mw || my >= mh)
                    continue;
                pixel(px, py, bits[my * maskLine + mx] != 0, static_cast<int>(mx), static_cast<int>(my));
            }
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
    QRect cell;
    WalkTurnedText(
        items, count, m_s.font.QtFont(), m_s.textAlign, opaque, region.boundingRect(),
        [&](const QRect& area, const QRect& glyphCell) {
            Touch(area);
            cell = glyphCell;
        },
        [&](int px, int py, bool lit, int mx, int my) {
            if (!lit && !(opaque && cell.contains(mx, my)))
                return;
            if (!rectangular && !region.contains(QPoint(px, py)))
                return;
            reinterpret_cast<QRgb*>(target + py * targetLine)[px] = lit ? ink : paper;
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
    if (!kept.Holds(lf, m_s.textAlign, bounds, items, count)) {
        kept = KeptTurnedText();
        kept.font = lf;
        kept.align = m_s.textAlign;
        kept.bounds = bounds;
        kept.items.assign(items, items + count);
        // Marked on a picture of the letters' areas, so that letters drawn
        // over one another take no more memory than the pixels they cover,
        // and a text in a large clip clears no more than its own area.
        const QFont& font = m_s.font.QtFont();
        WalkTurnedText<false>(
            items, count, font, m_s.textAlign, false, bounds,
            [&](const QRect& area, const QRect&) { kept.touched |= area; }, [](int, int, bool, int, int) {});
        const QRect extent = kept.touched;
        QImage marks(extent.size(), QImage::Format_Grayscale8);
        if (!extent.isEmpty() && marks.isNull())
            return TurnedTextOut(items, count);
        marks.fill(0);
        WalkTurnedText(
            items, count, font, m_s.textAlign, false, bounds, [](const QRect&, const QRect&) {},
            [&](int px, int py, bool on, int, int) {
                if (on)
                    marks.scanLine(py - extent.top())[px - extent.left()] = 1;
            });
        kept.lit = plat::RunsOfMarks(marks, extent.topLeft(), kept.touched);
        kept.known = true;
    }
    FillRunsInClip(kept.lit, plat::ToQRgb(m_s.textColor) | 0xFF000000u);
    if (!kept.touched.isNull())
        Touch(kept.touched);
    return TRUE;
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

namespace {

// Extents measured before, by font and text: a fit tries one text at a
// few sizes on every drawing, and each measure shapes the text anew. Kept
// per thread, and dropped whole past a budget.
struct ExtentCache {
    std::unordered_map<QString, std::unordered_map<QString, SIZE>> fonts;
    size_t entries = 0;
};
constexpr size_t kMaxKeptExtents = 8192;

}  // namespace

SIZE CDC::GetTextExtent(const QString& text) const
{
    thread_local ExtentCache cache;
    const QFont& font = m_s.font.QtFont();
    auto& texts = cache.fonts[font.key()];
    const auto found = texts.find(text);
    if (found != texts.end())
        return found->second;
    QFontMetrics fm(font);
    const SIZE size{fm.horizontalAdvance(text), fm.height()};
    if (cache.entries >= kMaxKeptExtents) {
        cache.fonts.clear();
        cache.entries = 0;
    }
    cache.fonts[font.key()].emplace(text, size);
    ++cache.entries;
    return size;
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
    QFontMetrics fm(m_s.font.QtFont());
    const int lineH = fm.height() + ((format & DT_EXTERNALLEADING) ? std::max(0, fm.leading()) : 0);
    if (text.isEmpty()) {
        if (format & DT_CALCRECT) {
            prc->right = rc.left;
            prc->bottom = rc.top + ((format & DT_SINGLELINE) ? lineH : 0);
        }
        return lineH;
    }
    const int boxW = rc.right - rc.left;
    const std::vector<plat::TextLayoutLine> lines = plat::LayoutText(fm, text, boxW, format);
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
