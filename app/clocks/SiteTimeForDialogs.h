// The place and instant a dialog opened for a clock describes: a copy of
// the clock city's site time moved to the instant the clock shows (the
// present, or the display clock's fixed instant while the clock's face
// follows it).
//
// The city's own site time keeps the instant of loading, so copying it as it
// stands would describe a stale "now".
#pragma once

#include "timecore/SiteTime.h"

class CClock;

// Without a clock or city, a site time without zone at the present.
CSiteTime SiteTimeForDialogs(const CClock* clock);
