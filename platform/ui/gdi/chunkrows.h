// A shape's kept pixels as a repaint of many shapes lays them fastest: each
// row of its area cut into chunks of four pixels, one byte a chunk telling
// which of them are tinted and which set. Every row of a shape takes the
// same steps whatever its runs, so the processor's guesses hold for a
// thousand shapes as for ten, where walking runs of varied lengths has it
// guess wrong at every row it cannot remember.
#pragma once

#include <cstdint>
#include <vector>

#include <QRect>

#include "platform/ui/gdi/rowspans.h"

namespace plat {

// The bytes of area's rows in rows, appended to masks: row by row from
// area's top, (width + 3) / 4 bytes a row, each byte's low four bits the
// pixels the inside runs tint and its high four those the outline runs set
// (when outline), the lowest bit the leftmost. Runs reaching out of area
// are cut to it. False, appending nothing, when area is empty or two
// inside runs share a pixel (which a walk of the runs would tint twice).
bool AppendChunkMasks(const QRect& area, const RowSpansView& rows, bool outline, std::vector<uint8_t>& masks);

}  // namespace plat
