// A state or province; its id carries bit STATE_ID_FLAG.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "timecore/IdTable.h"

constexpr int32_t STATE_ID_FLAG = 0x40000000;

class CState {
public:
    int32_t m_nId = 0;
    std::string m_strName;
    int32_t m_nCountryId = 0;
    std::vector<int32_t> m_TimeZoneIds;
    uint8_t m_bReserved = 0;
};

CArchive& operator>>(CArchive& ar, CState& state);
