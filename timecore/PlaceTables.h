// The four place tables' types and the process-wide pointers through which
// any record looks up zones, countries and states.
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

// Set by the owner of the tables once each is loaded; null before.
extern CTimeZoneTable* g_pTimeZoneTable;
extern CCountryTable* g_pCountryTable;
extern CStateTable* g_pStateTable;

// Reads "UserCity.dat" into the city table. The table's next id never goes
// down, so a new user city can never take the id of a record that others
// still point to.
void ReadUserCities(CArchive& ar, CCityTable& cities);
// Writes the user's own cities as "UserCity.dat" holds them.
void StoreUserCities(CArchive& ar, const CCityTable& cities);
// Adds a user city under the first free id above the table's next id and
// makes that the next id; records that clocks, sites and rows point to are
// never replaced. Null, with nothing added, when no id is left.
CCity* AddUserCityRecord(CCityTable& cities, std::unique_ptr<CCity> city);
