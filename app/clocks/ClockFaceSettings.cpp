#include "app/clocks/ClockFaceSettings.h"

#include <cstring>

#include "platform/ui/gdi/fontmap.h"
#include "platform/ui/gdi/syscolors.h"

namespace {

class Writer {
public:
    explicit Writer(BYTE* out) : m_p(out) {}
    void U32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            *m_p++ = static_cast<BYTE>(v >> (8 * i));
    }
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void U8(uint8_t v) { *m_p++ = v; }
    void Bytes(const void* src, size_t n)
    {
        std::memcpy(m_p, src, n);
        m_p += n;
    }

private:
    BYTE* m_p;
};

class Reader {
public:
    explicit Reader(const BYTE* in) : m_p(in) {}
    uint32_t U32()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<uint32_t>(*m_p++) << (8 * i);
        return v;
    }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    uint8_t U8() { return *m_p++; }
    void Bytes(void* dst, size_t n)
    {
        std::memcpy(dst, m_p, n);
        m_p += n;
    }

private:
    const BYTE* m_p;
};

constexpr size_t kFaceNameOffset = 12 + 28;
constexpr size_t kFaceNameSize = 32;

}  // namespace

void ClockFaceSettings::ToBytes(BYTE (&out)[kSize]) const
{
    Writer w(out);
    w.U32(dwFlags);
    w.U32(nFaceBitmapId);
    w.I32(nDiameter);
    w.I32(lfFont.lfHeight);
    w.I32(lfFont.lfWidth);
    w.I32(lfFont.lfEscapement);
    w.I32(lfFont.lfOrientation);
    w.I32(lfFont.lfWeight);
    w.U8(lfFont.lfItalic);
    w.U8(lfFont.lfUnderline);
    w.U8(lfFont.lfStrikeOut);
    w.U8(lfFont.lfCharSet);
    w.U8(lfFont.lfOutPrecision);
    w.U8(lfFont.lfClipPrecision);
    w.U8(lfFont.lfQuality);
    w.U8(lfFont.lfPitchAndFamily);
    w.Bytes(lfFont.lfFaceName, kFaceNameSize);
    w.U32(crText);
    w.U32(crBackground);
    w.I32(bTextColorSet);
    w.I32(bBackgroundSet);
}

ClockFaceSettings ClockFaceSettings::FromBytes(const BYTE (&in)[kSize])
{
    ClockFaceSettings s;
    Reader r(in);
    s.dwFlags = r.U32();
    s.nFaceBitmapId = r.U32();
    s.nDiameter = r.I32();
    s.lfFont.lfHeight = r.I32();
    s.lfFont.lfWidth = r.I32();
    s.lfFont.lfEscapement = r.I32();
    s.lfFont.lfOrientation = r.I32();
    s.lfFont.lfWeight = r.I32();
    s.lfFont.lfItalic = r.U8();
    s.lfFont.lfUnderline = r.U8();
    s.lfFont.lfStrikeOut = r.U8();
    s.lfFont.lfCharSet = r.U8();
    s.lfFont.lfOutPrecision = r.U8();
    s.lfFont.lfClipPrecision = r.U8();
    s.lfFont.lfQuality = r.U8();
    s.lfFont.lfPitchAndFamily = r.U8();
    r.Bytes(s.lfFont.lfFaceName, kFaceNameSize);
    s.crText = r.U32();
    s.crBackground = r.U32();
    s.bTextColorSet = r.I32();
    s.bBackgroundSet = r.I32();
    return s;
}

std::optional<ClockFaceSettings> ClockFaceSettings::Parse(const BYTE* data, size_t size)
{
    if (!data || size != kSize)
        return std::nullopt;
    if (!std::memchr(data + kFaceNameOffset, 0, kFaceNameSize))
        return std::nullopt;
    BYTE block[kSize];
    std::memcpy(block, data, kSize);
    ClockFaceSettings s = FromBytes(block);
    if (s.nFaceBitmapId != IDB_DIAL_LARGE && s.nFaceBitmapId != IDB_DIAL_SMALL)
        return std::nullopt;
    // Diameters outside the two dials would scale the hands past the table's
    // integer range.
    if (s.nDiameter != DIAL_LARGE_DIAMETER && s.nDiameter != DIAL_SMALL_DIAMETER)
        return std::nullopt;
    // A digital face is as large as its text: a giant font would make every
    // tick compose an image of hundreds of megabytes.
    if (s.lfFont.lfHeight < -kMaxFontHeight || s.lfFont.lfHeight > kMaxFontHeight)
        return std::nullopt;
    return s;
}

ClockFaceSettings ClockFaceSettings::Default()
{
    ClockFaceSettings s;
    s.lfFont.lfHeight = -18;
    s.lfFont.lfWeight = FW_NORMAL;
    plat::SetFaceName(s.lfFont, "Arial");
    s.crText = GetSysColor(COLOR_WINDOWTEXT);
    s.crBackground = GetSysColor(COLOR_BTNSHADOW);
    return s;
}
