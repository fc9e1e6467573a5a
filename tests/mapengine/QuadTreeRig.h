// Quadtree fixtures: a plain in-memory quadtree to check the file against,
// the bytes of a "Tree.dat" for a list of nodes, and file helpers.
#pragma once

#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "mapengine/index/QuadTree.h"

namespace quadtreerig {

// A cell of the reference tree: a leaf or four children.
struct RefCell {
    // Either all four are set or none is, since Split fills and Merge clears them together; that
    // is why IsLeaf looks at the first alone.
    std::array<std::unique_ptr<RefCell>, 4> kids;
    bool IsLeaf() const { return !kids[0]; }
    void Split()
    {
        // On a cell that has children this would throw their subtrees away; the callers here split
        // leaves only.
        for (auto& k : kids)
            k = std::make_unique<RefCell>();
    }
};

// The world split once, as a new tree file holds it.
inline std::unique_ptr<RefCell> NewWorld()
{
    auto root = std::make_unique<RefCell>();
    root->Split();
    return root;
}

// Splits the leaf that holds p. The box must be the bounds of the cell passed in; the local copy
// shrinks with each step down.
inline void Subdivide(RefCell* cell, CGeoRect box, const GeoPoint& p)
{
    while (!cell->IsLeaf()) {
        const int q = QuadrantOf(box, p);
        ShrinkBox(&box, q);
        cell = cell->kids[static_cast<size_t>(q)].get();
    }
    cell->Split();
}

// Undoes a split: the leaf holding p and its three siblings go, and their parent becomes a leaf.
// Nothing changes if a sibling has children or the starting cell is itself a leaf.
inline void Merge(RefCell* cell, CGeoRect box, const GeoPoint& p)
{
    RefCell* parent = nullptr;
    while (!cell->IsLeaf()) {
        parent = cell;
        const int q = QuadrantOf(box, p);
        ShrinkBox(&box, q);
        cell = cell->kids[static_cast<size_t>(q)].get();
    }
    if (!parent)
        return;
    for (const auto& k : parent->kids)
        if (!k->IsLeaf())
            return;
    // This frees the cell reached above, so it must not be used afterwards.
    for (auto& k : parent->kids)
        k.reset();
}

// Pre-order nodes with their child offsets.
inline int AppendPreOrder(const RefCell& cell, std::vector<QuadNode>& out)
{
    // An index, not a reference, because the recursive calls grow the vector and may move its
    // contents.
    const size_t at = out.size();
    out.push_back(QuadNode::Leaf());
    if (cell.IsLeaf())
        return 1;
    QuadNode node;
    int size = 1;
    for (int q = 0; q < 4; ++q) {
        // Offsets count from the node itself, not from the start of the list. A root with four
        // leaves gets 1, 2, 3, 4 and size 5; if its first child is split too, it gets 1, 6, 7, 8
        // and size 9.
        node.m_nChild[q] = size;
        size += AppendPreOrder(*cell.kids[static_cast<size_t>(q)], out);
    }
    out[at] = node;
    return size;
}

inline std::vector<QuadNode> PreOrder(const RefCell& root)
{
    std::vector<QuadNode> nodes;
    AppendPreOrder(root, nodes);
    return nodes;
}

// Lowest byte first: 0x0102 becomes 02 01 00 00.
inline void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The file as the program writes it for these nodes.
inline std::vector<uint8_t> TreeBytes(const std::vector<QuadNode>& nodes)
{
    std::vector<uint8_t> out;
    const int n = static_cast<int>(nodes.size());
    // The number of blocks, ten nodes to a block, rounded up: 10 nodes give 1, 11 give 2.
    Put32(out, static_cast<uint32_t>((n - 1) / 10 + 1));
    Put32(out, static_cast<uint32_t>(n));
    for (int first = 0; first < n; first += 10) {
        const int count = std::min(10, n - first);
        // Each block starts with its own count; the last may be short and is not padded, so 21
        // nodes make blocks of 10, 10 and 1.
        Put32(out, static_cast<uint32_t>(count));
        for (int i = first; i < first + count; ++i) {
            uint8_t bytes[QuadNode::kSize];
            nodes[static_cast<size_t>(i)].Encode(bytes);
            out.insert(out.end(), bytes, bytes + QuadNode::kSize);
        }
    }
    return out;
}

// A file that can't be opened gives an empty vector, the same as an empty file.
inline std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Reads back what Put32 wrote; at + 3 must lie inside the vector, as nothing checks it.
inline uint32_t Word(const std::vector<uint8_t>& bytes, size_t at)
{
    return static_cast<uint32_t>(bytes[at]) | (static_cast<uint32_t>(bytes[at + 1]) << 8) |
           (static_cast<uint32_t>(bytes[at + 2]) << 16) | (static_cast<uint32_t>(bytes[at + 3]) << 24);
}

}  // namespace quadtreerig
