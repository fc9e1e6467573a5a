/*
 * Wraps POSIX descriptors and mappings in owning classes that turn errno into CFileException, and
 * replaces whole files atomically. CFile and CMappedFile both open through OpenRegularFile, which
 * turns away anything but regular files. AtomicWriteFile clears old temporaries, writes and locks
 * a new one beside the target, syncs it and renames it over the target. The lock is what lets the
 * clean-up tell a live temporary from an abandoned one. Two process-wide hooks let tests watch the
 * steps or replace the rename.
 */
#include "platform/base/files.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "platform/base/paths.h"

namespace {

// Takes the error as an argument so that callers can save errno before clean-up calls overwrite
// it.
[[noreturn]] void ThrowErrno(int err, const std::string& name)
{
    throw CFileException(CFileException::CauseFromErrno(err), err, name);
}

// Writes every byte, retrying after signals and partial writes.
bool WriteAll(int fd, const void* data, size_t size, int& err)
{
    const auto* p = static_cast<const uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            err = errno;
            return false;
        }
        // No progress on a non-empty write would loop forever, so it counts as a full disk.
        if (n == 0) {
            err = ENOSPC;
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// An empty function means that the real rename is used.
plat::RenameFunction& RenameOverride()
{
    static plat::RenameFunction fn;
    return fn;
}

plat::AtomicWriteStepHook& StepHook()
{
    static plat::AtomicWriteStepHook hook;
    return hook;
}

// The hook runs synchronously in the writing thread, between two steps of the write.
void Step(plat::AtomicWriteStep step)
{
    if (const plat::AtomicWriteStepHook& hook = StepHook())
        hook(step);
}

}  // namespace

// ---------------------------------------------------------------- CFile

CFile::CFile(const std::string& path, UINT flags)
{
    CFileException error(CFileException::none, 0, path);
    if (!Open(path, flags, &error))
        throw error;
}

// The source is left with -1, so exactly one object closes the descriptor.
CFile::CFile(CFile&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_strFileName(std::move(other.m_strFileName))
{
}

CFile& CFile::operator=(CFile&& other) noexcept
{
    // Without this test a self-move would close the object's own file.
    if (this != &other) {
        Abort();
        m_fd = std::exchange(other.m_fd, -1);
        m_strFileName = std::move(other.m_strFileName);
    }
    return *this;
}

CFile::~CFile() { Abort(); }

bool CFile::Open(const std::string& path, UINT flags, CFileException* error)
{
    // The previous file is closed even if the new open then fails; the object is closed
    // afterwards, though GetFilePath() still gives the old name.
    Abort();
    int oflags = O_CLOEXEC;
    // The low two bits hold the access mode; modeRead is 0 and so cannot be tested as a flag. The
    // value 3 names no mode and is refused.
    switch (flags & 3) {
    case modeRead: oflags |= O_RDONLY; break;
    case modeWrite: oflags |= O_WRONLY; break;
    case modeReadWrite: oflags |= O_RDWR; break;
    default:
        if (error)
            *error = CFileException(CFileException::genericException, EINVAL, path);
        return false;
    }
    // Creating empties an existing file unless modeNoTruncate is given as well; modeNoTruncate
    // without modeCreate has no effect.
    if (flags & modeCreate) {
        oflags |= O_CREAT;
        if (!(flags & modeNoTruncate))
            oflags |= O_TRUNC;
    }

    const int fd = plat::OpenRegularFile(path, oflags);
    const int err = fd < 0 ? errno : 0;
    if (err != 0) {
        if (error)
            *error = CFileException(CFileException::CauseFromErrno(err), err, path);
        return false;
    }
    m_fd = fd;
    m_strFileName = path;
    return true;
}

void CFile::Close()
{
    // Closing a file that is not open does nothing, so Close() may follow Abort() or another
    // Close().
    if (m_fd < 0)
        return;
    // Linux releases the descriptor even when close fails: never retry.
    const int rc = ::close(std::exchange(m_fd, -1));
    // m_fd is already -1 here, so the object counts as closed even when this throws.
    if (rc != 0 && errno != EINTR)
        Throw(errno);
}

// Drops any close error, as the destructor and the noexcept moves need. Call Close() instead after
// writing, to learn of a late write failure.
void CFile::Abort()
{
    if (m_fd >= 0)
        ::close(std::exchange(m_fd, -1));
}

void CFile::Throw(int err) const { ThrowErrno(err, m_strFileName); }

// Loops because read may deliver less than asked before the end of the file. If a later read
// fails, the bytes already fetched are in the buffer and the position has moved past them.
size_t CFile::Read(void* buffer, size_t count)
{
    if (m_fd < 0)
        Throw(EBADF);
    auto* p = static_cast<uint8_t*>(buffer);
    size_t total = 0;
    while (total < count) {
        const ssize_t n = ::read(m_fd, p + total, count - total);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            Throw(errno);
        }
        if (n == 0)
            break;
        total += static_cast<size_t>(n);
    }
    return total;
}

// On a short file the buffer holds what there was and the position is at the end.
void CFile::ReadExact(void* buffer, size_t count)
{
    if (Read(buffer, count) != count)
        throw CFileException(CFileException::endOfFile, 0, m_strFileName);
}

// A failure may come after part of the data was written; nothing is rolled back.
void CFile::Write(const void* buffer, size_t count)
{
    if (m_fd < 0)
        Throw(EBADF);
    int err = 0;
    if (!WriteAll(m_fd, buffer, count, err))
        Throw(err);
}

// Returns the new position from the start of the file. Positions past the end are allowed, and the
// file grows only if something is written there.
uint64_t CFile::Seek(int64_t offset, UINT from)
{
    if (m_fd < 0)
        Throw(EBADF);
    int whence;
    switch (from) {
    case begin: whence = SEEK_SET; break;
    case current: whence = SEEK_CUR; break;
    case end: whence = SEEK_END; break;
    default: throw CFileException(CFileException::badSeek, EINVAL, m_strFileName);
    }
    const off_t pos = ::lseek(m_fd, static_cast<off_t>(offset), whence);
    if (pos < 0) {
        // EINVAL here means a position before the start.
        if (errno == EINVAL)
            throw CFileException(CFileException::badSeek, EINVAL, m_strFileName);
        Throw(errno);
    }
    return static_cast<uint64_t>(pos);
}

uint64_t CFile::GetPosition() const
{
    if (m_fd < 0)
        Throw(EBADF);
    // Moving by zero from the current position reports it without changing it.
    const off_t pos = ::lseek(m_fd, 0, SEEK_CUR);
    if (pos < 0)
        Throw(errno);
    return static_cast<uint64_t>(pos);
}

uint64_t CFile::GetLength() const
{
    if (m_fd < 0)
        Throw(EBADF);
    struct stat st;
    if (::fstat(m_fd, &st) != 0)
        Throw(errno);
    return static_cast<uint64_t>(st.st_size);
}

// Cuts the file or extends it with zero bytes; the read and write position stays where it was,
// even if that is now past the end.
void CFile::SetLength(uint64_t length)
{
    if (m_fd < 0)
        Throw(EBADF);
    // off_t is signed, so a larger value would turn negative in the cast below. EFBIG is reported
    // as diskFull.
    if (length > static_cast<uint64_t>(INT64_MAX))
        Throw(EFBIG);
    int rc;
    do {
        rc = ::ftruncate(m_fd, static_cast<off_t>(length));
    } while (rc != 0 && errno == EINTR);
    if (rc != 0)
        Throw(errno);
}

// Follows links. On failure status is left unchanged and errno tells why.
bool CFile::GetStatus(const std::string& path, CFileStatus& status)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return false;
    status.m_ctime = st.st_mtime;
    status.m_mtime = st.st_mtime;
    status.m_atime = st.st_atime;
    status.m_size = static_cast<uint64_t>(st.st_size);
    char resolved[PATH_MAX];
    // Falls back to the path as given when it cannot be resolved.
    status.m_szFullName = ::realpath(path.c_str(), resolved) ? std::string(resolved) : path;
    return true;
}

// An existing file at the target is replaced. The exception names the source, even when the target
// is at fault.
void CFile::Rename(const std::string& from, const std::string& to)
{
    if (::rename(from.c_str(), to.c_str()) != 0)
        ThrowErrno(errno, from);
}

// ---------------------------------------------------------- CMappedFile

CMappedFile::CMappedFile(const std::string& path, UINT mode) { Open(path, mode); }

// Clearing the source's pointer keeps its destructor from unmapping memory that now belongs here.
CMappedFile::CMappedFile(CMappedFile&& other) noexcept
    : m_pData(std::exchange(other.m_pData, nullptr)),
      m_nSize(std::exchange(other.m_nSize, 0)),
      m_bWritable(std::exchange(other.m_bWritable, false)),
      m_strFileName(std::move(other.m_strFileName))
{
}

CMappedFile& CMappedFile::operator=(CMappedFile&& other) noexcept
{
    if (this != &other) {
        Close();
        m_pData = std::exchange(other.m_pData, nullptr);
        m_nSize = std::exchange(other.m_nSize, 0);
        m_bWritable = std::exchange(other.m_bWritable, false);
        m_strFileName = std::move(other.m_strFileName);
    }
    return *this;
}

CMappedFile::~CMappedFile() { Close(); }

// Drops any earlier mapping first, so pointers from GetData() become invalid even if this open
// fails. Members are set only once the mapping exists.
void CMappedFile::Open(const std::string& path, UINT mode)
{
    Close();
    const bool writable = (mode & mapWrite) != 0;
    const int fd = plat::OpenRegularFile(path, writable ? O_RDWR : O_RDONLY);
    if (fd < 0)
        ThrowErrno(errno, path);

    struct stat st;
    if (::fstat(fd, &st) != 0) {
        // Saved because close may change errno.
        const int err = errno;
        ::close(fd);
        ThrowErrno(err, path);
    }
    // mmap refuses a length of zero, so an empty file is reported before trying.
    if (st.st_size <= 0) {
        ::close(fd);
        throw CFileException(CFileException::endOfFile, 0, path);
    }

    const size_t size = static_cast<size_t>(st.st_size);
    // MAP_SHARED carries changes through to the file; a read-only mapping has none to carry.
    void* p = ::mmap(nullptr, size, writable ? PROT_READ | PROT_WRITE : PROT_READ,
                     writable ? MAP_SHARED : MAP_PRIVATE, fd, 0);
    const int err = p == MAP_FAILED ? errno : 0;
    ::close(fd);  // the mapping keeps the file
    if (err != 0)
        ThrowErrno(err, path);

    m_pData = static_cast<uint8_t*>(p);
    m_nSize = size;
    m_bWritable = writable;
    m_strFileName = path;
}

// Invalidates pointers handed out by GetData() and GetWritableData(). Repeated calls do nothing,
// and the file name is kept.
void CMappedFile::Close()
{
    if (m_pData) {
        ::munmap(m_pData, m_nSize);
        m_pData = nullptr;
        m_nSize = 0;
        m_bWritable = false;
    }
}

// MS_SYNC waits until the changes are written. A closed or read-only mapping has nothing to flush
// and succeeds.
void CMappedFile::Flush()
{
    if (m_pData && m_bWritable && ::msync(m_pData, m_nSize, MS_SYNC) != 0)
        ThrowErrno(errno, m_strFileName);
}

// ------------------------------------------------------ AtomicWriteFile

namespace plat {

// mode matters only when flags contain O_CREAT, and the umask still applies to it.
int OpenRegularFile(const std::string& path, int flags, unsigned mode)
{
    int fd;
    do {
        // O_NONBLOCK keeps the open from waiting on a pipe without a partner; O_NOCTTY keeps a
        // terminal from becoming the controlling one.
        fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, static_cast<mode_t>(mode));
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return -1;
    struct stat st;
    int err = 0;
    // Checks the descriptor rather than the path, so the answer concerns the very object that was
    // opened.
    if (::fstat(fd, &st) != 0)
        err = errno;
    else if (S_ISDIR(st.st_mode))
        err = EISDIR;
    else if (!S_ISREG(st.st_mode))
        err = EINVAL;
    // Reads and writes of the file itself block as usual.
    else if ((flags & O_NONBLOCK) == 0 && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
        err = errno;
    if (err != 0) {
        ::close(fd);
        // Set after the close, which may have overwritten errno, because callers read it.
        errno = err;
        return -1;
    }
    return fd;
}

AtomicWriteStepHook SetAtomicWriteStepHook(AtomicWriteStepHook hook)
{
    return std::exchange(StepHook(), std::move(hook));
}

RenameFunction SetAtomicRenameOverride(RenameFunction fn)
{
    return std::exchange(RenameOverride(), std::move(fn));
}

namespace {

// Takes the lock on an open temporary, then makes sure its name still
// leads to it (a clean-up or a writer may have moved in between).
bool LockedUnderName(int fd, const std::string& name)
{
    struct stat opened {}, named {};
    // LOCK_NB fails at once if another open holds the lock. Device and inode together identify the
    // file, and lstat sees a link at that name as the link itself, which then does not match.
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 && ::lstat(name.c_str(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// Where AtomicWriteFile puts its temporary files: "." + name + ".tmp" and six
// characters from mkstemp, in the file's own folder.
struct TempNaming {
    // "/data/a.txt" gives folderPrefix "/data/", base "a.txt" and prefix ".a.txt.tmp". A path
    // without a slash gets an empty folderPrefix, so its temporary is relative too. A path ending
    // in a slash gets an empty base, which callers must reject.
    explicit TempNaming(const std::string& path)
    {
        const size_t slash = path.rfind('/');
        folder = FolderOf(path);
        folderPrefix = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
        base = slash == std::string::npos ? path : path.substr(slash + 1);
        prefix = "." + base + ".tmp";
    }
    static constexpr size_t kRandomChars = 6;
    std::string folder;
    std::string folderPrefix;
    std::string base;
    std::string prefix;
};

}  // namespace

size_t RemoveStaleTemporaries(const std::string& path)
{
    const TempNaming naming(path);
    if (naming.base.empty())
        return 0;
    DIR* dir = ::opendir(naming.folder.c_str());
    if (!dir)
        return 0;
    // Names are collected first and removed after the folder is closed, so the listing is not
    // changed while it is being read.
    std::vector<std::string> stale;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        // The exact length keeps other names with the same beginning out: for "a.txt" the prefix
        // has 10 characters, so only names of 16 qualify.
        if (name.size() != naming.prefix.size() + TempNaming::kRandomChars ||
            name.compare(0, naming.prefix.size(), naming.prefix) != 0)
            continue;
        const bool random = std::all_of(name.begin() + naming.prefix.size(), name.end(), [](char c) {
            return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        });
        if (random)
            stale.push_back(naming.folderPrefix + name);
    }
    ::closedir(dir);
    size_t removed = 0;
    for (const std::string& file : stale) {
        // Only plain files: a folder, link or pipe of that name is not ours.
        const int fd = OpenRegularFile(file, O_RDONLY | O_NOFOLLOW);
        // A file that has vanished or cannot be opened is passed over; the clean-up never reports
        // failure.
        if (fd < 0)
            continue;
        // A writer holds a lock on its temporary until it has been renamed;
        // the kernel drops it with a killed writer.
        if (LockedUnderName(fd, file) && ::unlink(file.c_str()) == 0)
            ++removed;
        ::close(fd);
    }
    return removed;
}

namespace {

// Makes the temporary for path and locks it, so that a clean-up running
// meanwhile (another thread's write of the same file) leaves it alone.
// Gives the descriptor and its name, or -1 with errno set.
int CreateLockedTemporary(const TempNaming& naming, std::string* temp)
{
    // Limits the retries when clean-ups keep winning the race; the EBUSY set at the end reaches
    // the caller as sharingViolation.
    constexpr int kTries = 4;
    for (int i = 0; i < kTries; ++i) {
        // mkstemp creates the file with mode 0600 whatever the umask.
        *temp = naming.folderPrefix + naming.prefix + "XXXXXX";
        // mkostemp replaces the six X characters inside the string itself, which is why the
        // pattern is rebuilt on each round.
        const int fd = ::mkostemp(&(*temp)[0], O_CLOEXEC);
        if (fd < 0)
            return -1;
        // Between the creation and the lock a clean-up may have taken the
        // name away; then it is not ours any more.
        if (LockedUnderName(fd, *temp))
            return fd;
        ::close(fd);
    }
    errno = EBUSY;
    return -1;
}

}  // namespace

// Concurrent writes of one path each use their own temporary, so the last rename wins and contents
// never mix.
void AtomicWriteFile(const std::string& path, const void* data, size_t size)
{
    const TempNaming naming(path);
    const std::string& folder = naming.folder;
    if (naming.base.empty())
        throw CFileException(CFileException::badPath, EISDIR, path);

    // What an earlier write that was killed left behind goes first.
    RemoveStaleTemporaries(path);
    std::string temp;
    const int fd = CreateLockedTemporary(naming, &temp);
    if (fd < 0)
        ThrowErrno(errno, path);
    // Keeps the lock (it belongs to the open file, not to one descriptor)
    // until the rename, after the checked close below.
    const int lockFd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);

    Step(AtomicWriteStep::created);
    int err = 0;
    // Written in two parts only to give the halfWritten step a place: 5 bytes go as 2 and 3. A
    // size of 0 writes nothing and leaves an empty file.
    const size_t half = size / 2;
    bool ok = WriteAll(fd, data, half, err);
    if (ok) {
        Step(AtomicWriteStep::halfWritten);
        ok = WriteAll(fd, static_cast<const uint8_t*>(data) + half, size - half, err);
    }
    if (ok)
        Step(AtomicWriteStep::written);
    // The data must be on disk before the rename; otherwise a power loss could leave the final
    // name on an incomplete file.
    if (ok && ::fsync(fd) != 0) {
        err = errno;
        ok = false;
    }
    if (ok)
        Step(AtomicWriteStep::synced);
    // The descriptor is closed in any case, but its error counts only if nothing failed earlier,
    // so the first cause is the one reported.
    if (::close(fd) != 0 && ok && errno != EINTR) {
        err = errno;
        ok = false;
    }
    if (ok) {
        Step(AtomicWriteStep::closed);
        const RenameFunction& hook = RenameOverride();
        // Cleared so that an override that fails without setting errno is reported as EIO, not as
        // some stale error.
        errno = 0;
        const int rc = hook ? hook(temp, path) : ::rename(temp.c_str(), path.c_str());
        if (rc != 0) {
            err = errno != 0 ? errno : EIO;
            ok = false;
        }
    }
    if (!ok) {
        ::unlink(temp.c_str());
        // Released after the unlink, so no clean-up takes the file in between. lockFd is -1 if the
        // duplication failed; the lock then ended with the close above.
        if (lockFd >= 0)
            ::close(lockFd);
        ThrowErrno(err, path);
    }
    // The temporary name is gone by now, so there is nothing left for the lock to protect.
    if (lockFd >= 0)
        ::close(lockFd);
    Step(AtomicWriteStep::renamed);

    // The rename is only durable once the folder entry is on disk. The new
    // file is already in place, so a failure here is not reported.
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
}

void AtomicWriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // An empty vector may give a null pointer, which is never read for size 0.
    AtomicWriteFile(path, bytes.data(), bytes.size());
}

void AtomicWriteFile(const std::string& path, const std::string& bytes)
{
    AtomicWriteFile(path, bytes.data(), bytes.size());
}

}  // namespace plat
