/*
 * Holds the shipped place data to facts stated here and in a text file of expected offsets. A
 * shared fixture loads one CPlaceStore for the suite and keeps pointers into its tables, which the
 * tests read without changing. From there the tests follow the links between records: city to zone
 * and country, state to country, country to its list of zones, and default-clock strings to city
 * ids. The last test needs no store, since it builds bare zones to check how their names are
 * shown.
 */
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/cnum.h"
#include "platform/base/resources.h"
#include "timecore/PlaceStore.h"

namespace {

// Loads the four shipped tables once.
class ShippedPlaces : public ::testing::Test {
protected:
    // GoogleTest calls this once, before the first test of the suite. The table pointers point
    // into s_store and are usable only until TearDownTestSuite deletes it; when the load fails,
    // the assertion returns before they are set.
    static void SetUpTestSuite()
    {
        s_store = new CPlaceStore;
        ASSERT_TRUE(s_store->LoadShipped());
        s_zones = &s_store->TimeZones();
        s_countries = &s_store->Countries();
        s_states = &s_store->States();
        s_cities = &s_store->Cities();
    }
    static void TearDownTestSuite()
    {
        delete s_store;
        s_store = nullptr;
    }
    static CPlaceStore* s_store;
    static const CTimeZoneTable* s_zones;
    static const CCountryTable* s_countries;
    static const CStateTable* s_states;
    static const CCityTable* s_cities;
};

CPlaceStore* ShippedPlaces::s_store = nullptr;
const CTimeZoneTable* ShippedPlaces::s_zones = nullptr;
const CCountryTable* ShippedPlaces::s_countries = nullptr;
const CStateTable* ShippedPlaces::s_states = nullptr;
const CCityTable* ShippedPlaces::s_cities = nullptr;

// Seconds since 1970 to a count of 100 ns since 1601.
CTimePoint FromUnixSeconds(int64_t s)
{
    // The shift to 1601 comes before the scaling, because 11644473600 is in seconds. For s = 0 the
    // result is 116444736000000000.
    return CTimePoint((s + 11644473600LL) * 10000000LL);
}

}  // namespace

TEST_F(ShippedPlaces, EveryCityResolvesItsZoneAndCountry)
{
    EXPECT_GE(s_cities->GetCount(), 500u);
    EXPECT_GE(s_zones->GetCount(), 300u);
    for (const auto& [id, city] : s_cities->GetMap()) {
        EXPECT_NE(city->GetTimeZone(), nullptr) << city->m_strName;
        EXPECT_NE(city->GetCountry(), nullptr) << city->m_strName;
        EXPECT_EQ(city->m_bUserDefined, 0) << city->m_strName;
        EXPECT_LE(id, s_cities->m_nNextId);
    }
    for (const auto& [id, state] : s_states->GetMap()) {
        EXPECT_TRUE(id & STATE_ID_FLAG);
        EXPECT_NE(s_countries->Lookup(state->m_nCountryId), nullptr) << state->m_strName;
    }
    EXPECT_EQ(s_states->Lookup(0x40000003)->m_strName, "Arizona");
    // These are country ids, a numbering apart from the city ids: 13 is Sydney's country in the
    // next test, while 264 is also London's city id.
    for (int32_t id : {13, 42, 264})
        EXPECT_TRUE(s_countries->Lookup(id)->m_bHasStates) << id;
}

TEST_F(ShippedPlaces, DefaultClockCitiesHaveTheirFixedIds)
{
    const std::map<int32_t, std::string> expect = {
        {337, "Seattle"}, {75, "Denver"}, {68, "Chicago"}, {116, "New York"},
        {134, "S\xC3\xA3o Paulo"}, {264, "London"}, {251, "Berlin"}, {270, "Moscow"},
        {25, "Johannesburg"}, {216, "Tokyo"}, {209, "Shanghai"}, {245, "Sydney"},
    };
    // There are two levels of lookup: strings 401 and 402 hold the numbers of the first and last
    // entry, and each string in that range holds a city id as decimal text.
    const int first = plat::AtoiC(plat::LoadString(401));
    const int last = plat::AtoiC(plat::LoadString(402));
    ASSERT_EQ(last - first + 1, 12);
    for (int entry = first; entry <= last; ++entry) {
        const int32_t id = plat::AtoiC(plat::LoadString(static_cast<uint32_t>(entry)));
        const CCity* city = s_cities->Lookup(id);
        ASSERT_NE(city, nullptr) << entry;
        // at() throws for an id outside the twelve, so a wrong default fails here even when such a
        // city exists.
        EXPECT_EQ(city->m_strName, expect.at(id));
    }
    EXPECT_EQ(s_cities->Lookup(264)->GetCountryName().empty(), false);
    EXPECT_EQ(s_cities->Lookup(245)->GetCountry()->m_nId, 13);
}

TEST_F(ShippedPlaces, ZoneRecordsReproduceTheRealOffsets)
{
    std::ifstream in(CV_SOURCE_DIR "/resources/places/expectations.txt");
    ASSERT_TRUE(in) << "expectations file missing";
    std::string line;
    int checked = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        int32_t cityId = 0;
        int64_t seconds = 0;
        int offset = 0;
        // The fields are a city id, Unix seconds and the UTC offset in minutes; a line with fewer
        // than three numbers ends the test.
        ASSERT_TRUE(fields >> cityId >> seconds >> offset) << line;
        const CCity* city = s_cities->Lookup(cityId);
        ASSERT_NE(city, nullptr) << cityId;
        const CTimeZone* zone = city->GetTimeZone();
        ASSERT_NE(zone, nullptr) << city->m_strName;
        EXPECT_EQ(zone->GetUTCOffset(FromUnixSeconds(seconds)), offset)
            << city->m_strName << " (" << zone->m_strName << ") at " << seconds;
        ++checked;
    }
    // An empty or cut-off file would run the loop without a failure, so the count has to show that
    // enough lines were compared.
    EXPECT_GT(checked, 400);
}

TEST_F(ShippedPlaces, CountriesShowTheZonesTheTzTablesListForThem)
{
    // Zones the tz database links to another country's city still carry
    // the name its tables give the country.
    const std::map<std::string, std::vector<std::string>> expect = {
        {"Iceland", {"Atlantic/Reykjavik"}},
        {"Denmark", {"Europe/Copenhagen"}},
        {"Kuwait", {"Asia/Kuwait"}},
        {"Ghana", {"Africa/Accra"}},
        {"Germany", {"Europe/Berlin", "Europe/Busingen"}},
        {"Japan", {"Asia/Tokyo"}},
    };
    int found = 0;
    for (const auto& [id, country] : s_countries->GetMap()) {
        const auto want = expect.find(country->m_strName);
        if (want == expect.end())
            continue;
        ++found;
        std::vector<std::string> names;
        for (int32_t zoneId : country->m_TimeZoneIds) {
            const CTimeZone* zone = s_zones->Lookup(zoneId);
            ASSERT_NE(zone, nullptr) << country->m_strName << " " << zoneId;
            names.push_back(zone->m_strName);
        }
        // The comparison includes order, so Germany must list Berlin before Busingen.
        EXPECT_EQ(names, want->second) << country->m_strName;
    }
    // A country missing from the table never reaches the checks above; this count catches it.
    EXPECT_EQ(found, static_cast<int>(expect.size()));
    // A city of such a country has the country's own zone.
    int reykjavik = 0;
    for (const auto& [id, city] : s_cities->GetMap()) {
        // rfind from position 0 is a prefix test, and stopping before the next letter accepts the
        // name with or without an accent there.
        if (city->m_strName.rfind("Reykjav", 0) == 0) {
            EXPECT_EQ(city->GetTimeZone()->m_strName, "Atlantic/Reykjavik");
            ++reykjavik;
        }
    }
    EXPECT_EQ(reykjavik, 1);
}

TEST(TimeZoneNames, ReadWithSpacesForUnderscores)
{
    const std::pair<const char*, const char*> cases[] = {
        {"America/Sao_Paulo", "America/Sao Paulo"},
        {"America/Argentina/Rio_Gallegos", "America/Argentina/Rio Gallegos"},
        {"Europe/London", "Europe/London"},
        {"", ""},
    };
    for (const auto& [name, shown] : cases) {
        CTimeZone zone;
        zone.m_strName = name;
        EXPECT_EQ(zone.GetDisplayName(), shown);
    }
}
