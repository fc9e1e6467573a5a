/*
 * Tests file access against real files in a folder under the root of ScopedXdgDirs: CFile for
 * opening, reading and seeking, CMappedFile for mappings, and plat::AtomicWriteFile for replacing
 * a file whole. Failures are compared by the cause and errno that CFileException carries. The
 * later tests turn on the temporaries an atomic write makes beside its target, named with a
 * leading dot, the target's name, ".tmp" and six letters or digits. A killed write leaves one
 * behind, and RemoveStaleTemporaries or the next write of the same file clears it. Tests that
 * install a rename override or a step hook put the previous one back.
 */
#include <cerrno>
#include <csignal>
#include <random>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <set>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/archive.h"
#include "platform/base/files.h"
#include "tests/support/ScopedXdgDirs.h"

namespace {

class FilesTest : public ::testing::Test {
protected:
    // Members are built before the constructor body runs, so dirs is ready for Folder() although
    // it is declared last.
    FilesTest() { ::mkdir(Folder().c_str(), 0700); }
    std::string Folder() const { return dirs.Root() + "/files"; }
    std::string Path(const std::string& name) const { return Folder() + "/" + name; }

    void WriteText(const std::string& name, const std::string& text) const
    {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement and the next reader sees all of it.
        std::ofstream(Path(name), std::ios::binary) << text;
    }

    // A file that cannot be opened reads as an empty string, so comparing with "" does not by
    // itself show that the file exists.
    std::string ReadText(const std::string& name) const
    {
        std::ifstream in(Path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Lists hidden names too, because the temporaries start with a dot. A folder that cannot be
    // opened gives the same empty set as an empty one.
    std::set<std::string> Entries() const
    {
        std::set<std::string> names;
        if (DIR* d = opendir(Folder().c_str())) {
            while (dirent* e = readdir(d)) {
                const std::string n = e->d_name;
                if (n != "." && n != "..")
                    names.insert(n);
            }
            closedir(d);
        }
        return names;
    }

    testsupport::ScopedXdgDirs dirs;
};

// Runs fn and gives the cause and errno of the CFileException it throws.
template <class Fn>
std::pair<int, int> CaughtCause(Fn fn)
{
    // Returns {-1, -1} when fn throws nothing. An exception of another type passes through and
    // fails the test.
    try {
        fn();
    } catch (const CFileException& e) {
        return {e.m_cause, e.m_lOsError};
    }
    return {-1, -1};
}

// Only regular files are opened, and never with a wait: a pipe or device
// under a file's name (a document, the settings, the user's cities) would
// block the program or never end.
TEST_F(FilesTest, EveryReaderRefusesWhatIsNoRegularFileAtOnce)
{
    WriteText("plain", "abc");
    // A plain open of a pipe for reading blocks until a writer comes, and none does here, so a
    // reader that waits would hang the test.
    ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
    ::mkdir(Path("folder").c_str(), 0700);
    const struct {
        std::string path;
        int error;  // 0: opens
    } cases[] = {
        {Path("plain"), 0},         {Path("fifo"), EINVAL}, {"/dev/null", EINVAL},
        {Path("folder"), EISDIR},   {Path("missing"), ENOENT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Cleared so that an errno left by an earlier row cannot satisfy the check below.
        errno = 0;
        const int fd = plat::OpenRegularFile(c.path, O_RDONLY);
        if (c.error == 0) {
            ASSERT_GE(fd, 0);
            EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);  // reads block as usual
            // Close-on-exec keeps the descriptor from being inherited by programs started later.
            EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
            ::close(fd);
        } else {
            EXPECT_EQ(fd, -1);
            EXPECT_EQ(errno, c.error);
        }
        CFile file;
        EXPECT_EQ(file.Open(c.path, CFile::modeRead), c.error == 0);
        EXPECT_EQ(file.Open(c.path, CFile::modeWrite), c.error == 0);
        // Both stay true unless CFileException arrives, so mapping and whole-file reading are held
        // to the same expectation as the opens above.
        bool mapped = true, read = true;
        try {
            CMappedFile map(c.path);
        } catch (const CFileException&) {
            mapped = false;
        }
        try {
            CArchive::FromFile(c.path);
        } catch (const CFileException&) {
            read = false;
        }
        EXPECT_EQ(mapped, c.error == 0);
        EXPECT_EQ(read, c.error == 0);
    }
}

TEST_F(FilesTest, WritesReadsSeeksAndSizes)
{
    CFile out(Path("a.bin"), CFile::modeCreate | CFile::modeWrite);
    out.Write("hello world", 11);
    EXPECT_EQ(out.GetLength(), 11u);
    out.Close();

    CFile in(Path("a.bin"), CFile::modeRead | CFile::shareDenyWrite);
    char buffer[16] = {};
    EXPECT_EQ(in.Seek(6, CFile::begin), 6u);
    // From position 6 of 11 bytes, 5 are left, so a request for 16 gives 5. The next read gives 0
    // instead of throwing, which is how the end shows.
    EXPECT_EQ(in.Read(buffer, sizeof buffer), 5u);  // short only at the end
    EXPECT_EQ(std::string(buffer, 5), "world");
    EXPECT_EQ(in.Read(buffer, 4), 0u);
    // Offsets from the end are negative to go back: 11 - 5 = 6, and Seek returns the position
    // counted from the start.
    EXPECT_EQ(in.Seek(-5, CFile::end), 6u);
    EXPECT_EQ(in.GetPosition(), 6u);
}

TEST_F(FilesTest, CreateTruncatesUnlessNoTruncate)
{
    WriteText("t.txt", "0123456789");
    {
        // With modeNoTruncate, modeCreate leaves existing contents alone. The block closes the
        // file before ReadText opens it.
        CFile keep(Path("t.txt"), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeReadWrite);
        EXPECT_EQ(keep.GetLength(), 10u);
        // Opening does not move to the end, so without this step "ab" would land on "01".
        keep.SeekToEnd();
        keep.Write("ab", 2);
    }
    EXPECT_EQ(ReadText("t.txt"), "0123456789ab");
    {
        CFile fresh(Path("t.txt"), CFile::modeCreate | CFile::modeWrite);
        EXPECT_EQ(fresh.GetLength(), 0u);
    }
    EXPECT_EQ(ReadText("t.txt"), "");
}

TEST_F(FilesTest, NeverCreatesWithoutModeCreate)
{
    for (const UINT flags : {UINT(CFile::modeRead), UINT(CFile::modeWrite),
                             UINT(CFile::modeReadWrite | CFile::modeNoTruncate)}) {
        // Starts with no cause and an empty name, so what is checked below can only have come from
        // Open. Given an error object, Open reports through it and returns false.
        CFileException error(CFileException::none, 0, "");
        CFile file;
        EXPECT_FALSE(file.Open(Path("missing"), flags, &error));
        EXPECT_EQ(error.m_cause, CFileException::fileNotFound);
        EXPECT_EQ(error.m_lOsError, ENOENT);
        EXPECT_EQ(error.m_strFileName, Path("missing"));
    }
    // Catches an open that fails but still leaves a new file behind.
    EXPECT_TRUE(Entries().empty());
}

TEST_F(FilesTest, OpenFailuresCarryTheCauseOfTheirErrno)
{
    WriteText("plain", "x");
    ::mkdir(Path("folder").c_str(), 0700);
    struct Case {
        std::string path;
        UINT flags;
        int cause;
        int osError;
    };
    // "plain/inside" uses a regular file as a folder, and a name of 300 characters is beyond the
    // 255 bytes that common Linux file systems allow. open(2) lets a folder be opened for reading,
    // so the EISDIR of the last row has to come from a check of the file type.
    const Case cases[] = {
        {Path("missing"), CFile::modeRead, CFileException::fileNotFound, ENOENT},
        {Path("plain/inside"), CFile::modeRead, CFileException::badPath, ENOTDIR},
        {Path(std::string(300, 'n')), CFile::modeCreate | CFile::modeWrite, CFileException::badPath, ENAMETOOLONG},
        {Path("folder"), CFile::modeWrite, CFileException::accessDenied, EISDIR},
        {Path("folder"), CFile::modeRead, CFileException::accessDenied, EISDIR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(CaughtCause([&] { CFile f(c.path, c.flags); }), std::make_pair(c.cause, c.osError));
    }
}

TEST_F(FilesTest, ShortAndInvalidOperationsThrowTheirCauses)
{
    WriteText("short", "abc");
    CFile file(Path("short"), CFile::modeRead);
    char buffer[8];
    // The file has 3 bytes. Read would return a short count here, whereas ReadExact must deliver
    // all 4 or throw.
    EXPECT_EQ(CaughtCause([&] { file.ReadExact(buffer, 4); }).first, CFileException::endOfFile);
    EXPECT_EQ(CaughtCause([&] { file.Seek(-1, CFile::begin); }).first, CFileException::badSeek);
    // EBADF is also what write(2) reports for a descriptor opened for reading only.
    EXPECT_EQ(CaughtCause([&] { file.Write("x", 1); }), std::make_pair(int(CFileException::invalidFile), EBADF));

    file.Close();
    EXPECT_EQ(CaughtCause([&] { file.Read(buffer, 1); }).first, CFileException::invalidFile);
}

TEST_F(FilesTest, StatusGivesModificationTimeAsCreationTime)
{
    WriteText("s", "12345");
    CFileStatus status;
    ASSERT_TRUE(CFile::GetStatus(Path("s"), status));
    EXPECT_EQ(status.m_size, 5u);
    // On Unix, ctime is the time of the last inode change and not of creation, so the modification
    // time is given in both fields.
    EXPECT_EQ(status.m_ctime, status.m_mtime);
    EXPECT_FALSE(CFile::GetStatus(Path("none"), status));
}

TEST_F(FilesTest, MapsAFileReadOnlyUnlessAskedToWrite)
{
    WriteText("m", "mapped");
    {
        CMappedFile map(Path("m"));
        ASSERT_EQ(map.GetSize(), 6u);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(map.GetData()), map.GetSize()), "mapped");
        // A store into a read-only mapping would raise SIGSEGV; the null pointer lets callers find
        // out beforehand.
        EXPECT_EQ(map.GetWritableData(), nullptr);
    }
    {
        CMappedFile map(Path("m"), CMappedFile::mapWrite);
        ASSERT_NE(map.GetWritableData(), nullptr);
        // A store through the mapping changes the file itself, within its mapped size.
        map.GetWritableData()[0] = 'M';
        map.Flush();
    }
    EXPECT_EQ(ReadText("m"), "Mapped");
}

TEST_F(FilesTest, MappingAnEmptyOrMissingFileFailsCleanly)
{
    WriteText("empty", "");
    CMappedFile map;
    // mmap rejects a length of zero, so an empty file needs its own cause. The same map object is
    // used for all three failures, so a failed Open must leave it closed and usable again.
    EXPECT_EQ(CaughtCause([&] { map.Open(Path("empty")); }).first, CFileException::endOfFile);
    EXPECT_FALSE(map.IsOpen());
    EXPECT_EQ(map.GetData(), nullptr);
    EXPECT_EQ(map.GetSize(), 0u);
    EXPECT_EQ(CaughtCause([&] { map.Open(Path("missing")); }).first, CFileException::fileNotFound);
    EXPECT_EQ(CaughtCause([&] { map.Open(Folder()); }).first, CFileException::accessDenied);
}

TEST_F(FilesTest, AtomicWriteReplacesTheFileAndLeavesNoTemporary)
{
    WriteText("data.dat", "old");
    plat::AtomicWriteFile(Path("data.dat"), std::string("new contents"));
    EXPECT_EQ(ReadText("data.dat"), "new contents");
    plat::AtomicWriteFile(Path("fresh.dat"), std::vector<uint8_t>{1, 2, 0, 3});
    // The length is passed because a string built from the bare literal would stop at the zero
    // byte.
    EXPECT_EQ(ReadText("fresh.dat"), std::string("\x01\x02\x00\x03", 4));

    struct stat st;
    ASSERT_EQ(::stat(Path("fresh.dat").c_str(), &st), 0);
    // The mask strips the file type bits. A file made by an atomic write is readable and writable
    // by its owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(Entries(), (std::set<std::string>{"data.dat", "fresh.dat"}));
}

TEST_F(FilesTest, AtomicWriteWithAFailedRenameKeepsTheOldFile)
{
    WriteText("keep.dat", "old");
    std::string renamedFrom;
    // Stands in for rename(2) and fails the way it does, with errno set and -1 returned. The
    // lambda refers to the local renamedFrom, so it must not stay installed after this test.
    const auto previous = plat::SetAtomicRenameOverride([&](const std::string& from, const std::string&) {
        renamedFrom = from;
        errno = EIO;
        return -1;
    });
    const auto caught = CaughtCause([&] { plat::AtomicWriteFile(Path("keep.dat"), std::string("new")); });
    // Put back before the first check, so a failing check cannot leave the override to later
    // tests.
    plat::SetAtomicRenameOverride(previous);

    EXPECT_EQ(caught, std::make_pair(int(CFileException::hardIO), EIO));
    // rename(2) cannot cross file systems, which is why the temporary belongs beside its target.
    // rfind with position 0 tests for a prefix.
    EXPECT_EQ(renamedFrom.rfind(Folder() + "/.keep.dat.", 0), 0u);  // the temporary is in the same folder
    EXPECT_EQ(ReadText("keep.dat"), "old");
    EXPECT_EQ(Entries(), std::set<std::string>{"keep.dat"});
}

TEST_F(FilesTest, AtomicWriteIntoAMissingFolderThrows)
{
    EXPECT_EQ(CaughtCause([&] { plat::AtomicWriteFile(Path("no/such.dat"), std::string("x")); }).first,
              CFileException::fileNotFound);
    // With the slash at the end there is no file name to write to, which is a bad path and not a
    // missing file.
    EXPECT_EQ(CaughtCause([&] { plat::AtomicWriteFile(Folder() + "/", std::string("x")); }).first,
              CFileException::badPath);
    EXPECT_TRUE(Entries().empty());
}

TEST_F(FilesTest, StaleTemporariesOfTheFileAloneAreRemoved)
{
    WriteText("data.dat", "kept");
    WriteText(".data.dat.tmpAb12Cd", "");
    WriteText(".data.dat.tmpzz99ZZ", "half");
    WriteText(".data.dat.tmpshort", "not ours: one character short");
    WriteText(".other.dat.tmpAb12Cd", "another file's");
    WriteText("data.dat.tmpAb12Cd", "no leading dot");
    ::mkdir(Path(".data.dat.tmpFolder").c_str(), 0700);

    // The two names with six letters or digits go, whether empty or not. ".tmpFolder" has a
    // fitting name as well but is a directory, so it stays.
    EXPECT_EQ(plat::RemoveStaleTemporaries(Path("data.dat")), 2u);
    EXPECT_EQ(Entries(), (std::set<std::string>{"data.dat", ".data.dat.tmpshort", ".other.dat.tmpAb12Cd",
                                                "data.dat.tmpAb12Cd", ".data.dat.tmpFolder"}));
    EXPECT_EQ(ReadText("data.dat"), "kept");
    // A missing folder counts as nothing to remove and does not throw.
    EXPECT_EQ(plat::RemoveStaleTemporaries(Path("missing/data.dat")), 0u);
}

// What a killed write left beside a file goes at the next write of that
// file; nothing else there does, and nothing is followed through a link.
TEST_F(FilesTest, AWriteFirstRemovesWhatAKilledWriteOfTheSameFileLeft)
{
    enum Kind { plainFile, heldFile, link, folder, pipe };
    // The first two rows are the ones to go. The others differ from them in kind, in being locked,
    // or in name: five or seven characters after ".tmp", a dash among them, another file's name,
    // or no leading dot.
    const struct {
        const char* name;
        Kind kind;
        bool removed;
    } rows[] = {
        {".data.dat.tmpAb12Cd", plainFile, true},
        {".data.dat.tmp000000", plainFile, true},
        {".data.dat.tmpHeld00", heldFile, false},  // a write in progress elsewhere
        {".data.dat.tmpLink00", link, false},
        {".data.dat.tmpDir000", folder, false},
        {".data.dat.tmpPipe00", pipe, false},
        {".data.dat.tmpshort", plainFile, false},
        {".data.dat.tmpAb12Cd7", plainFile, false},
        {".data.dat.tmpAb-2Cd", plainFile, false},
        {".other.dat.tmpAb12Cd", plainFile, false},
        {"data.dat.tmpAb12Cd", plainFile, false},
    };
    ::mkdir(Path("elsewhere").c_str(), 0700);
    WriteText("elsewhere/target", "not to be touched");
    // These descriptors stay open through the write below, since closing one would release its
    // lock.
    std::vector<int> held;
    std::set<std::string> kept{"data.dat", "elsewhere"};
    for (const auto& r : rows) {
        const std::string path = Path(r.name);
        switch (r.kind) {
        case plainFile: WriteText(r.name, "left by a killed write"); break;
        case heldFile: {
            WriteText(r.name, "being written");
            const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            // A flock lock belongs to the open file description, so a second open of the file
            // conflicts with it even inside one process. That lets this test play the other writer
            // without a second process.
            ASSERT_EQ(::flock(fd, LOCK_EX), 0);
            held.push_back(fd);
            break;
        }
        // The target exists, so a clean-up that followed the link would have something to damage;
        // ReadText checks it afterwards.
        case link: ASSERT_EQ(::symlink(Path("elsewhere/target").c_str(), path.c_str()), 0); break;
        case folder: ASSERT_EQ(::mkdir(path.c_str(), 0700), 0); break;
        case pipe: ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); break;
        }
        if (!r.removed)
            kept.insert(r.name);
    }

    // No clean-up is called before this: the write itself has to remove the stale files.
    plat::AtomicWriteFile(Path("data.dat"), std::string("new"));
    EXPECT_EQ(ReadText("data.dat"), "new");
    EXPECT_EQ(Entries(), kept);
    EXPECT_EQ(ReadText("elsewhere/target"), "not to be touched");

    // Once its writer has gone, the held one is stale too.
    for (const int fd : held)
        ::close(fd);
    // The link, the folder and the pipe are still there and must not be counted.
    EXPECT_EQ(plat::RemoveStaleTemporaries(Path("data.dat")), held.size());
}

// A clean-up while a write of the same file is under way (another thread
// saving it) leaves that write's temporary alone.
TEST_F(FilesTest, ACleanUpDuringAWriteLeavesItsTemporary)
{
    WriteText("busy.dat", "old");
    for (const plat::AtomicWriteStep at :
         {plat::AtomicWriteStep::created, plat::AtomicWriteStep::halfWritten, plat::AtomicWriteStep::closed}) {
        size_t removed = 0;
        // The hook runs in the middle of AtomicWriteFile, so the clean-up meets the temporary at
        // exactly the chosen step.
        const auto previous = plat::SetAtomicWriteStepHook([&](plat::AtomicWriteStep step) {
            if (step == at)
                removed += plat::RemoveStaleTemporaries(Path("busy.dat"));
        });
        const auto caught = CaughtCause([&] { plat::AtomicWriteFile(Path("busy.dat"), std::string("new")); });
        plat::SetAtomicWriteStepHook(previous);
        // -1 means nothing was thrown. Had the temporary been removed, the rename would have found
        // no source and the write would have failed.
        EXPECT_EQ(caught.first, -1) << static_cast<int>(at);
        EXPECT_EQ(removed, 0u) << static_cast<int>(at);
        EXPECT_EQ(ReadText("busy.dat"), "new") << static_cast<int>(at);
        EXPECT_EQ(Entries(), std::set<std::string>{"busy.dat"}) << static_cast<int>(at);
        // Restores the old text, so that "new" in the next round proves a new write.
        WriteText("busy.dat", "old");
    }
}

// A helper process saves in a loop and is killed at random moments; after
// each kill the file is whole (old or new) and the start-up clean-up leaves
// no temporary beside it.
TEST_F(FilesTest, SavesKilledAtRandomLeaveAWholeFileAndNoTemporary)
{
    // The texts differ in both letter and length, so a mixed, cut or empty file equals neither.
    const std::string oldText(64 * 1024, 'o');
    const std::string newText(48 * 1024, 'n');
    // The file must exist before the first kill, which may come before the child has saved
    // anything.
    plat::AtomicWriteFile(Path("saved.dat"), oldText);
    // The fixed seed repeats the delays from run to run, though where a kill lands still depends
    // on scheduling.
    std::mt19937 random(24);
    std::uniform_int_distribution<int> delayUs(0, 3000);
    int killedMidWrite = 0;
    for (int kill = 0; kill < 200; ++kill) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child must never return into the test framework, or it would run the remaining
            // tests a second time. It loops until killed and leaves through _exit if a save
            // throws.
            for (unsigned i = 0;; ++i) {
                try {
                    plat::AtomicWriteFile(Path("saved.dat"), i % 2 ? oldText : newText);
                } catch (...) {
                    ::_exit(1);
                }
            }
        }
        ::usleep(static_cast<useconds_t>(delayUs(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        // Waiting until the child is gone means nothing writes to the folder during the checks
        // below.
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // False if the child left through _exit(1), that is, if a save threw.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saving process failed on its own";

        const std::string text = ReadText("saved.dat");
        ASSERT_TRUE(text == oldText || text == newText) << "kill " << kill << " left " << text.size() << " bytes";
        // Adds 1 when something besides saved.dat is present. It has to be counted before the
        // clean-up on the next line removes the evidence.
        killedMidWrite += Entries().size() > 1;
        plat::RemoveStaleTemporaries(Path("saved.dat"));
        ASSERT_EQ(Entries(), std::set<std::string>{"saved.dat"}) << "kill " << kill;
    }
    // Most kills land inside a write; otherwise the test proved nothing.
    EXPECT_GT(killedMidWrite, 0);
}

}  // namespace
