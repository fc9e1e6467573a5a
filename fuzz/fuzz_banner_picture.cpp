// Feeds arbitrary bytes to the reader of a downloaded banner picture, as the
// banner's fetch reads its part file: a refusal is a pass; an accepted
// picture must lie within the banner's bounds and hold all its pixels.
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>

#include "app/shell/BannerFetcher.h"
#include "fuzz/support/FuzzQt.h"
#include "platform/base/exceptions.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsupport::InitQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    try {
        const plat::DecodedImage picture = DecodeBannerBytes(bytes, "cvad.jpg.part");
        if (picture.width < 1 || picture.height < 1 || picture.width > kMaxBannerWidth ||
            picture.height > kMaxBannerHeight || picture.pixels.size() != picture.Stride() * picture.height)
            __builtin_trap();
    } catch (const CException&) {
    } catch (const std::bad_alloc&) {
    }
    return 0;
}
