/*
 * Reads and grows a file of fixed-size records through a read-only mapping, and reads and appends
 * typed blocks in a second file. Open checks the length and maps the file; GetRecord then decodes
 * straight from the view. Append closes the view, writes through a handle of its own and calls
 * Open again, so indices stay valid while byte pointers do not. In the block store, m_nPending
 * carries a chain from one ReadBlock to the next, so the reads of a chain must follow one another
 * directly.
 */
#include "mapengine/FeatureRecordFile.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/base/codepage.h"
#include "platform/ui/messagebox.h"

const char* const kAppendFeatureFailedText = "Unable to add new feature record.";

namespace {

// Builds the word from single bytes, so neither the host's byte order nor alignment matters. Each
// byte is widened to unsigned before its shift, since shifting 0x80 or more by 24 would overflow
// an int. 4C FF FF FF gives 0xFFFFFF4C, which is -180; PutI32 does the reverse.
int32_t GetI32(const uint8_t* p)
{
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                                (static_cast<uint32_t>(p[2]) << 16) |
                                (static_cast<uint32_t>(p[3]) << 24));
}

void PutI32(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

std::string FileErrorText(const CFileException& e) { return e.GetErrorMessage(); }

}  // namespace

// ---------------------------------------------------------------------------
// FeatureRecord

FeatureRecord FeatureRecord::Decode(const uint8_t* b)
{
    FeatureRecord r;
    r.nCategory = GetI32(b + 0);
    r.nCode = GetI32(b + 4);
    r.nReserved0 = GetI32(b + 8);
    r.dwReserved = static_cast<DWORD>(GetI32(b + 12));
    const char* name = reinterpret_cast<const char*>(b + 16);
    // The search stops at kNameBytes, so a name that fills the field without a zero yields 20
    // bytes, and nothing of the longitude behind it is read.
    const size_t len = static_cast<size_t>(
        std::find(name, name + kNameBytes, '\0') - name);
    r.strName = plat::Cp1252ToUtf8(std::string_view(name, len));
    r.nLongitude = GetI32(b + 36);
    r.nLatitude = GetI32(b + 40);
    r.dwWord = static_cast<DWORD>(GetI32(b + 44));
    r.nReserved1 = GetI32(b + 48);
    r.dwPeriodMask = static_cast<DWORD>(GetI32(b + 52));
    r.dwBlockPosition = static_cast<DWORD>(GetI32(b + 56));
    return r;
}

void FeatureRecord::Encode(uint8_t* b) const
{
    PutI32(b + 0, static_cast<uint32_t>(nCategory));
    PutI32(b + 4, static_cast<uint32_t>(nCode));
    PutI32(b + 8, static_cast<uint32_t>(nReserved0));
    PutI32(b + 12, dwReserved);
    std::memset(b + 16, 0, kNameBytes);
    const std::string name1252 = plat::Utf8ToCp1252(strName);
    // The cut is made on the 1252 form, one byte per character, so it cannot split one. "Zürich"
    // takes 7 bytes in UTF-8 but 6 here, followed by 14 zeros.
    std::memcpy(b + 16, name1252.data(), std::min(name1252.size(), kNameBytes - 1));
    PutI32(b + 36, static_cast<uint32_t>(nLongitude));
    PutI32(b + 40, static_cast<uint32_t>(nLatitude));
    PutI32(b + 44, dwWord);
    PutI32(b + 48, static_cast<uint32_t>(nReserved1));
    PutI32(b + 52, dwPeriodMask);
    PutI32(b + 56, dwBlockPosition);
}

// ---------------------------------------------------------------------------
// CFeatureBlockStore

CFeatureBlockStore::~CFeatureBlockStore() { Close(); }

BOOL CFeatureBlockStore::Open(const std::string& path, CFileException* error)
{
    Close();
    if (!m_File.Open(path, CFile::modeReadWrite | CFile::typeBinary, error))
        return FALSE;
    m_strFileName = path;
    m_bOpen = TRUE;
    m_nPending = 0;
    return TRUE;
}

void CFeatureBlockStore::Close()
{
    if (m_bOpen)
        m_File.Abort();
    m_bOpen = FALSE;
    m_nPending = 0;
}

int64_t CFeatureBlockStore::AppendBlock(int type, const void* data, int size)
{
    const int64_t position = static_cast<int64_t>(m_File.SeekToEnd());
    // The seek has moved the file pointer, so a skip relative to the old place would land wrongly;
    // a chain being read ends here.
    m_nPending = 0;
    if (type == blockBare) {
        uint8_t word[4];
        PutI32(word, 0);
        m_File.Write(word, sizeof word);
    } else if (type == blockPoints && size >= 0) {
        // One write, so that a failure never leaves a header without its bytes
        // behind a successful one.
        std::vector<uint8_t> bytes(8 + static_cast<size_t>(size));
        PutI32(bytes.data(), blockPoints);
        PutI32(bytes.data() + 4, static_cast<uint32_t>(size));
        if (size > 0)
            std::memcpy(bytes.data() + 8, data, static_cast<size_t>(size));
        m_File.Write(bytes.data(), bytes.size());
    }
    return position;
}

// With a skip pending, position is ignored and reading goes on from where the last ReadBlock
// stopped. haveSize tells a size of 0 stored in the file from a size word cut off by the end of
// the file; the type word itself must be complete.
void CFeatureBlockStore::ReadHeader(int64_t position, int32_t& type, int32_t& size, bool& haveSize)
{
    if (m_nPending == 0)
        m_File.Seek(position, CFile::begin);
    else
        m_File.Seek(m_nPending, CFile::current);
    uint8_t word[4];
    m_File.ReadExact(word, sizeof word);
    type = GetI32(word);
    haveSize = m_File.Read(word, sizeof word) == sizeof word;
    size = haveSize ? GetI32(word) : 0;
}

std::vector<uint8_t> CFeatureBlockStore::ReadBlock(int64_t position, int* type, BOOL* more)
{
    int32_t blockType = 0;
    int32_t size = 0;
    bool haveSize = false;
    ReadHeader(position, blockType, size, haveSize);
    if (type)
        *type = blockType;
    if (more)
        *more = FALSE;
    m_nPending = 0;

    std::vector<uint8_t> bytes;
    if (blockType == blockPoints) {
        // The size comes from the file: it must fit in what is left of it.
        const uint64_t here = m_File.GetPosition();
        const uint64_t length = m_File.GetLength();
        const uint64_t left = length > here ? length - here : 0;
        if (!haveSize || size < 0 || static_cast<uint64_t>(size) > left)
            throw CFileException(CFileException::endOfFile, 0, m_strFileName);
        bytes.resize(static_cast<size_t>(size));
        if (size > 0)
            m_File.ReadExact(bytes.data(), bytes.size());
    }

    // Looks for a chain. A 16-byte list at 100 has its data in 108 to 123; a zero word at 124 sets
    // *more and a skip of 4, so the next ReadBlock starts at 132 whatever position it is given. A
    // non-zero or incomplete word ends the chain.
    uint8_t word[4];
    const size_t got = m_File.Read(word, sizeof word);
    if (got == sizeof word && GetI32(word) == 0) {
        if (more)
            *more = TRUE;
        m_nPending = static_cast<int>(got);
    }
    return bytes;
}

// Uses up a pending skip, so a call between two reads of a chain breaks the chain off: the next
// ReadBlock seeks to its argument.
int CFeatureBlockStore::GetBlockType(int64_t position)
{
    int32_t blockType = 0;
    int32_t size = 0;
    bool haveSize = false;
    ReadHeader(position, blockType, size, haveSize);
    m_nPending = 0;
    return blockType;
}

// ---------------------------------------------------------------------------
// CFeatureRecordFile

CFeatureRecordFile::~CFeatureRecordFile()
{
    Close();
    m_Blocks.Close();
}

BOOL CFeatureRecordFile::Open(const std::string& path)
{
    // Kept even if opening fails, so that Open() and Append can try the same path again.
    m_strFileName = path;
    return Open();
}

BOOL CFeatureRecordFile::Open()
{
    Close();
    m_strError.clear();

    CFileException error(CFileException::none, 0, m_strFileName);
    if (m_strFileName.empty() ||
        !m_File.Open(m_strFileName, CFile::modeReadWrite | CFile::typeBinary, &error)) {
        m_strError = m_strFileName.empty() ? "No feature record file is set." : FileErrorText(error);
        return FALSE;
    }
    try {
        const uint64_t length = m_File.GetLength();
        if (length % FeatureRecord::kSize != 0 ||
            length / FeatureRecord::kSize > std::numeric_limits<uint32_t>::max()) {
            m_strError = "The feature record file \"" + m_strFileName + "\" is " +
                         std::to_string(length) +
                         " bytes long, which is not a whole number of 60-byte records.";
            m_File.Abort();
            return FALSE;
        }
        m_Mapping.Open(m_strFileName, CMappedFile::mapRead);
        // The file may have changed between the two looks: trust the mapping.
        if (m_Mapping.GetSize() % FeatureRecord::kSize != 0) {
            m_strError = "The feature record file \"" + m_strFileName +
                         "\" changed while it was being opened.";
            m_Mapping.Close();
            m_File.Abort();
            return FALSE;
        }
        // Counted from the view, not from the earlier length, so that an index below the count
        // stays inside the mapped bytes.
        m_nRecordCount = static_cast<uint32_t>(m_Mapping.GetSize() / FeatureRecord::kSize);
    } catch (const CFileException& e) {
        m_strError = FileErrorText(e);
        m_Mapping.Close();
        m_File.Abort();
        m_nRecordCount = 0;
        return FALSE;
    }
    m_bOpen = TRUE;
    return TRUE;
}

// Leaves m_Blocks alone, so that reopening the records, as Append does, does not disturb the block
// store; the destructor closes both.
void CFeatureRecordFile::Close()
{
    m_Mapping.Close();
    m_File.Abort();
    m_nRecordCount = 0;
    m_bOpen = FALSE;
}

// The pointer goes into the view and dies with it at the next Close, Open or Append.
const uint8_t* CFeatureRecordFile::GetRecordBytes(uint32_t i) const
{
    if (!m_bOpen || i >= m_nRecordCount)
        return nullptr;
    // Widened before multiplying: from index 71582789 on, a 32-bit product would wrap.
    return m_Mapping.GetData() + static_cast<size_t>(i) * FeatureRecord::kSize;
}

BOOL CFeatureRecordFile::GetRecord(uint32_t i, FeatureRecord& out) const
{
    const uint8_t* bytes = GetRecordBytes(i);
    if (!bytes)
        return FALSE;
    out = FeatureRecord::Decode(bytes);
    return TRUE;
}

BOOL CFeatureRecordFile::Append(const FeatureRecord& record, bool* reported)
{
    if (reported)
        *reported = false;
    // Releases the view before the file grows. From here on, each early return leaves the object
    // closed and without records until a later Open succeeds.
    Close();
    m_strError.clear();

    CFile file;
    CFileException error(CFileException::none, 0, m_strFileName);
    if (m_strFileName.empty() ||
        !file.Open(m_strFileName, CFile::modeReadWrite | CFile::typeBinary, &error)) {
        m_strError = m_strFileName.empty() ? "No feature record file is set." : FileErrorText(error);
        return FALSE;
    }

    uint8_t bytes[FeatureRecord::kSize];
    record.Encode(bytes);
    uint64_t oldLength = 0;
    try {
        oldLength = file.SeekToEnd();
        if (oldLength % FeatureRecord::kSize != 0) {
            // Writing here would shift every later record; leave it as it is.
            m_strError = "The feature record file \"" + m_strFileName + "\" is " +
                         std::to_string(oldLength) +
                         " bytes long, which is not a whole number of 60-byte records.";
            file.Abort();
            AfxMessageBox(kAppendFeatureFailedText, MB_OK);
            if (reported)
                *reported = true;
            return FALSE;
        }
        file.Write(bytes, sizeof bytes);
        file.Close();
    } catch (const CFileException& e) {
        m_strError = FileErrorText(e);
        // Cut a partly written record off again so that the file stays readable.
        try {
            if (file.IsOpen())
                file.SetLength(oldLength);
        } catch (const CFileException&) {
        }
        file.Abort();
        AfxMessageBox(kAppendFeatureFailedText, MB_OK);
        if (reported)
            *reported = true;
        return FALSE;
    }
    // The record is on disk by now, so FALSE from here means only that the file could not be
    // opened or mapped again.
    return Open();
}
