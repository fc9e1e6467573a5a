// Text forms of the driver's reports: degree texts and the parameter
// listing.
#pragma once

#include <string>
#include <vector>

// Seconds decimals (0 to 8; other values are ignored) and whether every
// field keeps its full width ("-W") or trailing zeros are dropped ("-w").
void ProjSetDegreePrecision(int decimals, bool constantWidth);
// Back to 3 decimals, trailing zeros dropped.
void ProjResetDegreePrecision();

// Radians as degrees, minutes and seconds: "40d30'15.5\"E". pos and neg
// are the hemisphere letters; with pos '\0' a negative value gets a '-'.
std::string ProjDegreeText(double radians, char pos, char neg);

// The projection's description, each line after a '#', then the
// parameters as "+name=value" on '#' lines of at most 78 characters.
std::string ProjParameterListing(const char* description, const std::vector<std::string>& params);
