// Feeds arbitrary bytes to the place-table readers: the first byte picks
// the table ("UserCity.dat" after the shipped cities, or the zone, country
// or state table in place of the shipped one), the rest is its stream. Each
// city read then gets its site time, sun times and moon, as the clocks and
// the More Information tray ask for them. A refused table is a pass.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "fuzz/support/FuzzSupport.h"
#include "timecore/PlaceStore.h"

namespace {

// Every city's times are worked out; a table of thousands would only make
// each run slow without reaching more code.
constexpr size_t kMaxCitiesWorked = 16;

CPlaceStore& TheShipped()
{
    static CPlaceStore* shipped = [] {
        auto* store = new CPlaceStore;
        store->LoadShipped();
        return store;
    }();
    return *shipped;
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
void ReadTable(CIdTable<T>& table, const uint8_t* data, size_t size)
{
    CArchive ar(data, size);
    try {
        table.Read(ar);
    } catch (const CArchiveException&) {
    }
}

// A store of one run: the shipped zones, countries and states lent to it
// for the run, except the one read from the input (1 zones, 2 countries,
// 3 states).
class Trial {
public:
    Trial(CPlaceStore& shipped, int own) : m_shipped(shipped), m_own(own) { Swap(); }
    ~Trial() { Swap(); }
    Trial(const Trial&) = delete;
    Trial& operator=(const Trial&) = delete;

    CPlaceStore store;

private:
    void Swap()
    {
        if (m_own != 1)
            std::swap(store.TimeZones(), m_shipped.TimeZones());
        if (m_own != 2)
            std::swap(store.Countries(), m_shipped.Countries());
        if (m_own != 3)
            std::swap(store.States(), m_shipped.States());
    }
    CPlaceStore& m_shipped;
    const int m_own;
};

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
    CPlaceStore& shipped = TheShipped();
    const uint8_t which = data[0] % 4;
    ++data;
    --size;

    std::vector<CCity*> worked;
    {
        Trial trial(shipped, which);
        CPlaceStore& store = trial.store;
        switch (which) {
        case 0: {
            // The user's file is read with the shipped next id; the cities
            // it holds are worked out, and all of them are saved again.
            const int32_t shippedNext = shipped.Cities().m_nNextId;
            store.SetNextCityId(shippedNext);
            CArchive ar(data, size);
            bool whole = true;
            try {
                store.ReadUserCities(ar);
            } catch (const CArchiveException&) {
                whole = false;
            }
            if (whole && size >= 8) {
                // The stream's count, after its next id (little-endian).
                const uint32_t count = uint32_t{data[4]} | uint32_t{data[5]} << 8 | uint32_t{data[6]} << 16 |
                                       uint32_t{data[7]} << 24;
                if (store.Cities().GetCount() != count)
                    __builtin_trap();  // every record read is a city of its own
            }
            if (store.Cities().m_nNextId < shippedNext)
                __builtin_trap();  // the next id may never go down
            CArchive out;
            store.StoreUserCities(out);
            CArchive back(out.GetBuffer().data(), out.GetBuffer().size());
            CCityTable saved;
            saved.Read(back);
            if (saved.GetCount() != store.Cities().GetCount())
                __builtin_trap();  // a city read would be lost on save
            break;
        }
        case 1:
            ReadTable(store.TimeZones(), data, size);
            break;
        case 2:
            ReadTable(store.Countries(), data, size);
            break;
        default:
            ReadTable(store.States(), data, size);
            break;
        }
        if (which != 0) {
            // A few shipped cities, whose zones, countries and states now
            // come from the table read.
            for (const auto& [id, city] : shipped.Cities().GetMap()) {
                if (worked.size() == kMaxCitiesWorked)
                    break;
                worked.push_back(store.AddCity(std::make_unique<CCity>(*city)));
            }
        } else {
            for (const auto& [id, city] : store.Cities().GetMap()) {
                if (worked.size() == kMaxCitiesWorked)
                    break;
                worked.push_back(city.get());
            }
        }
        for (CCity* city : worked)
            WorkOut(*city);
    }
    return 0;
}
