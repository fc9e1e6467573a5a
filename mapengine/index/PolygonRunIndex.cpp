#include "mapengine/index/PolygonRunIndex.h"

#include <sys/stat.h>

#include <vector>

#include "mapengine/MapMessages.h"
#include "mapengine/index/PolygonData.h"
#include "mapengine/index/QuadTree.h"
#include "platform/base/cnum.h"
#include "platform/base/files.h"

namespace {

// The run test, as the run lists were always built: west and south edges
// differ from the quadtree's own.
bool InsideCell(const GeoPoint& p, const CGeoRect& cell)
{
    return cell.x1 <= p.x && p.x < cell.x2 && cell.y2 < p.y && p.y <= cell.y1;
}

bool SameFile(const std::string& a, const std::string& b)
{
    struct stat sa {};
    struct stat sb {};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// Bytes of the file on their way out, written in large pieces.
class RunListWriter {
public:
    explicit RunListWriter(CFile* file) : m_pFile(file) {}
    void Put32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            m_Bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
        Spill();
    }
    void Put16(uint16_t v)
    {
        m_Bytes.push_back(static_cast<uint8_t>(v));
        m_Bytes.push_back(static_cast<uint8_t>(v >> 8));
        Spill();
    }
    uint64_t Position() const { return m_nWritten + m_Bytes.size(); }
    void Flush()
    {
        m_pFile->Write(m_Bytes.data(), m_Bytes.size());
        m_nWritten += m_Bytes.size();
        m_Bytes.clear();
    }

private:
    void Spill()
    {
        if (m_Bytes.size() >= 65536)
            Flush();
    }
    CFile* m_pFile;
    std::vector<uint8_t> m_Bytes;
    uint64_t m_nWritten = 0;
};

}  // namespace

BOOL CQuadTree::BuildPolygonIndex(const CCIAMapLayer& reader, const std::string& lstPath)
{
    if (!IsOpen())
        return FALSE;
    std::vector<std::vector<CPolygonRun>> lists(static_cast<size_t>(GetNodeCount()));
    std::vector<GeoPoint> points;
    int polygon = 0;
    int pointCount = 0;

    for (; polygon < reader.GetPolygonCount(); ++polygon) {
        pointCount = reader.GetPolygon(polygon, &points);
        if (pointCount <= 0)
            continue;
        const DWORD first = reader.GetPolygonOffset(polygon) + CCIAMapLayer::kPolygonHeaderWords;
        CGeoRect cell;
        int leaf = FindLeaf(points[0], &cell);
        if (leaf < 0)
            return FALSE;
        // The open run: its leaf and its place in the leaf's list.
        size_t run = lists[static_cast<size_t>(leaf)].size();
        lists[static_cast<size_t>(leaf)].push_back(CPolygonRun{first, 0});
        int k = 2;
        auto finish = [&] { lists[static_cast<size_t>(leaf)][run].m_nCount = static_cast<WORD>(k); };
        auto start = [&](int atPoint) {
            run = lists[static_cast<size_t>(leaf)].size();
            lists[static_cast<size_t>(leaf)].push_back(CPolygonRun{first + 2 * static_cast<DWORD>(atPoint), 0});
            k = 2;
        };
        for (int j = 1; j < pointCount; ++j) {
            if (!InsideCell(points[static_cast<size_t>(j)], cell)) {
                finish();
                leaf = FindLeaf(points[static_cast<size_t>(j)], &cell);
                if (leaf < 0)
                    return FALSE;
                start(j - 1);
            }
            ++k;
            // A count holds 65535 points: the next piece starts one point
            // back, as at a cell edge.
            if (k == kMaxRunPoints && j < pointCount - 1) {
                finish();
                start(j);
            }
        }
        finish();
    }

    if (SameFile(lstPath, reader.m_strPath) || SameFile(lstPath, reader.m_strIndexPath)) {
        // Creating it would empty the data being indexed.
        mapmsg::Show(plat::FormatC("Error opening %s: %d", lstPath.c_str(), CFileException::accessDenied),
                     mapmsg::kIconError);
        return FALSE;
    }
    CFile file;
    CFileException error(CFileException::none, 0, lstPath);
    if (!file.Open(lstPath, CFile::modeCreate | CFile::modeWrite | CFile::shareDenyWrite | CFile::typeBinary,
                   &error)) {
        mapmsg::Show(plat::FormatC("Error opening %s: %d", lstPath.c_str(), error.m_cause), mapmsg::kIconError);
        return FALSE;
    }
    RunListWriter out(&file);
    try {
        out.Put32(kPolygonRunIndexMagic);
        for (int node = 0; node < GetNodeCount(); ++node) {
            std::vector<CPolygonRun>& list = lists[static_cast<size_t>(node)];
            if (list.empty()) {
                // A leaf keeps no position of an older build.
                QuadNode n;
                if (!GetNode(node, &n))
                    return FALSE;
                if (n.IsLeaf() && n.m_nChild[0] != 0 && !SetNodeWord(node, 0, 0))
                    return FALSE;
                continue;
            }
            if (!SetNodeWord(node, static_cast<DWORD>(out.Position()), 0))
                return FALSE;
            for (const CPolygonRun& r : list) {
                out.Put32(r.m_nOffset);
                out.Put16(r.m_nCount);
            }
            out.Put32(0);
            out.Put16(0);
            std::vector<CPolygonRun>().swap(list);
        }
        out.Flush();
        file.Close();
    } catch (const CFileException& e) {
        mapmsg::Show(plat::FormatC("CFileException, cause is %d\nPolygon:%d Point count: %ld, Offset: %ld", e.m_cause,
                                   polygon, static_cast<long>(pointCount), static_cast<long>(out.Position())),
                     mapmsg::kIconError);
        return FALSE;
    }
    return TRUE;
}
