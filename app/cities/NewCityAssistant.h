// The New City Assistant: a four-page wizard in which the user describes a
// city the shipped tables lack (country, state where the country has
// states, time zone, name and position). It only reads the place store's
// country, state and zone tables and fills a CNewCityInfo; the city
// selection dialog turns that into a user city.
#pragma once

#include <string>

#include "platform/base/wintypes.h"

class CPlaceStore;
class QWidget;

// Page ids, also the answers that send the wizard to a page.
constexpr int IDD_NEWCITY_COUNTRY = 211;
constexpr int IDD_NEWCITY_TIMEZONE = 212;
constexpr int IDD_NEWCITY_CITY = 213;
constexpr int IDD_NEWCITY_STATE = 215;

constexpr int IDC_NEWCITY_COUNTRIES = 220;
constexpr int IDC_NEWCITY_ZONES_LABEL = 221;
constexpr int IDC_NEWCITY_ZONES = 222;
constexpr int IDC_NEWCITY_COUNTRY = 224;
constexpr int IDC_NEWCITY_ZONE = 225;
constexpr int IDC_NEWCITY_NAME = 226;
constexpr int IDC_NEWCITY_LAT_DEG = 227;
constexpr int IDC_NEWCITY_LAT_MIN = 228;
constexpr int IDC_NEWCITY_LAT_SEC = 229;
constexpr int IDC_NEWCITY_NORTH = 230;
constexpr int IDC_NEWCITY_SOUTH = 231;
constexpr int IDC_NEWCITY_LON_DEG = 232;
constexpr int IDC_NEWCITY_LON_MIN = 233;
constexpr int IDC_NEWCITY_LON_SEC = 234;
constexpr int IDC_NEWCITY_WEST = 235;
constexpr int IDC_NEWCITY_EAST = 236;
constexpr int IDC_NEWCITY_COUNTRY_LABEL = 237;
constexpr int IDC_NEWCITY_STATES = 238;

constexpr UINT IDS_NEWCITY_ZONES_TEXT = 536;
constexpr UINT IDS_NEWCITY_ZONES_LABEL = 537;
constexpr UINT IDS_NEWCITY_STATE = 538;
constexpr UINT IDS_NEWCITY_COUNTRY = 539;
constexpr UINT IDS_NEWCITY_BAD_LATITUDE = 540;
constexpr UINT IDS_NEWCITY_BAD_MINUTES = 541;
constexpr UINT IDS_NEWCITY_BAD_SECONDS = 542;
constexpr UINT IDS_NEWCITY_BAD_LONGITUDE = 543;
constexpr UINT IDS_NEWCITY_NAME_CHARACTERS = 544;
constexpr UINT IDS_NEWCITY_NO_NAME = 545;

// Longest city name, in characters.
constexpr int kMaxNewCityName = 255;

// What the assistant found out.
class CNewCityInfo {
public:
    explicit CNewCityInfo(const CPlaceStore* places) : m_pPlaces(places) {}
    virtual ~CNewCityInfo() = default;

    // Whose countries, states and zones are listed.
    const CPlaceStore* m_pPlaces;
    int m_nCountryId = 0;
    int m_nStateId = 0;  // 0 when the country has no states
    int m_nTimeZoneId = 0;
    std::string m_strName;
    double m_dLatitude = 0;   // north positive
    double m_dLongitude = 0;  // east positive
};

// Runs the wizard over parent (application-modal); positive after Finish,
// 0 after Cancel. The caller adds a city only after Finish.
int RunNewCityAssistant(CNewCityInfo& info, QWidget* parent = nullptr);

// Which field of a coordinate refused it.
enum class CoordinateField { None, Degrees, Minutes, Seconds };

// One coordinate as the name page reads it: whole degrees (0 to limit),
// minutes and seconds (0 to 59); a text that is no number reads 0. The
// sum is held at the limit and negated for the south or the west. Gives 0
// and the value, or the message that refuses it and the field.
UINT ReadCoordinate(const std::string& degrees, const std::string& minutes, const std::string& seconds, int limit,
                    UINT limitMessage, bool negative, double* value, CoordinateField* field);
