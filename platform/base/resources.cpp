#include "platform/base/resources.h"

#include <algorithm>
#include <map>
#include <mutex>

#include <sys/mman.h>
#include <unistd.h>

#include "platform/base/cnum.h"

extern const plat::ResourceEntry g_chronovistaResources[];
extern const size_t g_chronovistaResourceCount;
// The one block of whole 64 KiB windows that holds every resource and
// nothing else.
extern const unsigned char* const g_chronovistaResourceBytes;
extern const size_t g_chronovistaResourceBytesSize;

namespace plat {
namespace {

// The shipped table, then the one a build may add over it.
constexpr int32_t kStringTableIds[] = {1, 2};

std::string Unescape(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            const char c = s[++i];
            out += c == 'n' ? '\n' : c == 't' ? '\t' : c;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Lines "id<TAB>text"; a later line of the same id wins.
void ReadStringTable(std::string_view text, std::map<uint32_t, std::string>& t)
{
    while (!text.empty()) {
        size_t eol = text.find('\n');
        std::string_view line = text.substr(0, eol);
        text = eol == std::string_view::npos ? std::string_view{} : text.substr(eol + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const size_t tab = line.find('\t');
        if (line.empty() || line[0] < '0' || line[0] > '9' || tab == std::string_view::npos)
            continue;
        const uint32_t id = static_cast<uint32_t>(AtoiC(std::string(line.substr(0, tab))));
        t[id] = Unescape(line.substr(tab + 1));
    }
}

const std::map<uint32_t, std::string>& StringTable()
{
    static const std::map<uint32_t, std::string> table = [] {
        std::map<uint32_t, std::string> t;
        for (const int32_t tableId : kStringTableIds) {
            const ResourceSpan span = FindResource("STRINGS", tableId);
            ReadStringTable(std::string_view(reinterpret_cast<const char*>(span.data), span.size), t);
            ReleaseResource(span);
        }
        return t;
    }();
    return table;
}

std::mutex g_overrideMutex;
std::map<uint32_t, std::string> g_overrides;

}  // namespace

void ReleaseResource(ResourceSpan span)
{
    // The system maps a window of this many bytes around each page
    // touched; a window kept for a neighbour's sake would bring the
    // released pages back at the neighbour's next fault.
    static const uintptr_t window = std::max<uintptr_t>(static_cast<uintptr_t>(sysconf(_SC_PAGESIZE)), 64 * 1024);
    if (span.empty() || (window & (window - 1)) != 0)
        return;
    // Only a compiled-in resource's bytes: released memory of any other
    // kind would come back as zeros.
    const auto begin = reinterpret_cast<uintptr_t>(span.data);
    const auto holdsSpan = [&](const ResourceEntry& e) {
        const auto from = reinterpret_cast<uintptr_t>(e.data);
        return begin >= from && span.size <= e.size && begin - from <= e.size - span.size;
    };
    if (!std::any_of(g_chronovistaResources, g_chronovistaResources + g_chronovistaResourceCount, holdsSpan))
        return;
    // The whole windows the span lies in, which may hold other resources
    // too: every byte there is a resource's, read-only and from the program
    // file, so a later read of any of them brings it back as it was. Never
    // past the block's ends, where the program's other memory lies.
    const auto blockBegin = reinterpret_cast<uintptr_t>(g_chronovistaResourceBytes);
    const uintptr_t blockEnd = blockBegin + g_chronovistaResourceBytesSize;
    const uintptr_t first = std::max(begin & ~(window - 1), (blockBegin + window - 1) & ~(window - 1));
    const uintptr_t last = std::min((begin + span.size + window - 1) & ~(window - 1), blockEnd & ~(window - 1));
    if (last > first)
        madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
}

ResourceSpan FindResource(std::string_view type, int32_t id)
{
    for (size_t i = 0; i < g_chronovistaResourceCount; ++i) {
        const ResourceEntry& e = g_chronovistaResources[i];
        if (e.id == id && type == e.type)
            return ResourceSpan{e.data, e.size};
    }
    return {};
}

ResourceSpan FindResource(int32_t typeNumber, int32_t id)
{
    return FindResource("#" + std::to_string(typeNumber), id);
}

std::string LoadString(uint32_t id)
{
    {
        std::lock_guard<std::mutex> lock(g_overrideMutex);
        auto o = g_overrides.find(id);
        if (o != g_overrides.end())
            return o->second;
    }
    const auto& t = StringTable();
    auto it = t.find(id);
    return it == t.end() ? std::string{} : it->second;
}

bool HasString(uint32_t id)
{
    {
        std::lock_guard<std::mutex> lock(g_overrideMutex);
        if (g_overrides.count(id))
            return true;
    }
    return StringTable().count(id) != 0;
}

std::optional<std::string> SetStringOverride(uint32_t id, std::optional<std::string> text)
{
    std::lock_guard<std::mutex> lock(g_overrideMutex);
    std::optional<std::string> old;
    auto it = g_overrides.find(id);
    if (it != g_overrides.end()) {
        old = std::move(it->second);
        g_overrides.erase(it);
    }
    if (text)
        g_overrides[id] = std::move(*text);
    return old;
}

}  // namespace plat
