/*
 * Resolves a city's zone and country through the store that holds it, giving null or an empty
 * string when a lookup fails, and moves the stored fields through an archive.
 */
#include "timecore/City.h"

#include "timecore/PlaceStore.h"

CTimeZone* CCity::GetTimeZone() const { return m_pPlaces ? m_pPlaces->TimeZones().Lookup(m_nTimeZoneId) : nullptr; }

CCountry* CCity::GetCountry() const
{
    if (!m_pPlaces)
        return nullptr;
    int32_t countryId = m_nCountryId;
    if (countryId & STATE_ID_FLAG) {
        // The flag stays in the id for this lookup, so the states are keyed by flagged ids.
        const CState* state = m_pPlaces->States().Lookup(countryId);
        if (!state)
            return nullptr;
        countryId = state->m_nCountryId;
    }
    return m_pPlaces->Countries().Lookup(countryId);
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
    // The field order is the stream format and must match operator<< below; the site time and the
    // store pointer are not part of it.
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
