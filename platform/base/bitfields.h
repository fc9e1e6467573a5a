// Reading the bytes of pictures in memory: little- and big-endian words,
// and the colour channels of bit-field pixels (16- and 32-bit bitmaps whose
// header gives a mask for each channel). The caller checks the room.
#pragma once

#include <cstdint>

namespace plat {

inline uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t Le32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline uint16_t Be16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }
inline uint32_t Be32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// The channel a mask picks out of a pixel, scaled to 0..255 to the nearest:
// the mask's own bits all set give 255, an empty mask gives 0.
class MaskedChannel {
public:
    explicit MaskedChannel(uint32_t mask) : m_mask(mask)
    {
        if (mask == 0)
            return;
        while (!((mask >> m_shift) & 1))
            ++m_shift;
        m_top = mask >> m_shift;
    }
    uint8_t operator()(uint32_t pixel) const
    {
        if (m_top == 0)
            return 0;
        // In 64 bits: a mask of more than 24 bits times 255 passes 32.
        return uint8_t((uint64_t((pixel & m_mask) >> m_shift) * 255 + m_top / 2) / m_top);
    }

private:
    uint32_t m_mask;
    unsigned m_shift = 0;
    uint64_t m_top = 0;
};

}  // namespace plat
