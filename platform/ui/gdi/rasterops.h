// Raster operations on 0xFFRRGGBB pixels, by their truth tables.
#pragma once

#include <cstdint>

#include <QRgb>

#include "platform/base/wintypes.h"

namespace plat {

// Binary operation 1..16 of pen P and destination D: bit (2P + D) of
// (rop - 1) gives the result bit.
inline QRgb ApplyRop2(int rop2, QRgb pen, QRgb dst)
{
    const unsigned code = static_cast<unsigned>(rop2 - 1) & 0xF;
    if (code == 12)
        return pen | 0xFF000000u;
    const uint32_t p = pen, d = dst;
    uint32_t r = 0;
    if (code & 1) r |= ~p & ~d;
    if (code & 2) r |= ~p & d;
    if (code & 4) r |= p & ~d;
    if (code & 8) r |= p & d;
    return (r & 0x00FFFFFFu) | 0xFF000000u;
}

// Ternary operation: bit (4P + 2S + D) of the operation's index byte.
inline QRgb ApplyRop3(DWORD rop, QRgb pat, QRgb src, QRgb dst)
{
    const unsigned code = (rop >> 16) & 0xFF;
    if (code == 0xCC)
        return src | 0xFF000000u;
    const uint32_t p = pat, s = src, d = dst;
    uint32_t r = 0;
    for (unsigned i = 0; i < 8; ++i) {
        if (!((code >> i) & 1))
            continue;
        r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
    }
    return (r & 0x00FFFFFFu) | 0xFF000000u;
}

// Whether the operation reads the source (or the pattern).
inline bool Rop3UsesSource(DWORD rop)
{
    const unsigned code = (rop >> 16) & 0xFF;
    return (((code >> 2) ^ code) & 0x33) != 0;
}
inline bool Rop3UsesPattern(DWORD rop)
{
    const unsigned code = (rop >> 16) & 0xFF;
    return (((code >> 4) ^ code) & 0x0F) != 0;
}

}  // namespace plat
