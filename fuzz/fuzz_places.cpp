// Feeds arbitrary bytes to the place-table readers: the first byte picks
// the table ("UserCity.dat" after the shipped cities, or the zone, country
// or state table in place of the shipped one), the rest is its stream. Each
// city read then gets its site time, sun times and moon, as the clocks and
// the More Information tray ask for them. A refused table is a pass.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/support/FuzzSupport.h"
#include "timecore/PlaceTables.h"

namespace {

// Every city's times are worked out; a table of thousands would only make
// each run slow without reaching more code.
constexpr size_t kMaxCitiesWorked = 16;

struct Shipped {
    CTimeZoneTable zones;
    CCountryTable countries;
    CStateTable states;
    CCityTable cities;
    Shipped()
    {
        zones.LoadFromResource("TZDB", 101);
        countries.LoadFromResource("CITYDAT", 215);
        states.LoadFromResource("CITYDAT", 216);
        cities.LoadFromResource("CITYDAT", 208);
    }
};

const Shipped& TheShipped()
{
    static const Shipped shipped;
    return shipped;
}

CTimePoint Midsummer()
{
    SYSTEMTIME st{};
    st.wYear = 2026;
    st.wMonth = 6;
    st.wDay = 21;
    st.wHour = 12;
    CTimePoint t;
    t.SetFromSystemTime(st);
    return t;
}

void WorkOut(CCity& city)
{
    static const CTimePoint now = Midsummer();
    city.m_SiteTime.Set(now, city.GetTimeZone(), city.m_dLatitude, city.m_dLongitude);
    (void)city.m_SiteTime.GetLocalTime();
    (void)city.GetCountryName();
    (void)city.GetZoneAbbreviation();
    DWORD flags[4] = {};
    CRiseSetTimes times[4];
    city.m_SiteTime.ComputeSunTimes(flags, times);
    (void)city.m_SiteTime.GetMoonInfo();
}

template <class T>
bool ReadTable(CIdTable<T>& table, const uint8_t* data, size_t size)
{
    CArchive ar(data, size);
    try {
        table.Read(ar);
    } catch (const CArchiveException&) {
        return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsupport::InitHeadless();
    TheShipped();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const Shipped& shipped = TheShipped();
    const uint8_t which = data[0] % 4;
    ++data;
    --size;

    CTimeZoneTable zones;
    CCountryTable countries;
    CStateTable states;
    g_pTimeZoneTable = const_cast<CTimeZoneTable*>(&shipped.zones);
    g_pCountryTable = const_cast<CCountryTable*>(&shipped.countries);
    g_pStateTable = const_cast<CStateTable*>(&shipped.states);
    std::vector<CCity*> worked;
    CCityTable cities;
    switch (which) {
    case 0: {
        // The user's file is read with the shipped next id; the cities it
        // holds are worked out.
        cities.m_nNextId = shipped.cities.m_nNextId;
        CArchive ar(data, size);
        try {
            ReadUserCities(ar, cities);
        } catch (const CArchiveException&) {
        }
        if (cities.m_nNextId < shipped.cities.m_nNextId)
            __builtin_trap();  // the next id may never go down
        break;
    }
    case 1:
        ReadTable(zones, data, size);
        g_pTimeZoneTable = &zones;
        break;
    case 2:
        ReadTable(countries, data, size);
        g_pCountryTable = &countries;
        break;
    default:
        ReadTable(states, data, size);
        g_pStateTable = &states;
        break;
    }
    if (which != 0) {
        // A few shipped cities, whose zones, countries and states now come
        // from the table read.
        for (const auto& [id, city] : shipped.cities.GetMap()) {
            if (worked.size() == kMaxCitiesWorked)
                break;
            auto copy = std::make_unique<CCity>(*city);
            worked.push_back(cities.Add(std::move(copy)));
        }
    } else {
        for (const auto& [id, city] : cities.GetMap()) {
            if (worked.size() == kMaxCitiesWorked)
                break;
            worked.push_back(city.get());
        }
    }
    for (CCity* city : worked)
        WorkOut(*city);
    g_pTimeZoneTable = nullptr;
    g_pCountryTable = nullptr;
    g_pStateTable = nullptr;
    return 0;
}
