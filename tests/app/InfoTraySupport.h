// Fixtures for the information tray tests: a host with a row of clocks and
// cities in fixed zones.
#pragma once

#include <memory>
#include <vector>

#include "app/clocks/Clock.h"
#include "app/trays/InfoTrayHost.h"
#include "app/widgets/Tray.h"
#include "tests/app/ClockTestSupport.h"

namespace infotest {

// A city in a zone without daylight saving time at a given place.
struct PlacedCity {
    CTimeZone zone;
    CCity city;
    PlacedCity(const char* name, int biasMinutes, double latitude, double longitude, int id = 0)
    {
        zone.m_nBias = biasMinutes;
        city.m_strName = name;
        city.m_nId = id;
        city.m_SiteTime.Set(clocktest::At(2026, 6, 15, 12), &zone, latitude, longitude);
    }
};

// A clock of the Clocks tray's default look showing the city.
inline void MakeClock(CClock& clock, CCity* city)
{
    clock.Create(nullptr, 700, 171, 67, 0x81);
    clock.SetCity(city);
}

// Tells a tray that the clock now shows the city, its display time held (1)
// or running (0), as the Clocks tray does after a change.
inline void ReportClockChange(CTray& tray, CClock& clock, CCity* city, int fixedTime)
{
    clock.SetCity(city);
    clock.GetFace().SetFixedTime(fixedTime);
    tray.OnClockChanged(&clock);
}

class Host : public CInfoTrayHost {
public:
    int GetClockCount() const override { return static_cast<int>(clocks.size()); }
    CClock* GetClock(int index) const override
    {
        return index >= 0 && index < GetClockCount() ? clocks[static_cast<size_t>(index)].get() : nullptr;
    }
    BOOL IsDatePickerAvailable() const override { return datePicker; }
    void RunClockDialog(UINT command, CClock* clock) override
    {
        dialogs.push_back(command);
        dialogClock = clock;
    }

    CClock* Add(CCity* city)
    {
        auto c = std::make_unique<CClock>();
        MakeClock(*c, city);
        clocks.push_back(std::move(c));
        return clocks.back().get();
    }

    std::vector<std::unique_ptr<CClock>> clocks;
    BOOL datePicker = TRUE;
    std::vector<UINT> dialogs;
    CClock* dialogClock = nullptr;
};

}  // namespace infotest
