/*
 * Pins the feature code lookups, the code set operations and the symbol strip bitmap to literal
 * expected values. The lookup tests pass codes to static functions of CFeatureCodeInfo and compare
 * the cell, name or category bit that comes back. The set tests fill and compare m_Codes directly,
 * because the order of the codes is part of the result. The last test reads the bitmap resource as
 * raw bytes and ties its size to kSymbolCellCount and kSymbolCellSize.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mapengine/FeatureCodes.h"
#include "platform/base/resources.h"

namespace {

// Both ends are included, so Range(1, 17) gives 17 codes. The int counter can pass 65535 without
// wrapping, so the loop also ends for the highest 16-bit code.
std::vector<uint16_t> Range(int first, int last)
{
    std::vector<uint16_t> v;
    for (int c = first; c <= last; ++c)
        v.push_back(static_cast<uint16_t>(c));
    return v;
}

// Takes a by value, so the caller's vector stays as it was while the copy grows.
std::vector<uint16_t> Join(std::vector<uint16_t> a, const std::vector<uint16_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Fills m_Codes without going through Add, so duplicates in the list would be kept.
CFeatureCodeSet SetOf(std::initializer_list<uint16_t> codes)
{
    CFeatureCodeSet s;
    s.m_Codes = codes;
    return s;
}

}  // namespace

TEST(FeatureCodeInfo, SymbolCells)
{
    // Pairs of code and strip cell, with -1 for a code that has no symbol. Several codes can share
    // a cell, as 99, 145 and 279 do. The last entry shows that the lookup does not cut its
    // argument to 16 bits: 211 + 65536 must not be taken for 211.
    const std::pair<int, int> cases[] = {
        {211, 0}, {201, 1}, {208, 8}, {254, 8}, {231, 9}, {229, 11}, {147, 13}, {279, 14},
        {99, 14}, {145, 14}, {519, 15}, {554, 18}, {437, 21}, {506, 22},
        {1, -1}, {0, -1}, {300, -1}, {-211, -1}, {211 + 65536, -1},
    };
    for (const auto& [code, cell] : cases)
        EXPECT_EQ(CFeatureCodeInfo::GetSymbolIndex(code), cell) << code;
}

TEST(FeatureCodeInfo, CodeAndCategoryNames)
{
    // The elevation names step by 1000 feet around 601: code 563 is 38 steps below it, hence 38000
    // feet below sea level. The two spaces in the stream name are part of the expected text.
    const std::pair<int, const char*> codeNames[] = {
        {4, "Country"},
        {75, "Intermittent  Stream"},
        {205, "City"},
        {211, "Populated place"},
        {393, "Ruins"},
        {552, "Spot elevation"},
        {563, "38000 feet below sea level"},
        {600, "1000 feet below sea level"},
        {601, "Mean sea level"},
        {602, "1000 feet above sea level"},
        {630, "29000 feet above sea level"},
        {300, ""},
        {631, ""},
        {0, ""},
        {-41000, ""},
    };
    // One string serves the whole loop. Code 300 comes right after 630, so it passes only if an
    // unknown code clears the text of the call before.
    std::string name = "stale";
    for (const auto& [code, text] : codeNames) {
        CFeatureCodeInfo::GetCodeName(name, code);
        EXPECT_EQ(name, text) << code;
    }

    // Names belong to single category bits. The value 3 combines two of them and has no name.
    const std::pair<int, const char*> categoryNames[] = {
        {1, "Administrative Boundary"}, {2, "Hydrographic"},  {4, "Area"},
        {8, "Populated Place"},         {16, "Spot"},         {32, "Road / Railroad"},
        {64, "Hypsographic"},           {128, "Undersea"},    {256, "Vegetation"},
        {3, ""},                        {0, ""},
    };
    for (const auto& [bit, text] : categoryNames) {
        CFeatureCodeInfo::GetCategoryName(name, bit);
        EXPECT_EQ(name, text) << bit;
    }
}

TEST(FeatureCodeInfo, EveryNamedCodeLiesInItsCategory)
{
    int named = 0;
    std::string name;
    // The sweep runs past 718, the last code with a category, so a name out there would fail the
    // bit check below.
    for (int code = 0; code <= 800; ++code) {
        CFeatureCodeInfo::GetCodeName(name, code);
        if (name.empty())
            continue;
        ++named;
        const int bit = CFeatureCodeInfo::GetCategory(code);
        EXPECT_TRUE(bit == 1 || bit == 2 || bit == 4 || bit == 8 || bit == 16 || bit == 64) << code;
    }
    EXPECT_EQ(named, 98);

    // First and last codes of the category ranges. 0 and 719 lie just outside and give 0.
    const std::pair<int, int> edges[] = {{0, 0},     {1, 1},     {17, 1},   {18, 2},   {150, 2},
                                         {151, 4},   {199, 8},   {214, 8},  {215, 16}, {438, 16},
                                         {439, 32},  {463, 64},  {630, 64}, {631, 128}, {701, 128},
                                         {702, 256}, {718, 256}, {719, 0}};
    for (const auto& [code, bit] : edges)
        EXPECT_EQ(CFeatureCodeInfo::GetCategory(code), bit) << code;
}

TEST(FeatureCodeSet, AddRemoveAppendCopy)
{
    CFeatureCodeSet s;
    s.Add(205);
    s.Add(205);
    s.Add(205 + 65536);  // the same code as 16 bits
    s.Add(206);
    EXPECT_EQ(s.m_Codes, (std::vector<uint16_t>{205, 206}));
    EXPECT_TRUE(s.Contains(206));
    EXPECT_FALSE(s.Contains(207));

    // Append keeps duplicates, unlike Add, and must cope with a source that is the vector being
    // grown.
    s.Append(s);
    EXPECT_EQ(s.m_Codes, (std::vector<uint16_t>{205, 206, 205, 206}));
    // Remove takes out the first match and leaves later duplicates.
    s.Remove(205);
    EXPECT_EQ(s.m_Codes, (std::vector<uint16_t>{206, 205, 206}));
    s.Remove(999);
    EXPECT_EQ(s.GetCount(), 3);
    EXPECT_EQ(s.GetAt(1), 205);

    CFeatureCodeSet t = SetOf({1, 2});
    t.Copy(s);
    EXPECT_EQ(t.m_Codes, s.m_Codes);
    // Copying a set onto itself must not empty it first.
    t.Copy(t);
    EXPECT_EQ(t.m_Codes, s.m_Codes);
    t.RemoveAll();
    EXPECT_EQ(t.GetCount(), 0);
}

TEST(FeatureCodeSet, Categories)
{
    // AddCategory drops the codes of the category already present and appends its full range in
    // ascending order: {5, 300} plus category 1 becomes 300, then 1 to 17. RemoveCategory takes
    // out duplicates too. A value that is not one category bit leaves the set alone.
    struct Case {
        const char* what;
        std::vector<uint16_t> start;
        bool add;
        int bit;
        std::vector<uint16_t> result;
    } cases[] = {
        {"remove administrative", {5, 6, 7, 300}, false, 1, {300}},
        {"remove keeps neighbours", {17, 18, 1, 1, 0}, false, 1, {18, 0}},
        {"add after the others", {5, 300}, true, 1, Join({300}, Range(1, 17))},
        {"populated places", {}, true, 8, Range(199, 214)},
        {"not a category", {5, 6}, true, 3, {5, 6}},
        {"not a category either", {5, 6}, false, 0, {5, 6}},
        {"last category", {718, 1}, true, 256, Join({1}, Range(702, 718))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CFeatureCodeSet s;
        s.m_Codes = c.start;
        if (c.add)
            s.AddCategory(c.bit);
        else
            s.RemoveCategory(c.bit);
        EXPECT_EQ(s.m_Codes, c.result);
    }
}

TEST(FeatureCodeInfo, SymbolStripResource)
{
    const plat::ResourceSpan dib = plat::FindResource("BITMAP", 119);
    ASSERT_GE(dib.size, 40u);
    // Builds a little-endian value byte by byte. The top byte is widened to unsigned before the
    // shift, since shifting it by 24 as an int could overflow.
    auto i32 = [&](size_t at) {
        return static_cast<int32_t>(dib.data[at] | (dib.data[at + 1] << 8) | (dib.data[at + 2] << 16) |
                                    (static_cast<uint32_t>(dib.data[at + 3]) << 24));
    };
    const int width = i32(4);
    const int height = i32(8);
    const int bits = dib.data[14] | (dib.data[15] << 8);
    ASSERT_EQ(width, kSymbolCellCount * kSymbolCellSize);
    ASSERT_EQ(height, kSymbolCellSize);
    ASSERT_EQ(bits, 24);
    // DIB rows are padded to a multiple of 4 bytes: a width of 10 needs 30 bytes and takes 32.
    const size_t rowBytes = (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
    ASSERT_EQ(dib.size, 40 + rowBytes * static_cast<size_t>(height));

    // Top-down (x, y) in the bottom-up rows, as 0xRRGGBB.
    auto pixel = [&](int x, int y) {
        const uint8_t* p = dib.data + 40 + rowBytes * static_cast<size_t>(height - 1 - y) + 3 * x;
        return (p[2] << 16) | (p[1] << 8) | p[0];
    };
    auto centre = [](int cell) { return cell * kSymbolCellSize + kSymbolCellSize / 2; };
    EXPECT_EQ(pixel(0, 0), 0xFF00FF);                    // key in every cell corner
    EXPECT_EQ(pixel(centre(22) + 5, 10), 0xFF00FF);
    EXPECT_EQ(pixel(centre(1), 5), 0x000000);            // centre dot
    EXPECT_EQ(pixel(centre(1) - 2, 5), 0xFA8072);        // salmon disc
    EXPECT_EQ(pixel(centre(7), 5), 0x000000);            // small disc
    EXPECT_EQ(pixel(centre(8), 5), 0xFF00FF);            // small ring: open centre
    EXPECT_EQ(pixel(centre(14), 5), 0x0000FF);           // blue disc
    EXPECT_EQ(pixel(centre(15), 7), 0x00A000);           // green triangle
}
