// Every setting of the program in one table: where it lives, its type, what
// a reader gets when the key or the value is missing, and who reads and
// writes it. Readers and writers of settings go through this file only.
//
// Reading opens HKEY_CURRENT_USER read-only and then the program's key and
// the subkey one by one, each open taking the parent's access; writing
// creates the full path in one step through a read-write handle. Failures
// are silent: a missing key leaves the reader's defaults, a missing value
// (or one of another type) reads as missing.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/registry/RegistryKey.h"

namespace appsettings {

// Keys below HKEY_CURRENT_USER.
inline constexpr char kProgramKey[] = "Software\\Orvandel\\Chronovista";
inline constexpr char kGeneralKey[] = "General";
inline constexpr char kClockInfoKey[] = "ClockInfo";

inline constexpr REGSAM kReadAccess = KEY_READ;               // 0x20019
inline constexpr REGSAM kWriteAccess = KEY_READ | KEY_WRITE;  // 0x2001F

// Values of General.
inline constexpr char kAppLeft[] = "AppLeft";
inline constexpr char kAppTop[] = "AppTop";
inline constexpr char kAppWidth[] = "AppWidth";
inline constexpr char kAppHeight[] = "AppHeight";
inline constexpr char kAppMinimized[] = "AppMinimized";
inline constexpr char kAppMaximized[] = "AppMaximized";
inline constexpr char kHomeClock[] = "HomeClock";
inline constexpr char kLocalClock[] = "LocalClock";
inline constexpr char kDisplayedTrayIndex[] = "DisplayedTrayIndex";
inline constexpr char kDrawOuterBorder[] = "DrawOuterBorder";
inline constexpr char kBorderWidth[] = "BorderWidth";
inline constexpr char kMapUpdateInterval[] = "MapUpdateInterval";
inline constexpr char kTimeDiffLeftClock[] = "TimeDiffLeftClock";
inline constexpr char kTimeDiffRightClock[] = "TimeDiffRightClock";
inline constexpr char kAstronClock[] = "AstronClock";
inline constexpr char kNtpServer[] = "NtpServer";
inline constexpr char kAdUpdate[] = "AdUpdate";

// Values of ClockInfo. Each clock i has "Clock<i>" (its city id) and
// "Clock<i>Settings" (its face settings).
inline constexpr char kClockCount[] = "ClockCount";
inline constexpr char kChangeAll[] = "ChangeAll";
inline constexpr char kClockPrefix[] = "Clock";
inline constexpr char kClockSettingsSuffix[] = "Settings";
inline constexpr DWORD kClockSettingsSize = 88;

std::string ClockValueName(int index);          // "Clock3"
std::string ClockSettingsValueName(int index);  // "Clock3Settings"

// Numbers with a meaning of their own.
inline constexpr DWORD kTrayClocks = 0;
inline constexpr DWORD kTrayTimeDifference = 1;
inline constexpr DWORD kTrayMoreInformation = 2;
inline constexpr DWORD kTrayAbout = 3;
inline constexpr DWORD kTrayNone = static_cast<DWORD>(-1);
inline constexpr DWORD kDefaultNtpServer = 98;
inline constexpr DWORD kMapIntervalSlowMachine = 5;
inline constexpr DWORD kMapIntervalNormal = 2;

// The one key of the desktop the program reads, its full-window drag, the
// map engine reads itself at each reset (ReadDragFullWindows in
// mapengine/engine/MapEngine.h); web addresses open through plat::OpenLink.

enum class SettingId {
    AppLeft,
    AppTop,
    AppWidth,
    AppHeight,
    AppMinimized,
    AppMaximized,
    HomeClock,
    LocalClock,
    DisplayedTrayIndex,
    DrawOuterBorder,
    BorderWidth,
    MapUpdateInterval,
    TimeDiffLeftClock,
    TimeDiffRightClock,
    AstronClock,
    NtpServer,
    AdUpdate,
    ClockCount,
    ChangeAll,
    Clock,          // per clock
    ClockSettings,  // per clock
};

// What a reader uses in place of a missing key or value.
enum class DefaultKind {
    Number,         // the rule's number
    NoPlacement,    // the window keeps the position the desktop gives it
    MapInterval,    // 5 minutes on a slow machine, else 2
    HomeClock,      // the city of the home clock
    LocalClock,     // the city of the local clock
    LastClock,      // the city of the last clock of the Clocks tray
    ProgramStart,   // the day the program started
    DefaultClocks,  // the default set of clocks
    DropClock,      // the clock is left out
    DefaultLook,    // the clock's default face settings
};

struct DefaultRule {
    DefaultKind kind;
    DWORD number;
};

// The moments that write settings.
enum class Writer {
    MainWindowExit,  // the window's placement and state
    MainControl,     // on every hide and at its destruction
    ClockSync,       // after a successful synchronisation
    BannerRefresh,   // every banner refresh, the first one at start-up
};

struct SettingEntry {
    SettingId id;
    const char* key;   // kGeneralKey or kClockInfoKey
    const char* name;  // for the per-clock values the name before the index
    const char* suffix;  // after the index ("" when not per clock)
    bool perClock;
    DWORD type;
    DWORD size;  // bytes
    DefaultRule keyMissing;
    DefaultRule valueMissing;
    bool zeroIsMissing;         // a stored 0 reads as missing
    bool negativeStoredAsZero;  // the writer stores 0 for a negative number
    Writer writer;
    const char* readBy;
    const char* writtenBy;
};

// The whole table in SettingId order.
const std::vector<SettingEntry>& AllSettings();
const SettingEntry& Setting(SettingId id);
// The value's name; index is used by the per-clock values only.
std::string ValueName(const SettingEntry& entry, int index = 0);
// The entry of a value name of the subkey ("Clock7Settings" included);
// nullptr for a name the program does not use.
const SettingEntry* FindSetting(const std::string& key, const std::string& name);

// Facts a reader supplies for the rules that are not plain numbers.
struct SettingsContext {
    DWORD homeClockCity = 0;
    DWORD localClockCity = 0;
    DWORD lastClockCity = 0;
    DWORD programStartDay = 0;
    bool slowMachine = false;
};

// A machine counts as slow when either of the low two bits of its
// slow-machine metric is set.
inline bool IsSlowMachine(int slowMachineMetric) { return (slowMachineMetric & 3) != 0; }

// The placement is used only when width and height are both above 1.
inline bool IsPlacementUsable(DWORD width, DWORD height)
{
    return static_cast<LONG>(width) > 1 && static_cast<LONG>(height) > 1;
}

// The number a rule stands for; nullopt for the rules that are no number
// (no placement, the default clocks, a dropped clock, the default look).
std::optional<DWORD> DefaultNumber(const DefaultRule& rule, const SettingsContext& context);

// The number of a stored value, or nullopt when it is missing: absent, of
// another type, shorter than four bytes, or 0 where 0 counts as missing.
std::optional<DWORD> StoredNumber(const SettingEntry& entry, const CRegistryValue& value);

// Read-only handle on the program's subkey, opened key by key. Not open
// when the key is missing.
CRegistryKey OpenSettingsKey(const char* subKey);
// Read-write handle on the program's subkey, created with the keys above it.
CRegistryKey CreateSettingsKey(const char* subKey);

// A number setting with its rules applied: the stored number, else the
// rule for a missing key (subKey not open) or a missing value.
std::optional<DWORD> ReadDword(const CRegistryKey& subKey, SettingId id, const SettingsContext& context,
                               int index = 0);
// Stores a number setting as REG_DWORD (0 in place of a negative number
// where the table says so). The result is only for tests: writers ignore it.
BOOL WriteDword(const CRegistryKey& subKey, SettingId id, LONG value, int index = 0);

// The face settings of clock index, when stored as REG_BINARY of exactly
// kClockSettingsSize bytes; nullopt otherwise (the default look).
std::optional<std::vector<BYTE>> ReadClockSettingsBlock(const CRegistryKey& clockInfo, int index);
BOOL WriteClockSettingsBlock(const CRegistryKey& clockInfo, int index, const BYTE (&block)[kClockSettingsSize]);
// Leaves the clock at index with no stored look.
BOOL DeleteClockSettingsBlock(const CRegistryKey& clockInfo, int index);

}  // namespace appsettings
