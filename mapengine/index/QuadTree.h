// The spatial index of the map engine: a quadtree over the world box
// (longitude -180 to 180, latitude 90 to -90) whose nodes live in the file
// "Tree.dat" (CTreeFile). Cells split into quadrants 0 north-east,
// 1 south-east, 2 south-west and 3 north-west; the engine's edit modes split
// and merge cells where the user clicks, the graticule layer draws the
// divisions, and the polygon-run index stores its run lists in the leaves.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "mapengine/GeoRect.h"
#include "mapengine/index/TreeFile.h"
#include "platform/base/wintypes.h"

class CCIAMapLayer;

// A cell below the node the cells were listed from: two bits per level,
// level 0 lowest, each the quadrant taken; depth is the number of levels.
struct QuadCell {
    int nDepth = 0;
    DWORD dwPath = 0;
};

// The quadrant of a cell box (west, north, east, south) that holds the
// point: the north half takes its middle latitude, the east half its middle
// longitude.
inline int QuadrantOf(const CGeoRect& box, const GeoPoint& point)
{
    const bool north = point.y >= (box.y1 + box.y2) / 2.0;
    const bool east = !(point.x < (box.x1 + box.x2) / 2.0);
    return east ? (north ? 0 : 1) : (north ? 3 : 2);
}
// Shrinks the box to one of its quadrants (0 to 3).
inline void ShrinkBox(CGeoRect* box, int quadrant)
{
    const double mx = (box->x1 + box->x2) / 2.0;
    const double my = (box->y1 + box->y2) / 2.0;
    if (quadrant < 0 || quadrant > 3)
        return;
    if (quadrant <= 1)
        box->x1 = mx;  // east
    else
        box->x2 = mx;
    if (quadrant == 0 || quadrant == 3)
        box->y2 = my;  // north
    else
        box->y1 = my;
}

class CQuadTree {
public:
    static constexpr int kMaxCells = 1024;
    static constexpr int kMaxCellDepth = 14;

    CQuadTree() = default;
    CQuadTree(const CQuadTree&) = delete;
    CQuadTree& operator=(const CQuadTree&) = delete;
    ~CQuadTree();

    // The tree file; "Tree.dat" in the current folder unless set (tests).
    void SetFilePath(const std::string& path) { m_strPath = path; }
    const std::string& GetFilePath() const { return m_strPath; }

    // Counts an open; the first opens the file (creating it unless
    // mustExist). FALSE, with the count unchanged, when it cannot be opened.
    BOOL Open(BOOL mustExist);
    // Counts an open down; the last close writes the tree back.
    void Close();
    BOOL IsOpen() const { return m_pTreeFile != nullptr; }
    int GetOpenCount() const { return m_nOpenCount; }
    int GetNodeCount() const { return m_pTreeFile ? m_pTreeFile->GetNodeCount() : 0; }
    // A copy of the node; FALSE while closed or when it cannot be read.
    BOOL GetNode(int node, QuadNode* out);

    // The leaf that holds the point, with *box its cell; -1 while closed or
    // when the tree cannot be read.
    int FindLeaf(const GeoPoint& point, CGeoRect* box);
    // The deepest node whose cell holds the whole rectangle, found along
    // its centre; the rectangle becomes that cell. 0 while closed.
    int FindEnclosingCell(CGeoRect* rect);
    // Splits the leaf that holds the point into four leaves.
    BOOL SubdivideAt(const GeoPoint& point);
    // Merges the four children of the parent of the leaf that holds the
    // point when all four are leaves. TRUE also when there is nothing to
    // merge; FALSE while closed or when the tree cannot be read.
    BOOL MergeAt(const GeoPoint& point);
    // Stores value in word 0-3 (the child words) or 4 (the flags) of a node.
    BOOL SetNodeWord(int node, DWORD value, int word);

    // Lists the inner cells below start (at most 1024, at most 14 levels).
    BOOL EnumerateCells(int start);
    int GetCellCount() const { return IsOpen() ? m_nCellCount : 0; }
    const QuadCell* GetCell(int i) const;
    BOOL ShrinkToQuadrant(int quadrant, CGeoRect* box) const;

    // Cuts every polygon of the reader into runs of points in one leaf and
    // writes the run lists to lstPath, each leaf's position in its first
    // word (PolygonRunIndex.cpp).
    BOOL BuildPolygonIndex(const CCIAMapLayer& reader, const std::string& lstPath);

    int m_nCellCount = 0;
    int m_nReserved = 0;
    std::vector<QuadCell> m_Cells;
    std::unique_ptr<CTreeFile> m_pTreeFile;
    int m_nOpenCount = 0;

private:
    // The child of an inner node in a quadrant; -1, after the corrupt-file
    // box, for an offset that leaves the tree.
    int ChildOf(int index, const QuadNode& node, int quadrant);
    // From the root along the point to its leaf: the nodes passed (with the
    // quadrant taken) and the leaf. FALSE when a node cannot be read.
    struct Step {
        int node;
        int quadrant;
    };
    BOOL Descend(const GeoPoint& point, std::vector<Step>* path, int* leaf, CGeoRect* box);
    // Along the path, the subtrees after the one taken start `by` nodes
    // later (a split below them) or earlier (a merge).
    BOOL MoveLaterSubtrees(const std::vector<Step>& path, int by);
    void WalkCells(int node, DWORD path, int depth, int quadrant, bool* stop, bool* failed);

    std::string m_strPath = "Tree.dat";
};
