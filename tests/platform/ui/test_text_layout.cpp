// Line breaking for text in a box, held to the plain word-by-word breaking
// it replaced: the same lines for every text, width and format.
#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <gtest/gtest.h>

#include <vector>

#include "platform/ui/gdi/gdiconst.h"
#include "platform/ui/gdi/textlayout.h"

namespace {

// Only these two characters allow a break; a no-break space counts as part of its word.
bool IsBlank(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }

// The word-by-word breaking of one paragraph without '&' markers: each word
// is measured with the line so far.
std::vector<QString> WordByWord(const QFontMetrics& fm, const QString& s, int width, bool tabs)
{
    std::vector<QString> lines;
    const int n = static_cast<int>(s.size());
    int pos = 0;
    // Each round makes one line. The body runs at least once, so an empty text still gives one
    // empty line.
    for (;;) {
        const int lineStart = pos;
        int lineEnd = pos;
        int i = pos;
        while (i < n) {
            int we = i;
            while (we < n && !IsBlank(s[we]))
                ++we;
            int be = we;
            while (be < n && IsBlank(s[be]))
                ++be;
            // The line is measured whole, from its start to the end of this word, because a tab's
            // width depends on where it falls. Blanks after the word are left out, so they never
            // push a line over the width.
            const int w = plat::MeasureTextLine(fm, s.mid(lineStart, we - lineStart), tabs);
            // The first word of a line is taken however wide it is. Breaking here with nothing
            // taken would leave pos where it was, and the outer loop would never end.
            if (lineEnd > lineStart && w > width)
                break;
            lineEnd = we;
            i = be;
            // Reached with a word that is too wide only when it is the first on its line: it
            // stands there alone, with the blanks behind it.
            if (w > width)
                break;
        }
        // By now i is past the blanks after the last word taken, so those blanks stay at the end
        // of this line and the next one starts with a word. When only "one" fits, "one two" gives
        // "one " and "two".
        lines.push_back(s.mid(lineStart, (i > lineEnd ? i : lineEnd) - lineStart));
        if (i >= n)
            break;
        pos = i;
    }
    return lines;
}

}  // namespace

TEST(TextLayout, BreaksWhereMeasuringEachWordInTurnBreaks)
{
    QFont font = QApplication::font();
    // A size in pixels keeps the widths from depending on the screen's resolution.
    font.setPixelSize(13);
    const QFontMetrics fm(font);
    QString paragraph;  // many lines in one paragraph
    for (int i = 0; i < 300; ++i)
        paragraph += QStringLiteral("word%1 ").arg(i % 17 == 0 ? QStringLiteral("longer") : QString::number(i));
    const QString texts[] = {
        paragraph,
        QString(),
        QStringLiteral("one"),
        QStringLiteral("Click on a map city label for more information on that city."),
        QStringLiteral("   leading blanks then words and more words"),
        QStringLiteral("trailing blanks stay with their line      "),
        QStringLiteral("an extraordinarilylongwordthatfitsnowhere among short ones"),
        QStringLiteral("tabs\tbetween\twords and  double  spaces\t\tand more"),
        QStringLiteral("W W W W W W W W W W W W W W W W W W W W W W W W W W W W"),
        QStringLiteral("S\u00e3o Paulo, Z\u00fcrich, K\u00f8benhavn and \u0141\u00f3d\u017a"),
    };
    for (const QString& text : texts) {
        for (bool tabs : {false, true}) {
            // Runs from -5 to 415. At a negative width even an empty word is too wide, so leading
            // blanks get a line to themselves.
            for (int width = -5; width <= 420; width += 7) {
                SCOPED_TRACE(text.toStdString() + " width " + std::to_string(width) + (tabs ? " tabs" : ""));
                // DT_NOPREFIX matches WordByWord, which knows nothing of '&' markers and would
                // measure them as plain characters.
                const UINT format = DT_WORDBREAK | DT_NOPREFIX | (tabs ? DT_EXPANDTABS : 0u);
                const std::vector<plat::TextLayoutLine> got = plat::LayoutText(fm, text, width, format);
                const std::vector<QString> want = WordByWord(fm, text, width, tabs);
                // The sizes must agree before the loop below may index both lists, hence ASSERT
                // rather than EXPECT.
                ASSERT_EQ(got.size(), want.size());
                for (size_t i = 0; i < want.size(); ++i)
                    EXPECT_EQ(got[i].text, want[i]);
            }
        }
    }
}

// Widths remembered by font give what measuring each time gives, whichever
// font was measured last, with tabs read or not, and past the budget at
// which the remembered widths are dropped.
TEST(TextLayout, RememberedWidthsAreTheFontsOwn)
{
    QFont base = QApplication::font();
    base.setPixelSize(13);
    QFont bold = base;
    bold.setBold(true);
    QFont large = base;
    large.setPixelSize(21);
    QFont italic = base;
    italic.setItalic(true);
    QFont boldItalic = bold;
    boldItalic.setItalic(true);
    // The base font comes again at the end, so its widths are asked for once more after three
    // other fonts have been measured.
    const QFont fonts[] = {base, bold, large, italic, base};
    const QString texts[] = {
        QString(),
        QStringLiteral("Friday"),
        QStringLiteral("Friday 25 Dec 2026"),
        QStringLiteral("&Mnemonic && ampersand"),
        QStringLiteral("tabs\tbetween\twords"),
        QStringLiteral("S\u00e3o Paulo   "),
        QStringLiteral("an extraordinarilylongwordthatfitsnowhere among short ones"),
        QStringLiteral("a paragraph longer than a caption ").repeated(12),
    };
    const UINT formats[] = {DT_SINGLELINE, DT_WORDBREAK, DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX,
                            DT_SINGLELINE | DT_END_ELLIPSIS};
    // The second pass repeats the same checks after the 9000 extra lines at the end of the first,
    // so it meets both remembered and dropped widths.
    for (int pass = 0; pass < 2; ++pass) {
        for (const QFont& font : fonts) {
            const QFontMetrics fm(font);
            for (const QString& text : texts) {
                SCOPED_TRACE(font.key().toStdString() + " " + text.toStdString());
                // The QFont overload is the one under test; the QFontMetrics overload supplies the
                // expected width.
                for (bool tabs : {false, true})
                    EXPECT_EQ(plat::MeasureTextLine(font, text, tabs), plat::MeasureTextLine(fm, text, tabs));
                for (UINT format : formats) {
                    // The widths run from 0, where nothing with a width fits, to 400, so that
                    // wrapping and the ellipsis are compared both when they act and when they need
                    // not.
                    for (int width : {0, 40, 90, 400}) {
                        const auto want = plat::LayoutText(fm, text, width, format);
                        const auto got = plat::LayoutText(font, text, width, format);
                        ASSERT_EQ(got.size(), want.size());
                        // Text alone would not show a width taken from another font, so the width
                        // and the mnemonic of each line are compared as well.
                        for (size_t i = 0; i < want.size(); ++i) {
                            EXPECT_EQ(got[i].text, want[i].text);
                            EXPECT_EQ(got[i].width, want[i].width);
                            EXPECT_EQ(got[i].mnemonic, want[i].mnemonic);
                        }
                    }
                }
            }
        }
        // Fonts taking turns line by line, more of them than the fonts whose
        // keys are kept.
        const QFont turns[] = {base, bold, large, italic, boldItalic, bold, base};
        // The font loop sits inside the text loop, so the font changes between one text's
        // measurements: seven turns over five different fonts, with bold and base coming round
        // twice.
        for (const QString& text : texts)
            for (const QFont& font : turns)
                for (bool tabs : {false, true})
                    EXPECT_EQ(plat::MeasureTextLine(font, text, tabs),
                              plat::MeasureTextLine(QFontMetrics(font), text, tabs))
                        << font.key().toStdString() << " " << text.toStdString();
        // More lines than are kept: the next pass measures some anew.
        if (pass == 0)
            for (int i = 0; i < 9000; ++i)
                plat::MeasureTextLine(base, QString::number(i), false);
    }
}
