// The typed settings store that stands in for the registry of the current
// user: keys by path, typed values, one text file written atomically.
//
// HKEY_CURRENT_USER lives in $XDG_CONFIG_HOME/Orvandel/Chronovista/settings.reg
// (mode 0600 in a 0700 folder); HKEY_CLASSES_ROOT is always empty. Key paths
// and value names compare without regard to ASCII case and keep the case
// they were first written with. Strings are UTF-8.
//
// The store is read once, on first use, and kept in memory; every change
// rewrites the whole file, and every change made while a SettingsChangeSet
// lives is written in one go when it ends, so that a kill never leaves half
// of a save on disk. A file that cannot be read (also one that is not a
// regular file, or a version-2 file without its closing line) is renamed to
// settings.reg.bad (or the first of settings.reg.bad.2 to .bad.9 not yet
// there), reported once through the report hook, and the defaults are used;
// it is never overwritten, nor is a copy kept aside before. One that cannot
// be renamed (all nine names taken) is reported too and left in place, and
// nothing is saved until it has gone from there. A save that fails (a full
// disk) leaves the file as it was and is reported once; the next failure is
// reported again only after a save has succeeded in between.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/base/wintypes.h"

struct HKEY__;
using HKEY = HKEY__*;
using PHKEY = HKEY*;
using REGSAM = DWORD;
struct SECURITY_ATTRIBUTES;

#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000000u)))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000001u)))

constexpr LONG ERROR_SUCCESS = 0;
constexpr LONG ERROR_FILE_NOT_FOUND = 2;
constexpr LONG ERROR_ACCESS_DENIED = 5;
constexpr LONG ERROR_INVALID_PARAMETER = 87;
constexpr LONG ERROR_MORE_DATA = 234;
constexpr LONG ERROR_BADKEY = 1010;

constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_NOTIFY = 0x0010;
constexpr REGSAM KEY_READ = 0x20019;
constexpr REGSAM KEY_WRITE = 0x20006;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;

constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

namespace plat {

// Opens an existing key below hKey (an empty or null subKey opens hKey's own
// key again). 0, 2 when missing, 1010 for a null or closed hKey, 87 for a
// null result pointer. *result is null on failure.
LONG RegOpenKeyEx(HKEY hKey, const char* subKey, DWORD options, REGSAM access, HKEY* result);

// Opens the key, creating it and every missing key above it. 5 when a key
// must be created under a handle without KEY_CREATE_SUB_KEY or under
// HKEY_CLASSES_ROOT; 87 for a name with control characters.
LONG RegCreateKeyEx(HKEY hKey, const char* subKey, DWORD reserved, const char* className, DWORD options,
                    REGSAM access, SECURITY_ATTRIBUTES* security, HKEY* result, DWORD* disposition);

// With data null and size given, reports the size; with a buffer shorter
// than the value, stores the needed size and returns 234 without copying.
// The type is reported whenever type is given. 2 when missing, 5 through a
// handle without KEY_QUERY_VALUE, 87 for a buffer without a size.
LONG RegQueryValueEx(HKEY hKey, const char* valueName, DWORD* reserved, DWORD* type, BYTE* data, DWORD* size);

// Stores the value and rewrites the file. Strings (REG_SZ, REG_EXPAND_SZ)
// are kept up to their first NUL and always stored with one NUL. 5 through a
// handle without KEY_SET_VALUE (KEY_READ) or on HKEY_CLASSES_ROOT; 87 for a
// REG_DWORD that is not 4 bytes or data null with a non-zero size. A failed
// file write is not an error here: it goes to the report hook (see also
// LastSettingsWriteFailed).
LONG RegSetValueEx(HKEY hKey, const char* valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD size);

LONG RegDeleteValue(HKEY hKey, const char* valueName);

// 0; closing a predefined key does nothing; 1010 for a null or closed handle.
LONG RegCloseKey(HKEY hKey);

// Gathers the changes made while it lives (on any thread) into one atomic
// write of the whole file when the outermost one ends; none is made when
// nothing changed. Nests.
class SettingsChangeSet {
public:
    SettingsChangeSet();
    ~SettingsChangeSet();
    SettingsChangeSet(const SettingsChangeSet&) = delete;
    SettingsChangeSet& operator=(const SettingsChangeSet&) = delete;
};

// Receives the text of a report on a damaged settings file or a failed save,
// on the thread whose change or read met it; the user interface shows it in a
// message box. Returns the previous hook. The default writes nothing.
using SettingsReportHook = std::function<void(const std::string& text)>;
SettingsReportHook SetSettingsReportHook(SettingsReportHook hook);

// Forgets the values in memory; the file is read again on the next use.
// Open handles stay valid.
void ReloadSettings();

// For tests: ReloadSettings, closes every handle and clears the write-failure
// flag. The file location is taken from the environment again.
void ResetSettings();

// The file the store reads and writes (from the current environment until
// the store has been read).
std::string SettingsFilePath();

// True when the last change could not be written to the file.
bool LastSettingsWriteFailed();

}  // namespace plat
