// Escape during long drawing loops: a flag set by an application event
// filter. Reading it takes nothing from the event queue.
#pragma once

#include <functional>

#include "platform/base/wintypes.h"

namespace plat {

// Installs the filter on the application (once; later calls do nothing).
void InstallEscapeFilter();
// TRUE once for each Escape press seen since the last call or reset.
BOOL IsEscapePressed();
// Forgets a pending press (start of a new drawing).
void ResetEscape();
// Replaces the probe (tests); an empty function restores the flag.
void SetEscapeProbe(std::function<bool()> probe);

}  // namespace plat
