/*
 * Turns an angle into degree, minute and second text, and a projection's description and
 * parameters into lines that start with '#'. The angle text depends on two settings kept for the
 * whole process, which hold from one call to the next until they are set again or reset. The
 * listing uses neither.
 */
#include "mapengine/projection/ProjFormat.h"

#include <cmath>
#include <cstdint>

#include "platform/base/cnum.h"

namespace {

int g_nDecimals = 3;
bool g_bConstantWidth = false;

constexpr double kRadToDeg = 57.29577951308232;

void TrimZeros(std::string& s)
{
    // Without a point the zeros are part of the number: "30" would become "3".
    if (s.find('.') == std::string::npos)
        return;
    while (!s.empty() && s.back() == '0')
        s.pop_back();
    if (!s.empty() && s.back() == '.')
        s.pop_back();
}

}  // namespace

void ProjSetDegreePrecision(int decimals, bool constantWidth)
{
    // A rejected count leaves the width choice as it was too.
    if (decimals < 0 || decimals > 8)
        return;
    g_nDecimals = decimals;
    g_bConstantWidth = constantWidth;
}

void ProjResetDegreePrecision()
{
    g_nDecimals = 3;
    g_bConstantWidth = false;
}

std::string ProjDegreeText(double radians, char pos, char neg)
{
    // Far beyond any angle a projection gives; also keeps the count below
    // the 64-bit range at 8 decimals.
    if (!std::isfinite(radians) || std::fabs(radians) > 1e6)
        return "*";
    std::string text;
    char sign = pos;
    if (radians < 0) {
        radians = -radians;
        if (!pos)
            text = "-";
        else
            sign = neg;
    }
    // Count in units of the last second decimal so that rounding carries
    // into minutes and degrees.
    const int64_t unit = static_cast<int64_t>(std::llround(std::pow(10.0, g_nDecimals)));
    // With 3 decimals, 10d59'59.9996" is 39599999.6 units and rounds to 39600000, which splits
    // into 11 degrees, 0 minutes and 0 seconds.
    const int64_t total = std::llround(radians * kRadToDeg * 3600.0 * static_cast<double>(unit));
    const int64_t deg = total / (3600 * unit);
    const int64_t min = (total / (60 * unit)) % 60;
    const double sec = static_cast<double>(total % (60 * unit)) / static_cast<double>(unit);
    const std::string tail = sign ? std::string(1, sign) : std::string();

    if (g_bConstantWidth) {
        // Two digits, the point and the decimals: 3 decimals give width 6, as in "05.000". With no
        // decimals no point is printed.
        const int width = g_nDecimals ? g_nDecimals + 3 : 2;
        text += plat::FormatC("%lldd%02lld'%0*.*f\"", static_cast<long long>(deg),
                              static_cast<long long>(min), width, g_nDecimals, sec);
        return text + tail;
    }
    std::string secText = plat::FormatC("%.*f", g_nDecimals, sec);
    TrimZeros(secText);
    // Zero seconds are left out, then zero minutes; minutes stay when seconds follow, as in
    // "40d0'15.5"".
    if (secText != "0")
        text += plat::FormatC("%lldd%lld'%s\"", static_cast<long long>(deg),
                              static_cast<long long>(min), secText.c_str());
    else if (min)
        text += plat::FormatC("%lldd%lld'", static_cast<long long>(deg), static_cast<long long>(min));
    else
        text += plat::FormatC("%lldd", static_cast<long long>(deg));
    return text + tail;
}

std::string ProjParameterListing(const char* description, const std::vector<std::string>& params)
{
    std::string text;
    if (description && *description) {
        std::string line;
        for (const char* p = description;; ++p) {
            // The terminator also ends a line, so text after the last newline is not lost.
            if (*p == '\n' || *p == '\0') {
                text += "#" + line + "\n";
                line.clear();
                if (*p == '\0')
                    break;
            } else {
                line += *p;
            }
        }
    }
    constexpr size_t kWidth = 78;
    std::string line = "#";
    for (const std::string& param : params) {
        const std::string word = " +" + param;
        // A word too long for any line still gets one to itself, with no bare "#" before it.
        if (line.size() > 1 && line.size() + word.size() > kWidth) {
            text += line + "\n";
            line = "#";
        }
        line += word;
    }
    if (line.size() > 1)
        text += line + "\n";
    return text;
}
