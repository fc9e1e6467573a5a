// The feature database: a file of fixed 60-byte records, one per named place
// or feature, mapped for random access by index, and beside it a store of
// variable-length blocks holding the point lists of features drawn as curved
// names.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/archive.h"
#include "platform/base/files.h"
#include "platform/base/wintypes.h"

// One record, decoded field by field from its little-endian bytes.
struct FeatureRecord {
    static constexpr size_t kSize = 60;
    static constexpr size_t kNameBytes = 20;  // at most 19 characters and a zero

    int32_t nCategory = 0;     // category bit
    int32_t nCode = 0;         // feature code; readers use the low 16 bits
    int32_t nReserved0 = 0;
    DWORD dwReserved = 0;      // carried into a site made from the record
    std::string strName;       // UTF-8 in memory, 1252 on disk
    int32_t nLongitude = 0;    // millionths of a degree, east positive
    int32_t nLatitude = 0;     // millionths of a degree, north positive
    DWORD dwWord = 0;          // carried into objects made from the record
    int32_t nReserved1 = 0;
    DWORD dwPeriodMask = 0;
    DWORD dwBlockPosition = 0; // of the feature's point block in the store

    // Reads at most the 20 name bytes, terminated or not.
    static FeatureRecord Decode(const uint8_t* bytes);
    // Stores the first 19 bytes of the name's 1252 form and zero-fills the rest.
    void Encode(uint8_t* bytes) const;
};

// Blocks: int32 type (1 a point list, 0 a bare type word), then for type 1
// an int32 size and that many bytes. A chain continues after a block with a
// zero word and a four-byte link field, which the next read skips.
class CFeatureBlockStore : public CObject {
public:
    enum BlockType : int { blockBare = 0, blockPoints = 1 };

    ~CFeatureBlockStore() override;

    // Opens an existing store for reading and appending. FALSE on failure,
    // with the reason in *error when given.
    BOOL Open(const std::string& path, CFileException* error = nullptr);
    void Close();
    BOOL IsOpen() const { return m_bOpen; }

    // These raise CFileException when the store is not open, and
    // endOfFile when a block reaches past the end of the file.
    int64_t AppendBlock(int type, const void* data, int size);
    // The bytes of a type-1 block (empty for any other type); the size is the
    // vector's.
    std::vector<uint8_t> ReadBlock(int64_t position, int* type, BOOL* more);
    int GetBlockType(int64_t position);

    CFile m_File;
    BOOL m_bOpen = FALSE;
    std::string m_strFileName;
    int m_nPending = 0;  // bytes to skip before the next read of a chain

private:
    // Positions for a read and returns the type and size words; a short size
    // word (a bare block at the end) reads as 0.
    void ReadHeader(int64_t position, int32_t& type, int32_t& size, bool& haveSize);
};

class CFeatureRecordFile {
public:
    CFeatureRecordFile() = default;
    CFeatureRecordFile(const CFeatureRecordFile&) = delete;
    CFeatureRecordFile& operator=(const CFeatureRecordFile&) = delete;
    ~CFeatureRecordFile();

    // Opens an existing record file read/write and maps it. FALSE when it
    // cannot be opened or mapped, is empty, or is not a whole number of
    // records; GetErrorText says why.
    BOOL Open(const std::string& path);
    // Opens the file named by the last Open(path).
    BOOL Open();
    void Close();
    BOOL IsOpen() const { return m_bOpen; }
    uint32_t GetRecordCount() const { return m_nRecordCount; }

    // FALSE when the file is closed or i is not below the record count.
    BOOL GetRecord(uint32_t i, FeatureRecord& out) const;
    // The raw 60 bytes of record i, or null.
    const uint8_t* GetRecordBytes(uint32_t i) const;

    // Adds the record at the end and maps the file again. FALSE when the file
    // cannot be opened, is not a whole number of records, cannot be written
    // (with the message box) or cannot be mapped again. *reported, when
    // given, says whether the message box was shown.
    BOOL Append(const FeatureRecord& record, bool* reported = nullptr);

    std::vector<uint8_t> ReadBlock(int64_t position, int* type, BOOL* more)
    {
        return m_Blocks.ReadBlock(position, type, more);
    }
    int64_t AppendBlock(int type, const void* data, int size)
    {
        return m_Blocks.AppendBlock(type, data, size);
    }
    int GetBlockType(int64_t position) { return m_Blocks.GetBlockType(position); }

    const std::string& GetFileName() const { return m_strFileName; }
    const std::string& GetErrorText() const { return m_strError; }

    CFile m_File;
    CMappedFile m_Mapping;  // the view, read-only: nothing writes through it
    std::string m_strFileName;
    CFeatureBlockStore m_Blocks;
    uint32_t m_nRecordCount = 0;
    BOOL m_bOpen = FALSE;

private:
    std::string m_strError;
};

extern const char* const kAppendFeatureFailedText;
