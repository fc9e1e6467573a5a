/*
 * Exercises the feature database on disk: 60-byte records, the file that maps them, the filter
 * that picks record indices, and the store of variable-length blocks. Most tests build records
 * with MakeRecord, turn them into bytes with Encode, write a file under the fixture's directory
 * and open it. A filter holds pointers to a record file and a code set, and its index list changes
 * when Rebuild runs, not when those inputs change. The last test drives the record file and block
 * store together through CMapEngine.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "mapengine/FeatureCodes.h"
#include "mapengine/FeatureFilter.h"
#include "mapengine/FeatureRecordFile.h"
#include "mapengine/engine/MapEngine.h"
#include "tests/mapengine/MessageRecorder.h"
#include "tests/support/ArchiveBytes.h"
#include "tests/support/FileBytes.h"
#include "tests/support/ScopedXdgDirs.h"

namespace {

// The category is derived from the code, so the two fields agree. Position is the same for records
// built here, because the filter tests depend on code and period alone.
FeatureRecord MakeRecord(int code, DWORD periods, const std::string& name = "x")
{
    FeatureRecord r;
    r.nCategory = CFeatureCodeInfo::GetCategory(code);
    r.nCode = code;
    r.strName = name;
    // Coordinates are whole millionths of a degree, so this is 122.33 degrees west.
    r.nLongitude = -122330000;
    r.nLatitude = 47610000;
    r.dwPeriodMask = periods;
    return r;
}

// Lays the records end to end with no header or padding, so record i starts at byte i * 60.
std::vector<uint8_t> Encode(const std::vector<FeatureRecord>& records)
{
    std::vector<uint8_t> bytes(records.size() * FeatureRecord::kSize);
    for (size_t i = 0; i < records.size(); ++i)
        records[i].Encode(bytes.data() + i * FeatureRecord::kSize);
    return bytes;
}

using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

// Gives a test its own directory and a recorder for message boxes, so that it can also assert that
// no box was shown.
class FeatureFiles : public ::testing::Test {
protected:
    testsupport::ScopedXdgDirs m_dirs;
    MessageRecorder m_boxes;
    std::string Path(const char* name) const { return m_dirs.Root() + "/" + name; }
};

}  // namespace

TEST(FeatureRecord, FieldOffsetsAndName)
{
    FeatureRecord r;
    r.nCategory = 8;
    // Larger than 16 bits, to show that the record stores the code whole even though code sets
    // compare the low 16 bits.
    r.nCode = 0x12345 + 205;
    r.dwReserved = 0xA1B2C3D4;
    r.strName = "S\xC3\xA3o Paulo";  // UTF-8 in memory, one byte on disk
    r.nLongitude = -46633300;
    r.nLatitude = -23550500;
    r.dwWord = 7;
    r.dwPeriodMask = 0x10;
    r.dwBlockPosition = 100;
    uint8_t bytes[60];
    r.Encode(bytes);

    ArchiveBytes expected;
    // Byte offsets: category 0, code 4, reserved 12, name 16 to 35, longitude 36, latitude 40,
    // dwWord 44, period mask 52, block position 56. The words at 8 and 48 are written as zero.
    expected.i32(8).i32(0x12345 + 205).i32(0).u32(0xA1B2C3D4);
    // The name takes 9 bytes on disk, against 10 in memory, and 11 zeros fill the 20-byte field.
    expected.raw(std::string("S\xE3o Paulo") + std::string(11, '\0'));
    expected.i32(-46633300).i32(-23550500).u32(7).i32(0).u32(0x10).u32(100);
    ASSERT_EQ(expected.size(), 60u);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 60), expected.bytes());

    const FeatureRecord back = FeatureRecord::Decode(bytes);
    EXPECT_EQ(back.strName, r.strName);
    EXPECT_EQ(back.nCode, r.nCode);
    EXPECT_EQ(back.nLatitude, r.nLatitude);
    EXPECT_EQ(back.dwReserved, r.dwReserved);
    EXPECT_EQ(back.dwBlockPosition, 100u);

    // Long names keep 19 characters and a zero; a foreign record without a
    // terminator still reads only its 20 bytes.
    r.strName = std::string(25, 'N');
    r.Encode(bytes);
    EXPECT_EQ(bytes[16 + 18], 'N');
    EXPECT_EQ(bytes[16 + 19], 0);
    EXPECT_EQ(FeatureRecord::Decode(bytes).strName, std::string(19, 'N'));
    // Fills the name field exactly. Byte 36 already belongs to the longitude, so decoding must
    // stop by length when there is no zero.
    std::fill(bytes + 16, bytes + 36, 'Z');
    EXPECT_EQ(FeatureRecord::Decode(bytes).strName, std::string(20, 'Z'));
}

// A record passes when its period mask shares a bit with the filter's mask and the low 16 bits of
// its code are in the set. Both conditions are needed.
TEST(FeatureFilterNoFile, PassesNeedsAPeriodAndACode)
{
    CFeatureCodeSet codes;
    codes.Add(205);
    CFeatureFilter filter;
    filter.m_pCodeSet = &codes;
    filter.m_dwPeriodMask = kAllPeriodsMask;

    EXPECT_TRUE(filter.Passes(MakeRecord(205, 0x10)));
    EXPECT_TRUE(filter.Passes(MakeRecord(205 + 65536, 0x400000)));  // low 16 bits
    EXPECT_FALSE(filter.Passes(MakeRecord(206, 0x10)));
    EXPECT_FALSE(filter.Passes(MakeRecord(205, 0x20)));  // not one of the ten period bits
    // The code still matches, but 0x40 and 0x10 have no bit in common.
    filter.m_dwPeriodMask = 0x40;
    EXPECT_FALSE(filter.Passes(MakeRecord(205, 0x10)));

    // Without a file, or with a closed one, the list is empty.
    filter.m_Indices = {1, 2};
    EXPECT_TRUE(filter.Rebuild());
    EXPECT_EQ(filter.GetCount(), 0);
    CFeatureRecordFile closed;
    filter.m_pRecordFile = &closed;
    EXPECT_TRUE(filter.Rebuild());
    EXPECT_EQ(filter.GetCount(), 0);
}

TEST_F(FeatureFiles, FilterOverAGeneratedFile)
{
    const std::string path = Path("features.dat");
    // The order matters, since the expected lists below are positions in this file.
    WriteFileBytes(path, Encode({MakeRecord(205, 0x10, "Seattle"), MakeRecord(519, 0x10, "Rainier"),
                            MakeRecord(205, 0x40, "Old town"), MakeRecord(206, 0x10, "Kent"),
                            MakeRecord(205, 0x20, "Nowhen"), MakeRecord(205, 0x555550, "Always")}));
    CFeatureRecordFile file;
    ASSERT_TRUE(file.Open(path)) << file.GetErrorText();
    EXPECT_EQ(file.GetRecordCount(), 6u);

    FeatureRecord r;
    ASSERT_TRUE(file.GetRecord(1, r));
    EXPECT_EQ(r.strName, "Rainier");
    EXPECT_EQ(r.nCode, 519);
    // Valid indices run from 0 to 5, so the record count itself is already out of range.
    EXPECT_FALSE(file.GetRecord(6, r));

    CFeatureCodeSet codes;
    codes.AddCategory(FCAT_POPULATED_PLACE);
    CFeatureFilter filter;
    filter.m_pRecordFile = &file;
    filter.m_pCodeSet = &codes;
    filter.m_dwPeriodMask = 0x10;
    EXPECT_TRUE(filter.Rebuild());
    // Index 1 fails on its code, 2 and 4 on their periods. Index 5 passes because 0x555550
    // includes 0x10.
    EXPECT_EQ(filter.m_Indices, (std::vector<uint32_t>{0, 3, 5}));

    filter.m_dwPeriodMask = kAllPeriodsMask;
    codes.Add(519);
    filter.Rebuild();
    // The wider mask lets in index 2 and the added code lets in index 1. Index 4 stays out, as
    // 0x20 is not a period bit.
    EXPECT_EQ(filter.m_Indices, (std::vector<uint32_t>{0, 1, 2, 3, 5}));

    // After Close nothing is read from the old view.
    file.Close();
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.GetRecordCount(), 0u);
    EXPECT_EQ(file.GetRecordBytes(0), nullptr);
    // The filter still points at the closed file, so Rebuild must notice the closed state and drop
    // the old indices.
    filter.Rebuild();
    EXPECT_EQ(filter.GetCount(), 0);
}

// Guards the width of the stored indices. In 16 bits, 65536 would become 0 and 69999 would become
// 4463.
TEST_F(FeatureFiles, FilterIndicesGoPast65535)
{
    std::vector<FeatureRecord> records(70000, MakeRecord(206, 0x10));
    records[65536] = MakeRecord(205, 0x10);
    records[69999] = MakeRecord(205, 0x10);
    records[3] = MakeRecord(205, 0x10);
    const std::string path = Path("many.dat");
    WriteFileBytes(path, Encode(records));

    CFeatureRecordFile file;
    ASSERT_TRUE(file.Open(path));
    CFeatureCodeSet codes;
    codes.Add(205);
    CFeatureFilter filter;
    filter.m_pRecordFile = &file;
    filter.m_pCodeSet = &codes;
    filter.m_dwPeriodMask = kAllPeriodsMask;
    filter.Rebuild();
    EXPECT_EQ(filter.m_Indices, (std::vector<uint32_t>{3, 65536, 69999}));
}

TEST_F(FeatureFiles, RefusedRecordFiles)
{
    // The size must be a nonzero multiple of 60. The 125-byte file holds two records and 5 bytes
    // over, and the whole file is refused rather than read up to the last full record.
    struct Case {
        const char* what;
        size_t bytes;  // -1: no file at all
        const char* errorPart;
    } cases[] = {
        {"missing", size_t(-1), "was not found"},
        {"empty", 0, "ended unexpectedly"},
        {"truncated record", 125, "125 bytes long, which is not a whole number of 60-byte records"},
        {"one byte short", 59, "not a whole number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = Path("refused.dat");
        // The cases share one path, so what an earlier case wrote is removed first. The missing
        // case then does not depend on its place in the table.
        std::remove(path.c_str());
        if (c.bytes != size_t(-1))
            WriteFileBytes(path, std::vector<uint8_t>(c.bytes, 0x41));
        CFeatureRecordFile file;
        EXPECT_FALSE(file.Open(path));
        EXPECT_FALSE(file.IsOpen());
        EXPECT_EQ(file.GetRecordCount(), 0u);
        EXPECT_NE(file.GetErrorText().find(c.errorPart), std::string::npos) << file.GetErrorText();
        FeatureRecord r;
        EXPECT_FALSE(file.GetRecord(0, r));
    }
    // Open reports failure through its result and GetErrorText, without a message box.
    EXPECT_TRUE(m_boxes.Boxes().empty());

    CFeatureRecordFile unnamed;
    EXPECT_FALSE(unnamed.Open());
    EXPECT_FALSE(unnamed.GetErrorText().empty());
}

TEST_F(FeatureFiles, AppendThenReopen)
{
    const std::string path = Path("append.dat");
    WriteFileBytes(path, {});
    CFeatureRecordFile file;
    EXPECT_FALSE(file.Open(path));  // an empty file cannot be mapped

    // Append works after the failed Open because the object still knows the path. It writes the
    // record and leaves the file open with the new record readable.
    EXPECT_TRUE(file.Append(MakeRecord(205, 0x10, "First")));
    EXPECT_TRUE(file.IsOpen());
    EXPECT_EQ(file.GetRecordCount(), 1u);
    EXPECT_EQ(ReadFileBytes(path).size(), 60u);

    EXPECT_TRUE(file.Append(MakeRecord(519, 0x40, "A name longer than nineteen")));
    EXPECT_EQ(file.GetRecordCount(), 2u);
    FeatureRecord r;
    ASSERT_TRUE(file.GetRecord(1, r));
    // The name is cut to 19 characters, and the nineteenth is the space after "than".
    EXPECT_EQ(r.strName, "A name longer than ");
    EXPECT_EQ(r.dwPeriodMask, 0x40u);

    // A second object reads what reached the disk, independent of the view held by the first.
    CFeatureRecordFile again;
    ASSERT_TRUE(again.Open(path));
    EXPECT_EQ(again.GetRecordCount(), 2u);
    ASSERT_TRUE(again.GetRecord(0, r));
    EXPECT_EQ(r.strName, "First");
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

TEST_F(FeatureFiles, AppendFailures)
{
    // No file: FALSE without a message, and nothing created.
    CFeatureRecordFile file;
    ASSERT_FALSE(file.Open(Path("absent.dat")));
    EXPECT_FALSE(file.Append(MakeRecord(205, 0x10)));
    EXPECT_FALSE(file.IsOpen());
    EXPECT_TRUE(m_boxes.Boxes().empty());
    struct stat st;
    // A nonzero result from stat means that Append did not create the file.
    EXPECT_NE(::stat(Path("absent.dat").c_str(), &st), 0);

    // A file that is not a whole number of records is left untouched.
    const std::string path = Path("odd.dat");
    std::vector<uint8_t> odd = Encode({MakeRecord(205, 0x10)});
    // One full record and 5 extra bytes, so the size is 65.
    odd.resize(65, 0x7F);
    WriteFileBytes(path, odd);
    CFeatureRecordFile oddFile;
    EXPECT_FALSE(oddFile.Open(path));
    EXPECT_FALSE(oddFile.Append(MakeRecord(205, 0x10)));
    EXPECT_FALSE(oddFile.IsOpen());
    EXPECT_EQ(oddFile.GetRecordCount(), 0u);
    EXPECT_EQ(ReadFileBytes(path), odd);
    // The single box comes from Append, since Open shows none. The absent file above failed
    // without one.
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_EQ(m_boxes.Boxes()[0].text, "Unable to add new feature record.");
    EXPECT_NE(oddFile.GetErrorText().find("65 bytes"), std::string::npos);
}

// A block is a 4-byte type word. Type 1 adds a 4-byte size and that many bytes, while type 0 is
// the bare word. AppendBlock returns the position where the block starts, which is the old end of
// the file.
TEST_F(FeatureFiles, BlockStore)
{
    const std::string path = Path("blocks.dat");
    // Filler moves the first block away from position 0. Its 4 + 4 + 48 bytes then take the file
    // from 100 to 156.
    WriteFileBytes(path, std::vector<uint8_t>(100, 0xEE));
    CFeatureBlockStore store;
    ASSERT_TRUE(store.Open(path));

    std::vector<uint8_t> points(48);
    for (size_t i = 0; i < points.size(); ++i)
        points[i] = static_cast<uint8_t>(i * 3);
    EXPECT_EQ(store.AppendBlock(1, points.data(), 48), 100);
    EXPECT_EQ(ReadFileBytes(path).size(), 156u);
    EXPECT_EQ(store.GetBlockType(100), 1);

    int type = -1;
    BOOL more = TRUE;
    EXPECT_EQ(store.ReadBlock(100, &type, &more), points);
    EXPECT_EQ(type, 1);
    EXPECT_FALSE(more);

    // A bare block after it marks a chain; the next read skips the link field.
    EXPECT_EQ(store.AppendBlock(0, nullptr, 0), 156);
    const std::vector<uint8_t> link = {9, 9, 9, 9};
    {
        // The inner scope closes this handle before the store appends again, so the link bytes are
        // in the file by then. They fill 160 to 163, between the bare block and the next one at
        // 164.
        CFile raw(path, CFile::modeReadWrite);
        raw.SeekToEnd();
        raw.Write(link.data(), link.size());
    }
    const std::vector<uint8_t> tail = {1, 2, 3};
    EXPECT_EQ(store.AppendBlock(1, tail.data(), 3), 164);
    EXPECT_EQ(store.AppendBlock(7, tail.data(), 3), 175);  // unknown type: nothing written
    EXPECT_EQ(ReadFileBytes(path).size(), 175u);

    EXPECT_EQ(store.ReadBlock(100, &type, &more), points);
    EXPECT_TRUE(more);
    // The same position is passed again, yet the next block of the chain comes back. The store
    // remembers where the last read stopped when it set more, so the order of ReadBlock calls
    // matters.
    EXPECT_EQ(store.ReadBlock(100, &type, &more), tail);
    EXPECT_EQ(type, 1);
    EXPECT_FALSE(more);

    // A bare block at the very end has no size word and no bytes.
    const std::string barePath = Path("bare.dat");
    WriteFileBytes(barePath, {});
    CFeatureBlockStore bare;
    ASSERT_TRUE(bare.Open(barePath));
    // Position 0 is a valid result for the first block of an empty file, not a sign of failure.
    EXPECT_EQ(bare.AppendBlock(0, nullptr, 0), 0);
    EXPECT_EQ(bare.GetBlockType(0), 0);
    EXPECT_TRUE(bare.ReadBlock(0, &type, &more).empty());
    EXPECT_EQ(type, 0);
    EXPECT_FALSE(more);
}

// Sizes and positions that do not fit the file must end in an endOfFile exception, never in a
// short or empty block.
TEST_F(FeatureFiles, BlockStoreRefusesLyingBlocks)
{
    const std::string path = Path("lying.dat");
    ArchiveBytes bytes;
    bytes.i32(1).i32(1000).raw(std::string(10, 'p'));  // size past the end
    bytes.i32(1).i32(-5);                               // negative size at 18
    bytes.i32(1).u16(3);                                // size word cut short at 26
    WriteFileBytes(path, bytes.bytes());

    CFeatureBlockStore store;
    ASSERT_TRUE(store.Open(path));
    // The file is 32 bytes long. Position 31 leaves one byte of the type word, and 5000 lies past
    // the end.
    for (int64_t position : {int64_t{0}, int64_t{18}, int64_t{26}, int64_t{31}, int64_t{5000}}) {
        SCOPED_TRACE(position);
        int type = 0;
        BOOL more = FALSE;
        try {
            store.ReadBlock(position, &type, &more);
            // FAIL returns from the whole test, so the positions after a failing one are not
            // tried.
            FAIL() << "a lying block was read";
        } catch (const CFileException& e) {
            EXPECT_EQ(e.m_cause, CFileException::endOfFile);
        }
    }

    CFeatureBlockStore closed;
    int type = 0;
    BOOL more = FALSE;
    EXPECT_THROW(closed.ReadBlock(0, &type, &more), CFileException);
    EXPECT_THROW(closed.AppendBlock(1, "ab", 2), CFileException);
    EXPECT_THROW(closed.GetBlockType(0), CFileException);

    CFeatureRecordFile records;
    // With nothing open this throws, whereas GetRecord on a closed record file returns FALSE.
    EXPECT_THROW(records.GetBlockType(0), CFileException);
    // The store was open on another file. A failed Open leaves it closed rather than still
    // attached to the old one.
    EXPECT_FALSE(store.Open(Path("no-such-store.dat")));
    EXPECT_FALSE(store.IsOpen());
}

TEST_F(FeatureFiles, EngineOpensBothFilesOrNeitherAndClosesThemAtReset)
{
    WriteFileBytes(Path("f.dat"), Encode({MakeRecord(201, kAllPeriodsMask)}));
    WriteFileBytes(Path("f.blk"), {});
    CMapEngine engine;
    EXPECT_FALSE(engine.m_FeatureRecords.IsOpen());

    // A record file without its block store is refused whole.
    EXPECT_FALSE(engine.OpenFeatureDatabase(Path("f.dat"), Path("missing.blk")));
    EXPECT_FALSE(engine.m_FeatureRecords.IsOpen());
    EXPECT_FALSE(engine.m_FeatureRecords.m_Blocks.IsOpen());
    // The reverse case: the block store exists, but must not stay open without its records.
    EXPECT_FALSE(engine.OpenFeatureDatabase(Path("missing.dat"), Path("f.blk")));
    EXPECT_FALSE(engine.m_FeatureRecords.m_Blocks.IsOpen());

    // An empty record file is a database without records yet.
    WriteFileBytes(Path("empty.dat"), {});
    // The engine accepts an empty record file although CFeatureRecordFile::Open alone refuses one.
    // Append must then work on it.
    ASSERT_TRUE(engine.OpenFeatureDatabase(Path("empty.dat"), Path("f.blk")));
    EXPECT_EQ(engine.m_FeatureRecords.GetRecordCount(), 0u);
    EXPECT_TRUE(engine.m_FeatureRecords.Append(MakeRecord(201, kAllPeriodsMask)));
    EXPECT_EQ(engine.m_FeatureRecords.GetRecordCount(), 1u);

    // Opening a second pair while the first is open replaces it, with no reset needed in between.
    ASSERT_TRUE(engine.OpenFeatureDatabase(Path("f.dat"), Path("f.blk")));
    EXPECT_EQ(engine.m_FeatureRecords.GetRecordCount(), 1u);
    EXPECT_TRUE(engine.m_FeatureRecords.m_Blocks.IsOpen());
    engine.m_FeatureCodes.AddCategory(FCAT_POPULATED_PLACE);
    ASSERT_GT(engine.m_FeatureCodes.GetCount(), 0);

    // Resetting the view closes both files and also empties the engine's code set.
    engine.ResetView();
    EXPECT_FALSE(engine.m_FeatureRecords.IsOpen());
    EXPECT_FALSE(engine.m_FeatureRecords.m_Blocks.IsOpen());
    EXPECT_EQ(engine.m_FeatureCodes.GetCount(), 0);
}
