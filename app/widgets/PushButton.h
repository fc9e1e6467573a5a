// The push buttons the trays put on themselves.
#pragma once

#include <string>

#include "platform/base/wintypes.h"
#include "platform/ui/gdi/gdiobjects.h"

class CWnd;
class QPushButton;

namespace trays {

// A push button child of the window that sends WM_COMMAND id to it.
QPushButton* MakeButton(CWnd* owner, UINT id, const std::string& text, const CFont& font, bool visible);
// Moves a button (client coordinates) and shows or hides it.
void PlaceButton(QPushButton* button, const RECT& rc, bool show);

}  // namespace trays
