// A small place store built in code, for the city selection dialog and the
// New City Assistant.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tests/support/FakeNow.h"
#include "tests/support/ScopedXdgDirs.h"
#include "tests/support/TimeFixtures.h"
#include "timecore/PlaceStore.h"

namespace citytest {

// Zone ids.
constexpr int kNewYork = 1, kChicago = 2, kParis = 3, kTokyo = 4, kLisbon = 5, kAzores = 6, kPhoenix = 7,
              kDenver = 8;
// Country ids: France and Japan have one zone, Portugal two, the United
// States has states, Atlantis no city; a second "Japan" has the same name.
constexpr int kFrance = 1, kPortugal = 2, kUnitedStates = 3, kJapan = 4, kAtlantis = 5, kJapanAgain = 6;
// States of the United States: Arizona with one zone, Texas with two.
constexpr int kArizona = 0x40000001, kTexas = 0x40000002;
// City ids; the table's next id is kNextCityId.
constexpr int kParisCity = 10, kLisbonCity = 11, kPhoenixCity = 12, kHoustonCity = 13, kTokyoCity = 14,
              kOsakaCity = 15;
// The highest city id in the fixture is 15, so a counter of 20 can be told apart from "highest id
// plus one", which would be 16.
constexpr int kNextCityId = 20;

// Copies the New York zone and overwrites only the fields set below, so every zone with dst keeps
// New York's changeover dates: Paris and Lisbon change on those days too, not on European ones.
// The bias is in minutes, positive east of UTC: -300 for New York, 60 for Paris.
inline std::unique_ptr<CTimeZone> Zone(int id, const char* name, const char* standard, const char* daylight,
                                       int bias, bool dst)
{
    auto z = std::make_unique<CTimeZone>(testsupport::NewYork());
    z->m_nId = id;
    z->m_strName = name;
    z->m_strStandardName = standard;
    z->m_strDaylightName = daylight;
    z->m_nBias = bias;
    // A changeover date with month 0 means "no daylight saving" in the Windows time zone
    // convention, so both copied dates have to be cleared.
    if (!dst) {
        z->m_StandardDate = SYSTEMTIME{};
        z->m_DaylightDate = SYSTEMTIME{};
    }
    return z;
}

// A country with states is given an empty zone list, as its zones hang on the states instead.
// Nothing here checks that the flag and the list agree.
inline std::unique_ptr<CCountry> Country(int id, const char* name, std::vector<int32_t> zones, bool states = false)
{
    auto c = std::make_unique<CCountry>();
    c->m_nId = id;
    c->m_strName = name;
    c->m_bHasStates = states ? 1 : 0;
    c->m_TimeZoneIds = std::move(zones);
    return c;
}

inline std::unique_ptr<CState> State(int id, const char* name, int country, std::vector<int32_t> zones)
{
    auto s = std::make_unique<CState>();
    s->m_nId = id;
    s->m_strName = name;
    s->m_nCountryId = country;
    s->m_TimeZoneIds = std::move(zones);
    return s;
}

// The country argument takes a state's id for a city inside a state: Phoenix is given kArizona,
// not kUnitedStates. Latitude is positive north and longitude positive east, so Lisbon lies at
// -9.14.
inline std::unique_ptr<CCity> City(int id, const char* name, int country, int zone, double lat, double lon)
{
    auto c = std::make_unique<CCity>();
    c->m_nId = id;
    c->m_strName = name;
    c->m_nCountryId = country;
    c->m_nTimeZoneId = zone;
    c->m_dLatitude = lat;
    c->m_dLongitude = lon;
    return c;
}

// Temporary folders, a fixed "now" (2026-06-15 12:00 UTC) and the store.
struct PlaceFixture {
    // Members are built in this order and destroyed in reverse, so the temporary folders and the
    // fake clock are in place for the store's whole life.
    testsupport::ScopedXdgDirs dirs;
    testsupport::FakeNow now;
    CPlaceStore store;

    // Fills the tables so that each record comes after those it refers to by id: zones, countries,
    // states, then cities.
    PlaceFixture()
    {
        CTimeZoneTable& zones = store.TimeZones();
        zones.Add(Zone(kNewYork, "America/New_York", "EST", "EDT", -300, true));
        zones.Add(Zone(kChicago, "America/Chicago", "CST", "CDT", -360, true));
        zones.Add(Zone(kParis, "Europe/Paris", "CET", "CEST", 60, true));
        zones.Add(Zone(kTokyo, "Asia/Tokyo", "JST", "JST", 540, false));
        zones.Add(Zone(kLisbon, "Europe/Lisbon", "WET", "WEST", 0, true));
        zones.Add(Zone(kAzores, "Atlantic/Azores", "AZOT", "AZOST", -60, true));
        zones.Add(Zone(kPhoenix, "America/Phoenix", "MST", "MST", -420, false));
        // Denver shares Phoenix's bias of -420 and the standard name MST; only daylight saving
        // tells the two apart.
        zones.Add(Zone(kDenver, "America/Denver", "MST", "MDT", -420, true));
        CCountryTable& countries = store.Countries();
        countries.Add(Country(kFrance, "France", {kParis}));
        countries.Add(Country(kPortugal, "Portugal", {kLisbon, kAzores}));
        countries.Add(Country(kUnitedStates, "United States", {}, true));
        countries.Add(Country(kJapan, "Japan", {kTokyo}));
        countries.Add(Country(kAtlantis, "Atlantis", {kAzores}));
        countries.Add(Country(kJapanAgain, "Japan", {kTokyo}));
        CStateTable& states = store.States();
        states.Add(State(kArizona, "Arizona", kUnitedStates, {kPhoenix}));
        states.Add(State(kTexas, "Texas", kUnitedStates, {kChicago, kDenver}));
        store.AddCity(City(kParisCity, "Paris", kFrance, kParis, 48.86, 2.35));
        store.AddCity(City(kLisbonCity, "Lisbon", kPortugal, kLisbon, 38.72, -9.14));
        store.AddCity(City(kPhoenixCity, "Phoenix", kArizona, kPhoenix, 33.45, -112.07));
        store.AddCity(City(kHoustonCity, "Houston", kTexas, kChicago, 29.76, -95.37));
        store.AddCity(City(kTokyoCity, "Tokyo", kJapan, kTokyo, 35.68, 139.69));
        // The small "o" is there for ordering: compared by character code it comes after "Tokyo",
        // without regard to case between "Lisbon" and "Paris".
        store.AddCity(City(kOsakaCity, "osaka", kJapanAgain, kTokyo, 34.69, 135.50));
        // Set after the last city is added, so that this value stands whatever the adds did to the
        // counter.
        store.SetNextCityId(kNextCityId);
    }
};

}  // namespace citytest
