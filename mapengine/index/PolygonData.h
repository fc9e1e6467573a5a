// Polygon data (".sdf"): outlines as polygons of points in millionths of a
// degree, read through a read-only memory mapping, with the word offset of
// each polygon from its index file (".sdx") or, without one, from a walk
// over the data.
//
// Layout, little-endian 32-bit words from the start of the file: polygon
// count, a word kept and not used, the bounding box (x1, y1, x2, y2), then
// the polygons from word 6. A polygon at word p: its point count n, four
// words skipped, then n (longitude, latitude) pairs from word p + 5; the
// next polygon starts at word p + 5 + 2n. The index holds one word per
// polygon, its offset.
//
// Every offset, from the walk or the index, is checked against the mapped
// length when the file opens: an index of another length than the polygon
// count, or with an offset that reaches past the data, is not used.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mapengine/GeoRect.h"
#include "platform/base/archive.h"
#include "platform/base/files.h"
#include "platform/base/wintypes.h"

class CCIAMapLayer : public CObject {
public:
    // Words before the first polygon, and before a polygon's first point.
    static constexpr uint32_t kHeaderWords = 6;
    static constexpr uint32_t kPolygonHeaderWords = 5;

    CCIAMapLayer() = default;
    CCIAMapLayer(const CCIAMapLayer&) = delete;
    CCIAMapLayer& operator=(const CCIAMapLayer&) = delete;
    ~CCIAMapLayer() override;

    // Maps the data (and its index when there is a usable one). FALSE when
    // the data cannot be mapped or does not hold what its header says.
    // With writeIndex and no usable index, Close writes one.
    BOOL Open(const std::string& path, BOOL writeIndex);
    void Close();
    BOOL IsOpen() const { return m_bMapped; }

    int GetPolygonCount() const { return m_nPolygons; }
    const CGeoRect& GetBoundingBox() const { return m_BoundingBox; }
    // The word offset of polygon i; 0 for an index out of range.
    DWORD GetPolygonOffset(int i) const;
    // The points of polygon i in degrees; gives their count (0 for an
    // index out of range).
    int GetPolygon(int i, std::vector<GeoPoint>* points) const;
    // Writes the offsets the walk found as the index file, replacing it as
    // a whole. FALSE when it cannot be written.
    BOOL WriteIndex();
    // The index file of a data file: the extension of its name becomes
    // ".sdx".
    static std::string IndexPath(const std::string& dataPath);

    std::string m_strPath;
    CMappedFile m_File;  // file, mapping and view in one
    BOOL m_bMapped = FALSE;
    const uint8_t* m_pData = nullptr;
    std::string m_strIndexPath;
    CMappedFile m_IndexFile;
    BOOL m_bIndexMapped = FALSE;
    const uint8_t* m_pIndex = nullptr;
    BOOL m_bHasIndex = FALSE;
    BOOL m_bWriteIndex = FALSE;
    CGeoRect m_BoundingBox;
    int m_nPolygons = 0;
    int m_nHeaderWord = 0;
    std::vector<DWORD> m_Offsets;

private:
    uint32_t Word(uint64_t offset) const;
    uint64_t WordCount() const { return m_File.GetSize() / 4; }
    // A polygon at this offset lies wholly inside the data.
    bool PolygonFits(uint64_t offset) const;
    bool IndexUsable() const;
    BOOL SetUpOffsetArray();
};
