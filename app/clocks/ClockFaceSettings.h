// The display options of a clock face as they travel between clocks and
// are stored per clock: an 88-byte little-endian block.
#pragma once

#include <cstddef>
#include <optional>

#include "platform/base/wintypes.h"

// Face flags.
constexpr DWORD CLOCKFACE_ANALOG = 0x01;
constexpr DWORD CLOCKFACE_DIGITAL = 0x08;
constexpr DWORD CLOCKFACE_SUNKEN = 0x10;
constexpr DWORD CLOCKFACE_HOME = 0x20;
constexpr DWORD CLOCKFACE_LOCAL = 0x40;
constexpr DWORD CLOCKFACE_SECONDS = 0x80;
constexpr DWORD CLOCKFACE_MARKERS = CLOCKFACE_HOME | CLOCKFACE_LOCAL;
constexpr DWORD CLOCKFACE_DEFAULT_FLAGS = CLOCKFACE_ANALOG | CLOCKFACE_SECONDS;

// The two dials and their sizes.
constexpr UINT IDB_DIAL_LARGE = 171;
constexpr UINT IDB_DIAL_SMALL = 173;
constexpr int DIAL_LARGE_DIAMETER = 67;
constexpr int DIAL_SMALL_DIAMETER = 47;
// The strip of marker, AM/PM and tray cells.
constexpr UINT IDB_CLOCK_STRIP = 129;

struct ClockFaceSettings {
    static constexpr size_t kSize = 88;
    // The largest font height, in pixels, a stored block may ask for.
    static constexpr LONG kMaxFontHeight = 256;

    DWORD dwFlags = CLOCKFACE_DEFAULT_FLAGS;
    UINT nFaceBitmapId = IDB_DIAL_LARGE;
    int nDiameter = DIAL_LARGE_DIAMETER;
    LOGFONTA lfFont;
    COLORREF crText = 0;
    COLORREF crBackground = 0;
    BOOL bTextColorSet = FALSE;  // 0: the system text colour
    BOOL bBackgroundSet = FALSE;  // 0: the system button-shadow colour

    // Field by field, little-endian.
    void ToBytes(BYTE (&out)[kSize]) const;
    // Any 88 bytes, unchecked.
    static ClockFaceSettings FromBytes(const BYTE (&in)[kSize]);
    // A stored block: exactly 88 bytes, a face name that ends within its 32
    // bytes, dial 171 or 173, a diameter of 47 or 67 and a font height
    // within kMaxFontHeight. nullopt otherwise, and the caller gives the
    // clock the default look.
    static std::optional<ClockFaceSettings> Parse(const BYTE* data, size_t size);

    // The look of a clock added without settings: flags 0x81, the large
    // dial, Arial 18 px and the system colours.
    static ClockFaceSettings Default();
};
