/*
 * Exercises the registry-style settings calls in plat against a real settings.reg in a private
 * configuration folder. A test changes values through key handles, then checks the file's text, or
 * makes the store read the file again with ReloadSettings or ResetSettings and queries the values.
 * Trouble is brought about by hand-written damaged files, a replaced rename, resource limits and
 * child processes that exit in the middle of a save. What the store tells the user is collected
 * through a report hook. That hook and the rename override belong to the whole process, so each
 * replacement has to be undone.
 */
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/files.h"
#include "platform/base/paths.h"
#include "platform/base/settings.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/ScopedXdgDirs.h"

namespace {

using namespace std::string_literals;

// Relative to HKEY_CURRENT_USER. Each of its four parts is a key of its own, with its own line in
// the file.
const char kGeneral[] = "Software\\Orvandel\\Chronovista\\General";

using Bytes = std::vector<uint8_t>;

// Adds no terminator, which is why the list of strings below spells out its zeros and its length.
Bytes BytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }
// String data counts its closing NUL: "5" is stored as two bytes, and "" as one.
Bytes StringValue(const std::string& s)
{
    Bytes b = BytesOf(s);
    b.push_back(0);
    return b;
}
// Lowest byte first, so 0x1F becomes 1F 00 00 00. ReadClocks copies such bytes straight into a
// DWORD, which holds on a little-endian machine.
Bytes DwordValue(DWORD v)
{
    return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}

// dirs is a member, so the private folders are in place before SetUp and before a test body makes
// its first settings call. Tests that provoke a report compare the number of entries in reports as
// well as their text.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The lambda holds a pointer to this fixture. TearDown has to put the former hook back, or
        // a later report would write into a destroyed object.
        m_previousHook = plat::SetSettingsReportHook([this](const std::string& text) { reports.push_back(text); });
    }
    void TearDown() override { plat::SetSettingsReportHook(m_previousHook); }

    // Spelled out here instead of asking plat for it, so that a test can compare it with
    // SettingsFilePath.
    std::string File() const { return dirs.ConfigHome() + "/Orvandel/Chronovista/settings.reg"; }

    // Replaces the whole file behind the store's back. The folder is made first because a stream
    // does not create one, and the unnamed stream closes at the end of its statement, so the text
    // is complete before the next settings call.
    void WriteFile(const std::string& text) const
    {
        plat::MakeDirs(plat::ConfigDir(false));
        std::ofstream(File(), std::ios::binary) << text;
    }

    // A missing file reads as an empty string, so tests that care whether the file exists ask stat
    // or lstat.
    static std::string ReadFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // The caller closes the returned key. ASSERT cannot be used in a function that returns a
    // value, so after a failure the test goes on with whatever key holds, at first null.
    static HKEY Create(const char* path, REGSAM access = KEY_READ | KEY_WRITE)
    {
        HKEY key = nullptr;
        EXPECT_EQ(plat::RegCreateKeyEx(HKEY_CURRENT_USER, path, 0, nullptr, REG_OPTION_NON_VOLATILE, access,
                                       nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        return key;
    }

    // Read access unless asked otherwise: a Set through such a key is refused with
    // ERROR_ACCESS_DENIED.
    static HKEY Open(const char* path, REGSAM access = KEY_READ)
    {
        HKEY key = nullptr;
        EXPECT_EQ(plat::RegOpenKeyEx(HKEY_CURRENT_USER, path, 0, access, &key), ERROR_SUCCESS);
        return key;
    }

    // For an empty vector data() may be null with a size of 0; the "Empty" case sends exactly that
    // through.
    static LONG Set(HKEY key, const char* name, DWORD type, const Bytes& data)
    {
        return plat::RegSetValueEx(key, name, 0, type, data.data(), DWORD(data.size()));
    }

    // Reads a value the way the registry handles do: size first, then data.
    static LONG Query(HKEY key, const char* name, DWORD& type, Bytes& data)
    {
        DWORD size = 0;
        // A type that none of the cases use, so a query that succeeds without filling in the type
        // shows up in the comparison.
        type = 0xDEAD;
        LONG rc = plat::RegQueryValueEx(key, name, nullptr, nullptr, nullptr, &size);
        if (rc != ERROR_SUCCESS)
            return rc;
        // One byte more than needed gives an empty value a buffer that is not null. The size
        // passed on is still the exact one from the first call.
        data.assign(size + 1, 0xEE);
        rc = plat::RegQueryValueEx(key, name, nullptr, &type, data.data(), &size);
        // Cuts off the spare byte, and keeps just what the second call says it delivered.
        data.resize(size);
        return rc;
    }

    testsupport::ScopedXdgDirs dirs;
    // The texts told to the user, oldest first. Tests that run several files in a loop clear it
    // for each round.
    std::vector<std::string> reports;

private:
    plat::SettingsReportHook m_previousHook;
};

TEST_F(SettingsTest, ValuesOfEveryTypeRoundTripThroughMemoryAndDisk)
{
    Bytes face(88);
    // Steps of 7, wrapping at 256, give 88 different bytes, many above 0x7F. The zero put in at
    // index 1 is the only one, and would cut the data short if it were handled as a string.
    for (size_t i = 0; i < face.size(); ++i)
        face[i] = uint8_t(0x81 + i * 7);
    face[1] = 0;
    // Text has what a quoted line must escape or carry through: a quote, a backslash, a line
    // break, a tab, a control byte and UTF-8. The value with an empty name is the key's default
    // value. Multi has zeros inside, so its length can come only from the size.
    struct Case {
        const char* name;
        DWORD type;
        Bytes data;
    } const cases[] = {
        {"HomeClock", REG_DWORD, DwordValue(0)},
        {"NtpServer", REG_DWORD, DwordValue(0xFFFFFFFF)},
        {"Clock0Settings", REG_BINARY, face},
        {"Empty", REG_BINARY, {}},
        {"DragFullWindows", REG_SZ, StringValue("1")},
        {"Text", REG_SZ, StringValue("a \" b \\ c\nd\te\x01 S\xC3\xA3o Paulo 20\xC2\xB0")},
        {"Blank", REG_SZ, StringValue("")},
        {"Path", REG_EXPAND_SZ, StringValue("%HOME%\\maps")},
        {"", REG_SZ, StringValue("default value")},
        {"Multi", 7, BytesOf(std::string("a\0b\0\0", 5))},
    };
    HKEY key = Create(kGeneral);
    for (const Case& c : cases)
        ASSERT_EQ(Set(key, c.name, c.type, c.data), ERROR_SUCCESS) << c.name;
    EXPECT_FALSE(plat::LastSettingsWriteFailed());

    // The first pass reads what the store holds, the second what it rebuilt from the file. A value
    // that is kept well but written wrongly fails only in the second.
    for (const bool fromDisk : {false, true}) {
        if (fromDisk)
            plat::ReloadSettings();
        // A second handle to a key that is still open for writing; key itself stays open across
        // the reload.
        HKEY reader = Open(kGeneral);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (fromDisk ? " from disk" : " in memory"));
            DWORD type;
            Bytes data;
            ASSERT_EQ(Query(reader, c.name, type, data), ERROR_SUCCESS);
            EXPECT_EQ(type, c.type);
            EXPECT_EQ(data, c.data);
        }
        plat::RegCloseKey(reader);
    }
    plat::RegCloseKey(key);
    EXPECT_TRUE(reports.empty());
}

TEST_F(SettingsTest, FileHasTheDocumentedTextAndPrivateModes)
{
    HKEY key = Create(kGeneral);
    // Set in another order than they are expected in the file, where they stand sorted by name:
    // Clock0Settings, HomeClock, P, T.
    Set(key, "HomeClock", REG_DWORD, DwordValue(0));
    Set(key, "Clock0Settings", REG_BINARY, {0x81, 0x00, 0x0A});
    Set(key, "T", REG_SZ, StringValue("a \" b \\"));
    Set(key, "P", REG_EXPAND_SZ, StringValue("x"));
    plat::RegCloseKey(key);

    EXPECT_EQ(plat::SettingsFilePath(), File());
    // The whole text is compared, so any change to the writer's layout shows here. Keys without
    // values still get their own line, hex digits are lower case, a DWORD has all eight digits,
    // and quotes and backslashes are escaped.
    EXPECT_EQ(ReadFile(File()),
              "Chronovista settings 2\n"
              "\n[Software]\n"
              "\n[Software\\Orvandel]\n"
              "\n[Software\\Orvandel\\Chronovista]\n"
              "\n[Software\\Orvandel\\Chronovista\\General]\n"
              "\"Clock0Settings\"=hex:81,00,0a\n"
              "\"HomeClock\"=dword:00000000\n"
              "\"P\"=expand:\"x\"\n"
              "\"T\"=\"a \\\" b \\\\\"\n"
              "\nend\n");
    struct stat st;
    ASSERT_EQ(::stat(File().c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions: the owner may read and write,
    // nobody else may do anything. The folder below also needs the owner's search bit, hence 0700.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(plat::ConfigDir(false).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(SettingsTest, NamesAreCaseInsensitiveAndKeepTheirFirstCase)
{
    HKEY key = Create(kGeneral);
    Set(key, "HomeClock", REG_DWORD, DwordValue(1));
    // Opens the key made above, since only the case differs. The value set through this handle is
    // then seen through the first one.
    HKEY again = Create("SOFTWARE\\orvandel\\CHRONOVISTA\\general");
    Set(again, "HOMECLOCK", REG_DWORD, DwordValue(5));

    DWORD type;
    Bytes data;
    ASSERT_EQ(Query(key, "homeclock", type, data), ERROR_SUCCESS);
    EXPECT_EQ(data, DwordValue(5));
    const std::string text = ReadFile(File());
    // The value line has to follow its key line directly, with the case of the first Set and the
    // number of the second, so the 1 was replaced and not kept beside the 5.
    EXPECT_NE(text.find("[Software\\Orvandel\\Chronovista\\General]\n\"HomeClock\"=dword:00000005\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("SOFTWARE"), std::string::npos);
    plat::RegCloseKey(key);
    plat::RegCloseKey(again);
}

TEST_F(SettingsTest, QueryReportsTypeAndSizeAndRefusesAShortBuffer)
{
    HKEY key = Create(kGeneral);
    Set(key, "Count", REG_SZ, StringValue("5"));

    DWORD type = 0;
    DWORD size = 0;
    // A null buffer with a size pointer asks for the length only. Query relies on this for its
    // first call.
    EXPECT_EQ(plat::RegQueryValueEx(key, "Count", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);  // a DWORD reader sees the type and treats it as missing
    EXPECT_EQ(size, 2u);      // with its NUL

    BYTE buffer[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    // One byte less than the value needs. The call must report the full size, 2, so that the
    // caller can try again, and must not write a part of the value into the buffer.
    size = 1;
    EXPECT_EQ(plat::RegQueryValueEx(key, "Count", nullptr, &type, buffer, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 2u);
    EXPECT_EQ(buffer[0], 0xEE);

    type = 0;
    // With neither buffer nor size the call still tells that the value exists and what type it
    // has.
    EXPECT_EQ(plat::RegQueryValueEx(key, "Count", nullptr, &type, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    // A buffer of unstated length is refused, as there is no telling how much fits in it.
    EXPECT_EQ(plat::RegQueryValueEx(key, "Count", nullptr, &type, buffer, nullptr), ERROR_INVALID_PARAMETER);
    plat::RegCloseKey(key);
}

TEST_F(SettingsTest, CreatingAKeyCreatesTheKeysAboveIt)
{
    HKEY key = nullptr;
    DWORD disposition = 0;
    ASSERT_EQ(plat::RegCreateKeyEx(HKEY_CURRENT_USER, kGeneral, 0, nullptr, 0, 0x2001F, nullptr, &key,
                                   &disposition),
              ERROR_SUCCESS);
    // The disposition speaks of the last key of the path; the same call a second time finds it
    // there.
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    plat::RegCloseKey(key);
    ASSERT_EQ(plat::RegCreateKeyEx(HKEY_CURRENT_USER, kGeneral, 0, nullptr, 0, 0x2001F, nullptr, &key,
                                   &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    plat::RegCloseKey(key);

    // The way the readers go: root, the program's key, then the subkey.
    HKEY program = Open("Software\\Orvandel\\Chronovista");
    HKEY sub = nullptr;
    // The path is taken from the program's key, not from the root, so only the last part is named.
    EXPECT_EQ(plat::RegOpenKeyEx(program, "General", 0, KEY_READ, &sub), ERROR_SUCCESS);
    EXPECT_EQ(plat::RegCloseKey(sub), ERROR_SUCCESS);
    EXPECT_EQ(plat::RegCloseKey(program), ERROR_SUCCESS);
}

TEST_F(SettingsTest, ErrorCodes)
{
    // Three handles for the table below: one that may only read, one that may only write, and one
    // already closed, whose value is kept to be used once more.
    HKEY reader = Create("Software\\Orvandel\\Chronovista\\ClockInfo", KEY_READ);
    HKEY writer = Create(kGeneral, KEY_WRITE);
    HKEY closed = Create("Software\\Closed");
    plat::RegCloseKey(closed);
    const DWORD one = 1;
    const auto* d = reinterpret_cast<const BYTE*>(&one);
    // Not null at the start, so the check after the loop can tell that the failed calls cleared
    // it.
    HKEY result = reinterpret_cast<HKEY>(uintptr_t(1));
    DWORD size = 4;
    BYTE buffer[4];

    // The calls run while this table is being filled, from top to bottom, and the loop only
    // compares their results. The order therefore matters: deleting "X" near the end finds nothing
    // because each earlier attempt to set it was refused. A case that really stored "X" would
    // change the results after it.
    struct Case {
        const char* what;
        LONG rc;
        LONG expected;
    } const cases[] = {
        {"open a missing key", plat::RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\None", 0, KEY_READ, &result),
         ERROR_FILE_NOT_FOUND},
        {"query a missing value", plat::RegQueryValueEx(reader, "Nothing", nullptr, nullptr, buffer, &size),
         ERROR_FILE_NOT_FOUND},
        {"DragFullWindows is absent",
         plat::RegOpenKeyEx(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, KEY_READ, &result),
         ERROR_FILE_NOT_FOUND},
        {"set through KEY_READ", plat::RegSetValueEx(reader, "X", 0, REG_DWORD, d, 4), ERROR_ACCESS_DENIED},
        {"delete through KEY_READ", plat::RegDeleteValue(reader, "X"), ERROR_ACCESS_DENIED},
        {"query through KEY_WRITE", plat::RegQueryValueEx(writer, "X", nullptr, nullptr, nullptr, &size),
         ERROR_ACCESS_DENIED},
        {"create below KEY_READ",
         plat::RegCreateKeyEx(reader, "New", 0, nullptr, 0, KEY_READ, nullptr, &result, nullptr),
         ERROR_ACCESS_DENIED},
        {"a DWORD of 3 bytes", plat::RegSetValueEx(writer, "X", 0, REG_DWORD, d, 3), ERROR_INVALID_PARAMETER},
        {"open below null", plat::RegOpenKeyEx(nullptr, "General", 0, KEY_READ, &result), ERROR_BADKEY},
        {"create below null",
         plat::RegCreateKeyEx(nullptr, "General", 0, nullptr, 0, KEY_WRITE, nullptr, &result, nullptr),
         ERROR_BADKEY},
        {"query null", plat::RegQueryValueEx(nullptr, "X", nullptr, nullptr, nullptr, &size), ERROR_BADKEY},
        {"set null", plat::RegSetValueEx(nullptr, "X", 0, REG_DWORD, d, 4), ERROR_BADKEY},
        {"close null", plat::RegCloseKey(nullptr), ERROR_BADKEY},
        {"set through a closed key", plat::RegSetValueEx(closed, "X", 0, REG_DWORD, d, 4), ERROR_BADKEY},
        {"close twice", plat::RegCloseKey(closed), ERROR_BADKEY},
        {"close HKEY_CURRENT_USER", plat::RegCloseKey(HKEY_CURRENT_USER), ERROR_SUCCESS},
        {"classes root is empty", plat::RegOpenKeyEx(HKEY_CLASSES_ROOT, ".htm", 0, KEY_READ, &result),
         ERROR_FILE_NOT_FOUND},
        {"classes root default value",
         plat::RegQueryValueEx(HKEY_CLASSES_ROOT, nullptr, nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND},
        {"classes root takes no values", plat::RegSetValueEx(HKEY_CLASSES_ROOT, "X", 0, REG_DWORD, d, 4),
         ERROR_ACCESS_DENIED},
        {"classes root takes no keys",
         plat::RegCreateKeyEx(HKEY_CLASSES_ROOT, ".htm", 0, nullptr, 0, KEY_WRITE, nullptr, &result, nullptr),
         ERROR_ACCESS_DENIED},
        {"delete a missing value", plat::RegDeleteValue(writer, "X"), ERROR_FILE_NOT_FOUND},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.rc, c.expected) << c.what;
    EXPECT_EQ(result, nullptr);  // every failed open leaves a null key

    // HKEY_CURRENT_USER keeps working after "closing" it.
    EXPECT_EQ(plat::RegOpenKeyEx(HKEY_CURRENT_USER, kGeneral, 0, KEY_READ, &result), ERROR_SUCCESS);
    plat::RegCloseKey(result);
    plat::RegCloseKey(reader);
    plat::RegCloseKey(writer);
}

TEST_F(SettingsTest, DeletedValueIsGoneAfterAReload)
{
    HKEY key = Create(kGeneral);
    Set(key, "AdUpdate", REG_DWORD, DwordValue(7));
    // Deleting ignores case just as setting and reading do.
    EXPECT_EQ(plat::RegDeleteValue(key, "ADUPDATE"), ERROR_SUCCESS);
    // Reads the file again, so the value must be gone from there and not only from memory. The
    // open key has to stay usable after a reload.
    plat::ReloadSettings();
    DWORD size = 0;
    EXPECT_EQ(plat::RegQueryValueEx(key, "AdUpdate", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
    plat::RegCloseKey(key);
}

// A save that cannot be written tells the user once for the whole run of
// failures (a full disk fails every change), keeps the file as it was, and
// the next save that can be written holds every change made meanwhile.
TEST_F(SettingsTest, FailedRenameLeavesTheOldFileIntactAndIsReportedOnce)
{
    HKEY key = Create(kGeneral);
    Set(key, "HomeClock", REG_DWORD, DwordValue(1));
    const std::string before = ReadFile(File());

    // Takes the place of rename and fails as the system call would: -1, with the reason in errno.
    // That reason becomes "No space left on device" in the report.
    auto failRename = [](const std::string&, const std::string&) {
        errno = ENOSPC;
        return -1;
    };
    auto previous = plat::SetAtomicRenameOverride(failRename);
    // The call succeeds although the save fails: the change is in memory, and the failure is told
    // through LastSettingsWriteFailed and the report hook.
    EXPECT_EQ(Set(key, "HomeClock", REG_DWORD, DwordValue(2)), ERROR_SUCCESS);
    EXPECT_EQ(Set(key, "Name", REG_SZ, StringValue("Lisbon")), ERROR_SUCCESS);
    {
        // Its save is tried when the block ends. That makes three failures in one run, and still
        // one report.
        plat::SettingsChangeSet changes;
        Set(key, "Other", REG_DWORD, DwordValue(5));
    }
    plat::SetAtomicRenameOverride(previous);

    EXPECT_TRUE(plat::LastSettingsWriteFailed());
    EXPECT_EQ(ReadFile(File()), before);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], "The settings could not be saved in " + File() +
                              ": No space left on device. The settings saved before are kept, and the changes made "
                              "since are saved with the next change once the file can be written.");

    // A save writes everything the store holds, so this one also brings "Lisbon" to the disk,
    // which was set while saving failed. The reload below proves that it came from the file.
    Set(key, "HomeClock", REG_DWORD, DwordValue(3));
    EXPECT_FALSE(plat::LastSettingsWriteFailed());
    plat::ReloadSettings();
    DWORD type;
    Bytes data;
    ASSERT_EQ(Query(key, "HomeClock", type, data), ERROR_SUCCESS);
    EXPECT_EQ(data, DwordValue(3));
    ASSERT_EQ(Query(key, "Name", type, data), ERROR_SUCCESS);
    EXPECT_EQ(data, StringValue("Lisbon"));

    // A new run of failures after a save went through is told again, from
    // the end of a change set too.
    previous = plat::SetAtomicRenameOverride(failRename);
    {
        plat::SettingsChangeSet changes;
        Set(key, "HomeClock", REG_DWORD, DwordValue(4));
        // Still the report of the first run: inside the change set nothing has been saved yet, so
        // nothing has failed. The second report comes at the closing brace.
        EXPECT_EQ(reports.size(), 1u);
    }
    plat::SetAtomicRenameOverride(previous);
    EXPECT_EQ(reports.size(), 2u);
    plat::RegCloseKey(key);
}

// A file size limit stands in for a full disk: the save's own writes fail.
TEST_F(SettingsTest, ASaveOnAFullDiskKeepsTheFileAndTellsTheUser)
{
    HKEY key = Create(kGeneral);
    Set(key, "HomeClock", REG_DWORD, DwordValue(1));
    const std::string before = ReadFile(File());
    // The limit leaves 8 bytes more than the present file. The name alone adds over 200, so the
    // first save cannot fit, nor can the second, which still has to carry the name. The action
    // returns true, giving status 0, only if both failures led to one report.
    EXPECT_EQ(testsupport::ExitStatusUnderFileSizeLimit(
                  before.size() + 8,
                  [&] {
                      Set(key, "Name", REG_SZ, StringValue(std::string(200, 'x')));
                      Set(key, "HomeClock", REG_DWORD, DwordValue(2));
                      const bool told = reports.size() == 1 && reports[0].find("File too large") != std::string::npos;
                      return plat::LastSettingsWriteFailed() && told;
                  }),
              0);
    EXPECT_EQ(ReadFile(File()), before);
    plat::RemoveStaleTemporaries(File());
    plat::RegCloseKey(key);
}

TEST_F(SettingsTest, AMissingFileGivesDefaultsWithoutAReport)
{
    DWORD size = 0;
    EXPECT_EQ(plat::RegQueryValueEx(HKEY_CURRENT_USER, "X", nullptr, nullptr, nullptr, &size),
              ERROR_FILE_NOT_FOUND);
    HKEY key = nullptr;
    // A file that is missing is no damage, unlike an empty one, which is the first of the damaged
    // texts further down. The key stays null, so there is nothing to close.
    EXPECT_EQ(plat::RegOpenKeyEx(HKEY_CURRENT_USER, kGeneral, 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(reports.empty());
    struct stat st;
    EXPECT_NE(::stat(File().c_str(), &st), 0);  // reading writes nothing
}

TEST_F(SettingsTest, AFolderOthersMayWriteInIsNeitherReadNorWritten)
{
    // As /tmp/.config is for a user without a home when another user made
    // it first: the settings planted there are not read, and a change is
    // not saved there.
    const std::string base = dirs.Root() + "/shared";
    ASSERT_EQ(::mkdir(base.c_str(), 0700), 0);
    // Set apart from mkdir because the umask takes bits away from the mode given there: with 022,
    // 0777 would come out as 0755, a folder others cannot write in.
    ASSERT_EQ(::chmod(base.c_str(), 0777), 0);
    const std::string folder = base + "/Orvandel/Chronovista";
    ASSERT_TRUE(plat::MakeDirs(folder));
    // A well-formed version 1 file, so if it is not read, that is due to its folder and not to its
    // text.
    const std::string planted = "Chronovista settings 1\r\n\r\n[Software\\Orvandel]\r\n\"A\"=dword:5\r\n";
    std::ofstream(folder + "/settings.reg", std::ios::binary) << planted;
    testsupport::ScopedEnv config("XDG_CONFIG_HOME", base.c_str());
    // Makes the store start over, so that the next call looks in the shared folder and not in the
    // one the fixture set up.
    plat::ResetSettings();
    // Started before the first settings call, since that call already looks at the folder and may
    // print its warning.
    testing::internal::CaptureStderr();
    HKEY key = nullptr;
    EXPECT_EQ(plat::RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Orvandel", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    key = Create("Software\\Orvandel");
    EXPECT_EQ(Set(key, "A", REG_DWORD, DwordValue(7)), ERROR_SUCCESS);
    DWORD type;
    Bytes data;
    ASSERT_EQ(Query(key, "A", type, data), ERROR_SUCCESS);  // kept for the session
    EXPECT_EQ(data, DwordValue(7));
    plat::RegCloseKey(key);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ReadFile(folder + "/settings.reg"), planted);
    // A repeated warning would put the last match behind the first, so reading and saving may not
    // both print it.
    EXPECT_EQ(said.find(base + " is another user's folder, or others may write in it"), said.rfind(base + " is")) << said;
    EXPECT_NE(said.find("the settings are not kept"), std::string::npos) << said;
    // This trouble is told on standard error and does not go through the hook.
    EXPECT_TRUE(reports.empty());
    // Drops the value that lived only in this session, so it does not reach the next test.
    plat::ResetSettings();
}

TEST_F(SettingsTest, ReadsWhatAnotherEditorMightLeave)
{
    // An older version without an end line, mixed line ends, DWORDs shorter than eight digits,
    // upper case hex, and the same key and value given twice in different case. A is 0x1F at first
    // and then 2.
    WriteFile("Chronovista settings 1\r\n\r\n[Software\\Orvandel]\r\n\"A\"=dword:1F\r\n"
              "\"B\"=hex:\r\n\"C\"=\"x\\ty\\x7f\"\r\n\n\n[software\\orvandel]\n\"a\"=dword:2\n");
    HKEY key = Open("Software\\Orvandel");
    DWORD type;
    Bytes data;
    ASSERT_EQ(Query(key, "A", type, data), ERROR_SUCCESS);
    EXPECT_EQ(data, DwordValue(2));  // the later line wins
    ASSERT_EQ(Query(key, "B", type, data), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_BINARY);
    // "hex:" with nothing after it is a binary value of no bytes, which is not the same as a
    // missing value.
    EXPECT_TRUE(data.empty());
    ASSERT_EQ(Query(key, "C", type, data), ERROR_SUCCESS);
    EXPECT_EQ(data, StringValue("x\ty\x7f"));
    plat::RegCloseKey(key);
    EXPECT_TRUE(reports.empty());
}

TEST_F(SettingsTest, ADamagedFileIsKeptAsideAndReportedOnce)
{
    // Among the broken rules: a wrong first line, a value before any key, an empty part in a key
    // path, a DWORD of nine digits, a comma with no byte after it, a byte above ff, an unknown
    // escape, and text after the closing quote. The entry with a zero byte needs the s suffix, or
    // the string would stop there. The last entry shows that "end" is no valid line in version 1.
    const std::string damaged[] = {
        "",
        "Chronovista settings 2\n",
        "Registry Editor 5\n[Software]\n",
        "Chronovista settings 1\n\"A\"=dword:00000001\n",
        "Chronovista settings 1\n[Software\n",
        "Chronovista settings 1\n[Software\\\\Orvandel]\n",
        "Chronovista settings 1\n[Software]\n\"A\"=dword:xyz\n",
        "Chronovista settings 1\n[Software]\n\"A\"=dword:123456789\n",
        "Chronovista settings 1\n[Software]\n\"A\"=hex:1,2,\n",
        "Chronovista settings 1\n[Software]\n\"A\"=hex:100\n",
        "Chronovista settings 1\n[Software]\n\"A\"=hex(4):01,02\n",
        "Chronovista settings 1\n[Software]\n\"A\"=\"unterminated\n",
        "Chronovista settings 1\n[Software]\n\"A\"=\"bad \\q escape\"\n",
        "Chronovista settings 1\n[Software]\n\"A\"=\"x\" trailing\n",
        "Chronovista settings 1\n[Software]\nA=dword:00000001\n",
        "Chronovista settings 1\n[Software]\n\"A\"=\"\0\"\n"s,
        // Version 2 closes with "end": without it the file was cut short.
        "Chronovista settings 2\n[Software]\n\"A\"=dword:00000001\n",
        "Chronovista settings 2\n[Software]\n\"A\"=dword:00000001\nend",
        "Chronovista settings 2\n[Software]\n\"A\"=dword:00000001\nend\n[Software]\n",
        "Chronovista settings 2\n[Software]\nend\n\"A\"=dword:00000001\n",
        "Chronovista settings 1\n[Software]\nend\n",
    };
    for (const std::string& text : damaged) {
        SCOPED_TRACE(text);
        reports.clear();
        ::unlink((File() + ".bad").c_str());
        // The store forgets what it read in the round before; otherwise the text written next
        // would not be looked at. The old .bad is removed for a similar reason: with it there, the
        // copy would get another name than the one expected.
        plat::ResetSettings();
        WriteFile(text);

        DWORD size = 0;
        HKEY key = nullptr;
        // Several of the texts name this key properly before they go wrong. None of it may be
        // kept: a file is taken whole or not at all.
        EXPECT_EQ(plat::RegOpenKeyEx(HKEY_CURRENT_USER, "Software", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
        EXPECT_EQ(plat::RegQueryValueEx(HKEY_CURRENT_USER, "A", nullptr, nullptr, nullptr, &size),
                  ERROR_FILE_NOT_FOUND);
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0], "The settings file " + File() + " could not be read. It was kept as " + File() +
                                  ".bad, and default settings are used.");
        EXPECT_EQ(ReadFile(File() + ".bad"), text);
        struct stat st;
        // The damaged file was moved, not copied, so the next save finds the name free.
        EXPECT_NE(::stat(File().c_str(), &st), 0);
    }

    // New settings go to a new file; the kept copy stays as it was.
    HKEY key = Create(kGeneral);
    Set(key, "HomeClock", REG_DWORD, DwordValue(4));
    plat::RegCloseKey(key);
    EXPECT_EQ(reports.size(), 1u);
    // The copy left by the last round of the loop is untouched by the save.
    EXPECT_EQ(ReadFile(File() + ".bad"), damaged[std::size(damaged) - 1]);
    EXPECT_EQ(ReadFile(File()).rfind("Chronovista settings 2\n", 0), 0u);
}

// A key line makes the keys above its key too, each holding its whole path:
// one line of many parts made keys whose paths, all told, grew with the
// square of the line (a 24 KiB line took about 400 MiB, a few hundred KiB
// more than the machine has). Such a file is damaged; it is kept aside
// at once, as any other.
TEST_F(SettingsTest, KeysThatWouldOutgrowTheirFileMakeItDamaged)
{
    // path("a", 3) gives the line [a\a\a], which stands for three keys.
    auto path = [](const std::string& first, int parts) {
        std::string p = first;
        for (int i = 1; i < parts; ++i)
            p += "\\a";
        return "[" + p + "]\n";
    };
    std::string manyLines = "Chronovista settings 2\n";
    // Each line starts with another key, so no two share the keys above them. Taken alone a line
    // is modest: k0 with 100 parts is about 200 characters, and its 100 paths come to 10100. It is
    // the sum over 300 lines, about 3 million characters from some 60 thousand, that must be
    // noticed.
    for (int i = 0; i < 300; ++i)
        manyLines += path("k" + std::to_string(i), 100);
    const std::string files[] = {
        "Chronovista settings 2\n" + path("a", 12000) + "end\n",
        manyLines + "end\n",
        "Chronovista settings 1\n" + path("Software", 4000) + "\"A\"=dword:00000001\n",
    };
    for (const std::string& text : files) {
        // Only the start of the text, as a whole one would fill the failure message with tens of
        // thousands of characters.
        SCOPED_TRACE(text.substr(0, 60));
        reports.clear();
        ::unlink((File() + ".bad").c_str());
        plat::ResetSettings();
        WriteFile(text);

        HKEY key = nullptr;
        EXPECT_EQ(plat::RegOpenKeyEx(HKEY_CURRENT_USER, "Software", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0], "The settings file " + File() + " could not be read. It was kept as " + File() +
                                  ".bad, and default settings are used.");
        EXPECT_EQ(ReadFile(File() + ".bad"), text);
    }
}

// What the program writes always reads back, however deep its keys: each
// has its own line.
TEST_F(SettingsTest, DeepKeysReadBackFromTheFileTheyWereSavedIn)
{
    std::string deep = "Software";
    // Each level adds 31 or 32 characters, so the last path has 2046, and all 65 paths together
    // about 66500. That is just over the 65536 checked below; fewer or shorter levels would no
    // longer reach it.
    for (int i = 0; i < 64; ++i)
        deep += "\\Level" + std::to_string(i) + std::string(24, 'x');
    HKEY key = Create(deep.c_str());
    ASSERT_EQ(Set(key, "Deep", REG_DWORD, DwordValue(7)), ERROR_SUCCESS);
    plat::RegCloseKey(key);
    // Its keys' paths add up to more than a file may leave out.
    ASSERT_GT(ReadFile(File()).size(), 64u * 1024);

    // Without this the key would be found in memory and the file would not be tested.
    plat::ResetSettings();
    key = Open(deep.c_str());
    DWORD type;
    Bytes data;
    ASSERT_EQ(Query(key, "Deep", type, data), ERROR_SUCCESS);
    EXPECT_EQ(data, DwordValue(7));
    plat::RegCloseKey(key);
    EXPECT_TRUE(reports.empty());
}

// A change that finds the file damaged and then cannot save tells both at
// once: the failed save is not held back for a next change that may never
// come.
TEST_F(SettingsTest, ADamagedFileAndAFailedSaveInOneChangeAreBothTold)
{
    WriteFile("garbage\n");
    auto previous = plat::SetAtomicRenameOverride([](const std::string&, const std::string&) {
        errno = ENOSPC;
        return -1;
    });
    // This one call does both: it first has to load the file, finds it damaged and moves it aside,
    // and then tries to save the new value. The reports must come in that order.
    EXPECT_EQ(Set(HKEY_CURRENT_USER, "HomeClock", REG_DWORD, DwordValue(1)), ERROR_SUCCESS);
    plat::SetAtomicRenameOverride(previous);
    ASSERT_EQ(reports.size(), 2u);
    // The full stop after "read" matters: the text for a file that could not be moved goes on with
    // a comma. So moving the file aside succeeds even while the rename used for saving fails.
    EXPECT_EQ(reports[0].rfind("The settings file " + File() + " could not be read.", 0), 0u) << reports[0];
    EXPECT_EQ(reports[1].rfind("The settings could not be saved in " + File() + ": No space left on device.", 0), 0u)
        << reports[1];
    EXPECT_TRUE(plat::LastSettingsWriteFailed());
}

TEST_F(SettingsTest, TheReportHookMayUseTheStore)
{
    WriteFile("garbage\n");
    // A value the query does not return, so the check at the end also shows that the hook ran.
    DWORD seen = 0xFFFF;
    // The query inside the hook enters the store while the outer query is still under way. The
    // store must be ready for that when it reports: a lock still held could block here, and a load
    // not yet marked as done could start again.
    plat::SetSettingsReportHook([&](const std::string&) {
        DWORD size = 0;
        seen = DWORD(plat::RegQueryValueEx(HKEY_CURRENT_USER, "X", nullptr, nullptr, nullptr, &size));
    });
    DWORD size = 0;
    plat::RegQueryValueEx(HKEY_CURRENT_USER, "X", nullptr, nullptr, nullptr, &size);
    EXPECT_EQ(seen, DWORD(ERROR_FILE_NOT_FOUND));
}

// A second damage keeps its copy beside the first one's, which may hold
// what the user had before either.
TEST_F(SettingsTest, ADamagedFileIsKeptBesideTheCopiesKeptBefore)
{
    WriteFile("garbage\n");
    std::ofstream(File() + ".bad") << "the first damaged copy";
    DWORD size = 0;
    EXPECT_EQ(plat::RegQueryValueEx(HKEY_CURRENT_USER, "X", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(reports.size(), 1u);
    // Numbering begins at 2, the plain .bad counting as the first copy.
    EXPECT_EQ(reports[0], "The settings file " + File() + " could not be read. It was kept as " + File() +
                              ".bad.2, and default settings are used.");
    EXPECT_EQ(ReadFile(File() + ".bad"), "the first damaged copy");
    EXPECT_EQ(ReadFile(File() + ".bad.2"), "garbage\n");
}

// The user is told, since nothing of the session is saved meanwhile; once
// the file has been moved away, the next change saves every change made.
TEST_F(SettingsTest, ADamagedFileThatCannotBeMovedIsNeverOverwritten)
{
    WriteFile("garbage\n");
    // Every name for a kept copy is taken.
    std::ofstream(File() + ".bad") << "x";
    // .bad and .bad.2 to .bad.9 are the nine names the report speaks of. With one of them free the
    // file would be moved there.
    for (int n = 2; n <= 9; ++n)
        std::ofstream(File() + ".bad." + std::to_string(n)) << "x";

    HKEY key = Create(kGeneral);
    EXPECT_EQ(Set(key, "HomeClock", REG_DWORD, DwordValue(1)), ERROR_SUCCESS);
    // Holding back a save counts as a failed one, though no write was tried on the damaged file.
    EXPECT_TRUE(plat::LastSettingsWriteFailed());
    EXPECT_EQ(ReadFile(File()), "garbage\n");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], "The settings file " + File() +
                              " could not be read, nor kept aside: the nine names for damaged copies beside it are "
                              "taken. It is left as it is: default settings are used, and changes are not saved "
                              "until it is moved away.");
    // Again only kept in memory. It brings no second report, as the count at the end of the test
    // shows.
    EXPECT_EQ(Set(key, "Name", REG_SZ, StringValue("Lisbon")), ERROR_SUCCESS);
    EXPECT_EQ(ReadFile(File()), "garbage\n");

    ASSERT_EQ(std::rename(File().c_str(), (File() + ".mine").c_str()), 0);
    // With the name free again this change is saved, and "Lisbon" from the blocked time goes with
    // it.
    EXPECT_EQ(Set(key, "HomeClock", REG_DWORD, DwordValue(2)), ERROR_SUCCESS);
    plat::RegCloseKey(key);
    EXPECT_FALSE(plat::LastSettingsWriteFailed());
    EXPECT_EQ(ReadFile(File() + ".mine"), "garbage\n");
    plat::ReloadSettings();
    key = Open(kGeneral);
    DWORD type;
    Bytes data;
    ASSERT_EQ(Query(key, "HomeClock", type, data), ERROR_SUCCESS);
    EXPECT_EQ(data, DwordValue(2));
    ASSERT_EQ(Query(key, "Name", type, data), ERROR_SUCCESS);
    EXPECT_EQ(data, StringValue("Lisbon"));
    plat::RegCloseKey(key);
    EXPECT_EQ(reports.size(), 1u);
}

// A saved file cut short anywhere (a disk filling, a copy broken off) is
// damaged: above all at a line's end, where each line still reads whole.
TEST_F(SettingsTest, ASavedFileCutShortAnywhereIsDamaged)
{
    {
        // The file is written when this block ends, so the text can be read only after it.
        const plat::SettingsChangeSet changes;
        HKEY general = Create(kGeneral);
        Set(general, "HomeClock", REG_DWORD, DwordValue(3));
        Set(general, "Name", REG_SZ, StringValue("Lisbon"));
        plat::RegCloseKey(general);
        HKEY clocks = Create("Software\\Orvandel\\Chronovista\\ClockInfo");
        for (int i = 0; i < 4; ++i)
            Set(clocks, ("Clock" + std::to_string(i)).c_str(), REG_DWORD, DwordValue(DWORD(100 + i)));
        plat::RegCloseKey(clocks);
    }
    const std::string whole = ReadFile(File());
    ASSERT_EQ(whole.substr(whole.size() - 5), "\nend\n");
    std::vector<size_t> cuts;
    for (size_t i = 0; i < whole.size(); ++i)
        if (whole[i] == '\n')
            cuts.push_back(i + 1);  // after each line
    // Two cuts that do not fall after a line break: one halfway through, and one that takes only
    // the last line break, leaving "end" unfinished.
    cuts.push_back(whole.size() / 2);
    cuts.push_back(whole.size() - 1);
    for (const size_t cut : cuts) {
        // The cut after the last line break is the whole file, which is valid and is tested
        // further down.
        if (cut >= whole.size())
            continue;
        SCOPED_TRACE(cut);
        reports.clear();
        ::unlink((File() + ".bad").c_str());
        plat::ResetSettings();
        WriteFile(whole.substr(0, cut));
        HKEY key = nullptr;
        // Even with all its lines whole, a shortened file must not give back the keys it still
        // holds.
        EXPECT_EQ(plat::RegOpenKeyEx(HKEY_CURRENT_USER, kGeneral, 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
        EXPECT_EQ(reports.size(), 1u);
        EXPECT_EQ(ReadFile(File() + ".bad"), whole.substr(0, cut));
    }
    // The whole file reads, with blank lines after its end as another
    // editor may leave them.
    for (const std::string& text : {whole, whole + "\n\r\n"}) {
        reports.clear();
        plat::ResetSettings();
        WriteFile(text);
        HKEY key = Open(kGeneral);
        DWORD type;
        Bytes data;
        EXPECT_EQ(Query(key, "HomeClock", type, data), ERROR_SUCCESS);
        EXPECT_EQ(data, DwordValue(3));
        plat::RegCloseKey(key);
        EXPECT_TRUE(reports.empty());
    }
}

// A pipe, a socket or a device under the file's name would block the start
// for ever or never end: it is kept aside like a damaged file, at once.
TEST_F(SettingsTest, ASettingsFileThatIsNoRegularFileIsKeptAsideWithoutBlocking)
{
    plat::MakeDirs(plat::ConfigDir(false));
    // Opening a pipe for reading waits until someone opens it for writing, which nobody does here.
    // A store that simply opened the file would hang this test, not fail it.
    ASSERT_EQ(::mkfifo(File().c_str(), 0600), 0);
    DWORD size = 0;
    EXPECT_EQ(plat::RegQueryValueEx(HKEY_CURRENT_USER, "X", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find(File() + ".bad"), std::string::npos);
    struct stat st;
    // lstat looks at the name without opening it. Finding a pipe there shows that the thing itself
    // was moved and not read into a copy.
    ASSERT_EQ(::lstat((File() + ".bad").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    // The next save makes a plain file again.
    HKEY key = Create(kGeneral);
    Set(key, "HomeClock", REG_DWORD, DwordValue(1));
    plat::RegCloseKey(key);
    ASSERT_EQ(::lstat(File().c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
}

// Every change made while a change set lives reaches the disk in one
// replacement of the file, when the outermost set ends.
TEST_F(SettingsTest, AChangeSetIsWrittenOnceWhenItEnds)
{
    int renames = 0;
    // Counts and then really renames, so saving works as usual and each replacement of the file
    // adds one.
    const auto previous = plat::SetAtomicRenameOverride([&](const std::string& from, const std::string& to) {
        ++renames;
        return ::rename(from.c_str(), to.c_str());
    });
    {
        const plat::SettingsChangeSet outer;
        HKEY key = Create(kGeneral);
        for (DWORD i = 0; i < 20; ++i)
            Set(key, ("V" + std::to_string(i)).c_str(), REG_DWORD, DwordValue(i));
        {
            // Its end must not save, because the outer set is still alive; the check for 0 below
            // comes after it and after the key is closed.
            const plat::SettingsChangeSet inner;
            Set(key, "Inner", REG_DWORD, DwordValue(1));
            EXPECT_EQ(plat::RegDeleteValue(key, "V0"), ERROR_SUCCESS);
        }
        plat::RegCloseKey(key);
        EXPECT_EQ(renames, 0);
        struct stat st;
        EXPECT_NE(::stat(File().c_str(), &st), 0);
    }
    // One replacement stands for 20 values, one more from the inner set and one deletion.
    EXPECT_EQ(renames, 1);
    plat::ReloadSettings();
    HKEY key = Open(kGeneral);
    DWORD type;
    Bytes data;
    EXPECT_EQ(Query(key, "V19", type, data), ERROR_SUCCESS);
    EXPECT_EQ(Query(key, "Inner", type, data), ERROR_SUCCESS);
    // Set and deleted within the same set, so it never reached the disk.
    EXPECT_EQ(Query(key, "V0", type, data), ERROR_FILE_NOT_FOUND);
    plat::RegCloseKey(key);
    // A set with no change writes nothing.
    { const plat::SettingsChangeSet nothing; }
    EXPECT_EQ(renames, 1);
    // The override refers to the local counter, so it has to go before the test returns.
    plat::SetAtomicRenameOverride(previous);
}

namespace {

// The settings of one save: a clock count and that many clocks.
void SaveClocks(DWORD count, DWORD base)
{
    // The count is set before the clocks. Saved one by one, the file would for a while hold a
    // count of 12 with no clocks; the set turns it all into one replacement.
    const plat::SettingsChangeSet changes;
    HKEY key = nullptr;
    plat::RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Orvandel\\Chronovista\\ClockInfo", 0, nullptr, 0,
                         KEY_READ | KEY_WRITE, nullptr, &key, nullptr);
    const Bytes n = DwordValue(count);
    plat::RegSetValueEx(key, "ClockCount", 0, REG_DWORD, n.data(), 4);
    // With a smaller count the older clocks stay in the key: 5 after 12 leaves Clock5 to Clock11
    // behind. ReadClocks does not see them, as it stops at the count.
    for (DWORD i = 0; i < count; ++i) {
        const Bytes city = DwordValue(base + i);
        plat::RegSetValueEx(key, ("Clock" + std::to_string(i)).c_str(), 0, REG_DWORD, city.data(), 4);
    }
    plat::RegCloseKey(key);
}

// The count and the clocks as read back; -1 for a missing value.
std::vector<long> ReadClocks()
{
    // Forces a read from the file, which matters most after the child below has changed it without
    // this process knowing.
    plat::ResetSettings();
    std::vector<long> out;
    HKEY key = nullptr;
    if (plat::RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Orvandel\\Chronovista\\ClockInfo", 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return out;
    // A missing count gives -1 as well; the loop then does not run and the result is just that one
    // entry, unlike the empty list for a missing key.
    auto read = [key](const std::string& name) -> long {
        DWORD value = 0, size = 4;
        return plat::RegQueryValueEx(key, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(&value),
                                     &size) == ERROR_SUCCESS
                   ? long(value)
                   : -1;
    };
    const long count = read("ClockCount");
    out.push_back(count);
    for (long i = 0; i < count; ++i)
        out.push_back(read("Clock" + std::to_string(i)));
    plat::RegCloseKey(key);
    return out;
}

}  // namespace

// A kill at any point of a save leaves the settings as they were before it
// or as it made them, never a count with only some of its clocks.
TEST_F(SettingsTest, AKillAtAnyPointOfASaveLeavesTheOldOrTheNewSettings)
{
    SaveClocks(12, 100);
    const std::vector<long> before = ReadClocks();
    ASSERT_EQ(before.size(), 13u);
    // The count followed by its clocks, as SaveClocks(5, 200) leaves them. The 13 entries of
    // before are 12 and the clocks 100 to 111.
    const std::vector<long> after = {5, 200, 201, 202, 203, 204};
    using Step = plat::AtomicWriteStep;
    // The rename is what makes a save count: up to the closed step the old file still stands under
    // its name, and after the rename the new one does.
    const struct {
        Step step;
        bool saved;
    } points[] = {
        {Step::created, false}, {Step::halfWritten, false}, {Step::written, false},
        {Step::synced, false},  {Step::closed, false},      {Step::renamed, true},
    };
    for (const auto& point : points) {
        SCOPED_TRACE(int(point.step));
        // Puts the old settings back, since the round that ends after the rename leaves the new
        // ones.
        SaveClocks(12, 100);
        plat::ResetSettings();
        ReadClocks();  // the child starts from the stored settings
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Counts the files begun. A save that needed a second one would leave with 8, which
            // shows that the change set was split.
            int writes = 0;
            plat::SetAtomicWriteStepHook([&](Step step) {
                if (step == Step::created)
                    ++writes;
                // _exit runs no destructors and flushes no streams, so the save stops as abruptly
                // as in a kill, while the exit code can still say where.
                if (step == point.step)
                    ::_exit(writes == 1 ? 9 : 8);  // killed during the first write
            });
            SaveClocks(5, 200);
            ::_exit(7);  // the point was never reached
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        // Anything but 9 means the save was not stopped where it should be, and the comparison
        // below would prove nothing.
        ASSERT_EQ(WEXITSTATUS(status), 9);
        EXPECT_EQ(ReadClocks(), point.saved ? after : before);
        // What is left of the broken save must not make the settings file look damaged.
        EXPECT_TRUE(reports.empty());
        // What the kill left beside the file goes at the next start.
        plat::RemoveStaleTemporaries(File());
    }
}

// Every descriptor taken (idle connections, a leak elsewhere) still leaves
// the save the two it needs.
TEST_F(SettingsTest, ASaveSucceedsWhenEveryDescriptorIsTaken)
{
    HKEY key = Create(kGeneral);
    Set(key, "HomeClock", REG_DWORD, DwordValue(1));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Set in the child only, so the parent keeps its descriptors. The low number also makes
        // the loop below short.
        rlimit limit{64, 64};
        ::setrlimit(RLIMIT_NOFILE, &limit);
        // Ends when open fails because no descriptor is left. They are not closed: the save has to
        // cope with that state, and they go with the child.
        while (::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC) >= 0) {
        }
        Set(key, "HomeClock", REG_DWORD, DwordValue(2));
        ::_exit(plat::LastSettingsWriteFailed() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The parent's memory still holds 1, so only a fresh read shows that the child's 2 reached the
    // file.
    plat::ReloadSettings();
    DWORD type;
    Bytes data;
    ASSERT_EQ(Query(key, "HomeClock", type, data), ERROR_SUCCESS);
    EXPECT_EQ(data, DwordValue(2));
    plat::RegCloseKey(key);
}

}  // namespace
