// The place and instant a dialog opened for a clock describes: a copy of
// the clock city's site time moved to the present, or, while the clock
// shows a chosen display time (its face's fixed-time flag), that time.
//
// The city's own site time keeps the instant of loading until a display
// time is fixed, so copying it as it stands would describe a stale "now".
#pragma once

#include "timecore/SiteTime.h"

class CClock;

// Without a clock or city, a site time without zone at the present.
CSiteTime SiteTimeForDialogs(const CClock* clock);
