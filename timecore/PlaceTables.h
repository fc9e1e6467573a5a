// The four place tables' types. CPlaceStore (timecore/PlaceStore.h) holds
// the program's tables.
#pragma once

#include "timecore/City.h"
#include "timecore/Country.h"
#include "timecore/IdTable.h"
#include "timecore/State.h"
#include "timecore/TimeZone.h"

using CTimeZoneTable = CIdTable<CTimeZone>;
using CCountryTable = CIdTable<CCountry>;
using CStateTable = CIdTable<CState>;
using CCityTable = CIdTable<CCity>;
