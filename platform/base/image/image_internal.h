// Shared between the decoders of the image kit; not for other callers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/base/image/image.h"

namespace plat {
namespace image_detail {

// Throws CImageException "<format> image: <cause>".
[[noreturn]] void Fail(const char* format, const std::string& cause);

// Throws unless width x height is within the limits.
void CheckSize(int64_t width, int64_t height, const char* format);
// Checks the limits, then sizes the pixel buffer.
void Allocate(DecodedImage& image, int64_t width, int64_t height, const char* format);

inline void PutPixel(uint8_t* p, uint8_t r, uint8_t g, uint8_t b)
{
    p[0] = b;
    p[1] = g;
    p[2] = r;
    p[3] = 0xFF;
}

// Bounds-checked little- and big-endian reads; the caller checks the room.
inline uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t Le32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline uint16_t Be16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }
inline uint32_t Be32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// The 5-bit channel scaled to 8 bits, so that 31 becomes 255.
inline uint8_t Expand5(unsigned v) { return uint8_t((v << 3) | (v >> 2)); }

bool IsPict(const uint8_t* bytes, size_t size);

DecodedImage DecodeJpeg(const uint8_t* bytes, size_t size);
// The size in a JPEG header; false when the header cannot be read.
bool JpegSize(const uint8_t* bytes, size_t size, int32_t* width, int32_t* height);
DecodedImage DecodePng(const uint8_t* bytes, size_t size, bool keepAlpha = false);
// Whether the TIFF library, opened at its first use, is there to be had.
bool TiffLibraryLoads();
DecodedImage DecodeTiff(const uint8_t* bytes, size_t size);
DecodedImage DecodeBmp(const uint8_t* bytes, size_t size);
DecodedImage DecodeTga(const uint8_t* bytes, size_t size);
DecodedImage DecodePict(const uint8_t* bytes, size_t size);

}  // namespace image_detail
}  // namespace plat
