// Feeds arbitrary bytes to the quadtree as its "Tree.dat". A file that opens
// is used as the engine's edit modes and the graticule layer use it: leaves
// are found for points (some taken from the input), the cell list is walked
// down to its boxes, cells are split and merged and a node word is set. The
// tree the program then stores must open again. A file refused on opening is
// a pass.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/support/FuzzQt.h"
#include "mapengine/index/QuadTree.h"
#include "platform/base/files.h"

namespace {

// Points from the input's first bytes, and a few fixed ones.
std::vector<GeoPoint> Points(const uint8_t* data, size_t size)
{
    std::vector<GeoPoint> points = {{10, 10}, {-10, -10}, {180, 90}, {-180, -90}, {0, 0}, {100, 80}};
    for (size_t i = 0; i + 1 < size && points.size() < 16; i += 2)
        points.push_back(GeoPoint{-180.0 + 360.0 * data[i] / 255.0, -90.0 + 180.0 * data[i + 1] / 255.0});
    return points;
}

bool Holds(const CGeoRect& cell, const GeoPoint& p)
{
    return cell.x1 <= p.x && p.x <= cell.x2 && cell.y2 <= p.y && p.y <= cell.y1;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsupport::InitQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzzsupport::ScratchDir() + "/Tree.dat";
    plat::AtomicWriteFile(path, data, size);
    CQuadTree tree;
    tree.SetFilePath(path);
    if (!tree.Open(TRUE))
        return 0;

    const std::vector<GeoPoint> points = Points(data, size);
    for (const GeoPoint& p : points) {
        CGeoRect cell;
        const int leaf = tree.FindLeaf(p, &cell);
        QuadNode node;
        if (leaf < 0 || !tree.GetNode(leaf, &node) || !node.IsLeaf() || !Holds(cell, p))
            __builtin_trap();  // a tree that opened has a leaf under every point
    }
    CGeoRect view(-30, 40, 50, -20);
    const int start = tree.FindEnclosingCell(&view);
    if (tree.EnumerateCells(start)) {
        for (int i = 0; i < tree.GetCellCount(); ++i) {
            const QuadCell* cell = tree.GetCell(i);
            CGeoRect box = view;
            for (int level = 0; level < cell->nDepth; ++level)
                tree.ShrinkToQuadrant(static_cast<int>((cell->dwPath >> (2 * level)) & 3), &box);
        }
    }
    for (size_t i = 0; i < points.size(); ++i) {
        if (i % 3 == 2)
            tree.MergeAt(points[i]);
        else
            tree.SubdivideAt(points[i]);
    }
    tree.SetNodeWord(tree.GetNodeCount() - 1, 4, 0);
    tree.Close();

    CQuadTree again;
    again.SetFilePath(path);
    if (!again.Open(TRUE))
        __builtin_trap();  // what the program stores, it reads
    again.Close();
    return 0;
}
