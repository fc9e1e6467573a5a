/*
 * Turns a clock face's options into an 88-byte block and back, and decides whether a stored block
 * may be used. The template Fields lists the members in block order and runs with either the
 * writer or the reader, which step a bare pointer along and rely on the array size in their
 * callers' signatures. Parse settles size and face name first, decodes through FromBytes and then
 * tests the values.
 */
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
        // Shifting puts the low byte first on any machine: a diameter of 67 is written as 67, 0,
        // 0, 0.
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
    template <class T>
    void U32(T& v)
    {
        uint32_t u = 0;
        for (int i = 0; i < 4; ++i)
            u |= static_cast<uint32_t>(*m_p++) << (8 * i);
        v = static_cast<T>(u);
    }
    template <class T>
    void I32(T& v)
    {
        uint32_t u = 0;
        U32(u);
        // The step through int32_t brings the sign back: the bytes EE FF FF FF give 0xFFFFFFEE,
        // which is -18.
        v = static_cast<T>(static_cast<int32_t>(u));
    }
    template <class T>
    void U8(T& v)
    {
        v = static_cast<T>(*m_p++);
    }
    void Bytes(void* dst, size_t n)
    {
        std::memcpy(dst, m_p, n);
        m_p += n;
    }

private:
    const BYTE* m_p;
};

// The three words before the font take 12 bytes and the font's numbers 5 * 4 + 8 = 28, so the name
// lies at bytes 40 to 71. A field added before it in Fields must be counted here too.
constexpr size_t kFaceNameOffset = 12 + 28;
constexpr size_t kFaceNameSize = 32;

// The one field list of the block, walked by the writer and the reader alike
// so that the two directions cannot drift apart.
template <class Io, class Settings>
void Fields(Io& io, Settings& s)
{
    io.U32(s.dwFlags);
    io.U32(s.nFaceBitmapId);
    io.I32(s.nDiameter);
    io.I32(s.lfFont.lfHeight);
    io.I32(s.lfFont.lfWidth);
    io.I32(s.lfFont.lfEscapement);
    io.I32(s.lfFont.lfOrientation);
    io.I32(s.lfFont.lfWeight);
    io.U8(s.lfFont.lfItalic);
    io.U8(s.lfFont.lfUnderline);
    io.U8(s.lfFont.lfStrikeOut);
    io.U8(s.lfFont.lfCharSet);
    io.U8(s.lfFont.lfOutPrecision);
    io.U8(s.lfFont.lfClipPrecision);
    io.U8(s.lfFont.lfQuality);
    io.U8(s.lfFont.lfPitchAndFamily);
    io.Bytes(s.lfFont.lfFaceName, kFaceNameSize);
    io.U32(s.crText);
    io.U32(s.crBackground);
    io.I32(s.bTextColorSet);
    io.I32(s.bBackgroundSet);
}

}  // namespace

void ClockFaceSettings::ToBytes(BYTE (&out)[kSize]) const
{
    Writer w(out);
    Fields(w, *this);
}

ClockFaceSettings ClockFaceSettings::FromBytes(const BYTE (&in)[kSize])
{
    ClockFaceSettings s;
    Reader r(in);
    Fields(r, s);
    return s;
}

std::optional<ClockFaceSettings> ClockFaceSettings::Parse(const BYTE* data, size_t size)
{
    if (!data || size != kSize)
        return std::nullopt;
    // The reader copies the name as raw bytes, so a terminator has to be found before anyone uses
    // it as a C string.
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
    // The set words stay FALSE, which marks both colours as the system's and not a user's choice.
    s.crText = GetSysColor(COLOR_WINDOWTEXT);
    s.crBackground = GetSysColor(COLOR_BTNSHADOW);
    return s;
}
