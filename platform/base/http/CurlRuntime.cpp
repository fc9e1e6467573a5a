// The web client library is loaded with the first request, not when the
// program starts: loading it with its TLS and name-service libraries would
// cost every start about 9 ms, and the banner's first request comes well
// after the window is up. These are the entry points the getter uses, each
// bound on its first call; without the library each one fails as libcurl
// does, and the request reports an error. Options are set through
// plat::CurlSetOption.
#include "platform/base/http/CurlRuntime.h"

#include "platform/base/lazylib.h"

#ifndef CV_CURL_LIBRARY
#define CV_CURL_LIBRARY "libcurl.so"
#endif

#define CV_CURL_FORWARD(ret, name, params, args, failure) CV_LAZY_FORWARD(CV_CURL_LIBRARY, ret, name, params, args, failure)

extern "C" {

CV_CURL_FORWARD(CURLcode, curl_global_init, (long flags), (flags), CURLE_FAILED_INIT)
CV_CURL_FORWARD(CURL*, curl_easy_init, (void), (), nullptr)
CV_CURL_FORWARD(CURLcode, curl_easy_perform, (CURL * curl), (curl), CURLE_FAILED_INIT)
CV_CURL_FORWARD(void, curl_easy_cleanup, (CURL * curl), (curl), void())
CV_CURL_FORWARD(const char*, curl_easy_strerror, (CURLcode code), (code), "The web client library could not be loaded.")
CV_CURL_FORWARD(CURLU*, curl_url, (void), (), nullptr)
CV_CURL_FORWARD(void, curl_url_cleanup, (CURLU * handle), (handle), void())
CV_CURL_FORWARD(CURLUcode, curl_url_set, (CURLU * handle, CURLUPart what, const char* part, unsigned int flags),
                (handle, what, part, flags), CURLUE_OUT_OF_MEMORY)
CV_CURL_FORWARD(CURLUcode, curl_url_get, (CURLU * handle, CURLUPart what, char** part, unsigned int flags),
                (handle, what, part, flags), CURLUE_OUT_OF_MEMORY)
CV_CURL_FORWARD(void, curl_free, (void* p), (p), void())
CV_CURL_FORWARD(struct curl_slist*, curl_slist_append, (struct curl_slist * list, const char* data), (list, data),
                nullptr)
CV_CURL_FORWARD(void, curl_slist_free_all, (struct curl_slist * list), (list), void())

}  // extern "C"

namespace {

// The library's variadic setter is called, never defined here: reading its
// arguments would mean starting them after an enum, whose promotion makes
// that undefined.
CURLcode SetoptWithoutLibrary(CURL*, CURLoption, ...) { return CURLE_FAILED_INIT; }

}  // namespace

plat::CurlSetoptFunction plat::CurlSetopt()
{
    static const CurlSetoptFunction real =
        reinterpret_cast<CurlSetoptFunction>(LazySymbol(CV_CURL_LIBRARY, "curl_easy_setopt"));
    return real ? real : &SetoptWithoutLibrary;
}
