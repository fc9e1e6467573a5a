/*
 * Writes angles as degree texts, reads such texts back and measures distances on a sphere.
 * FormatDegrees and ParseDegrees work on 1252 bytes inside and convert to or from UTF-8 at their
 * edge. The sign of an angle travels as a hemisphere letter, not as a minus. The functions keep no
 * state between calls.
 */
#include "timecore/GeoUtil.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "platform/base/cnum.h"
#include "platform/base/codepage.h"
#include "platform/base/winmath.h"
#include "timecore/AstroConstants.h"

namespace {

constexpr char kDegreeSign1252[] = "\xB0";
constexpr double kEarthRadiusKm = 6371.0;
// A run longer than this keeps its first characters only.
constexpr size_t kRunLimit = 11;
// Keeps the whole degrees within int.
constexpr double kDegreeLimit = 2147483647.0;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads the run of accepted characters at pos (moving pos past all of it)
// and returns its first kRunLimit characters.
template <typename Accept>
std::string ReadRun(const std::string& text, size_t& pos, Accept accept)
{
    const size_t start = pos;
    // pos also passes the characters beyond the limit, so the caller finds the separator there and
    // not leftover digits.
    while (pos < text.size() && accept(text[pos]))
        ++pos;
    return text.substr(start, std::min(pos - start, kRunLimit));
}

}  // namespace

int FormatDegrees(double degrees, std::string& text, int flags)
{
    // NaN shows as 0; anything beyond the int range as its limit.
    const double value = std::isnan(degrees) ? 0.0 : std::clamp(degrees, -kDegreeLimit, kDegreeLimit);

    // Rounded to the last field shown, hundredths of a second or seconds:
    // 39 degrees 10 minutes typed comes back so, not as 39 9' 59.99".
    const bool hundredths = (flags & DEGREES_COMPACT) == 0 && (flags & 0xF) == 0xF;
    const int64_t perSecond = hundredths ? 100 : 1;
    // Rounding once to a whole count and dividing every field out of it makes the carry come out
    // right: 39.99999 degrees is 143999.964 seconds, rounded to 144000, so 40 degrees 0' 0". At
    // the clamp limit the count is about 7.7e14, well within 64 bits.
    const int64_t total = std::llround(std::fabs(value) * 3600.0 * static_cast<double>(perSecond));
    const int64_t totalSeconds = total / perSecond;
    const long long absDegrees = totalSeconds / 3600;
    const int minutes = static_cast<int>(totalSeconds / 60 % 60);
    const int seconds = static_cast<int>(totalSeconds % 60);
    // As a remainder of the rounded count this is at most 59.99, so two decimals cannot print
    // 60.00 seconds.
    const double decimalSeconds = static_cast<double>(total % (60 * perSecond)) / static_cast<double>(perSecond);

    std::string out;
    if (flags & DEGREES_COMPACT) {
        // Zero minutes are still written when seconds follow, since ParseDegrees tells the fields
        // by position.
        if (seconds != 0)
            out = plat::FormatC("%lld%s%d'%d\"", absDegrees, kDegreeSign1252, minutes, seconds);
        else if (minutes != 0)
            out = plat::FormatC("%lld%s%d'", absDegrees, kDegreeSign1252, minutes);
        else
            out = plat::FormatC("%lld%s", absDegrees, kDegreeSign1252);
    } else {
        if (flags & 0x1)
            out += plat::FormatC("%lld%s", absDegrees, kDegreeSign1252);
        if (flags & 0x3)
            out += plat::FormatC("%d'", minutes);
        if (flags & 0x7) {
            if ((flags & 0xF) == 0xF)
                out += plat::FormatC("%2.2f\"", decimalSeconds);
            else
                out += plat::FormatC("%d\"", seconds);
        }
    }

    // The digits come from the absolute value, so only this letter carries the sign; exactly 0
    // gets none.
    if (flags & DEGREES_NORTH_SOUTH) {
        if (value > 0.0)
            out += 'N';
        else if (value < 0.0)
            out += 'S';
    } else if (flags & DEGREES_EAST_WEST) {
        if (value > 0.0)
            out += 'E';
        else if (value < 0.0)
            out += 'W';
    }

    text = plat::Cp1252ToUtf8(out);
    return 1;
}

double ParseDegrees(const std::string& text)
{
    // In UTF-8 the degree sign is two bytes. The second would pass for the separator after empty
    // minutes, and the 10 of 39 degrees 10' would be read as seconds.
    const std::string s = plat::Utf8ToCp1252(text);
    size_t pos = 0;

    double result = plat::AtoiC(ReadRun(s, pos, IsDigit));
    const bool firstSeparator = pos < s.size();
    if (firstSeparator)
        ++pos;
    if (firstSeparator && pos < s.size()) {
        result += plat::AtoiC(ReadRun(s, pos, IsDigit)) / 60.0;
        const bool secondSeparator = pos < s.size();
        if (secondSeparator)
            ++pos;
        if (secondSeparator && pos < s.size()) {
            const auto digitOrPoint = [](char c) { return IsDigit(c) || c == '.'; };
            result += plat::AtofC(ReadRun(s, pos, digitOrPoint)) / 3600.0;
        }
    }

    // With 39 degrees, 10' and 30" the sum is 39 + 10/60 + 30/3600 = 39.175, and an S makes it
    // -39.175.
    if (s.find_first_of("WwSs") != std::string::npos)
        result = -result;
    return result;
}

double GreatCircleDistance(double latitude1, double longitude1, double latitude2, double longitude2)
{
    // Gives a unit vector from the earth's centre, so the dot product of two is the cosine of the
    // angle between them. Points on the equator at 0 and 90 east give 0, an angle of pi/2 and
    // about 10007.5 km.
    const auto toVector = [](double latitude, double longitude, double v[3]) {
        const double polar = (90.0 - latitude) * DEG_TO_RAD;
        const double lon = longitude * DEG_TO_RAD;
        v[0] = std::sin(polar) * std::cos(lon);
        v[1] = std::sin(polar) * std::sin(lon);
        v[2] = std::cos(polar);
    };
    double a[3], b[3];
    toVector(latitude1, longitude1, a);
    toVector(latitude2, longitude2, b);
    const double dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    const double lengths = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]) *
                           std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
    // Rounding can push the cosine just past 1 for nearby points.
    const double cosine = std::clamp(dot / lengths, -1.0, 1.0);
    return std::acos(cosine) * kEarthRadiusKm;
}
