// TIFF through libtiff, read from memory. Messages go to per-file handlers
// that keep the first error for the exception; nothing is printed.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include <tiffio.h>

#include "platform/base/image/image_internal.h"

namespace plat {
namespace image_detail {
namespace {

const char kFormat[] = "TIFF";

struct MemoryFile {
    const uint8_t* data;
    size_t size;
    uint64_t pos;
    std::string error;
};

tmsize_t ReadProc(thandle_t h, void* buf, tmsize_t n)
{
    auto* f = static_cast<MemoryFile*>(h);
    if (n <= 0 || f->pos >= f->size)
        return 0;
    const size_t at = static_cast<size_t>(f->pos);
    const size_t count = std::min(static_cast<size_t>(n), f->size - at);
    std::memcpy(buf, f->data + at, count);
    f->pos += count;
    return static_cast<tmsize_t>(count);
}

tmsize_t WriteProc(thandle_t, void*, tmsize_t) { return -1; }

toff_t SeekProc(thandle_t h, toff_t off, int whence)
{
    auto* f = static_cast<MemoryFile*>(h);
    uint64_t base = 0;
    if (whence == SEEK_CUR)
        base = f->pos;
    else if (whence == SEEK_END)
        base = f->size;
    else if (whence != SEEK_SET)
        return static_cast<toff_t>(-1);
    if (off > UINT64_MAX - base)
        return static_cast<toff_t>(-1);
    // Seeking past the end is allowed; reads there return nothing.
    f->pos = base + off;
    return f->pos;
}

int CloseProc(thandle_t) { return 0; }
toff_t SizeProc(thandle_t h) { return static_cast<MemoryFile*>(h)->size; }
int MapProc(thandle_t, void**, toff_t*) { return 0; }
void UnmapProc(thandle_t, void*, toff_t) {}

int OnError(TIFF*, void* user, const char*, const char* fmt, va_list ap)
{
    auto* f = static_cast<MemoryFile*>(user);
    if (f->error.empty()) {
        char text[256];
        std::vsnprintf(text, sizeof text, fmt, ap);
        f->error = text;
    }
    return 1;
}

int OnWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

void SilenceGlobalHandlers()
{
    // A few libtiff paths report without a file handle; they must not print.
    static std::once_flag once;
    std::call_once(once, [] {
        TIFFSetErrorHandler(nullptr);
        TIFFSetWarningHandler(nullptr);
    });
}

std::string Cause(const MemoryFile& f, const char* fallback)
{
    return f.error.empty() ? std::string(fallback) : f.error;
}

}  // namespace

DecodedImage DecodeTiff(const uint8_t* bytes, size_t size)
{
    // Without the library every call would fail, and the first failure
    // would read as running out of memory.
    if (!TiffLibraryLoads())
        Fail(kFormat, "the TIFF library (libtiff) could not be loaded.");
    SilenceGlobalHandlers();
    MemoryFile file{bytes, size, 0, {}};
    TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
    if (opts == nullptr)
        Fail(kFormat, "out of memory");
    TIFFOpenOptionsSetErrorHandlerExtR(opts, OnError, &file);
    TIFFOpenOptionsSetWarningHandlerExtR(opts, OnWarning, &file);
    // No single buffer beyond what the largest allowed image needs.
    TIFFOpenOptionsSetMaxSingleMemAlloc(opts, static_cast<tmsize_t>(kMaxImagePixels * 4 + 4096));
    // "m": no memory mapping, everything goes through the read procedure.
    TIFF* tif = TIFFClientOpenExt("image", "rm", &file, ReadProc, WriteProc, SeekProc, CloseProc, SizeProc,
                                  MapProc, UnmapProc, opts);
    TIFFOpenOptionsFree(opts);
    if (tif == nullptr)
        Fail(kFormat, Cause(file, "not a readable TIFF file"));
    struct Closer {
        TIFF* tif;
        ~Closer() { TIFFClose(tif); }
    } closer{tif};

    uint32_t width = 0, height = 0;
    if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height))
        Fail(kFormat, "the image size is missing");
    char why[1024] = {};
    if (!TIFFRGBAImageOK(tif, why))
        Fail(kFormat, why[0] ? why : "the pixel layout is not supported");
    DecodedImage image;
    Allocate(image, width, height, kFormat);
    // libtiff fills 32-bit words of R, G, B, A from the low byte up; the
    // buffer is reused for them and converted in place.
    auto* raster = reinterpret_cast<uint32_t*>(image.pixels.data());
    if (!TIFFReadRGBAImageOriented(tif, width, height, raster, ORIENTATION_TOPLEFT, 1))
        Fail(kFormat, Cause(file, "the pixel data cannot be read"));
    uint8_t* p = image.pixels.data();
    for (size_t i = 0, n = size_t(width) * height; i < n; ++i, p += 4) {
        uint32_t abgr;
        std::memcpy(&abgr, p, 4);
        PutPixel(p, uint8_t(TIFFGetR(abgr)), uint8_t(TIFFGetG(abgr)), uint8_t(TIFFGetB(abgr)));
    }
    return image;
}

}  // namespace image_detail
}  // namespace plat
