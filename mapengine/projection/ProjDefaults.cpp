#include "mapengine/projection/ProjDefaults.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <climits>

#include "platform/base/files.h"
#include "platform/base/paths.h"

namespace {

constexpr const char* kFileName = "proj_def.dat";
// A defaults file is a few lines; anything this large is not one.
constexpr uint64_t kMaxFileSize = 1 << 20;

std::string KeyOf(const std::string& param)
{
    const size_t eq = param.find('=');
    return eq == std::string::npos ? param : param.substr(0, eq);
}

bool HasKey(const std::vector<std::string>& params, const std::string& key)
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
                  std::vector<std::string>& params)
{
    const std::string header = "<" + name + ">";
    size_t i = 0;
    while (i < words.size() && words[i] != header)
        ++i;
    if (i == words.size())
        return;
    for (++i; i < words.size() && words[i][0] != '<'; ++i) {
        std::string word = words[i];
        if (word[0] == '+')
            word.erase(0, 1);
        const std::string key = KeyOf(word);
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
    const std::string user = plat::UserDataDir(false) + "/" + kFileName;
    if (IsFile(user))
        return user;
    const std::string dir = ProgramDir();
    if (!dir.empty() && IsFile(dir + "/" + kFileName))
        return dir + "/" + kFileName;
    return std::string();
}

void ProjApplyDefaults(const std::string& text, std::vector<std::string>& params)
{
    if (HasKey(params, "no_defs"))
        return;
    const std::vector<std::string> words = Words(text);
    ApplySection(words, "general", params);
    const std::string proj = ValueOf(params, "proj");
    if (!proj.empty())
        ApplySection(words, proj, params);
}

void ProjApplyDefaultsFile(std::vector<std::string>& params)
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
        ProjApplyDefaults(text, params);
    } catch (const CException&) {
        // An unreadable defaults file adds nothing, as a missing one.
    }
}
