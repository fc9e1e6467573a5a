// One device-independent bitmap held in memory (header with room for 256
// colours, and bottom-up pixel rows), read from a .bmp file or a bitmap
// resource and drawn unscaled with a raster operation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/base/archive.h"
#include "platform/base/wintypes.h"

class CDC;
class CFile;

class CTmxDIB : public CObject {
    DECLARE_SERIAL(CTmxDIB)

public:
    // 40-byte header followed by room for 256 colour entries.
    static constexpr size_t kHeaderBlockSize = 40 + 256 * 4;

    // A 16 x 16 black image with a grey colour table.
    CTmxDIB();
    ~CTmxDIB() override = default;

    // Stores nothing.
    void Serialize(CArchive& ar) override;

    // An 8-bit image of zeros with colour i = (i, i, i). The old image is
    // gone even when this fails for want of memory; a size below 1 is
    // refused and keeps it.
    virtual BOOL Create(int width, int height);
    // Reads a Windows bitmap file from the file's position: info (40-byte)
    // or core (12-byte) header, up to 256 colours, uncompressed rows or
    // three bit-field masks. Anything else, and any block that does not
    // hold what the header promises, gives FALSE and keeps the old image.
    virtual BOOL Read(CFile* file);
    // The BITMAP resource of the id; FALSE (keeping the old image) when it
    // is missing or malformed.
    virtual BOOL LoadResource(int resourceId);
    // A packed bitmap: 40-byte header, colours (or masks), then the rows.
    BOOL LoadPackedDib(const uint8_t* data, size_t size);

    // The whole image at its size with SRCCOPY; StretchDIBits' result.
    virtual int Draw(CDC* dc, int x, int y);
    // A cx x cy part from (xSrc, ySrc), counted from the bottom-left, at
    // (x, y), unscaled.
    virtual int Draw(CDC* dc, int x, int y, int cx, int cy, int xSrc, int ySrc, DWORD rop);

    virtual int GetWidth() const;
    virtual int GetHeight() const;

    bool IsEmpty() const { return m_header.empty(); }
    // Null when empty.
    const BITMAPINFOHEADER* GetHeader() const;
    const RGBQUAD* GetColours() const;
    const std::vector<uint8_t>& GetBits() const { return m_bits; }

private:
    std::vector<uint8_t> m_header;  // kHeaderBlockSize bytes, or empty
    std::vector<uint8_t> m_bits;
};
