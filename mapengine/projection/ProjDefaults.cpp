#include "mapengine/projection/ProjDefaults.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <string_view>

#include "platform/base/files.h"
#include "platform/base/paths.h"

namespace {

constexpr const char* kFileName = "proj_def.dat";

// The program's own defaults file. PROJ 9 no longer adds defaults of its
// own, so projections that need a standard parallel, a height or a
// shape parameter would fail to set up without them.
constexpr const char* kBuiltInDefaults =
    "<aea> lat_1=29.5 lat_2=45.5\n"
    "<bonne> lat_1=45\n"
    "<chamb> lat_1=10 lon_1=30 lon_2=40\n"
    "<euler> lat_1=20 lat_2=60\n"
    "<gn_sinu> m=2 n=3\n"
    "<imw_p> lat_1=20 lat_2=60\n"
    "<labrd> lat_0=-18.9 k_0=0.9995\n"
    "<lagrng> W=2\n"
    "<lcc> lat_1=33 lat_2=45\n"
    "<lsat> lsat=2 path=2\n"
    "<murd1> lat_1=20 lat_2=60\n"
    "<murd2> lat_1=20 lat_2=60\n"
    "<murd3> lat_1=20 lat_2=60\n"
    "<nsper> h=3000000\n"
    "<ob_tran> o_proj=moll o_lon_p=40 o_lat_p=50\n"
    "<oea> m=1 n=2\n"
    "<omerc> lat_1=45 lat_2=55\n"
    "<pconic> lat_1=20 lat_2=60\n"
    "<tissot> lat_1=20 lat_2=60\n"
    "<tpeqd> lat_1=60 lat_2=65\n"
    "<tpers> h=5500000\n"
    "<urm5> n=0.9 alpha=2 q=4\n"
    "<urmfps> n=0.5\n"
    "<vitk1> lat_1=20 lat_2=60\n";

// Projections PROJ 9 dropped, each with the one it keeps under another
// name: the Modified Polyconic is the polyconic of the International Map
// of the World.
struct Renamed {
    const char* from;
    const char* to;
};
constexpr Renamed kRenamed[] = {{"mpoly", "imw_p"}};
// A defaults file is a few lines; anything this large is not one.
constexpr uint64_t kMaxFileSize = 1 << 20;

// A view, not a copy: each word of a section is looked up among all the
// parameters so far, and a long section would allocate at every look.
std::string_view KeyOf(const std::string& param) { return std::string_view(param).substr(0, param.find('=')); }

bool HasKey(const std::vector<std::string>& params, std::string_view key)
{
    for (const std::string& p : params)
        if (KeyOf(p) == key)
            return true;
    return false;
}

std::string ValueOf(const std::vector<std::string>& params, const std::string& key)
{
    for (const std::string& p : params) {
        const size_t eq = p.find('=');
        if (KeyOf(p) == key)
            return eq == std::string::npos ? std::string() : p.substr(eq + 1);
    }
    return std::string();
}

bool IsFile(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string ProgramDir()
{
    char buf[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return std::string();
    std::string path(buf, static_cast<size_t>(n));
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Blank-separated words; a word starting with '#' drops the rest of its line.
std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> words;
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        while (i < n && std::isspace(static_cast<unsigned char>(text[i])))
            ++i;
        if (i >= n)
            break;
        if (text[i] == '#') {
            while (i < n && text[i] != '\n')
                ++i;
            continue;
        }
        const size_t start = i;
        while (i < n && !std::isspace(static_cast<unsigned char>(text[i])))
            ++i;
        words.push_back(text.substr(start, i - start));
    }
    return words;
}

void ApplySection(const std::vector<std::string>& words, const std::string& name,
                  std::vector<std::string>& params, size_t limit)
{
    const std::string header = "<" + name + ">";
    size_t i = 0;
    while (i < words.size() && words[i] != header)
        ++i;
    if (i == words.size())
        return;
    for (++i; i < words.size() && words[i][0] != '<' && params.size() < limit; ++i) {
        std::string word = words[i];
        if (word[0] == '+')
            word.erase(0, 1);
        const std::string_view key = KeyOf(word);
        if (key.empty() || HasKey(params, key))
            continue;
        // An ellipsoid default must not override a figure given otherwise.
        if (key == "ellps") {
            static const char* const figure[] = {"datum", "a", "b", "rf", "f"};
            bool given = false;
            for (const char* f : figure)
                given = given || HasKey(params, f);
            if (given)
                continue;
        }
        params.push_back(word);
    }
}

}  // namespace

std::string ProjDefaultsPath()
{
    const std::string user = plat::UserDataFile(kFileName, false);
    if (!user.empty() && IsFile(user))
        return user;
    const std::string dir = ProgramDir();
    if (!dir.empty() && IsFile(dir + "/" + kFileName))
        return dir + "/" + kFileName;
    return std::string();
}

void ProjApplyDefaults(const std::string& text, std::vector<std::string>& params, size_t limit)
{
    if (HasKey(params, "no_defs"))
        return;
    const std::vector<std::string> words = Words(text);
    ApplySection(words, "general", params, limit);
    const std::string proj = ValueOf(params, "proj");
    if (!proj.empty())
        ApplySection(words, proj, params, limit);
}

void ProjRenameRetired(std::vector<std::string>& params)
{
    for (std::string& p : params) {
        if (KeyOf(p) != "proj")
            continue;
        for (const Renamed& r : kRenamed)
            if (p == std::string("proj=") + r.from)
                p = std::string("proj=") + r.to;
    }
}

void ProjApplyDefaultsFile(std::vector<std::string>& params)
{
    ProjApplyFileDefaults(params);
    // The user's file first: what it sets stays.
    ProjApplyDefaults(kBuiltInDefaults, params);
}

void ProjApplyFileDefaults(std::vector<std::string>& params)
{
    const std::string path = ProjDefaultsPath();
    if (path.empty())
        return;
    CFile file;
    if (!file.Open(path, CFile::modeRead))
        return;
    try {
        const uint64_t length = file.GetLength();
        if (length == 0 || length > kMaxFileSize)
            return;
        std::string text(static_cast<size_t>(length), '\0');
        text.resize(file.Read(&text[0], text.size()));
        ProjApplyDefaults(text, params, kProjMaxParams);
    } catch (const CException&) {
        // An unreadable defaults file adds nothing, as a missing one.
    }
}
