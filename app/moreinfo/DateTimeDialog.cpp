#include "app/moreinfo/DateTimeDialog.h"

#include <algorithm>
#include <vector>

#include <QDateEdit>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimeEdit>

#include "app/clocks/SiteTimeForDialogs.h"
#include "app/moreinfo/AnnualChartDialog.h"
#include "app/moreinfo/LunarInfoDialog.h"
#include "app/trays/InfoTrayHost.h"
#include "platform/ui/locale/nls.h"
#include "platform/ui/messagebox.h"
#include "timecore/DisplayClock.h"

namespace {

QPushButton* Button(const char* text)
{
    auto* b = new QPushButton(QString::fromUtf8(text));
    b->setAutoDefault(false);
    return b;
}

// Digits typed into the day, month or year make up its number, as in a
// date and time picker, rather than text at the caret: the long date's
// weekday changes width with the date and carried the caret into the next
// field, so that "12" typed as the day gave the 1st and a 2 in the month.
// Left and Right step from field to field.
class DatePicker : public QDateEdit {
protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        const int index = currentSectionIndex();
        const Field field = FieldAt(index);
        const QString text = e->text();
        const bool plain = (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (plain && field != kOther && text.size() == 1 && text[0].isDigit()) {
            Type(index, field, text[0].digitValue());
            e->accept();
            return;
        }
        m_typed.clear();
        if (plain && (e->key() == Qt::Key_Left || e->key() == Qt::Key_Right)) {
            const int next = index + (e->key() == Qt::Key_Right ? 1 : -1);
            if (next >= 0 && next < sectionCount())
                setCurrentSectionIndex(next);
            e->accept();
            return;
        }
        QDateEdit::keyPressEvent(e);
    }

    void focusInEvent(QFocusEvent* e) override
    {
        m_typed.clear();
        QDateEdit::focusInEvent(e);
    }

    void mousePressEvent(QMouseEvent* e) override
    {
        m_typed.clear();
        QDateEdit::mousePressEvent(e);
    }

private:
    enum Field { kOther, kDay, kMonth, kYear };

    // The field of a section, from the display format's runs of letters
    // (the weekday is a day section too, but takes no digits).
    Field FieldAt(int index) const
    {
        const QString format = displayFormat();
        std::vector<Field> fields;
        for (int i = 0; i < format.size();) {
            const QChar c = format[i];
            if (c == u'\'') {
                const int close = format.indexOf(u'\'', i + 1);
                i = close < 0 ? format.size() : close + 1;
                continue;
            }
            int run = 1;
            while (i + run < format.size() && format[i + run] == c)
                ++run;
            if (c == u'd')
                fields.push_back(run <= 2 ? kDay : kOther);
            else if (c == u'M')
                fields.push_back(kMonth);
            else if (c == u'y')
                fields.push_back(kYear);
            i += run;
        }
        const bool known = fields.size() == static_cast<size_t>(sectionCount());
        return known && index >= 0 && index < sectionCount() ? fields[static_cast<size_t>(index)] : kOther;
    }

    // A digit more for the field; a number the field cannot take starts
    // again from the digit. A year is taken once it has four digits.
    void Type(int index, Field field, int digit)
    {
        if (index != m_typedIndex)
            m_typed.clear();
        m_typedIndex = index;
        const QDate shown = date();
        const int digits = field == kYear ? 4 : 2;
        const int most = field == kDay ? shown.daysInMonth() : field == kMonth ? 12 : 9999;
        QString typed = m_typed + QChar(u'0' + digit);
        if (typed.size() > digits || typed.toInt() > most)
            typed = QString(QChar(u'0' + digit));
        m_typed = typed;
        const int value = typed.toInt();
        if (value == 0 || (field == kYear && typed.size() < digits))
            return;
        const int year = field == kYear ? value : shown.year();
        const int month = field == kMonth ? value : shown.month();
        const int lastDay = QDate(year, month, 1).daysInMonth();
        const QDate chosen(year, month, field == kDay ? value : std::min(shown.day(), lastDay));
        if (chosen.isValid())
            setDate(chosen);
        setCurrentSectionIndex(index);
        // No further digit can follow: the next starts the field anew.
        if (typed.size() == digits || value * 10 > most)
            m_typed.clear();
    }

    QString m_typed;
    int m_typedIndex = -1;
};

}  // namespace

CDateTimeDialog::CDateTimeDialog(QWidget* parent)
    : CDialog(180, 125, "Display Info for Specific Date and Time", parent)
{
}

CDateTimeDialog::~CDateTimeDialog() = default;

void CDateTimeDialog::BuildControls(plat::DialogTemplate& t)
{
    const plat::Nls nls;
    // A dialog made wider for its caption keeps its buttons at the right
    // and gives the room to the date and the description.
    const int dx = t.ExtraWidth();
    // The labels are a little wider than the template's 18 units: this
    // system's font needs them for "Date:" and "Time:".
    auto* dateLabel = t.Add(-1, 5, 11, 22, 8, new QLabel(QStringLiteral("&Date:")));
    m_DatePicker = t.Add(IDC_DATETIME_DATE, 28, 7, 145 + dx, 15, new DatePicker);
    m_DatePicker->setDisplayFormat(plat::QtFormatFromWindows(nls.LongDatePicture()));
    m_DatePicker->setCalendarPopup(true);
    m_DatePicker->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    dateLabel->setBuddy(m_DatePicker);
    auto* timeLabel = t.Add(-1, 5, 30, 22, 8, new QLabel(QStringLiteral("&Time:")));
    m_TimePicker = t.Add(IDC_DATETIME_TIME, 28, 26, 62, 15, new QTimeEdit);
    m_TimePicker->setDisplayFormat(plat::QtFormatFromWindows(nls.TimePicture(true)));
    m_TimePicker->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    timeLabel->setBuddy(m_TimePicker);
    auto* now = t.Add(IDC_DATETIME_NOW, 123 + dx, 26, 50, 14, Button("&Now"));
    t.Add(IDOK, 123 + dx, 48, 50, 14, new QPushButton(QStringLiteral("&Close")));
    auto* solar = t.Add(IDC_DATETIME_SOLAR, 7, 48, 50, 14, Button("&Solar Data..."));
    auto* lunar = t.Add(IDC_DATETIME_LUNAR, 61, 48, 50, 14, Button("&Lunar Data..."));
    // The description takes five lines in this system's font, one more
    // than the template's: its box and the dialog are 7 units taller.
    t.Add(-1, 7, 67, 166 + dx, 51, new QGroupBox(QStringLiteral("Description:")));
    auto* text = t.Add(-1, 13, 76, 154 + dx, 41,
                       new QLabel(QStringLiteral("Use this dialog to view Chronovista for any date or time. The change "
                                                 "will only effect Chronovista while this dialog is open and it does "
                                                 "not effect your computer clock.")));
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The description lies inside its group box, above it.
    text->raise();

    // Changes the user makes; values set in code come with the signals
    // blocked, as a date picker sends no change for them.
    connect(m_DatePicker, &QDateEdit::dateChanged, this, [this] { plat::Guarded([this] { OnDateChange(); }); });
    connect(m_TimePicker, &QTimeEdit::timeChanged, this,
            [this] { plat::Guarded([this] { OnTimePickerChange(); }); });
    connect(now, &QPushButton::clicked, this, [this] { plat::Guarded([this] { OnNow(); }); });
    connect(solar, &QPushButton::clicked, this, [this] { plat::Guarded([this] { OnSolarData(); }); });
    connect(lunar, &QPushButton::clicked, this, [this] { plat::Guarded([this] { OnLunarData(); }); });
}

BOOL CDateTimeDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_SiteTime = SiteTimeForDialogs(m_pClock);
    m_DisplayTime = m_SiteTime.GetLocalTime();
    ShowDisplayTime();
    return TRUE;
}

void CDateTimeDialog::ShowDisplayTime()
{
    const SYSTEMTIME st = m_DisplayTime.GetAsSystemTime();
    const QSignalBlocker blockDate(m_DatePicker);
    const QSignalBlocker blockTime(m_TimePicker);
    m_DatePicker->setDate(QDate(st.wYear, st.wMonth, st.wDay));
    m_TimePicker->setTime(QTime(st.wHour, st.wMinute, st.wSecond));
}

void CDateTimeDialog::ApplyDisplayTime()
{
    m_SiteTime.SetLocalTime(m_DisplayTime);
    m_DisplayTime = m_SiteTime.GetLocalTime();
    FixDisplay();
}

void CDateTimeDialog::FixDisplay()
{
    if (m_pDisplayClock)
        m_pDisplayClock->Fix(m_SiteTime.GetUTCTime());
    if (m_pHost)
        m_pHost->DisplayClockChanged();
}

void CDateTimeDialog::OnDateChange()
{
    const QDate d = m_DatePicker->date();
    if (!d.isValid())
        return;
    m_DisplayTime.SetDate(d.year(), d.month(), d.day());
    ApplyDisplayTime();
}

void CDateTimeDialog::OnTimePickerChange()
{
    const QTime t = m_TimePicker->time();
    if (!t.isValid())
        return;
    m_DisplayTime.SetTime(t.hour(), t.minute(), t.second(), 0);
    ApplyDisplayTime();
}

void CDateTimeDialog::OnNow()
{
    m_SiteTime.SetUTCTime(CDisplayClock::Present());
    m_DisplayTime = m_SiteTime.GetLocalTime();
    ShowDisplayTime();
    FixDisplay();
}

void CDateTimeDialog::OnSolarData()
{
    CAnnualChartDialog dlg(nullptr);
    dlg.m_pClock = m_pClock;
    dlg.DoModal();
}

void CDateTimeDialog::OnLunarData()
{
    CLunarInfoDialog dlg(nullptr);
    dlg.m_pClock = m_pClock;
    dlg.DoModal();
}

void CDateTimeDialog::ReturnToPresent()
{
    if (m_pDisplayClock)
        m_pDisplayClock->Release();
    if (m_pHost)
        m_pHost->DisplayClockChanged();
}

void CDateTimeDialog::OnOK()
{
    ReturnToPresent();
    EndDialog(IDOK);
}

void CDateTimeDialog::OnCancel()
{
    ReturnToPresent();
    EndDialog(IDCANCEL);
}
