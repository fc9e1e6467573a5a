// The one place where map-engine code shows a message box. The application
// points it at its reporter; tests install a recording sink. Until a sink is
// set, messages go to standard error so none is lost silently.
#pragma once

#include <functional>
#include <string>

#include "platform/base/wintypes.h"

namespace mapmsg {

// Message-box style bits as the callers give them (0 is a plain box).
constexpr UINT kPlain = 0x00;
constexpr UINT kIconError = 0x10;
constexpr UINT kIconExclamation = 0x30;

using Sink = std::function<void(const std::string& text, UINT style)>;

void Show(const std::string& text, UINT style = kPlain);
// Returns the previous sink; an empty function restores the default.
Sink SetSink(Sink sink);

}  // namespace mapmsg
