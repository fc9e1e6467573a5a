// Degree texts and great-circle distances.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

#include "timecore/GeoUtil.h"

namespace {

std::string Format(double degrees, int flags)
{
    std::string text = "old text";
    EXPECT_EQ(FormatDegrees(degrees, text, flags), 1);
    return text;
}

struct FormatCase {
    double degrees;
    int flags;
    const char* text;
};

const FormatCase kFormatCases[] = {
    // Latitudes and longitudes as the clock sites write them, rounded to the
    // last field shown (45.9996 seconds, 41 minutes 59.99 seconds).
    {40.446111, 0x27, "40°26'46\"N"},
    {10.7, 0x47, "10°42'0\"E"},
    {-0.5, 0x27, "0°30'0\"S"},
    {0.5, 0x27, "0°30'0\"N"},
    {0.0, 0x27, "0°0'0\""},
    {0.0, 0x47, "0°0'0\""},
    {-10.7, 0x47, "10°42'0\"W"},
    {-33.8688, 0x27, "33°52'8\"S"},
    // Round numbers as typed come back as typed; the rounding carries.
    {39.0 + 10.0 / 60.0, 0x27, "39°10'0\"N"},
    {-(122.0 + 20.0 / 60.0 + 24.0 / 3600.0), 0x47, "122°20'24\"W"},
    {29.9999999, 0x27, "30°0'0\"N"},
    {59.0 + 59.0 / 60.0 + 59.6 / 3600.0, 0x47, "60°0'0\"E"},
    {0.99999999, 0x4F, "1°0'0.00\"E"},
    {47.0 + 34.0 / 60.0 + 12.345 / 3600.0, 0x2F, "47°34'12.35\"N"},
    {59.0 + 59.0 / 60.0 + 59.6 / 3600.0, 0x10, "60°"},
    // Decimal seconds need all four low bits.
    {-74.005972, 0x4F, "74°0'21.50\"W"},
    {40.446111, 0x2F, "40°26'46.00\"N"},  // printed to two decimals: 45.9996
    {0.0, 0x2F, "0°0'0.00\""},
    // A single-digit second keeps the field width of two.
    {1.0 + 1.0 / 60.0 + 1.5 / 3600.0, 0x0F, "1°1'1.50\""},
    {-74.005972, 0x47, "74°0'21\"W"},
    // North/south wins over east/west.
    {-1.25, 0x67, "1°15'0\"S"},
    // Fewer parts: any of the low bits gives the later parts.
    {12.5, 0x01, "12°30'0\""},
    {12.5, 0x02, "30'0\""},
    {12.5, 0x04, "0\""},
    {12.5, 0x08, ""},
    {12.5, 0x00, ""},
    {12.5, 0x20, "N"},
    // Compact form: trailing zero parts are left out.
    {12.5, 0x10, "12°30'"},
    {12.0, 0x10, "12°"},
    {12.0 + 1.0 / 60.0 + 2.4 / 3600.0, 0x10, "12°1'2\""},
    {12.0 + 2.6 / 3600.0, 0x10, "12°0'3\""},
    {-12.5, 0x30, "12°30'S"},
    {-12.5, 0x50, "12°30'W"},
    {30.0, 0x10, "30°"},
    {-179.999, 0x47, "179°59'56\"W"},
};

}  // namespace

TEST(FormatDegrees, Table)
{
    for (const FormatCase& c : kFormatCases) {
        SCOPED_TRACE(testing::Message() << c.degrees << " flags 0x" << std::hex << c.flags);
        EXPECT_EQ(Format(c.degrees, c.flags), c.text);
    }
}

TEST(FormatDegrees, NonFiniteAndHugeValuesStayWithinRange)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(Format(nan, 0x2F), "0°0'0.00\"");
    EXPECT_EQ(Format(inf, 0x27), "2147483647°0'0\"N");
    EXPECT_EQ(Format(-inf, 0x47), "2147483647°0'0\"W");
    EXPECT_EQ(Format(1e300, 0x10), "2147483647°");
    EXPECT_EQ(Format(-1e300, 0x4F), "2147483647°0'0.00\"W");
}

TEST(FormatDegrees, DegreeSignIsOneCharacterOfTheText)
{
    const std::string text = Format(5.0, 0x10);
    EXPECT_EQ(text, "5\xC2\xB0");  // UTF-8 of U+00B0
}

TEST(ParseDegrees, Table)
{
    struct Case {
        const char* text;
        double degrees;
    };
    const Case cases[] = {
        {"40°26'46\"N", 40.446111},
        {"74°0'21.5\"W", -74.005972},
        {"74°0'21.50\"W", -74.005972},
        {"0°30'0\"S", -0.5},
        {"0°30'0\"N", 0.5},
        {"12", 12.0},
        {"12°", 12.0},
        {"12°30'", 12.5},
        {"", 0.0},
        {"N", 0.0},
        // Lower case letters negate too, wherever they stand.
        {"10°41'59\"w", -(10.0 + 41.0 / 60.0 + 59.0 / 3600.0)},
        {"1°30'0\" s", -1.5},
        {"1°30's", -1.5},
        // Any one character separates the parts.
        {"10 41 59", 10.0 + 41.0 / 60.0 + 59.0 / 3600.0},
        {"10:41:59.5E", 10.0 + 41.0 / 60.0 + 59.5 / 3600.0},
        // Kept as the program reads typed text: a decimal point separates
        // the minutes, a sign is a separator, and only "W"/"S" negate.
        {"12.5", 12.0 + 5.0 / 60.0},
        {"-12", 0.2},
        {"-12°30'", 0.2 + 30.0 / 3600.0},
        // A separator at the very end adds nothing.
        {"12°30", 12.5},
        {"12°30'", 12.5},
        {"12°30'\"", 12.5},
        // Empty runs read as 0.
        {"°°30", 30.0 / 3600.0},
        {"5'", 5.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_NEAR(ParseDegrees(c.text), c.degrees, 1e-6);
    }
}

TEST(ParseDegrees, LongRunsKeepTheirFirstElevenCharacters)
{
    struct Case {
        std::string text;
        double degrees;
    };
    const std::string many(5000, '7');
    const Case cases[] = {
        // Degrees: 11 digits saturate the integer conversion.
        {"123456789012345°1'", 2147483647.0 + 1.0 / 60.0},
        // Minutes: only "00000000001" of the run counts, the rest is skipped
        // up to the separator.
        {"1°000000000012345'36\"", 1.0 + 1.0 / 60.0 + 36.0 / 3600.0},
        // Seconds: "00000000036" then ".9" is cut off.
        {"1°0'00000000036.9\"", 1.0 + 36.0 / 3600.0},
        // "0000000003.6" has twelve characters: the last one is dropped.
        {"1°0'0000000003.6\"", 1.0 + 3.0 / 3600.0},
        {"1°0'000000003.6\"", 1.0 + 3.6 / 3600.0},
        {"0°0'" + many + "N", 77777777777.0 / 3600.0},
        {many + "°" + many + "'" + many + "W", -(2147483647.0 + 2147483647.0 / 60.0 + 77777777777.0 / 3600.0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        EXPECT_NEAR(ParseDegrees(c.text), c.degrees, 1e-6 * std::fabs(c.degrees) + 1e-9);
    }
}

TEST(ParseDegrees, RoundTripsFormattedTexts)
{
    // Values whole in seconds and exact in binary come back unchanged.
    const double exact[] = {40.5, -74.25, 0.0, 10.125, -89.75, 179.875};
    for (double v : exact) {
        for (int flags : {0x27, 0x47, 0x2F, 0x4F}) {
            SCOPED_TRACE(testing::Message() << v << " flags 0x" << std::hex << flags);
            const std::string text = Format(v, flags);
            EXPECT_DOUBLE_EQ(ParseDegrees(text), v) << text;
        }
    }
    // Otherwise whole seconds come back to within half a second, and
    // decimal seconds to within their two decimals.
    const double other[] = {40.446111, -74.005972, 51.4778, -0.0014, 139.6917, 179.0 + 3599.0 / 3600.0};
    for (double v : other) {
        SCOPED_TRACE(v);
        for (int flags : {0x27, 0x47}) {
            const double back = ParseDegrees(Format(v, flags));
            EXPECT_NEAR(back, v, 0.5 / 3600.0 + 1e-12);
            EXPECT_EQ(back < 0, v < 0);
        }
        EXPECT_NEAR(ParseDegrees(Format(v, 0x2F)), v, 0.005 / 3600.0 + 1e-12);
        EXPECT_NEAR(ParseDegrees(Format(v, 0x4F)), v, 0.005 / 3600.0 + 1e-12);
    }
}

TEST(ParseDegrees, TextsInTheCodePageFormAreNotMisread)
{
    // A UTF-8 degree sign is one separator, not two.
    EXPECT_NEAR(ParseDegrees("40\xC2\xB0" "26'46\"N"), 40.446111, 1e-6);
    // A character outside 1252 becomes one '?' separator as well.
    EXPECT_NEAR(ParseDegrees("40\xE2\x88\x98" "30'0\""), 40.5, 1e-9);
}

TEST(GreatCircleDistance, Table)
{
    struct Case {
        double lat1, lon1, lat2, lon2, km, tolerance;
    };
    const double pi = std::acos(-1.0);
    const Case cases[] = {
        {51.5074, -0.1278, 40.7128, -74.0060, 5570.0, 5.0},  // London - New York
        {40.7128, -74.0060, 51.5074, -0.1278, 5570.0, 5.0},  // symmetric
        {0.0, 0.0, 0.0, 180.0, 6371.0 * pi, 1e-6},           // antipodes, about 20015.1
        {90.0, 0.0, -90.0, 0.0, 6371.0 * pi, 1e-6},
        {0.0, 0.0, 0.0, 90.0, 6371.0 * pi / 2.0, 1e-6},
        {0.0, 0.0, 90.0, 0.0, 6371.0 * pi / 2.0, 1e-6},
        {0.0, 179.5, 0.0, -179.5, 6371.0 * pi / 180.0, 1e-6},  // across the date line
        {51.5074, -0.1278, 51.5074, -0.1278, 0.0, 1e-3},      // the same point
        {-33.8688, 151.2093, -33.8688, 151.2093, 0.0, 1e-3},
        {90.0, 0.0, 90.0, 123.0, 0.0, 1e-3},                  // the pole at any longitude
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lat1 << "," << c.lon1 << " - " << c.lat2 << "," << c.lon2);
        const double d = GreatCircleDistance(c.lat1, c.lon1, c.lat2, c.lon2);
        EXPECT_FALSE(std::isnan(d));
        EXPECT_NEAR(d, c.km, c.tolerance);
    }
    EXPECT_NEAR(GreatCircleDistance(0.0, 0.0, 0.0, 180.0), 20015.1, 0.1);
}

// Numbers are written and read the same way whatever the user's locale.
TEST(GeoUtilLocale, DecimalCommaLocaleChangesNothing)
{
    const std::string before = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    const std::string formatted = Format(-74.005972, 0x4F);
    const double parsed = ParseDegrees("74°0'21.50\"W");
    const double distance = GreatCircleDistance(51.5074, -0.1278, 40.7128, -74.0060);
    std::setlocale(LC_ALL, before.c_str());

    EXPECT_EQ(formatted, "74°0'21.50\"W");
    EXPECT_NEAR(parsed, -74.005972, 1e-6);
    EXPECT_DOUBLE_EQ(distance, GreatCircleDistance(51.5074, -0.1278, 40.7128, -74.0060));
}
