/*
 * Picks a decoder for a picture held in memory and gives the decoders their shared size limits,
 * buffer allocation and error text. DecodeImage checks the input, then compares leading bytes with
 * known signatures, then consults the hint, and tests for PICT last. ReadImageSize takes the same
 * route except for JPEG, whose header is enough.
 */
#include "platform/base/image/image.h"

#include <cstring>
#include <new>

#include "platform/base/exceptions.h"
#include "platform/base/image/image_internal.h"

namespace plat {

uint32_t DecodedImage::Pixel(int32_t x, int32_t y) const
{
    // Neither coordinate is checked, so both must lie inside the image.
    const uint8_t* p = Row(y) + static_cast<size_t>(x) * 4;
    // Shifting byte by byte gives the same word on any host: bytes 10 20 30 FF (hex) become
    // 0xFF302010.
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

namespace image_detail {

void Fail(const char* format, const std::string& cause)
{
    throw CImageException(std::string(format) + " image: " + cause);
}

void CheckSize(int64_t width, int64_t height, const char* format)
{
    if (width <= 0 || height <= 0)
        Fail(format, "the image has no pixels (" + std::to_string(width) + " x " + std::to_string(height) + ").");
    // The sides are tested first, so the 64-bit product cannot overflow. 16384 x 4096 is exactly
    // the pixel limit and passes.
    if (width > kMaxImageSide || height > kMaxImageSide || width * height > kMaxImagePixels)
        Fail(format, "the image is too large (" + std::to_string(width) + " x " + std::to_string(height) +
                         " pixels; at most 16384 a side and 64 M pixels).");
}

void Allocate(DecodedImage& image, int64_t width, int64_t height, const char* format)
{
    CheckSize(width, height, format);
    try {
        image.pixels.assign(static_cast<size_t>(width * height) * 4, 0);
    } catch (const std::bad_alloc&) {
        Fail(format, "out of memory for " + std::to_string(width) + " x " + std::to_string(height) + " pixels.");
    }
    // Set only once the buffer exists, so the dimensions never describe pixels that were not
    // allocated. CheckSize has already bounded both, so the casts lose nothing.
    image.width = static_cast<int32_t>(width);
    image.height = static_cast<int32_t>(height);
}

}  // namespace image_detail

namespace {

using namespace image_detail;

bool StartsWith(const uint8_t* bytes, size_t size, const char* sig, size_t n)
{
    // The length is passed explicitly because the TIFF signatures contain a zero byte.
    return size >= n && std::memcmp(bytes, sig, n) == 0;
}

// True when the name, or the extension alone, is a Targa one.
bool HintsTga(const std::string& hint)
{
    const size_t slash = hint.find_last_of('/');
    const size_t dot = hint.find_last_of('.');
    std::string ext;
    // A dot before the last slash belongs to a directory: "a.tga/b" yields no extension, while a
    // bare "tga" is taken whole.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        ext = hint.substr(dot + 1);
    else
        ext = slash == std::string::npos ? hint : std::string();
    if (ext.size() != 3)
        return false;
    for (char& c : ext)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return ext == "tga";
}

// Every decoder's first check of what it is given.
void CheckInput(const uint8_t* bytes, size_t size)
{
    if (bytes == nullptr || size == 0)
        throw CImageException("The image is empty.");
    if (size > kMaxImageInputBytes)
        throw CImageException("The image is larger than 64 MB.");
}

}  // namespace

DecodedImage DecodeImage(const uint8_t* bytes, size_t size, const std::string& hint)
{
    CheckInput(bytes, size);
    if (StartsWith(bytes, size, "\xFF\xD8\xFF", 3))
        return DecodeJpeg(bytes, size);
    if (StartsWith(bytes, size, "\x89PNG\r\n\x1A\n", 8))
        return DecodePng(bytes, size);
    if (StartsWith(bytes, size, "II*\0", 4) || StartsWith(bytes, size, "MM\0*", 4))
        return DecodeTiff(bytes, size);
    if (StartsWith(bytes, size, "BM", 2))
        return DecodeBmp(bytes, size);
    // Reached only when no signature matched, so a PNG named "x.tga" is still read as PNG.
    if (HintsTga(hint))
        return DecodeTga(bytes, size);
    // IsPict also accepts version 1 pictures, so DecodePict can refuse them with a specific
    // message.
    if (IsPict(bytes, size))
        return DecodePict(bytes, size);
    throw CImageException("The image format is not recognised.");
}

DecodedImage DecodePngWithAlpha(const uint8_t* bytes, size_t size)
{
    CheckInput(bytes, size);
    return DecodePng(bytes, size, true);
}

bool ReadImageSize(const uint8_t* bytes, size_t size, int32_t* width, int32_t* height, const std::string& hint)
{
    if (bytes == nullptr || size == 0 || size > kMaxImageInputBytes)
        return false;
    int32_t w = 0, h = 0;
    if (StartsWith(bytes, size, "\xFF\xD8\xFF", 3)) {
        if (!image_detail::JpegSize(bytes, size, &w, &h))
            return false;
    } else {
        try {
            const DecodedImage image = DecodeImage(bytes, size, hint);
            w = image.width;
            h = image.height;
        } catch (const CException&) {
            // The outputs stay untouched on failure.
            return false;
        }
    }
    *width = w;
    *height = h;
    return true;
}

}  // namespace plat
