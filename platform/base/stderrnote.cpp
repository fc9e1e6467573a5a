/*
 * Writes one prefixed line to stderr and flushes it straight away.
 */
#include "platform/base/stderrnote.h"

#include <cstdio>

namespace plat {

void TellStandardError(const std::string& text)
{
    std::fprintf(stderr, "chronovista: %s\n", text.c_str());
    std::fflush(stderr);
}

}  // namespace plat
