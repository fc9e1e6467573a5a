// Feeds arbitrary bytes to the HTTP response reader as a server's reply:
// header lines up to the first blank line, then the rest as body pieces of
// varying size, then what the banner makes of it (the "Last-Modified:" date
// in every form). Nothing may crash, read out of bounds, hang or pass a cap.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/support/FuzzSupport.h"
#include "platform/base/http/response.h"
#include "timecore/HttpDate.h"

namespace {

constexpr size_t kMaxBody = 1 << 16;
constexpr size_t kMaxHeader = 1 << 12;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsupport::InitHeadless();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    plat::HttpResponseReader reader(kMaxBody, kMaxHeader);
    const char* p = reinterpret_cast<const char*>(data);
    size_t pos = 0;
    bool headersOk = true;
    while (pos < size && !reader.HeadersComplete()) {
        const void* lf = std::memchr(p + pos, '\n', size - pos);
        const size_t end = lf ? static_cast<size_t>(static_cast<const char*>(lf) - p) + 1 : size;
        (void)plat::ParseHttpStatusLine(std::string(p + pos, end - pos));
        if (!reader.AddHeaderLine(p + pos, end - pos)) {
            headersOk = false;
            break;
        }
        pos = end;
    }
    if (reader.RawHeaders().size() > kMaxHeader)
        __builtin_trap();

    // Piece sizes follow the body's own bytes, as a transfer splits it anyhow.
    while (headersOk && pos < size) {
        const size_t piece = 1 + static_cast<size_t>(data[pos]) * 37 % 4096;
        const size_t n = piece < size - pos ? piece : size - pos;
        if (!reader.AddBody(p + pos, n))
            break;
        pos += n;
    }
    if (reader.BodySize() > kMaxBody || reader.BodySize() > reader.BodyCapacity())
        __builtin_trap();

    const bool image = reader.IsImage();
    const int64_t length = reader.FinishBody();
    if (length < -1 || (length >= 0 && static_cast<size_t>(length) != reader.BodySize()))
        __builtin_trap();
    // Text bodies lose every zero byte.
    if (!image && length > 0 && std::memchr(reader.BodyData(), 0, reader.BodySize()))
        __builtin_trap();

    int64_t time = 0;
    (void)FindLastModified(reader.RawHeaders(), &time);
    const std::string value = reader.HeaderValue("Last-Modified");
    CHttpDate date;
    if (!date.ParseNumeric(value))
        date.Parse(value);
    date.ToFileTime();
    if (date.GetTime() < 0)
        __builtin_trap();
    return 0;
}
