// Scrolling a window's client area the way the strip and the trays animate:
// the surface pixels move inside a clip rectangle, the child windows move
// with them, and only the uncovered strip becomes invalid.
#pragma once

#include "platform/base/wintypes.h"

class CWnd;

namespace trays {

// Moves the client area of wnd by (dx, dy). Only pixels inside clip change
// (nullptr: the whole client area); pixels that would come from outside the
// clip are invalidated instead of copied. Every child window moves by
// (dx, dy), wherever it stands.
void ScrollClientArea(CWnd* wnd, int dx, int dy, const RECT* clip);

// Paints the invalid part of wnd now and puts the area (nullptr: the whole
// window) on the screen, so that each step of an animation is seen without
// a return to the event loop.
void FlushWindow(CWnd* wnd, const RECT* area = nullptr);

}  // namespace trays
