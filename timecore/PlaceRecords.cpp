/*
 * Reads country and state records from an archive, strictly in stream order.
 */
#include "timecore/Country.h"
#include "timecore/State.h"

namespace {

void ReadZoneIds(CArchive& ar, std::vector<int32_t>& ids)
{
    int32_t n = 0;
    ar >> n;
    if (n < 0)
        throw CArchiveException(CArchiveException::genericException, ar.GetFileName());
    // Checked at four bytes an id before the count sizes the vector.
    ar.CheckFits(static_cast<uint64_t>(n), 4);
    ids.assign(static_cast<size_t>(n), 0);
    for (int32_t& id : ids)
        ar >> id;
}

}  // namespace

CArchive& operator>>(CArchive& ar, CCountry& country)
{
    ar >> country.m_nId >> country.m_strName >> country.m_bReserved >> country.m_bHasStates;
    country.m_TimeZoneIds.clear();
    // A country with states has no id list in the stream; reading one would consume the bytes that
    // follow.
    if (!country.m_bHasStates)
        ReadZoneIds(ar, country.m_TimeZoneIds);
    return ar;
}

CArchive& operator>>(CArchive& ar, CState& state)
{
    ar >> state.m_nId >> state.m_strName >> state.m_nCountryId >> state.m_bReserved;
    ReadZoneIds(ar, state.m_TimeZoneIds);
    return ar;
}
