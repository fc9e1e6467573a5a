// The time servers the synchronisation dialog offers: the TZDB 104
// resource, pairs of lines (host name, location), each line ended by CR LF,
// in Windows-1252.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr int32_t IDR_TIME_SERVERS = 104;

struct TimeServerEntry {
    std::string host;      // UTF-8
    std::string location;  // UTF-8; empty for a host on the text's last line
};

// Splits the text into entries in its order. A line runs to its line feed
// (or the end of the text); the line feed and a carriage return before it
// are not part of it.
std::vector<TimeServerEntry> ParseTimeServerList(const uint8_t* text, size_t size);
// The list compiled into the program; empty when the resource is missing.
std::vector<TimeServerEntry> LoadTimeServerList();
