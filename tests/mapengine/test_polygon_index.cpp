// Polygon data and the polygon-run index: offsets from the walk and from
// the index file, hostile data refused, stale index files left unused, the
// derived file names, the runs of known polygons, also past 65535 points,
// against the run index the generator in tools/ worked out, and the run
// index stored whole: a link at its name replaced, a failed store harmless.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mapengine/engine/MapEngine.h"
#include "mapengine/index/PolygonData.h"
#include "mapengine/index/PolygonRunIndex.h"
#include "mapengine/index/QuadTree.h"
#include "platform/base/files.h"
#include "tests/mapengine/MessageRecorder.h"
#include "tests/mapengine/QuadTreeRig.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/ScopedXdgDirs.h"

using namespace quadtreerig;

namespace {

using Points = std::vector<std::pair<int32_t, int32_t>>;  // millionths of a degree

// Builds polygon data as 32-bit words: six header words (count, one spare word, four box edges),
// then for each polygon a point count, four filler words and two words a point. So a polygon takes
// 5 + 2 * points words. Passing count makes the header disagree with the polygons that really
// follow, which the refusal tests need.
std::vector<uint8_t> SdfBytes(const std::vector<Points>& polygons, std::optional<int32_t> count = std::nullopt)
{
    std::vector<uint8_t> out;
    Put32(out, static_cast<uint32_t>(count.value_or(static_cast<int32_t>(polygons.size()))));
    Put32(out, 7);
    // The box goes out as left, top, right, bottom in millionths of a degree, so the reader must
    // report it as (-180, 90, 180, -90).
    for (int32_t v : {-180000000, 90000000, 180000000, -90000000})
        Put32(out, static_cast<uint32_t>(v));
    for (const Points& p : polygons) {
        Put32(out, static_cast<uint32_t>(p.size()));
        for (int i = 0; i < 4; ++i)
            Put32(out, 0xEEEEEEEEu);  // skipped
        for (const auto& [lon, lat] : p) {
            Put32(out, static_cast<uint32_t>(lon));
            Put32(out, static_cast<uint32_t>(lat));
        }
    }
    return out;
}

// Turns word values into file bytes with the same Put32 that writes the polygon data, so expected
// index files and hand-made broken headers share its byte order.
std::vector<uint8_t> Words(std::initializer_list<uint32_t> words)
{
    std::vector<uint8_t> out;
    for (uint32_t w : words)
        Put32(out, w);
    return out;
}

// One degree in the file's units. 180 * M still fits an int32_t.
constexpr int32_t M = 1000000;

// Returns an empty list when the folder cannot be opened. The names "." and ".." are included, so
// callers have to match on the name they want.
std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir))
            names.emplace_back(entry->d_name);
        ::closedir(dir);
    }
    return names;
}

// One stretch of a polygon's points inside a leaf. The offset counts 32-bit words from the start
// of the polygon data and points at a longitude, not at the polygon's header; the count is 16 bits
// wide, which is why long runs are cut.
struct LstRun {
    uint32_t offset;
    uint16_t count;
    bool operator==(const LstRun& o) const { return offset == o.offset && count == o.count; }
};

// The lists of a .lst file in file order, each with the position it starts at.
struct RunList {
    // A byte position in the .lst file, unlike the word offsets of the runs. It is the value the
    // owning leaf stores.
    uint32_t position;
    std::vector<LstRun> runs;
};

// Reads a .lst file back: a leading word that must be 10, then lists of six-byte entries, each
// list ended by an entry of zero offset and zero count. A real run cannot look like that end mark,
// since its offset lies past the six header words.
std::vector<RunList> ParseLst(const std::vector<uint8_t>& bytes)
{
    std::vector<RunList> lists;
    EXPECT_GE(bytes.size(), 4u);
    EXPECT_EQ(Word(bytes, 0), 10u);
    size_t at = 4;
    while (at + 6 <= bytes.size()) {
        RunList list{static_cast<uint32_t>(at), {}};
        for (;;) {
            const uint32_t offset = Word(bytes, at);
            // The count is put together low byte first from two bytes, because entries are six
            // bytes long and a 32-bit read here would take in part of the next one.
            const uint16_t count = static_cast<uint16_t>(bytes[at + 4] | (bytes[at + 5] << 8));
            at += 6;
            if (offset == 0 && count == 0)
                break;
            list.runs.push_back(LstRun{offset, count});
        }
        lists.push_back(list);
    }
    // Leftover bytes too few for another entry would end the loop quietly; this makes them a
    // failure.
    EXPECT_EQ(at, bytes.size());
    return lists;
}

// A private folder with a quadtree, a polygon file and a run index, plus a recorder for message
// boxes. The folder member stands first because members are initialised in order of declaration
// and both paths are built from it.
struct IndexRig {
    testsupport::ScopedXdgDirs dirs;
    MessageRecorder boxes;
    std::string sdf = dirs.Root() + "/outline.sdf";
    std::string lst = dirs.Root() + "/outline.lst";
    CQuadTree tree;
    // Sets the tree's path without opening it. Tests open the tree themselves, and one first
    // checks what a closed tree does.
    IndexRig() { tree.SetFilePath(dirs.Root() + "/Tree.dat"); }
    // The runs each leaf got, by node, and the words of the leaves.
    std::vector<std::vector<LstRun>> Build(const std::vector<Points>& polygons)
    {
        WriteBytes(sdf, SdfBytes(polygons));
        CCIAMapLayer reader;
        EXPECT_TRUE(reader.Open(sdf, FALSE));
        EXPECT_TRUE(tree.BuildPolygonIndex(reader, lst));
        // Indexed by node number, so runs[1] is the north-east leaf of a new tree. Nodes without a
        // list keep an empty entry.
        std::vector<std::vector<LstRun>> byNode(static_cast<size_t>(tree.GetNodeCount()));
        const std::vector<RunList> lists = ParseLst(ReadBytes(lst));
        size_t next = 0;
        for (int i = 0; i < tree.GetNodeCount(); ++i) {
            QuadNode node;
            EXPECT_TRUE(tree.GetNode(i, &node));
            // In a leaf the first child word holds the byte position of its list, and zero means
            // no list. The two cannot clash, because the leading word puts the first list at
            // position 4.
            if (!node.IsLeaf() || node.m_nChild[0] == 0)
                continue;
            EXPECT_LT(next, lists.size());
            // EXPECT_LT records the failure but carries on, so the loop has to stop here before it
            // reads past the end of the lists.
            if (next >= lists.size())
                break;
            // Lists are expected in node order: the first leaf with a position owns the first
            // list, and so on. A leaf with a leftover position from elsewhere breaks this match.
            EXPECT_EQ(static_cast<uint32_t>(node.m_nChild[0]), lists[next].position) << i;
            byNode[static_cast<size_t>(i)] = lists[next++].runs;
        }
        // Every list in the file must have been claimed by a leaf.
        EXPECT_EQ(next, lists.size());
        return byNode;
    }
};

}  // namespace

TEST(PolygonData, OffsetsComeFromTheWalkAndAreWrittenAsTheIndex)
{
    testsupport::ScopedXdgDirs dirs;
    const std::string sdf = dirs.Root() + "/two.sdf";
    WriteBytes(sdf, SdfBytes({{{1 * M, 2 * M}, {3 * M, -4 * M}, {-12345678, 89999999}}, {{0, 0}, {5, 6}}}));
    {
        // The reader lives in its own block so that its end closes the data before the index file
        // is read back below.
        CCIAMapLayer reader;
        ASSERT_TRUE(reader.Open(sdf, TRUE));
        EXPECT_FALSE(reader.m_bHasIndex);
        EXPECT_EQ(reader.GetPolygonCount(), 2);
        EXPECT_EQ(reader.m_nHeaderWord, 7);
        EXPECT_EQ(reader.GetBoundingBox(), CGeoRect(-180, 90, 180, -90));
        // Offsets are in words: the first polygon follows the six header words, and with three
        // points it takes 5 + 6 = 11 words, so the second starts at 17.
        EXPECT_EQ(reader.GetPolygonOffset(0), 6u);
        EXPECT_EQ(reader.GetPolygonOffset(1), 17u);
        // Zero stands for no such polygon. It cannot be a real offset, since word 0 is in the
        // header.
        EXPECT_EQ(reader.GetPolygonOffset(2), 0u);
        EXPECT_EQ(reader.GetPolygonOffset(-1), 0u);
        std::vector<GeoPoint> points;
        ASSERT_EQ(reader.GetPolygon(0, &points), 3);
        EXPECT_DOUBLE_EQ(points[0].x, 1.0);
        EXPECT_DOUBLE_EQ(points[1].y, -4.0);
        EXPECT_DOUBLE_EQ(points[2].x, -12.345678);
        EXPECT_DOUBLE_EQ(points[2].y, 89.999999);
        // The vector still holds the three points of the call before, so this also shows that a
        // bad polygon number empties it.
        EXPECT_EQ(reader.GetPolygon(5, &points), 0);
        EXPECT_TRUE(points.empty());
        // Read-only data: the mapping gives no writable view.
        EXPECT_EQ(reader.m_File.GetWritableData(), nullptr);
    }  // closing writes the index
    EXPECT_EQ(ReadBytes(dirs.Root() + "/two.sdx"), Words({6, 17}));

    // The second opening finds the index the first one left, and must give the same offsets from
    // it as the walk did.
    CCIAMapLayer reader;
    ASSERT_TRUE(reader.Open(sdf, TRUE));
    EXPECT_TRUE(reader.m_bHasIndex);
    EXPECT_EQ(reader.GetPolygonOffset(1), 17u);
    std::vector<GeoPoint> points;
    ASSERT_EQ(reader.GetPolygon(1, &points), 2);
    EXPECT_DOUBLE_EQ(points[1].y, 6e-6);
    reader.Close();
    reader.Close();  // twice: nothing more
}

TEST(PolygonData, DataThatIsNotWhatItsHeaderSaysIsRefused)
{
    testsupport::ScopedXdgDirs dirs;
    const std::string sdf = dirs.Root() + "/bad.sdf";
    std::vector<uint8_t> cut = SdfBytes({{{1, 1}, {2, 2}, {3, 3}}});
    // Takes away the last latitude, so the point count promises one word more than the file holds.
    cut.resize(cut.size() - 4);
    std::vector<uint8_t> negative = SdfBytes({{{1, 1}}});
    // Byte 24 is the first byte after the six header words, where the first polygon's point count
    // begins.
    negative[24] = 0xFF;  // the point count reads -1... as a huge count
    negative[25] = negative[26] = negative[27] = 0xFF;
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"a short header", Words({0, 0, 0, 0, 0})},
        {"a negative polygon count", SdfBytes({}, -1)},
        {"more polygons counted than held", SdfBytes({{{1, 1}}, {{2, 2}}}, 3)},
        {"a huge polygon count", SdfBytes({{{1, 1}}}, 0x7FFFFFFF)},
        {"points past the end", cut},
        {"a point count past the end", negative},
        {"a polygon header past the end", Words({1, 0, 0, 0, 0, 0, 0, 0})},
    };
    for (const Case& c : cases) {
        WriteBytes(sdf, c.bytes);
        CCIAMapLayer reader;
        EXPECT_FALSE(reader.Open(sdf, TRUE)) << c.what;
        EXPECT_FALSE(reader.IsOpen()) << c.what;
        EXPECT_EQ(reader.GetPolygonCount(), 0) << c.what;
        // Closing after a refused opening must do no harm. It comes before the check for the index
        // file, so that a write made on closing would be seen.
        reader.Close();
        // Nothing is written for data that was refused.
        struct stat st {};
        EXPECT_NE(::stat((dirs.Root() + "/bad.sdx").c_str(), &st), 0) << c.what;
    }
    CCIAMapLayer reader;
    EXPECT_FALSE(reader.Open(dirs.Root() + "/missing.sdf", FALSE));
    WriteBytes(sdf, SdfBytes({}));
    // The same reader is used again after a refusal, and a count of zero is accepted where -1 was
    // not.
    EXPECT_TRUE(reader.Open(sdf, FALSE));  // no polygons at all is data too
    EXPECT_EQ(reader.GetPolygonCount(), 0);
}

TEST(PolygonData, AStaleOrHostileIndexIsNotUsed)
{
    testsupport::ScopedXdgDirs dirs;
    const std::string sdf = dirs.Root() + "/three.sdf";
    const std::string sdx = dirs.Root() + "/three.sdx";
    // The offsets grow by 5 + 2 * points: 6, then 6 + 7 = 13, then 13 + 9 = 22. The data ends at
    // word 29, which is the extra entry in the case that is too long.
    WriteBytes(sdf, SdfBytes({{{1, 1}}, {{2, 2}, {3, 3}}, {{4, 4}}}));  // offsets 6, 13, 22
    struct Case {
        const char* what;
        std::vector<uint8_t> index;
        bool used;
    } cases[] = {
        {"the right one", Words({6, 13, 22}), true},
        {"shorter than the polygon count", Words({6, 13}), false},
        {"longer than the polygon count", Words({6, 13, 22, 29}), false},
        {"an offset past the data", Words({6, 13, 9999}), false},
        {"an offset into the header", Words({6, 13, 2}), false},
        {"a ragged length", {6, 0, 0, 0, 13, 0, 0, 0, 22, 0, 0}, false},
    };
    for (const Case& c : cases) {
        WriteBytes(sdx, c.index);
        {
            // The reader must be gone before the index is compared, because a replacement index is
            // written on closing.
            CCIAMapLayer reader;
            ASSERT_TRUE(reader.Open(sdf, TRUE)) << c.what;
            EXPECT_EQ(reader.m_bHasIndex != FALSE, c.used) << c.what;
            // Holds for every case: with a refused index the offset comes from walking the data
            // instead, so a caller sees no difference.
            EXPECT_EQ(reader.GetPolygonOffset(2), 22u) << c.what;
            std::vector<GeoPoint> points;
            EXPECT_EQ(reader.GetPolygon(1, &points), 2) << c.what;
        }
        // An index that was not used is replaced by the right one.
        EXPECT_EQ(ReadBytes(sdx), c.used ? c.index : Words({6, 13, 22})) << c.what;
    }
}

TEST(PolygonData, DerivedFilesReplaceTheExtensionOfTheFileNameOnly)
{
    struct Case {
        const char* data;
        const char* index;
        const char* runs;
    } cases[] = {
        {"/maps/world.sdf", "/maps/world.sdx", "/maps/world.lst"},
        {"/maps/WORLD.SDF", "/maps/WORLD.sdx", "/maps/WORLD.lst"},
        {"/maps.v2/coast.sdf", "/maps.v2/coast.sdx", "/maps.v2/coast.lst"},
        {"/a.sdf/b.sdf", "/a.sdf/b.sdx", "/a.sdf/b.lst"},
        {"/maps/coast.2024.sdf", "/maps/coast.2024.sdx", "/maps/coast.2024.lst"},
        {"rel/noext", "rel/noext.sdx", "rel/noext.lst"},
    };
    // The cases cover dots in folder names, an upper-case extension, a second dot in the file name
    // and no extension at all, where the new one is appended.
    for (const Case& c : cases) {
        EXPECT_EQ(CCIAMapLayer::IndexPath(c.data), c.index);
        EXPECT_EQ(CMapEngine::PolygonIndexPath(c.data), c.runs);
    }
}

TEST(PolygonRunIndex, RunsOfKnownPolygonsOnTheNewTree)
{
    IndexRig r;
    ASSERT_TRUE(r.tree.Open(FALSE));
    // Leaves: 1 north-east, 2 south-east, 3 south-west, 4 north-west.
    const std::vector<Points> polygons = {
        // Wholly in one cell: one run counting one past the end.
        {{10 * M, 10 * M}, {20 * M, 10 * M}, {20 * M, 20 * M}},
        // North-east to north-west and back.
        {{10 * M, 10 * M}, {20 * M, 10 * M}, {-10 * M, 10 * M}, {-20 * M, 10 * M}, {5 * M, 5 * M}},
        // On the equator: in its south-east cell by the run test, though the
        // tree puts the equator north.
        {{10 * M, -10 * M}, {10 * M, 0}},
        // One point.
        {{-100 * M, -50 * M}},
        // None.
        {},
    };
    // A run starts at the point before the line enters the cell and counts through the point after
    // it leaves. The second polygon's points start at words 22, 24, 26, 28 and 30; its north-west
    // part is points 2 and 3, so the run is {24, 4}, points 1 to 4. At a polygon's end there is no
    // point after, and the count still goes one past.
    const auto runs = r.Build(polygons);
    // Polygon offsets: 6, 6 + 5 + 6 = 17, 17 + 5 + 10 = 32, 41, 48.
    EXPECT_EQ(runs[1], (std::vector<LstRun>{{11, 4}, {22, 3}, {28, 3}}));
    EXPECT_EQ(runs[4], (std::vector<LstRun>{{24, 4}}));
    // The third polygon starts at word 32, so its points start at 37. Both points, the one on the
    // equator included, fall in one run of 2 + 1.
    EXPECT_EQ(runs[2], (std::vector<LstRun>{{37, 3}}));
    EXPECT_EQ(runs[3], (std::vector<LstRun>{{46, 2}}));
    EXPECT_TRUE(r.boxes.Boxes().empty());
}

// A run that reaches the polygon's end counts its points plus one, so 65534 points just fit in 16
// bits. With 65535 points the first piece counts points 0 to 65534 and the next starts at point
// 65533, at word 11 + 2 * 65533; two points are left, giving a count of 3.
TEST(PolygonRunIndex, RunsLongerThanACountHoldsAreCut)
{
    struct Case {
        int points;
        std::vector<LstRun> runs;
    } cases[] = {
        // k reaches 65535 at the last point: one run.
        {65534, {{11, 65535}}},
        // One more: the next piece starts one point back.
        {65535, {{11, 65535}, {11 + 2 * 65533, 3}}},
        {70000, {{11, 65535}, {11 + 2 * 65533, 4468}}},
        {2 * 65533 + 1, {{11, 65535}, {11 + 2 * 65533, 65535}}},
        {2 * 65533 + 2, {{11, 65535}, {11 + 2 * 65533, 65535}, {11 + 4 * 65533, 3}}},
    };
    for (const Case& c : cases) {
        IndexRig r;
        ASSERT_TRUE(r.tree.Open(FALSE));
        Points p;
        // Steps of a millionth of a degree keep even the longest polygon inside the north-east
        // leaf, so cuts come from the count alone and not from crossing into another cell.
        for (int i = 0; i < c.points; ++i)
            p.push_back({10 * M + i, 10 * M + i % 1000});
        const auto runs = r.Build({p});
        EXPECT_EQ(runs[1], c.runs) << c.points;
    }
}

TEST(PolygonRunIndex, GeneratedPolygonsGiveTheGeneratorsRunIndex)
{
    IndexRig r;
    ASSERT_TRUE(r.tree.Open(FALSE));
    // The generator's splits (tools/gen_polygon_data.py).
    for (const GeoPoint& p : {GeoPoint{10, 10}, GeoPoint{100, 80}, GeoPoint{-60, -30}, GeoPoint{100, 60}})
        ASSERT_TRUE(r.tree.SubdivideAt(p));
    const std::string data = std::string(CV_TEST_DATA_DIR) + "/polygons.sdf";
    const std::vector<uint8_t> expected = ReadBytes(std::string(CV_TEST_DATA_DIR) + "/polygons.lst");
    // The first round reads the data with the index file beside it, the second a bare copy whose
    // offsets must come from the walk. Both have to give identical bytes.
    for (const bool withIndex : {true, false}) {
        std::string path = data;
        if (!withIndex) {
            path = r.dirs.Root() + "/copy.sdf";
            WriteBytes(path, ReadBytes(data));
        }
        CCIAMapLayer reader;
        ASSERT_TRUE(reader.Open(path, FALSE));
        EXPECT_EQ(reader.m_bHasIndex != FALSE, withIndex);
        EXPECT_EQ(reader.GetPolygonCount(), 305);
        ASSERT_TRUE(r.tree.BuildPolygonIndex(reader, r.lst));
        EXPECT_EQ(ReadBytes(r.lst), expected) << withIndex;
    }
    // Each list's position is in its leaf.
    const std::vector<RunList> lists = ParseLst(expected);
    std::vector<uint32_t> positions;
    for (int i = 0; i < r.tree.GetNodeCount(); ++i) {
        QuadNode node;
        ASSERT_TRUE(r.tree.GetNode(i, &node));
        if (node.IsLeaf() && node.m_nChild[0] != 0)
            positions.push_back(static_cast<uint32_t>(node.m_nChild[0]));
    }
    // An assertion rather than an expectation, because the loop below indexes both vectors with
    // one counter.
    ASSERT_EQ(positions.size(), lists.size());
    for (size_t i = 0; i < lists.size(); ++i)
        EXPECT_EQ(positions[i], lists[i].position);
}

TEST(PolygonRunIndex, LeavesForgetTheListsOfAnEarlierBuild)
{
    IndexRig r;
    ASSERT_TRUE(r.tree.Open(FALSE));
    // Plants a list position in the south-west leaf as an earlier build might have left it. The
    // new polygon touches the north-east leaf alone, so the build has to reset this word to zero
    // rather than skip a leaf without runs.
    ASSERT_TRUE(r.tree.SetNodeWord(3, 999, 0));
    const auto runs = r.Build({{{10 * M, 10 * M}}});
    EXPECT_EQ(runs[1].size(), 1u);
    QuadNode node;
    ASSERT_TRUE(r.tree.GetNode(3, &node));
    EXPECT_EQ(node.m_nChild[0], 0);
}

TEST(PolygonRunIndex, FailuresWriteNothingAndSaySo)
{
    IndexRig r;
    WriteBytes(r.sdf, SdfBytes({{{10 * M, 10 * M}}}));
    CCIAMapLayer reader;
    ASSERT_TRUE(reader.Open(r.sdf, FALSE));

    // The quadtree closed: nothing.
    EXPECT_FALSE(r.tree.BuildPolygonIndex(reader, r.lst));
    struct stat st {};
    EXPECT_NE(::stat(r.lst.c_str(), &st), 0);
    EXPECT_TRUE(r.boxes.Boxes().empty());

    ASSERT_TRUE(r.tree.Open(FALSE));
    const std::string noFolder = r.dirs.Root() + "/none/outline.lst";
    EXPECT_FALSE(r.tree.BuildPolygonIndex(reader, noFolder));
    ASSERT_EQ(r.boxes.Boxes().size(), 1u);
    EXPECT_EQ(r.boxes.Boxes()[0].text, "Error opening " + noFolder + ": 2");
    EXPECT_EQ(r.boxes.Boxes()[0].type, 0x10u);

    // Never over the data it reads.
    const std::vector<uint8_t> before = ReadBytes(r.sdf);
    EXPECT_FALSE(r.tree.BuildPolygonIndex(reader, r.sdf));
    ASSERT_EQ(r.boxes.Boxes().size(), 2u);
    EXPECT_EQ(r.boxes.Boxes()[1].text, "Error opening " + r.sdf + ": 5");
    EXPECT_EQ(ReadBytes(r.sdf), before);
}

// The index is made anew beside the data, often in a folder that came with
// the data: a link found at its name (planted by whoever shipped the folder)
// is replaced by the new index, never followed into the file it names.
TEST(PolygonRunIndex, ALinkAtTheIndexNameIsReplacedNotWrittenThrough)
{
    enum class Link { symbolic, hard };
    for (const Link kind : {Link::symbolic, Link::hard}) {
        SCOPED_TRACE(kind == Link::symbolic ? "symbolic link" : "hard link");
        IndexRig r;
        ASSERT_TRUE(r.tree.Open(FALSE));
        const std::string other = r.dirs.Root() + "/someone-elses.txt";
        const std::vector<uint8_t> otherBytes = {'k', 'e', 'e', 'p', '\n'};
        WriteBytes(other, otherBytes);
        // The index does not exist yet, so the link itself takes its name before the first build.
        ASSERT_EQ(kind == Link::symbolic ? ::symlink(other.c_str(), r.lst.c_str()) : ::link(other.c_str(), r.lst.c_str()),
                  0);

        const auto runs = r.Build({{{10 * M, 10 * M}, {20 * M, 10 * M}}});
        EXPECT_EQ(runs[1], (std::vector<LstRun>{{11, 3}}));
        EXPECT_EQ(ReadBytes(other), otherBytes);
        struct stat st {};
        // lstat looks at the name itself; stat would follow a symbolic link and report the regular
        // file behind it.
        ASSERT_EQ(::lstat(r.lst.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        // A hard link passes the regular-file check too. A link count of 1 shows that the index no
        // longer shares its file with the other name.
        EXPECT_EQ(st.st_nlink, 1u);
        EXPECT_TRUE(r.boxes.Boxes().empty());
    }
}

// A disk that fills while the index is stored, whether the new file cannot
// take its place or fills part way (a file size limit in a child process
// stands in for it), leaves the index and the tree's words of the build
// before, so the two still agree.
TEST(PolygonRunIndex, AFailedStoreKeepsTheOldIndexAndTheTreesWords)
{
    for (const bool partWay : {false, true}) {
        SCOPED_TRACE(partWay ? "filled part way" : "refused its place");
        IndexRig r;
        ASSERT_TRUE(r.tree.Open(FALSE));
        r.Build({{{10 * M, 10 * M}, {20 * M, 10 * M}}});
        const std::vector<uint8_t> before = ReadBytes(r.lst);
        QuadNode leafBefore;
        ASSERT_TRUE(r.tree.GetNode(1, &leafBefore));

        // The new data adds a polygon in the north-west leaf, which had no list, so a build that
        // updated the tree too early would show in node 4. The data is written and opened before
        // the limit is set, as it is itself larger than that limit.
        WriteBytes(r.sdf, SdfBytes({{{-10 * M, 10 * M}}, {{10 * M, 10 * M}, {20 * M, 10 * M}}}));
        CCIAMapLayer reader;
        ASSERT_TRUE(reader.Open(r.sdf, FALSE));
        const auto failedBuild = [&] {
            EXPECT_FALSE(r.tree.BuildPolygonIndex(reader, r.lst));
            ASSERT_EQ(r.boxes.Boxes().size(), 1u);
            // Compares the beginning of the text, leaving the offset that follows open. Polygon 2
            // with two points is the last one of the new data.
            EXPECT_EQ(r.boxes.Boxes()[0].text.rfind("CFileException, cause is 13\nPolygon:2 Point count: 2, Offset: ", 0),
                      0u)
                << r.boxes.Boxes()[0].text;
            EXPECT_EQ(ReadBytes(r.lst), before);
            for (int node : {1, 4}) {
                QuadNode n;
                ASSERT_TRUE(r.tree.GetNode(node, &n));
                EXPECT_EQ(n.m_nChild[0], node == 1 ? leafBefore.m_nChild[0] : 0) << node;
            }
        };
        if (!partWay) {
            // Stands in for a rename that fails with a full disk. The override outlives the call,
            // so the previous one is put back for later tests.
            const auto previous = plat::SetAtomicRenameOverride([](const std::string&, const std::string&) {
                errno = ENOSPC;
                return -1;
            });
            failedBuild();
            plat::SetAtomicRenameOverride(previous);
            continue;
        }
        // The limit is the old index's size: 4 + 6 + 6 = 16 bytes for one list of one run. The new
        // index needs a second such list, 28 bytes in all, so the write stops part way.
        EXPECT_EQ(testsupport::ExitStatusUnderFileSizeLimit(before.size(),
                                                            [&] {
                                                                failedBuild();
                                                                // Failures recorded in the child do not reach the
                                                                // parent's test result, so they are passed on
                                                                // through the exit status.
                                                                return !testing::Test::HasFailure();
                                                            }),
                  0);
        EXPECT_EQ(ReadBytes(r.lst), before);
        const std::vector<std::string> left = FilesIn(r.dirs.Root());
        // Counts names that begin with the index's name, so a temporary file named after it would
        // make the count 2.
        EXPECT_EQ(std::count_if(left.begin(), left.end(),
                                [](const std::string& name) { return name.rfind("outline.lst", 0) == 0; }),
                  1)
            << "a temporary file was left";
    }
}
