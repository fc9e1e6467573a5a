// Shared libraries opened at their first use instead of at start-up: a
// forwarder with the library function's own name and declaration binds the
// real one on its first call.
#pragma once

namespace plat {

// The named function of the library (by its loader name), or null when the
// library or the function cannot be had.
void* LazySymbol(const char* library, const char* name);

}  // namespace plat

// Defines `ret name params` to call the library's own function, or to give
// `failure` without the library.
#define CV_LAZY_FORWARD(library, ret, name, params, args, failure)                       \
    ret name params                                                                      \
    {                                                                                    \
        using Fn = ret(*) params;                                                        \
        static const Fn real = reinterpret_cast<Fn>(::plat::LazySymbol(library, #name)); \
        return real ? real args : failure;                                               \
    }
