#include "app/moreinfo/DateTimeDialog.h"

#include <QDateEdit>
#include <QGroupBox>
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
    m_DatePicker = t.Add(IDC_DATETIME_DATE, 28, 7, 145 + dx, 15, new QDateEdit);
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
