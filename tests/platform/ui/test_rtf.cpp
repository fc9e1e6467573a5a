/*
 * Feeds RTF strings to the reader and checks the QTextDocument it fills, first as plain text, then
 * as block and character formats. Plain covers the text checks with a document of its own per
 * call, while the format checks keep one document and look up words in it through FormatOf. The
 * later tests feed excessive nesting, truncated input and generated bytes, where coming back at
 * all is part of the check.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>

#include "platform/ui/rtf.h"

namespace {

// The reader's result is dropped here, so a caller sees only the text. toPlainText gives a newline
// between blocks, which is why \par shows up as "\n" in the expected strings.
std::string Plain(const std::string& rtf)
{
    QTextDocument doc;
    plat::RtfToDocument(rtf, &doc);
    return doc.toPlainText().toStdString();
}

// The character format at the first occurrence of the word.
QTextCharFormat FormatOf(QTextDocument& doc, const QString& word)
{
    const QTextCursor found = doc.find(word);
    QTextCursor c(&doc);
    // A cursor reports the format of the character before it, so it has to stand one past the
    // start of the word to read the word's first letter.
    c.setPosition(found.selectionStart() + 1);
    return c.charFormat();
}

TEST(RtfTest, TextComesOutWithoutItsControlWords)
{
    struct Case {
        const char* rtf;
        const char* text;
    };
    const Case cases[] = {
        {"{\\rtf1\\ansi Hello}", "Hello"},
        {"{\\rtf1 one\\par two}", "one\ntwo"},
        {"{\\rtf1 caf\\'e9}", "caf\xC3\xA9"},
        {"{\\rtf1 \\u8364?5}", "\xE2\x82\xAC" "5"},
        {"{\\rtf1\\uc2 a\\u8364\\'80\\'80b}", "a\xE2\x82\xAC" "b"},
        {"{\\rtf1 a\\tab b}", "a\tb"},
        {"{\\rtf1 \\{braces\\} and \\\\}", "{braces} and \\"},
        {"{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red255\\green0\\blue0;}Text}", "Text"},
        {"{\\rtf1 a{\\*\\generator Some writer;}b}", "ab"},
        {"{\\rtf1 a{\\pict\\pngblip 89504e47}b{\\object x}c}", "abc"},
        {"{\\rtf1 a{\\info{\\title T}}b}", "ab"},
        {"{\\rtf1 line\r\nbreaks\nignored}", "linebreaksignored"},
        {"{\\rtf1 \\unknownword123 kept}", "kept"},
        {"not rtf \xE9", "not rtf \xC3\xA9"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Plain(c.rtf), c.text) << c.rtf;
}

TEST(RtfTest, CharacterAndParagraphFormatsApplyToTheirRuns)
{
    QTextDocument doc;
    ASSERT_TRUE(plat::RtfToDocument("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\fmodern Courier New;}}"
                                    "{\\colortbl ;\\red255\\green0\\blue0;}"
                                    "\\pard\\qc\\fs32 Title\\par"
                                    "\\pard\\li720\\fi-360\\fs20 plain {\\b bold} {\\i italic} {\\ul under}"
                                    " \\cf1 red\\cf0  {\\f1 mono}\\par}",
                                    &doc));
    const QTextBlock title = doc.firstBlock();
    EXPECT_EQ(title.text().toStdString(), "Title");
    // The alignment value can carry vertical flags too, so only the horizontal part is compared.
    EXPECT_EQ(title.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    // \fs counts half points: 32 gives 16 pt.
    EXPECT_DOUBLE_EQ(FormatOf(doc, "Title").fontPointSize(), 16.0);
    const QTextBlock body = title.next();
    // \pard has to reset the centring left by the title's \qc.
    EXPECT_EQ(body.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    // Indents come in twips, 1440 to the inch: 720 is half an inch, or 48 pixels at 96 per inch,
    // and -360 gives -24.
    EXPECT_DOUBLE_EQ(body.blockFormat().leftMargin(), 48.0);
    EXPECT_DOUBLE_EQ(body.blockFormat().textIndent(), -24.0);

    EXPECT_EQ(FormatOf(doc, "bold").fontWeight(), QFont::Bold);
    EXPECT_EQ(FormatOf(doc, "plain").fontWeight(), QFont::Normal);
    EXPECT_TRUE(FormatOf(doc, "italic").fontItalic());
    EXPECT_TRUE(FormatOf(doc, "under").fontUnderline());
    EXPECT_FALSE(FormatOf(doc, "plain").fontUnderline());
    // The colour table opens with an empty entry, which takes index 0, so \cf1 is the red one.
    EXPECT_EQ(FormatOf(doc, "red").foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(FormatOf(doc, "plain").fontFamilies().toStringList().value(0),
              FormatOf(doc, "bold").fontFamilies().toStringList().value(0));
    EXPECT_NE(FormatOf(doc, "mono").fontFamilies().toStringList().value(0),
              FormatOf(doc, "plain").fontFamilies().toStringList().value(0));
}

TEST(RtfTest, HostileInputEndsCleanly)
{
    // Far deeper than the limit: the deep part is skipped.
    std::string deep = "{\\rtf1 top";
    for (int i = 0; i < 5000; ++i)
        deep += "{\\b ";
    deep += "deep";
    // Braces must still be counted while the deep part is skipped; otherwise " end" would not land
    // back in the outer group.
    for (int i = 0; i < 5000; ++i)
        deep += "}";
    deep += " end}";
    EXPECT_EQ(Plain(deep), "top end");

    // Nesting up to the limit is kept.
    std::string ok = "{\\rtf1 ";
    // Starts at 1 because the \rtf1 group is itself the first level, making kRtfMaxDepth levels in
    // total.
    for (int i = 1; i < plat::kRtfMaxDepth; ++i)
        ok += "{";
    ok += "x";
    for (int i = 1; i < plat::kRtfMaxDepth; ++i)
        ok += "}";
    ok += "}";
    EXPECT_EQ(Plain(ok), "x");

    const char* broken[] = {
        "{\\rtf1 {\\b unclosed", "{\\rtf1 \\", "{\\rtf1 \\'", "{\\rtf1 \\'4", "{\\rtf1 \\u", "{\\rtf1 \\u-",
        "{\\rtf1 }}}}} after", "{\\rtf1 \\fs99999999999999999 big}", "{\\rtf1 \\u99999999999 x}",
        "{\\rtf1 {\\fonttbl{\\f0 Arial", "{\\rtf1 {\\colortbl;\\red999;}x}", "{\\rtf1 {\\*",
    };
    for (const char* b : broken) {
        QTextDocument doc;
        plat::RtfToDocument(b, &doc);
        SUCCEED() << b;
    }
    EXPECT_EQ(Plain("{\\rtf1 {\\b unclosed"), "unclosed");
    // The blank after \rtf1 ends the control word and vanishes; the one after the surplus braces
    // is text and stays.
    EXPECT_EQ(Plain("{\\rtf1 }}}}} after"), " after");
    EXPECT_FALSE(plat::RtfToDocument("{\\rtf1 x}", nullptr));
}

TEST(RtfTest, RandomBytesAfterTheHeaderNeverBreakTheReader)
{
    // Bytes drawn mostly from the characters that steer the reader.
    const char alphabet[] = "{}\\'*ubfsparlinqctx0123456789-; \xE9\x80";
    // A fixed seed gives the same 500 texts on every run, so a failure can be repeated.
    uint32_t state = 12345;
    auto next = [&] {
        state = state * 1103515245u + 12345u;
        return state >> 16;
    };
    for (int round = 0; round < 500; ++round) {
        std::string text = "{\\rtf1 ";
        const int length = static_cast<int>(next() % 300);
        // The size less one keeps the literal's closing null out of the draw.
        for (int i = 0; i < length; ++i)
            text += alphabet[next() % (sizeof(alphabet) - 1)];
        QTextDocument doc;
        EXPECT_TRUE(plat::RtfToDocument(text, &doc));
    }
}

}  // namespace
