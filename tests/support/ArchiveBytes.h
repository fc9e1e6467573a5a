// Builds little-endian archive byte streams by hand, so tests can feed
// exact, truncated or hostile input to the readers.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

class ArchiveBytes {
public:
    ArchiveBytes& u8(uint8_t v) { m_b.push_back(v); return *this; }
    ArchiveBytes& u16(uint16_t v) { return le(v, 2); }
    ArchiveBytes& u32(uint32_t v) { return le(v, 4); }
    ArchiveBytes& i32(int32_t v) { return le(static_cast<uint32_t>(v), 4); }
    ArchiveBytes& u64(uint64_t v) { return le(v, 8); }
    ArchiveBytes& f64(double v)
    {
        uint64_t bits;
        std::memcpy(&bits, &v, 8);
        return le(bits, 8);
    }
    // An archive string of raw (already 1252) bytes with the short prefix
    // forms chosen by length.
    ArchiveBytes& str(const std::string& bytes1252)
    {
        const size_t n = bytes1252.size();
        if (n < 0xFF) {
            u8(static_cast<uint8_t>(n));
        } else if (n < 0xFFFF) {
            u8(0xFF).u16(static_cast<uint16_t>(n));
        } else {
            u8(0xFF).u16(0xFFFF).u32(static_cast<uint32_t>(n));
        }
        return raw(bytes1252);
    }
    ArchiveBytes& raw(const std::string& bytes)
    {
        m_b.insert(m_b.end(), bytes.begin(), bytes.end());
        return *this;
    }
    ArchiveBytes& raw(const std::vector<uint8_t>& bytes)
    {
        m_b.insert(m_b.end(), bytes.begin(), bytes.end());
        return *this;
    }
    const std::vector<uint8_t>& bytes() const { return m_b; }
    const uint8_t* data() const { return m_b.data(); }
    size_t size() const { return m_b.size(); }

private:
    ArchiveBytes& le(uint64_t v, int n)
    {
        for (int i = 0; i < n; ++i)
            m_b.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return *this;
    }
    std::vector<uint8_t> m_b;
};
