/*
 * Converts between a site's one-line text and its fields. Parsing first cuts the text into
 * comma-separated spans, then assigns fields by counting from both ends; formatting writes the
 * same seven-field order, so its output can be parsed back.
 */
#include "mapengine/objects/SiteDefinition.h"

#include <utility>
#include <vector>

#include "platform/base/cnum.h"
#include "platform/base/codepage.h"
#include "timecore/GeoUtil.h"

bool ParseSiteDefinition(const std::string& text, SiteDefinition* out)
{
    // Length is counted after conversion, so an accented letter of two UTF-8 bytes counts once. On
    // failure *out stays untouched.
    if (!out || plat::Utf8ToCp1252(text).size() > kMaxSiteDefinitionLength)
        return false;
    // Spans [begin, end) of the runs between commas; a run of commas
    // separates once.
    std::vector<std::pair<size_t, size_t>> spans;
    size_t i = 0;
    while (i < text.size()) {
        // Empty fields leave no span, so "a,,b" gives two fields and later ones move up.
        while (i < text.size() && text[i] == ',')
            ++i;
        const size_t begin = i;
        while (i < text.size() && text[i] != ',')
            ++i;
        if (i > begin)
            spans.emplace_back(begin, i);
    }
    auto field = [&](size_t k) {
        return k < spans.size() ? text.substr(spans[k].first, spans[k].second - spans[k].first) : std::string();
    };
    SiteDefinition d;
    d.longitude = ParseDegrees(field(0));
    d.latitude = ParseDegrees(field(1));
    if (spans.size() >= 7) {
        const size_t n = spans.size();
        // With eight spans, as in "1,2,Paris,France,0,Default,5,1", n - 5 is 3 and the name is
        // "Paris,France", inner commas kept.
        d.name = text.substr(spans[2].first, spans[n - 5].second - spans[2].first);
        d.linkKind = plat::AtoiC(field(n - 4));
        d.linkCaption = field(n - 3);
        d.linkData = field(n - 2);
        d.symbol = plat::AtoiC(field(n - 1));
    } else {
        d.name = field(2);
        d.linkKind = plat::AtoiC(field(3));
        d.linkCaption = field(4);
        d.linkData = field(5);
        d.symbol = plat::AtoiC(field(6));
    }
    *out = std::move(d);
    return true;
}

std::string FormatClockSiteDefinition(double longitude, double latitude, const std::string& name, intptr_t city)
{
    std::string lon;
    std::string lat;
    FormatDegrees(longitude, lon, DEGREES_DEGREES | DEGREES_MINUTES | DEGREES_SECONDS | DEGREES_EAST_WEST);
    FormatDegrees(latitude, lat, DEGREES_DEGREES | DEGREES_MINUTES | DEGREES_SECONDS | DEGREES_NORTH_SOUTH);
    // The cast matches %lld whatever the width of intptr_t.
    return lon + "," + lat + "," + name + ",0,Default," + plat::FormatC("%lld", static_cast<long long>(city)) + ",1";
}
