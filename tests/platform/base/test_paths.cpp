/*
 * Checks which folders the path functions derive from the XDG variables and HOME, which ones they
 * refuse, and how file names are rewritten or moved aside. The folder tests build a root through
 * ScopedXdgDirs and then lay ScopedEnv objects over it, so the order of declaration decides which
 * value a call sees. Calls with false come before the calls that create, since a folder already
 * made would hide whether asking alone makes one. Results are checked against the file system
 * through Exists and ModeOf, and the pure string functions run from tables of cases.
 */
#include <cstdlib>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/paths.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScopedXdgDirs.h"

namespace {

using testsupport::ScopedEnv;

// lstat does not follow links, so a link counts as present even when its target is missing.
bool Exists(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// Follows links and gives the permission bits of the folder reached. 0 stands for a missing path
// or something other than a folder. The mask drops the sticky bit, so a folder of mode 01777 reads
// as 0777.
unsigned ModeOf(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? (st.st_mode & 0777) : 0;
}

TEST(Paths, ProgramFoldersFollowXdgAndAreCreatedPrivate)
{
    testsupport::ScopedXdgDirs dirs;
    const std::string config = dirs.ConfigHome() + "/Orvandel/Chronovista";
    const std::string data = dirs.DataHome() + "/Orvandel/Chronovista";

    EXPECT_EQ(plat::ConfigDir(false), config);
    EXPECT_EQ(ModeOf(config), 0u);  // not created by asking
    EXPECT_EQ(plat::ConfigDir(), config);
    EXPECT_EQ(ModeOf(config), 0700u);
    // The folder made on the way must be private too, not just the last one.
    EXPECT_EQ(ModeOf(dirs.ConfigHome() + "/Orvandel"), 0700u);

    EXPECT_EQ(plat::UserDataDir(), data);
    EXPECT_EQ(ModeOf(data), 0700u);
}

TEST(Paths, ProgramFoldersDefaultBelowHome)
{
    testsupport::ScopedXdgDirs dirs;
    // HOME moves to the test's root, so the defaults expected below lie there and not in the real
    // home.
    ScopedEnv home("HOME", dirs.Root().c_str());
    {
        ScopedEnv config("XDG_CONFIG_HOME", nullptr);
        // A relative value counts as if the variable were unset, so the default below home is
        // expected.
        ScopedEnv data("XDG_DATA_HOME", "relative/is/ignored");
        EXPECT_EQ(plat::ConfigDir(false), dirs.Root() + "/.config/Orvandel/Chronovista");
        EXPECT_EQ(plat::UserDataDir(false), dirs.Root() + "/.local/share/Orvandel/Chronovista");
    }
    // The slash at the end must not be doubled when the program's folders are appended.
    ScopedEnv trailing("XDG_CONFIG_HOME", (dirs.ConfigHome() + "/").c_str());
    EXPECT_EQ(plat::ConfigDir(false), dirs.ConfigHome() + "/Orvandel/Chronovista");
}

TEST(Paths, ProgramFoldersOthersControlAreNotUsed)
{
    // Each case builds the way to the configuration folder below a root of
    // the test's own, as a home-less user finds it in /tmp: "open" is such
    // a folder (sticky, open to all), "base" where XDG_CONFIG_HOME points.
    // Another user's folders are made by chown, which needs root.
    constexpr uid_t kOtherUser = 65534;
    // plant sets up the folders of one case and returns false if a step failed, which stops the
    // test instead of judging a half-built case. used tells whether the folder must be accepted.
    struct Case {
        const char* what;
        bool needsRoot;
        std::function<bool(const std::string& open, const std::string& base)> plant;
        bool used;
    };
    // mkdir's mode is cut by the umask: under 022 a request for 0777 gives 0755, and the cases
    // open to others would not be open. chmod sets the exact bits, the sticky one included.
    const auto made = [](const std::string& path, unsigned mode) {
        return ::mkdir(path.c_str(), 0700) == 0 && ::chmod(path.c_str(), mode) == 0;
    };
    const auto others = [](const std::string& path) { return ::chown(path.c_str(), kOtherUser, kOtherUser) == 0; };
    const std::vector<Case> cases = {
        {"base not there yet: made, private", false, [](const std::string&, const std::string&) { return true; },
         true},
        {"base this user's own", false, [&](const std::string&, const std::string& b) { return made(b, 0700); },
         true},
        {"base made first by another user", true,
         [&](const std::string&, const std::string& b) { return made(b, 0777) && others(b); }, false},
        {"base another user's, closed to others", true,
         [&](const std::string&, const std::string& b) { return made(b, 0755) && others(b); }, false},
        {"base open to all, not sticky", false,
         [&](const std::string&, const std::string& b) { return made(b, 0777); }, false},
        {"base open to its group", false, [&](const std::string&, const std::string& b) { return made(b, 0770); },
         false},
        {"base a link another user planted", true,
         [&](const std::string& o, const std::string& b) {
             // lchown gives away the link itself, where chown would follow it and give away the
             // target. The target stays this user's and 0700, so only the link's owner can cause
             // the refusal.
             return made(o + "/target", 0700) && ::symlink((o + "/target").c_str(), b.c_str()) == 0 &&
                    ::lchown(b.c_str(), kOtherUser, kOtherUser) == 0;
         },
         false},
        {"base this user's link to a folder of its own", false,
         [&](const std::string& o, const std::string& b) {
             return made(o + "/target", 0700) && ::symlink((o + "/target").c_str(), b.c_str()) == 0;
         },
         true},
        {"program folder another user's", true,
         [&](const std::string&, const std::string& b) {
             // The base is in order here, so the refusal has to come from checking the folder
             // below it.
             return made(b, 0700) && made(b + "/Orvandel", 0700) && others(b + "/Orvandel");
         },
         false},
        {"program folder a link", false,
         [&](const std::string& o, const std::string& b) {
             // A link is accepted as the base when it is this user's own, but not below the base,
             // even with a private target.
             return made(b, 0700) && made(o + "/target", 0700) &&
                    ::symlink((o + "/target").c_str(), (b + "/Orvandel").c_str()) == 0;
         },
         false},
        {"program folder open to its group", false,
         [&](const std::string&, const std::string& b) {
             // Just the last folder is open to its group; both above it are 0700, so the check
             // must reach the end of the path.
             return made(b, 0700) && made(b + "/Orvandel", 0700) && made(b + "/Orvandel/Chronovista", 0770);
         },
         false},
        {"a file at the program folder's name", false,
         [&](const std::string&, const std::string& b) {
             return made(b, 0700) && made(b + "/Orvandel", 0700) &&
                    std::ofstream(b + "/Orvandel/Chronovista").good();
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Four of the twelve cases change an owner and are passed over for an ordinary user; the
        // other eight still run.
        if (c.needsRoot && ::geteuid() != 0)
            continue;
        testsupport::ScopedXdgDirs dirs;
        const std::string open = dirs.Root() + "/open";
        ASSERT_TRUE(made(open, 01777));
        const std::string base = open + "/.config";
        ASSERT_TRUE(c.plant(open, base));
        // Both variables point at the same base, so one planted layout tests the settings folder
        // and the user's files together.
        ScopedEnv config("XDG_CONFIG_HOME", base.c_str());
        ScopedEnv data("XDG_DATA_HOME", base.c_str());
        const std::string dir = base + "/Orvandel/Chronovista";
        // Some cases plant this folder themselves, so its presence is noted before the calls and
        // compared afterwards; simply expecting it to be absent would fail them.
        const bool hadProgramFolder = Exists(base + "/Orvandel");
        // Capturing starts before the first call, as asking without creating may already write the
        // message.
        testing::internal::CaptureStderr();
        const std::string asked = plat::ConfigDir(false);
        const std::string createdDir = plat::ConfigDir(true);
        const std::string dataFile = plat::UserDataFile("UserCity.dat");
        plat::ConfigDir(true);  // said once
        const std::string said = testing::internal::GetCapturedStderr();
        if (c.used) {
            EXPECT_EQ(asked, dir);
            EXPECT_EQ(createdDir, dir);
            EXPECT_EQ(dataFile, dir + "/UserCity.dat");
            EXPECT_EQ(ModeOf(dir), 0700u);
            EXPECT_EQ(said, "");
        } else {
            // A refusal is an empty string, with no other folder offered in its place.
            EXPECT_EQ(asked, "");
            EXPECT_EQ(createdDir, "");
            EXPECT_EQ(dataFile, "");
            EXPECT_EQ(Exists(base + "/Orvandel"), hadProgramFolder) << "nothing made in a folder refused";
            // Once for the settings, once for the user's files.
            EXPECT_NE(said.find("or others may write in it: the settings are not kept"), std::string::npos) << said;
            EXPECT_NE(said.find("the cities added"), std::string::npos) << said;
            // The first and last match being the same place means the words occur once; that they
            // occur at all is checked above.
            EXPECT_EQ(said.find("not kept"), said.rfind("not kept")) << said;
        }
    }
}

TEST(Paths, RuntimeFolderIsTheSessionsOrNone)
{
    // Unlike the other folders it has no place below home to fall back to:
    // the single instance's folder then goes elsewhere.
    testsupport::ScopedXdgDirs dirs;
    // A usable home is set, so an empty result cannot come from a missing one.
    ScopedEnv home("HOME", dirs.Root().c_str());
    // Unset, empty and relative values give an empty string. Slashes at the end are cut, except
    // that the root stays "/".
    struct Case {
        const char* value;
        const char* expected;
    } const cases[] = {
        {nullptr, ""},
        {"", ""},
        {"run/user/1000", ""},
        {"/run/user/1000", "/run/user/1000"},
        {"/run/user/1000//", "/run/user/1000"},
        {"/", "/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        ScopedEnv runtime("XDG_RUNTIME_DIR", c.value);
        EXPECT_EQ(plat::RuntimeDir(), c.expected);
    }
}

TEST(Paths, ReplaceExtensionWorksOnTheFileName)
{
    // Only a dot after the last slash counts: in "/home/a.b/maps/world" the dot belongs to a
    // folder, so the extension is appended. The last of several dots is the one replaced, a
    // leading dot in ext is not doubled, and an empty ext removes the dot as well.
    struct Case {
        const char* path;
        const char* ext;
        const char* expected;
    } const cases[] = {
        {"/home/a.b/maps/w.sdf", "lst", "/home/a.b/maps/w.lst"},
        {"W.SDF", "sdx", "W.sdx"},
        {"/home/a.b/maps/world", "lst", "/home/a.b/maps/world.lst"},
        {"archive.tar.gz", "bz2", "archive.tar.bz2"},
        {"map.sdf", ".LST", "map.LST"},
        {"map.sdf", "", "map"},
        {"./rel/Map.Old", "cht", "./rel/Map.cht"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plat::ReplaceExtension(c.path, c.ext), c.expected) << c.path << " + " << c.ext;
}

TEST(Paths, FolderOfAPath)
{
    // The cut is at the last slash, so "/tmp/dir/" gives "/tmp/dir", unlike dirname, which would
    // give "/tmp". A name without a slash lies in ".".
    struct Case {
        const char* path;
        const char* folder;
    } const cases[] = {
        {"/home/a.b/maps/w.sdf", "/home/a.b/maps"}, {"/settings.reg", "/"}, {"settings.reg", "."},
        {"rel/dir/file", "rel/dir"},                {"/tmp/dir/", "/tmp/dir"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plat::FolderOf(c.path), c.folder) << c.path;
}

// Each damage keeps its own copy under the next free name; none kept
// before is replaced, and once all are there nothing is moved.
TEST(Paths, KeepAsideAnewKeepsEveryEarlierCopy)
{
    testsupport::ScopedXdgDirs dirs;
    const std::string path = dirs.Root() + "/UserCity.dat";
    auto text = [](const std::string& name) {
        std::ifstream in(name);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // The first copy has no number, and counting goes on from 2 to 9, which makes nine names in
    // all.
    const std::string expected[] = {".bad", ".bad.2", ".bad.3", ".bad.4", ".bad.5",
                                    ".bad.6", ".bad.7", ".bad.8", ".bad.9"};
    for (int i = 0; i < 9; ++i) {
        // The temporary stream closes at the end of the statement, so the text is in the file
        // before it is moved.
        std::ofstream(path) << "damage " << i;
        EXPECT_EQ(plat::KeepAsideAnew(path), path + expected[i]);
    }
    // Read back after all nine moves, so that a later move replacing an earlier copy would show.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(text(path + expected[i]), "damage " + std::to_string(i));

    std::ofstream(path) << "one too many";
    // Cleared so that EEXIST can only come from the call below.
    errno = 0;
    EXPECT_EQ(plat::KeepAsideAnew(path), "");
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(text(path), "one too many");
    EXPECT_EQ(text(path + ".bad"), "damage 0");

    // A gap left by a copy the user removed is filled first.
    ASSERT_EQ(std::remove((path + ".bad.4").c_str()), 0);
    // The file refused above is still at path, so it is the one that takes the free name.
    EXPECT_EQ(plat::KeepAsideAnew(path), path + ".bad.4");
    EXPECT_EQ(text(path + ".bad.4"), "one too many");
    EXPECT_EQ(plat::KeepAsideAnew(path), "");  // nothing there any more
}

}  // namespace
