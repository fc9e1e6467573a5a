// Fixed-width stand-ins for the Windows types that the stored records and
// the message plumbing are written in terms of.
#pragma once

#include <cstddef>
#include <cstdint>

using BOOL = int32_t;
using LONG = int32_t;
using INT = int32_t;
using UINT = uint32_t;
using DWORD = uint32_t;
using WORD = uint16_t;
using BYTE = uint8_t;
using SHORT = int16_t;
using USHORT = uint16_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using COLORREF = uint32_t;  // 0x00BBGGRR

#ifndef TRUE
// Guarded, so a definition from an earlier header stands.
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// Each part is cut to its low eight bits and red lands in the lowest byte: RGB(255, 128, 0) is
// 0x000080FF. An argument of 256 wraps to 0 instead of spilling into the next colour.
constexpr COLORREF RGB(int r, int g, int b)
{
    return static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int GetRValue(COLORREF c) { return static_cast<int>(c & 0xFF); }
constexpr int GetGValue(COLORREF c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int GetBValue(COLORREF c) { return static_cast<int>((c >> 16) & 0xFF); }

struct POINT {
    LONG x = 0;
    LONG y = 0;
};

struct SIZE {
    LONG cx = 0;
    LONG cy = 0;
};

// Right and bottom are outside the rectangle.
struct RECT {
    LONG left = 0;
    LONG top = 0;
    LONG right = 0;
    LONG bottom = 0;
};

struct SYSTEMTIME {
    WORD wYear = 0;
    WORD wMonth = 0;
    WORD wDayOfWeek = 0;
    WORD wDay = 0;
    WORD wHour = 0;
    WORD wMinute = 0;
    WORD wSecond = 0;
    WORD wMilliseconds = 0;
};

// Two 32-bit halves of one 64-bit number, low half first. Join them with shifts: the struct is
// only aligned for a DWORD, so a cast to a 64-bit pointer may be misaligned.
struct FILETIME {
    DWORD dwLowDateTime = 0;
    DWORD dwHighDateTime = 0;
};

#pragma pack(push, 1)
// Stored byte for byte, so the order and width of the fields are part of the record format: five
// LONGs, eight BYTEs and 32 characters make 60 bytes.
struct LOGFONTA {
    LONG lfHeight = 0;
    LONG lfWidth = 0;
    LONG lfEscapement = 0;
    LONG lfOrientation = 0;
    LONG lfWeight = 0;
    BYTE lfItalic = 0;
    BYTE lfUnderline = 0;
    BYTE lfStrikeOut = 0;
    BYTE lfCharSet = 0;
    BYTE lfOutPrecision = 0;
    BYTE lfClipPrecision = 0;
    BYTE lfQuality = 0;
    BYTE lfPitchAndFamily = 0;
    char lfFaceName[32] = {};
};

// Needs the one-byte packing: with default alignment two bytes of padding would go in before
// bfSize and the struct would take 16 bytes instead of 14.
struct BITMAPFILEHEADER {
    WORD bfType = 0;
    DWORD bfSize = 0;
    WORD bfReserved1 = 0;
    WORD bfReserved2 = 0;
    DWORD bfOffBits = 0;
};

struct BITMAPINFOHEADER {
    DWORD biSize = 0;
    LONG biWidth = 0;
    LONG biHeight = 0;
    WORD biPlanes = 0;
    WORD biBitCount = 0;
    DWORD biCompression = 0;
    DWORD biSizeImage = 0;
    LONG biXPelsPerMeter = 0;
    LONG biYPelsPerMeter = 0;
    DWORD biClrUsed = 0;
    DWORD biClrImportant = 0;
};
#pragma pack(pop)

// Blue comes first here, while a COLORREF holds red in its lowest byte, so copying one over the
// other swaps red and blue. Convert part by part.
struct RGBQUAD {
    BYTE rgbBlue = 0;
    BYTE rgbGreen = 0;
    BYTE rgbRed = 0;
    BYTE rgbReserved = 0;
};

// These checks stop the build when a changed field or lost packing would alter the size of a
// record.
static_assert(sizeof(SYSTEMTIME) == 16, "SYSTEMTIME is eight WORDs");
static_assert(sizeof(POINT) == 8, "arrays of POINT are stored two int32 at a time");
static_assert(sizeof(LOGFONTA) == 60, "LOGFONTA is stored as 60 bytes");
static_assert(sizeof(BITMAPFILEHEADER) == 14, "BITMAPFILEHEADER is 14 bytes");
static_assert(sizeof(BITMAPINFOHEADER) == 40, "BITMAPINFOHEADER is 40 bytes");
