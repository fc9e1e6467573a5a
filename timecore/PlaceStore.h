// The program's places: the four tables (time zones, countries, states,
// cities), filled from the shipped tables and the user's own cities, with
// the one way a user city is added and the user's cities are saved. Every
// city it holds finds its zone and country through it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "timecore/PlaceTables.h"

class CPlaceStore {
public:
    CPlaceStore() = default;
    // Cities point back at their store: it stays where it is.
    CPlaceStore(const CPlaceStore&) = delete;
    CPlaceStore& operator=(const CPlaceStore&) = delete;

    // Reads the shipped zones, countries, states and cities, in that
    // order. False at the first table that is missing; the tables read
    // until then stay. A damaged table's archive exception passes.
    bool LoadShipped();
    // Takes every table of another store (one that read them on a helper,
    // say), which is left empty: its cities find their zone and country
    // through this store from then on. What this store held goes.
    void TakeTables(CPlaceStore& from);

    // Reads the user's cities' file at path; false, with nothing changed,
    // when there is none. A file that is no plain file of a sane size, or
    // cannot be read whole, or holds more than its cities, raises the
    // file's or the archive's exception; the cities read until then stay.
    bool LoadUserCities(const std::string& path);
    // Reads a stream of the user's cities. Every city in it is taken as a
    // user city, whatever its flag says, so that the next save keeps it.
    // One without an id, or with the id of a user city already held, takes
    // a free id as AddUserCity gives it; one with a shipped city's id
    // replaces that city. The table's next id never goes down, so a new
    // user city can never take the id of a record that others still point
    // to.
    void ReadUserCities(CArchive& ar);
    // Writes the user's cities to path in one step when there is at least
    // one; false, with the file untouched, when there is none. A file that
    // already holds them is not written again. A failed write raises the
    // file's exception.
    bool SaveUserCities(const std::string& path) const;
    // Writes the user's cities as a table stream.
    void StoreUserCities(CArchive& ar) const;
    bool HasUserCities() const { return UserCityCount() != 0; }
    size_t UserCityCount() const;

    // Adds a user city under the first free id above the next id, which
    // it becomes; when every id above is taken, under the lowest free one.
    // Records that clocks, sites and rows point to are never replaced.
    // Null, with nothing added, when no id at all is free.
    CCity* AddUserCity(std::unique_ptr<CCity> city);
    // Adds a city under its own id, replacing a record of that id, as a
    // table stream does.
    CCity* AddCity(std::unique_ptr<CCity> city);
    void SetNextCityId(int32_t id) { m_Cities.m_nNextId = id; }

    CCity* FindCity(int32_t id) const { return m_Cities.Lookup(id); }

    const CTimeZoneTable& TimeZones() const { return m_TimeZones; }
    const CCountryTable& Countries() const { return m_Countries; }
    const CStateTable& States() const { return m_States; }
    const CCityTable& Cities() const { return m_Cities; }
    // The tables without cities, to fill in code. A city refers to their
    // records by id only, so they may change under it.
    CTimeZoneTable& TimeZones() { return m_TimeZones; }
    CCountryTable& Countries() { return m_Countries; }
    CStateTable& States() { return m_States; }

private:
    // What a run of free-id searches learnt, while no record goes: every
    // id above the next one is held, and so is every id below lowFrom.
    struct FreeIdSearch {
        bool aboveHeld = false;
        int64_t lowFrom = 1;
    };

    void Adopt(CCity& city) { city.m_pPlaces = this; }
    // 0 when none is left.
    int32_t FreeCityId(FreeIdSearch& search) const;
    CCity* AddUserCity(std::unique_ptr<CCity> city, FreeIdSearch& search);

    CTimeZoneTable m_TimeZones;
    CCountryTable m_Countries;
    CStateTable m_States;
    CCityTable m_Cities;
};
