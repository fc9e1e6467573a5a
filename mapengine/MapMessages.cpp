#include "mapengine/MapMessages.h"

#include <cstdio>
#include <utility>

namespace mapmsg {
namespace {

Sink& CurrentSink()
{
    static Sink sink;
    return sink;
}

}  // namespace

void Show(const std::string& text, UINT style)
{
    const Sink& sink = CurrentSink();
    if (sink)
        sink(text, style);
    else
        std::fprintf(stderr, "%s\n", text.c_str());
}

Sink SetSink(Sink sink)
{
    return std::exchange(CurrentSink(), std::move(sink));
}

}  // namespace mapmsg
