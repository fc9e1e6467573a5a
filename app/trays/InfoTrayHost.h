// What the Time Difference, More Information and About trays ask of the main
// control.
#pragma once

#include "platform/base/wintypes.h"

class CClock;

class CInfoTrayHost {
public:
    virtual ~CInfoTrayHost() = default;
    // The clocks of the Clocks tray, in their order.
    virtual int GetClockCount() const = 0;
    virtual CClock* GetClock(int index) const = 0;
    virtual BOOL IsDatePickerAvailable() const { return TRUE; }
    // The dialogs behind the More Information buttons: the annual sun chart
    // (ID_INFO_SOLAR_DATA), the lunar data (ID_INFO_LUNAR_DATA) and the
    // specific date (ID_INFO_SPECIFIC_DATE), each for the tray's clock.
    virtual void RunClockDialog(UINT command, CClock* clock)
    {
        (void)command;
        (void)clock;
    }
    // Specific Date fixed the display clock or let it go: the tray's clock,
    // the other trays and the map's day and night follow it.
    virtual void DisplayClockChanged() {}
};
