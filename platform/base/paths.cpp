#include "platform/base/paths.h"

#include <fcntl.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <mutex>
#include <set>
#include <vector>

#include "platform/base/stderrnote.h"

namespace {

const char kVendorAndProduct[] = "/Orvandel/Chronovista";

std::string HomeDir()
{
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return home;
    std::vector<char> buffer(16384);
    struct passwd pw;
    struct passwd* result = nullptr;
    if (::getpwuid_r(::getuid(), &pw, buffer.data(), buffer.size(), &result) == 0 && result &&
        result->pw_dir && result->pw_dir[0] == '/')
        return result->pw_dir;
    return "/tmp";
}

// A relative or empty XDG variable is to be ignored.
std::string XdgBase(const char* variable, const char* fallbackBelowHome)
{
    const char* value = std::getenv(variable);
    std::string base = value && value[0] == '/' ? std::string(value) : HomeDir() + fallbackBelowHome;
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    return base;
}

// The first folder on the way to dir that another user could change: one
// not owned by this user or the system, or one others may write in but
// for a sticky one (/tmp), where only the owner of a name can move it;
// from ownFrom on (the program's own folders) any that is not this user's
// own and private. A link counts as the folder it leads to, when it is
// this user's or the system's. Empty when there is none; folders not yet
// there are made private when made.
std::string FolderOthersControl(const std::string& dir, size_t ownFrom)
{
    const uid_t me = ::geteuid();
    for (size_t end = dir.find('/', 1);; end = dir.find('/', end + 1)) {
        const std::string part = dir.substr(0, end);
        struct stat st{};
        if (::lstat(part.c_str(), &st) != 0)
            return errno == ENOENT ? std::string() : part;
        if (part.size() >= ownFrom) {
            if (!plat::IsPrivateFolder(part))
                return part;
        } else {
            const auto trusted = [me](const struct stat& s) { return s.st_uid == me || s.st_uid == 0; };
            if (S_ISLNK(st.st_mode) && (!trusted(st) || ::stat(part.c_str(), &st) != 0))
                return part;
            if (!S_ISDIR(st.st_mode) || !trusted(st) || ((st.st_mode & 022) != 0 && (st.st_mode & S_ISVTX) == 0))
                return part;
        }
        if (end == std::string::npos)
            return std::string();
    }
}

// Each folder refused is said once, not at every file asked for in it.
void TellRefusedOnce(const std::string& folder, const char* notKept)
{
    static std::mutex mutex;
    static std::set<std::string> told;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!told.insert(folder + '\n' + notKept).second)
            return;
    }
    plat::TellStandardError(folder + " is another user's folder, or others may write in it: " + notKept);
}

std::string ProgramDir(const char* variable, const char* fallbackBelowHome, bool create, const char* notKept)
{
    std::string dir = XdgBase(variable, fallbackBelowHome);
    if (dir == "/")
        dir.clear();
    const size_t ownFrom = dir.size() + 1;
    dir += kVendorAndProduct;
    std::string others = FolderOthersControl(dir, ownFrom);
    // Checked again once made: a name planted meanwhile is found.
    if (others.empty() && create && plat::MakeDirs(dir, 0700))
        others = FolderOthersControl(dir, ownFrom);
    if (others.empty())
        return dir;
    TellRefusedOnce(others, notKept);
    return std::string();
}

}  // namespace

namespace plat {

bool MakeDirs(const std::string& path, unsigned mode)
{
    if (path.empty())
        return false;
    size_t pos = 0;
    while (pos != std::string::npos) {
        pos = path.find('/', pos + 1);
        const std::string part = path.substr(0, pos);
        if (part.empty() || part.back() == '/')
            continue;
        if (::mkdir(part.c_str(), static_cast<mode_t>(mode)) != 0 && errno != EEXIST)
            return false;
    }
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string ConfigDir(bool create)
{
    return ProgramDir("XDG_CONFIG_HOME", "/.config", create,
                      "the settings are not kept, and the program runs with its defaults.");
}

std::string UserDataDir(bool create)
{
    return ProgramDir("XDG_DATA_HOME", "/.local/share", create,
                      "the cities added and the other files kept for this user are neither read nor saved.");
}

std::string UserDataFile(const std::string& name, bool create)
{
    const std::string dir = UserDataDir(create);
    return dir.empty() ? std::string() : dir + "/" + name;
}

bool IsOwnFolder(const std::string& path, struct stat* st)
{
    return ::lstat(path.c_str(), st) == 0 && S_ISDIR(st->st_mode) && st->st_uid == ::geteuid();
}

bool IsPrivateFolder(const std::string& path)
{
    struct stat st{};
    return IsOwnFolder(path, &st) && (st.st_mode & 022) == 0;
}

std::string RuntimeDir()
{
    const char* value = std::getenv("XDG_RUNTIME_DIR");
    if (!value || value[0] != '/')
        return std::string();
    return XdgBase("XDG_RUNTIME_DIR", "");
}

std::string ReplaceExtension(const std::string& path, const std::string& ext)
{
    const size_t slash = path.rfind('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = path.rfind('.');
    const size_t stemEnd = dot != std::string::npos && dot >= nameStart ? dot : path.size();
    const std::string bare = !ext.empty() && ext[0] == '.' ? ext.substr(1) : ext;
    std::string result = path.substr(0, stemEnd);
    if (!bare.empty())
        result += "." + bare;
    return result;
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string KeepAsideAnew(const std::string& path)
{
    constexpr int kMostKept = 9;
    for (int n = 1; n <= kMostKept; ++n) {
        const std::string aside = path + ".bad" + (n == 1 ? "" : "." + std::to_string(n));
        if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0)
            return aside;
        if (errno == EEXIST)
            continue;
        if (errno != EINVAL && errno != ENOSYS)
            return {};
        // A file system that cannot refuse to replace: look first.
        struct stat st;
        if (::lstat(aside.c_str(), &st) == 0)
            continue;
        return errno == ENOENT && std::rename(path.c_str(), aside.c_str()) == 0 ? aside : std::string();
    }
    errno = EEXIST;
    return {};
}

}  // namespace plat
