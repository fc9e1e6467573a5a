// Shared between the decoders of the image kit; not for other callers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/base/bitfields.h"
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
