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

namespace {

// Version 1 files have no closing line, so one cut short at a line's end
// read as whole; version 2 ends with kClosingLine and is damaged without it.
const char kHeaderV1[] = "Chronovista settings 1";
const char kHeader[] = "Chronovista settings 2";
const char kClosingLine[] = "end";
const char kFileName[] = "settings.reg";
// Far beyond any real settings file; a bigger one is not ours.
constexpr uint64_t kMaxFileSize = 16u << 20;

enum class Root { currentUser, classesRoot };

struct Value {
    std::string name;  // first case
    DWORD type = REG_NONE;
    std::vector<uint8_t> data;
};

struct Key {
    std::string path;                     // first case, '\'-separated, "" for the root
    std::map<std::string, Value> values;  // by folded name
};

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
    std::map<std::string, Key> keys;  // by folded path
    std::map<uintptr_t, Handle> handles;
    uintptr_t nextHandle = 0x1000;
    plat::SettingsReportHook hook;
};

Store& TheStore()
{
    static Store store;
    return store;
}

char FoldChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Fold(const std::string& s)
{
    std::string out(s);
    for (char& c : out)
        c = FoldChar(c);
    return out;
}

// Splits a key path at '\', dropping empty parts. False when a part holds a
// control character (it could not be written as a key line).
bool SplitPath(const std::string& path, std::vector<std::string>& parts)
{
    std::string part;
    for (const char c : path + '\\') {
        if (c == '\\') {
            if (!part.empty())
                parts.push_back(part);
            part.clear();
        } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            return false;
        } else {
            part += c;
        }
    }
    return true;
}

std::string Join(const std::string& head, const std::string& tail)
{
    if (head.empty())
        return tail;
    if (tail.empty())
        return head;
    return head + '\\' + tail;
}

// Creates a key and the keys above it; returns it.
Key& EnsureKey(Store& s, const std::vector<std::string>& parts, bool* created = nullptr)
{
    std::string folded;
    std::string display;
    Key* key = &s.keys[""];
    for (const std::string& part : parts) {
        folded = Join(folded, Fold(part));
        auto it = s.keys.find(folded);
        if (it == s.keys.end()) {
            it = s.keys.emplace(folded, Key{Join(display, part), {}}).first;
            if (created)
                *created = true;
        }
        display = it->second.path;
        key = &it->second;
    }
    return *key;
}

// ------------------------------------------------------------ file text

const char kHexDigits[] = "0123456789abcdef";

void AppendHexByte(std::string& out, uint8_t b)
{
    out += kHexDigits[b >> 4];
    out += kHexDigits[b & 15];
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

void AppendQuoted(std::string& out, const std::string& text)
{
    out += '"';
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (u < 0x20 || u == 0x7F) {
                out += "\\x";
                AppendHexByte(out, u);
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

std::string StringOf(const std::vector<uint8_t>& data)
{
    std::string s(data.begin(), data.end());
    const size_t nul = s.find('\0');
    if (nul != std::string::npos)
        s.resize(nul);
    return s;
}

void AppendHexList(std::string& out, const std::vector<uint8_t>& data)
{
    for (size_t i = 0; i < data.size(); ++i) {
        if (i)
            out += ',';
        AppendHexByte(out, data[i]);
    }
}

std::string FileText(const Store& s)
{
    std::string out = kHeader;
    out += '\n';
    for (const auto& entry : s.keys) {
        const Key& key = entry.second;
        if (entry.first.empty() && key.values.empty())
            continue;
        out += "\n[" + key.path + "]\n";
        for (const auto& v : key.values) {
            const Value& value = v.second;
            AppendQuoted(out, value.name);
            out += '=';
            if (value.type == REG_DWORD && value.data.size() == 4) {
                out += "dword:";
                for (int i = 3; i >= 0; --i)
                    AppendHexByte(out, value.data[static_cast<size_t>(i)]);
            } else if (value.type == REG_SZ) {
                AppendQuoted(out, StringOf(value.data));
            } else if (value.type == REG_EXPAND_SZ) {
                out += "expand:";
                AppendQuoted(out, StringOf(value.data));
            } else if (value.type == REG_BINARY) {
                out += "hex:";
                AppendHexList(out, value.data);
            } else {
                out += "hex(";
                bool digits = false;
                for (int shift = 28; shift >= 0; shift -= 4) {
                    const unsigned nibble = (value.type >> shift) & 15;
                    if (nibble || digits || shift == 0) {
                        out += kHexDigits[nibble];
                        digits = true;
                    }
                }
                out += "):";
                AppendHexList(out, value.data);
            }
            out += '\n';
        }
    }
    out += '\n';
    out += kClosingLine;
    out += '\n';
    return out;
}

// Reads a quoted text at line[pos]; pos ends after the closing quote.
bool ParseQuoted(const std::string& line, size_t& pos, std::string& text)
{
    if (pos >= line.size() || line[pos] != '"')
        return false;
    ++pos;
    text.clear();
    while (pos < line.size()) {
        const char c = line[pos++];
        if (c == '"')
            return true;
        // The writer escapes control characters; a raw one is damage.
        if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F)
            return false;
        if (c != '\\') {
            text += c;
            continue;
        }
        if (pos >= line.size())
            return false;
        const char e = line[pos++];
        switch (e) {
        case '"': text += '"'; break;
        case '\\': text += '\\'; break;
        case 'n': text += '\n'; break;
        case 'r': text += '\r'; break;
        case 't': text += '\t'; break;
        case 'x': {
            if (pos + 2 > line.size())
                return false;
            const int hi = HexValue(line[pos]);
            const int lo = HexValue(line[pos + 1]);
            if (hi < 0 || lo < 0)
                return false;
            text += static_cast<char>(hi * 16 + lo);
            pos += 2;
            break;
        }
        default: return false;
        }
    }
    return false;
}

bool ParseHexList(const std::string& text, std::vector<uint8_t>& data)
{
    data.clear();
    if (text.empty())
        return true;
    size_t pos = 0;
    for (;;) {
        int value = 0;
        size_t digits = 0;
        while (pos < text.size() && digits < 3 && HexValue(text[pos]) >= 0) {
            value = value * 16 + HexValue(text[pos++]);
            ++digits;
        }
        if (digits == 0 || digits > 2)
            return false;
        data.push_back(static_cast<uint8_t>(value));
        if (pos == text.size())
            return true;
        if (text[pos++] != ',')
            return false;
    }
}

bool StartsWith(const std::string& s, size_t pos, const char* prefix)
{
    return s.compare(pos, std::strlen(prefix), prefix) == 0;
}

void StoreValue(Key& key, const std::string& name, DWORD type, std::vector<uint8_t> data)
{
    if (type == REG_SZ || type == REG_EXPAND_SZ) {
        data.assign(data.begin(), std::find(data.begin(), data.end(), uint8_t{0}));
        data.push_back(0);
    }
    const std::string folded = Fold(name);
    auto it = key.values.find(folded);
    if (it == key.values.end())
        key.values.emplace(folded, Value{name, type, std::move(data)});
    else {
        it->second.type = type;
        it->second.data = std::move(data);
    }
}

// A quoted text at line[pos] that ends the line.
bool ParseTextData(const std::string& line, size_t pos, std::vector<uint8_t>& data)
{
    std::string text;
    if (!ParseQuoted(line, pos, text) || pos != line.size())
        return false;
    data.assign(text.begin(), text.end());
    return true;
}

// One to eight hex digits, line[begin, end), as a number.
bool ParseHexNumber(const std::string& line, size_t begin, size_t end, DWORD& value)
{
    if (end <= begin || end - begin > 8)
        return false;
    value = 0;
    for (size_t pos = begin; pos < end; ++pos) {
        const int h = HexValue(line[pos]);
        if (h < 0)
            return false;
        value = value * 16 + static_cast<DWORD>(h);
    }
    return true;
}

bool ParseValueLine(const std::string& line, Key& key)
{
    size_t pos = 0;
    std::string name;
    if (!ParseQuoted(line, pos, name) || pos >= line.size() || line[pos] != '=')
        return false;
    ++pos;
    std::vector<uint8_t> data;
    DWORD type;
    if (pos < line.size() && line[pos] == '"') {
        type = REG_SZ;
        if (!ParseTextData(line, pos, data))
            return false;
    } else if (StartsWith(line, pos, "expand:")) {
        type = REG_EXPAND_SZ;
        if (!ParseTextData(line, pos + 7, data))
            return false;
    } else if (StartsWith(line, pos, "dword:")) {
        DWORD v = 0;
        if (!ParseHexNumber(line, pos + 6, line.size(), v))
            return false;
        type = REG_DWORD;
        data = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                static_cast<uint8_t>(v >> 24)};
    } else if (StartsWith(line, pos, "hex:")) {
        type = REG_BINARY;
        if (!ParseHexList(line.substr(pos + 4), data))
            return false;
    } else if (StartsWith(line, pos, "hex(")) {
        const size_t close = line.find("):", pos + 4);
        if (close == std::string::npos || !ParseHexNumber(line, pos + 4, close, type))
            return false;
        if (!ParseHexList(line.substr(close + 2), data))
            return false;
        if (type == REG_DWORD && data.size() != 4)
            return false;
    } else {
        return false;
    }
    StoreValue(key, name, type, std::move(data));
    return true;
}

bool ParseFile(const std::string& text, Store& s)
{
    size_t start = 0;
    bool first = true;
    bool versioned = false;  // version 2: must close
    bool closed = false;
    Key* current = nullptr;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        const bool terminated = end != std::string::npos;
        if (!terminated)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (first) {
            if (line == kHeader)
                versioned = true;
            else if (line != kHeaderV1)
                return false;
            first = false;
            continue;
        }
        if (line.find_first_not_of(" \t") == std::string::npos)
            continue;
        // Nothing but blank lines follows the closing line, and the closing
        // line itself was written whole.
        if (closed)
            return false;
        if (versioned && line == kClosingLine) {
            if (!terminated)
                return false;
            closed = true;
        } else if (line[0] == '[') {
            if (line.back() != ']')
                return false;
            std::vector<std::string> parts;
            const std::string path = line.substr(1, line.size() - 2);
            // Every part of a written key path is non-empty.
            if (!SplitPath(path, parts) || path.find("\\\\") != std::string::npos ||
                (!path.empty() && (path.front() == '\\' || path.back() == '\\')))
                return false;
            current = &EnsureKey(s, parts);
        } else if (line[0] == '"') {
            if (!current || !ParseValueLine(line, *current))
                return false;
        } else {
            return false;
        }
    }
    return !first && (!versioned || closed);
}

// ----------------------------------------------------------- load, save

std::string CurrentFilePath() { return plat::ConfigDir(false) + "/" + kFileName; }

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
                damaged = !ParseFile(text, s);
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
    if (!s.writable && ::lstat(s.file.c_str(), &st) != 0 && errno == ENOENT)
        s.writable = true;
    if (!s.writable) {
        s.lastWriteFailed = true;
        return;
    }
    const size_t slash = s.file.rfind('/');
    if (slash != std::string::npos && slash > 0)
        plat::MakeDirs(s.file.substr(0, slash), 0700);
    const std::string text = FileText(s);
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

// Runs fn on the loaded store under its lock, then delivers a pending report
// outside the lock so that the hook may use the store itself.
template <class Fn>
LONG WithStore(Fn fn)
{
    Store& s = TheStore();
    std::string report;
    plat::SettingsReportHook hook;
    LONG rc;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        EnsureLoaded(s, report);
        rc = fn(s);
        if (report.empty())
            report = std::exchange(s.pendingReport, std::string());
        if (!report.empty())
            hook = s.hook;
    }
    if (hook)
        hook(report);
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
            EnsureKey(s, all);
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
        Key& key = EnsureKey(s, parts);  // the key may have gone with a reload
        std::vector<uint8_t> bytes;
        if (data)
            bytes.assign(data, data + size);
        StoreValue(key, NameOf(valueName), type, std::move(bytes));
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
    std::string report;
    SettingsReportHook hook;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (--s.changeSetDepth > 0 || !s.savePending)
            return;
        s.savePending = false;
        if (s.loaded)
            WriteNow(s);
        report = std::exchange(s.pendingReport, std::string());
        if (!report.empty())
            hook = s.hook;
    }
    if (hook)
        hook(report);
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
