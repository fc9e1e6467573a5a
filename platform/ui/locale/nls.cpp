/*
 * Turns dates and times into text by Windows pictures such as "h:mm tt", with names and default
 * pictures taken from a QLocale. A picture is parsed into a list of pieces, which is edited as a
 * list and then either serialized to a picture again or filled in from a SYSTEMTIME. A locale's
 * own pictures start as Qt formats, pass through WindowsPictureFromQt, are adjusted by Nls and are
 * then kept per thread. FormatDate and FormatTime check the record before formatting, because the
 * helpers below them index and look up by month and day without checking.
 */
#include "platform/ui/locale/nls.h"

#include <algorithm>
#include <vector>

#include <QChar>
#include <QString>

namespace plat {
namespace {

// One run of a picture: a field (letter repeated count times) or literal
// text.
struct Piece {
    // The null letter is what tells the two kinds apart: a field leaves text empty, a literal
    // leaves count at 0.
    QChar letter;  // 0 for literal text
    int count = 0;
    QString text;
    bool IsField() const { return !letter.isNull(); }
};

// Case matters in both sets: 'M' is the month and 'm' the minute, so a picture must not be folded
// to one case before it is parsed.
bool IsDateLetter(QChar c) { return c == u'd' || c == u'M' || c == u'y' || c == u'g'; }
bool IsTimeLetter(QChar c) { return c == u'h' || c == u'H' || c == u'm' || c == u's' || c == u't'; }

// Joins text to a literal that already ends the list, so two literals never stand side by side.
// RemoveField relies on this: it takes one neighbouring piece as the whole separator.
void AddLiteral(std::vector<Piece>& out, const QString& text)
{
    if (text.isEmpty())
        return;
    if (!out.empty() && !out.back().IsField())
        out.back().text += text;
    else
        out.push_back(Piece{QChar(), 0, text});
}

// Splits a Windows picture; only the letters accepted are fields.
template <class IsField>
std::vector<Piece> ParsePicture(const QString& picture, IsField&& isField)
{
    // As an example, "d 'de' MMMM" gives three pieces: field d of count 1, literal " de " (blank,
    // quoted text and blank joined), and field M of count 4.
    std::vector<Piece> out;
    const int n = picture.size();
    for (int i = 0; i < n;) {
        const QChar c = picture[i];
        // Tested before the opening quote below; otherwise a lone pair would be read as an empty
        // quotation and its apostrophe lost.
        if (c == u'\'' && i + 1 < n && picture[i + 1] == u'\'') {
            AddLiteral(out, QStringLiteral("'"));
            i += 2;
            continue;
        }
        if (c == u'\'') {
            // Inside quotes a doubled quote stands for one apostrophe, so 'o''clock' gives
            // o'clock. A quotation that is never closed runs to the end of the picture.
            QString lit;
            ++i;
            while (i < n) {
                if (picture[i] == u'\'') {
                    if (i + 1 < n && picture[i + 1] == u'\'') {
                        lit += u'\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                lit += picture[i++];
            }
            AddLiteral(out, lit);
            continue;
        }
        if (isField(c)) {
            int j = i;
            while (j < n && picture[j] == c)
                ++j;
            out.push_back(Piece{c, j - i, QString()});
            i = j;
            continue;
        }
        // Letters that isField refuses also land here and are printed as they stand, which is how
        // a date picture treats "HH".
        AddLiteral(out, QString(c));
        ++i;
    }
    return out;
}

// Takes date and time letters alike as fields, for pictures that are to be edited or converted.
// Formatting uses the narrower sets instead.
std::vector<Piece> ParseAny(const QString& picture)
{
    return ParsePicture(picture, [](QChar c) { return IsDateLetter(c) || IsTimeLetter(c); });
}

// Writes pieces back as a picture. Literal text with a letter or an apostrophe is quoted, since a
// bare letter could be read back as a field; other text, such as ":" or ", ", goes out bare.
QString Serialize(const std::vector<Piece>& pieces)
{
    QString out;
    for (const Piece& p : pieces) {
        if (p.IsField()) {
            out += QString(p.count, p.letter);
            continue;
        }
        bool quote = false;
        for (QChar c : p.text)
            if (c.isLetter() || c == u'\'')
                quote = true;
        if (!quote) {
            out += p.text;
            continue;
        }
        // Quote from the first letter or quote to the last one.
        int first = 0, last = p.text.size() - 1;
        // Both searches below end without a bounds check because quote is set only when such a
        // character exists. The literal " de " becomes " 'de' ", its outer blanks left outside the
        // quotes.
        const auto special = [](QChar c) { return c.isLetter() || c == u'\''; };
        while (!special(p.text[first]))
            ++first;
        while (!special(p.text[last]))
            --last;
        QString escaped = p.text.mid(first, last - first + 1);
        escaped.replace(u'\'', QStringLiteral("''"));
        out += p.text.left(first) + u'\'' + escaped + u'\'' + p.text.mid(last + 1);
    }
    return out;
}

// Removes every field of the letter with the literal text that leads to it
// (or, for a field at the start, the text that follows it).
void RemoveField(std::vector<Piece>& pieces, QChar letter)
{
    for (size_t i = 0; i < pieces.size();) {
        if (!(pieces[i].IsField() && pieces[i].letter == letter)) {
            ++i;
            continue;
        }
        // Removing s from "h:mm:ss tt" takes ":ss" and leaves "h:mm tt"; removing t from "tt h:mm"
        // has nothing before it, so the blank after it goes instead.
        size_t from = i, to = i + 1;
        if (i > 0 && !pieces[i - 1].IsField())
            from = i - 1;
        else if (i + 1 < pieces.size() && !pieces[i + 1].IsField() && i == 0)
            to = i + 2;
        pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(from),
                     pieces.begin() + static_cast<std::ptrdiff_t>(to));
        // The piece that moved into the gap has not been looked at yet, so the scan resumes there
        // rather than one further on.
        i = from;
    }
}

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The month must be 1 to 12, as it indexes the table.
int DaysInMonth(int y, int m)
{
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

bool ValidDate(const SYSTEMTIME& st)
{
    // The month range is tested before DaysInMonth is called, and the short circuit keeps a bad
    // month away from its table.
    return st.wYear >= 1 && st.wMonth >= 1 && st.wMonth <= 12 && st.wDay >= 1 &&
           st.wDay <= DaysInMonth(st.wYear, st.wMonth);
}

bool ValidTime(const SYSTEMTIME& st) { return st.wHour < 24 && st.wMinute < 60 && st.wSecond < 60; }

// 0 Sunday .. 6 Saturday, from the date itself (the weekday field of the
// record may be stale).
int DayOfWeek(int y, int m, int d)
{
    static const int t[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    // January and February count with the year before, which puts the leap day at the end of the
    // counted year. For 29 February 2024, y becomes 2023 and the sum 2023 + 505 - 20 + 5 + 3 + 29
    // = 2545, which leaves 4, Thursday.
    if (m < 3)
        y -= 1;
    return (y + y / 4 - y / 100 + y / 400 + t[m - 1] + d) % 7;
}

// The width is a minimum: 5 in width 2 gives "05", while 12 in width 1 stays "12".
QString Number(int value, int width) { return QString::number(value).rightJustified(width, u'0'); }

// Fills the fields from the record and copies literals unchanged. Fields that are present must
// have valid values; the callers see to that by checking the record and by parsing only date
// letters or only time letters.
QString FormatPieces(const QLocale& locale, const std::vector<Piece>& pieces, const SYSTEMTIME& st)
{
    QString out;
    for (const Piece& p : pieces) {
        if (!p.IsField()) {
            out += p.text;
            continue;
        }
        const int n = p.count;
        switch (p.letter.unicode()) {
        case u'd':
            if (n <= 2) {
                out += Number(st.wDay, n);
            } else {
                int dow = DayOfWeek(st.wYear, st.wMonth, st.wDay);
                // QLocale numbers the days from 1 for Monday to 7 for Sunday, so Sunday's 0 has to
                // become 7.
                out += locale.dayName(dow == 0 ? 7 : dow, n == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
            }
            break;
        case u'M':
            if (n <= 2)
                out += Number(st.wMonth, n);
            else
                out += locale.monthName(st.wMonth, n == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
            break;
        case u'y':
            // For 2005, "y" gives "5" and "yy" gives "05"; three or more letters give the whole
            // year in at least four digits.
            if (n <= 2)
                out += Number(st.wYear % 100, n);
            else
                out += Number(st.wYear, 4);
            break;
        // The era field prints nothing, but literal text around it stays.
        case u'g':
            break;
        case u'h': {
            // Hours 0 and 12 both leave 0 and are shown as 12, and 13 is shown as 1.
            int h = st.wHour % 12;
            out += Number(h == 0 ? 12 : h, n >= 2 ? 2 : 1);
            break;
        }
        case u'H':
            out += Number(st.wHour, n >= 2 ? 2 : 1);
            break;
        case u'm':
            out += Number(st.wMinute, n >= 2 ? 2 : 1);
            break;
        case u's':
            out += Number(st.wSecond, n >= 2 ? 2 : 1);
            break;
        case u't': {
            const QString marker = st.wHour < 12 ? locale.amText() : locale.pmText();
            out += n == 1 ? marker.left(1) : marker;
            break;
        }
        }
    }
    return out;
}

// Each picture made from a locale's formats, kept until another locale is
// asked for: the clocks ask at every tick. One set per thread.
enum class PictureKind { ShortDate, LongDate, Time, TimeWithSeconds, Count };

// Each calling lambda has its own type, hence its own instantiation with its own array of slots.
// The kind keeps apart the two time pictures, which come from the same lambda. A slot holds one
// locale only, so callers that alternate between locales rebuild the picture on each change.
template <typename Make>
std::string KeptPicture(const QLocale& locale, PictureKind kind, Make make)
{
    struct Kept {
        QLocale madeFor;
        std::string picture;
        // Needed because a fresh slot's default QLocale may equal the one asked for while its
        // picture is still empty.
        bool made = false;
    };
    thread_local Kept kept[static_cast<int>(PictureKind::Count)];
    Kept& k = kept[static_cast<int>(kind)];
    if (!k.made || k.madeFor != locale) {
        k.picture = make();
        k.madeFor = locale;
        k.made = true;
    }
    return k.picture;
}

}  // namespace

// Converts a Qt date or time format to a Windows picture. Both use most of the same letters; the
// differences handled here are the hour letter, the AM/PM marker, and the zone and milliseconds,
// which are dropped.
std::string WindowsPictureFromQt(const QString& qtFormat)
{
    std::vector<Piece> pieces;
    // In a Qt format "h" is the 12-hour clock only when an AM/PM marker is present, and the marker
    // may follow the hour, so it is looked for first. Thus "h:mm AP" becomes "h:mm tt", but "h:mm"
    // becomes "H:mm".
    bool marker = false;
    const int n = qtFormat.size();
    for (int i = 0; i < n; ++i)
        if (qtFormat[i] == u'a' || qtFormat[i] == u'A')
            marker = true;
    for (int i = 0; i < n;) {
        const QChar c = qtFormat[i];
        if (c == u'\'') {
            QString lit;
            ++i;
            while (i < n) {
                if (qtFormat[i] == u'\'') {
                    if (i + 1 < n && qtFormat[i + 1] == u'\'') {
                        lit += u'\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                lit += qtFormat[i++];
            }
            AddLiteral(pieces, lit);
            continue;
        }
        int j = i;
        while (j < n && qtFormat[j] == c)
            ++j;
        const int count = j - i;
        if (c == u'a' || c == u'A') {
            // "AP" and "ap" are one marker.
            if (j < n && (qtFormat[j] == u'p' || qtFormat[j] == u'P'))
                ++j;
            pieces.push_back(Piece{u't', 2, QString()});
        } else if (c == u'h') {
            pieces.push_back(Piece{marker ? u'h' : u'H', count, QString()});
        } else if (c == u'd' || c == u'M' || c == u'y' || c == u'H' || c == u'm' || c == u's') {
            pieces.push_back(Piece{c, count, QString()});
        } else if (c == u't') {
            pieces.push_back(Piece{u'z', 1, QString()});  // zone: taken out below
        } else if (c == u'z') {
            // Zone and milliseconds share one placeholder letter instead of being skipped at once,
            // so that RemoveField can take the separator before them too: "HH:mm:ss tttt" ends as
            // "HH:mm:ss" without a trailing blank.
            pieces.push_back(Piece{u'z', 1, QString()});
        } else {
            QString lit = qtFormat.mid(i, count);
            // No-break blanks in unquoted text become ordinary ones; quoted text keeps its own.
            lit.replace(QChar(0x202F), u' ');
            lit.replace(QChar(0x00A0), u' ');
            AddLiteral(pieces, lit);
        }
        i = j;
    }
    RemoveField(pieces, u'z');
    // Dropped fields may leave blanks at the ends.
    while (!pieces.empty() && !pieces.back().IsField() && pieces.back().text.trimmed().isEmpty())
        pieces.pop_back();
    // Only literals made wholly of blanks are dropped at either end; a closing "." as in "d.M."
    // stays.
    while (!pieces.empty() && !pieces.front().IsField() && pieces.front().text.trimmed().isEmpty())
        pieces.erase(pieces.begin());
    return Serialize(pieces).toStdString();
}

// A default QLocale is the application's default locale: the system's, unless QLocale::setDefault
// has set another.
Nls::Nls() : m_locale() {}

Nls::Nls(const QLocale& locale) : m_locale(locale) {}

// Widens the year to four digits whatever the locale's short format says, so "M/d/yy" becomes
// "M/d/yyyy".
std::string Nls::ShortDatePicture() const
{
    return KeptPicture(m_locale, PictureKind::ShortDate, [this] {
        std::vector<Piece> pieces =
            ParseAny(QString::fromStdString(WindowsPictureFromQt(m_locale.dateFormat(QLocale::ShortFormat))));
        for (Piece& p : pieces)
            if (p.IsField() && p.letter == u'y')
                p.count = 4;
        return Serialize(pieces).toStdString();
    });
}

// The opposite conversion, for use with Qt's own formatting. Literals with a letter or an
// apostrophe are quoted whole, the era is dropped, and longer runs are cut to the longest form
// used here: "ddddd" becomes "dddd" and "HHH" becomes "HH".
QString QtFormatFromWindows(const std::string& picture)
{
    QString out;
    for (const Piece& p : ParseAny(QString::fromStdString(picture))) {
        if (!p.IsField()) {
            QString lit = p.text;
            if (std::any_of(lit.begin(), lit.end(), [](QChar c) { return c.isLetter() || c == u'\''; })) {
                lit.replace(u'\'', QStringLiteral("''"));
                lit = u'\'' + lit + u'\'';
            }
            out += lit;
            continue;
        }
        switch (p.letter.unicode()) {
        case u't': out += QStringLiteral("AP"); break;
        case u'y': out += p.count <= 2 ? QStringLiteral("yy") : QStringLiteral("yyyy"); break;
        case u'g': break;
        case u'd':
        case u'M': out += QString(std::min(p.count, 4), p.letter); break;
        default: out += QString(std::min(p.count, 2), p.letter); break;
        }
    }
    return out;
}

std::string Nls::LongDatePicture() const
{
    return KeptPicture(m_locale, PictureKind::LongDate,
                       [this] { return WindowsPictureFromQt(m_locale.dateFormat(QLocale::LongFormat)); });
}

std::string Nls::TimePicture(bool seconds) const
{
    return KeptPicture(m_locale, seconds ? PictureKind::TimeWithSeconds : PictureKind::Time, [this, seconds] {
        // Any seconds are removed first and then put back when wanted, so both variants come from
        // the same short format and seconds cannot appear twice.
        std::vector<Piece> pieces =
            ParseAny(QString::fromStdString(WindowsPictureFromQt(m_locale.timeFormat(QLocale::ShortFormat))));
        RemoveField(pieces, u's');
        if (seconds) {
            for (size_t i = 0; i < pieces.size(); ++i) {
                if (!(pieces[i].IsField() && pieces[i].letter == u'm'))
                    continue;
                // Repeats the separator before the minutes if it is a single character: "HH.mm"
                // becomes "HH.mm.ss". Otherwise a colon is used. The new pieces go right after the
                // minutes, so "h:mm tt" becomes "h:mm:ss tt".
                QString sep = QStringLiteral(":");
                if (i > 0 && !pieces[i - 1].IsField() && pieces[i - 1].text.size() == 1)
                    sep = pieces[i - 1].text;
                pieces.insert(pieces.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                              {Piece{QChar(), 0, sep}, Piece{u's', 2, QString()}});
                break;
            }
        }
        return Serialize(pieces).toStdString();
    });
}

// Gives an empty string for an invalid date. A picture from the caller is read as UTF-8 and
// overrides DATE_LONGDATE; only a null one selects the locale's, so an empty picture gives empty
// text.
std::string Nls::FormatDate(const SYSTEMTIME& st, DWORD flags, const char* picture) const
{
    if (!ValidDate(st))
        return std::string();
    std::string pic;
    if (picture)
        pic = picture;
    else
        pic = (flags & DATE_LONGDATE) ? LongDatePicture() : ShortDatePicture();
    const auto pieces = ParsePicture(QString::fromUtf8(pic.c_str()), IsDateLetter);
    return FormatPieces(m_locale, pieces, st).toStdString();
}

std::string Nls::FormatTime(const SYSTEMTIME& st, DWORD flags, const char* picture) const
{
    if (!ValidTime(st))
        return std::string();
    // The default picture includes seconds, and the flags below take fields away from it or from
    // the caller's picture alike. With TIME_NOMINUTESORSECONDS, "h:mm:ss tt" shrinks to "h tt".
    const std::string pic = picture ? std::string(picture) : TimePicture(true);
    auto pieces = ParsePicture(QString::fromUtf8(pic.c_str()), IsTimeLetter);
    if (flags & (TIME_NOSECONDS | TIME_NOMINUTESORSECONDS))
        RemoveField(pieces, u's');
    if (flags & TIME_NOMINUTESORSECONDS)
        RemoveField(pieces, u'm');
    if (flags & TIME_NOTIMEMARKER)
        RemoveField(pieces, u't');
    // Only the hour letter changes; the AM/PM marker stays unless TIME_NOTIMEMARKER is given as
    // well.
    if (flags & TIME_FORCE24HOURFORMAT)
        for (Piece& p : pieces)
            if (p.IsField() && p.letter == u'h')
                p.letter = u'H';
    return FormatPieces(m_locale, pieces, st).toStdString();
}

// Qt lists the British imperial system separately, so it gives 0 just like the metric one.
int Nls::Measurement() const { return m_locale.measurementSystem() == QLocale::ImperialUSSystem ? 1 : 0; }

// The first argument is ignored: the text follows the default locale. A new Nls for each call
// still finds the kept pictures, since they belong to the thread and not to the object.
std::string GetDateFormat(DWORD, DWORD flags, const SYSTEMTIME& st, const char* picture)
{
    return Nls().FormatDate(st, flags, picture);
}

std::string GetTimeFormat(DWORD, DWORD flags, const SYSTEMTIME& st, const char* picture)
{
    return Nls().FormatTime(st, flags, picture);
}

}  // namespace plat
