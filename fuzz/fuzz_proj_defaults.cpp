// Feeds arbitrary bytes to the reader of the projection defaults file
// "proj_def.dat": first as text given straight to the merger with a few
// projections' parameters, then as the file in the user's data folder that
// a projection set-up reads before it projects a few points. The first byte
// picks the projection. Parameters given are never replaced or dropped.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/support/FuzzQt.h"
#include "mapengine/ProjectionLib.h"
#include "mapengine/projection/ProjDefaults.h"
#include "mapengine/projection/ProjDriver.h"
#include "platform/base/files.h"
#include "platform/base/paths.h"

namespace {

const char* const kProjections[] = {
    "+proj=merc", "+proj=gall +lon_0=0", "+proj=utm +zone=32", "+proj=ortho +lat_0=40 +lon_0=10",
    "+proj=robin +no_defs", "+proj=eqc +a=6378137",
};

std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> out;
    size_t pos = 0;
    while ((pos = text.find('+', pos)) != std::string::npos) {
        const size_t end = text.find(' ', pos);
        out.push_back(text.substr(pos + 1, end == std::string::npos ? std::string::npos : end - pos - 1));
        if (end == std::string::npos)
            break;
        pos = end;
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsupport::InitQt();
    plat::MakeDirs(plat::UserDataDir(false), 0700);
    ProjDriverSetOutput([](const std::string&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const char* projection = kProjections[data[0] % (sizeof kProjections / sizeof *kProjections)];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    const std::vector<std::string> given = Words(projection);
    std::vector<std::string> params = given;
    ProjApplyDefaults(text, params);
    for (const std::string& p : given)
        if (std::find(params.begin(), params.end(), p) == params.end())
            __builtin_trap();

    plat::AtomicWriteFile(ProjDefaultsPath().empty() ? plat::UserDataDir(false) + "/proj_def.dat"
                                                     : ProjDefaultsPath(),
                          text);
    const double in[6] = {10.0, 50.0, -120.0, -30.0, 179.9, 89.9};
    double out[6] = {};
    CProjectionLib lib;
    lib.Run(projection, in, out, 3);
    ProjDriverClose();
    return 0;
}
