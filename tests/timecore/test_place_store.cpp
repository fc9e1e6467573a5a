#include <climits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/files.h"
#include "tests/support/ArchiveBytes.h"
#include "tests/support/FileBytes.h"
#include "tests/support/ScopedXdgDirs.h"
#include "timecore/PlaceStore.h"

namespace {

ArchiveBytes& CityRecord(ArchiveBytes& b, int32_t id, const std::string& name, uint8_t user, int32_t zone = 7)
{
    return b.i32(id).str(name).i32(42).i32(zone).f64(51.5).f64(-0.12).u8(user);
}

std::unique_ptr<CCity> NewCity(const std::string& name, int32_t id = 0)
{
    auto city = std::make_unique<CCity>();
    city->m_nId = id;
    city->m_strName = name;
    city->m_nCountryId = 42;
    city->m_nTimeZoneId = 7;
    return city;
}

std::vector<int32_t> UserCityIds(const CPlaceStore& store)
{
    std::vector<int32_t> ids;
    for (const auto& [id, city] : store.Cities().GetMap())
        if (city->m_bUserDefined)
            ids.push_back(id);
    return ids;
}

}  // namespace

// A record of the user's file whose flag says "shipped" is still one of
// the user's cities: it is written again on save, not lost.
TEST(PlaceStore, EveryCityOfTheUserFileIsKeptOnSave)
{
    testsupport::ScopedXdgDirs dirs;
    const std::string path = dirs.Root() + "/UserCity.dat";
    ArchiveBytes file;
    file.i32(600).i32(3);
    CityRecord(file, 580, "Flagged", 1);
    CityRecord(file, 590, "Unflagged", 0);
    CityRecord(file, 0, "Without id", 0);
    testsupport::WriteFileBytes(path, file.bytes());

    CPlaceStore first;
    first.AddCity(NewCity("Shipped", 10));
    first.SetNextCityId(551);
    ASSERT_TRUE(first.LoadUserCities(path));
    EXPECT_EQ(UserCityIds(first), (std::vector<int32_t>{580, 590, 601}));
    EXPECT_EQ(first.FindCity(10)->m_bUserDefined, 0);
    ASSERT_TRUE(first.SaveUserCities(path));

    CPlaceStore second;
    second.SetNextCityId(551);
    ASSERT_TRUE(second.LoadUserCities(path));
    EXPECT_EQ(UserCityIds(second), (std::vector<int32_t>{580, 590, 601}));
    EXPECT_EQ(second.FindCity(590)->m_strName, "Unflagged");
    EXPECT_EQ(second.Cities().m_nNextId, 601);
}

TEST(PlaceStore, SavingWithoutUserCitiesLeavesTheFileAlone)
{
    testsupport::ScopedXdgDirs dirs;
    const std::string path = dirs.Root() + "/UserCity.dat";
    CPlaceStore store;
    EXPECT_FALSE(store.LoadUserCities(path));
    store.AddCity(NewCity("Shipped", 10));
    EXPECT_FALSE(store.SaveUserCities(path));
    EXPECT_TRUE(testsupport::ReadFileBytes(path).empty());
    // Something that is no plain file is refused, not read.
    EXPECT_THROW(store.LoadUserCities(dirs.Root()), CFileException);
    EXPECT_EQ(store.Cities().GetCount(), 1u);
}

// Bytes after the last city are no file the program wrote (its count may
// have been damaged): it counts as damaged, with the cities read kept, so
// the caller keeps it aside before a save could drop them.
TEST(PlaceStore, BytesAfterTheLastCityMakeTheFileDamaged)
{
    testsupport::ScopedXdgDirs dirs;
    const std::string path = dirs.Root() + "/UserCity.dat";
    ArchiveBytes file;
    file.i32(600).i32(1);
    CityRecord(file, 580, "Counted", 1);
    CityRecord(file, 590, "Beyond the count", 1);
    testsupport::WriteFileBytes(path, file.bytes());
    CPlaceStore store;
    EXPECT_THROW(store.LoadUserCities(path), CArchiveException);
    EXPECT_EQ(UserCityIds(store), (std::vector<int32_t>{580}));
}

// A save that would write what the file already holds leaves it alone;
// any difference, even a file grown by a byte, is written.
TEST(PlaceStore, AnUnchangedSaveDoesNotWriteTheFileAgain)
{
    testsupport::ScopedXdgDirs dirs;
    const std::string path = dirs.Root() + "/UserCity.dat";
    int writes = 0;
    const auto previous = plat::SetAtomicWriteStepHook([&](plat::AtomicWriteStep step) {
        if (step == plat::AtomicWriteStep::renamed)
            ++writes;
    });
    CPlaceStore store;
    store.AddUserCity(NewCity("Mine"));
    ASSERT_TRUE(store.SaveUserCities(path));
    const std::vector<uint8_t> saved = testsupport::ReadFileBytes(path);
    ASSERT_TRUE(store.SaveUserCities(path));
    EXPECT_EQ(writes, 1);

    std::vector<uint8_t> grown = saved;
    grown.push_back(0);
    testsupport::WriteFileBytes(path, grown);
    ASSERT_TRUE(store.SaveUserCities(path));
    EXPECT_EQ(writes, 2);
    EXPECT_EQ(testsupport::ReadFileBytes(path), saved);

    store.AddUserCity(NewCity("Another"));
    ASSERT_TRUE(store.SaveUserCities(path));
    EXPECT_EQ(writes, 3);
    plat::SetAtomicWriteStepHook(previous);
}

// The id a new user city gets, for each kind of table it meets; the
// counter never goes down and a held record is never replaced.
TEST(PlaceStore, AUserCityTakesTheNextFreeId)
{
    struct Case {
        const char* what;
        int32_t nextId;
        std::vector<int32_t> held;
        int32_t expectId;
        int32_t expectNext;
    };
    const Case cases[] = {
        {"the next id plus one", 20, {10, 11}, 21, 21},
        {"held ids above the next one are skipped", 20, {21, 22, 24}, 23, 23},
        {"the largest id is still free", INT32_MAX - 1, {1}, INT32_MAX, INT32_MAX},
        {"next id at the largest: the lowest free id", INT32_MAX, {1, 2, 4}, 3, INT32_MAX},
        {"every id above held: the lowest free id", INT32_MAX - 2, {INT32_MAX - 1, INT32_MAX, 1}, 2, INT32_MAX - 2},
        {"a negative next id counts from 1", -5, {1}, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CPlaceStore store;
        std::vector<const CCity*> held;
        for (int32_t id : c.held)
            held.push_back(store.AddCity(NewCity("Held", id)));
        store.SetNextCityId(c.nextId);
        CCity* added = store.AddUserCity(NewCity("New"));
        ASSERT_NE(added, nullptr);
        EXPECT_EQ(added->m_nId, c.expectId);
        EXPECT_EQ(added->m_bUserDefined, 1);
        EXPECT_EQ(store.FindCity(c.expectId), added);
        EXPECT_EQ(store.Cities().m_nNextId, c.expectNext);
        EXPECT_EQ(store.Cities().GetCount(), c.held.size() + 1);
        for (size_t i = 0; i < held.size(); ++i)
            EXPECT_EQ(store.FindCity(c.held[i]), held[i]);
    }
}

// A user's file whose next id is the largest allowed still lets the user
// add cities, and what is added survives a save and a new start.
TEST(PlaceStore, AFileAtTheLastIdStillTakesNewCities)
{
    testsupport::ScopedXdgDirs dirs;
    const std::string path = dirs.Root() + "/UserCity.dat";
    ArchiveBytes file;
    file.i32(INT32_MAX).i32(1);
    CityRecord(file, INT32_MAX, "Last", 1);
    testsupport::WriteFileBytes(path, file.bytes());

    CPlaceStore store;
    store.AddCity(NewCity("Shipped", 1));
    store.SetNextCityId(551);
    ASSERT_TRUE(store.LoadUserCities(path));
    CCity* a = store.AddUserCity(NewCity("A"));
    CCity* b = store.AddUserCity(NewCity("B"));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->m_nId, 2);
    EXPECT_EQ(b->m_nId, 3);
    ASSERT_TRUE(store.SaveUserCities(path));

    CPlaceStore again;
    again.SetNextCityId(551);
    ASSERT_TRUE(again.LoadUserCities(path));
    EXPECT_EQ(UserCityIds(again), (std::vector<int32_t>{2, 3, INT32_MAX}));
    EXPECT_EQ(again.FindCity(3)->m_strName, "B");
}

// Every record of the user's file is a city of the user's: one whose id
// another of them holds already, or that has none, takes a free id as a
// new city does, so none is lost at the next save. The next id never goes
// down and no held id is given twice.
TEST(PlaceStore, EveryRecordOfTheUserFileGetsAnIdOfItsOwn)
{
    struct Record {
        int32_t id;
        const char* name;
    };
    struct Case {
        const char* what;
        int32_t fileNext;
        std::vector<Record> records;
        std::vector<Record> expect;
        int32_t expectNext;
    };
    const Case cases[] = {
        {"two records of one id: the later takes the next free id", 600,
         {{580, "First"}, {580, "Second"}}, {{580, "First"}, {601, "Second"}}, 601},
        {"three of one id", 600,
         {{7, "A"}, {7, "B"}, {7, "C"}}, {{7, "A"}, {601, "B"}, {602, "C"}}, 602},
        {"a later record with an id given to an earlier one without id", 600,
         {{0, "Without id"}, {601, "Own 601"}}, {{601, "Without id"}, {602, "Own 601"}}, 602},
        {"without id at the largest next id: the lowest free id", INT32_MAX,
         {{INT32_MAX, "Last"}, {0, "Without id"}}, {{2, "Without id"}, {INT32_MAX, "Last"}}, INT32_MAX},
        {"a repeated id at the largest next id: the lowest free id", INT32_MAX,
         {{1, "Shipped id"}, {5, "Five"}, {5, "Again"}}, {{1, "Shipped id"}, {2, "Again"}, {5, "Five"}}, INT32_MAX},
        {"a file's next id below the shipped one", 3,
         {{0, "Without id"}, {0, "Also without"}}, {{4, "Without id"}, {5, "Also without"}}, 551},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ArchiveBytes file;
        file.i32(c.fileNext).i32(static_cast<int32_t>(c.records.size()));
        for (const Record& r : c.records)
            CityRecord(file, r.id, r.name, 1);
        CPlaceStore store;
        store.AddCity(NewCity("Shipped", 1));
        store.SetNextCityId(551);
        CArchive ar(file.data(), file.size());
        ASSERT_NO_THROW(store.ReadUserCities(ar));
        std::vector<int32_t> expectIds;
        for (const Record& r : c.expect) {
            expectIds.push_back(r.id);
            ASSERT_NE(store.FindCity(r.id), nullptr) << r.name;
            EXPECT_EQ(store.FindCity(r.id)->m_strName, r.name);
        }
        EXPECT_EQ(UserCityIds(store), expectIds);
        EXPECT_EQ(store.Cities().m_nNextId, c.expectNext);

        // What was read is what a save writes and a new start reads back.
        CArchive out;
        store.StoreUserCities(out);
        CPlaceStore again;
        again.SetNextCityId(551);
        CArchive back(out.GetBuffer().data(), out.GetBuffer().size());
        again.ReadUserCities(back);
        EXPECT_EQ(UserCityIds(again), expectIds);
        EXPECT_EQ(again.Cities().m_nNextId, c.expectNext);
    }
}

// A file as large as one is read, whose records all need a free id below
// its next id, is read in one pass rather than searched again from the
// first id for each record (which took hours).
TEST(PlaceStore, AFileOfRecordsNeedingLowIdsIsReadInOnePass)
{
    constexpr int32_t kRecords = 200000;
    struct Case {
        const char* what;
        int32_t fileNext;
        int32_t heldAbove;  // records with their own ids above the next id
    };
    const Case cases[] = {
        {"without ids, next id at the largest", INT32_MAX, 0},
        {"without ids, every id above the next one held", INT32_MAX - 1000, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ArchiveBytes file;
        file.i32(c.fileNext).i32(kRecords);
        for (int32_t i = 0; i < c.heldAbove; ++i)
            CityRecord(file, c.fileNext + 1 + i, "Above", 1);
        for (int32_t i = c.heldAbove; i < kRecords; ++i)
            CityRecord(file, 0, "Low", 1);
        CPlaceStore store;
        store.SetNextCityId(551);
        CArchive ar(file.data(), file.size());
        ASSERT_NO_THROW(store.ReadUserCities(ar));
        EXPECT_EQ(store.UserCityCount(), static_cast<size_t>(kRecords));
        EXPECT_NE(store.FindCity(kRecords - c.heldAbove), nullptr);
        EXPECT_EQ(store.Cities().m_nNextId, INT32_MAX);
    }
}

// A city already held as the user's, added or read before, is never
// replaced by a record read later; a shipped one still gives way.
TEST(PlaceStore, ALaterUserFileReplacesNoUserCity)
{
    CPlaceStore store;
    store.AddCity(NewCity("Shipped", 10));
    store.SetNextCityId(551);
    const CCity* mine = store.AddUserCity(NewCity("Mine"));
    ASSERT_NE(mine, nullptr);
    ArchiveBytes file;
    file.i32(552).i32(2);
    CityRecord(file, mine->m_nId, "From the file", 1);
    CityRecord(file, 10, "Over the shipped", 1);
    CArchive ar(file.data(), file.size());
    store.ReadUserCities(ar);
    EXPECT_EQ(store.FindCity(552), mine);
    EXPECT_EQ(mine->m_strName, "Mine");
    EXPECT_EQ(store.FindCity(553)->m_strName, "From the file");
    EXPECT_EQ(store.FindCity(10)->m_strName, "Over the shipped");
    EXPECT_EQ(store.Cities().m_nNextId, 553);
}

// Each city finds its zone and country through the store that holds it,
// however it came there; one outside any store finds none.
TEST(PlaceStore, CitiesLookUpThroughTheirStore)
{
    CPlaceStore store;
    auto zone = std::make_unique<CTimeZone>();
    zone->m_nId = 7;
    zone->m_strStandardName = "GMT";
    const CTimeZone* gmt = store.TimeZones().Add(std::move(zone));
    auto country = std::make_unique<CCountry>();
    country->m_nId = 42;
    country->m_strName = "Albion";
    store.Countries().Add(std::move(country));

    ArchiveBytes file;
    file.i32(600).i32(1);
    CityRecord(file, 580, "Read", 1);
    CArchive ar(file.data(), file.size());
    store.ReadUserCities(ar);
    const CCity* cities[] = {store.FindCity(580), store.AddCity(NewCity("Added", 5)),
                             store.AddUserCity(NewCity("User"))};
    for (const CCity* city : cities) {
        ASSERT_NE(city, nullptr);
        SCOPED_TRACE(city->m_strName);
        EXPECT_EQ(city->GetTimeZone(), gmt);
        EXPECT_EQ(city->GetCountryName(), "Albion");
    }
    const CCity outside;
    EXPECT_EQ(outside.GetTimeZone(), nullptr);
}

// Tables read by another store, on another thread, are taken whole: every
// city finds its zone and country through the store that took them, the
// other is left empty, and user cities read after go on as for a store
// that read the tables itself.
TEST(PlaceStore, TablesReadElsewhereAreTakenWhole)
{
    CPlaceStore direct;
    ASSERT_TRUE(direct.LoadShipped());
    CPlaceStore elsewhere;
    bool loaded = false;
    std::thread reading([&] { loaded = elsewhere.LoadShipped(); });
    reading.join();
    ASSERT_TRUE(loaded);
    CPlaceStore taker;
    auto zone = std::make_unique<CTimeZone>();
    zone->m_nId = 99999;
    taker.TimeZones().Add(std::move(zone));
    taker.TakeTables(elsewhere);

    EXPECT_EQ(elsewhere.Cities().GetCount(), 0u);
    EXPECT_EQ(elsewhere.TimeZones().GetCount(), 0u);
    EXPECT_EQ(taker.TimeZones().Lookup(99999), nullptr);
    EXPECT_EQ(taker.TimeZones().GetCount(), direct.TimeZones().GetCount());
    EXPECT_EQ(taker.Countries().GetCount(), direct.Countries().GetCount());
    EXPECT_EQ(taker.States().GetCount(), direct.States().GetCount());
    ASSERT_EQ(taker.Cities().GetCount(), direct.Cities().GetCount());
    EXPECT_EQ(taker.Cities().m_nNextId, direct.Cities().m_nNextId);
    for (const auto& [id, city] : direct.Cities().GetMap()) {
        const CCity* taken = taker.FindCity(id);
        ASSERT_NE(taken, nullptr) << id;
        EXPECT_EQ(taken->m_strName, city->m_strName);
        ASSERT_NE(taken->GetTimeZone(), nullptr) << city->m_strName;
        EXPECT_EQ(taken->GetTimeZone(), taker.TimeZones().Lookup(taken->GetTimeZone()->m_nId));
        EXPECT_EQ(taken->GetCountryName(), city->GetCountryName());
    }
    for (CPlaceStore* store : {&direct, &taker}) {
        ArchiveBytes file;
        file.i32(0).i32(1);
        CityRecord(file, 0, "Mine", 1);
        CArchive ar(file.data(), file.size());
        store->ReadUserCities(ar);
    }
    ASSERT_EQ(taker.UserCityCount(), 1u);
    EXPECT_EQ(taker.Cities().m_nNextId, direct.Cities().m_nNextId);
    // Taking from itself leaves the tables where they are.
    taker.TakeTables(taker);
    EXPECT_EQ(taker.Cities().GetCount(), direct.Cities().GetCount());
}
