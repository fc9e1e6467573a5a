// "Display Info for Specific Date and Time": while it is open, the program
// shows a chosen moment of the More Information tray's city instead of the
// running present (the tray, its clock and the map's day and night follow
// it), and the annual chart and the lunar information open for it. Leaving
// the dialog, however it is left, returns the program to the present. The
// computer's clock is never touched.
#pragma once

#include "platform/ui/dialogs/dialog.h"
#include "timecore/SiteTime.h"

class CClock;
class CDisplayClock;
class CInfoTrayHost;
class QDateEdit;
class QTimeEdit;

constexpr int IDD_SPECIFIC_DATE = 219;
constexpr int IDC_DATETIME_DATE = 239;
constexpr int IDC_DATETIME_TIME = 240;
constexpr int IDC_DATETIME_NOW = 241;
constexpr int IDC_DATETIME_SOLAR = 242;
constexpr int IDC_DATETIME_LUNAR = 243;

class CDateTimeDialog : public CDialog {
public:
    explicit CDateTimeDialog(QWidget* parent = nullptr);
    ~CDateTimeDialog() override;

    BOOL OnInitDialog() override;
    // "&Close" and Escape or the close box: back to the present, then end.
    void OnOK() override;
    void OnCancel() override;

    void OnNow();
    void OnDateChange();
    void OnTimePickerChange();
    void OnSolarData();
    void OnLunarData();

    QDateEdit* m_DatePicker = nullptr;
    QTimeEdit* m_TimePicker = nullptr;
    // Set by the opener: the clock of what the program shows, which the
    // dialog fixes and lets go, the host told of each change, and the tray's
    // clock, whose city is shown.
    CDisplayClock* m_pDisplayClock = nullptr;
    CInfoTrayHost* m_pHost = nullptr;
    CClock* m_pClock = nullptr;
    // The chosen moment, as the city's local time.
    CTimePoint m_DisplayTime;
    // The city's zone and position; turns the chosen local time into an
    // instant, as the zone's rules have it.
    CSiteTime m_SiteTime;

protected:
    void BuildControls(plat::DialogTemplate& t) override;

private:
    // Both pickers show the chosen moment; the user's change handlers do
    // not run for it.
    void ShowDisplayTime();
    // The moment as the zone makes it, shown in place of the present.
    void ApplyDisplayTime();
    // Fixes the display at the site time's instant.
    void FixDisplay();
    void ReturnToPresent();
};
