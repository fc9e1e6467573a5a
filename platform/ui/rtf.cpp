/*
 * Turns RTF bytes into formatted text in a QTextDocument, in one pass. An open group has a State
 * on a stack, copied from its parent and dropped at the closing brace, so formatting and
 * destination end with the group. Visible text gathers in m_pending, and Flush inserts it with the
 * format on top of the stack; it must therefore run before a character format or the stack
 * changes. The font and colour tables are looked up by number when text is inserted, so they have
 * to be read before the text that uses them.
 */
#include "platform/ui/rtf.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <QColor>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include "platform/base/codepage.h"
#include "platform/ui/gdi/fontmap.h"

namespace plat {
namespace {

// Decides what becomes of a group's bytes. Child groups inherit the value, so everything nested in
// a skipped group is dropped as well.
enum class Dest { Text, FontTable, ColourTable, Skip };

struct State {
    Dest dest = Dest::Text;
    int font = -1;          // -1: the document's default font
    // Counted as \fs does, in half points: 24 is 12 points.
    int halfPoints = 24;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int colour = 0;         // 0: the automatic colour
    bool centred = false;
    int leftTwips = 0;
    int firstTwips = 0;
    int unicodeSkip = 1;
};

constexpr int kTwipsPerPixel = 15;  // 1440 per inch at 96 dots per inch

class Reader {
public:
    Reader(std::string_view in, QTextDocument* doc) : m_in(in), m_cursor(doc) {}

    void Run()
    {
        // A bottom state beneath the document's own group. CloseGroup never pops it, so Cur() is
        // valid throughout the run.
        m_stack.push_back(State{});
        while (m_pos < m_in.size()) {
            const char c = m_in[m_pos];
            if (c == '{') {
                ++m_pos;
                OpenGroup();
            } else if (c == '}') {
                ++m_pos;
                CloseGroup();
            } else if (c == '\\') {
                ++m_pos;
                ControlWord();
            } else {
                ++m_pos;
                // Raw line breaks only wrap the source; paragraphs come from \par or an escaped
                // line break.
                if (c == '\r' || c == '\n')
                    continue;
                Char(static_cast<unsigned char>(c));
            }
        }
        Flush();
        m_cursor.setBlockFormat(BlockFormat());
    }

private:
    State& Cur() { return m_stack.back(); }

    void OpenGroup()
    {
        // The outermost group is the document itself.
        if (static_cast<int>(m_stack.size()) > kRtfMaxDepth) {
            // The bottom state counts in the size: with 64 groups open it is 65, so a 65th nested
            // group is passed over here without getting a state.
            SkipGroup();
            return;
        }
        Flush();
        m_stack.push_back(m_stack.back());
    }

    void CloseGroup()
    {
        // Before the pop: in {\b x} the x has to be inserted while the bold state is still on top.
        Flush();
        // Completes an entry that had no closing semicolon. After a semicolon m_fontEntry is
        // already -1 and nothing is stored twice.
        if (Cur().dest == Dest::FontTable)
            EndFontEntry();
        if (m_stack.size() > 1)
            m_stack.pop_back();
    }

    // Past the matching brace, escapes included; stops at the end.
    void SkipGroup()
    {
        int depth = 1;
        while (m_pos < m_in.size() && depth > 0) {
            const char c = m_in[m_pos++];
            // An escaped brace must not count towards the depth. A backslash as the last byte
            // leaves m_pos one past the end, so test the position with < or >=, not for equality.
            if (c == '\\')
                ++m_pos;
            else if (c == '{')
                ++depth;
            else if (c == '}')
                --depth;
        }
    }

    void ControlWord()
    {
        if (m_pos >= m_in.size())
            return;
        const char c = m_in[m_pos];
        if (!IsLetter(c)) {
            ++m_pos;
            Symbol(c);
            return;
        }
        std::string word;
        while (m_pos < m_in.size() && IsLetter(m_in[m_pos]) && word.size() < 32)
            word += m_in[m_pos++];
        // Letters beyond the 32 kept are still consumed, or they would show up as text.
        while (m_pos < m_in.size() && IsLetter(m_in[m_pos]))
            ++m_pos;
        bool hasNumber = false;
        bool negative = false;
        int64_t number = 0;
        if (m_pos < m_in.size() && m_in[m_pos] == '-') {
            negative = true;
            ++m_pos;
        }
        int digits = 0;
        while (m_pos < m_in.size() && IsDigit(m_in[m_pos])) {
            // Ten digits fit easily in 64 bits; further ones are consumed but not counted, so
            // 123456789012 reads as 1234567890. The clamp below then makes the value fit an int.
            if (digits < 10)
                number = number * 10 + (m_in[m_pos] - '0');
            ++digits;
            ++m_pos;
            hasNumber = true;
        }
        // One space after a control word ends it and is not text; a second space is.
        if (m_pos < m_in.size() && m_in[m_pos] == ' ')
            ++m_pos;
        number = std::clamp<int64_t>(negative ? -number : number, -2000000000, 2000000000);
        Word(word, hasNumber, static_cast<int>(number));
    }

    void Symbol(char c)
    {
        switch (c) {
        case '\\':
        case '{':
        case '}': Char(static_cast<unsigned char>(c)); break;
        case '~': Text(QString(QChar(0xA0))); break;
        case '_': Text(QString(QChar(0x2011))); break;
        case '\'': {
            int value = 0;
            int n = 0;
            // Up to two hex digits make one byte of code page 1252: \'e9 gives 14 * 16 + 9 = 233,
            // an e with an acute accent.
            while (n < 2 && m_pos < m_in.size() && IsHex(m_in[m_pos])) {
                value = value * 16 + HexValue(m_in[m_pos++]);
                ++n;
            }
            if (n > 0)
                Char(static_cast<unsigned char>(value));
            break;
        }
        case '*':
            // An ignorable destination: we know none of them.
            Cur().dest = Dest::Skip;
            break;
        case '\r':
        case '\n': Paragraph(); break;
        default: break;  // \- and other symbols show nothing
        }
    }

    void Word(const std::string& w, bool hasN, int n)
    {
        // This reference stays good for the whole method, since nothing called from here pushes or
        // pops a state.
        State& s = Cur();
        if (s.dest == Dest::Skip)
            return;
        if (s.dest == Dest::FontTable) {
            // Only the entry's number matters here; family, charset and other words of the table
            // are passed over.
            if (w == "f" && hasN)
                m_fontEntry = n;
            return;
        }
        if (s.dest == Dest::ColourTable) {
            // Out-of-range parts are pulled in: \red300 counts as 255, and \red without a number
            // as 0.
            const int v = std::clamp(n, 0, 255);
            m_colourSet = m_colourSet || w == "red" || w == "green" || w == "blue";
            if (w == "red")
                m_colour.setRed(v);
            else if (w == "green")
                m_colour.setGreen(v);
            else if (w == "blue")
                m_colour.setBlue(v);
            return;
        }
        if (w == "fonttbl") {
            Flush();
            s.dest = Dest::FontTable;
        } else if (w == "colortbl") {
            Flush();
            s.dest = Dest::ColourTable;
            m_colour = QColor(0, 0, 0);
            m_colourSet = false;
        } else if (w == "pict" || w == "object" || w == "info" || w == "stylesheet" || w == "header" ||
                   w == "headerl" || w == "headerr" || w == "headerf" || w == "footer" || w == "footerl" ||
                   w == "footerr" || w == "footerf" || w == "footnote" || w == "annotation" ||
                   w == "fldinst" || w == "listtable" || w == "listoverridetable" || w == "revtbl") {
            // Text gathered so far is inserted before the destination changes. A field's
            // instruction is in the list above but its result is not, so the result's text is
            // still shown.
            Flush();
            s.dest = Dest::Skip;
        } else if (w == "deff" && hasN) {
            m_defaultFont = n;
        } else if (w == "ansicpg") {
            // Only 1252 is read; other pages come out as 1252 too.
        } else if (w == "f" && hasN) {
            SetChar([&] { s.font = n; });
        } else if (w == "fs" && hasN) {
            SetChar([&] { s.halfPoints = std::clamp(n, 2, 2000); });
        } else if (w == "b") {
            // A bare \b or any number but 0 switches it on; \b0 switches it off. Italic and
            // underline work alike.
            SetChar([&] { s.bold = !hasN || n != 0; });
        } else if (w == "i") {
            SetChar([&] { s.italic = !hasN || n != 0; });
        } else if (w == "ul") {
            SetChar([&] { s.underline = !hasN || n != 0; });
        } else if (w == "ulnone") {
            SetChar([&] { s.underline = false; });
        } else if (w == "cf" && hasN) {
            SetChar([&] { s.colour = n; });
        } else if (w == "plain") {
            // Resets character formatting only; \pard does the same for the paragraph, and neither
            // touches the other's values.
            SetChar([&] {
                s.font = -1;
                s.halfPoints = 24;
                s.bold = s.italic = s.underline = false;
                s.colour = 0;
            });
        } else if (w == "pard") {
            s.centred = false;
            s.leftTwips = 0;
            s.firstTwips = 0;
        } else if (w == "qc") {
            s.centred = true;
        } else if (w == "ql" || w == "qj" || w == "qr") {
            s.centred = false;
        } else if (w == "li" && hasN) {
            s.leftTwips = std::clamp(n, -100000, 100000);
        } else if (w == "fi" && hasN) {
            s.firstTwips = std::clamp(n, -100000, 100000);
        } else if (w == "par") {
            Paragraph();
        } else if (w == "line") {
            Text(QString(QChar(QChar::LineSeparator)));
        } else if (w == "tab") {
            Text(QStringLiteral("\t"));
        } else if (w == "uc" && hasN) {
            s.unicodeSkip = std::clamp(n, 0, 8);
        } else if (w == "u" && hasN) {
            Text(QString(QChar(static_cast<char16_t>(n < 0 ? n + 65536 : n))));
            SkipFallback(s.unicodeSkip);
        } else if (w == "bullet") {
            Text(QString(QChar(0x2022)));
        } else if (w == "emdash") {
            Text(QString(QChar(0x2014)));
        } else if (w == "endash") {
            Text(QString(QChar(0x2013)));
        } else if (w == "lquote") {
            Text(QString(QChar(0x2018)));
        } else if (w == "rquote") {
            Text(QString(QChar(0x2019)));
        } else if (w == "ldblquote") {
            Text(QString(QChar(0x201C)));
        } else if (w == "rdblquote") {
            Text(QString(QChar(0x201D)));
        }
    }

    // The characters that stand in for a \u character: plain bytes or \'hh.
    void SkipFallback(int count)
    {
        for (int k = 0; k < count && m_pos < m_in.size(); ++k) {
            const char c = m_in[m_pos];
            // A brace, or below a control word other than \'hh, ends the fallback early, so that
            // it is still read as structure.
            if (c == '{' || c == '}')
                return;
            if (c == '\\') {
                if (m_pos + 1 < m_in.size() && m_in[m_pos + 1] == '\'') {
                    m_pos += 2;
                    for (int h = 0; h < 2 && m_pos < m_in.size() && IsHex(m_in[m_pos]); ++h)
                        ++m_pos;
                    continue;
                }
                return;
            }
            ++m_pos;
        }
    }

    template <class F>
    void SetChar(F&& change)
    {
        // Text already gathered belongs to the old format and goes in before the change.
        Flush();
        change();
    }

    void Char(unsigned char c)
    {
        // Literal bytes and \'hh both come here and go to the document, the font name or the
        // colour table by destination.
        State& s = Cur();
        if (s.dest == Dest::Skip)
            return;
        if (s.dest == Dest::FontTable) {
            if (c == ';')
                EndFontEntry();
            else
                m_fontName += static_cast<char>(c);
            return;
        }
        if (s.dest == Dest::ColourTable) {
            if (c == ';') {
                // An entry without any colour word is stored as an invalid colour, meaning
                // automatic. In {\colortbl;\red255\green0\blue0;} the first semicolon fills index
                // 0 that way and the second puts red at index 1, so \cf1 is red.
                m_colours.push_back(m_colourSet ? m_colour : QColor());
                m_colour = QColor(0, 0, 0);
                m_colourSet = false;
            }
            return;
        }
        if (c < 0x80) {
            m_pending += QChar(c);
        } else {
            const char b = static_cast<char>(c);
            // Bytes from 0x80 up differ between 1252 and Unicode and need converting; those below
            // are plain ASCII.
            m_pending += QString::fromStdString(Cp1252ToUtf8(std::string_view(&b, 1)));
        }
    }

    void Text(const QString& text)
    {
        // Unlike Char, this never feeds the tables: special characters inside them are dropped.
        if (Cur().dest != Dest::Text)
            return;
        m_pending += text;
    }

    void EndFontEntry()
    {
        // Stores the gathered name under the last \f number, trimmed of outer spaces. With no
        // number or an empty name nothing is stored, and text in that font keeps the document's
        // default family.
        if (m_fontEntry >= 0) {
            std::string name = m_fontName;
            while (!name.empty() && (name.back() == ' ' || name.back() == ';'))
                name.pop_back();
            const size_t start = name.find_first_not_of(' ');
            name = start == std::string::npos ? std::string() : name.substr(start);
            if (!name.empty())
                m_fonts[m_fontEntry] = Cp1252ToUtf8(name);
        }
        m_fontEntry = -1;
        m_fontName.clear();
    }

    void Paragraph()
    {
        if (Cur().dest != Dest::Text)
            return;
        Flush();
        // Paragraph settings may change up to its end, so the finished block gets its format now.
        // The new block starts with the same one, as RTF carries it on until \pard.
        m_cursor.setBlockFormat(BlockFormat());
        m_cursor.insertBlock(BlockFormat(), CharFormat());
    }

    QTextBlockFormat BlockFormat() const
    {
        const State& s = m_stack.back();
        QTextBlockFormat f;
        f.setAlignment(s.centred ? Qt::AlignHCenter : Qt::AlignLeft);
        // Whole pixels: \li720 gives 720 / 15 = 48. \fi-360 gives -24, which makes a hanging
        // indent.
        f.setLeftMargin(s.leftTwips / kTwipsPerPixel);
        f.setTextIndent(s.firstTwips / kTwipsPerPixel);
        return f;
    }

    QTextCharFormat CharFormat() const
    {
        const State& s = m_stack.back();
        QTextCharFormat f;
        // Without an \f of its own, text uses the \deff font, or number 0 if none was named.
        const int font = s.font >= 0 ? s.font : m_defaultFont;
        const auto it = m_fonts.find(font);
        if (it != m_fonts.end())
            f.setFontFamilies(QStringList{MapFaceName(it->second)});
        // Odd half points are kept: \fs17 gives 8.5 points.
        f.setFontPointSize(s.halfPoints / 2.0);
        f.setFontWeight(s.bold ? QFont::Bold : QFont::Normal);
        f.setFontItalic(s.italic);
        f.setFontUnderline(s.underline);
        // Index 0, numbers outside the table and automatic entries set no colour, leaving the
        // document's own.
        if (s.colour > 0 && s.colour < static_cast<int>(m_colours.size()) && m_colours[s.colour].isValid())
            f.setForeground(m_colours[s.colour]);
        return f;
    }

    void Flush()
    {
        if (m_pending.isEmpty())
            return;
        m_cursor.insertText(m_pending, CharFormat());
        m_pending.clear();
    }

    static bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    static bool IsDigit(char c) { return c >= '0' && c <= '9'; }
    static bool IsHex(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
    static int HexValue(char c)
    {
        if (IsDigit(c))
            return c - '0';
        // Setting bit 0x20 lowers the letter, so E and e both give 14. Callers check IsHex first.
        return (c | 0x20) - 'a' + 10;
    }

    std::string_view m_in;
    size_t m_pos = 0;
    QTextCursor m_cursor;
    std::vector<State> m_stack;
    // Text not yet inserted; it shares the character format of the current state.
    QString m_pending;
    std::map<int, std::string> m_fonts;
    int m_defaultFont = 0;
    // The \f number of the entry being read, -1 between entries.
    int m_fontEntry = -1;
    std::string m_fontName;
    std::vector<QColor> m_colours;
    QColor m_colour;
    bool m_colourSet = false;
};

}  // namespace

bool RtfToDocument(std::string_view bytes, QTextDocument* doc)
{
    // Without a document nothing is read, and the result is false even for RTF.
    if (!doc)
        return false;
    doc->clear();
    // Input shorter than five bytes is fine: substr gives what there is and the comparison fails.
    if (bytes.substr(0, 5) != "{\\rtf") {
        doc->setPlainText(QString::fromStdString(Cp1252ToUtf8(bytes)));
        return false;
    }
    Reader(bytes, doc).Run();
    return true;
}

}  // namespace plat
