// The TIFF library is loaded with the first TIFF picture, not when the
// program starts: it brings half a dozen compression libraries of its own,
// and the program's own pictures are JPEG and PNG. These are the entry
// points the decoder uses, each bound on its first call; without the
// library each one fails as libtiff does, and the picture reports an error.
#include <cstdarg>

#include <tiffio.h>

#include "platform/base/image/image_internal.h"
#include "platform/base/lazylib.h"

#ifndef CV_TIFF_LIBRARY
#define CV_TIFF_LIBRARY "libtiff.so"
#endif

#define CV_TIFF_FORWARD(ret, name, params, args, failure) CV_LAZY_FORWARD(CV_TIFF_LIBRARY, ret, name, params, args, failure)

extern "C" {

CV_TIFF_FORWARD(TIFFErrorHandler, TIFFSetErrorHandler, (TIFFErrorHandler handler), (handler), nullptr)
CV_TIFF_FORWARD(TIFFErrorHandler, TIFFSetWarningHandler, (TIFFErrorHandler handler), (handler), nullptr)
CV_TIFF_FORWARD(TIFFOpenOptions*, TIFFOpenOptionsAlloc, (void), (), nullptr)
CV_TIFF_FORWARD(void, TIFFOpenOptionsFree, (TIFFOpenOptions * opts), (opts), void())
CV_TIFF_FORWARD(void, TIFFOpenOptionsSetMaxSingleMemAlloc, (TIFFOpenOptions * opts, tmsize_t most), (opts, most),
                void())
CV_TIFF_FORWARD(void, TIFFOpenOptionsSetErrorHandlerExtR,
                (TIFFOpenOptions * opts, TIFFErrorHandlerExtR handler, void* user), (opts, handler, user), void())
CV_TIFF_FORWARD(void, TIFFOpenOptionsSetWarningHandlerExtR,
                (TIFFOpenOptions * opts, TIFFErrorHandlerExtR handler, void* user), (opts, handler, user), void())
CV_TIFF_FORWARD(TIFF*, TIFFClientOpenExt,
                (const char* name, const char* mode, thandle_t handle, TIFFReadWriteProc read,
                 TIFFReadWriteProc write, TIFFSeekProc seek, TIFFCloseProc close, TIFFSizeProc size,
                 TIFFMapFileProc map, TIFFUnmapFileProc unmap, TIFFOpenOptions* opts),
                (name, mode, handle, read, write, seek, close, size, map, unmap, opts), nullptr)
CV_TIFF_FORWARD(void, TIFFClose, (TIFF * tif), (tif), void())
CV_TIFF_FORWARD(int, TIFFRGBAImageOK, (TIFF * tif, char why[1024]), (tif, why), 0)
CV_TIFF_FORWARD(int, TIFFReadRGBAImageOriented,
                (TIFF * tif, uint32_t width, uint32_t height, uint32_t* raster, int orientation, int stop),
                (tif, width, height, raster, orientation, stop), 0)

// The one variadic entry point goes through its va_list form.
int TIFFGetField(TIFF* tif, uint32_t tag, ...)
{
    using Fn = int (*)(TIFF*, uint32_t, va_list);
    static const Fn real = reinterpret_cast<Fn>(::plat::LazySymbol(CV_TIFF_LIBRARY, "TIFFVGetField"));
    if (!real)
        return 0;
    va_list args;
    va_start(args, tag);
    const int found = real(tif, tag, args);
    va_end(args);
    return found;
}

}  // extern "C"

bool plat::image_detail::TiffLibraryLoads()
{
    static const bool loads = ::plat::LazySymbol(CV_TIFF_LIBRARY, "TIFFClientOpenExt") != nullptr;
    return loads;
}
