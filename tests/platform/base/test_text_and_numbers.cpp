/*
 * Pins exact results of the text, number, geometry and resource helpers, mostly by calling one
 * function with fixed input. The tests stand alone, but the locale and the string overrides
 * outlive a single call. The tests that change those put them back themselves, so later tests
 * start from the usual state.
 */
#include <clocale>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "platform/base/cnum.h"
#include "platform/base/codepage.h"
#include "platform/base/resources.h"
#include "platform/base/winmath.h"

TEST(Codepage, EveryByteRoundTripsThroughUtf8)
{
    for (int b = 1; b < 256; ++b) {
        const std::string one(1, static_cast<char>(b));
        EXPECT_EQ(plat::Utf8ToCp1252(plat::Cp1252ToUtf8(one)), one) << b;
    }
    EXPECT_EQ(plat::Cp1252ToUtf8("\x80"), "\xE2\x82\xAC");
    // Byte 0x81 has no character in code page 1252. It passes through as U+0081, which lets the
    // loop above round-trip it.
    EXPECT_EQ(plat::Cp1252ToUtf8("\x81"), "\xC2\x81");
}

TEST(Codepage, BrokenUtf8BecomesQuestionMarks)
{
    EXPECT_EQ(plat::Utf8ToCp1252("a\xC3"), "a?");
    // The literal is split because b is a hex digit and would otherwise become part of the escape.
    EXPECT_EQ(plat::Utf8ToCp1252("\xFF" "b"), "?b");
}

TEST(Codepage, CaseFoldedOrderWithByteTies)
{
    // Plain byte order would put Banana first, since B is 0x42 and a is 0x61.
    EXPECT_LT(plat::Cp1252CompareNoCase("apple", "Banana"), 0);
    EXPECT_EQ(plat::Cp1252CompareNoCase("\xC9" "cole", "\xE9" "COLE") != 0, true);  // ties by bytes
    // The two words are equal once case is folded, so the raw bytes decide: 0xC9 sorts before
    // 0xE9.
    EXPECT_LT(plat::Cp1252CompareNoCase("\xC9" "cole", "\xE9" "cole"), 0);
    EXPECT_EQ(plat::Cp1252CompareNoCase("same", "same"), 0);
    EXPECT_LT(plat::Cp1252CompareNoCase("Bern", "bernau"), 0);
}

TEST(Numbers, CLocaleFormatAndParse)
{
    EXPECT_EQ(plat::FormatC("%.2f|%d|%s", 2.5, -7, "x"), "2.50|-7|x");
    EXPECT_DOUBLE_EQ(plat::AtofC("  12.75abc"), 12.75);
    EXPECT_EQ(plat::AtoiC(" -42z"), -42);
    EXPECT_EQ(plat::AtoiC("none"), 0);
    EXPECT_EQ(plat::AtoiC("99999999999"), std::numeric_limits<int>::max());
    size_t used = 0;
    EXPECT_DOUBLE_EQ(plat::StrtodC("3.25e1 rest", &used), 32.5);
    // The count covers the number alone: 3.25e1 is six characters, and the space after it is not
    // taken.
    EXPECT_EQ(used, 6u);
    int a = 0;
    double d = 0;
    EXPECT_EQ(plat::ScanC("5,1.5", "%d,%lf", &a, &d), 2);
    EXPECT_DOUBLE_EQ(d, 1.5);
    // A result this long shows that the formatter does not cut its output at a small fixed buffer.
    const std::string big = plat::FormatC("%0300d", 1);
    EXPECT_EQ(big.size(), 300u);
}

TEST(Numbers, SameTextUnderADecimalCommaLocale)
{
    const char* names[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "nl_NL.UTF-8"};
    const char* found = nullptr;
    for (const char* n : names)
        if (std::setlocale(LC_ALL, n)) {
            found = n;
            break;
        }
    if (!found)
        GTEST_SKIP() << "no decimal-comma locale installed";
    // Both conversions have to run while the comma locale is active; the comparisons wait until it
    // has been reset.
    const std::string text = plat::FormatC("%.4f", 51.5074);
    const double back = plat::AtofC(text);
    std::setlocale(LC_ALL, "C.UTF-8");
    // If C.UTF-8 is not installed, the call above changes nothing, so the decimal point is
    // restored separately.
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_EQ(text, "51.5074");
    EXPECT_DOUBLE_EQ(back, 51.5074);
}

TEST(WinMath, MulDivRoundsHalfAwayFromZero)
{
    struct Case {
        int a, b, c, expect;
    };
    // 5*1/2 is 2.5 and gives 3, while -5*1/2 gives -3. A zero divisor gives -1. 2000000000*3 does
    // not fit in 32 bits, so the product needs a wider type before the division.
    const Case cases[] = {
        {10, 6, 4, 15}, {5, 1, 2, 3}, {-5, 1, 2, -3}, {5, -1, 2, -3}, {-5, -1, 2, 3},
        {7, 0, 3, 0}, {1, 1, 0, -1}, {2000000000, 3, 3, 2000000000}, {504, 6, 4, 756}, {338, 13, 8, 549},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expect) << c.a << "*" << c.b << "/" << c.c;
}

TEST(WinMath, TruncToIntSaturatesAndRejectsNaN)
{
    EXPECT_EQ(TruncToInt(2.9), 2);
    EXPECT_EQ(TruncToInt(-2.9), -2);
    EXPECT_EQ(TruncToInt(std::nan("")), 0);
    EXPECT_EQ(TruncToInt(1e300), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(TruncToInt(-INFINITY), std::numeric_limits<int32_t>::min());
    // The % operator would give -1 here; FloorMod keeps the result between 0 and 6 for a divisor
    // of 7.
    EXPECT_EQ(FloorMod(-1, 7), 6);
    EXPECT_EQ(FloorMod(15, 7), 1);
}

TEST(WinMath, RectanglesExcludeRightAndBottom)
{
    const RECT a{0, 0, 10, 10};
    EXPECT_TRUE(PtInRect(a, POINT{9, 9}));
    EXPECT_FALSE(PtInRect(a, POINT{10, 5}));
    RECT out;
    EXPECT_FALSE(IntersectRect(out, a, RECT{10, 0, 20, 10}));  // touching
    EXPECT_TRUE(IntersectRect(out, a, RECT{5, 5, 20, 20}));
    EXPECT_TRUE(EqualRect(out, RECT{5, 5, 10, 10}));
    // Each coordinate is packed into 16 bits, so reading it back must extend the sign; otherwise
    // -3 would come out as 65533.
    EXPECT_EQ(GET_X_LPARAM(MAKELPARAM(-3, 7)), -3);
    EXPECT_EQ(GET_Y_LPARAM(MAKELPARAM(-3, -7)), -7);
}

TEST(Resources, FoundByTypeAndIdOrNothing)
{
    const plat::ResourceSpan strings = plat::FindResource("STRINGS", 1);
    EXPECT_FALSE(strings.empty());
    EXPECT_TRUE(plat::FindResource("STRINGS", 2).empty());
    EXPECT_TRUE(plat::FindResource("NOSUCHTYPE", 1).empty());
    EXPECT_EQ(plat::LoadString(401), "501");
    EXPECT_EQ(plat::LoadString(402), "512");
    EXPECT_EQ(plat::LoadString(504), "116");
    EXPECT_EQ(plat::LoadString(999999), "");
    EXPECT_FALSE(plat::HasString(999999));
}

TEST(Resources, AnOverriddenEntryReadsThroughLoadStringUntilRemoved)
{
    EXPECT_EQ(plat::LoadString(102), ".");
    // The return value is the previous override, not the previous text: nullopt here, although
    // entry 102 already reads as a dot.
    EXPECT_EQ(plat::SetStringOverride(102, std::string("updateurl=http://127.0.0.1/ad.jpg")), std::nullopt);
    EXPECT_EQ(plat::LoadString(102), "updateurl=http://127.0.0.1/ad.jpg");
    // An empty override still counts as an entry, so HasString turns true; only nullopt removes
    // it.
    EXPECT_EQ(plat::SetStringOverride(999999, std::string()), std::nullopt);
    EXPECT_TRUE(plat::HasString(999999));
    EXPECT_EQ(plat::SetStringOverride(999999, std::nullopt), std::string());
    EXPECT_FALSE(plat::HasString(999999));
    EXPECT_EQ(plat::SetStringOverride(102, std::nullopt), std::string("updateurl=http://127.0.0.1/ad.jpg"));
    EXPECT_EQ(plat::LoadString(102), ".");
}
