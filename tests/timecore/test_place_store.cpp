#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ArchiveBytes.h"
#include "FileBytes.h"
#include "ScopedXdgDirs.h"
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
