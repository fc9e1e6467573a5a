#include "mapengine/index/PolygonRunIndex.h"

#include <sys/stat.h>

#include <utility>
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

// The file's bytes, gathered whole so that the file is put in place at once.
class RunListWriter {
public:
    void Put32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            m_Bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void Put16(uint16_t v)
    {
        m_Bytes.push_back(static_cast<uint8_t>(v));
        m_Bytes.push_back(static_cast<uint8_t>(v >> 8));
    }
    uint64_t Position() const { return m_Bytes.size(); }
    const std::vector<uint8_t>& Bytes() const { return m_Bytes; }

private:
    std::vector<uint8_t> m_Bytes;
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
    // The node words change only once the file they point into is in place.
    std::vector<std::pair<int, DWORD>> nodeWords;
    RunListWriter out;
    out.Put32(kPolygonRunIndexMagic);
    for (int node = 0; node < GetNodeCount(); ++node) {
        std::vector<CPolygonRun>& list = lists[static_cast<size_t>(node)];
        if (list.empty()) {
            // A leaf keeps no position of an older build.
            QuadNode n;
            if (!GetNode(node, &n))
                return FALSE;
            if (n.IsLeaf() && n.m_nChild[0] != 0)
                nodeWords.emplace_back(node, 0);
            continue;
        }
        nodeWords.emplace_back(node, static_cast<DWORD>(out.Position()));
        for (const CPolygonRun& r : list) {
            out.Put32(r.m_nOffset);
            out.Put16(r.m_nCount);
        }
        out.Put32(0);
        out.Put16(0);
        std::vector<CPolygonRun>().swap(list);
    }
    // A new file put in place of whatever has the name: a link there (one
    // that came with the data's folder) is replaced, not written through.
    try {
        plat::AtomicWriteFile(lstPath, out.Bytes());
    } catch (const CFileException& e) {
        if (e.m_cause == CFileException::diskFull || e.m_cause == CFileException::hardIO)
            mapmsg::Show(plat::FormatC("CFileException, cause is %d\nPolygon:%d Point count: %ld, Offset: %ld",
                                       e.m_cause, polygon, static_cast<long>(pointCount),
                                       static_cast<long>(out.Position())),
                         mapmsg::kIconError);
        else
            mapmsg::Show(plat::FormatC("Error opening %s: %d", lstPath.c_str(), e.m_cause), mapmsg::kIconError);
        return FALSE;
    }
    for (const auto& [node, word] : nodeWords) {
        if (!SetNodeWord(node, word, 0))
            return FALSE;
    }
    return TRUE;
}
