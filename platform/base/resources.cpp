#include "platform/base/resources.h"

#include <map>
#include <mutex>

#include "platform/base/cnum.h"

extern const plat::ResourceEntry g_chronovistaResources[];
extern const size_t g_chronovistaResourceCount;

namespace plat {
namespace {

constexpr int32_t kStringTableId = 1;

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

const std::map<uint32_t, std::string>& StringTable()
{
    static const std::map<uint32_t, std::string> table = [] {
        std::map<uint32_t, std::string> t;
        const ResourceSpan span = FindResource("STRINGS", kStringTableId);
        std::string_view text(reinterpret_cast<const char*>(span.data), span.size);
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
        return t;
    }();
    return table;
}

}  // namespace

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
    const auto& t = StringTable();
    auto it = t.find(id);
    return it == t.end() ? std::string{} : it->second;
}

bool HasString(uint32_t id) { return StringTable().count(id) != 0; }

}  // namespace plat
