/*
 * Builds a separate site time for a clock, leaving its city's unchanged.
 */
#include "app/clocks/SiteTimeForDialogs.h"

#include "app/clocks/Clock.h"
#include "timecore/City.h"

CSiteTime SiteTimeForDialogs(const CClock* clock)
{
    const CCity* city = clock ? clock->GetCity() : nullptr;
    CSiteTime site = city ? city->m_SiteTime : CSiteTime();
    // A non-null city implies a non-null clock here.
    site.SetUTCTime(city ? clock->GetClockUtc() : CDisplayClock::Present());
    return site;
}
