#include "platform/ui/gdi/textlayout.h"

#include <array>
#include <unordered_map>
#include <utility>

#include <QStringList>

#include "platform/ui/gdi/gdiconst.h"

namespace plat {

namespace {

bool IsBlank(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }

// Removes the '&' markers; gives the index of the marked character.
QString StripPrefix(const QString& s, int* mnemonic)
{
    QString out;
    out.reserve(s.size());
    *mnemonic = -1;
    for (int i = 0; i < s.size(); ++i) {
        if (s[i] == QLatin1Char('&')) {
            if (i + 1 < s.size() && s[i + 1] == QLatin1Char('&')) {
                out += QLatin1Char('&');
                ++i;
                continue;
            }
            if (i + 1 < s.size() && *mnemonic < 0)
                *mnemonic = static_cast<int>(out.size());
            continue;
        }
        out += s[i];
    }
    return out;
}

template <class Measure>
int TrimmedWidth(const Measure& measure, const QString& s)
{
    int end = static_cast<int>(s.size());
    while (end > 0 && IsBlank(s[end - 1]))
        --end;
    return measure(s.left(end));
}

// Widths measured before, by font and line, for each way of reading tabs.
// Kept per thread, and dropped whole past a budget. Lines longer than a
// caption are not kept: shortening one to an ellipsis measures every
// shorter start of it, which would fill the budget with copies of the
// whole line.
struct LineWidthCache {
    // The keys of the fonts asked for last: a font's key is a long string
    // to build, and a caption or a label alternates two or three fonts.
    struct KnownFont {
        QFont font;
        QString key;
    };
    std::array<KnownFont, 4> recent;
    size_t nextRecent = 0;
    std::unordered_map<QString, std::unordered_map<QString, int>> fonts[2];
    size_t entries = 0;

    const QString& KeyOf(const QFont& font)
    {
        for (const KnownFont& known : recent)
            if (!known.key.isEmpty() && known.font == font)
                return known.key;
        KnownFont& slot = recent[nextRecent];
        nextRecent = (nextRecent + 1) % recent.size();
        slot.font = font;
        slot.key = font.key();
        return slot.key;
    }
};
constexpr size_t kMaxKeptLineWidths = 8192;
constexpr qsizetype kMaxKeptLineLength = 256;

template <class Measure>
std::vector<TextLayoutLine> Layout(const Measure& measure, const QString& text, int width, UINT format);

}  // namespace

int MeasureTextLine(const QFontMetrics& fm, const QString& line, bool expandTabs)
{
    if (!expandTabs || !line.contains(QLatin1Char('\t')))
        return fm.horizontalAdvance(line);
    const int stop = qMax(1, fm.averageCharWidth() * 8);
    int x = 0;
    int start = 0;
    for (int i = 0; i <= line.size(); ++i) {
        if (i == line.size() || line[i] == QLatin1Char('\t')) {
            x += fm.horizontalAdvance(line.mid(start, i - start));
            if (i < line.size())
                x = (x / stop + 1) * stop;
            start = i + 1;
        }
    }
    return x;
}

int MeasureTextLine(const QFont& font, const QString& line, bool expandTabs)
{
    if (line.size() > kMaxKeptLineLength)
        return MeasureTextLine(QFontMetrics(font), line, expandTabs);
    thread_local LineWidthCache cache;
    const QString& key = cache.KeyOf(font);
    auto& widths = cache.fonts[expandTabs ? 1 : 0];
    const auto known = widths.find(key);
    if (known != widths.end()) {
        const auto found = known->second.find(line);
        if (found != known->second.end())
            return found->second;
    }
    const int width = MeasureTextLine(QFontMetrics(font), line, expandTabs);
    if (cache.entries >= kMaxKeptLineWidths) {
        for (auto& set : cache.fonts)
            set.clear();
        cache.entries = 0;
    }
    widths[key].emplace(line, width);
    ++cache.entries;
    return width;
}

std::vector<TextLayoutLine> LayoutText(const QFontMetrics& fm, const QString& text, int width, UINT format)
{
    const bool tabs = (format & DT_EXPANDTABS) != 0;
    return Layout([&fm, tabs](const QString& line) { return MeasureTextLine(fm, line, tabs); }, text, width, format);
}

std::vector<TextLayoutLine> LayoutText(const QFont& font, const QString& text, int width, UINT format)
{
    const bool tabs = (format & DT_EXPANDTABS) != 0;
    return Layout([&font, tabs](const QString& line) { return MeasureTextLine(font, line, tabs); }, text, width,
                  format);
}

namespace {

template <class Measure>
std::vector<TextLayoutLine> Layout(const Measure& measure, const QString& text, int width, UINT format)
{
    std::vector<QString> paragraphs;
    if (format & DT_SINGLELINE) {
        QString one = text;
        one.remove(QLatin1Char('\r'));
        one.remove(QLatin1Char('\n'));
        paragraphs.push_back(one);
    } else {
        for (QString p : text.split(QLatin1Char('\n'))) {
            if (p.endsWith(QLatin1Char('\r')))
                p.chop(1);
            paragraphs.push_back(p);
        }
    }

    std::vector<TextLayoutLine> lines;
    const bool wrap = (format & DT_WORDBREAK) && !(format & DT_SINGLELINE);
    for (const QString& raw : paragraphs) {
        int mnemonic = -1;
        const QString s = (format & DT_NOPREFIX) ? raw : StripPrefix(raw, &mnemonic);
        auto addLine = [&](int start, int end) {
            TextLayoutLine line;
            line.text = s.mid(start, end - start);
            line.width = wrap ? TrimmedWidth(measure, line.text) : measure(line.text);
            if (mnemonic >= start && mnemonic < end)
                line.mnemonic = mnemonic - start;
            lines.push_back(line);
        };
        if (!(format & DT_WORDBREAK) || (format & DT_SINGLELINE)) {
            addLine(0, static_cast<int>(s.size()));
            continue;
        }
        const int n = static_cast<int>(s.size());
        int pos = 0;
        std::vector<std::pair<int, int>> words;  // (end of the word, end of the blanks after it)
        for (;;) {
            const int lineStart = pos;
            words.clear();
            // The words of the line so far, read only as far as asked.
            const auto wordAt = [&](size_t k) {
                while (words.size() <= k) {
                    int we = words.empty() ? lineStart : words.back().second;
                    if (we >= n)
                        return false;
                    while (we < n && !IsBlank(s[we]))
                        ++we;
                    int be = we;
                    while (be < n && IsBlank(s[be]))
                        ++be;
                    words.emplace_back(we, be);
                }
                return true;
            };
            const auto fitsTo = [&](size_t k) {
                return measure(s.mid(lineStart, words[k].first - lineStart)) <= width;
            };
            // The line takes words while it fits. A longer start of a line is
            // never narrower, so the first word that no longer fits is
            // bracketed by doubling and then found by halving: the work
            // stays in proportion to the line, not to the paragraph.
            size_t lo = 0, hi = 0;  // words below lo fit; hi is past the end or does not fit
            for (size_t step = 1;; step *= 2) {
                const size_t k = lo + step - 1;
                if (!wordAt(k)) {
                    hi = words.size();
                    break;
                }
                if (!fitsTo(k)) {
                    hi = k;
                    break;
                }
                lo = k + 1;
            }
            while (lo < hi) {
                const size_t mid = lo + (hi - lo) / 2;
                if (fitsTo(mid))
                    lo = mid + 1;
                else
                    hi = mid;
            }
            size_t taken = lo;  // words that fit
            // A word wider than the box stands alone, after any blanks that
            // begin the line.
            if (taken < words.size() && (taken == 0 || words[taken - 1].first == lineStart))
                ++taken;
            const int lineEnd = taken ? words[taken - 1].first : lineStart;
            const int i = taken ? words[taken - 1].second : lineStart;
            addLine(lineStart, i > lineEnd ? i : lineEnd);
            if (i >= n)
                break;
            pos = i;
        }
    }

    if (format & DT_END_ELLIPSIS) {
        const QString dots = QStringLiteral("...");
        for (TextLayoutLine& line : lines) {
            if (line.width <= width)
                continue;
            QString cut = line.text;
            while (!cut.isEmpty() && measure(cut + dots) > width)
                cut.chop(1);
            if (line.mnemonic >= cut.size())
                line.mnemonic = -1;
            line.text = cut + dots;
            line.width = measure(line.text);
        }
    }
    return lines;
}

}  // namespace

}  // namespace plat
