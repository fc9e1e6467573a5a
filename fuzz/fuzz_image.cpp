// Feeds arbitrary bytes to the image decoders, once by signature and once
// as a Targa file, and to the PNG reader that keeps alpha. Every failure must be a CImageException, never a crash,
// an over-read or a hang.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/base/exceptions.h"
#include "platform/base/image/image.h"

namespace {

// False when the bytes have no recognised signature.
bool Decode(const uint8_t* data, size_t size, const char* hint)
{
    try {
        const plat::DecodedImage image = plat::DecodeImage(data, size, hint);
        // Every pixel is written opaque; the last one shows a short buffer.
        if (image.pixels.size() != image.Stride() * size_t(image.height) || image.pixels.back() != 0xFF)
            __builtin_trap();
    } catch (const CImageException& e) {
        return e.GetErrorMessage().find("not recognised") == std::string::npos;
    }
    return true;
}

// The header reader never throws, and a picture that decodes has the size
// its header gives.
void CheckSize(const uint8_t* data, size_t size)
{
    int32_t w = -1, h = -1;
    if (!plat::ReadImageSize(data, size, &w, &h))
        return;
    if (w < 0 || h < 0)
        __builtin_trap();
    try {
        const plat::DecodedImage image = plat::DecodeImage(data, size);
        if (image.width != w || image.height != h)
            __builtin_trap();
    } catch (const CImageException&) {
    }
}

// The alpha-keeping PNG reader fails as the others do and fills its rows.
void DecodeWithAlpha(const uint8_t* data, size_t size)
{
    try {
        const plat::DecodedImage image = plat::DecodePngWithAlpha(data, size);
        if (image.pixels.size() != image.Stride() * size_t(image.height))
            __builtin_trap();
    } catch (const CImageException&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!Decode(data, size, ""))
        Decode(data, size, "fuzz.tga");
    CheckSize(data, size);
    DecodeWithAlpha(data, size);
    return 0;
}
