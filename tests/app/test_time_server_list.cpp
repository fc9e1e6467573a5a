/*
 * Checks how the text of the time server list becomes entries and that the list built into the
 * program has the expected form. The first test feeds small texts straight to the parser, the
 * second reads the raw resource and then the parsed list. Lines come in pairs, host then location,
 * so one lost or extra line would shift each entry after it; that is why the raw line count is
 * checked as well as the number of entries.
 */
#include <algorithm>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "app/sync/TimeServerList.h"
#include "platform/base/codepage.h"
#include "platform/base/resources.h"

namespace {

// Hands over pointer and length, so the parser cannot count on a terminating zero.
std::vector<TimeServerEntry> Parse(const std::string& text)
{
    return ParseTimeServerList(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

}  // namespace

// An empty location still uses up its line, and a host without a following line gets an empty
// location. Text is converted to UTF-8: the single byte E3 becomes C3 A3.
TEST(TimeServerListTest, ParsesPairsOfLines)
{
    struct Row {
        const char* what;
        std::string text;
        std::vector<std::pair<std::string, std::string>> entries;
    } rows[] = {
        {"empty", "", {}},
        {"two pairs", "a.org\r\nHere\r\nb.org\r\nThere, too\r\n", {{"a.org", "Here"}, {"b.org", "There, too"}}},
        {"location kept exactly", "a.org\r\n  Spaced  out \r\n", {{"a.org", "  Spaced  out "}}},
        {"empty location", "a.org\r\n\r\nb.org\r\nB\r\n", {{"a.org", ""}, {"b.org", "B"}}},
        {"host on the last line", "a.org\r\nA\r\nb.org\r\n", {{"a.org", "A"}, {"b.org", ""}}},
        {"no final line end", "a.org\r\nA", {{"a.org", "A"}}},
        {"bare line feeds", "a.org\nA\n", {{"a.org", "A"}}},
        {"Windows-1252 text", "a.org\r\nS\xE3o Paulo\r\n", {{"a.org", "S\xC3\xA3o Paulo"}}},
    };
    for (const Row& r : rows) {
        const auto got = Parse(r.text);
        // Must stop the test on a mismatch, because the loop below indexes the expected entries by
        // the size of the result.
        ASSERT_EQ(got.size(), r.entries.size()) << r.what;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].host, r.entries[i].first) << r.what;
            EXPECT_EQ(got[i].location, r.entries[i].second) << r.what;
        }
    }
    // A null pointer gives an empty list even with a length of 10.
    EXPECT_TRUE(ParseTimeServerList(nullptr, 10).empty());
}

TEST(TimeServerListTest, ShippedListHasItsLayout)
{
    const plat::ResourceSpan r = plat::FindResource("TZDB", IDR_TIME_SERVERS);
    ASSERT_FALSE(r.empty());
    const std::string raw(reinterpret_cast<const char*>(r.data), r.size);
    // 240 lines, each ended by CR LF, and no zero inside.
    size_t lines = 0;
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\n') {
            // Guards the look at the byte before the line feed.
            ASSERT_GT(i, 0u);
            EXPECT_EQ(raw[i - 1], '\r') << "line end at " << i;
            ++lines;
        }
    }
    // Two lines for each of the 120 entries.
    EXPECT_EQ(lines, 240u);
    EXPECT_EQ(raw.back(), '\n');
    EXPECT_EQ(raw.find('\0'), std::string::npos);

    const auto list = LoadTimeServerList();
    ASSERT_EQ(list.size(), 120u);
    std::set<std::string> hosts;
    std::vector<std::string> sorted;
    for (const TimeServerEntry& e : list) {
        EXPECT_LE(e.host.size(), 30u) << e.host;
        EXPECT_FALSE(e.location.empty()) << e.host;
        // Measured in Windows-1252, where an accented letter is one byte; in UTF-8 it would count
        // twice.
        EXPECT_LE(plat::Utf8ToCp1252(e.location).size(), 64u) << e.host;
        // Also catches a space or carriage return left on a host name.
        EXPECT_EQ(e.host.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789."), std::string::npos) << e.host;
        EXPECT_TRUE(hosts.insert(e.host).second) << "listed twice: " << e.host;
        sorted.push_back(e.host);
    }
    // The combo sorts as every list of the program does; entry 98 is the
    // preselection before the first synchronisation.
    std::sort(sorted.begin(), sorted.end(),
              [](const std::string& a, const std::string& b) { return plat::Cp1252CompareNoCase(a, b) < 0; });
    EXPECT_EQ(sorted[98], "time.nist.gov");
    EXPECT_EQ(list.front().host, "pool.ntp.org");
}
