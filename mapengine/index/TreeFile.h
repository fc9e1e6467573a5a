// The quadtree's file "Tree.dat": nodes in pre-order, packed ten to a block,
// read and written a block at a time through a cache that keeps every block
// touched until the file is closed.
//
// Layout, little-endian: int32 block count, int32 node count; then block b
// at 8 + 204 b: int32 node count (10 in every block but the last), then
// that many 20-byte nodes. Block b holds nodes 10 b to 10 b + 9.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/files.h"
#include "platform/base/wintypes.h"

// Node flag: the node is a leaf.
constexpr DWORD QNF_LEAF = 0x1;

// A node: per quadrant (0 NE, 1 SE, 2 SW, 3 NW) the child's index minus this
// node's index, 0 in a leaf. A leaf's first word may hold the position of
// its run list in a polygon-run index file.
struct QuadNode {
    static constexpr size_t kSize = 20;
    int32_t m_nChild[4] = {0, 0, 0, 0};
    DWORD m_dwFlags = 0;

    bool IsLeaf() const { return (m_dwFlags & QNF_LEAF) != 0; }
    static QuadNode Leaf();
    static QuadNode Decode(const uint8_t* bytes);
    void Encode(uint8_t* bytes) const;
};

// Block flag: changed since it was read.
constexpr DWORD TNB_CHANGED = 0x1;

class CTreeNodeBlock {
public:
    static constexpr int kNodes = 10;
    // On disk: the count word and room for ten nodes.
    static constexpr int64_t kDiskSize = 4 + kNodes * static_cast<int64_t>(QuadNode::kSize);

    CTreeNodeBlock() { m_Nodes[0] = QuadNode::Leaf(); }

    DWORD m_dwFlags = 0;
    int m_nCount = 0;
    int m_nFirst = 0;
    QuadNode m_Nodes[kNodes];
};

// Codes of "Error reading Tree.dat (%d)\nFile is corrupt.".
enum TreeFileError : int {
    TFE_BLOCKCOUNT = 1,     // header: no block count
    TFE_NODECOUNT = 2,      // header: no node count
    TFE_FIRSTCOUNT = 3,     // first block: no count
    TFE_FIRSTNODES = 4,     // first block: short of its nodes
    TFE_BLOCKREAD = 6,      // a block: no count
    TFE_BLOCKNODES = 7,     // a block: short of its nodes
    TFE_FIRSTFULL = 8,      // first block: not 10 nodes though others follow, or not the node count
    TFE_HEADER = 9,         // block count and node count disagree
    TFE_BLOCKFULL = 10,     // a block holds other than its share of the nodes
    TFE_STRUCTURE = 11,     // a child offset that is not where its subtree starts
    TFE_DEPTH = 12,         // a branch deeper than the tree may go
};

class CTreeFile {
public:
    // Deepest level a node may sit at (the root is level 0).
    static constexpr int kMaxDepth = 64;

    explicit CTreeFile(std::string path = "Tree.dat");
    CTreeFile(const CTreeFile&) = delete;
    CTreeFile& operator=(const CTreeFile&) = delete;
    // Writes back the changed blocks and the header.
    ~CTreeFile();

    // Opens and checks the file; without one and unless mustExist, creates
    // it with the root and its four leaves. FALSE after the message box that
    // says why.
    BOOL Open(BOOL mustExist);
    // The node, valid until the next call; null when it cannot be read or i
    // is not below the node count.
    QuadNode* GetNode(int i);
    // Copies of a node; FALSE as GetNode gives null. A cached node is read
    // without making its block current.
    BOOL ReadNode(int i, QuadNode* node)
    {
        const auto number = static_cast<size_t>(i / CTreeNodeBlock::kNodes);
        if (i >= 0 && i < m_nNodes && number < m_BlockIndex.size() && m_BlockIndex[number]) {
            *node = m_BlockIndex[number]->m_Nodes[i % CTreeNodeBlock::kNodes];
            return TRUE;
        }
        return ReadUncachedNode(i, node);
    }
    BOOL WriteNode(int i, const QuadNode& node);
    // The new node gets index i (0 to the node count); later ones move up.
    BOOL InsertNode(int i, const QuadNode& node);
    // Later nodes move down; the removed node goes to *removed when given.
    BOOL DeleteNode(int i, QuadNode* removed);
    int GetNodeCount() const { return m_nNodes; }
    // Flags the current block (the one of the node last got) as changed.
    void SetDirty(BOOL dirty);
    const std::string& GetFilePath() const { return m_strPath; }

private:
    BOOL ReadUncachedNode(int i, QuadNode* node);
    BOOL LoadBlock(int i);
    CTreeNodeBlock* CachedBlock(int number) const;
    CTreeNodeBlock* AddBlock(std::unique_ptr<CTreeNodeBlock> block);
    void DropBlock(CTreeNodeBlock* block);
    void DropCache();
    // Reads the header and the first block and walks every node once.
    int CheckFile();
    int CheckStructure(int nodes);
    // A read failure: the box, and no write-back of what changed since.
    void Corrupt(int code);
    void WriteBack();
    std::vector<uint8_t> FileBytes();

    std::vector<std::unique_ptr<CTreeNodeBlock>> m_Blocks;  // in the order loaded
    std::vector<CTreeNodeBlock*> m_BlockIndex;  // by block number, null when not cached
    QuadNode m_LeafTemplate;
    int m_nNodes = 0;
    int m_nStoredNodes = 0;  // as the file holds them
    CFile m_File;
    int m_nCurrentFirst = -1;
    CTreeNodeBlock* m_pCurrent = nullptr;
    std::string m_strPath;
    // Set when a read failed after changes: the file keeps its last
    // consistent state.
    bool m_bFailed = false;
};
