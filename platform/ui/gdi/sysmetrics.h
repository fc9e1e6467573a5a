// Fixed system metrics and the display's device capabilities.
#pragma once

#include "platform/ui/gdi/gdiconst.h"

// 0 for an unknown index.
int GetSystemMetrics(int index);

namespace plat {
// Bits per pixel that every device context reports: 32, or what a test
// (or the debug switch for the 8-bit path) forces. 0 removes the override.
void SetDisplayDepthOverride(int bitsPerPixel);
int DisplayBitsPerPixel();
// Capabilities of the display, also reported by every device context.
int DisplayDeviceCaps(int index);
}  // namespace plat
