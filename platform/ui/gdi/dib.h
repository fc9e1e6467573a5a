// Packed device-independent bitmaps (header, colour table, bits) as images.
#pragma once

#include <cstddef>
#include <cstdint>

#include <QImage>

namespace plat {

// Reads 1, 4, 8, 16, 24 and 32 bits per pixel, uncompressed or with bit
// fields, bottom-up or top-down, info or core header. A null image when the
// block is short, lying or larger than 16384 on a side.
QImage PackedDibToImage(const uint8_t* data, size_t size);

// The BITMAP resource of the id; a null image when it is missing.
QImage LoadBitmap(int resourceId);

}  // namespace plat
