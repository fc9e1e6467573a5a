/*
 * Describes the program's stored settings in one table and reads and writes them by it. A caller
 * opens a subkey with OpenSettingsKey or CreateSettingsKey and passes it with a SettingId; the row
 * for that id gives the value's name, its type and what to use when the key or the value is
 * missing. ReadDword joins these steps: ValueName builds the name, StoredNumber accepts or rejects
 * what was found, and DefaultNumber supplies the fallback from the caller's context. The binary
 * clock settings block has its own functions and no numeric default.
 */
#include "app/settings/SettingsTable.h"

#include <algorithm>
#include <cstring>

#include "platform/base/cnum.h"

namespace appsettings {

namespace {

constexpr DefaultRule Num(DWORD n) { return DefaultRule{DefaultKind::Number, n}; }
// The number is unused for these kinds; DefaultNumber takes the value from the context or gives
// none.
constexpr DefaultRule Rule(DefaultKind kind) { return DefaultRule{kind, 0}; }

// Makes a plain row: four bytes, one value rather than one per clock, and no special treatment of
// zero or negative numbers. The functions below take a row and return it with one flag set, so
// they can be wrapped around this call.
SettingEntry Dword(SettingId id, const char* key, const char* name, DefaultRule keyMissing, DefaultRule valueMissing,
                   Writer writer, const char* readBy, const char* writtenBy)
{
    return SettingEntry{id, key, name, "", false, REG_DWORD, 4, keyMissing, valueMissing,
                        false, false, writer, readBy, writtenBy};
}

// Makes StoredNumber treat a stored 0 as if nothing were stored, so the valueMissing rule applies.
SettingEntry ZeroIsMissing(SettingEntry e)
{
    e.zeroIsMissing = true;
    return e;
}

// Makes WriteDword store 0 for a negative number; other rows keep its bit pattern.
SettingEntry NegativeStoredAsZero(SettingEntry e)
{
    e.negativeStoredAsZero = true;
    return e;
}

// Turns name into a prefix to which ValueName adds the clock's index.
SettingEntry PerClock(SettingEntry e)
{
    e.perClock = true;
    return e;
}

std::vector<SettingEntry> BuildTable()
{
    using K = DefaultKind;
    using W = Writer;
    const char* const atStart = "main window at start-up";
    const char* const atExit = "main window at exit";
    const char* const mapFirstStart = "main control, first start of the map";
    const char* const onHide = "main control on every hide and at its destruction";

    // Setting uses the id as an index, so the rows must stand in the order of the SettingId
    // values; a row inserted out of place shifts all that follow. The first rule of a row serves
    // when the whole key is missing, the second when the key is there but the value is not, and
    // they can differ: BorderWidth falls back to 8 in the first case and to 0 in the second.
    std::vector<SettingEntry> t = {
        Dword(SettingId::AppLeft, kGeneralKey, kAppLeft, Rule(K::NoPlacement), Num(0), W::MainWindowExit, atStart,
              atExit),
        NegativeStoredAsZero(Dword(SettingId::AppTop, kGeneralKey, kAppTop, Rule(K::NoPlacement), Num(0),
                                   W::MainWindowExit, atStart, atExit)),
        Dword(SettingId::AppWidth, kGeneralKey, kAppWidth, Rule(K::NoPlacement), Num(0), W::MainWindowExit, atStart,
              atExit),
        Dword(SettingId::AppHeight, kGeneralKey, kAppHeight, Rule(K::NoPlacement), Num(0), W::MainWindowExit,
              atStart, atExit),
        Dword(SettingId::AppMinimized, kGeneralKey, kAppMinimized, Num(0), Num(0), W::MainWindowExit,
              "main window at start-up without a command-line switch: start hidden", "main window at exit (minimised)"),
        Dword(SettingId::AppMaximized, kGeneralKey, kAppMaximized, Num(0), Num(0), W::MainWindowExit,
              "main window at start-up, and when shown from the notification area after a switch",
              "main window at exit (maximised)"),
        Dword(SettingId::HomeClock, kGeneralKey, kHomeClock, Num(0), Num(0), W::MainControl,
              "main control at its creation", onHide),
        Dword(SettingId::LocalClock, kGeneralKey, kLocalClock, Num(0), Num(0), W::MainControl,
              "main control at its creation", onHide),
        Dword(SettingId::DisplayedTrayIndex, kGeneralKey, kDisplayedTrayIndex, Num(kTrayAbout), Num(0),
              W::MainControl, "main control at its creation", onHide),
        Dword(SettingId::DrawOuterBorder, kGeneralKey, kDrawOuterBorder, Num(1), Num(0), W::MainControl,
              "main control at its creation (the main window then sets 0)", onHide),
        Dword(SettingId::BorderWidth, kGeneralKey, kBorderWidth, Num(8), Num(0), W::MainControl,
              "main control at its creation (the main window then sets 4)", onHide),
        ZeroIsMissing(Dword(SettingId::MapUpdateInterval, kGeneralKey, kMapUpdateInterval, Num(kMapIntervalNormal),
                            Rule(K::MapInterval), W::MainControl, mapFirstStart, onHide)),
        Dword(SettingId::TimeDiffLeftClock, kGeneralKey, kTimeDiffLeftClock, Rule(K::HomeClock), Rule(K::LastClock),
              W::MainControl, mapFirstStart, onHide),
        Dword(SettingId::TimeDiffRightClock, kGeneralKey, kTimeDiffRightClock, Rule(K::LocalClock),
              Rule(K::LastClock), W::MainControl, mapFirstStart, onHide),
        Dword(SettingId::AstronClock, kGeneralKey, kAstronClock, Rule(K::HomeClock), Rule(K::LastClock),
              W::MainControl, mapFirstStart, onHide),
        Dword(SettingId::NtpServer, kGeneralKey, kNtpServer, Num(kDefaultNtpServer), Num(kDefaultNtpServer),
              W::ClockSync, "clock synchronisation dialog as it opens", "after a successful synchronisation"),
        Dword(SettingId::AdUpdate, kGeneralKey, kAdUpdate, Rule(K::ProgramStart), Rule(K::ProgramStart),
              W::BannerRefresh, "banner check at a map refresh tick", "every banner refresh, the first at start-up"),
        Dword(SettingId::ClockCount, kClockInfoKey, kClockCount, Rule(K::DefaultClocks), Rule(K::DefaultClocks),
              W::MainControl, "main control, every start of the map", onHide),
        Dword(SettingId::ChangeAll, kClockInfoKey, kChangeAll, Num(0), Num(0), W::MainControl, mapFirstStart,
              onHide),
        PerClock(Dword(SettingId::Clock, kClockInfoKey, kClockPrefix, Rule(K::DefaultClocks), Rule(K::DropClock),
                       W::MainControl, "main control, every start of the map", onHide)),
        SettingEntry{SettingId::ClockSettings, kClockInfoKey, kClockPrefix, kClockSettingsSuffix, true, REG_BINARY,
                     kClockSettingsSize, Rule(K::DefaultLook), Rule(K::DefaultLook), false, false, W::MainControl,
                     mapFirstStart, onHide},
    };
    return t;
}

// Key and value names compare as the store compares them: ASCII case folded.
bool EqualNoCase(const std::string& a, const std::string& b)
{
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    // The sizes are compared first because std::equal would otherwise read past the end of a
    // shorter b.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) {
               return lower(x) == lower(y);
           });
}

bool StartsWithNoCase(const std::string& text, const std::string& prefix)
{
    return text.size() >= prefix.size() && EqualNoCase(text.substr(0, prefix.size()), prefix);
}

}  // namespace

std::string ClockValueName(int index) { return plat::FormatC("%s%d", kClockPrefix, index); }

// The ending written here must match kClockSettingsSuffix, from which ValueName and FindSetting
// work; otherwise a block stored under this name would not be found in the table.
std::string ClockSettingsValueName(int index) { return plat::FormatC("%s%dSettings", kClockPrefix, index); }

const std::vector<SettingEntry>& AllSettings()
{
    // Built on the first call and never changed, so references and pointers to its rows stay valid
    // while the program runs.
    static const std::vector<SettingEntry> table = BuildTable();
    return table;
}

// An id beyond the table makes at() throw std::out_of_range.
const SettingEntry& Setting(SettingId id) { return AllSettings().at(static_cast<size_t>(id)); }

// The index matters only for rows kept per clock; for the others it is ignored.
std::string ValueName(const SettingEntry& entry, int index)
{
    if (!entry.perClock)
        return entry.name;
    return plat::FormatC("%s%d%s", entry.name, index, entry.suffix);
}

// Goes the other way from ValueName: from a key and value name back to the row, or null when no
// row fits. Rows kept per clock match on prefix, index and suffix together, so the suffix decides
// between rows with the same prefix.
const SettingEntry* FindSetting(const std::string& key, const std::string& name)
{
    for (const SettingEntry& e : AllSettings()) {
        if (!EqualNoCase(key, e.key))
            continue;
        if (!e.perClock) {
            if (EqualNoCase(name, e.name))
                return &e;
            continue;
        }
        if (!StartsWithNoCase(name, e.name))
            continue;
        const std::string rest = name.substr(std::strlen(e.name));
        // Counts the leading digits; when rest is nothing but digits this is its whole length, and
        // the remainder compares equal to an empty suffix. Nine digits at most keep the number
        // within an int.
        const size_t digits = std::find_if(rest.begin(), rest.end(), [](char c) { return c < '0' || c > '9'; }) -
                              rest.begin();
        // Only the names the program writes: "%d" of an index.
        if (digits == 0 || digits > 9 || !EqualNoCase(rest.substr(digits), e.suffix))
            continue;
        const std::string number = rest.substr(0, digits);
        // Writing the number out again rejects leading zeros: "012" becomes 12 and then "12",
        // which differs, while "12" passes.
        if (plat::FormatC("%d", plat::AtoiC(number)) == number)
            return &e;
    }
    return nullptr;
}

// Gives no number for rules that a single number cannot express; the caller must then act on the
// rule itself.
std::optional<DWORD> DefaultNumber(const DefaultRule& rule, const SettingsContext& context)
{
    switch (rule.kind) {
    case DefaultKind::Number:
        return rule.number;
    case DefaultKind::MapInterval:
        // The only default that depends on the machine's speed, which the caller reports in the
        // context.
        return context.slowMachine ? kMapIntervalSlowMachine : kMapIntervalNormal;
    case DefaultKind::HomeClock:
        return context.homeClockCity;
    case DefaultKind::LocalClock:
        return context.localClockCity;
    case DefaultKind::LastClock:
        return context.lastClockCity;
    case DefaultKind::ProgramStart:
        return context.programStartDay;
    case DefaultKind::NoPlacement:
    case DefaultKind::DefaultClocks:
    case DefaultKind::DropClock:
    case DefaultKind::DefaultLook:
        break;
    }
    return std::nullopt;
}

// Decides whether what was read can be used. An empty value has type 0 and is turned away with the
// wrong types; more than four bytes are accepted, and the first four count.
std::optional<DWORD> StoredNumber(const SettingEntry& entry, const CRegistryValue& value)
{
    if (entry.type != REG_DWORD || value.GetType() != REG_DWORD || value.GetSize() < 4)
        return std::nullopt;
    const DWORD n = value.GetDword();
    if (n == 0 && entry.zeroIsMissing)
        return std::nullopt;
    return n;
}

CRegistryKey OpenSettingsKey(const char* subKey)
{
    // Does not own the predefined key, so the handle's end leaves it open.
    const CRegistryKey root(HKEY_CURRENT_USER, kReadAccess, FALSE);
    // Opens one level at a time and creates nothing. The program key's temporary handle closes it
    // once the subkey has been opened, and if either level is missing the result is simply not
    // open, which ReadDword takes as the key being missing.
    return root.OpenSubKey(kProgramKey).OpenSubKey(subKey);
}

CRegistryKey CreateSettingsKey(const char* subKey)
{
    const CRegistryKey root(HKEY_CURRENT_USER, kWriteAccess, FALSE);
    // The whole path goes into one call, which also creates the program key if it is not there
    // yet.
    const std::string path = std::string(kProgramKey) + "\\" + subKey;
    return root.CreateSubKey(path.c_str());
}

// For BorderWidth a closed key gives 8, an open key without the value gives 0, and a stored 4
// gives 4. An empty result means that the row's rule has no number.
std::optional<DWORD> ReadDword(const CRegistryKey& subKey, SettingId id, const SettingsContext& context, int index)
{
    const SettingEntry& entry = Setting(id);
    if (!subKey.IsOpen())
        return DefaultNumber(entry.keyMissing, context);
    const std::optional<DWORD> stored = StoredNumber(entry, subKey.QueryValue(ValueName(entry, index).c_str()));
    // Tests whether a number is present, not whether it is nonzero, so a stored 0 is returned as
    // 0.
    return stored ? stored : DefaultNumber(entry.valueMissing, context);
}

BOOL WriteDword(const CRegistryKey& subKey, SettingId id, LONG value, int index)
{
    const SettingEntry& entry = Setting(id);
    // For AppTop, -5 is stored as 0; for AppLeft it is stored as 0xFFFFFFFB and ReadDword returns
    // it as 4294967291, which the reader has to turn back into a signed number.
    const DWORD stored = (entry.negativeStoredAsZero && value < 0) ? 0 : static_cast<DWORD>(value);
    return subKey.SetValue(ValueName(entry, index).c_str(), CRegistryValue(stored, REG_DWORD));
}

std::optional<std::vector<BYTE>> ReadClockSettingsBlock(const CRegistryKey& clockInfo, int index)
{
    if (!clockInfo.IsOpen())
        return std::nullopt;
    const CRegistryValue value = clockInfo.QueryValue(ClockSettingsValueName(index).c_str());
    // The size must match exactly, as a shorter block would make the copy below run past its end.
    // An unreadable value has type 0 and fails here as well.
    if (value.GetType() != REG_BINARY || value.GetSize() != kClockSettingsSize)
        return std::nullopt;
    const BYTE* data = static_cast<const BYTE*>(value.GetData());
    // Copies the bytes, because value frees its own when the function returns.
    return std::vector<BYTE>(data, data + kClockSettingsSize);
}

// Taking the array by reference lets the compiler enforce the block's size.
BOOL WriteClockSettingsBlock(const CRegistryKey& clockInfo, int index, const BYTE (&block)[kClockSettingsSize])
{
    // The key only lends the bytes for the call.
    const CRegistryValue value(block, kClockSettingsSize, REG_BINARY, FALSE);
    return clockInfo.SetValue(ClockSettingsValueName(index).c_str(), value);
}

// Succeeds as well when the clock has no block, since DeleteValue counts an absent value as
// deleted.
BOOL DeleteClockSettingsBlock(const CRegistryKey& clockInfo, int index)
{
    return clockInfo.DeleteValue(ClockSettingsValueName(index).c_str());
}

}  // namespace appsettings
