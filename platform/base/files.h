// Plain POSIX files with the open flags and error causes the document and
// data readers were written against, a read-only (or writable) memory
// mapping, and the one way the program replaces a file it owns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/base/exceptions.h"
#include "platform/base/wintypes.h"

struct CFileStatus {
    int64_t m_ctime = 0;  // there is no creation time on Linux: st_mtime
    int64_t m_mtime = 0;  // seconds since 1970
    int64_t m_atime = 0;
    uint64_t m_size = 0;
    std::string m_szFullName;
};

class CFile {
public:
    enum OpenFlags : UINT {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareCompat = 0x0000,  // share modes are accepted and ignored
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeNoInherit = 0x0080,
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
        typeText = 0x4000,
        typeBinary = 0x8000,
    };
    // Where Seek counts from. Constants rather than enumerators: a class's
    // enumerators named begin and end shadow the free begin and end functions
    // other headers declare, which clang warns of.
    static constexpr UINT begin = 0, current = 1, end = 2;

    CFile() = default;
    // Opens or throws CFileException.
    CFile(const std::string& path, UINT flags);
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;
    CFile(CFile&& other) noexcept;
    CFile& operator=(CFile&& other) noexcept;
    ~CFile();  // closes without throwing

    // False on failure; the cause goes to *error when given.
    bool Open(const std::string& path, UINT flags, CFileException* error = nullptr);
    bool IsOpen() const { return m_fd >= 0; }
    void Close();  // throws when the close reports an error
    void Abort();  // closes and never throws

    // Reads up to count bytes; fewer only at the end of the file.
    size_t Read(void* buffer, size_t count);
    // Reads exactly count bytes or throws endOfFile.
    void ReadExact(void* buffer, size_t count);
    void Write(const void* buffer, size_t count);
    uint64_t Seek(int64_t offset, UINT from);
    uint64_t SeekToEnd() { return Seek(0, end); }
    uint64_t GetPosition() const;
    uint64_t GetLength() const;
    void SetLength(uint64_t length);

    const std::string& GetFilePath() const { return m_strFileName; }

    static bool GetStatus(const std::string& path, CFileStatus& status);
    static void Rename(const std::string& from, const std::string& to);

private:
    [[noreturn]] void Throw(int err) const;

    int m_fd = -1;
    std::string m_strFileName;
};

// A whole file mapped into memory. Opens read-only unless mapWrite is asked
// for; an empty file cannot be mapped and throws endOfFile.
class CMappedFile {
public:
    enum MapMode : UINT { mapRead = 0, mapWrite = 1 };

    CMappedFile() = default;
    CMappedFile(const std::string& path, UINT mode = mapRead);  // throws CFileException
    CMappedFile(const CMappedFile&) = delete;
    CMappedFile& operator=(const CMappedFile&) = delete;
    CMappedFile(CMappedFile&& other) noexcept;
    CMappedFile& operator=(CMappedFile&& other) noexcept;
    ~CMappedFile();

    void Open(const std::string& path, UINT mode = mapRead);  // throws CFileException
    void Close();
    bool IsOpen() const { return m_pData != nullptr; }

    const uint8_t* GetData() const { return m_pData; }
    // Null unless opened with mapWrite.
    uint8_t* GetWritableData() { return m_bWritable ? m_pData : nullptr; }
    size_t GetSize() const { return m_nSize; }
    void Flush();  // msync of a writable mapping
    const std::string& GetFilePath() const { return m_strFileName; }

private:
    uint8_t* m_pData = nullptr;
    size_t m_nSize = 0;
    bool m_bWritable = false;
    std::string m_strFileName;
};

namespace plat {

// Opens path with open(2) flags (O_CLOEXEC is added) when it names a
// regular file; -1 otherwise, with errno set (EISDIR for a folder, EINVAL
// for a pipe, socket or device). The open itself never blocks, so a FIFO
// planted where a file is expected cannot hang the program.
int OpenRegularFile(const std::string& path, int flags, unsigned mode = 0666);

// Replaces path with the given bytes so that a reader sees either the old
// file or the whole new one: a temporary file (mode 0600) in the same
// folder, fsync, rename over path, fsync of the folder. Throws
// CFileException on failure, after removing the temporary file; the old file
// is then untouched.
void AtomicWriteFile(const std::string& path, const void* data, size_t size);
void AtomicWriteFile(const std::string& path, const std::vector<uint8_t>& bytes);
void AtomicWriteFile(const std::string& path, const std::string& bytes);

// Removes the temporary files that AtomicWriteFile left beside path when a
// process was killed during a write: only plain files of its own naming,
// never through a link, and never one a live write still holds. Each write
// runs it first; call it at start-up too for a file that may not be written
// for a while. Returns the count.
size_t RemoveStaleTemporaries(const std::string& path);

// Test seam: replaces the rename step of AtomicWriteFile. The function
// returns 0 or -1 with errno set, like rename(2). An empty function restores
// the real rename. Returns the previous override.
using RenameFunction = std::function<int(const std::string& from, const std::string& to)>;
RenameFunction SetAtomicRenameOverride(RenameFunction fn);

// Test seam: called at each point of AtomicWriteFile where a kill would
// leave the disk in a different state, so that a test can end the process
// there. An empty function removes it; gives the previous one.
enum class AtomicWriteStep { created, halfWritten, written, synced, closed, renamed };
using AtomicWriteStepHook = std::function<void(AtomicWriteStep step)>;
AtomicWriteStepHook SetAtomicWriteStepHook(AtomicWriteStepHook hook);

}  // namespace plat
