/*
 * Walks node indexes down from the root, node 0, while halving a box in step, to find, split,
 * merge or list cells. Child words are distances from the node's own index, so a subtree can shift
 * as a whole without being rewritten. An edit records the path to the leaf, inserts or deletes
 * nodes, then corrects the offsets in the nodes along that path. Node access needs m_pTreeFile,
 * which exists from the first Open to the last Close.
 */
#include "mapengine/index/QuadTree.h"

#include <algorithm>
#include <new>

#include "mapengine/MapMessages.h"
#include "platform/base/cnum.h"

CQuadTree::~CQuadTree() = default;

BOOL CQuadTree::Open(BOOL mustExist)
{
    if (m_pTreeFile) {
        ++m_nOpenCount;
        return TRUE;
    }
    auto file = std::make_unique<CTreeFile>(m_strPath);
    if (!file->Open(mustExist))
        return FALSE;
    // Kept only once it has opened, so after a failure IsOpen stays false and a later call tries
    // afresh.
    m_pTreeFile = std::move(file);
    ++m_nOpenCount;
    return TRUE;
}

void CQuadTree::Close()
{
    if (m_nOpenCount <= 0)
        return;
    if (--m_nOpenCount == 0) {
        // Destroying CTreeFile writes the tree back, so edits reach the disk here and not at a
        // nested close.
        m_pTreeFile.reset();
        m_Cells.clear();
        m_nCellCount = 0;
    }
}

BOOL CQuadTree::GetNode(int node, QuadNode* out)
{
    return m_pTreeFile && m_pTreeFile->ReadNode(node, out);
}

int CQuadTree::ChildOf(int index, const QuadNode& node, int quadrant)
{
    // Comparing with the nodes left after index avoids adding a damaged offset that could
    // overflow.
    const int32_t offset = node.m_nChild[quadrant];
    // Children come after their parent, inside the tree.
    if (offset <= 0 || offset >= m_pTreeFile->GetNodeCount() - index) {
        mapmsg::Show(plat::FormatC("Error reading Tree.dat (%d)\nFile is corrupt.", TFE_STRUCTURE),
                     mapmsg::kIconError);
        return -1;
    }
    return index + offset;
}

// The path gets the inner nodes passed but not the leaf, so its size is the leaf's depth, 0 when
// the root is a leaf.
BOOL CQuadTree::Descend(const GeoPoint& point, std::vector<Step>* path, int* leaf, CGeoRect* box)
{
    *box = kWholeWorld;
    int index = 0;
    for (int depth = 0;; ++depth) {
        QuadNode node;
        if (!m_pTreeFile->ReadNode(index, &node))
            return FALSE;
        if (node.IsLeaf()) {
            *leaf = index;
            return TRUE;
        }
        if (depth >= CTreeFile::kMaxDepth) {
            mapmsg::Show(plat::FormatC("Error reading Tree.dat (%d)\nFile is corrupt.", TFE_DEPTH),
                         mapmsg::kIconError);
            return FALSE;
        }
        const int q = QuadrantOf(*box, point);
        const int child = ChildOf(index, node, q);
        if (child < 0)
            return FALSE;
        if (path)
            path->push_back(Step{index, q});
        ShrinkBox(box, q);
        index = child;
    }
}

int CQuadTree::FindLeaf(const GeoPoint& point, CGeoRect* box)
{
    CGeoRect cell;
    int leaf = -1;
    if (!m_pTreeFile || !Descend(point, nullptr, &leaf, &cell))
        return -1;
    if (box)
        *box = cell;
    return leaf;
}

int CQuadTree::FindEnclosingCell(CGeoRect* rect)
{
    if (!m_pTreeFile)
        return 0;
    // Compared north first, whichever way the rectangle was given.
    const double west = std::min(rect->x1, rect->x2), east = std::max(rect->x1, rect->x2);
    const double south = std::min(rect->y1, rect->y2), north = std::max(rect->y1, rect->y2);
    // A child that holds the whole rectangle also holds its centre, so one child per level needs
    // testing. For longitudes -10 to 10 the centre 0 leads east, to a box starting at 0, and the
    // root stays the answer.
    const GeoPoint centre{(west + east) / 2.0, (south + north) / 2.0};
    CGeoRect box = kWholeWorld;
    CGeoRect found = box;
    int foundIndex = 0;
    int index = 0;
    for (int depth = 0; depth <= CTreeFile::kMaxDepth; ++depth) {
        const bool holds = box.x1 <= west && east <= box.x2 && box.y2 <= south && north <= box.y1;
        if (!holds)
            break;
        found = box;
        foundIndex = index;
        QuadNode node;
        if (!m_pTreeFile->ReadNode(index, &node) || node.IsLeaf())
            break;
        const int q = QuadrantOf(box, centre);
        const int child = ChildOf(index, node, q);
        if (child < 0)
            break;
        ShrinkBox(&box, q);
        index = child;
    }
    *rect = found;
    return foundIndex;
}

BOOL CQuadTree::SubdivideAt(const GeoPoint& point)
{
    if (!m_pTreeFile)
        return FALSE;
    std::vector<Step> path;
    int leaf = -1;
    CGeoRect box;
    if (!Descend(point, &path, &leaf, &box))
        return FALSE;
    // Its children would lie deeper than the tree may go.
    if (static_cast<int>(path.size()) >= CTreeFile::kMaxDepth)
        return FALSE;
    QuadNode split;
    if (!m_pTreeFile->ReadNode(leaf, &split))
        return FALSE;
    const QuadNode child = QuadNode::Leaf();
    // The new leaves go right behind the old one. Ancestors have lower indexes, so those in path
    // stay valid.
    for (int n = 1; n <= 4; ++n)
        if (!m_pTreeFile->InsertNode(leaf + n, child))
            return FALSE;
    // Example: a new tree has leaves 1 to 4. Splitting leaf 2 puts the new ones at 3 to 6, and
    // MoveLaterSubtrees turns the root's offsets 3 and 4 into 7 and 8.
    for (int q = 0; q < 4; ++q)
        split.m_nChild[q] = q + 1;
    split.m_dwFlags &= ~QNF_LEAF;
    if (!m_pTreeFile->WriteNode(leaf, split))
        return FALSE;
    return MoveLaterSubtrees(path, 4);
}

BOOL CQuadTree::MoveLaterSubtrees(const std::vector<Step>& path, int by)
{
    for (const Step& step : path) {
        QuadNode node;
        if (!m_pTreeFile->ReadNode(step.node, &node))
            return FALSE;
        // The subtree taken keeps its start, since the nodes were added or removed inside it.
        for (int q = step.quadrant + 1; q < 4; ++q)
            node.m_nChild[q] += by;
        if (!m_pTreeFile->WriteNode(step.node, node))
            return FALSE;
    }
    return TRUE;
}

BOOL CQuadTree::MergeAt(const GeoPoint& point)
{
    if (!m_pTreeFile)
        return FALSE;
    if (m_pTreeFile->GetNodeCount() < 2)
        return TRUE;
    std::vector<Step> path;
    int leaf = -1;
    CGeoRect box;
    if (!Descend(point, &path, &leaf, &box))
        return FALSE;
    if (path.empty())
        return TRUE;
    const int parentIndex = path.back().node;
    QuadNode parent;
    if (!m_pTreeFile->ReadNode(parentIndex, &parent))
        return FALSE;
    for (int q = 0; q < 4; ++q) {
        QuadNode child;
        const int index = ChildOf(parentIndex, parent, q);
        if (index < 0 || !m_pTreeFile->ReadNode(index, &child))
            return FALSE;
        if (!child.IsLeaf())
            return TRUE;
        // Four leaves of a parent follow it in order.
        if (parent.m_nChild[q] != q + 1) {
            mapmsg::Show(plat::FormatC("Error reading Tree.dat (%d)\nFile is corrupt.", TFE_STRUCTURE),
                         mapmsg::kIconError);
            return FALSE;
        }
    }
    // Last to first, so that a deletion does not shift the siblings still to go.
    for (int q = 3; q >= 0; --q)
        if (!m_pTreeFile->DeleteNode(parentIndex + parent.m_nChild[q], nullptr))
            return FALSE;
    // In a leaf, word 0 is the position of its run list, so an old offset must not remain there.
    for (int q = 0; q < 4; ++q)
        parent.m_nChild[q] = 0;
    parent.m_dwFlags |= QNF_LEAF;
    if (!m_pTreeFile->WriteNode(parentIndex, parent))
        return FALSE;
    // The merged parent is a leaf now; only its ancestors have offsets to move.
    path.pop_back();
    return MoveLaterSubtrees(path, -4);
}

BOOL CQuadTree::SetNodeWord(int node, DWORD value, int word)
{
    if (!m_pTreeFile || word < 0 || word > 4)
        return FALSE;
    QuadNode n;
    if (!m_pTreeFile->ReadNode(node, &n))
        return FALSE;
    if (word == 4)
        n.m_dwFlags = value;
    else
        n.m_nChild[word] = static_cast<int32_t>(value);
    return m_pTreeFile->WriteNode(node, n);
}

BOOL CQuadTree::EnumerateCells(int start)
{
    if (!m_pTreeFile)
        return FALSE;
    m_Cells.clear();
    m_nCellCount = 0;
    try {
        m_Cells.resize(kMaxCells);
    } catch (const std::bad_alloc&) {
        mapmsg::Show("Windows is low on memory", mapmsg::kIconError);
        return FALSE;
    }
    QuadNode node;
    if (!m_pTreeFile->ReadNode(start, &node))
        return FALSE;
    if (node.IsLeaf())
        return TRUE;
    bool stop = false;
    bool failed = false;
    for (int q = 0; q < 4 && !stop; ++q) {
        const int child = ChildOf(start, node, q);
        if (child < 0)
            return FALSE;
        WalkCells(child, 0, 0, q, &stop, &failed);
    }
    return failed ? FALSE : TRUE;
}

// Lists each inner cell before those below it. A full list sets only stop, so EnumerateCells still
// returns TRUE with the first 1024 cells; an unreadable node sets failed too.
void CQuadTree::WalkCells(int index, DWORD path, int depth, int quadrant, bool* stop, bool* failed)
{
    if (*stop || depth + 1 > kMaxCellDepth)
        return;
    if (m_nCellCount >= kMaxCells) {
        *stop = true;
        return;
    }
    QuadNode node;
    if (!m_pTreeFile->ReadNode(index, &node)) {
        *stop = *failed = true;
        return;
    }
    if (node.IsLeaf())
        return;
    // Quadrant 2 and then 1 give 2 | (1 << 2) = 6 at depth 2. Fourteen levels take 28 bits, which
    // fit the DWORD.
    const DWORD here = path | (static_cast<DWORD>(quadrant) << (2 * depth));
    m_Cells[static_cast<size_t>(m_nCellCount++)] = QuadCell{depth + 1, here};
    for (int q = 0; q < 4 && !*stop; ++q) {
        const int child = ChildOf(index, node, q);
        if (child < 0) {
            *stop = *failed = true;
            return;
        }
        WalkCells(child, here, depth + 1, q, stop, failed);
    }
}

// The pointer holds until the next EnumerateCells or the last Close.
const QuadCell* CQuadTree::GetCell(int i) const
{
    if (!IsOpen() || i < 0 || i >= m_nCellCount)
        return nullptr;
    return &m_Cells[static_cast<size_t>(i)];
}

BOOL CQuadTree::ShrinkToQuadrant(int quadrant, CGeoRect* box) const
{
    if (!IsOpen() || quadrant < 0 || quadrant > 3)
        return FALSE;
    ShrinkBox(box, quadrant);
    return TRUE;
}
