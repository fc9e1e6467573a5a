// The one-line text a site is made from: longitude, latitude, name, link
// kind, link caption, link data and symbol index, separated by commas.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct SiteDefinition {
    double longitude = 0.0;
    double latitude = 0.0;
    std::string name;
    int linkKind = 0;
    std::string linkCaption;
    // For message links a number that may carry a pointer-sized value.
    std::string linkData;
    int symbol = 0;
};

// Longest definition text, in Windows-1252 characters.
constexpr size_t kMaxSiteDefinitionLength = 259;

// Fields are runs of non-commas. The first two and the last four are
// fixed, and the name is everything between, so a name may hold commas. A
// text of fewer fields leaves the missing ones 0 or empty. False for a text
// over its length.
bool ParseSiteDefinition(const std::string& text, SiteDefinition* out);

// The main control's text for a clock city: no link, symbol 1, and the
// city's number as the link data.
std::string FormatClockSiteDefinition(double longitude, double latitude, const std::string& name, intptr_t city);
