// Resources compiled into the program: typed, numbered byte blocks and the
// string table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace plat {

struct ResourceEntry {
    const char* type;  // "TZDB", "CITYDAT", "BITMAP", ..., or "#100"
    int32_t id;
    const uint8_t* data;
    size_t size;
};

struct ResourceSpan {
    const uint8_t* data = nullptr;
    size_t size = 0;
    bool empty() const { return size == 0; }
};

// The bytes of a resource, empty when there is none. A BITMAP comes without
// its 14-byte file header, as a packed device-independent bitmap.
ResourceSpan FindResource(std::string_view type, int32_t id);
// Numbered resource types, such as the world images of type 100.
ResourceSpan FindResource(int32_t typeNumber, int32_t id);

// Tells the system that the resource's pages are not needed for now, once
// a reader has taken what it wanted from them (a table parsed, a picture
// decoded at start): they leave the program's resident memory, with the
// rest of the 64 KiB windows they lie in (the system maps such a window
// around each page touched), which hold only other resources; a later read
// of any of them brings its pages back from the program file. Bytes that
// are not a compiled-in resource's are left alone.
void ReleaseResource(ResourceSpan span);

// A string-table entry in UTF-8; empty when missing. A build may carry a
// second table (STRINGS 2) whose entries replace the shipped ones.
std::string LoadString(uint32_t id);
bool HasString(uint32_t id);

// Test seam for the entries that are built in (the banner configuration):
// while set, LoadString(id) gives text. nullopt removes the override.
// Returns the override it replaced.
std::optional<std::string> SetStringOverride(uint32_t id, std::optional<std::string> text);

}  // namespace plat
