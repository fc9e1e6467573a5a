#include "platform/base/settings.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "platform/base/exceptions.h"
#include "platform/base/files.h"
#include "platform/base/paths.h"
#include "platform/base/settingstext.h"

namespace {

using plat::settingstext::EnsureKey;
using plat::settingstext::Fold;
using plat::settingstext::Join;
using plat::settingstext::Key;
using plat::settingstext::SplitPath;
using plat::settingstext::Value;

const char kFileName[] = "settings.reg";
// Far beyond any real settings file; a bigger one is not ours.
constexpr uint64_t kMaxFileSize = 16u << 20;

enum class Root { currentUser, classesRoot };

struct Handle {
    Root root = Root::currentUser;
    std::string folded;   // folded key path
    std::string display;  // the path as opened, to recreate a key lost in a reload
    REGSAM access = 0;
    bool predefined = false;
};

struct Store {
    std::mutex mutex;
    bool loaded = false;
    bool writable = true;  // false when a damaged file could not be moved aside
    bool lastWriteFailed = false;
    bool writeFailureTold = false;  // the user knows saving fails; told again after a success
    std::string pendingReport;      // for the hook, once the lock is released
    int changeSetDepth = 0;
    bool savePending = false;  // a change inside a change set awaits its end
    // Descriptors held back so that a save still finds two when every other
    // one is taken (the temporary file and its folder).
    int reserve[2] = {-1, -1};
    std::string file;
    plat::settingstext::Keys keys;
    std::map<uintptr_t, Handle> handles;
    uintptr_t nextHandle = 0x1000;
    plat::SettingsReportHook hook;
};

Store& TheStore()
{
    static Store store;
    return store;
}

// Empty when the configuration folder is not this user's own.
std::string CurrentFilePath()
{
    const std::string dir = plat::ConfigDir(false);
    return dir.empty() ? std::string() : dir + "/" + kFileName;
}

void HoldReserve(Store& s)
{
    for (int& fd : s.reserve)
        if (fd < 0)
            fd = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

void ReleaseReserve(Store& s)
{
    for (int& fd : s.reserve)
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
}

// Reads the file once. A report for the user is left in report.
void EnsureLoaded(Store& s, std::string& report)
{
    if (s.loaded)
        return;
    s.loaded = true;
    s.keys.clear();
    s.writable = true;
    s.file = CurrentFilePath();
    HoldReserve(s);
    if (s.file.empty()) {
        s.writable = false;  // defaults, and nothing saved
        return;
    }

    CFile file;
    CFileException error(CFileException::none, 0, s.file);
    bool damaged = false;
    if (file.Open(s.file, CFile::modeRead, &error)) {
        try {
            const uint64_t length = file.GetLength();
            if (length > kMaxFileSize) {
                damaged = true;
            } else {
                std::string text(static_cast<size_t>(length), '\0');
                text.resize(file.Read(&text[0], text.size()));
                damaged = !plat::settingstext::Read(text, s.keys);
            }
        } catch (const CFileException&) {
            damaged = true;
        }
        file.Abort();
    } else if (error.m_cause != CFileException::fileNotFound) {
        damaged = true;  // there, but unreadable: never write over it
    }
    if (!damaged)
        return;

    s.keys.clear();
    // A copy kept aside at an earlier start stays: it may hold what the
    // user had before either damage.
    const std::string keptAs = plat::KeepAsideAnew(s.file);
    if (!keptAs.empty()) {
        report = "The settings file " + s.file + " could not be read. It was kept as " + keptAs +
                 ", and default settings are used.";
        return;
    }
    const bool namesTaken = errno == EEXIST;
    s.writable = false;
    report = "The settings file " + s.file + " could not be read, nor kept aside" +
             (namesTaken ? ": the nine names for damaged copies beside it are taken" : "") +
             ". It is left as it is: default settings are used, and changes are not saved until it is moved away.";
}

void WriteNow(Store& s)
{
    // Once the user has moved the damaged file away, saving goes on, with
    // every change made meanwhile.
    struct stat st;
    if (!s.writable && !s.file.empty() && ::lstat(s.file.c_str(), &st) != 0 && errno == ENOENT)
        s.writable = true;
    // The folder is made, or found, this user's own before each save.
    if (!s.writable || plat::ConfigDir(true) != plat::FolderOf(s.file)) {
        s.lastWriteFailed = true;
        return;
    }
    const std::string text = plat::settingstext::Write(s.keys);
    for (int attempt = 0;; ++attempt) {
        try {
            plat::AtomicWriteFile(s.file, text);
            s.lastWriteFailed = false;
            s.writeFailureTold = false;
            break;
        } catch (const CFileException& e) {
            // Out of descriptors: the held-back ones make room for this save.
            const bool tooMany = e.m_cause == CFileException::tooManyOpenFiles;
            if (!tooMany || attempt > 0 || s.reserve[0] < 0) {
                s.lastWriteFailed = true;
                // A full disk fails every save until there is room: one
                // report, not one per change.
                if (!s.writeFailureTold) {
                    s.writeFailureTold = true;
                    s.pendingReport = "The settings could not be saved in " + s.file + ": " +
                                      std::strerror(static_cast<int>(e.m_lOsError)) +
                                      ". The settings saved before are kept, and the changes made since are saved "
                                      "with the next change once the file can be written.";
                }
                break;
            }
            ReleaseReserve(s);
        }
    }
    HoldReserve(s);
}

// Inside a change set the whole file is written once, at its end.
void Save(Store& s)
{
    if (s.changeSetDepth > 0) {
        s.savePending = true;
        return;
    }
    WriteNow(s);
}

// Under the lock: the hook due the reports (one already met, then the one
// a save left), or none. It is called once the lock is released, so that
// the hook may use the store itself.
plat::SettingsReportHook TakeReports(Store& s, std::vector<std::string>& reports)
{
    if (!s.pendingReport.empty())
        reports.push_back(std::exchange(s.pendingReport, std::string()));
    return reports.empty() ? nullptr : s.hook;
}

void Tell(const plat::SettingsReportHook& hook, const std::vector<std::string>& reports)
{
    if (hook)
        for (const std::string& report : reports)
            hook(report);
}

// Runs fn on the loaded store under its lock, then delivers a pending report
// outside the lock.
template <class Fn>
LONG WithStore(Fn fn)
{
    Store& s = TheStore();
    std::vector<std::string> reports;
    plat::SettingsReportHook hook;
    LONG rc;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        std::string report;
        EnsureLoaded(s, report);
        if (!report.empty())
            reports.push_back(std::move(report));
        rc = fn(s);
        hook = TakeReports(s, reports);
    }
    Tell(hook, reports);
    return rc;
}

// Finds the handle behind hKey; null when it is not an open key.
const Handle* Resolve(Store& s, HKEY hKey)
{
    static const Handle currentUser{Root::currentUser, "", "", KEY_ALL_ACCESS, true};
    static const Handle classesRoot{Root::classesRoot, "", "", KEY_ALL_ACCESS, true};
    if (hKey == HKEY_CURRENT_USER)
        return &currentUser;
    if (hKey == HKEY_CLASSES_ROOT)
        return &classesRoot;
    const auto it = s.handles.find(reinterpret_cast<uintptr_t>(hKey));
    return it == s.handles.end() ? nullptr : &it->second;
}

bool Allows(const Handle& h, REGSAM right) { return h.predefined || (h.access & right) == right; }

// The handle behind hKey when values may be changed through it.
LONG ResolveForChange(Store& s, HKEY hKey, const Handle*& h)
{
    h = Resolve(s, hKey);
    if (!h)
        return ERROR_BADKEY;
    if (h->root == Root::classesRoot || !Allows(*h, KEY_SET_VALUE))
        return ERROR_ACCESS_DENIED;
    return ERROR_SUCCESS;
}

HKEY NewHandle(Store& s, Handle h)
{
    const uintptr_t id = s.nextHandle;
    s.nextHandle += 4;
    s.handles.emplace(id, std::move(h));
    return reinterpret_cast<HKEY>(id);
}

Key* FindKey(Store& s, const Handle& h)
{
    if (h.root != Root::currentUser)
        return nullptr;
    const auto it = s.keys.find(h.folded);
    return it == s.keys.end() ? nullptr : &it->second;
}

std::string NameOf(const char* name) { return name ? std::string(name) : std::string(); }

// The common start of opening and creating: checks the arguments and
// describes the key subKey names below hKey. badName is the answer to a
// name that cannot be a key.
LONG PrepareChild(Store& s, HKEY hKey, const char* subKey, REGSAM access, HKEY* result, LONG badName,
                  const Handle*& parent, Handle& child)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    parent = Resolve(s, hKey);
    if (!parent)
        return ERROR_BADKEY;
    std::vector<std::string> parts;
    if (!SplitPath(NameOf(subKey), parts))
        return badName;
    child = Handle{parent->root, parent->folded, parent->display, access, false};
    for (const std::string& part : parts) {
        child.folded = Join(child.folded, Fold(part));
        child.display = Join(child.display, part);
    }
    return ERROR_SUCCESS;
}

// The roots always exist; below HKEY_CLASSES_ROOT nothing does.
bool KeyExists(const Store& s, const Handle& h)
{
    return h.folded.empty() || (h.root == Root::currentUser && s.keys.count(h.folded) != 0);
}

}  // namespace

namespace plat {

LONG RegOpenKeyEx(HKEY hKey, const char* subKey, DWORD, REGSAM access, HKEY* result)
{
    return WithStore([&](Store& s) -> LONG {
        const Handle* parent = nullptr;
        Handle h;
        const LONG rc = PrepareChild(s, hKey, subKey, access, result, ERROR_FILE_NOT_FOUND, parent, h);
        if (rc != ERROR_SUCCESS)
            return rc;
        if (!KeyExists(s, h))
            return ERROR_FILE_NOT_FOUND;
        *result = NewHandle(s, std::move(h));
        return ERROR_SUCCESS;
    });
}

LONG RegCreateKeyEx(HKEY hKey, const char* subKey, DWORD, const char*, DWORD, REGSAM access,
                    SECURITY_ATTRIBUTES*, HKEY* result, DWORD* disposition)
{
    return WithStore([&](Store& s) -> LONG {
        const Handle* parent = nullptr;
        Handle h;
        const LONG rc = PrepareChild(s, hKey, subKey, access, result, ERROR_INVALID_PARAMETER, parent, h);
        if (rc != ERROR_SUCCESS)
            return rc;
        const bool exists = KeyExists(s, h);
        if (!exists) {
            if (h.root == Root::classesRoot || !Allows(*parent, KEY_CREATE_SUB_KEY))
                return ERROR_ACCESS_DENIED;
            std::vector<std::string> all;
            SplitPath(h.display, all);
            EnsureKey(s.keys, all);
            Save(s);
        }
        if (disposition)
            *disposition = exists ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
        *result = NewHandle(s, std::move(h));
        return ERROR_SUCCESS;
    });
}

LONG RegQueryValueEx(HKEY hKey, const char* valueName, DWORD*, DWORD* type, BYTE* data, DWORD* size)
{
    return WithStore([&](Store& s) -> LONG {
        const Handle* h = Resolve(s, hKey);
        if (!h)
            return ERROR_BADKEY;
        if (!Allows(*h, KEY_QUERY_VALUE))
            return ERROR_ACCESS_DENIED;
        if (data && !size)
            return ERROR_INVALID_PARAMETER;
        Key* key = FindKey(s, *h);
        if (!key)
            return ERROR_FILE_NOT_FOUND;
        const auto it = key->values.find(Fold(NameOf(valueName)));
        if (it == key->values.end())
            return ERROR_FILE_NOT_FOUND;
        const Value& value = it->second;
        if (type)
            *type = value.type;
        if (!size)
            return ERROR_SUCCESS;
        const auto needed = static_cast<DWORD>(value.data.size());
        if (data && *size < needed) {
            *size = needed;
            return ERROR_MORE_DATA;
        }
        if (data && needed)
            std::memcpy(data, value.data.data(), needed);
        *size = needed;
        return ERROR_SUCCESS;
    });
}

LONG RegSetValueEx(HKEY hKey, const char* valueName, DWORD, DWORD type, const BYTE* data, DWORD size)
{
    return WithStore([&](Store& s) -> LONG {
        const Handle* h = nullptr;
        if (const LONG rc = ResolveForChange(s, hKey, h))
            return rc;
        if ((!data && size > 0) || (type == REG_DWORD && size != 4))
            return ERROR_INVALID_PARAMETER;
        std::vector<std::string> parts;
        SplitPath(h->display, parts);
        Key& key = EnsureKey(s.keys, parts);  // the key may have gone with a reload
        std::vector<uint8_t> bytes;
        if (data)
            bytes.assign(data, data + size);
        plat::settingstext::StoreValue(key, NameOf(valueName), type, std::move(bytes));
        Save(s);
        return ERROR_SUCCESS;
    });
}

LONG RegDeleteValue(HKEY hKey, const char* valueName)
{
    return WithStore([&](Store& s) -> LONG {
        const Handle* h = nullptr;
        if (const LONG rc = ResolveForChange(s, hKey, h))
            return rc;
        Key* key = FindKey(s, *h);
        if (!key || key->values.erase(Fold(NameOf(valueName))) == 0)
            return ERROR_FILE_NOT_FOUND;
        Save(s);
        return ERROR_SUCCESS;
    });
}

LONG RegCloseKey(HKEY hKey)
{
    if (hKey == HKEY_CURRENT_USER || hKey == HKEY_CLASSES_ROOT)
        return ERROR_SUCCESS;
    Store& s = TheStore();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.handles.erase(reinterpret_cast<uintptr_t>(hKey)) ? ERROR_SUCCESS : ERROR_BADKEY;
}

SettingsChangeSet::SettingsChangeSet()
{
    Store& s = TheStore();
    std::lock_guard<std::mutex> lock(s.mutex);
    ++s.changeSetDepth;
}

SettingsChangeSet::~SettingsChangeSet()
{
    Store& s = TheStore();
    std::vector<std::string> reports;
    SettingsReportHook hook;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (--s.changeSetDepth > 0 || !s.savePending)
            return;
        s.savePending = false;
        if (s.loaded)
            WriteNow(s);
        hook = TakeReports(s, reports);
    }
    Tell(hook, reports);
}

SettingsReportHook SetSettingsReportHook(SettingsReportHook hook)
{
    Store& s = TheStore();
    std::lock_guard<std::mutex> lock(s.mutex);
    return std::exchange(s.hook, std::move(hook));
}

void ReloadSettings()
{
    Store& s = TheStore();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.loaded = false;
    s.keys.clear();
}

void ResetSettings()
{
    Store& s = TheStore();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.loaded = false;
    s.keys.clear();
    s.handles.clear();
    s.lastWriteFailed = false;
    s.writeFailureTold = false;
    s.pendingReport.clear();
    s.savePending = false;
}

std::string SettingsFilePath()
{
    Store& s = TheStore();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.loaded ? s.file : CurrentFilePath();
}

bool LastSettingsWriteFailed()
{
    Store& s = TheStore();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.lastWriteFailed;
}

}  // namespace plat
