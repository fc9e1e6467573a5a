// The one Windows-1252 <-> UTF-8 converter. Stored texts are 1252; the
// models hold UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace plat {

// Characters outside 1252 become '?'. Invalid UTF-8 bytes also become '?'.
std::string Utf8ToCp1252(std::string_view utf8);
std::string Cp1252ToUtf8(std::string_view cp1252);

// Case-folded comparison of the 1252 forms, ties broken by the bytes:
// the order of every sorted list.
int Cp1252CompareNoCase(std::string_view a1252, std::string_view b1252);

// Lower case of one 1252 byte.
unsigned char Cp1252ToLower(unsigned char c);

}  // namespace plat
