/*
 * Maps a polygon file and hands out each polygon's points in degrees, found through one word
 * offset per polygon. Open checks the header, then takes the offsets from the index file if all of
 * them fit the data, or else walks the data to fill m_Offsets. GetPolygonOffset hides which of the
 * two is in use, and GetPolygon decodes the points found there. Close may write the walked offsets
 * as an index, which it has to do before it drops the state that WriteIndex checks.
 */
#include "mapengine/index/PolygonData.h"

#include <algorithm>
#include <limits>
#include <new>

#include "mapengine/MapMessages.h"
#include "platform/base/paths.h"

namespace {

// Built byte by byte, so neither the alignment of p nor the machine's byte order matters: 40 42 0F
// 00 (hex) gives 1000000.
uint32_t LoadWord(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// The word is read as signed, so west and south come out negative: 0xFFF0BDC0 is -1000000, or -1
// degree.
double Degrees(uint32_t word) { return static_cast<int32_t>(word) * 1e-6; }

}  // namespace

CCIAMapLayer::~CCIAMapLayer() { Close(); }

std::string CCIAMapLayer::IndexPath(const std::string& dataPath) { return plat::ReplaceExtension(dataPath, "sdx"); }

// Takes an offset in words and checks nothing; callers first compare it with WordCount or go
// through PolygonFits.
uint32_t CCIAMapLayer::Word(uint64_t offset) const { return LoadWord(m_pData + 4 * offset); }

bool CCIAMapLayer::PolygonFits(uint64_t offset) const
{
    const uint64_t words = WordCount();
    // Offsets are stored in 32-bit words.
    if (offset < kHeaderWords || offset > std::numeric_limits<uint32_t>::max() ||
        offset + kPolygonHeaderWords > words)
        return false;
    // The count may be read only now that the polygon's header is known to lie inside the data.
    const uint32_t n = Word(offset);
    if (n > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()))
        return false;
    // A triangle at word 6 needs 6 + 5 + 2 * 3 = 17 words. The sum is in 64 bits, so a large count
    // cannot wrap round.
    return offset + kPolygonHeaderWords + 2 * static_cast<uint64_t>(n) <= words;
}

bool CCIAMapLayer::IndexUsable() const
{
    // An index made for other data holds another count of offsets.
    if (m_IndexFile.GetSize() != 4 * static_cast<uint64_t>(m_nPolygons))
        return false;
    for (int i = 0; i < m_nPolygons; ++i)
        if (!PolygonFits(LoadWord(m_pIndex + 4 * static_cast<size_t>(i))))
            return false;
    return true;
}

BOOL CCIAMapLayer::Open(const std::string& path, BOOL writeIndex)
{
    // Closing comes first because it may still write the previous file's index, which depends on
    // the m_bWriteIndex and m_strIndexPath of that file.
    Close();
    m_strPath = path;
    m_bWriteIndex = writeIndex;
    try {
        m_File.Open(path, CMappedFile::mapRead);
    } catch (const CFileException&) {
        m_bWriteIndex = FALSE;
        return FALSE;
    }
    m_bMapped = TRUE;
    m_pData = m_File.GetData();
    const auto refuse = [this] {
        // Cleared before Close, which would otherwise call WriteIndex: a file too short for its
        // header has count 0 and no offsets, and those match.
        m_bWriteIndex = FALSE;
        Close();
        return FALSE;
    };
    if (WordCount() < kHeaderWords)
        return refuse();
    m_nPolygons = static_cast<int32_t>(Word(0));
    m_nHeaderWord = static_cast<int32_t>(Word(1));
    m_BoundingBox.Set(Degrees(Word(2)), Degrees(Word(3)), Degrees(Word(4)), Degrees(Word(5)));
    // A negative count must be refused before it is used as a size.
    if (m_nPolygons < 0)
        return refuse();

    m_strIndexPath = IndexPath(path);
    try {
        m_IndexFile.Open(m_strIndexPath, CMappedFile::mapRead);
        m_bIndexMapped = TRUE;
        m_pIndex = m_IndexFile.GetData();
    } catch (const CFileException&) {
    }
    // An unusable index is unmapped at once, and the walk takes its place. With m_bIndexMapped
    // FALSE, Close can later write a new index over it.
    if (m_bIndexMapped && !IndexUsable()) {
        m_IndexFile.Close();
        m_bIndexMapped = FALSE;
        m_pIndex = nullptr;
    }
    m_bHasIndex = m_bIndexMapped;
    if (!m_bHasIndex && !SetUpOffsetArray())
        return refuse();
    return TRUE;
}

BOOL CCIAMapLayer::SetUpOffsetArray()
{
    const char* const kNoMemory = "Ran out of memory adding a new dword offset in CCIAMapLayer::SetUpOffsetArray.";
    m_Offsets.clear();
    // A header may claim far more polygons than the data can hold: in a file of 106 words, at most
    // 106 / 5 = 21 places are reserved.
    try {
        // Every polygon takes at least its five header words.
        m_Offsets.reserve(static_cast<size_t>(
            std::min<uint64_t>(static_cast<uint64_t>(m_nPolygons), WordCount() / kPolygonHeaderWords)));
    } catch (const std::bad_alloc&) {
        mapmsg::Show(kNoMemory);
        return FALSE;
    }
    uint64_t offset = kHeaderWords;
    for (int i = 0; i < m_nPolygons; ++i) {
        // This check also keeps the offset within 32 bits for the cast below, and makes the count
        // readable for the step to the next polygon.
        if (!PolygonFits(offset))
            return FALSE;
        try {
            m_Offsets.push_back(static_cast<DWORD>(offset));
        } catch (const std::bad_alloc&) {
            // A gap would give every later polygon the wrong points.
            mapmsg::Show(kNoMemory);
            return FALSE;
        }
        // From word 6 a polygon of 3 points leads to word 17, and one of a single point there
        // leads to word 24.
        offset += kPolygonHeaderWords + 2 * static_cast<uint64_t>(Word(offset));
    }
    return TRUE;
}

void CCIAMapLayer::Close()
{
    // A second Close does nothing, so the destructor may follow an explicit one.
    if (!m_bMapped)
        return;
    if (m_bIndexMapped) {
        m_IndexFile.Close();
        m_bIndexMapped = FALSE;
        m_pIndex = nullptr;
    } else if (m_bWriteIndex) {
        // The result is ignored: without an index file the next Open walks the data again.
        WriteIndex();
    }
    m_File.Close();
    m_bMapped = FALSE;
    m_pData = nullptr;
    m_bHasIndex = FALSE;
    m_bWriteIndex = FALSE;
    m_nPolygons = 0;
    m_Offsets.clear();
}

BOOL CCIAMapLayer::WriteIndex()
{
    // A walk that stopped early leaves fewer offsets than polygons, and such a list is not
    // written.
    if (!m_bMapped || m_bHasIndex || m_Offsets.size() != static_cast<size_t>(m_nPolygons))
        return FALSE;
    std::vector<uint8_t> bytes(m_Offsets.size() * 4);
    for (size_t i = 0; i < m_Offsets.size(); ++i) {
        const DWORD v = m_Offsets[i];
        // Low byte first, the order LoadWord reads: offset 17 is stored as 11 00 00 00 (hex).
        bytes[4 * i] = static_cast<uint8_t>(v);
        bytes[4 * i + 1] = static_cast<uint8_t>(v >> 8);
        bytes[4 * i + 2] = static_cast<uint8_t>(v >> 16);
        bytes[4 * i + 3] = static_cast<uint8_t>(v >> 24);
    }
    try {
        plat::AtomicWriteFile(m_strIndexPath, bytes);
    } catch (const CFileException&) {
        return FALSE;
    }
    return TRUE;
}

DWORD CCIAMapLayer::GetPolygonOffset(int i) const
{
    // No polygon starts at word 0, which lies in the header, so PolygonFits turns this value down
    // when GetPolygon passes it on.
    if (!m_bMapped || i < 0 || i >= m_nPolygons)
        return 0;
    if (m_bHasIndex)
        return LoadWord(m_pIndex + 4 * static_cast<size_t>(i));
    return m_Offsets[static_cast<size_t>(i)];
}

int CCIAMapLayer::GetPolygon(int i, std::vector<GeoPoint>* points) const
{
    // Emptied before any check, so a failed call leaves no points of an earlier polygon. The
    // vector is the caller's and must exist.
    points->clear();
    const DWORD offset = GetPolygonOffset(i);
    if (!m_bMapped || !PolygonFits(offset))
        return 0;
    const uint32_t n = Word(offset);
    points->resize(n);
    // For a polygon at word 6 the points begin at byte 4 * (6 + 5) = 44, and each takes 8 bytes,
    // longitude first.
    const uint8_t* p = m_pData + 4 * (static_cast<uint64_t>(offset) + kPolygonHeaderWords);
    for (uint32_t j = 0; j < n; ++j, p += 8)
        (*points)[j] = GeoPoint{Degrees(LoadWord(p)), Degrees(LoadWord(p + 4))};
    return static_cast<int>(n);
}
