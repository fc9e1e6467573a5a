// The quadtree and its file: a new tree, splits and merges checked against
// an in-memory tree over many blocks, byte-identical stores, the open count,
// the cell list, and hostile files refused with their message.
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mapengine/index/QuadTree.h"
#include "tests/mapengine/MessageRecorder.h"
#include "tests/mapengine/QuadTreeRig.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/ScopedXdgDirs.h"

using namespace quadtreerig;

namespace {

// The members are built in this order, and path needs dirs.Root(), so dirs must stay ahead of it.
// Destruction runs the other way: the tree goes first, while the recorder and the directory it
// stores into still exist.
struct TreeRig {
    testsupport::ScopedXdgDirs dirs;
    MessageRecorder boxes;
    std::string path = dirs.Root() + "/Tree.dat";
    CQuadTree tree;
    TreeRig() { tree.SetFilePath(path); }
};

// The four values are offsets from the node's own index, not absolute indexes, and are taken
// unchecked so that broken trees can be built. In node 1, for example, an offset of -1 leads to
// node 0, the root.
QuadNode Inner(int32_t a, int32_t b, int32_t c, int32_t d)
{
    QuadNode n;
    n.m_nChild[0] = a;
    n.m_nChild[1] = b;
    n.m_nChild[2] = c;
    n.m_nChild[3] = d;
    return n;
}

// A branch of inner nodes down the north-east side, `depth` deep.
std::unique_ptr<RefCell> Chain(int depth)
{
    // Each split adds four nodes, so a chain has 1 + 4 * depth of them: 257 for depth 64. Since
    // child 0 directly follows its parent in pre-order, the deepest north-east leaf has an index
    // equal to depth.
    auto root = std::make_unique<RefCell>();
    RefCell* cell = root.get();
    for (int i = 0; i < depth; ++i) {
        cell->Split();
        cell = cell->kids[0].get();
    }
    return root;
}

// Repeatable points over the world.
struct Scatter {
    // The fixed seed gives the same points on each run. A Scatter used on carries its state
    // forward, so later calls draw new points.
    uint32_t state = 2024;
    GeoPoint Next()
    {
        // Unsigned overflow wraps, which the generator relies on. Dropping the low 8 bits leaves
        // 24, and dividing by 2^24 gives a value from 0 up to but not including 1, so x never
        // reaches 180 and y never reaches 90.
        auto next = [this] {
            state = state * 1664525u + 1013904223u;
            return (state >> 8) / 16777216.0;
        };
        // x must be drawn before y: both take from the same state, and swapping the lines would
        // change every later point.
        const double x = -180.0 + 360.0 * next();
        const double y = -90.0 + 180.0 * next();
        return GeoPoint{x, y};
    }
};

}  // namespace

TEST(QuadTree, ANewTreeIsTheWorldSplitOnceAndIsStoredAtTheLastClose)
{
    TreeRig r;
    ASSERT_TRUE(r.tree.Open(FALSE));
    EXPECT_TRUE(r.tree.Open(TRUE));  // counted, not reopened
    EXPECT_EQ(r.tree.GetOpenCount(), 2);
    EXPECT_EQ(r.tree.GetNodeCount(), 5);
    r.tree.Close();
    EXPECT_TRUE(r.tree.IsOpen());
    r.tree.Close();
    EXPECT_FALSE(r.tree.IsOpen());
    r.tree.Close();  // one too many: nothing
    EXPECT_EQ(r.tree.GetOpenCount(), 0);

    const std::vector<uint8_t> bytes = ReadBytes(r.path);
    // The header is two 32-bit words, the block count and the node count. A block is a word with
    // its own node count followed by 20 bytes a node, so five nodes take 8 + 4 + 100 = 112 bytes.
    ASSERT_EQ(bytes.size(), 8u + 4u + 5u * 20u);
    EXPECT_EQ(Word(bytes, 0), 1u);
    EXPECT_EQ(Word(bytes, 4), 5u);
    EXPECT_EQ(Word(bytes, 8), 5u);
    EXPECT_EQ(bytes, TreeBytes(PreOrder(*NewWorld())));
    // Byte 12 is the first node: 8 bytes of header and 4 of block count come before it. The root's
    // index is 0, so its relative child offsets here equal the children's indexes.
    const QuadNode root = QuadNode::Decode(bytes.data() + 12);
    EXPECT_EQ(root.m_nChild[0], 1);
    EXPECT_EQ(root.m_nChild[3], 4);
    EXPECT_FALSE(root.IsLeaf());
    EXPECT_TRUE(r.boxes.Boxes().empty());
}

TEST(QuadTree, PointsFindTheLeafOfTheirQuadrant)
{
    TreeRig r;
    ASSERT_TRUE(r.tree.Open(FALSE));
    struct Case {
        GeoPoint p;
        int leaf;
        // Corners are given as west, north, east, south, so y1 is the larger latitude.
        CGeoRect cell;
    } cases[] = {
        {{10, 10}, 1, CGeoRect(0, 90, 180, 0)},
        {{0, 0}, 1, CGeoRect(0, 90, 180, 0)},  // the middle belongs to the north and the east
        {{10, -0.5}, 2, CGeoRect(0, 0, 180, -90)},
        {{-0.5, -10}, 3, CGeoRect(-180, 0, 0, -90)},
        {{-0.5, 0}, 4, CGeoRect(-180, 90, 0, 0)},
        {{std::nan(""), std::nan("")}, 2, CGeoRect(0, 0, 180, -90)},  // neither north nor west
    };
    for (const Case& c : cases) {
        CGeoRect box;
        // The result is the leaf's index in pre-order, and box receives the bounds of that leaf.
        // Quadrants run north-east, south-east, south-west, north-west, which makes them nodes 1
        // to 4 in a new tree.
        EXPECT_EQ(r.tree.FindLeaf(c.p, &box), c.leaf) << c.p.x << " " << c.p.y;
        EXPECT_EQ(box, c.cell) << c.p.x << " " << c.p.y;
    }
    r.tree.Close();
    CGeoRect box;
    // A closed tree answers -1, which cannot be mistaken for a node, since 0 is the root.
    EXPECT_EQ(r.tree.FindLeaf({10, 10}, &box), -1);
}

TEST(QuadTree, SplitAndMergeOfOneCell)
{
    TreeRig r;
    ASSERT_TRUE(r.tree.Open(FALSE));
    // The starting node itself is not listed, and neither are leaves. A new tree has only leaves
    // below its root, so the list is empty although the call succeeds.
    ASSERT_TRUE(r.tree.EnumerateCells(0));
    EXPECT_EQ(r.tree.GetCellCount(), 0);

    ASSERT_TRUE(r.tree.SubdivideAt({10, 10}));
    EXPECT_EQ(r.tree.GetNodeCount(), 9);
    QuadNode root;
    ASSERT_TRUE(r.tree.GetNode(0, &root));
    // The four new leaves go in right behind node 1 as nodes 2 to 5. The root's other children
    // move up by four, from 2, 3, 4 to 6, 7, 8, and the root's offsets must follow them.
    EXPECT_EQ(std::vector<int32_t>(root.m_nChild, root.m_nChild + 4), (std::vector<int32_t>{1, 6, 7, 8}));
    ASSERT_TRUE(r.tree.EnumerateCells(0));
    ASSERT_EQ(r.tree.GetCellCount(), 1);
    EXPECT_EQ(r.tree.GetCell(0)->nDepth, 1);
    EXPECT_EQ(r.tree.GetCell(0)->dwPath, 0u);
    EXPECT_EQ(r.tree.GetCell(1), nullptr);
    CGeoRect box;
    // The split cell covers 0 to 180 east and 0 to 90 north, so its middle is (90, 45). The point
    // (100, 80) lies north-east of it, in the first child, node 2.
    EXPECT_EQ(r.tree.FindLeaf({100, 80}, &box), 2);
    EXPECT_EQ(box, CGeoRect(90, 90, 180, 45));

    // A merge removes one level: the leaf at the point and its three siblings fold into their
    // parent, node 1, which takes the count from 9 to 5 and not further.
    ASSERT_TRUE(r.tree.MergeAt({10, 10}));
    EXPECT_EQ(r.tree.GetNodeCount(), 5);
    // The root's four leaves merge into the root, which splits again.
    ASSERT_TRUE(r.tree.MergeAt({-10, -10}));
    EXPECT_EQ(r.tree.GetNodeCount(), 1);
    ASSERT_TRUE(r.tree.SubdivideAt({-10, -10}));
    r.tree.Close();
    EXPECT_EQ(ReadBytes(r.path), TreeBytes(PreOrder(*NewWorld())));
}

TEST(QuadTree, ManySplitsAndMergesOverManyBlocksMatchATreeInMemory)
{
    TreeRig r;
    auto model = NewWorld();
    ASSERT_TRUE(r.tree.Open(FALSE));
    Scatter s;
    std::vector<GeoPoint> splits;
    for (int i = 0; i < 120; ++i) {
        // Split near points already split, so that branches grow deep.
        const GeoPoint p = i % 3 == 0 || splits.empty() ? s.Next() : splits[splits.size() / 2];
        // The shift grows with i, up to 1.19 degrees east and 0.595 south, so reused points are
        // near each other but not equal. It can push a point slightly outside the world, where
        // both trees must still choose the same border cell.
        const GeoPoint q{p.x + 0.01 * i, p.y - 0.005 * i};
        ASSERT_TRUE(r.tree.SubdivideAt(q));
        Subdivide(model.get(), kWholeWorld, q);
        splits.push_back(q);
    }
    // Five nodes and 120 splits of four nodes each come to 485. At ten nodes a block that is 49
    // blocks, so insertions have to move nodes across many block borders.
    const std::vector<QuadNode> expected = PreOrder(*model);
    ASSERT_EQ(r.tree.GetNodeCount(), static_cast<int>(expected.size()));
    ASSERT_GT(expected.size(), 300u);
    for (int i = 0; i < 200; ++i) {
        const GeoPoint p = s.Next();
        CGeoRect box;
        const int leaf = r.tree.FindLeaf(p, &box);
        // The root has been split, so index 0 can no longer be a leaf.
        ASSERT_GT(leaf, 0);
        EXPECT_TRUE(expected[static_cast<size_t>(leaf)].IsLeaf());
        // Cells include their west and south edges and exclude the east and north ones, so
        // neighbours never both claim a point. Scatter stays below 180 and 90, which keeps the
        // test valid in the outermost cells too.
        EXPECT_TRUE(box.x1 <= p.x && p.x < box.x2 && box.y2 <= p.y && p.y < box.y1) << leaf;
    }
    r.tree.Close();
    const std::vector<uint8_t> stored = ReadBytes(r.path);
    EXPECT_EQ(stored, TreeBytes(expected));

    // Opened again and closed without a change: the same bytes.
    ASSERT_TRUE(r.tree.Open(TRUE));
    r.tree.Close();
    EXPECT_EQ(ReadBytes(r.path), stored);

    // Merged back in another order, in a second session.
    ASSERT_TRUE(r.tree.Open(TRUE));
    // One call takes away at most one level, so a deep branch needs several passes over the
    // points. The model gets the same calls in the same order, which lets the stored bytes be
    // compared afterwards.
    for (int round = 0; round < 40; ++round) {
        for (auto it = splits.rbegin(); it != splits.rend(); ++it) {
            ASSERT_TRUE(r.tree.MergeAt(*it));
            Merge(model.get(), kWholeWorld, *it);
        }
        if (r.tree.GetNodeCount() == 5)
            break;
    }
    EXPECT_EQ(r.tree.GetNodeCount(), 5);
    r.tree.Close();
    EXPECT_EQ(ReadBytes(r.path), TreeBytes(PreOrder(*model)));
    EXPECT_EQ(ReadBytes(r.path), TreeBytes(PreOrder(*NewWorld())));
    EXPECT_TRUE(r.boxes.Boxes().empty());
}

TEST(QuadTree, TreesOfOneNodeAndTreesAtTheirDepthLimit)
{
    TreeRig r;
    RefCell single;
    WriteBytes(r.path, TreeBytes(PreOrder(single)));
    ASSERT_TRUE(r.tree.Open(TRUE));
    // With only a root there is no parent to merge into. The call still reports success and
    // changes nothing.
    EXPECT_TRUE(r.tree.MergeAt({1, 1}));
    EXPECT_EQ(r.tree.GetNodeCount(), 1);
    ASSERT_TRUE(r.tree.EnumerateCells(0));
    EXPECT_EQ(r.tree.GetCellCount(), 0);
    EXPECT_TRUE(r.tree.SubdivideAt({1, 1}));
    EXPECT_EQ(r.tree.GetNodeCount(), 5);
    r.tree.Close();

    // Leaves 64 levels down may not split again.
    WriteBytes(r.path, TreeBytes(PreOrder(*Chain(64))));
    ASSERT_TRUE(r.tree.Open(TRUE));
    const int nodes = r.tree.GetNodeCount();
    CGeoRect box;
    // The exact corner is used because ties go north and east at every level. A cell at level 64
    // is 360 / 2^64 degrees wide, far finer than the spacing of doubles near 180, so no other
    // point would reach it reliably.
    const int deepest = r.tree.FindLeaf({180, 90}, &box);
    EXPECT_EQ(deepest, 64);
    EXPECT_FALSE(r.tree.SubdivideAt({180, 90}));
    // A refused split must leave the tree as it was, with no nodes added before the limit is
    // noticed.
    EXPECT_EQ(r.tree.GetNodeCount(), nodes);
    // Elsewhere they may.
    EXPECT_TRUE(r.tree.SubdivideAt({-10, -10}));
    r.tree.Close();
    EXPECT_TRUE(r.boxes.Boxes().empty());
}

TEST(QuadTree, TheCellListStopsAtItsDepthAndAtItsSize)
{
    TreeRig r;
    // 20 levels down one side: 14 of them are listed.
    WriteBytes(r.path, TreeBytes(PreOrder(*Chain(20))));
    ASSERT_TRUE(r.tree.Open(TRUE));
    ASSERT_TRUE(r.tree.EnumerateCells(0));
    // The chain has 19 inner nodes below its root, at levels 1 to 19, so it is the depth limit
    // that ends the list at 14. The path stays 0 because each step takes quadrant 0.
    ASSERT_EQ(r.tree.GetCellCount(), 14);
    for (int i = 0; i < 14; ++i) {
        EXPECT_EQ(r.tree.GetCell(i)->nDepth, i + 1);
        EXPECT_EQ(r.tree.GetCell(i)->dwPath, 0u);
    }
    // From a cell below the root the levels count from there.
    ASSERT_TRUE(r.tree.EnumerateCells(1));
    ASSERT_EQ(r.tree.GetCellCount(), 14);
    EXPECT_EQ(r.tree.GetCell(13)->nDepth, 14);
    // A leaf lists nothing.
    ASSERT_TRUE(r.tree.EnumerateCells(r.tree.FindLeaf({-10, -10}, nullptr)));
    EXPECT_EQ(r.tree.GetCellCount(), 0);
    r.tree.Close();

    // Every cell split down to six levels: more inner cells than the list holds.
    auto full = std::make_unique<RefCell>();
    // Splitting levels 0 to 5 puts 4 + 16 + 64 + 256 + 1024 = 1364 inner nodes below the root. The
    // leaves at level 6 are not listed.
    std::vector<RefCell*> level{full.get()};
    for (int depth = 0; depth < 6; ++depth) {
        std::vector<RefCell*> next;
        for (RefCell* c : level) {
            c->Split();
            for (auto& k : c->kids)
                next.push_back(k.get());
        }
        level = next;
    }
    WriteBytes(r.path, TreeBytes(PreOrder(*full)));
    ASSERT_TRUE(r.tree.Open(TRUE));
    ASSERT_TRUE(r.tree.EnumerateCells(0));
    EXPECT_EQ(r.tree.GetCellCount(), CQuadTree::kMaxCells);
    // Paths hold the quadrant of each level, level 0 lowest.
    EXPECT_EQ(r.tree.GetCell(0)->dwPath, 0u);
    // The list is in pre-order: the first five entries go straight down to depth 5, then entry 5
    // is a sibling at that depth. A path has two bits a level, so quadrant 1 at the fifth level is
    // 1 << (2 * 4).
    EXPECT_EQ(r.tree.GetCell(1)->nDepth, 2);
    EXPECT_EQ(r.tree.GetCell(2)->nDepth, 3);
    EXPECT_EQ(r.tree.GetCell(4)->nDepth, 5);
    EXPECT_EQ(r.tree.GetCell(5)->dwPath, 1u << 8);  // the next cell of level 5
    CGeoRect box = kWholeWorld;
    // Quadrants run from 0 to 3. The refused calls leave box alone, which the later call depends
    // on: it must start from the whole world to give its south-west quarter.
    EXPECT_FALSE(r.tree.ShrinkToQuadrant(4, &box));
    EXPECT_FALSE(r.tree.ShrinkToQuadrant(-1, &box));
    EXPECT_TRUE(r.tree.ShrinkToQuadrant(2, &box));
    EXPECT_EQ(box, CGeoRect(-180, 0, 0, -90));
    r.tree.Close();
    // The list does not outlast the last close. Pointers from GetCell should not be kept beyond
    // it.
    EXPECT_EQ(r.tree.GetCellCount(), 0);
    EXPECT_EQ(r.tree.GetCell(0), nullptr);
    EXPECT_FALSE(r.tree.ShrinkToQuadrant(0, &box));
    EXPECT_FALSE(r.tree.EnumerateCells(0));
}

TEST(QuadTree, EnclosingCellsAndNodeWords)
{
    TreeRig r;
    CGeoRect rect(10, 20, 30, 5);
    // Here a closed tree answers 0, the same value as the root, so the result alone does not tell
    // the two apart.
    EXPECT_EQ(r.tree.FindEnclosingCell(&rect), 0);  // closed
    ASSERT_TRUE(r.tree.Open(FALSE));
    ASSERT_TRUE(r.tree.SubdivideAt({100, 80}));
    struct Case {
        CGeoRect rect;
        int node;
        CGeoRect cell;
    } cases[] = {
        {CGeoRect(10, 20, 30, 5), 4, CGeoRect(0, 45, 90, 0)},
        {CGeoRect(10, 5, 30, 20), 4, CGeoRect(0, 45, 90, 0)},  // south first
        {CGeoRect(10, 50, 100, 5), 1, CGeoRect(0, 90, 180, 0)},
        {CGeoRect(100, 80, 110, 70), 2, CGeoRect(90, 90, 180, 45)},
        {CGeoRect(-10, 20, 30, 5), 0, kWholeWorld},
        {CGeoRect(-400, 200, 400, -200), 0, kWholeWorld},
    };
    for (const Case& c : cases) {
        // The call overwrites its argument with the bounds of the cell found, so a copy is passed
        // and c.rect stays available for the failure message.
        CGeoRect got = c.rect;
        // The answer is the smallest cell holding the whole rectangle. One from 10 to 100 east
        // crosses the middle at 90 and stays at node 1, and one crossing longitude 0 stays at the
        // root, as does one larger than the world.
        EXPECT_EQ(r.tree.FindEnclosingCell(&got), c.node) << c.rect.x1;
        EXPECT_EQ(got, c.cell) << c.rect.x1;
    }

    // Words 0 to 3 are the child offsets and word 4 the flags. The tree has nine nodes, so index 9
    // is just past the end. The value 1234 is no valid offset here, so the file is only decoded
    // afterwards and not opened again.
    EXPECT_TRUE(r.tree.SetNodeWord(3, 1234, 0));
    EXPECT_TRUE(r.tree.SetNodeWord(3, 0x11, 4));
    EXPECT_FALSE(r.tree.SetNodeWord(3, 1, 5));
    EXPECT_FALSE(r.tree.SetNodeWord(9, 1, 0));
    r.tree.Close();
    const std::vector<uint8_t> bytes = ReadBytes(r.path);
    const QuadNode node = QuadNode::Decode(bytes.data() + 12 + 3 * 20);
    EXPECT_EQ(node.m_nChild[0], 1234);
    EXPECT_EQ(node.m_dwFlags, 0x11u);
    EXPECT_FALSE(r.tree.SetNodeWord(3, 1, 0));  // closed
}

// A new tree is in its file from the open on, so that a program killed
// before its last close leaves a tree and not an empty file, which every
// later open would refuse as damaged.
TEST(QuadTree, ANewTreeIsStoredAsItIsMade)
{
    TreeRig r;
    ASSERT_TRUE(r.tree.Open(FALSE));
    EXPECT_EQ(ReadBytes(r.path), TreeBytes(PreOrder(*NewWorld())));
    // A second tree object reads the same file while the first still has it open, so the bytes
    // must already be complete and pass the checks made on opening.
    CQuadTree again;
    again.SetFilePath(r.path);
    ASSERT_TRUE(again.Open(TRUE));
    EXPECT_EQ(again.GetNodeCount(), 5);
    again.Close();
    EXPECT_TRUE(r.boxes.Boxes().empty());
}

// A store that fails part way (a full disk; a file size limit stands in
// for it) keeps the tree stored before whole, where blocks written in place
// left a file every later open refused as damaged.
TEST(QuadTree, AStoreThatFailsKeepsTheTreeStoredBefore)
{
    TreeRig r;
    auto world = NewWorld();
    Scatter scatter;
    ASSERT_TRUE(r.tree.Open(FALSE));
    for (int i = 0; i < 12; ++i) {
        const GeoPoint p = scatter.Next();
        ASSERT_TRUE(r.tree.SubdivideAt(p));
        Subdivide(world.get(), kWholeWorld, p);
    }
    r.tree.Close();
    const std::vector<uint8_t> before = ReadBytes(r.path);
    ASSERT_EQ(before, TreeBytes(PreOrder(*world)));

    // The limit equals the size of the stored tree. Twelve splits make 53 nodes in six blocks,
    // 1092 bytes, and twelve more splits cannot fit. The lambda runs in a process of its own, so
    // the message it records is not in this process's recorder, which is still empty at the end.
    EXPECT_EQ(testsupport::ExitStatusUnderFileSizeLimit(before.size(),
                                                        [&] {
                                                            bool ok = r.tree.Open(TRUE) == TRUE;
                                                            for (int i = 0; ok && i < 12; ++i)
                                                                ok = r.tree.SubdivideAt(scatter.Next()) == TRUE;
                                                            // The splits themselves succeed in memory. It is the
                                                            // store at this close that meets the limit, and it
                                                            // must give exactly one message.
                                                            r.tree.Close();
                                                            return ok && r.boxes.Boxes().size() == 1;
                                                        }),
              0);
    EXPECT_EQ(ReadBytes(r.path), before);
    ASSERT_TRUE(r.tree.Open(TRUE));
    EXPECT_EQ(r.tree.GetNodeCount(), static_cast<int>(PreOrder(*world).size()));
    r.tree.Close();
    EXPECT_TRUE(r.boxes.Boxes().empty());
}

TEST(QuadTree, MissingAndUnopenableFilesGiveTheirMessages)
{
    testsupport::ScopedXdgDirs dirs;
    struct Case {
        const char* what;
        std::string path;
        BOOL mustExist;
        // The text names Tree.dat even where the path is the folder itself, so the name in the
        // message does not come from the path.
        const char* text;
    } cases[] = {
        {"missing", dirs.Root() + "/Tree.dat", TRUE, "Tree.dat not found2"},
        {"a folder", dirs.Root(), FALSE, "An error occurred opening Tree.dat: 5"},
        {"no folder to create it in", dirs.Root() + "/none/Tree.dat", FALSE, "An error occurred creating Tree.dat.2"},
    };
    for (const Case& c : cases) {
        // A recorder for each case keeps the count of exactly one message from including those of
        // earlier cases.
        MessageRecorder boxes;
        CQuadTree tree;
        tree.SetFilePath(c.path);
        EXPECT_FALSE(tree.Open(c.mustExist)) << c.what;
        EXPECT_FALSE(tree.IsOpen()) << c.what;
        EXPECT_EQ(tree.GetOpenCount(), 0) << c.what;
        ASSERT_EQ(boxes.Boxes().size(), 1u) << c.what;
        EXPECT_EQ(boxes.Boxes()[0].text, c.text) << c.what;
    }
    struct stat st {};
    EXPECT_NE(::stat((dirs.Root() + "/Tree.dat").c_str(), &st), 0);  // mustExist creates nothing
}

TEST(QuadTree, HostileFilesAreRefusedAndLeftAsTheyWere)
{
    const std::vector<QuadNode> world = PreOrder(*NewWorld());
    std::vector<QuadNode> fifteen = PreOrder(*NewWorld());
    {
        auto m = NewWorld();
        Subdivide(m.get(), kWholeWorld, {10, 10});
        Subdivide(m.get(), kWholeWorld, {-10, -10});
        Subdivide(m.get(), kWholeWorld, {-10, 10});
        // The first block is full with ten nodes, 204 bytes, and the second holds seven, 144
        // bytes.
        fifteen = PreOrder(*m);  // 17 nodes over two blocks
    }
    // The two counts must agree at ten nodes a block. (2, 10) does not, since ten nodes fit one
    // block. (214748365, 0x7FFFFFFF) does, as 2147483647 / 10 rounds up to it, so that file gets
    // past the header and fails at its absent first block.
    auto header = [](uint32_t blocks, uint32_t nodes) {
        std::vector<uint8_t> b;
        Put32(b, blocks);
        Put32(b, nodes);
        return b;
    };
    // The nodes are taken by value, so the shared lists stay intact. TreeBytes writes matching
    // counts, which leaves the replaced node as the only thing wrong with the file.
    auto withNodes = [](std::vector<QuadNode> nodes, int index, QuadNode node) {
        nodes[static_cast<size_t>(index)] = node;
        return TreeBytes(nodes);
    };
    // Words are stored lowest byte first. Offset 8 is the node count of the first block and 8 +
    // 204 that of the second. Each block but the last must hold ten nodes, so 9 in the first is
    // refused when another follows.
    auto patch = [](std::vector<uint8_t> bytes, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
        return bytes;
    };
    std::vector<uint8_t> cut = TreeBytes(world);
    // The block still claims five nodes, but only two are left.
    cut.resize(12 + 2 * 20);
    std::vector<uint8_t> noSecond = TreeBytes(fifteen);
    // The file ends exactly behind the first block, so the second is absent altogether. The next
    // case keeps its count and one of its seven nodes, and gets a different code.
    noSecond.resize(8 + 204);
    std::vector<uint8_t> shortSecond = TreeBytes(fifteen);
    shortSecond.resize(8 + 204 + 4 + 20);

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        // The number shown in the message tells which check refused the file, so a case fails if a
        // different check catches the damage first.
        int code;
    } cases[] = {
        {"empty", {}, 1},
        {"no node count", {1, 0, 0, 0}, 2},
        {"a header of (2, 10)", header(2, 10), 9},
        {"no root", header(1, 0), 9},
        {"a negative node count", header(1, 0xFFFFFFF0u), 9},
        {"no first block", header(1, 5), 3},
        {"a cut first block", cut, 4},
        {"a last block claiming 50 nodes", patch(TreeBytes(world), 8, 50), 8},
        {"a last block claiming fewer nodes", patch(TreeBytes(world), 8, 4), 8},
        {"a first block of 9 before another", patch(TreeBytes(fifteen), 8, 9), 8},
        {"no second block", noSecond, 6},
        {"a cut second block", shortSecond, 7},
        {"a second block claiming 50 nodes", patch(TreeBytes(fifteen), 8 + 204, 50), 10},
        {"a node count past the file", header(214748365, 0x7FFFFFFF), 3},
        {"a child offset of 0", withNodes(world, 0, Inner(1, 0, 3, 4)), 11},
        {"a child offset past the tree", withNodes(world, 0, Inner(1, 2, 3, 40)), 11},
        {"a cycle back to the root", withNodes(fifteen, 1, Inner(1, 2, 3, -1)), 11},
        {"a child pointing back", withNodes(fifteen, 1, Inner(-1, 2, 3, 4)), 11},
        {"an inner node with no room for children", withNodes(world, 4, Inner(1, 2, 3, 4)), 11},
        {"a node after the whole tree", [&] {
             // Header and block both count six nodes, so the counts agree. Only following the
             // children from the root, which accounts for five, reveals the extra leaf.
             std::vector<QuadNode> n = world;
             n.push_back(QuadNode::Leaf());
             return TreeBytes(n);
         }(),
         11},
        {"a depth beyond 64", TreeBytes(PreOrder(*Chain(65))), 12},
    };
    testsupport::ScopedXdgDirs dirs;
    const std::string path = dirs.Root() + "/Tree.dat";
    for (const Case& c : cases) {
        MessageRecorder boxes;
        WriteBytes(path, c.bytes);
        CQuadTree tree;
        tree.SetFilePath(path);
        EXPECT_FALSE(tree.Open(TRUE)) << c.what;
        EXPECT_EQ(tree.GetOpenCount(), 0) << c.what;
        ASSERT_EQ(boxes.Boxes().size(), 1u) << c.what;
        EXPECT_EQ(boxes.Boxes()[0].text, "Error reading Tree.dat (" + std::to_string(c.code) + ")\nFile is corrupt.")
            << c.what;
        EXPECT_EQ(boxes.Boxes()[0].type, 0x10u) << c.what;
        // A refused file must not be rewritten, either by the failed open or by anything stored
        // afterwards.
        EXPECT_EQ(ReadBytes(path), c.bytes) << c.what;
    }
    // The deepest tree allowed opens.
    MessageRecorder boxes;
    // This is one level less than the last refused case, so the two together fix the limit at
    // exactly 64.
    WriteBytes(path, TreeBytes(PreOrder(*Chain(64))));
    CQuadTree tree;
    tree.SetFilePath(path);
    EXPECT_TRUE(tree.Open(TRUE));
    EXPECT_TRUE(boxes.Boxes().empty());
}
