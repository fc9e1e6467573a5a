/*
 * Keeps the tree's nodes in a file of numbered blocks, with a cache of blocks in memory. Open
 * checks the whole file; after that, LoadBlock makes a node's block the current one, reading it if
 * needed. Changes stay in the cache until WriteBack builds the whole file anew. That relies on an
 * insert or delete loading every block from the touched one to the end, so that blocks not cached
 * are still right on disk. After a failed read, m_bFailed stops both loading and writing back.
 */
#include "mapengine/index/TreeFile.h"

#include <algorithm>
#include <cstring>

#include "mapengine/MapMessages.h"
#include "platform/base/cnum.h"
#include "platform/base/files.h"

namespace {

constexpr int64_t kHeaderSize = 8;
constexpr int kNewTreeNodes = 5;
// Blocks read at a time while the whole file is checked.
constexpr int kCheckChunkBlocks = 256;

int32_t GetI32(const uint8_t* p)
{
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                                (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24));
}

void PutI32(uint8_t* p, int32_t value)
{
    const auto v = static_cast<uint32_t>(value);
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

// Up to 10 nodes give one block, 11 give two. For 0 nodes, -1 / 10 truncates to 0, so the result
// is still one block.
int BlockCountFor(int nodes) { return (nodes - 1) / CTreeNodeBlock::kNodes + 1; }

// The header is the block count and the node count, four bytes each; blocks follow at a fixed
// distance.
int64_t BlockPosition(int number) { return kHeaderSize + CTreeNodeBlock::kDiskSize * number; }

// The node count a block must hold: ten, or what is left for the last one.
int BlockShare(int number, int nodes)
{
    // With 23 nodes the shares are 10, 10 and 3. Past the last block the result is zero or
    // negative.
    return std::min(CTreeNodeBlock::kNodes, nodes - number * CTreeNodeBlock::kNodes);
}

// The file causes go into the texts as one character, '0' plus the cause.
std::string WithCause(const char* text, int cause)
{
    return std::string(text) + static_cast<char>('0' + cause);
}

}  // namespace

QuadNode QuadNode::Leaf()
{
    QuadNode node;
    node.m_dwFlags = QNF_LEAF;
    return node;
}

QuadNode QuadNode::Decode(const uint8_t* bytes)
{
    QuadNode node;
    for (int q = 0; q < 4; ++q)
        node.m_nChild[q] = GetI32(bytes + 4 * q);
    node.m_dwFlags = static_cast<DWORD>(GetI32(bytes + 16));
    return node;
}

void QuadNode::Encode(uint8_t* bytes) const
{
    for (int q = 0; q < 4; ++q)
        PutI32(bytes + 4 * q, m_nChild[q]);
    PutI32(bytes + 16, static_cast<int32_t>(m_dwFlags));
}

CTreeFile::CTreeFile(std::string path) : m_LeafTemplate(QuadNode::Leaf()), m_strPath(std::move(path)) {}

CTreeFile::~CTreeFile()
{
    // The write comes before Abort because FileBytes may still have to read uncached blocks
    // through m_File.
    WriteBack();
    m_File.Abort();
}

CTreeNodeBlock* CTreeFile::CachedBlock(int number) const
{
    return number >= 0 && static_cast<size_t>(number) < m_BlockIndex.size() ? m_BlockIndex[static_cast<size_t>(number)]
                                                                             : nullptr;
}

// Takes ownership and files the block under its number, so m_nFirst must be set before the call.
// The raw pointers handed out survive growth of m_Blocks, since only the owning pointers move.
CTreeNodeBlock* CTreeFile::AddBlock(std::unique_ptr<CTreeNodeBlock> block)
{
    CTreeNodeBlock* raw = block.get();
    m_Blocks.push_back(std::move(block));
    const auto number = static_cast<size_t>(raw->m_nFirst / CTreeNodeBlock::kNodes);
    if (number >= m_BlockIndex.size())
        m_BlockIndex.resize(number + 1, nullptr);
    m_BlockIndex[number] = raw;
    return raw;
}

// Clears the index entry and m_pCurrent before erase frees the block; the caller's pointer is dead
// afterwards.
void CTreeFile::DropBlock(CTreeNodeBlock* block)
{
    m_BlockIndex[static_cast<size_t>(block->m_nFirst / CTreeNodeBlock::kNodes)] = nullptr;
    if (m_pCurrent == block) {
        m_pCurrent = nullptr;
        m_nCurrentFirst = -1;
    }
    m_Blocks.erase(std::find_if(m_Blocks.begin(), m_Blocks.end(),
                                [block](const std::unique_ptr<CTreeNodeBlock>& b) { return b.get() == block; }));
}

void CTreeFile::DropCache()
{
    m_Blocks.clear();
    m_BlockIndex.clear();
    m_pCurrent = nullptr;
    m_nCurrentFirst = -1;
}

// Pointers from GetNode become invalid here, and m_bFailed makes WriteBack leave the file as it
// was found.
void CTreeFile::Corrupt(int code)
{
    mapmsg::Show(plat::FormatC("Error reading Tree.dat (%d)\nFile is corrupt.", code), mapmsg::kIconError);
    DropCache();
    m_bFailed = true;
}

BOOL CTreeFile::Open(BOOL mustExist)
{
    // CheckFile and the creation below both fill m_pCurrent, so a block must exist before either
    // runs.
    if (m_Blocks.empty()) {
        auto first = std::make_unique<CTreeNodeBlock>();
        m_pCurrent = AddBlock(std::move(first));
        m_nCurrentFirst = 0;
    }
    m_bFailed = false;
    CFileException error(CFileException::none, 0, m_strPath);
    if (m_File.Open(m_strPath, CFile::modeReadWrite | CFile::shareDenyWrite | CFile::typeBinary, &error)) {
        int code = 0;
        try {
            code = CheckFile();
        } catch (const CFileException& e) {
            mapmsg::Show(WithCause("An error occurred opening Tree.dat: ", e.m_cause));
            DropCache();
            m_File.Abort();
            return FALSE;
        }
        if (code != 0) {
            Corrupt(code);
            m_bFailed = false;
            m_File.Abort();
            return FALSE;
        }
        return TRUE;
    }

    // Only a missing file leads to creation; after any other failure the file is left alone.
    if (error.m_cause != CFileException::fileNotFound) {
        mapmsg::Show(WithCause("An error occurred opening Tree.dat: ", error.m_cause));
    } else if (mustExist) {
        mapmsg::Show(WithCause("Tree.dat not found", error.m_cause));
    } else {
        // The world split once: the root and a leaf per quadrant.
        CTreeNodeBlock* block = m_pCurrent;
        block->m_nFirst = 0;
        block->m_nCount = kNewTreeNodes;
        block->m_Nodes[0] = QuadNode();
        for (int q = 0; q < 4; ++q) {
            block->m_Nodes[0].m_nChild[q] = q + 1;
            block->m_Nodes[q + 1] = m_LeafTemplate;
        }
        m_nNodes = kNewTreeNodes;
        // Stored whole at once: a file made empty and filled at the last
        // close would be left empty by a kill, and refused ever after.
        try {
            plat::AtomicWriteFile(m_strPath, FileBytes());
            m_nStoredNodes = m_nNodes;
            if (m_File.Open(m_strPath, CFile::modeReadWrite | CFile::shareExclusive | CFile::typeBinary, &error))
                return TRUE;
        } catch (const CFileException& e) {
            error.m_cause = e.m_cause;
        }
        mapmsg::Show(WithCause("An error occurred creating Tree.dat.", error.m_cause));
    }
    DropCache();
    return FALSE;
}

// Returns 0, or the TFE_ code of the first check that fails. The first block and the node totals
// are set only once the whole file has passed.
int CTreeFile::CheckFile()
{
    uint8_t word[4];
    if (m_File.Read(word, 4) < 4)
        return TFE_BLOCKCOUNT;
    const int blocks = GetI32(word);
    if (m_File.Read(word, 4) < 4)
        return TFE_NODECOUNT;
    const int nodes = GetI32(word);
    // A tree has at least its root.
    if (nodes < 1 || blocks != BlockCountFor(nodes))
        return TFE_HEADER;
    if (m_File.Read(word, 4) < 4)
        return TFE_FIRSTCOUNT;
    const int count = GetI32(word);
    // The match also limits count to 1 to 10, so the nodes read below fit into bytes.
    if (count != BlockShare(0, nodes))
        return TFE_FIRSTFULL;
    uint8_t bytes[CTreeNodeBlock::kNodes * QuadNode::kSize];
    const size_t size = static_cast<size_t>(count) * QuadNode::kSize;
    if (m_File.Read(bytes, size) < size)
        return TFE_FIRSTNODES;

    const int code = CheckStructure(nodes);
    if (code != 0)
        return code;

    CTreeNodeBlock* first = m_pCurrent;
    first->m_nFirst = 0;
    first->m_nCount = count;
    for (int i = 0; i < count; ++i)
        first->m_Nodes[i] = QuadNode::Decode(bytes + i * QuadNode::kSize);
    first->m_dwFlags = 0;
    m_nNodes = nodes;
    m_nStoredNodes = nodes;
    return 0;
}

// Every node in file order must be where its parent's offset says: the
// first child right after an inner node, each later one right after the
// subtree before it. Parents wait on a stack as deep as the tree.
int CTreeFile::CheckStructure(int nodes)
{
    // Example: if the root's first child, node 1, is split into leaves, nodes 2 to 5 must match
    // its offsets 1 to 4. Node 5 completes and pops it, and node 6 must then match the root's
    // second offset, 6.
    struct Parent {
        int index;
        int32_t child[4];
        int next;  // quadrant of the next child to come
    };
    std::vector<Parent> parents;
    const int blocks = BlockCountFor(nodes);
    std::vector<uint8_t> chunk;
    int index = 0;
    for (int b0 = 0; b0 < blocks; b0 += kCheckChunkBlocks) {
        const int n = std::min(kCheckChunkBlocks, blocks - b0);
        // The last block of a chunk counts only up to its last node, as the file's final block may
        // be short.
        const size_t size = static_cast<size_t>(BlockPosition(b0 + n - 1) - BlockPosition(b0)) + 4 +
                            static_cast<size_t>(BlockShare(b0 + n - 1, nodes)) * QuadNode::kSize;
        chunk.resize(size);
        m_File.Seek(BlockPosition(b0), CFile::begin);
        const size_t got = m_File.Read(chunk.data(), size);
        for (int b = b0; b < b0 + n; ++b) {
            const size_t at = static_cast<size_t>(BlockPosition(b) - BlockPosition(b0));
            if (got < at + 4)
                return TFE_BLOCKREAD;
            const uint8_t* p = chunk.data() + at;
            if (GetI32(p) != BlockShare(b, nodes))
                return b == 0 ? TFE_FIRSTFULL : TFE_BLOCKFULL;
            if (got < at + 4 + static_cast<size_t>(BlockShare(b, nodes)) * QuadNode::kSize)
                return TFE_BLOCKNODES;
            for (int k = 0; k < BlockShare(b, nodes); ++k, ++index) {
                const QuadNode node = QuadNode::Decode(p + 4 + k * QuadNode::kSize);
                if (!parents.empty()) {
                    // Finished parents are popped below, so the top one still has a child to come
                    // and next is 0 to 3 here. Subtracting the two indexes avoids adding an offset
                    // from the file, which could overflow.
                    Parent& parent = parents.back();
                    if (parent.child[parent.next] != index - parent.index)
                        return TFE_STRUCTURE;
                    ++parent.next;
                } else if (index != 0) {
                    return TFE_STRUCTURE;  // nodes after a whole tree
                }
                if (!node.IsLeaf()) {
                    // The stack size is the node's depth, because a parent stays until its last
                    // subtree ends. An inner node at kMaxDepth would have children deeper than
                    // Descend goes.
                    if (static_cast<int>(parents.size()) >= kMaxDepth)
                        return TFE_DEPTH;
                    parents.push_back(Parent{index, {node.m_nChild[0], node.m_nChild[1], node.m_nChild[2],
                                                     node.m_nChild[3]}, 0});
                } else {
                    // One leaf can end several subtrees at once, when it is the last child of a
                    // last child.
                    while (!parents.empty() && parents.back().next == 4)
                        parents.pop_back();
                }
            }
        }
    }
    return parents.empty() ? 0 : TFE_STRUCTURE;
}

// Tries the current block, then the cache, then a new block for appending, and reads the disk
// last.
BOOL CTreeFile::LoadBlock(int i)
{
    if (m_bFailed || i < 0)
        return FALSE;
    const int number = i / CTreeNodeBlock::kNodes;
    if (m_pCurrent && number == m_nCurrentFirst / CTreeNodeBlock::kNodes)
        return TRUE;
    if (CTreeNodeBlock* cached = CachedBlock(number)) {
        m_pCurrent = cached;
        m_nCurrentFirst = cached->m_nFirst;
        return TRUE;
    }
    const int first = number * CTreeNodeBlock::kNodes;
    // With 20 nodes, i = 20 starts block 2, which is made empty here; with 23, i = 23 falls into
    // the existing block 2. A block dropped by DeleteNode also comes back empty this way, not with
    // its old contents from the file.
    if (i == m_nNodes && i == first) {
        // Room for appending.
        auto block = std::make_unique<CTreeNodeBlock>();
        block->m_nFirst = first;
        m_pCurrent = AddBlock(std::move(block));
        m_nCurrentFirst = first;
        return TRUE;
    }
    if (first >= m_nNodes || !m_File.IsOpen())
        return FALSE;

    try {
        m_File.Seek(BlockPosition(number), CFile::begin);
        uint8_t word[4];
        if (m_File.Read(word, 4) < 4) {
            Corrupt(TFE_BLOCKREAD);
            return FALSE;
        }
        const int count = GetI32(word);
        // The current m_nNodes is right even after inserts and deletes: they leave every block
        // from the change on in the cache, so one read here lies before it and is full.
        if (count != BlockShare(number, m_nNodes)) {
            Corrupt(TFE_BLOCKFULL);
            return FALSE;
        }
        auto block = std::make_unique<CTreeNodeBlock>();
        uint8_t bytes[CTreeNodeBlock::kNodes * QuadNode::kSize];
        const size_t size = static_cast<size_t>(count) * QuadNode::kSize;
        if (m_File.Read(bytes, size) < size) {
            Corrupt(TFE_BLOCKNODES);
            return FALSE;
        }
        block->m_nFirst = first;
        block->m_nCount = count;
        for (int n = 0; n < count; ++n)
            block->m_Nodes[n] = QuadNode::Decode(bytes + n * QuadNode::kSize);
        m_pCurrent = AddBlock(std::move(block));
        m_nCurrentFirst = first;
        return TRUE;
    } catch (const CFileException& e) {
        mapmsg::Show(plat::FormatC("Error reading block at %u: %d", static_cast<unsigned>(i), e.m_cause),
                     mapmsg::kIconError);
        DropCache();
        m_bFailed = true;
        return FALSE;
    }
}

// The pointer leads into the cached block: a change through it is stored only if the block is
// marked, and an insert or delete can move another node into its place.
QuadNode* CTreeFile::GetNode(int i)
{
    if (i < 0 || i >= m_nNodes || !LoadBlock(i))
        return nullptr;
    return &m_pCurrent->m_Nodes[i - m_pCurrent->m_nFirst];
}

BOOL CTreeFile::ReadUncachedNode(int i, QuadNode* node)
{
    const QuadNode* found = GetNode(i);
    if (!found)
        return FALSE;
    *node = *found;
    return TRUE;
}

BOOL CTreeFile::WriteNode(int i, const QuadNode& node)
{
    QuadNode* found = GetNode(i);
    if (!found)
        return FALSE;
    *found = node;
    // SetDirty marks the current block, which GetNode has just made the node's own; a load in
    // between could mark another one.
    SetDirty(TRUE);
    return TRUE;
}

void CTreeFile::SetDirty(BOOL dirty)
{
    if (!m_pCurrent)
        return;
    if (dirty)
        m_pCurrent->m_dwFlags |= TNB_CHANGED;
    else
        m_pCurrent->m_dwFlags &= ~TNB_CHANGED;
}

// An i equal to m_nNodes appends. Example: with 20 nodes, an insert at 3 pushes node 9 into block
// 1, whose last node, 19, goes into a new block 2.
BOOL CTreeFile::InsertNode(int i, const QuadNode& node)
{
    if (i < 0 || i > m_nNodes)
        return FALSE;
    constexpr int kFull = CTreeNodeBlock::kNodes;
    int number = i / kFull;
    int slot = i % kFull;
    QuadNode carry = node;
    // A full block pushes its last node into the next one, and so on.
    for (;;) {
        // m_nNodes keeps its old value during the loop, so a push out of a full last block asks
        // for exactly that index and gets the empty block for appending.
        if (!LoadBlock(number * kFull))
            return FALSE;
        CTreeNodeBlock* block = m_pCurrent;
        block->m_dwFlags |= TNB_CHANGED;
        if (block->m_nCount < kFull) {
            // Copied from the back, since the nodes move up within overlapping ranges.
            std::copy_backward(block->m_Nodes + slot, block->m_Nodes + block->m_nCount,
                               block->m_Nodes + block->m_nCount + 1);
            block->m_Nodes[slot] = carry;
            ++block->m_nCount;
            break;
        }
        const QuadNode pushed = block->m_Nodes[kFull - 1];
        std::copy_backward(block->m_Nodes + slot, block->m_Nodes + kFull - 1, block->m_Nodes + kFull);
        block->m_Nodes[slot] = carry;
        carry = pushed;
        slot = 0;
        ++number;
    }
    ++m_nNodes;
    // The loop may end some blocks further on; this makes the new node's block current again.
    return LoadBlock(i);
}

// Example: with 21 nodes, deleting node 3 moves node 10 into block 0 and node 20 into block 1.
// Block 2 is then empty and dropped, and block 1 becomes current.
BOOL CTreeFile::DeleteNode(int i, QuadNode* removed)
{
    if (i < 0 || i >= m_nNodes)
        return FALSE;
    constexpr int kFull = CTreeNodeBlock::kNodes;
    const int last = (m_nNodes - 1) / kFull;
    int number = i / kFull;
    if (!LoadBlock(i))
        return FALSE;
    CTreeNodeBlock* block = m_pCurrent;
    const int slot = i - block->m_nFirst;
    if (removed)
        *removed = block->m_Nodes[slot];
    // The last slot keeps an old copy, which the loop overwrites from the next block or the
    // smaller count cuts off.
    std::copy(block->m_Nodes + slot + 1, block->m_Nodes + block->m_nCount, block->m_Nodes + slot);
    block->m_dwFlags |= TNB_CHANGED;
    // Each later block gives its first node to the block before.
    while (number < last) {
        ++number;
        // A successful load only adds to the cache, so block stays valid; a failed one may free
        // it, and the method returns.
        if (!LoadBlock(number * kFull))
            return FALSE;
        CTreeNodeBlock* next = m_pCurrent;
        block->m_Nodes[kFull - 1] = next->m_Nodes[0];
        std::copy(next->m_Nodes + 1, next->m_Nodes + next->m_nCount, next->m_Nodes);
        next->m_dwFlags |= TNB_CHANGED;
        block = next;
    }
    // By now block is the last one; the blocks before it were refilled and keep their counts.
    --block->m_nCount;
    --m_nNodes;
    // When no nodes are left, the empty block stays in the cache.
    if (block->m_nCount == 0 && m_nNodes > 0) {
        const int before = block->m_nFirst - kFull;
        DropBlock(block);
        return LoadBlock(before);
    }
    return TRUE;
}

// The whole file for the nodes now: cached blocks as they are, the others
// as the file holds them (a change reaches every block after it, so those
// are all cached).
std::vector<uint8_t> CTreeFile::FileBytes()
{
    const int blocks = BlockCountFor(m_nNodes);
    std::vector<uint8_t> bytes(static_cast<size_t>(BlockPosition(blocks - 1)) + 4 +
                               static_cast<size_t>(std::max(BlockShare(blocks - 1, m_nNodes), 0)) * QuadNode::kSize);
    PutI32(bytes.data(), blocks);
    PutI32(bytes.data() + 4, m_nNodes);
    for (int b = 0; b < blocks; ++b) {
        uint8_t* at = bytes.data() + BlockPosition(b);
        const int share = std::max(BlockShare(b, m_nNodes), 0);
        if (const CTreeNodeBlock* block = CachedBlock(b)) {
            PutI32(at, share);
            for (int n = 0; n < share && n < block->m_nCount; ++n)
                block->m_Nodes[n].Encode(at + 4 + n * QuadNode::kSize);
            continue;
        }
        const size_t size = 4 + static_cast<size_t>(share) * QuadNode::kSize;
        m_File.Seek(BlockPosition(b), CFile::begin);
        // The throw reaches WriteBack before the old file has been replaced.
        if (m_File.Read(at, size) < size)
            throw CFileException(CFileException::endOfFile, 0, m_strPath);
    }
    return bytes;
}

// Writes a new file and puts it in place of the old one, which a failure
// (a full disk) or a kill leaves as it was.
void CTreeFile::WriteBack()
{
    if (m_bFailed || !m_File.IsOpen())
        return;
    // Marks alone are not enough: deleting node 20 of 21 marks only block 2, which is then dropped
    // with its mark, and just the node count shows the change.
    const bool changed =
        m_nNodes != m_nStoredNodes ||
        std::any_of(m_Blocks.begin(), m_Blocks.end(),
                    [](const std::unique_ptr<CTreeNodeBlock>& b) { return (b->m_dwFlags & TNB_CHANGED) != 0; });
    if (changed) {
        try {
            // FileBytes finishes before AtomicWriteFile starts, so uncached blocks still come from
            // the old file.
            plat::AtomicWriteFile(m_strPath, FileBytes());
            m_nStoredNodes = m_nNodes;
        } catch (const CFileException& e) {
            mapmsg::Show(plat::FormatC("Error writing block index data to tree.dat: %d", e.m_cause),
                         mapmsg::kIconError);
        }
    }
    DropCache();
}
