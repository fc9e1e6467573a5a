// Setting a transfer's options through the web client library, which is
// loaded with the first request (see CurlRuntime.cpp).
#pragma once

#include <type_traits>

#include <curl/curl.h>

namespace plat {

using CurlSetoptFunction = CURLcode (*)(CURL*, CURLoption, ...);

// The library's own option setter; without the library, one that fails
// every option as libcurl does before its start.
CurlSetoptFunction CurlSetopt();

// Sets one option. The value reaches the library with the type it has
// here, which must be the one the option takes: a long, a file offset or a
// pointer (to data or a callback). A plain int would be read as a long.
template <class T>
CURLcode CurlSetOption(CURL* curl, CURLoption option, T value)
{
    static_assert(std::is_pointer<T>::value || std::is_same<T, long>::value || std::is_same<T, curl_off_t>::value,
                  "an option takes a long, a curl_off_t or a pointer");
    return CurlSetopt()(curl, option, value);
}

}  // namespace plat
