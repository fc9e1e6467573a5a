// A city of the place tables, with the time at the city.
#pragma once

#include <cstdint>
#include <string>

#include "timecore/IdTable.h"
#include "timecore/SiteTime.h"

class CCountry;
class CPlaceStore;
class CTimeZone;

class CCity {
public:
    // Through the store that holds the city; null outside a store or when
    // the id is unknown. A state id leads to the state's country.
    CTimeZone* GetTimeZone() const;
    CCountry* GetCountry() const;
    std::string GetCountryName() const;
    std::string GetName() const { return m_strName; }
    // The abbreviation in force at the site time's instant; empty without
    // a zone.
    std::string GetZoneAbbreviation() const;

    int32_t m_nId = 0;
    std::string m_strName;
    int32_t m_nCountryId = 0;  // a state id when STATE_ID_FLAG is set
    double m_dLatitude = 0;
    double m_dLongitude = 0;
    int32_t m_nTimeZoneId = 0;
    CSiteTime m_SiteTime;
    uint8_t m_bUserDefined = 0;

    // The store that holds the city, set by the store; never stored.
    const CPlaceStore* m_pPlaces = nullptr;
};

CArchive& operator>>(CArchive& ar, CCity& city);
CArchive& operator<<(CArchive& ar, const CCity& city);

template <>
inline uint8_t UserFlagOf<CCity>(const CCity& city)
{
    return city.m_bUserDefined;
}
