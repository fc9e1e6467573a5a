/*
 * Turns the banner's configuration text into a BannerConfig and works out where the picture and
 * its clickable area go. ParseBannerConfig looks up each key on its own, so the order of the items
 * does not matter, and overwrites only the members whose key is present. The two placement
 * functions keep no state: the rectangle from PlaceBanner is meant as the banner argument of
 * BannerLinkRect, which shifts the link from picture to client coordinates.
 */
#include "app/shell/BannerConfig.h"

#include "platform/base/cnum.h"
#include "platform/base/winmath.h"

namespace {

// The value after key, up to the next "|"; false when the key is missing.
bool FindValue(const std::string& config, const char* key, std::string& value)
{
    const size_t at = config.find(key);
    if (at == std::string::npos)
        return false;
    const size_t start = at + std::char_traits<char>::length(key);
    const size_t bar = config.find('|', at);
    // A last item without a closing bar runs to the end of the text.
    value = config.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
    return true;
}

RECT ParseLinkRect(const std::string& value)
{
    RECT r{};
    LONG* fields[] = {&r.left, &r.top, &r.right, &r.bottom};
    size_t pos = 0;
    // Sides without a number stay 0: "10,20" gives left 10, top 20, right 0, bottom 0, an empty
    // rectangle that BannerLinkRect widens to the whole picture.
    for (LONG* field : fields) {
        *field = plat::AtoiC(value.substr(pos));
        const size_t comma = value.find(',', pos);
        if (comma == std::string::npos)
            break;
        pos = comma + 1;
    }
    return r;
}

}  // namespace

bool HasBanner(const std::string& config) { return !config.empty() && config[0] != '.'; }

void ParseBannerConfig(const std::string& config, BannerConfig& banner)
{
    std::string value;
    if (FindValue(config, "linkto=", value))
        banner.m_strLinkURL = value;
    if (FindValue(config, "linkrect=", value))
        banner.m_rcLink = ParseLinkRect(value);
    if (FindValue(config, "updatefreq=", value))
        banner.m_nUpdateFreq = plat::AtoiC(value);
    if (FindValue(config, "updateurl=", value))
        banner.m_strUpdateURL = value;
    if (FindValue(config, "info=", value))
        banner.m_strInfoFile = value;
    if (FindValue(config, "infobuttonlabel=", value))
        banner.m_strInfoButtonLabel = value;
    if (FindValue(config, "infodialogtitle=", value))
        banner.m_strInfoDialogTitle = value;
    // An unknown word centres the picture, while a missing key keeps the earlier alignment.
    if (FindValue(config, "banneralign=", value))
        banner.m_nAlignment = value == "left" ? BannerConfig::kLeft
                              : value == "right" ? BannerConfig::kRight
                                                 : BannerConfig::kCentred;
}

RECT PlaceBanner(const RECT& client, int width, int height, int alignment)
{
    RECT b{client.left, client.top + kBannerMargin, client.right, client.top + kBannerMargin + height};
    switch (alignment) {
    case BannerConfig::kCentred:
        // A picture wider than the client area overhangs both sides: client 0 to 200 and width 300
        // give left -50, right 250.
        b.left = client.left + (client.right - client.left) / 2 - width / 2;
        b.right = b.left + width;
        break;
    case BannerConfig::kLeft:
        b.left = client.left + kBannerMargin;
        b.right = b.left + width;
        break;
    case BannerConfig::kRight:
        b.right = client.right - kBannerMargin;
        b.left = b.right - width;
        break;
    default: break;
    }
    return b;
}

RECT BannerLinkRect(const RECT& banner, const RECT& link)
{
    if (IsRectEmpty(link))
        return banner;
    return RECT{banner.left + link.left, banner.top + link.top, banner.left + link.right, banner.top + link.bottom};
}
