// Decoding of picture files (JPEG, PNG, TIFF, BMP, TGA, PICT) into one
// 32-bit pixel layout that every drawing path can wrap without copying.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plat {

struct DecodedImage {
    int32_t width = 0;
    int32_t height = 0;
    // Top-down rows of width * 4 bytes, no padding: B, G, R, 0xFF. Read as a
    // little-endian uint32 a pixel is 0xFFRRGGBB, the RGB32 word.
    std::vector<uint8_t> pixels;

    size_t Stride() const { return static_cast<size_t>(width) * 4; }
    const uint8_t* Row(int32_t y) const { return pixels.data() + Stride() * static_cast<size_t>(y); }
    uint32_t Pixel(int32_t x, int32_t y) const;
};

// Limits that every decoder enforces before it allocates.
constexpr size_t kMaxImageInputBytes = size_t(64) << 20;
constexpr int32_t kMaxImageSide = 16384;
constexpr int64_t kMaxImagePixels = int64_t(64) << 20;

// Decodes a picture held in memory. The format comes from the signature;
// Targa files have none, so they are read only when the hint (a file name or
// extension) ends in "tga". Every failure throws CImageException naming
// the cause.
DecodedImage DecodeImage(const uint8_t* bytes, size_t size, const std::string& hint = {});
// The width and height of a picture held in memory, read from a JPEG's
// header without decoding it (other formats are decoded). False when the
// picture cannot be read; never throws.
bool ReadImageSize(const uint8_t* bytes, size_t size, int32_t* width, int32_t* height, const std::string& hint = {});
// Decodes a PNG held in memory keeping its alpha: the fourth byte of each
// pixel is its straight (not premultiplied) opacity. Throws as DecodeImage.
DecodedImage DecodePngWithAlpha(const uint8_t* bytes, size_t size);

}  // namespace plat
