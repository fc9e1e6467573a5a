/*
 * Reads the present from the platform and hands out one shared clock, const so that callers cannot
 * fix it.
 */
#include "timecore/DisplayClock.h"

#include "platform/base/systime.h"

CTimePoint CDisplayClock::Present() { return CTimePoint(plat::NowUtc()); }

CTimePoint CDisplayClock::PresentLocal() { return CTimePoint(plat::NowLocal()); }

const CDisplayClock& CDisplayClock::Running()
{
    static const CDisplayClock running;
    return running;
}
