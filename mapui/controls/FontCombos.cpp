/*
 * Fills two editable combos, one with font faces and one with point sizes, and converts between
 * size texts and twips (twentieths of a point). FillFonts narrows the system's faces by character
 * set and hands them to FillEntries, which applies the filters, sorts the rows and stores in each
 * a pointer to an entry the combo owns. The row painter reads that pointer back through Entry. The
 * filter flags take effect while filling, so set them first.
 */
#include "mapui/controls/FontCombos.h"

#include <cmath>
#include <map>

#include <QAbstractItemView>
#include <QEvent>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStyledItemDelegate>

#include "platform/base/cnum.h"
#include "platform/ui/gdi/convert.h"
#include "platform/ui/gdi/dc.h"
#include "platform/ui/gdi/gdiobjects.h"
#include "platform/ui/gdi/syscolors.h"
#include "platform/ui/messagebox.h"

namespace {

constexpr int kFontTypeBitmap = 167;
constexpr int kGlyphWidth = 16;
constexpr int kGlyphHeight = 15;
constexpr int kTextIndent = 22;

// Tab, Enter and Escape stay in the combo; Up and Down open the list.
class PickerComboKeys : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* combo = qobject_cast<QComboBox*>(parent());
        const auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            // Returning true ends the event here, so Enter or Escape typed in the combo does not
            // go on to the dialog.
            return !(combo && combo->view()->isVisible() && watched != combo && watched != combo->lineEdit());
        case Qt::Key_Up:
        case Qt::Key_Down:
            // With Alt or Ctrl held, or with the list already open, the arrows keep Qt's own
            // handling.
            if (combo && !(key->modifiers() & (Qt::AltModifier | Qt::ControlModifier)) &&
                !combo->view()->isVisible()) {
                combo->showPopup();
                return true;
            }
            return false;
        default:
            return false;
        }
    }
};

void InstallPickerKeys(QComboBox* combo)
{
    // The combo is the filter's parent, which frees it and is how eventFilter finds the combo. The
    // line edit exists only once the combo is editable, so setEditable(true) must come before this
    // call.
    auto* filter = new PickerComboKeys(combo);
    combo->installEventFilter(filter);
    if (combo->lineEdit())
        combo->lineEdit()->installEventFilter(filter);
}

// A face row: the font-type glyph for TrueType and device fonts, and the
// face name after it.
class FontNameDelegate : public QStyledItemDelegate {
public:
    FontNameDelegate(CFontNameCombo* combo) : QStyledItemDelegate(combo), m_combo(combo)
    {
        m_glyphs.LoadBitmap(kFontTypeBitmap);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QRect area = option.rect;
        if (area.isEmpty())
            return;
        const bool selected = option.state & QStyle::State_Selected;
        QImage image =
            plat::MakeImage(area.width(), area.height(), GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
        {
            // The inner block destroys the device context before the finished image is drawn.
            CDC dc(&image);
            dc.SetBkMode(TRANSPARENT);
            dc.SetTextColor(GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
            const FontEntry* entry = m_combo->Entry(index.row());
            if (entry && (entry->type == FONT_TYPE_TRUETYPE || entry->type == FONT_TYPE_DEVICE) &&
                !m_glyphs.IsNull()) {
                CDC glyphs;
                glyphs.SelectObject(&m_glyphs);
                // The bitmap holds two glyphs side by side: the device one at x 0, the TrueType
                // one at x 16.
                const int xSrc = entry->type == FONT_TYPE_TRUETYPE ? kGlyphWidth : 0;
                // ANDing keeps the row's background wherever the glyph bitmap is white.
                dc.BitBlt(0, (area.height() - kGlyphHeight) / 2, kGlyphWidth, kGlyphHeight, &glyphs, xSrc, 0,
                          SRCAND);
                glyphs.SelectObject(static_cast<CBitmap*>(nullptr));
            }
            // The height of a fixed sample centres the text, so rows line up whatever letters
            // their names have.
            dc.TextOut(kTextIndent, (area.height() - dc.GetTextExtent(std::string("Ag")).cy) / 2,
                       index.data().toString().toStdString());
            if (option.state & QStyle::State_HasFocus)
                dc.DrawFocusRect(RECT{0, 0, area.width(), area.height()});
        }
        painter->drawImage(area.topLeft(), image);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        return QSize(option.rect.width(), kGlyphHeight);
    }

private:
    CFontNameCombo* m_combo;
    CBitmap m_glyphs;
};

}  // namespace

CFontNameCombo::CFontNameCombo(QWidget* parent) : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setItemDelegate(new FontNameDelegate(this));
    InstallPickerKeys(this);
}

CFontNameCombo::~CFontNameCombo() = default;

std::vector<FontEntry> CFontNameCombo::InstalledFaces()
{
    std::vector<FontEntry> faces;
    for (const QString& family : QFontDatabase::families()) {
        FontEntry entry;
        entry.face = family.toStdString();
        const QList<QFontDatabase::WritingSystem> systems = QFontDatabase::writingSystems(family);
        const bool symbol = systems.contains(QFontDatabase::Symbol);
        entry.charSet = symbol ? SYMBOL_CHARSET_VALUE : 0;
        entry.script = symbol ? "Symbol" : "Western";
        entry.pitchAndFamily = QFontDatabase::isFixedPitch(family) ? 1 : 2;
        // The device type never arises here; a row shows the device glyph only for entries given
        // to FillEntries directly.
        entry.type = QFontDatabase::isScalable(family) ? FONT_TYPE_TRUETYPE : FONT_TYPE_OTHER;
        faces.push_back(std::move(entry));
    }
    return faces;
}

bool CFontNameCombo::Accepts(const FontEntry& entry) const
{
    if (entry.charSet == MAC_CHARSET_VALUE)
        return false;
    if (m_bSymbolOnly && entry.charSet != SYMBOL_CHARSET_VALUE)
        return false;
    // The 0x200 bit is set in FONT_TYPE_TRUETYPE (0x300) but not in the device (0x500) or other
    // (0x100) type.
    if (m_bTrueTypeOnly && !(entry.type & 0x200))
        return false;
    // Windows marks the vertical-writing variant of a face with a leading '@'.
    return !entry.face.empty() && entry.face[0] != '@';
}

void CFontNameCombo::FillFonts(BYTE charSet)
{
    std::vector<FontEntry> faces = InstalledFaces();
    // This test adds to the ones in Accepts: with m_bSymbolOnly set, as it is by default, asking
    // for character set 0 leaves an empty list.
    if (charSet != DEFAULT_CHARSET_VALUE) {
        std::vector<FontEntry> kept;
        for (FontEntry& face : faces)
            if (face.charSet == charSet)
                kept.push_back(std::move(face));
        faces.swap(kept);
    }
    FillEntries(faces);
}

void CFontNameCombo::FillEntries(const std::vector<FontEntry>& entries)
{
    // Taken before clear(), which empties the edit text as well.
    const QString typed = currentText();
    const QSignalBlocker quiet(this);
    // The rows go before the entries they point to, so no row is left with a dangling pointer.
    clear();
    m_entries.clear();
    // Only accepted entries count, so a face gets its script suffix only when it would really
    // appear twice: "Arial (Western)" and "Arial (Greek)", but plain "Arial" when one of them is
    // filtered out.
    std::map<std::string, int> faceCount;
    for (const FontEntry& entry : entries)
        if (Accepts(entry))
            ++faceCount[entry.face];
    std::vector<std::pair<QString, const FontEntry*>> rows;
    for (const FontEntry& entry : entries) {
        if (!Accepts(entry))
            continue;
        // Each entry has its own allocation, so the pointers kept in the rows stay valid while the
        // vector grows.
        m_entries.push_back(std::make_unique<FontEntry>(entry));
        std::string text = entry.face;
        if (faceCount[entry.face] > 1 && !entry.script.empty())
            text += " (" + entry.script + ")";
        rows.emplace_back(QString::fromStdString(text), m_entries.back().get());
    }
    // The list is sorted in the user's collation, case and all.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto& a, const auto& b) { return QString::localeAwareCompare(a.first, b.first) < 0; });
    for (const auto& row : rows)
        addItem(row.first, QVariant::fromValue(reinterpret_cast<quintptr>(row.second)));
    int match = -1;
    // The first row that begins with the typed text wins, so "ari" can select "Arial". An empty
    // text selects nothing.
    for (int i = 0; i < count() && !typed.isEmpty(); ++i)
        if (itemText(i).startsWith(typed, Qt::CaseInsensitive)) {
            match = i;
            break;
        }
    setCurrentIndex(match);
    // Selecting no row clears the edit, so the typed text is put back.
    if (match < 0)
        setEditText(typed);
}

const FontEntry* CFontNameCombo::Entry(int row) const
{
    if (row < 0 || row >= count())
        return nullptr;
    // The pointer is good only until the next fill, which frees the entries.
    return reinterpret_cast<const FontEntry*>(itemData(row).value<quintptr>());
}

CFontSizeCombo::CFontSizeCombo(QWidget* parent) : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    InstallPickerKeys(this);
}

void CFontSizeCombo::FillSizes(const std::string& face)
{
    const QSignalBlocker quiet(this);
    const QString typed = currentText();
    clear();
    if (!face.empty()) {
        m_nPixelsPerInchY = 96;
        const QString family = QString::fromStdString(face);
        // A face the font database does not know also gets the standard sizes. Those rows carry 0
        // as data; the rows InsertSize adds carry their twips, which it needs for ordering.
        if (QFontDatabase::isScalable(family) || QFontDatabase::families().contains(family) == false) {
            for (int points : {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72})
                addItem(QString::number(points), 0);
        } else {
            for (int points : QFontDatabase::pointSizes(family))
                InsertSize(points * 20);
        }
    }
    setCurrentIndex(-1);
    setEditText(typed);
}

void CFontSizeCombo::InsertSize(int twips)
{
    const QString text = QString::fromStdString(FormatSize(twips));
    // Duplicates are judged by the text shown: 200 and 203 twips both read "10", so the second is
    // dropped.
    if (findText(text, Qt::MatchExactly) >= 0)
        return;
    int row = 0;
    while (row < count() && itemData(row).toInt() <= twips)
        ++row;
    insertItem(row, text, twips);
}

// Reads points and returns twips: " 10.5 " gives 210, "-3" gives 0, blanks alone give -1 and "abc"
// gives -2. Letters are refused before the conversion, so a form such as "1e3" is not a number
// here.
int CFontSizeCombo::ParseSize(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    if (i == text.size())
        return -1;
    size_t end = text.size();
    while (end > i && (text[end - 1] == ' ' || text[end - 1] == '\t'))
        --end;
    const std::string number = text.substr(i, end - i);
    bool digit = false;
    for (size_t k = 0; k < number.size(); ++k) {
        const char c = number[k];
        if (c >= '0' && c <= '9')
            digit = true;
        else if (!((c == '+' || c == '-') && k == 0) && c != '.')
            return -2;
    }
    size_t used = 0;
    // Without a digit, or with two points as in "1.2.3", nothing is converted and used stays 0.
    // The text is not empty here, so the length test below then returns -2.
    const double value = digit && number.find('.') == number.rfind('.') ? plat::StrtodC(number, &used) : 0.0;
    if (used != number.size() || !std::isfinite(value))
        return -2;
    if (value < 0)
        return 0;
    const double twips = value * 20;
    // Clamped first, because casting a double beyond int's range is undefined.
    return twips >= 2147483647.0 ? 2147483647 : static_cast<int>(twips);
}

int CFontSizeCombo::GetSize() const
{
    const int row = currentIndex();
    const QString text = row >= 0 && itemText(row) == currentText() ? itemText(row) : currentText();
    return ParseSize(text.toStdString());
}

std::string CFontSizeCombo::FormatSize(int twips)
{
    if (twips < 0)
        return std::string();
    // Rounds to the nearest half point, which is 10 twips: 204 gives 20 halves, "10"; 205 gives
    // 21, "10.5".
    const long halves = (static_cast<long>(twips) + 5) / 10;
    if (halves % 2 == 0)
        return plat::FormatC("%ld", halves / 2);
    return plat::FormatC("%.1f", halves * 0.5);
}

void CFontSizeCombo::SetSize(int twips)
{
    // A text that already reads as this size is left as typed, so "10.0" stays for 200 twips.
    if (twips != GetSize()) {
        const QString text = QString::fromStdString(FormatSize(twips));
        const QSignalBlocker quiet(this);
        const int row = findText(text, Qt::MatchExactly);
        if (row >= 0) {
            setCurrentIndex(row);
        } else {
            setCurrentIndex(-1);
            setEditText(text);
        }
    }
    // Keeps the exact value even when the text is rounded: after 204 the edit shows "10" and
    // GetSize returns 200, but RememberedSize returns 204.
    m_nTwips = twips;
}

void CFontSizeCombo::showPopup()
{
    // Runs while the list is still closed, so the callback can refill the rows that are about to
    // show.
    if (m_onDropDown)
        plat::Guarded(m_onDropDown);
    QComboBox::showPopup();
}
