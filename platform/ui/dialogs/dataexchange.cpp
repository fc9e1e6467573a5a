/*
 * Moves values between a dialog's controls and plain variables, in the direction
 * m_bSaveAndValidate gives: true reads the controls, false fills them. Each DDX routine finds its
 * control through PrepareCtrl or PrepareEditCtrl, which also remember it in the exchange object.
 * When a text does not parse, or DDV_MinMaxInt finds a number out of range, the user is told
 * first, then Fail puts the focus on the remembered control and throws CUserException. A DDV check
 * therefore belongs right after the DDX call for the same control.
 */
#include "platform/ui/dialogs/dataexchange.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTextEdit>
#include <QVariant>

#include "platform/base/cnum.h"
#include "platform/base/exceptions.h"
#include "platform/ui/messagebox.h"

const char* const kDdxIntegerText = "Please enter an integer.";
const char* const kDdxNumberText = "Please enter a number.";
const char* const kDdxIntegerRangeText = "Please enter an integer between %1 and %2.";

namespace {

// Replaces the first %1 and then the first %2; a mark that is absent is passed over, and a %2 with
// no second argument is removed.
std::string Substitute(std::string text, const std::string& one, const std::string& two = std::string())
{
    const auto put = [&text](const char* mark, const std::string& value) {
        const size_t at = text.find(mark);
        if (at != std::string::npos)
            text.replace(at, 2, value);
    };
    put("%1", one);
    put("%2", two);
    return text;
}

void Warn(const std::string& text) { AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION); }

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string TrimBlanks(const std::string& text)
{
    size_t b = 0;
    size_t e = text.size();
    while (b < e && IsBlank(text[b]))
        ++b;
    while (e > b && IsBlank(text[e - 1]))
        --e;
    return text.substr(b, e - b);
}

// Gives each bare line feed a carriage return and leaves existing pairs alone: "a\nb" becomes
// "a\r\nb", while "a\r\nb" stays as it is.
std::string ToCrLf(const QString& text)
{
    std::string in = text.toStdString();
    std::string out;
    out.reserve(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] == '\n' && (i == 0 || in[i - 1] != '\r'))
            out += '\r';
        out += in[i];
    }
    return out;
}

// Drops a carriage return only when a line feed follows; a lone one is kept.
QString FromCrLf(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            out += text[i];
    return QString::fromStdString(out);
}

// The text a control shows, and setting it the way Windows would notify.
std::string ControlText(QWidget* w)
{
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e->text().toStdString();
    if (auto* e = qobject_cast<QPlainTextEdit*>(w))
        return ToCrLf(e->toPlainText());
    if (auto* e = qobject_cast<QTextEdit*>(w))
        return ToCrLf(e->toPlainText());
    if (auto* c = qobject_cast<QComboBox*>(w))
        return c->currentText().toStdString();
    if (auto* l = qobject_cast<QLabel*>(w))
        return l->text().toStdString();
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        return b->text().toStdString();
    // Any other kind of widget is taken by its window title, as SetControlText does in the other
    // direction.
    return w->windowTitle().toStdString();
}

void SetControlText(QWidget* w, const std::string& value)
{
    const QString text = QString::fromStdString(value);
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        // Like SetWindowText, an unchanged text sends no change notice.
        if (e->text() != text)
            e->setText(text);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) {
        // Filling the control from the variable must not look like an edit by the user, so its
        // signals are held until the end of this branch.
        const QSignalBlocker quiet(plain);
        plain->setPlainText(FromCrLf(value));
    } else if (auto* rich = qobject_cast<QTextEdit*>(w)) {
        const QSignalBlocker quiet(rich);
        rich->setPlainText(FromCrLf(value));
    } else if (auto* c = qobject_cast<QComboBox*>(w)) {
        const QSignalBlocker quiet(c);
        // MatchFixedString ignores case. With no match the index is -1, which leaves a list that
        // cannot be edited with nothing selected.
        const int found = c->findText(text, Qt::MatchFixedString);
        if (c->isEditable())
            c->setEditText(text);
        else
            c->setCurrentIndex(found);
    } else if (auto* l = qobject_cast<QLabel*>(w)) {
        l->setText(text);
    } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        b->setText(text);
    } else {
        w->setWindowTitle(text);
    }
}

// The buttons of the radio group that starts with the button.
QList<QAbstractButton*> RadioGroup(QAbstractButton* first)
{
    QList<QAbstractButton*> group;
    if (QButtonGroup* g = first->group()) {
        const QList<QAbstractButton*> all = g->buttons();
        const int at = static_cast<int>(all.indexOf(first));
        // Buttons that joined the group before this one are left out, so this one has index 0.
        for (int i = at < 0 ? 0 : at; i < all.size(); ++i)
            group.push_back(all[i]);
        return group;
    }
    // Not grouped: the run of radio buttons among the siblings.
    group.push_back(first);
    QWidget* parent = first->parentWidget();
    if (!parent)
        return group;
    bool after = false;
    for (QObject* o : parent->children()) {
        if (o == first) {
            after = true;
            continue;
        }
        // Children that are not widgets, such as layouts, do not break the run.
        if (!after || !o->isWidgetType())
            continue;
        auto* radio = qobject_cast<QRadioButton*>(o);
        // The run ends at the first widget that is no radio button, or at a radio button marked as
        // the start of the next group.
        if (!radio || radio->property("dialogGroup").toBool())
            break;
        group.push_back(radio);
    }
    return group;
}

}  // namespace

namespace plat {

// Accepts blanks around an optional sign and decimal digits, nothing else. The output is written
// only on success.
bool ParseDialogInt(const std::string& text, int& value)
{
    const std::string t = TrimBlanks(text);
    size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
        ++i;
    // Catches both an empty text and a lone sign, so t[0] exists below.
    if (i == t.size())
        return false;
    long long v = 0;
    for (size_t k = i; k < t.size(); ++k) {
        if (t[k] < '0' || t[k] > '9')
            return false;
        v = v * 10 + (t[k] - '0');
        // One past INT_MAX is let through because the sign is not applied yet: "-2147483648" is
        // valid, while "2147483648" is turned down by the range test after the loop. Stopping here
        // also keeps a long run of digits from overflowing v.
        if (v > static_cast<long long>(INT_MAX) + 1)
            return false;
    }
    if (t[0] == '-')
        v = -v;
    if (v > INT_MAX || v < INT_MIN)
        return false;
    value = static_cast<int>(v);
    return true;
}

bool ParseDialogDouble(const std::string& text, double& value)
{
    const std::string t = TrimBlanks(text);
    if (t.empty())
        return false;
    size_t used = 0;
    const double v = StrtodC(t, &used);
    // The number must use up the whole trimmed text, so trailing characters are refused, as are
    // infinity and NaN.
    if (used != t.size() || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

}  // namespace plat

CDataExchange::CDataExchange(QWidget* dialog, BOOL bSaveAndValidate)
    : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(dialog)
{
}

// Searches children at every depth and returns the first match, so an id used twice reaches only
// one of its controls.
QWidget* FindDialogItem(QWidget* dialog, int id)
{
    if (!dialog)
        return nullptr;
    const QList<QWidget*> all = dialog->findChildren<QWidget*>();
    for (QWidget* w : all) {
        const QVariant v = w->property("dialogId");
        // An unset property would convert to 0 and match id 0, hence the validity test.
        if (v.isValid() && v.toInt() == id)
            return w;
    }
    return nullptr;
}

QWidget* CDataExchange::PrepareCtrl(int id)
{
    QWidget* w = FindDialogItem(m_pDlgWnd, id);
    if (!w)
        throw CResourceException(plat::FormatC("The dialog has no control %d.", id));
    m_pLastControl = w;
    // Cleared for each control, so Fail does not select text because of an earlier edit control.
    m_bEditLastControl = false;
    return w;
}

QWidget* CDataExchange::PrepareEditCtrl(int id)
{
    QWidget* w = PrepareCtrl(id);
    // Must follow PrepareCtrl, which resets the flag.
    m_bEditLastControl = true;
    return w;
}

// Does not return: the exception leaves the calling DDX or DDV routine, so the lines after a call
// to Fail are not reached.
void CDataExchange::Fail()
{
    if (m_pLastControl) {
        m_pLastControl->setFocus(Qt::OtherFocusReason);
        // Selecting the whole text lets the user type over the bad entry at once. A combo box has
        // text to select only when it is editable.
        if (m_bEditLastControl) {
            if (auto* e = qobject_cast<QLineEdit*>(m_pLastControl))
                e->selectAll();
            else if (auto* p = qobject_cast<QPlainTextEdit*>(m_pLastControl))
                p->selectAll();
            else if (auto* t = qobject_cast<QTextEdit*>(m_pLastControl))
                t->selectAll();
            else if (auto* c = qobject_cast<QComboBox*>(m_pLastControl); c && c->lineEdit())
                c->lineEdit()->selectAll();
        }
    }
    // Thrown even when no control has been prepared yet.
    throw CUserException();
}

void DDX_Text(CDataExchange* pDX, int id, std::string& value)
{
    QWidget* w = pDX->PrepareEditCtrl(id);
    if (pDX->m_bSaveAndValidate)
        value = ControlText(w);
    else
        SetControlText(w, value);
}

void DDX_Text(CDataExchange* pDX, int id, int& value)
{
    QWidget* w = pDX->PrepareEditCtrl(id);
    if (pDX->m_bSaveAndValidate) {
        // Parsed into a local, so a text that is refused leaves the caller's variable with its old
        // number.
        int v = 0;
        if (!plat::ParseDialogInt(ControlText(w), v)) {
            Warn(kDdxIntegerText);
            pDX->Fail();
        }
        value = v;
    } else {
        SetControlText(w, plat::FormatC("%d", value));
    }
}

void DDX_Text(CDataExchange* pDX, int id, double& value)
{
    QWidget* w = pDX->PrepareEditCtrl(id);
    if (pDX->m_bSaveAndValidate) {
        double v = 0;
        if (!plat::ParseDialogDouble(ControlText(w), v)) {
            Warn(kDdxNumberText);
            pDX->Fail();
        }
        value = v;
    } else {
        // Fifteen digits show 0.1 as 0.1; seventeen would show 0.10000000000000001. Digits beyond
        // the fifteenth are lost when the text is read back.
        SetControlText(w, plat::FormatC("%.15g", value));
    }
}

// The value is 0 for off, 1 for on and 2 for the partly checked state, which only a QCheckBox can
// show; another button given 2 is simply checked. A control that is no button leaves the value
// untouched.
void DDX_Check(CDataExchange* pDX, int id, BOOL& value)
{
    auto* b = qobject_cast<QAbstractButton*>(pDX->PrepareCtrl(id));
    if (!b)
        return;
    auto* box = qobject_cast<QCheckBox*>(b);
    if (pDX->m_bSaveAndValidate) {
        if (box && box->checkState() == Qt::PartiallyChecked)
            value = 2;
        else
            value = b->isChecked() ? 1 : 0;
    } else if (box && value == 2) {
        box->setTristate(true);
        box->setCheckState(Qt::PartiallyChecked);
    } else {
        b->setChecked(value != 0);
    }
}

// The id names the first button of the group, and the value is the zero-based index of the checked
// one.
void DDX_Radio(CDataExchange* pDX, int id, int& value)
{
    auto* first = qobject_cast<QAbstractButton*>(pDX->PrepareCtrl(id));
    if (!first)
        return;
    const QList<QAbstractButton*> group = RadioGroup(first);
    if (pDX->m_bSaveAndValidate) {
        // Stays -1 when no button is checked.
        value = -1;
        for (int i = 0; i < group.size(); ++i)
            if (group[i]->isChecked()) {
                value = i;
                break;
            }
        return;
    }
    // An exclusive group never lets its last button go; "none" must be
    // shown too.
    QButtonGroup* g = first->group();
    const bool exclusive = g && g->exclusive();
    if (exclusive)
        g->setExclusive(false);
    for (int i = 0; i < group.size(); ++i)
        group[i]->setChecked(i == value);
    // Turned back on only if it was on before, and only after the loop has set the buttons.
    if (exclusive)
        g->setExclusive(true);
}

void DDX_CBIndex(CDataExchange* pDX, int id, int& index)
{
    auto* c = qobject_cast<QComboBox*>(pDX->PrepareCtrl(id));
    if (!c)
        return;
    if (pDX->m_bSaveAndValidate) {
        index = c->currentIndex();
    } else {
        const QSignalBlocker quiet(c);
        // An index outside the list, such as 3 with three items, selects nothing. Signals are
        // blocked, so handlers see no change of selection.
        c->setCurrentIndex(index >= 0 && index < c->count() ? index : -1);
    }
}

// Tests only while reading the controls; both limits are allowed values. A number outside them is
// reported with the limits filled in, before Fail moves the focus.
void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal)
{
    if (!pDX->m_bSaveAndValidate || (value >= minVal && value <= maxVal))
        return;
    Warn(Substitute(kDdxIntegerRangeText, plat::FormatC("%d", minVal), plat::FormatC("%d", maxVal)));
    pDX->Fail();
}
