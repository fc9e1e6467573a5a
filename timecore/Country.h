// A country of the place tables. A country divided into states keeps its
// zone lists in the state records instead.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "timecore/IdTable.h"

class CCountry {
public:
    int32_t m_nId = 0;
    std::string m_strName;
    uint8_t m_bHasStates = 0;
    std::vector<int32_t> m_TimeZoneIds;
    uint8_t m_bReserved = 0;
};

CArchive& operator>>(CArchive& ar, CCountry& country);
