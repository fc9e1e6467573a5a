// The tables of relocations the dynamic loader reads to link the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace plat {

// Bytes [begin, end) of the address space.
struct AddressRange {
    uintptr_t begin = 0;
    uintptr_t end = 0;
};

// The whole pages of pageSize bytes (a power of two) that the ranges cover,
// ranges that meet or overlap taken as one, and only those lying inside
// `within`; in address order, each run of pages once.
std::vector<AddressRange> WholePagesOf(std::vector<AddressRange> ranges, AddressRange within, uintptr_t pageSize);

// Lets go of the program's resident pages of the tables of relocations,
// which the loader has done with once the program runs. Only whole pages of
// a read-only segment mapped from the program file go, so a later read of
// any of them brings it back as it was. Returns the bytes let go.
size_t ReleaseRelocationTables();

}  // namespace plat
