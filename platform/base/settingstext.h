// The settings file's text: keys by path, each with its typed values,
// written out whole and read back. Key paths and value names compare
// without regard to ASCII case (by their folded form) and keep the case they
// were first given. The file starts with its version line; version 2 ends
// with the line "end" and is damaged without it, version 1 has none.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/base/settings.h"

namespace plat::settingstext {

struct Value {
    std::string name;  // first case
    DWORD type = REG_NONE;
    std::vector<uint8_t> data;
};

struct Key {
    std::string path;                     // first case, '\'-separated, "" for the root
    std::map<std::string, Value> values;  // by folded name
};

// By folded path; "" is the root.
using Keys = std::map<std::string, Key>;

// ASCII letters in lower case: the form names compare by.
std::string Fold(const std::string& s);
// Splits a key path at '\', dropping empty parts. False when a part holds a
// control character (it could not be written as a key line).
bool SplitPath(const std::string& path, std::vector<std::string>& parts);
// Two key paths, either empty, joined by '\'.
std::string Join(const std::string& head, const std::string& tail);
// The key of the path's parts, made with the keys above it when missing.
Key& EnsureKey(Keys& keys, const std::vector<std::string>& parts);
// The same, taking the length of each key it makes from budget; nullptr
// when the budget runs out (the keys made before stay).
Key* EnsureKeyWithin(Keys& keys, const std::vector<std::string>& parts, size_t& budget);
// Sets a value of the key (a text ends at its first zero, which it keeps).
void StoreValue(Key& key, const std::string& name, DWORD type, std::vector<uint8_t> data);

// The whole file, version 2, for the keys.
std::string Write(const Keys& keys);
// Adds the file's keys and values to keys; false when the text is damaged
// (another first line, a line of no known form, a value outside a key, a
// version 2 file cut short before its last line or with more after it, or
// keys whose paths, with those of the keys above them, hold over 64 KiB
// more than the whole text: every key of a written file has its line).
bool Read(const std::string& text, Keys& keys);

}  // namespace plat::settingstext
