// The columns of a row of bits where its runs of set bits start and end.
#pragma once

#include <cstddef>
#include <cstdint>

namespace plat {

// Calls f(column) at each column of a row of `words` 64-bit words (column x
// in bit x % 64 of word x / 64) whose bit differs from the one left of it, a
// clear bit standing left of the row, and at words * 64 when the row ends
// set: a run's start and its end (one past) alternate.
template <typename F>
inline void ForEachBitChange(const uint64_t* row, size_t words, F&& f)
{
    uint64_t carry = 0;
    for (size_t i = 0; i < words; ++i) {
        const uint64_t v = row[i];
        uint64_t changes = v ^ ((v << 1) | carry);
        carry = v >> 63;
        while (changes) {
            f(static_cast<int>(i * 64) + __builtin_ctzll(changes));
            changes &= changes - 1;
        }
    }
    if (carry)
        f(static_cast<int>(words * 64));
}

}  // namespace plat
