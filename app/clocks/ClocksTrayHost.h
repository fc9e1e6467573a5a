// What the Clocks tray asks of the main control, which implements it; tests
// give the tray a host of their own.
#pragma once

#include <cstdint>

#include "platform/base/wintypes.h"

class CCity;
class CClock;
class CDisplayClock;

// Everything the tray asks of the main control goes through here. The tray
// strip it reaches as its parent window.
class CClocksTrayHost {
public:
    virtual ~CClocksTrayHost() = default;
    virtual CCity* FindCity(int32_t id) = 0;
    virtual void AddCitySite(CCity* city, BOOL redraw) = 0;
    virtual void RemoveCitySite(CCity* city) = 0;
    virtual void SetHomeClockIndex(int index) = 0;
    virtual void SetLocalClockIndex(int index) = 0;
    virtual void UpdateHomeClock(int index) = 0;
    virtual void UpdateLocalClock(int index) = 0;
    virtual void HighlightClockCityAt(int x, int y) = 0;
    // The Time Difference tray for the home clock and another, and the More
    // Information tray for a clock.
    virtual void ShowTimeDifference(CClock* home, CClock* clicked) = 0;
    virtual void ShowMoreInformation(CClock* clock) = 0;
    // A host that can let the user choose a city enables adding clocks and
    // changing their cities; the choice is null when the user cancelled.
    virtual bool CanChooseCity() const { return false; }
    virtual CCity* ChooseCity() { return nullptr; }
    // A city was chosen for a clock: a new clock (previous null) or one
    // that showed previous until now.
    virtual void ClockCityChosen(CClock* clock, CCity* previous)
    {
        (void)clock;
        (void)previous;
    }
    // A clock was removed or clocks took new options.
    virtual void ClocksChanged() {}
    // The clock the tray's clocks show the time of; null shows the present.
    virtual const CDisplayClock* GetDisplayClock() const { return nullptr; }
};
