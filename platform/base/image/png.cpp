// PNG through libpng's simplified reader, which keeps its own error
// recovery and reports through the image's message text.
#include <png.h>

#include "platform/base/image/image_internal.h"

namespace plat {
namespace image_detail {
namespace {

const char kFormat[] = "PNG";

struct PngGuard {
    png_image* image;
    ~PngGuard() { png_image_free(image); }
};

}  // namespace

DecodedImage DecodePng(const uint8_t* bytes, size_t size, bool keepAlpha)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    PngGuard guard{&png};
    if (!png_image_begin_read_from_memory(&png, bytes, size))
        Fail(kFormat, png.message);
    DecodedImage image;
    Allocate(image, png.width, png.height, kFormat);
    // BGRA matches our layout; unless kept, the alpha byte is then
    // overwritten, which shows transparent parts over nothing rather than
    // blending them.
    png.format = PNG_FORMAT_BGRA;
    if (!png_image_finish_read(&png, nullptr, image.pixels.data(), static_cast<png_int_32>(image.Stride()),
                               nullptr))
        Fail(kFormat, png.message);
    if (!keepAlpha)
        for (size_t i = 3; i < image.pixels.size(); i += 4)
            image.pixels[i] = 0xFF;
    return image;
}

}  // namespace image_detail
}  // namespace plat
