// Icons and cursors from resources and user files; missing or unreadable
// art is a failed load.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <QCursor>
#include <QIcon>

namespace plat {

// An .ico container: PNG entries, or bitmap entries (their AND mask is
// ignored). A null icon when nothing in it can be read.
QIcon IconFromIcoBytes(const uint8_t* data, size_t size);
// The ICON resource of the id.
QIcon LoadIconImage(int resourceId);
// Has a helper decode the ICON resources of the ids from now on, so that
// LoadIconImage of one of them only makes the icon of its pictures (and
// the first one asked for does the decoding when the helper has not begun
// it). Decoded once, they stay, as the icon the first LoadIconImage of the
// id made, for every later one.
void DecodeIconsAhead(std::vector<int> resourceIds);

// The CURSOR resource of the id (a 32 x 32 PNG) with its hot spot; false
// when it is missing.
bool LoadCursor(int resourceId, QCursor* cursor);
// Hot spot of each of our cursors: the hand points at (6, 0), the others
// at their top-left corner.
QPoint CursorHotSpot(int resourceId);

}  // namespace plat
