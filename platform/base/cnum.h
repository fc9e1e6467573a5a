// Number formatting and parsing in the "C" locale, whatever the user's
// LC_NUMERIC. Nothing else in the program formats or parses numbers.
#pragma once

#include <cstdarg>
#include <string>

namespace plat {

// printf-style formatting under a private "C" locale.
std::string FormatC(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string VFormatC(const char* fmt, va_list args);

// atoi/atof prefix rules: leading blanks, then the longest number; 0 when
// there is none. AtoiC saturates at the int range.
int AtoiC(const std::string& text);
double AtofC(const std::string& text);
// strtod with the end position (number of characters used; 0 for none).
double StrtodC(const std::string& text, size_t* used);

// sscanf under the "C" locale; returns the number of fields converted.
int ScanC(const char* text, const char* fmt, ...) __attribute__((format(scanf, 2, 3)));

}  // namespace plat
