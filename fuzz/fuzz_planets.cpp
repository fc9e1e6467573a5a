// Feeds arbitrary bytes to the reader of "PLANETS.NDX" and "PLANETS.DAT":
// the first two bytes give how many of the rest form the index, the others
// are the term file. Both are written to a folder that is made current for
// the run, and every body's position is summed as the planet pages ask for
// it. A refused body has no terms and sums to zero.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/support/FuzzSupport.h"
#include "platform/base/files.h"
#include "timecore/PlanetSeries.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsupport::InitHeadless();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string folder = fuzzsupport::ScratchDir();
    if (!fuzzsupport::WriteTwoFiles(data, size, folder + "/PLANETS.NDX", folder + "/PLANETS.DAT"))
        return 0;

    // The files are read from the current folder; the caller's comes back.
    const int home = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (home < 0 || ::chdir(folder.c_str()) != 0)
        __builtin_trap();
    {
        CPlanetSeries series;
        for (int body = -1; body < CPlanetSeries::kBodies + 1; ++body) {
            CHeliocentricPosition one;
            series.GetHeliocentricPosition(0.26, one, body);
            CHeliocentricPosition three[3];
            series.GetHeliocentricPositions3(-3.5, 0.01, three, body);
        }
    }
    if (::fchdir(home) != 0)
        __builtin_trap();
    ::close(home);
    return 0;
}
