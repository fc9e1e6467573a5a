// Message boxes of map-engine code: a thin forwarder to the program's one
// reporter (platform/ui/messagebox), which tests replace with a recorder.
#pragma once

#include <string>

#include "platform/base/wintypes.h"

namespace mapmsg {

// Message-box style bits as the callers give them (0 is a plain box).
constexpr UINT kPlain = 0x00;
constexpr UINT kIconError = 0x10;
constexpr UINT kIconExclamation = 0x30;

// Shows the box titled with the program's name; gives the button pressed.
int Show(const std::string& text, UINT style = kPlain);

}  // namespace mapmsg
