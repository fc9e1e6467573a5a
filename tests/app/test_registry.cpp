// The counted key and value handles over the settings store.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/registry/RegistryKey.h"
#include "app/registry/RegistryValue.h"
#include "platform/base/settings.h"
#include "tests/support/ScopedXdgDirs.h"

namespace {

// Both paths are relative to HKEY_CURRENT_USER. kGeneral is kProgram plus one level, so opening
// kProgram and then "General" reaches the same key as kGeneral in one step; several tests rely on
// that.
const char kProgram[] = "Software\\Orvandel\\Chronovista";
const char kGeneral[] = "Software\\Orvandel\\Chronovista\\General";
// The two masks are 0x20019 and 0x20006, which together give the 0x2001F that
// AccessIsInheritedUnlessGiven writes out as a number.
constexpr REGSAM kReadWrite = KEY_READ | KEY_WRITE;

// Writes a value straight into the store, creating the key.
void StoreValue(const char* path, const char* name, DWORD type, const void* data, DWORD size)
{
    // The calls go straight to plat and past CallLog, so preparing the store does not disturb the
    // counts a test checks. A failing ASSERT leaves only this helper; the test body goes on.
    HKEY key = nullptr;
    ASSERT_EQ(plat::RegCreateKeyEx(HKEY_CURRENT_USER, path, 0, nullptr, 0, kReadWrite, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(plat::RegSetValueEx(key, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
    plat::RegCloseKey(key);
}

void StoreString(const char* path, const char* name, const std::string& text, DWORD type = REG_SZ)
{
    // The size includes the terminating zero, so "ab c" is stored as 5 bytes. The tests that
    // compare sizes count it too.
    StoreValue(path, name, type, text.c_str(), DWORD(text.size() + 1));
}

void StoreDword(const char* path, const char* name, DWORD value)
{
    StoreValue(path, name, REG_DWORD, &value, 4);
}

// Counts the store calls the handles make and passes them on.
struct CallLog {
    // Handles from successful opens and creates, in the order they were made, so a test can tell
    // an intermediate key from the final one by its index.
    static std::vector<HKEY> opened;
    // Holds one entry per close request, whatever the store answered. A handle closed twice
    // therefore appears twice.
    static std::vector<HKEY> closed;
    // Counts the requests of all five functions, failed ones included, so an unchanged number
    // proves that the store was not asked at all.
    static int calls;

    static LONG Open(HKEY k, const char* n, DWORD o, REGSAM a, HKEY* r)
    {
        ++calls;
        const LONG rc = plat::RegOpenKeyEx(k, n, o, a, r);
        // The out parameter is looked at only after a success; a failed open leaves no handle to
        // track.
        if (rc == ERROR_SUCCESS)
            opened.push_back(*r);
        return rc;
    }
    static LONG Create(HKEY k, const char* n, DWORD r, const char* c, DWORD o, REGSAM a, SECURITY_ATTRIBUTES* s,
                       HKEY* out, DWORD* d)
    {
        ++calls;
        const LONG rc = plat::RegCreateKeyEx(k, n, r, c, o, a, s, out, d);
        if (rc == ERROR_SUCCESS)
            opened.push_back(*out);
        return rc;
    }
    static LONG Query(HKEY k, const char* n, DWORD* r, DWORD* t, BYTE* d, DWORD* s)
    {
        ++calls;
        return plat::RegQueryValueEx(k, n, r, t, d, s);
    }
    static LONG Set(HKEY k, const char* n, DWORD r, DWORD t, const BYTE* d, DWORD s)
    {
        ++calls;
        return plat::RegSetValueEx(k, n, r, t, d, s);
    }
    static LONG Close(HKEY k)
    {
        ++calls;
        // Logged before the call and without regard to its result, so that a second close of a
        // dead handle would still show up in ClosesOf.
        closed.push_back(k);
        return plat::RegCloseKey(k);
    }
};
std::vector<HKEY> CallLog::opened;
std::vector<HKEY> CallLog::closed;
int CallLog::calls = 0;

// Routes the handles' store calls through CallLog for the length of one test. Tests that look only
// at CRegistryValue use plain TEST, as they need neither the log nor a store.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The log is static and outlives the fixture, so entries of the test before would
        // otherwise be counted here.
        CallLog::opened.clear();
        CallLog::closed.clear();
        CallLog::calls = 0;
        // The table that was in force is kept and put back in TearDown, so that later tests in the
        // same process do not go on writing to this log.
        m_previous = SetRegistryCalls(
            RegistryCalls{CallLog::Open, CallLog::Create, CallLog::Query, CallLog::Set, CallLog::Close});
    }
    void TearDown() override { SetRegistryCalls(m_previous); }

    static int ClosesOf(HKEY key)
    {
        int n = 0;
        for (HKEY k : CallLog::closed)
            n += (k == key);
        return n;
    }

    testsupport::ScopedXdgDirs dirs;

private:
    RegistryCalls m_previous{};
};

}  // namespace

// Handles built with FALSE as the third argument do not own their key, and neither do copies made
// from them. The inner block makes all three destructors run before the log is checked.
TEST_F(RegistryTest, RootHandleIsNeverClosed)
{
    {
        CRegistryKey root(HKEY_CURRENT_USER, KEY_READ, FALSE);
        CRegistryKey copy(root);
        // Starts without a key, so the assignment below also covers a target that has nothing to
        // release.
        CRegistryKey assigned;
        assigned = root;
        EXPECT_TRUE(copy.IsOpen());
        EXPECT_EQ(assigned.GetKey(), HKEY_CURRENT_USER);
    }
    EXPECT_TRUE(CallLog::closed.empty());
}

// Follows one opened key through three holders: sub and copy1 let go by Release, copy2 by leaving
// the block. Only the third may close the key.
TEST_F(RegistryTest, LastCopyOfAnOpenedKeyClosesItOnce)
{
    StoreDword(kGeneral, "HomeClock", 1);
    HKEY raw = nullptr;
    {
        CRegistryKey root(HKEY_CURRENT_USER, KEY_READ, FALSE);
        CRegistryKey sub = root.OpenSubKey(kGeneral);
        ASSERT_TRUE(sub.IsOpen());
        // Kept as a plain handle, because the objects that know it are gone when the closes are
        // counted.
        raw = sub.GetKey();
        CRegistryKey copy1(sub);
        CRegistryKey copy2;
        copy2 = sub;
        sub.Release();
        EXPECT_FALSE(sub.IsOpen());
        copy1.Release();
        EXPECT_TRUE(CallLog::closed.empty());
        // The remaining copy still reads through the shared key.
        EXPECT_EQ(copy2.QueryValue("HomeClock").GetDword(), 1u);
        // Through a reference: written out, the compiler flags the self-assignment.
        const CRegistryKey& self = copy2;
        // copy2 is the sole holder by now. An assignment that released its old key before taking
        // the new one would close the key here and leave copy2 with a dead handle.
        copy2 = self;
        EXPECT_TRUE(CallLog::closed.empty());
    }
    EXPECT_EQ(ClosesOf(raw), 1);
    // A total of one also shows that the root handle added no close of its own.
    EXPECT_EQ(CallLog::closed.size(), 1u);
    // And the store agrees that the handle is gone.
    EXPECT_EQ(plat::RegCloseKey(raw), ERROR_BADKEY);
}

// Two keys are open. Assigning b to a drops the sole holder of a's old key, which is closed at
// once; from then on a and b share the other key.
TEST_F(RegistryTest, AssignmentReleasesTheOldKeyFirst)
{
    StoreDword(kGeneral, "HomeClock", 1);
    CRegistryKey root(HKEY_CURRENT_USER, KEY_READ, FALSE);
    CRegistryKey a = root.OpenSubKey(kGeneral);
    CRegistryKey b = root.OpenSubKey(kProgram);
    const HKEY oldKey = a.GetKey();
    a = b;
    EXPECT_EQ(ClosesOf(oldKey), 1);
    EXPECT_EQ(a.GetKey(), b.GetKey());
    // a still holds the shared key, so the count stays at 1 and rises to 2 only with a's own
    // Release.
    b.Release();
    EXPECT_EQ(CallLog::closed.size(), 1u);
    a.Release();
    EXPECT_EQ(CallLog::closed.size(), 2u);
    a.Release();  // nothing left to release
    EXPECT_EQ(CallLog::closed.size(), 2u);
}

TEST_F(RegistryTest, ReadingReleasesTheIntermediateKeyAtOnce)
{
    StoreDword(kGeneral, "HomeClock", 1);
    {
        // The unnamed root and kProgram handles live until the end of this statement, so the
        // kProgram key must be closed by the next line while sub stays open.
        CRegistryKey sub = CRegistryKey(HKEY_CURRENT_USER, KEY_READ, FALSE).OpenSubKey(kProgram).OpenSubKey("General");
        ASSERT_TRUE(sub.IsOpen());
        // Has to be fatal, since the next lines index both entries. Entry 0 is kProgram and entry
        // 1 is "General"; the root was not opened through the store and is not listed.
        ASSERT_EQ(CallLog::opened.size(), 2u);
        EXPECT_EQ(ClosesOf(CallLog::opened[0]), 1);
        EXPECT_EQ(ClosesOf(CallLog::opened[1]), 0);
    }
    EXPECT_EQ(ClosesOf(CallLog::opened[1]), 1);
}

// A child takes its parent's access when none is named, here over two levels from root to program
// to general. An access that is named wins, whether wider than the parent's or narrower.
TEST_F(RegistryTest, AccessIsInheritedUnlessGiven)
{
    StoreDword(kGeneral, "HomeClock", 1);
    CRegistryKey root(HKEY_CURRENT_USER, KEY_READ, FALSE);
    CRegistryKey program = root.OpenSubKey(kProgram);
    CRegistryKey general = program.OpenSubKey("General");
    EXPECT_EQ(program.GetAccess(), KEY_READ);
    EXPECT_EQ(general.GetAccess(), KEY_READ);
    // The parent has only KEY_READ, yet the child may ask for more; the parent's mask is a default
    // and not a limit.
    EXPECT_EQ(program.OpenSubKey("General", kReadWrite).GetAccess(), kReadWrite);

    CRegistryKey writer(HKEY_CURRENT_USER, kReadWrite, FALSE);
    CRegistryKey created = writer.CreateSubKey("Software\\Orvandel\\Chronovista\\ClockInfo");
    EXPECT_EQ(created.GetAccess(), 0x2001Fu);
    EXPECT_EQ(writer.CreateSubKey(kGeneral, KEY_READ).GetAccess(), KEY_READ);
    // A failed open keeps the access it asked for.
    EXPECT_EQ(root.OpenSubKey("Software\\Nobody").GetAccess(), KEY_READ);
}

// Errors are kept per handle. A failed open is recorded in the child and in the parent it was
// asked of, and the next successful call on a handle sets its error back to 0.
TEST_F(RegistryTest, FailuresBecomeTheLastError)
{
    CRegistryKey root(HKEY_CURRENT_USER, KEY_READ, FALSE);
    EXPECT_EQ(root.GetLastError(), 0);

    // Nothing has been stored yet, so the path does not exist. It is created only further down,
    // for the successful open.
    CRegistryKey missing = root.OpenSubKey(kGeneral);
    EXPECT_FALSE(missing.IsOpen());
    EXPECT_EQ(missing.GetKey(), nullptr);
    EXPECT_EQ(missing.GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(root.GetLastError(), ERROR_FILE_NOT_FOUND);

    // A success clears the parent's error again.
    StoreDword(kGeneral, "HomeClock", 1);
    CRegistryKey general = root.OpenSubKey(kGeneral);
    EXPECT_TRUE(general.IsOpen());
    EXPECT_EQ(root.GetLastError(), 0);
    EXPECT_EQ(general.GetLastError(), 0);

    // A missing value: empty, reads as 0 and null.
    const CRegistryValue none = general.QueryValue("Nothing");
    EXPECT_TRUE(none.IsEmpty());
    EXPECT_EQ(none.GetDword(), 0u);
    EXPECT_EQ(none.GetData(), nullptr);
    EXPECT_EQ(none.GetSize(), 0u);
    EXPECT_EQ(none.GetType(), 0u);
    EXPECT_EQ(none.GetString(), "");
    EXPECT_EQ(general.GetLastError(), ERROR_FILE_NOT_FOUND);

    // A write through a read-only handle is refused and changes nothing.
    EXPECT_FALSE(general.SetValue("HomeClock", CRegistryValue(DWORD(7), REG_DWORD)));
    EXPECT_EQ(general.GetLastError(), ERROR_ACCESS_DENIED);
    // The value is still 1 after the refused write of 7, and this successful read clears the
    // ERROR_ACCESS_DENIED that the write left behind.
    EXPECT_EQ(general.QueryValue("HomeClock").GetDword(), 1u);
    EXPECT_EQ(general.GetLastError(), 0);
}

TEST_F(RegistryTest, AHandleWithoutAKeyNeverCallsTheStore)
{
    CRegistryKey root(HKEY_CURRENT_USER, KEY_READ, FALSE);
    CRegistryKey failed = root.OpenSubKey("Software\\Nobody");
    ASSERT_FALSE(failed.IsOpen());
    const int callsBefore = CallLog::calls;

    EXPECT_FALSE(failed.SetValue("A", CRegistryValue(DWORD(1), REG_DWORD)));
    EXPECT_EQ(failed.GetLastError(), ERROR_BADKEY);

    // Opening again replaces the ERROR_BADKEY left by SetValue with a fresh open error, so the
    // ERROR_BADKEY checked below can only come from QueryValue.
    failed = root.OpenSubKey("Software\\Nobody");
    EXPECT_TRUE(failed.QueryValue("A").IsEmpty());
    EXPECT_EQ(failed.GetLastError(), ERROR_BADKEY);
    const int callsAfterReopen = CallLog::calls;

    // Covers open and create below a failed handle and open below one that was
    // default-constructed. The children report ERROR_BADKEY, not ERROR_FILE_NOT_FOUND, as no
    // lookup took place.
    for (const CRegistryKey& child : {failed.OpenSubKey("x"), failed.CreateSubKey("x"), CRegistryKey().OpenSubKey("x")}) {
        EXPECT_FALSE(child.IsOpen());
        EXPECT_EQ(child.GetLastError(), ERROR_BADKEY);
    }
    EXPECT_EQ(failed.GetLastError(), ERROR_BADKEY);
    EXPECT_EQ(callsBefore + 1, callsAfterReopen);  // the one reopen
    EXPECT_EQ(CallLog::calls, callsAfterReopen);
    EXPECT_TRUE(CallLog::closed.empty());
}

TEST_F(RegistryTest, CreateMakesThePathAndReportsTheDisposition)
{
    CRegistryKey root(HKEY_CURRENT_USER, kReadWrite, FALSE);
    DWORD disposition = 0;
    // None of the levels of kGeneral exists yet; one call creates the whole path, and the
    // disposition speaks for the last level.
    CRegistryKey general = root.CreateSubKey(kGeneral, REGISTRY_INHERIT_ACCESS, nullptr, &disposition);
    ASSERT_TRUE(general.IsOpen());
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    EXPECT_TRUE(general.SetValue("HomeClock", CRegistryValue(DWORD(12), REG_DWORD)));
    EXPECT_EQ(general.GetLastError(), 0);
    // The returned handle is not kept and ends with the statement; only the disposition of this
    // second call matters.
    root.CreateSubKey(kGeneral, REGISTRY_INHERIT_ACCESS, nullptr, &disposition);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);

    // A read-only root cannot create.
    CRegistryKey reader(HKEY_CURRENT_USER, KEY_READ, FALSE);
    CRegistryKey program = reader.OpenSubKey(kProgram);
    // The child is asked for without an access, so it inherits KEY_READ from program, and the
    // refusal is recorded in program as well.
    EXPECT_FALSE(program.CreateSubKey("ClockInfo").IsOpen());
    EXPECT_EQ(program.GetLastError(), ERROR_ACCESS_DENIED);

    EXPECT_EQ(reader.OpenSubKey(kGeneral).QueryValue("HomeClock").GetDword(), 12u);
}

TEST_F(RegistryTest, ValuesOfEveryTypeComeBackWithTypeAndSize)
{
    // Zeros in the middle and bytes above 0x7F show that a block is measured by its stored size
    // and not as text.
    const BYTE block[5] = {0xFF, 0, 1, 0, 0xFE};
    StoreString(kGeneral, "Text", "ab c");
    StoreString(kGeneral, "Expand", "%HOME%/x", REG_EXPAND_SZ);
    StoreValue(kGeneral, "Block", REG_BINARY, block, sizeof block);
    StoreDword(kGeneral, "Number", 0x12345678);
    StoreString(kGeneral, "Five", "5");

    CRegistryKey general = CRegistryKey(HKEY_CURRENT_USER, KEY_READ, FALSE).OpenSubKey(kGeneral);
    struct Case {
        const char* name;
        DWORD type, size, dword;
        std::string text;
    };
    // Text sizes count the terminator: "%HOME%/x" has 8 characters and a size of 9. It also comes
    // back unexpanded. GetDword gives 0 for anything but REG_DWORD, and GetString gives "" for
    // anything but the two text types.
    const Case cases[] = {
        {"Text", REG_SZ, 5, 0, "ab c"},
        {"Expand", REG_EXPAND_SZ, 9, 0, "%HOME%/x"},
        {"Block", REG_BINARY, 5, 0, ""},
        {"Number", REG_DWORD, 4, 0x12345678, ""},
        // A number written as text is no number.
        {"Five", REG_SZ, 2, 0, "5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CRegistryValue v = general.QueryValue(c.name);
        EXPECT_EQ(general.GetLastError(), 0);
        // Fatal, because the terminator check below indexes the data, which is null for an empty
        // value.
        ASSERT_FALSE(v.IsEmpty());
        EXPECT_EQ(v.GetType(), c.type);
        EXPECT_EQ(v.GetSize(), c.size);
        EXPECT_EQ(v.GetDword(), c.dword);
        EXPECT_EQ(v.GetString(), c.text);
        // The byte after the data is there and zero.
        EXPECT_EQ(static_cast<const BYTE*>(v.GetData())[v.GetSize()], 0);
    }
    const CRegistryValue b = general.QueryValue("Block");
    EXPECT_EQ(std::memcmp(b.GetData(), block, sizeof block), 0);
}

TEST_F(RegistryTest, SetValueStoresWhatTheValueHolds)
{
    CRegistryKey general = CRegistryKey(HKEY_CURRENT_USER, kReadWrite, FALSE).CreateSubKey(kGeneral);
    EXPECT_TRUE(general.SetValue("S", CRegistryValue(std::string("Zürich"), REG_SZ)));
    EXPECT_TRUE(general.SetValue("D", CRegistryValue(DWORD(0xFFFFFFFF), REG_DWORD)));
    BYTE raw[3] = {1, 2, 3};
    EXPECT_TRUE(general.SetValue("B", CRegistryValue(raw, 3, REG_BINARY, FALSE)));
    // The store refuses a DWORD that is not four bytes.
    EXPECT_FALSE(general.SetValue("Short", CRegistryValue(raw, 2, REG_DWORD, FALSE)));
    EXPECT_EQ(general.GetLastError(), ERROR_INVALID_PARAMETER);

    // Without this the checks below could be answered from what the store still holds in memory,
    // and would say nothing about what reached the file.
    plat::ReloadSettings();  // from the file again
    CRegistryKey reader = CRegistryKey(HKEY_CURRENT_USER, KEY_READ, FALSE).OpenSubKey(kGeneral);
    EXPECT_EQ(reader.QueryValue("S").GetString(), "Zürich");
    EXPECT_EQ(reader.QueryValue("D").GetDword(), 0xFFFFFFFFu);
    const CRegistryValue b = reader.QueryValue("B");
    ASSERT_EQ(b.GetSize(), 3u);
    EXPECT_EQ(std::memcmp(b.GetData(), raw, 3), 0);
    // The refused write must not leave a value behind, not even one of two bytes.
    EXPECT_TRUE(reader.QueryValue("Short").IsEmpty());
}

TEST(RegistryValue, NumbersNeedADwordOfFourBytes)
{
    // Read with the low byte first, the first four bytes give 0x12345678. The four after them are
    // different, so a read that strayed into them would show.
    const BYTE bytes[8] = {0x78, 0x56, 0x34, 0x12, 0xAA, 0xBB, 0xCC, 0xDD};
    struct Case {
        DWORD size, type, expected;
    };
    // Fewer than four bytes give 0. More are accepted and the rest ignored, so size 8 still reads
    // 0x12345678. Any other type gives 0 even at the right size.
    const Case cases[] = {
        {0, REG_DWORD, 0},          {1, REG_DWORD, 0},          {3, REG_DWORD, 0},
        {4, REG_DWORD, 0x12345678}, {8, REG_DWORD, 0x12345678}, {4, REG_BINARY, 0},
        {4, REG_SZ, 0},             {4, REG_NONE, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "size " << c.size << " type " << c.type);
        const CRegistryValue v(const_cast<BYTE*>(bytes), c.size, c.type, FALSE);
        EXPECT_EQ(v.GetDword(), c.expected);
    }
    // A null pointer with a size of 4 must read as 0 and must not be followed.
    EXPECT_EQ(CRegistryValue(nullptr, 4, REG_DWORD, FALSE).GetDword(), 0u);
    const CRegistryValue made(DWORD(0xCAFEF00D), REG_DWORD);
    EXPECT_EQ(made.GetSize(), 4u);
    EXPECT_EQ(made.GetType(), REG_DWORD);
    EXPECT_EQ(made.GetDword(), 0xCAFEF00Du);
}

TEST(RegistryValue, TextStaysWithinItsData)
{
    // Seven letters and the terminator, 8 bytes in all. Size 4 cuts the text at "abcd", size 7
    // ends just before the terminator and size 8 takes it in without making it part of the text.
    const char bytes[] = "abcdXYZ";
    struct Case {
        DWORD size, type;
        std::string expected;
    };
    const Case cases[] = {
        {4, REG_SZ, "abcd"},  // no terminator within the size
        {0, REG_SZ, ""},
        {7, REG_EXPAND_SZ, "abcdXYZ"},
        {8, REG_SZ, "abcdXYZ"},
        {4, REG_BINARY, ""},
        {4, REG_DWORD, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "size " << c.size << " type " << c.type);
        const CRegistryValue v(const_cast<char*>(bytes), c.size, c.type, FALSE);
        EXPECT_EQ(v.GetString(), c.expected);
    }
    const char embedded[] = {'a', 'b', 0, 'c', 'd'};
    // The text ends at the first zero even when the size goes on, so "cd" is dropped.
    EXPECT_EQ(CRegistryValue(embedded, 5, REG_SZ, FALSE).GetString(), "ab");
    EXPECT_EQ(CRegistryValue(nullptr, 10, REG_SZ, FALSE).GetString(), "");

    const CRegistryValue made(std::string("Tōkyō"), REG_SZ);
    // The size counts bytes and not letters: in UTF-8 each ō takes two, so the name has 7 bytes
    // and the value 8.
    EXPECT_EQ(made.GetSize(), std::string("Tōkyō").size() + 1);
    EXPECT_EQ(static_cast<const char*>(made.GetData())[made.GetSize() - 1], '\0');
    EXPECT_EQ(made.GetString(), "Tōkyō");
    // Empty text still stores its terminator, so the size is 1 and not 0.
    EXPECT_EQ(CRegistryValue(std::string(), REG_EXPAND_SZ).GetSize(), 1u);
}

// Equal data pointers prove that copying and assigning share one buffer. The text must then stay
// readable until the last of the three holders lets go.
TEST(RegistryValue, CopiesShareOneBody)
{
    CRegistryValue original(std::string("shared"), REG_SZ);
    const void* data = original.GetData();
    CRegistryValue copy(original);
    CRegistryValue assigned;
    assigned = original;
    EXPECT_EQ(copy.GetData(), data);
    EXPECT_EQ(assigned.GetData(), data);

    original.Release();
    EXPECT_TRUE(original.IsEmpty());
    EXPECT_EQ(copy.GetString(), "shared");
    const CRegistryValue& self = copy;  // through a reference, which the compiler lets stand
    copy = self;
    EXPECT_EQ(copy.GetData(), data);
    copy.Release();
    EXPECT_EQ(assigned.GetString(), "shared");
    // Assigning an empty value drops the last share, and the type goes back to 0 along with the
    // data.
    assigned = CRegistryValue();
    EXPECT_TRUE(assigned.IsEmpty());
    EXPECT_EQ(assigned.GetType(), 0u);
}
