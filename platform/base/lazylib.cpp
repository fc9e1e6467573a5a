#include "platform/base/lazylib.h"

#include <dlfcn.h>

namespace plat {

void* LazySymbol(const char* library, const char* name)
{
    // Opening a library that is open already only counts it again.
    void* const handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
    return handle ? dlsym(handle, name) : nullptr;
}

}  // namespace plat
