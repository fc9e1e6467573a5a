/*
 * Checks the fixed 88-byte block that a clock's look is stored in. A sample look is written with
 * ToBytes, its numbers are read back at known offsets, and the block is turned into a look again
 * through FromBytes and Parse. Other tests damage a good default block one value at a time to find
 * the limits Parse enforces, pin the default look, and carry a block through the settings store.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/clocks/ClockFaceSettings.h"
#include "app/settings/SettingsTable.h"
#include "platform/ui/gdi/fontmap.h"
#include "tests/support/ScopedXdgDirs.h"

namespace {

ClockFaceSettings Sample()
{
    ClockFaceSettings s;
    s.dwFlags = 0x99;
    s.nFaceBitmapId = 173;
    s.nDiameter = 47;
    s.lfFont.lfHeight = -24;
    s.lfFont.lfWidth = 3;
    s.lfFont.lfEscapement = 4;
    s.lfFont.lfOrientation = 5;
    s.lfFont.lfWeight = 700;
    // The eight single-byte font fields count from 1 to 8, so a loop over bytes 32 to 39 catches
    // two that are swapped.
    s.lfFont.lfItalic = 1;
    s.lfFont.lfUnderline = 2;
    s.lfFont.lfStrikeOut = 3;
    s.lfFont.lfCharSet = 4;
    s.lfFont.lfOutPrecision = 5;
    s.lfFont.lfClipPrecision = 6;
    s.lfFont.lfQuality = 7;
    s.lfFont.lfPitchAndFamily = 8;
    plat::SetFaceName(s.lfFont, "Courier New");
    s.crText = 0x00112233;
    s.crBackground = 0x00445566;
    s.bTextColorSet = 1;
    s.bBackgroundSet = 0;
    return s;
}

// Reads the lowest byte first: E8 FF FF FF gives 0xFFFFFFE8, which is -24. The top byte is cast
// before its shift because it would otherwise be promoted to a signed int and could be shifted
// into the sign bit.
uint32_t U32At(const BYTE* b, size_t at)
{
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

void ExpectSame(const ClockFaceSettings& a, const ClockFaceSettings& b)
{
    EXPECT_EQ(a.dwFlags, b.dwFlags);
    EXPECT_EQ(a.nFaceBitmapId, b.nFaceBitmapId);
    EXPECT_EQ(a.nDiameter, b.nDiameter);
    // Compares the whole font, including the characters behind the end of the face name, so those
    // must survive the trip too.
    EXPECT_EQ(std::memcmp(&a.lfFont, &b.lfFont, sizeof(LOGFONTA)), 0);
    EXPECT_EQ(a.crText, b.crText);
    EXPECT_EQ(a.crBackground, b.crBackground);
    EXPECT_EQ(a.bTextColorSet, b.bTextColorSet);
    EXPECT_EQ(a.bBackgroundSet, b.bBackgroundSet);
}

TEST(ClockFaceSettings, ByteLayoutAndRoundTrip)
{
    const ClockFaceSettings s = Sample();
    BYTE b[ClockFaceSettings::kSize];
    s.ToBytes(b);
    EXPECT_EQ(U32At(b, 0), 0x99u);
    EXPECT_EQ(U32At(b, 4), 173u);
    EXPECT_EQ(U32At(b, 8), 47u);
    EXPECT_EQ(U32At(b, 12), static_cast<uint32_t>(-24));
    EXPECT_EQ(U32At(b, 16), 3u);
    // The font starts at 12 with five 32-bit numbers, which puts the weight, the fifth, at 12 + 4
    // * 4 = 28.
    EXPECT_EQ(U32At(b, 28), 700u);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(b[32 + i], i + 1) << "byte field " << i;
    EXPECT_EQ(std::memcmp(b + 40, "Courier New\0", 12), 0);
    EXPECT_EQ(U32At(b, 72), 0x00112233u);
    EXPECT_EQ(U32At(b, 76), 0x00445566u);
    EXPECT_EQ(U32At(b, 80), 1u);
    EXPECT_EQ(U32At(b, 84), 0u);

    ExpectSame(ClockFaceSettings::FromBytes(b), s);
    const auto parsed = ClockFaceSettings::Parse(b, sizeof b);
    ASSERT_TRUE(parsed.has_value());
    ExpectSame(*parsed, s);
}

TEST(ClockFaceSettings, DamagedBlocksGiveTheDefaultLook)
{
    BYTE good[ClockFaceSettings::kSize];
    ClockFaceSettings::Default().ToBytes(good);
    // The undamaged block has to pass first, or the refusals below would prove nothing.
    ASSERT_TRUE(ClockFaceSettings::Parse(good, sizeof good).has_value());

    struct Case {
        const char* what;
        size_t offset;  // where a 32-bit value goes, or SIZE_MAX
        uint32_t value;
        size_t size;
        bool accepted;
    } cases[] = {
        {"short", SIZE_MAX, 0, 87, false},
        {"long", SIZE_MAX, 0, 89, false},
        {"empty", SIZE_MAX, 0, 0, false},
        {"unknown dial", 4, 172, 88, false},
        {"dial zero", 4, 0, 88, false},
        {"diameter zero", 8, 0, 88, false},
        {"diameter between the dials", 8, 57, 88, false},
        {"huge diameter", 8, 0x7FFFFFFF, 88, false},
        {"negative diameter", 8, static_cast<uint32_t>(-67), 88, false},
        {"giant font", 12, static_cast<uint32_t>(-100000), 88, false},
        {"font height beyond the bound", 12, 257, 88, false},
        {"largest font", 12, static_cast<uint32_t>(-256), 88, true},
        {"small dial", 4, 173, 88, true},
        {"small diameter", 8, 47, 88, true},
    };
    for (const Case& c : cases) {
        std::vector<BYTE> block(good, good + sizeof good);
        // Keeps at least one byte so that the empty case passes a real pointer with size 0; a null
        // pointer is tested separately below.
        block.resize(std::max<size_t>(c.size, 1));
        if (c.offset != SIZE_MAX)
            for (int i = 0; i < 4; ++i)
                block[c.offset + i] = static_cast<BYTE>(c.value >> (8 * i));
        // Dial and diameter are checked independently: dial 173 passes with the default diameter
        // 67, and 47 passes with dial 171.
        EXPECT_EQ(ClockFaceSettings::Parse(block.data(), c.size).has_value(), c.accepted) << c.what;
    }

    BYTE unterminated[ClockFaceSettings::kSize];
    std::memcpy(unterminated, good, sizeof good);
    // Fills the 32 name bytes, 40 to 71, leaving no terminator. A zero in byte 71 then makes a
    // valid name of 31 letters.
    std::memset(unterminated + 40, 'A', 32);
    EXPECT_FALSE(ClockFaceSettings::Parse(unterminated, sizeof unterminated).has_value());
    unterminated[71] = 0;
    EXPECT_TRUE(ClockFaceSettings::Parse(unterminated, sizeof unterminated).has_value());
    EXPECT_FALSE(ClockFaceSettings::Parse(nullptr, 88).has_value());
}

TEST(ClockFaceSettings, DefaultLook)
{
    const ClockFaceSettings d = ClockFaceSettings::Default();
    EXPECT_EQ(d.dwFlags, 0x81u);
    EXPECT_EQ(d.nFaceBitmapId, 171u);
    EXPECT_EQ(d.nDiameter, 67);
    EXPECT_EQ(d.lfFont.lfHeight, -18);
    EXPECT_EQ(d.lfFont.lfWeight, 400);
    EXPECT_EQ(plat::FaceName(d.lfFont), "Arial");
    EXPECT_EQ(d.crText, RGB(0, 0, 0));
    EXPECT_EQ(d.crBackground, RGB(128, 128, 128));
    EXPECT_EQ(d.bTextColorSet, 0);
    EXPECT_EQ(d.bBackgroundSet, 0);
}

TEST(ClockFaceSettings, ThroughTheSettingsStore)
{
    testsupport::ScopedXdgDirs dirs;
    BYTE bytes[ClockFaceSettings::kSize];
    Sample().ToBytes(bytes);
    {
        const CRegistryKey writer = appsettings::CreateSettingsKey(appsettings::kClockInfoKey);
        ASSERT_TRUE(writer.IsOpen());
        appsettings::WriteClockSettingsBlock(writer, 2, bytes);
    }
    const CRegistryKey reader = appsettings::OpenSettingsKey(appsettings::kClockInfoKey);
    const auto block = appsettings::ReadClockSettingsBlock(reader, 2);
    ASSERT_TRUE(block.has_value());
    const auto parsed = ClockFaceSettings::Parse(block->data(), block->size());
    ASSERT_TRUE(parsed.has_value());
    ExpectSame(*parsed, Sample());
    // A clock number that was not written yields no block, not a default one.
    EXPECT_FALSE(appsettings::ReadClockSettingsBlock(reader, 3).has_value());
}

}  // namespace
