/*
 * Feeds hand-built byte streams to the place tables and compares what the tables then hold, or
 * write back, with expected records. ArchiveBytes builds a stream, a CArchive over its bytes is
 * read with operator>> into a table, and lookups, counts and the sorted map are checked. Where a
 * city must find its country or zone, or user cities meet shipped ones, the tables sit in a
 * CPlaceStore, which has to hold the shipped cities and their next id before a user's file is
 * read. Every table stream starts with the next id and a record count, followed by the records.
 */
#include <algorithm>
#include <climits>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/ArchiveBytes.h"
#include "timecore/PlaceStore.h"

namespace {

// Appends one city in the order the table reads it: id, name, country, zone, two doubles and the
// user flag. The header with the matching count has to be written first by the caller. The flag
// defaults to 0, a shipped city.
ArchiveBytes& CityRecord(ArchiveBytes& b, int32_t id, const std::string& name, int32_t country,
                         int32_t zone = 1, uint8_t user = 0)
{
    return b.i32(id).str(name).i32(country).i32(zone).f64(51.5).f64(-0.12).u8(user);
}

// Binary mode matters: the bytes must reach the archive unchanged, without any line-end
// translation.
std::string ReadDataFile(const std::string& name)
{
    std::ifstream in(std::string(CV_TEST_DATA_DIR) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A failure while reading leaves as CArchiveException, and the half-read table goes with it. Tests
// that look at what survives a failure therefore run their own archive over a table they keep.
CCityTable ReadCities(const ArchiveBytes& bytes)
{
    CCityTable table;
    CArchive ar(bytes.data(), bytes.size());
    ar >> table;
    return table;
}

// A store holding the cities of a table stream, as the shipped ones.
void ShipCities(CPlaceStore& store, const ArchiveBytes& bytes)
{
    const CCityTable shipped = ReadCities(bytes);
    // The const table keeps owning its cities, so the store is given copies.
    for (const auto& [id, city] : shipped.GetMap())
        store.AddCity(std::make_unique<CCity>(*city));
    // The next id belongs to the table and not to its cities, so copying the cities does not carry
    // it over.
    store.SetNextCityId(shipped.m_nNextId);
}

// Reads a user's file of one city (of country 1 and zone 1) into store.
void ReadUserCity(CPlaceStore& store, int32_t nextId, int32_t id, const std::string& name)
{
    ArchiveBytes user;
    user.i32(nextId).i32(1);
    CityRecord(user, id, name, 1, 1, 1);
    CArchive ar(user.data(), user.size());
    store.ReadUserCities(ar);
}

// The store owns the city and the returned pointer just refers to it. With the default zone 0 and
// no zones loaded, the city has no time zone to find.
CCity* CityIn(CPlaceStore& store, int32_t id, int32_t country, int32_t zone = 0)
{
    auto city = std::make_unique<CCity>();
    city->m_nId = id;
    city->m_nCountryId = country;
    city->m_nTimeZoneId = zone;
    return store.AddCity(std::move(city));
}

}  // namespace

TEST(PlaceTables, CountZeroKeepsRecordsButSetsNextId)
{
    ArchiveBytes first;
    first.i32(10).i32(1);
    CityRecord(first, 5, "Oslo", 1);
    CCityTable table = ReadCities(first);
    // A second stream is read into the same table. Its count of 0 adds nothing, yet its header
    // still moves the next id from 10 to 99, and city 5 stays because reading does not clear the
    // table first.
    const ArchiveBytes empty = ArchiveBytes().i32(99).i32(0);
    CArchive ar(empty.data(), empty.size());
    ar >> table;
    EXPECT_EQ(table.m_nNextId, 99);
    ASSERT_NE(table.Lookup(5), nullptr);
}

// This is the plain table's rule: two records were counted in the header, one remains.
// CPlaceStore::ReadUserCities differs, giving a later record with an id already held by a user
// city a free id instead.
TEST(PlaceTables, LastRecordWithAnIdWins)
{
    ArchiveBytes b;
    b.i32(10).i32(2);
    CityRecord(b, 7, "First", 1);
    CityRecord(b, 7, "Second", 1);
    const CCityTable table = ReadCities(b);
    EXPECT_EQ(table.GetCount(), 1u);
    EXPECT_EQ(table.Lookup(7)->m_strName, "Second");
}

// The next id is raised before it is given: 551 becomes 552 and the city gets 552. So m_nNextId
// holds the last id handed out, not the first free one.
TEST(PlaceTables, IdZeroTakesTheNextId)
{
    ArchiveBytes b;
    b.i32(551).i32(1);
    CityRecord(b, 0, "Nowhere", 1);
    const CCityTable table = ReadCities(b);
    EXPECT_EQ(table.m_nNextId, 552);
    ASSERT_NE(table.Lookup(552), nullptr);
    EXPECT_EQ(table.Lookup(552)->m_strName, "Nowhere");
}

TEST(PlaceTables, UserCitiesRaiseTheNextIdAndReplaceShippedOnes)
{
    ArchiveBytes shipped;
    shipped.i32(551).i32(2);
    CityRecord(shipped, 264, "London", 1);
    CityRecord(shipped, 300, "Paris", 2);
    CPlaceStore store;
    ShipCities(store, shipped);
    // A reference, not a copy, so it shows the changes the user's file makes below.
    const CCityTable& table = store.Cities();

    // London (264) is a shipped city and gives way to the user's record. The next id becomes the
    // larger of 551 and 560.
    ReadUserCity(store, 560, 264, "My London");
    EXPECT_EQ(table.m_nNextId, 560);
    EXPECT_EQ(table.Lookup(264)->m_strName, "My London");
}

// The new city's id is counted from the file's own next id, 3, and so becomes 4, while the store
// keeps its higher next id of 551. Taking over the file's value would let later ids run into the
// shipped ones.
TEST(PlaceTables, UserCitiesNeverLowerTheNextId)
{
    ArchiveBytes shipped;
    shipped.i32(551).i32(1);
    CityRecord(shipped, 540, "Shipped", 1);
    CPlaceStore store;
    ShipCities(store, shipped);
    const CCityTable& table = store.Cities();

    // A file whose next id lies below the shipped ids, with an id-0 city.
    ReadUserCity(store, 3, 0, "Added");
    EXPECT_EQ(table.Lookup(540)->m_strName, "Shipped");  // not replaced by id 4
    EXPECT_GE(table.m_nNextId, 551);
    EXPECT_EQ(table.Lookup(4)->m_strName, "Added");
}

TEST(PlaceTables, UserCityWithoutIdSkipsTakenIds)
{
    ArchiveBytes shipped;
    shipped.i32(551).i32(2);
    CityRecord(shipped, 540, "Shipped", 1);
    CityRecord(shipped, 541, "Also shipped", 1);
    CPlaceStore store;
    ShipCities(store, shipped);
    const CCityTable& table = store.Cities();

    // The file's next id lies just below shipped ids.
    ReadUserCity(store, 539, 0, "Added");
    // Counting from 539, the ids 540 and 541 are tried and found held, so the city lands on 542
    // and neither shipped record is replaced.
    EXPECT_EQ(table.Lookup(540)->m_strName, "Shipped");
    EXPECT_EQ(table.Lookup(541)->m_strName, "Also shipped");
    ASSERT_NE(table.Lookup(542), nullptr);
    EXPECT_EQ(table.Lookup(542)->m_strName, "Added");
}

TEST(PlaceTables, StoreWritesOnlyUserCitiesInIdOrder)
{
    ArchiveBytes b;
    b.i32(551).i32(4);
    CityRecord(b, 600, "User B", 1, 1, 1);
    CityRecord(b, 10, "Shipped A", 1);
    CityRecord(b, 580, "User A", 1, 1, 1);
    CityRecord(b, 20, "Shipped B", 1);
    CCityTable table = ReadCities(b);
    // With m_bStoreAll off, the records whose user flag equals m_bStoreFlag are written, here the
    // two user cities.
    table.m_bStoreAll = 0;
    table.m_bStoreFlag = 1;
    CArchive out;
    out << table;

    ArchiveBytes expect;
    // The count is that of the records written, 2, not the 4 held. The next id goes out as 551
    // although 580 and 600 are above it: reading a record that brings its own id does not raise
    // the counter.
    expect.i32(551).i32(2);
    CityRecord(expect, 580, "User A", 1, 1, 1);
    CityRecord(expect, 600, "User B", 1, 1, 1);
    EXPECT_EQ(out.GetBuffer(), expect.bytes());
}

// The user cities' file is written without the table's store flags being
// changed for it: the table still stores whole.
TEST(PlaceTables, StoreUserCitiesLeavesTheTablesFlags)
{
    ArchiveBytes b;
    b.i32(551).i32(3);
    CityRecord(b, 600, "User B", 1, 1, 1);
    CityRecord(b, 10, "Shipped A", 1);
    CityRecord(b, 580, "User A", 1, 1, 1);
    CPlaceStore store;
    ShipCities(store, b);
    const CCityTable& table = store.Cities();
    CArchive out;
    store.StoreUserCities(out);
    ArchiveBytes expect;
    expect.i32(551).i32(2);
    CityRecord(expect, 580, "User A", 1, 1, 1);
    CityRecord(expect, 600, "User B", 1, 1, 1);
    EXPECT_EQ(out.GetBuffer(), expect.bytes());
    // These are the values the store's table started with, since ShipCities copies cities and the
    // next id but no flags. Leaving them at 0 and 1, as the test above sets them, would make a
    // later store of the whole table drop the shipped cities.
    EXPECT_EQ(table.m_bStoreAll, 1);
    EXPECT_EQ(table.m_bStoreFlag, 0);
}

TEST(PlaceTables, CountryThroughStateAndMissingState)
{
    CPlaceStore t;
    // Country 264 has 1 as its second byte and no zone list after it; country 42 has 0 there,
    // followed by a count of 2 and the ids 7 and 8. Reading a list for 264 as well would swallow
    // the start of Canada's record.
    const ArchiveBytes countries = ArchiveBytes()
        .i32(280).i32(2)
        .i32(264).str("United States").u8(0).u8(1)
        .i32(42).str("Canada").u8(0).u8(0).i32(2).i32(7).i32(8);
    CArchive ac(countries.data(), countries.size());
    ac >> t.Countries();
    const ArchiveBytes states = ArchiveBytes()
        .i32(0x40000048).i32(1)
        .i32(0x40000003).str("Arizona").i32(264).u8(0).i32(1).i32(9);
    CArchive as(states.data(), states.size());
    as >> t.States();
    EXPECT_EQ(t.Countries().Lookup(42)->m_TimeZoneIds, (std::vector<int32_t>{7, 8}));
    EXPECT_TRUE(t.Countries().Lookup(264)->m_TimeZoneIds.empty());

    // A city's country field may hold a state's id. 0x40000003 is found among the states, and that
    // state's own country, 264, gives the name.
    const CCity& phoenix = *CityIn(t, 1, 0x40000003);
    EXPECT_EQ(phoenix.GetCountryName(), "United States");
    // No state has this id, so the country is null and the name is an empty string instead of a
    // failure.
    const CCity& lost = *CityIn(t, 2, 0x40000047);
    EXPECT_EQ(lost.GetCountry(), nullptr);
    EXPECT_EQ(lost.GetCountryName(), "");
    const CCity& toronto = *CityIn(t, 3, 42);
    EXPECT_EQ(toronto.GetCountryName(), "Canada");
    EXPECT_EQ(toronto.GetTimeZone(), nullptr);
    EXPECT_EQ(toronto.GetZoneAbbreviation(), "");
}

// This city is in no store, so there are no tables to search and the ids it carries lead to null.
TEST(PlaceTables, LookupsAreNullBeforeTablesAreLoaded)
{
    CCity city;
    city.m_nCountryId = 42;
    city.m_nTimeZoneId = 1;
    EXPECT_EQ(city.GetCountry(), nullptr);
    EXPECT_EQ(city.GetTimeZone(), nullptr);
}

TEST(PlaceTables, ForEachStopsAfterTheFirstFalse)
{
    ArchiveBytes b;
    b.i32(10).i32(3);
    CityRecord(b, 9, "C", 1);
    CityRecord(b, 3, "A", 1);
    CityRecord(b, 5, "B", 1);
    CCityTable table = ReadCities(b);
    // The stream brought 9, 3, 5, but the visit goes by id. The callback returns false on its
    // first call, so 3 is recorded and 5 and 9 are not visited.
    std::vector<int32_t> seen;
    table.ForEach([&](CCity& c, void*) { seen.push_back(c.m_nId); return false; }, nullptr);
    EXPECT_EQ(seen, (std::vector<int32_t>{3}));
    seen.clear();
    table.ForEach([&](CCity& c, void*) { seen.push_back(c.m_nId); return true; }, nullptr);
    EXPECT_EQ(seen, (std::vector<int32_t>{3, 5, 9}));
}

// Adds in any order keep the table sorted and every record where it was;
// each row is the ids added in turn, the last one added twice.
TEST(PlaceTables, AddsInAnyOrderKeepIdsSortedAndRecordsInPlace)
{
    const std::vector<std::vector<int32_t>> orders = {
        {1, 2, 3, 4},        // ascending, as the shipped tables are read
        {4, 3, 2, 1},        // each before all the others
        {5, 1, 9, 3, 7},     // between
        {-2, 0, 2},          // ids below one
        {INT32_MAX, 1, 50},  // the largest id first
        {8},                 // one record replaced by itself
    };
    for (const auto& order : orders) {
        SCOPED_TRACE(::testing::PrintToString(order));
        CCityTable table;
        // Keeps the address each Add returned, so the lookups further down can prove that later
        // inserts moved the table's entries but not the cities themselves.
        std::vector<std::pair<int32_t, const CCity*>> added;
        for (int32_t id : order) {
            auto city = std::make_unique<CCity>();
            city->m_nId = id;
            city->m_strName = "city " + std::to_string(id);
            added.emplace_back(id, table.Add(std::move(city)));
        }
        // Replacing the last one leaves the rest where they were.
        auto again = std::make_unique<CCity>();
        again->m_nId = order.back();
        again->m_strName = "again";
        // The pointer is taken anew because the replaced record's old address may no longer be
        // used.
        added.back().second = table.Add(std::move(again));

        std::vector<int32_t> sorted = order;
        std::sort(sorted.begin(), sorted.end());
        std::vector<int32_t> ids;
        for (const auto& [id, city] : table.GetMap()) {
            EXPECT_EQ(city->m_nId, id);
            ids.push_back(id);
        }
        EXPECT_EQ(ids, sorted);
        EXPECT_EQ(table.GetCount(), order.size());
        EXPECT_EQ(table.GetHighestId(), sorted.back());
        for (const auto& [id, city] : added) {
            EXPECT_EQ(table.Lookup(id), city);
            EXPECT_EQ(city->m_strName, id == order.back() ? "again" : "city " + std::to_string(id));
        }
        // Probes just below, just above and at 6, which falls inside some rows: for 5, 1, 9, 3, 7
        // these are 0, 10 and 6. One more than INT32_MAX would overflow, so 6 stands in there. The
        // search skips a probe that a row does hold.
        for (int32_t id : {sorted.front() - 1, sorted.back() == INT32_MAX ? 6 : sorted.back() + 1, 6})
            if (!std::binary_search(sorted.begin(), sorted.end(), id)) {
                EXPECT_EQ(table.Lookup(id), nullptr) << id;
            }
        table.RemoveAll();
        EXPECT_EQ(table.GetCount(), 0u);
        EXPECT_EQ(table.Lookup(sorted.front()), nullptr);
        EXPECT_EQ(table.GetHighestId(), 0);
    }
}

// A stream's records in any order make the table the ascending stream
// makes, over more records than wait apart before joining the others:
// falling ids, interleaved ones and shuffled ones, then an id given again
// (the later record wins) and a record without one. Cut short after them,
// the records read stay, in order.
TEST(PlaceTables, StreamsInAnyOrderReadAsTheAscendingOne)
{
    constexpr int32_t kCount = 3000;
    std::vector<int32_t> falling, interleaved, shuffled;
    for (int32_t i = 0; i < kCount; ++i) {
        // The falling ids run from 15000 down to 5. Interleaved ones alternate from both ends, 2,
        // 14995, 12, 14985, and cannot collide: odd steps give multiples of 5, even steps leave a
        // remainder of 2.
        falling.push_back(5 * (kCount - i));
        interleaved.push_back(i % 2 ? 5 * (kCount - i) : 5 * i + 2);
        shuffled.push_back(7 * i + 1);
    }
    // The fixed seed gives the same order on each run, so a failure can be repeated.
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(11));
    // 30000 lies above every id used, so the record without one gets 30001, which is free and
    // sorts last.
    const int32_t nextId = 10 * kCount;
    for (const auto* order : {&falling, &interleaved, &shuffled}) {
        std::vector<std::pair<int32_t, std::string>> expected;
        for (int32_t id : *order)
            expected.emplace_back(id, "city " + std::to_string(id));
        const int32_t again = (*order)[kCount / 2];
        ArchiveBytes bytes;
        // The two extra records are the repeated id and the one without an id. The repeat replaces
        // its forerunner, so 3002 records read leave 3001 in the table.
        bytes.i32(nextId).i32(kCount + 2);
        for (const auto& [id, name] : expected)
            CityRecord(bytes, id, name, 1);
        CityRecord(bytes, again, "again", 1);
        CityRecord(bytes, 0, "without id", 1);
        for (auto& [id, name] : expected)
            if (id == again)
                name = "again";
        expected.emplace_back(nextId + 1, "without id");
        std::sort(expected.begin(), expected.end());

        // Captures expected by reference, so the refill for the cut stream is seen as well. An
        // ASSERT in here ends the lambda, not the test.
        const auto holdsExpected = [&](const CCityTable& table, size_t records) {
            ASSERT_EQ(table.GetCount(), records);
            ASSERT_EQ(table.GetMap().size(), records);
            for (size_t i = 0; i < records; ++i) {
                const auto& [id, city] = table.GetMap()[i];
                ASSERT_EQ(id, expected[i].first) << i;
                EXPECT_EQ(city->m_strName, expected[i].second) << id;
                EXPECT_EQ(table.Lookup(id), city.get()) << id;
            }
            EXPECT_EQ(table.GetHighestId(), expected[records - 1].first);
        };
        holdsExpected(ReadCities(bytes), expected.size());

        ArchiveBytes cut;
        // The count promises one record more than is whole. The last one ends after its name, so
        // the read throws with 3000 cities held, and the half record must not be among them.
        cut.i32(nextId).i32(kCount + 1);
        for (int32_t id : *order)
            CityRecord(cut, id, "city " + std::to_string(id), 1);
        cut.i32(1).str("Half");
        CCityTable table;
        CArchive ar(cut.data(), cut.size());
        EXPECT_THROW(ar >> table, CArchiveException);
        // The list is rebuilt because it still holds the renamed city and 30001, neither of which
        // the cut stream contains.
        expected.clear();
        for (int32_t id : *order)
            expected.emplace_back(id, "city " + std::to_string(id));
        std::sort(expected.begin(), expected.end());
        holdsExpected(table, expected.size());
    }
}

TEST(PlaceTables, HostileStreamsRaiseTheArchiveError)
{
    struct Case {
        const char* what;
        ArchiveBytes bytes;
    };
    ArchiveBytes cut;
    cut.i32(10).i32(2);
    CityRecord(cut, 1, "Whole", 1);
    cut.i32(2).str("Half");
    ArchiveBytes lastId, negativeId;
    // The next id is INT32_MAX, so raising it for the record without an id would overflow. The
    // plain table refuses this, whereas ReadUserCities looks for the lowest free id.
    CityRecord(lastId.i32(0x7FFFFFFF).i32(1), 0, "Z", 1, 5, 1);
    CityRecord(negativeId.i32(-1).i32(1), 0, "Z", 1, 5, 1);
    // Each stream must end in CArchiveException, not in a huge allocation or a read past the end.
    // The string case steps its length up from a byte of 0xFF through 0xFFFF to 1000000, with no
    // characters behind it.
    const Case cases[] = {
        {"count 2^31", ArchiveBytes().i32(10).u32(0x80000000u)},
        {"huge count", ArchiveBytes().i32(10).i32(0x7FFFFFFF)},
        {"string past the end", ArchiveBytes().i32(10).i32(1).i32(1).u8(0xFF).u16(0xFFFF).u32(1000000)},
        {"record cut short", cut},
        // A record without an id when no next id is left to give it.
        {"next id overflow", lastId},
        {"negative next id", negativeId},
        {"the UserCity.dat found by fuzzing", ArchiveBytes().raw(ReadDataFile("UserCity.dat-nextid-overflow"))},
    };
    for (const Case& c : cases) {
        CCityTable table;
        CArchive ar(c.bytes.data(), c.bytes.size());
        EXPECT_THROW(ar >> table, CArchiveException) << c.what;
    }
    // What was read before the failure stays.
    CCityTable table;
    // A new archive over the same bytes, as the one in the loop has already been read to its
    // failure.
    CArchive ar(cut.data(), cut.size());
    EXPECT_THROW(ar >> table, CArchiveException);
    EXPECT_NE(table.Lookup(1), nullptr);
    // Nor is room kept for the records a count promised past the end.
    ArchiveBytes promised;
    // One whole record is followed by 4000 bytes that form no valid one. They would have space for
    // over a hundred records, so room reserved by the bytes left, and not given back, would still
    // show in the capacity checked below.
    CityRecord(promised.i32(10).i32(0x7FFFFFFF), 1, "One", 1).raw(std::string(4000, '\xFF'));
    CCityTable few;
    CArchive af(promised.data(), promised.size());
    EXPECT_THROW(af >> few, CArchiveException);
    EXPECT_EQ(few.GetCount(), 1u);
    EXPECT_EQ(few.GetMap().capacity(), 1u);

    // A complete zone record, read without error even though its numbers are all zero.
    const ArchiveBytes zones = ArchiveBytes().i32(5).i32(1).i32(1).str("X").str("X").str("X").i32(0)
                                   .f64(0).f64(0).u8(0).u8(0);
    CTimeZoneTable zt;
    CArchive az(zones.data(), zones.size());
    az >> zt;
    EXPECT_EQ(zt.GetCount(), 1u);
    // The zone list claims 0x40000000 ids. At four bytes each that is 2^32 bytes, which wraps to 0
    // in a 32-bit size, and none of them follow, so the count has to be refused.
    const ArchiveBytes country = ArchiveBytes().i32(5).i32(1).i32(1).str("X").u8(0).u8(0).i32(0x40000000);
    CCountryTable ct;
    CArchive acn(country.data(), country.size());
    EXPECT_THROW(acn >> ct, CArchiveException);
}

TEST(PlaceTables, MissingResourceLeavesTheTableAsItWas)
{
    CCityTable table;
    // Set beforehand so that a load which reset the table before finding its resource would be
    // noticed. A missing resource is reported by returning false, not by an exception.
    table.m_nNextId = 17;
    EXPECT_FALSE(table.LoadFromResource("CITYDAT", 9999));
    EXPECT_EQ(table.m_nNextId, 17);
    EXPECT_EQ(table.GetCount(), 0u);
}
