#include "timecore/City.h"

#include <algorithm>

#include "timecore/PlaceTables.h"

CTimeZoneTable* g_pTimeZoneTable = nullptr;
CCountryTable* g_pCountryTable = nullptr;
CStateTable* g_pStateTable = nullptr;

CTimeZone* CCity::GetTimeZone() const
{
    return g_pTimeZoneTable ? g_pTimeZoneTable->Lookup(m_nTimeZoneId) : nullptr;
}

CCountry* CCity::GetCountry() const
{
    int32_t countryId = m_nCountryId;
    if (countryId & STATE_ID_FLAG) {
        const CState* state = g_pStateTable ? g_pStateTable->Lookup(countryId) : nullptr;
        if (!state)
            return nullptr;
        countryId = state->m_nCountryId;
    }
    return g_pCountryTable ? g_pCountryTable->Lookup(countryId) : nullptr;
}

std::string CCity::GetCountryName() const
{
    const CCountry* country = GetCountry();
    return country ? country->m_strName : std::string{};
}

std::string CCity::GetZoneAbbreviation() const
{
    const CTimeZone* zone = GetTimeZone();
    return zone ? zone->GetAbbreviation(m_SiteTime.GetUTCTime()) : std::string{};
}

CArchive& operator>>(CArchive& ar, CCity& city)
{
    ar >> city.m_nId >> city.m_strName >> city.m_nCountryId >> city.m_nTimeZoneId >>
        city.m_dLatitude >> city.m_dLongitude >> city.m_bUserDefined;
    return ar;
}

CArchive& operator<<(CArchive& ar, const CCity& city)
{
    ar << city.m_nId << city.m_strName << city.m_nCountryId << city.m_nTimeZoneId
       << city.m_dLatitude << city.m_dLongitude << city.m_bUserDefined;
    return ar;
}

void ReadUserCities(CArchive& ar, CCityTable& cities)
{
    const int32_t before = cities.m_nNextId;
    auto neverDown = [&] {
        cities.m_nNextId = std::max({cities.m_nNextId, before, cities.GetHighestId()});
    };
    try {
        cities.Read(ar);
    } catch (...) {
        neverDown();
        throw;
    }
    neverDown();
}

void StoreUserCities(CArchive& ar, const CCityTable& cities) { cities.StoreWithUserFlag(ar, 1); }

CCity* AddUserCityRecord(CCityTable& cities, std::unique_ptr<CCity> city)
{
    int32_t id = cities.m_nNextId;
    do {
        if (id < 0 || id == INT32_MAX)
            return nullptr;
        ++id;
    } while (cities.Lookup(id));
    city->m_nId = id;
    city->m_bUserDefined = 1;
    cities.m_nNextId = id;
    return cities.Add(std::move(city));
}
