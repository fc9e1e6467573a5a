// Text output of the device context.
#include <algorithm>

#include <QFontMetrics>
#include <QPainter>

#include "platform/ui/gdi/convert.h"
#include "platform/ui/gdi/dc.h"
#include "platform/ui/gdi/textlayout.h"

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
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, false);
    if (region != QRegion(m_target->rect()))
        p.setClipRegion(region);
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
    int ox = 0;
    if ((m_s.textAlign & TA_CENTER) == TA_CENTER)
        ox = -width / 2;
    else if (m_s.textAlign & TA_RIGHT)
        ox = -width;
    int oy = 0;
    if ((m_s.textAlign & TA_BASELINE) == TA_BASELINE)
        oy = -fm.ascent();
    else if (m_s.textAlign & TA_BOTTOM)
        oy = -fm.height();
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
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, false);
    if (region != QRegion(m_target->rect()))
        p.setClipRegion(region);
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
    QFontMetrics fm(m_s.font.QtFont());
    return SIZE{fm.horizontalAdvance(text), fm.height()};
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
