// Feeds arbitrary bytes to the reader of the single-instance socket's
// request line, cut into the pieces a caller's reads could bring (the first
// byte gives the piece length). Whatever the pieces, the answer is the one
// the whole bytes give, the line kept never grows past its cap, and only a
// line of exactly "activate" asks for the window.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/shell/SingleInstance.h"
#include "fuzz/support/FuzzSupport.h"

namespace {

using Request = CSingleInstance::Request;

Request Feed(const uint8_t* data, size_t size, size_t piece, std::string& line)
{
    Request answer = Request::incomplete;
    for (size_t at = 0; at < size && answer == Request::incomplete; at += piece) {
        const size_t n = std::min(piece, size - at);
        answer = CSingleInstance::ReadRequest(line, reinterpret_cast<const char*>(data) + at, n);
        if (line.size() > CSingleInstance::kMaxLine + 1)
            __builtin_trap();
    }
    return answer;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsupport::InitHeadless();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t piece = data[0] % 16 + 1;
    ++data;
    --size;
    std::string pieces, whole;
    const Request inPieces = Feed(data, size, piece, pieces);
    const Request atOnce = Feed(data, size, size ? size : 1, whole);
    if (inPieces != atOnce)
        __builtin_trap();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const bool isActivate = bytes.compare(0, 9, "activate\n") == 0;
    if ((atOnce == Request::activate) != isActivate)
        __builtin_trap();
    return 0;
}
