#include "app/clocks/SiteTimeForDialogs.h"

#include "app/clocks/Clock.h"
#include "timecore/City.h"

CSiteTime SiteTimeForDialogs(const CClock* clock)
{
    const CCity* city = clock ? clock->GetCity() : nullptr;
    CSiteTime site = city ? city->m_SiteTime : CSiteTime();
    if (!city || !clock->GetFace().GetFixedTime())
        site.GetCurrentLocalTime(true);
    return site;
}
