// The table of the program's settings and the reading and writing rules
// built on it.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "app/settings/SettingsTable.h"
#include "mapengine/engine/MapEngine.h"
#include "platform/base/settings.h"
#include "tests/support/ScopedXdgDirs.h"

using namespace appsettings;

namespace {

// The three cities and the day are all different, so a default in kDefaults shows which field it
// came from: 116 is the home clock, 264 the local clock and 216 the last clock.
SettingsContext Context(bool slow = false)
{
    SettingsContext c;
    c.homeClockCity = 116;
    c.localClockCity = 264;
    c.lastClockCity = 216;
    c.programStartDay = 2461000;
    c.slowMachine = slow;
    return c;
}

std::string ReadFile(const std::string& path)
{
    // A file that cannot be opened gives an empty string, so the searches in the text fail rather
    // than the helper.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// For the tests that read or write stored settings. Those that look only at the table and its
// rules are plain TESTs.
class SettingsTableTest : public ::testing::Test {
protected:
    testsupport::ScopedXdgDirs dirs;
};

// What a reader gets for each number setting: without the key, and with the
// key but without the value. -1 stands for "no number".
struct DefaultCase {
    // The numbers are wider than a DWORD so that -1 cannot be confused with a stored 0xFFFFFFFF.
    SettingId id;
    long long keyMissing, valueMissing, valueMissingSlow;
};
// One row for each setting that is a number, 20 of the 21 entries; ClockSettings is a block and is
// tested apart. The two situations often differ: TimeDiffLeftClock falls back to the home city 116
// without the key, but to the last clock's city 216 when only the value is missing. Slowness
// changes one row, MapUpdateInterval, from 2 to 5.
const DefaultCase kDefaults[] = {
    {SettingId::AppLeft, -1, 0, 0},
    {SettingId::AppTop, -1, 0, 0},
    {SettingId::AppWidth, -1, 0, 0},
    {SettingId::AppHeight, -1, 0, 0},
    {SettingId::AppMinimized, 0, 0, 0},
    {SettingId::AppMaximized, 0, 0, 0},
    {SettingId::HomeClock, 0, 0, 0},
    {SettingId::LocalClock, 0, 0, 0},
    {SettingId::DisplayedTrayIndex, 3, 0, 0},
    {SettingId::DrawOuterBorder, 1, 0, 0},
    {SettingId::BorderWidth, 8, 0, 0},
    {SettingId::MapUpdateInterval, 2, 2, 5},
    {SettingId::TimeDiffLeftClock, 116, 216, 216},
    {SettingId::TimeDiffRightClock, 264, 216, 216},
    {SettingId::AstronClock, 116, 216, 216},
    {SettingId::NtpServer, 98, 98, 98},
    {SettingId::AdUpdate, 2461000, 2461000, 2461000},
    {SettingId::ClockCount, -1, -1, -1},
    {SettingId::ChangeAll, 0, 0, 0},
    {SettingId::Clock, -1, -1, -1},
};

long long AsCase(const std::optional<DWORD>& v) { return v ? static_cast<long long>(*v) : -1; }

}  // namespace

// Checks the table against itself: no name twice, each entry findable by key and name, and 17 + 4
// = 21 entries, so none lies under a third key.
TEST(SettingsTable, HoldsEveryValueOnceInItsKey)
{
    const auto& table = AllSettings();
    ASSERT_EQ(table.size(), 21u);
    std::set<std::string> names;
    int general = 0, clockInfo = 0;
    for (size_t i = 0; i < table.size(); ++i) {
        const SettingEntry& e = table[i];
        // The number 3 matters only to the per-clock entries, which become "Clock3" and
        // "Clock3Settings"; the others keep their plain name.
        SCOPED_TRACE(ValueName(e, 3));
        // The entries stand in the order of the SettingId values. A new setting must be put at the
        // same position in both.
        EXPECT_EQ(static_cast<size_t>(e.id), i);
        EXPECT_EQ(&Setting(e.id), &e);
        // insert reports false in second for a name that is already there, which is how a
        // duplicate is caught.
        EXPECT_TRUE(names.insert(ValueName(e, 3)).second);
        general += std::string(e.key) == kGeneralKey;
        clockInfo += std::string(e.key) == kClockInfoKey;
        // The way back from key and name must give the very same entry, so addresses are compared
        // and not contents.
        EXPECT_EQ(FindSetting(e.key, ValueName(e, 3)), &e);
        EXPECT_NE(e.readBy, nullptr);
        EXPECT_NE(e.writtenBy, nullptr);
        if (e.id == SettingId::ClockSettings) {
            EXPECT_EQ(e.type, REG_BINARY);
            EXPECT_EQ(e.size, 88u);
        } else {
            EXPECT_EQ(e.type, REG_DWORD);
            EXPECT_EQ(e.size, 4u);
        }
    }
    EXPECT_EQ(general, 17);
    EXPECT_EQ(clockInfo, 4);
    EXPECT_EQ(std::string(kProgramKey), "Software\\Orvandel\\Chronovista");
    EXPECT_EQ(kReadAccess, 0x20019u);
    EXPECT_EQ(kWriteAccess, 0x2001Fu);
}

TEST(SettingsTable, NamesOfThePerClockValues)
{
    EXPECT_EQ(ClockValueName(0), "Clock0");
    EXPECT_EQ(ClockValueName(11), "Clock11");
    EXPECT_EQ(ClockSettingsValueName(12), "Clock12Settings");
    EXPECT_EQ(ValueName(Setting(SettingId::Clock), 4), "Clock4");
    EXPECT_EQ(ValueName(Setting(SettingId::ClockSettings), 4), "Clock4Settings");
    EXPECT_EQ(ValueName(Setting(SettingId::HomeClock), 4), "HomeClock");

    struct Case {
        const char* key;
        const char* name;
        const SettingEntry* expected;
    };
    // Key and name match without regard to case. "ClockCount" must not be taken for a per-clock
    // name although it begins like one. A per-clock name needs a plain number without leading
    // zeros or a sign, within range, followed by nothing or by exactly "Settings". A good name
    // under the wrong key is not found either.
    const Case cases[] = {
        {"ClockInfo", "Clock7", &Setting(SettingId::Clock)},
        {"clockinfo", "CLOCK7settings", &Setting(SettingId::ClockSettings)},
        {"ClockInfo", "ClockCount", &Setting(SettingId::ClockCount)},
        {"General", "homeclock", &Setting(SettingId::HomeClock)},
        {"ClockInfo", "Clock", nullptr},
        {"ClockInfo", "Clock007", nullptr},
        {"ClockInfo", "Clock-1", nullptr},
        {"ClockInfo", "Clock1Setting", nullptr},
        {"ClockInfo", "Clock99999999999", nullptr},
        {"General", "Clock1", nullptr},
        {"ClockInfo", "HomeClock", nullptr},
        {"General", "Unknown", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "/" + c.name);
        EXPECT_EQ(FindSetting(c.key, c.name), c.expected);
    }
}

// Evaluates the rules alone, without a store; the tests below check that ReadDword picks the right
// one of them.
TEST(SettingsTable, DefaultRules)
{
    for (const DefaultCase& c : kDefaults) {
        const SettingEntry& e = Setting(c.id);
        SCOPED_TRACE(e.name);
        EXPECT_EQ(AsCase(DefaultNumber(e.keyMissing, Context())), c.keyMissing);
        EXPECT_EQ(AsCase(DefaultNumber(e.valueMissing, Context())), c.valueMissing);
        EXPECT_EQ(AsCase(DefaultNumber(e.valueMissing, Context(true))), c.valueMissingSlow);
    }
    // These settings give no number, which AsCase shows as -1 in each case. The kind tells the
    // reasons apart: use the default clocks, drop the clock, use the default look, or leave the
    // window unplaced.
    EXPECT_EQ(Setting(SettingId::ClockCount).keyMissing.kind, DefaultKind::DefaultClocks);
    EXPECT_EQ(Setting(SettingId::Clock).valueMissing.kind, DefaultKind::DropClock);
    EXPECT_EQ(Setting(SettingId::ClockSettings).valueMissing.kind, DefaultKind::DefaultLook);
    EXPECT_EQ(Setting(SettingId::AppLeft).keyMissing.kind, DefaultKind::NoPlacement);

    // Slow means 1 to 3. Both 0 and 4 fall outside, so a test for "less than 4" alone would be
    // wrong.
    EXPECT_FALSE(IsSlowMachine(0));
    EXPECT_TRUE(IsSlowMachine(1));
    EXPECT_TRUE(IsSlowMachine(2));
    EXPECT_TRUE(IsSlowMachine(3));
    EXPECT_FALSE(IsSlowMachine(4));
    // Both sides must be at least 2. 0xFFFFFFFF is refused although it is large as an unsigned
    // number; as a signed one it is -1.
    EXPECT_TRUE(IsPlacementUsable(2, 2));
    EXPECT_FALSE(IsPlacementUsable(1, 500));
    EXPECT_FALSE(IsPlacementUsable(500, 0));
    EXPECT_FALSE(IsPlacementUsable(0xFFFFFFFF, 500));
}

TEST(SettingsTable, TheMainControlWritesNineGeneralValues)
{
    // Collected by who writes them. A set keeps one of several equal names, so these checks fix
    // which names appear, not how many entries carry them.
    std::set<std::string> general, clockInfo, exit;
    for (const SettingEntry& e : AllSettings()) {
        if (e.writer == Writer::MainControl)
            (std::string(e.key) == kGeneralKey ? general : clockInfo).insert(e.name);
        if (e.writer == Writer::MainWindowExit)
            exit.insert(e.name);
    }
    EXPECT_EQ(general, (std::set<std::string>{kHomeClock, kLocalClock, kDisplayedTrayIndex, kDrawOuterBorder,
                                               kBorderWidth, kMapUpdateInterval, kTimeDiffLeftClock,
                                               kTimeDiffRightClock, kAstronClock}));
    EXPECT_EQ(clockInfo, (std::set<std::string>{kClockCount, kChangeAll, kClockPrefix}));
    EXPECT_EQ(exit, (std::set<std::string>{kAppLeft, kAppTop, kAppWidth, kAppHeight, kAppMinimized, kAppMaximized}));
    // With the 9 names of the main control and the 6 written on exit, these two complete the 17
    // values of the General key.
    EXPECT_EQ(Setting(SettingId::NtpServer).writer, Writer::ClockSync);
    EXPECT_EQ(Setting(SettingId::AdUpdate).writer, Writer::BannerRefresh);
}

TEST_F(SettingsTableTest, WithoutAnySavedStateEveryReaderGetsItsDefaults)
{
    const CRegistryKey general = OpenSettingsKey(kGeneralKey);
    const CRegistryKey clockInfo = OpenSettingsKey(kClockInfoKey);
    EXPECT_FALSE(general.IsOpen());
    EXPECT_FALSE(clockInfo.IsOpen());
    for (const DefaultCase& c : kDefaults) {
        const SettingEntry& e = Setting(c.id);
        SCOPED_TRACE(e.name);
        const CRegistryKey& key = std::string(e.key) == kGeneralKey ? general : clockInfo;
        // The context says slow, yet MapUpdateInterval must give 2 and not 5: without the key the
        // speed of the machine plays no part.
        EXPECT_EQ(AsCase(ReadDword(key, c.id, Context(true))), c.keyMissing);
    }
    EXPECT_FALSE(ReadClockSettingsBlock(clockInfo, 0).has_value());
}

TEST_F(SettingsTableTest, AKeyWithoutTheValuesGivesTheMissingValueRules)
{
    const CRegistryKey writer = CreateSettingsKey(kGeneralKey);
    ASSERT_TRUE(writer.IsOpen());
    // One value is enough to have the key exist while the others are missing. Reading AppLeft
    // itself then shows that a stored number wins over the rule.
    EXPECT_TRUE(WriteDword(writer, SettingId::AppLeft, 10));
    // The handle ends with this statement, but the key stays in the store, empty.
    ASSERT_TRUE(CreateSettingsKey(kClockInfoKey).IsOpen());

    for (bool slow : {false, true}) {
        const CRegistryKey general = OpenSettingsKey(kGeneralKey);
        const CRegistryKey clockInfo = OpenSettingsKey(kClockInfoKey);
        ASSERT_TRUE(general.IsOpen());
        ASSERT_TRUE(clockInfo.IsOpen());
        for (const DefaultCase& c : kDefaults) {
            const SettingEntry& e = Setting(c.id);
            // The only setting with a stored value, so its missing-value rule does not apply; it
            // is checked after the loop.
            if (c.id == SettingId::AppLeft)
                continue;
            SCOPED_TRACE(testing::Message() << e.name << (slow ? " slow" : ""));
            const CRegistryKey& key = std::string(e.key) == kGeneralKey ? general : clockInfo;
            EXPECT_EQ(AsCase(ReadDword(key, c.id, Context(slow))), slow ? c.valueMissingSlow : c.valueMissing);
        }
        EXPECT_EQ(ReadDword(general, SettingId::AppLeft, Context()), 10u);
    }
}

TEST_F(SettingsTableTest, StoredNumbersAndWhatCountsAsMissing)
{
    const CRegistryKey writer = CreateSettingsKey(kGeneralKey);
    // The writer puts in a mix of usable and unusable values. What a reader makes of them depends
    // on the setting, on the stored type and, for a 0 in the refresh interval, on the speed in the
    // context.
    WriteDword(writer, SettingId::MapUpdateInterval, 0);
    WriteDword(writer, SettingId::NtpServer, 0);
    WriteDword(writer, SettingId::DisplayedTrayIndex, -1);
    writer.SetValue(kTimeDiffLeftClock, CRegistryValue(std::string("5"), REG_SZ));
    const BYTE two[2] = {1, 0};
    writer.SetValue(kBorderWidth, CRegistryValue(two, 2, REG_BINARY, FALSE));
    WriteDword(writer, SettingId::AstronClock, 337);

    const CRegistryKey general = OpenSettingsKey(kGeneralKey);
    const SettingsContext slow = Context(true);
    // A stored 0 counts as missing for the refresh interval only.
    EXPECT_EQ(ReadDword(general, SettingId::MapUpdateInterval, slow), 5u);
    EXPECT_EQ(ReadDword(general, SettingId::MapUpdateInterval, Context()), 2u);
    EXPECT_EQ(ReadDword(general, SettingId::NtpServer, slow), 0u);
    // The -1 written above comes back as the constant for no tray. It is a real stored number and
    // not a missing value.
    EXPECT_EQ(ReadDword(general, SettingId::DisplayedTrayIndex, slow), kTrayNone);
    // Values of another type are missing values.
    EXPECT_EQ(ReadDword(general, SettingId::TimeDiffLeftClock, slow), 216u);
    EXPECT_EQ(ReadDword(general, SettingId::BorderWidth, slow), 0u);
    EXPECT_EQ(ReadDword(general, SettingId::AstronClock, slow), 337u);

    WriteDword(writer, SettingId::MapUpdateInterval, 7);
    // A stored number other than 0 is taken as it is, on a slow machine too.
    EXPECT_EQ(ReadDword(general, SettingId::MapUpdateInterval, slow), 7u);
}

TEST_F(SettingsTableTest, WritesGoThroughOneReadWriteHandleOnTheFullPath)
{
    const CRegistryKey general = CreateSettingsKey(kGeneralKey);
    EXPECT_EQ(general.GetAccess(), kWriteAccess);
    EXPECT_TRUE(WriteDword(general, SettingId::AppTop, -20));
    EXPECT_TRUE(WriteDword(general, SettingId::AppLeft, -20));
    EXPECT_TRUE(WriteDword(general, SettingId::HomeClock, 3));
    const CRegistryKey clockInfo = CreateSettingsKey(kClockInfoKey);
    // The last argument is the clock's number, so this writes "Clock2". Reading number 3 further
    // down finds nothing and yields no number.
    EXPECT_TRUE(WriteDword(clockInfo, SettingId::Clock, 116, 2));

    // The readers' handles are read-only.
    const CRegistryKey reader = OpenSettingsKey(kGeneralKey);
    EXPECT_EQ(reader.GetAccess(), kReadAccess);
    // The handle asks for read access only, so the store refuses the write and the 3 stored for
    // the home clock stands.
    EXPECT_FALSE(WriteDword(reader, SettingId::HomeClock, 4));
    EXPECT_EQ(reader.GetLastError(), ERROR_ACCESS_DENIED);

    // A negative top is stored as 0; the left side keeps its sign.
    EXPECT_EQ(ReadDword(reader, SettingId::AppTop, Context()), 0u);
    // The number travels as an unsigned DWORD and has to be cast back to a signed type to show
    // -20.
    EXPECT_EQ(static_cast<LONG>(*ReadDword(reader, SettingId::AppLeft, Context())), -20);
    EXPECT_EQ(ReadDword(OpenSettingsKey(kClockInfoKey), SettingId::Clock, Context(), 2), 116u);
    EXPECT_EQ(AsCase(ReadDword(OpenSettingsKey(kClockInfoKey), SettingId::Clock, Context(), 3)), -1);

    // The file a user can edit to seed settings.
    const std::string text = ReadFile(plat::SettingsFilePath());
    EXPECT_NE(text.find("[Software\\Orvandel\\Chronovista\\General]"), std::string::npos) << text;
    // The file holds eight hexadecimal digits: the top was raised to 0, the left side is
    // 0x100000000 - 20 = 0xffffffec, and city 116 is 0x74.
    EXPECT_NE(text.find("\"AppTop\"=dword:00000000"), std::string::npos) << text;
    EXPECT_NE(text.find("\"AppLeft\"=dword:ffffffec"), std::string::npos) << text;
    EXPECT_NE(text.find("\"Clock2\"=dword:00000074"), std::string::npos) << text;
}

TEST_F(SettingsTableTest, ClockFaceBlocksMustBeWhole)
{
    const CRegistryKey writer = CreateSettingsKey(kClockInfoKey);
    BYTE block[kClockSettingsSize];
    // Steps of 7, cut to a byte, give 88 different values, so a lost, repeated or swapped byte
    // would show in the comparison.
    for (DWORD i = 0; i < kClockSettingsSize; ++i)
        block[i] = static_cast<BYTE>(i * 7);
    EXPECT_TRUE(WriteClockSettingsBlock(writer, 0, block));

    // One byte too few here and one too many below: a block is accepted only at exactly
    // kClockSettingsSize, and is neither padded nor cut.
    BYTE shortBlock[87] = {};
    writer.SetValue("Clock1Settings", CRegistryValue(shortBlock, sizeof shortBlock, REG_BINARY, FALSE));
    BYTE longBlock[89] = {};
    writer.SetValue("Clock2Settings", CRegistryValue(longBlock, sizeof longBlock, REG_BINARY, FALSE));
    // 87 letters and the terminator make 88 bytes, the right size, so only the type can be the
    // reason for refusing it.
    writer.SetValue("Clock3Settings", CRegistryValue(std::string(87, 'x'), REG_SZ));

    const CRegistryKey clockInfo = OpenSettingsKey(kClockInfoKey);
    const auto read = ReadClockSettingsBlock(clockInfo, 0);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, std::vector<BYTE>(block, block + kClockSettingsSize));
    // Numbers 1 to 3 are the malformed blocks; 4 was not written at all. The caller gets the same
    // answer for both.
    for (int i = 1; i <= 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(ReadClockSettingsBlock(clockInfo, i).has_value());
    }
}

TEST_F(SettingsTableTest, DesktopKeysAreReadLikeAnyOther)
{
    // Nothing has been stored yet, so this is the answer without the key and the value.
    EXPECT_FALSE(::ReadDragFullWindows());

    const CRegistryKey desktop = CRegistryKey(HKEY_CURRENT_USER, kWriteAccess, FALSE).CreateSubKey("Control Panel\\Desktop");
    struct Case {
        CRegistryValue value;
        bool on;
    };
    // The results fit a look at the first character and not at the number: "10" is on and " 1" is
    // off. Both text types count, while the number 1 stored as a DWORD does not.
    const Case cases[] = {
        {CRegistryValue(std::string("1"), REG_SZ), true},
        {CRegistryValue(std::string("10"), REG_SZ), true},
        {CRegistryValue(std::string("0"), REG_SZ), false},
        {CRegistryValue(std::string(""), REG_SZ), false},
        {CRegistryValue(std::string(" 1"), REG_SZ), false},
        {CRegistryValue(std::string("1"), REG_EXPAND_SZ), true},
        {CRegistryValue(DWORD(1), REG_DWORD), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.GetString());
        // Each round overwrites the value of the one before, its type included, so the order of
        // the cases does not matter.
        ASSERT_TRUE(desktop.SetValue("DragFullWindows", c.value));
        EXPECT_EQ(::ReadDragFullWindows(), c.on);
    }
}
