/*
 * Keeps one bitmap as two byte vectors, a fixed-size header block and the pixel rows, and an empty
 * header block is what marks the absence of an image. Both loaders pass the header through
 * CheckHeader, which works out what must follow it, then fill local vectors and swap them into the
 * members as the last step, so that a refused or short input leaves the old image whole. Create
 * instead drops the old image first. Drawing hands both vectors to StretchDIBits.
 */
#include "mapengine/draw/TmxDIB.h"

#include <cstring>
#include <new>
#include <stdexcept>

#include "platform/base/bitfields.h"
#include "platform/base/exceptions.h"
#include "platform/base/files.h"
#include "platform/base/image/image.h"
#include "platform/base/resources.h"
#include "platform/ui/gdi/dc.h"

IMPLEMENT_SERIAL(CTmxDIB, CObject, 0)

namespace {

constexpr uint16_t kBitmapType = 0x4D42;  // "BM"
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kCoreHeaderSize = 12;
constexpr uint32_t kMaxColours = 256;
// Three 32-bit masks, one per colour channel.
constexpr size_t kMaskBytes = 12;

using plat::Le16;
using plat::Le32;

// The 36 bytes of an info header after its size field.
BITMAPINFOHEADER ParseInfoHeader(const uint8_t* p)
{
    // Fields are decoded one at a time, so p needs no alignment. It points past the size field,
    // hence each offset is 4 less than in the header: the width is at 0, not 4.
    BITMAPINFOHEADER h;
    h.biSize = kInfoHeaderSize;
    h.biWidth = static_cast<LONG>(Le32(p));
    h.biHeight = static_cast<LONG>(Le32(p + 4));
    h.biPlanes = Le16(p + 8);
    h.biBitCount = Le16(p + 10);
    h.biCompression = Le32(p + 12);
    h.biSizeImage = Le32(p + 16);
    h.biXPelsPerMeter = static_cast<LONG>(Le32(p + 20));
    h.biYPelsPerMeter = static_cast<LONG>(Le32(p + 24));
    h.biClrUsed = Le32(p + 28);
    h.biClrImportant = Le32(p + 32);
    return h;
}

// What a header says about the blocks that follow it.
struct Layout {
    uint32_t colours = 0;     // colour entries to read
    bool masks = false;       // three bit-field masks instead
    uint64_t required = 0;    // bytes of rows the drawing walks
};

bool CheckHeader(const BITMAPINFOHEADER& h, bool core, Layout* out)
{
    const int bpp = h.biBitCount;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        return false;
    // A negative height is allowed and means rows stored top-down. Zero must go here, because the
    // row count is a divisor in the overflow test below.
    if (h.biWidth <= 0 || h.biHeight == 0)
        return false;
    Layout l;
    // 1, 4 and 8 bits give 2, 16 and 256 entries; deeper pixels need no table. A nonzero biClrUsed
    // overrides this at any depth, since those entries still take up room before the rows of a
    // packed bitmap.
    l.colours = bpp <= 8 ? 1u << bpp : 0;
    if (!core && h.biClrUsed != 0)
        l.colours = h.biClrUsed;
    // The header block has room for 256 entries and no more.
    if (l.colours > kMaxColours)
        return false;
    if (!core && h.biCompression == BI_BITFIELDS && (bpp == 16 || bpp == 32)) {
        l.masks = true;
        l.colours = 0;
    }
    // Rows are padded to whole 32-bit units: 10 pixels of 24 bits are 240 bits, (240 + 31) / 32 =
    // 8 units, so 32 bytes.
    const uint64_t rowBytes = ((uint64_t(h.biWidth) * uint64_t(bpp) + 31) / 32) * 4;
    // Negated in 64 bits, because the lowest 32-bit height has no positive 32-bit counterpart.
    const uint64_t rows = h.biHeight < 0 ? uint64_t(-int64_t(h.biHeight)) : uint64_t(h.biHeight);
    // Dividing the limit tests for overflow without computing a product that could itself wrap.
    if (rowBytes > UINT64_MAX / rows)
        return false;
    l.required = rowBytes * rows;
    *out = l;
    return true;
}

std::vector<uint8_t> NewHeaderBlock(const BITMAPINFOHEADER& h)
{
    // Always the full 256-entry size and zeroed, so entries that a shorter table does not fill
    // read as black.
    std::vector<uint8_t> block(CTmxDIB::kHeaderBlockSize, 0);
    std::memcpy(block.data(), &h, sizeof h);
    return block;
}

}  // namespace

// A virtual call from a constructor reaches this class's own Create, not an override. Its result
// is dropped: if memory runs out, the object is simply empty.
CTmxDIB::CTmxDIB() { Create(16, 16); }

void CTmxDIB::Serialize(CArchive& ar) { (void)ar; }

BOOL CTmxDIB::Create(int width, int height)
{
    if (width <= 0 || height <= 0)
        return FALSE;
    // The old storage is let go before the new is requested, so that the two need not fit in
    // memory together.
    m_header.clear();
    m_header.shrink_to_fit();
    m_bits.clear();
    m_bits.shrink_to_fit();
    // The image kit's limits: a larger request is refused before the
    // allocator is asked for it, as if it had failed.
    if (width > plat::kMaxImageSide || height > plat::kMaxImageSide ||
        int64_t(width) * height > plat::kMaxImagePixels)
        return FALSE;
    // Both blocks are built as locals; if the second allocation throws, the members are still both
    // empty, never a header without rows.
    try {
        BITMAPINFOHEADER h;
        h.biSize = kInfoHeaderSize;
        h.biWidth = width;
        h.biHeight = height;
        h.biPlanes = 1;
        h.biBitCount = 8;
        std::vector<uint8_t> header = NewHeaderBlock(h);
        auto* colours = reinterpret_cast<RGBQUAD*>(header.data() + kInfoHeaderSize);
        for (int i = 0; i < 256; ++i)
            colours[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
        // Rounds up to a multiple of 4: a width of 17 takes 20 bytes a row.
        const size_t rowBytes = (size_t(width) + 3) & ~size_t(3);
        std::vector<uint8_t> bits(rowBytes * size_t(height), 0);
        m_header.swap(header);
        m_bits.swap(bits);
        return TRUE;
    } catch (const std::bad_alloc&) {
        return FALSE;
    } catch (const std::length_error&) {
        return FALSE;
    }
}

BOOL CTmxDIB::Read(CFile* file)
{
    if (!file || !file->IsOpen())
        return FALSE;
    try {
        // The offset to the rows counts from the file header, which need not be at the beginning
        // of the file.
        const uint64_t start = file->GetPosition();
        uint8_t fileHeader[14];
        if (file->Read(fileHeader, sizeof fileHeader) != sizeof fileHeader || Le16(fileHeader) != kBitmapType)
            return FALSE;
        const uint32_t fileSize = Le32(fileHeader + 2);
        const uint32_t offBits = Le32(fileHeader + 10);

        // The size comes first, so that a short core header is not asked
        // for the bytes of an info header.
        uint8_t info[kInfoHeaderSize];
        if (file->Read(info, 4) != 4)
            return FALSE;
        const uint32_t headerSize = Le32(info);
        BITMAPINFOHEADER h;
        bool core = false;
        if (headerSize == kInfoHeaderSize) {
            if (file->Read(info + 4, 36) != 36)
                return FALSE;
            h = ParseInfoHeader(info + 4);
        } else if (headerSize == kCoreHeaderSize) {
            if (file->Read(info + 4, 8) != 8)
                return FALSE;
            // The 16-bit core fields are widened into an info header, so that everything after
            // this handles one form only.
            core = true;
            h.biSize = kInfoHeaderSize;
            h.biWidth = Le16(info + 4);
            h.biHeight = Le16(info + 6);
            h.biPlanes = Le16(info + 8);
            h.biBitCount = Le16(info + 10);
        } else {
            return FALSE;
        }

        Layout layout;
        if (!CheckHeader(h, core, &layout))
            return FALSE;
        // Without this test the unsigned subtraction would wrap to a huge size.
        if (fileSize < offBits)
            return FALSE;
        const uint32_t bitsSize = fileSize - offBits;
        if (bitsSize < layout.required)
            return FALSE;
        // Lying sizes are refused before anything that large is allocated.
        if (start + offBits + uint64_t(bitsSize) > file->GetLength())
            return FALSE;

        std::vector<uint8_t> header = NewHeaderBlock(h);
        uint8_t* table = header.data() + kInfoHeaderSize;
        if (layout.masks) {
            if (file->Read(table, kMaskBytes) != kMaskBytes)
                return FALSE;
        } else if (core) {
            // Core colours have three bytes each. They are spread to four, the fourth staying zero
            // from the new block; CheckHeader's limit of 256 entries keeps both buffers large
            // enough.
            uint8_t entries[kMaxColours * 3];
            const size_t n = size_t(layout.colours) * 3;
            if (file->Read(entries, n) != n)
                return FALSE;
            for (uint32_t i = 0; i < layout.colours; ++i) {
                table[4 * i] = entries[3 * i];
                table[4 * i + 1] = entries[3 * i + 1];
                table[4 * i + 2] = entries[3 * i + 2];
            }
        } else {
            const size_t n = size_t(layout.colours) * 4;
            if (file->Read(table, n) != n)
                return FALSE;
        }

        std::vector<uint8_t> bits(bitsSize);
        // The rows may start beyond the end of the table, so the position is set rather than
        // assumed.
        file->Seek(static_cast<int64_t>(start + offBits), CFile::begin);
        if (file->Read(bits.data(), bits.size()) != bits.size())
            return FALSE;

        m_header.swap(header);
        m_bits.swap(bits);
        return TRUE;
    } catch (const CException&) {
        return FALSE;
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
}

BOOL CTmxDIB::LoadResource(int resourceId)
{
    const plat::ResourceSpan span = plat::FindResource("BITMAP", resourceId);
    if (span.empty())
        return FALSE;
    // LoadPackedDib copies what it keeps, so the span can be released whether or not it succeeded.
    const BOOL loaded = LoadPackedDib(span.data, span.size);
    plat::ReleaseResource(span);
    return loaded;
}

BOOL CTmxDIB::LoadPackedDib(const uint8_t* data, size_t size)
{
    // The size test comes first, so the header's 40 bytes exist before any of them is read.
    if (!data || size < kInfoHeaderSize || Le32(data) != kInfoHeaderSize)
        return FALSE;
    const BITMAPINFOHEADER h = ParseInfoHeader(data + 4);
    Layout layout;
    if (!CheckHeader(h, false, &layout))
        return FALSE;
    const size_t tableBytes = layout.masks ? kMaskBytes : size_t(layout.colours) * 4;
    // A packed bitmap stores no offset to its rows, so it is derived: 256 colours give 40 + 1024 =
    // 1064.
    const size_t offset = kInfoHeaderSize + tableBytes;
    if (offset > size)
        return FALSE;
    // A stored image size of 0 means that it is to be worked out. A stored one may be larger than
    // the rows need, but not smaller.
    const uint64_t bitsSize = h.biSizeImage != 0 ? h.biSizeImage : layout.required;
    if (bitsSize < layout.required || bitsSize > size - offset)
        return FALSE;
    try {
        std::vector<uint8_t> header = NewHeaderBlock(h);
        std::memcpy(header.data() + kInfoHeaderSize, data + kInfoHeaderSize, tableBytes);
        std::vector<uint8_t> bits(data + offset, data + offset + bitsSize);
        m_header.swap(header);
        m_bits.swap(bits);
        return TRUE;
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
}

int CTmxDIB::Draw(CDC* dc, int x, int y) { return Draw(dc, x, y, GetWidth(), GetHeight(), 0, 0, SRCCOPY); }

int CTmxDIB::Draw(CDC* dc, int x, int y, int cx, int cy, int xSrc, int ySrc, DWORD rop)
{
    if (!dc || IsEmpty())
        return 0;
    return dc->StretchDIBits(x, y, cx, cy, xSrc, ySrc, cx, cy, m_bits.data(), GetHeader(), DIB_RGB_COLORS, rop,
                             m_bits.size());
}

int CTmxDIB::GetWidth() const { return IsEmpty() ? 0 : GetHeader()->biWidth; }
// The sign is the header's, so a top-down bitmap reports a negative height.
int CTmxDIB::GetHeight() const { return IsEmpty() ? 0 : GetHeader()->biHeight; }

const BITMAPINFOHEADER* CTmxDIB::GetHeader() const
{
    return IsEmpty() ? nullptr : reinterpret_cast<const BITMAPINFOHEADER*>(m_header.data());
}

const RGBQUAD* CTmxDIB::GetColours() const
{
    // For an image with bit-field masks this place holds the three masks, not colours.
    return IsEmpty() ? nullptr : reinterpret_cast<const RGBQUAD*>(m_header.data() + kInfoHeaderSize);
}
