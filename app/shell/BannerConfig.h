// The banner above the map as its built-in configuration describes it: a
// list of key=value items separated by "|" (string-table entry 102; "."
// means no banner), and where the picture goes in the main window.
#pragma once

#include <string>

#include "platform/base/wintypes.h"
#include "timecore/TimePoint.h"

struct BannerConfig {
    enum Alignment { kCentred = 0, kLeft = 1, kRight = 2 };

    std::string m_strLinkURL;
    // The clickable part, relative to the picture's top-left corner; empty
    // means the whole picture.
    RECT m_rcLink{};
    int m_nUpdateFreq = 1;  // days between checks of the server
    CTimePoint m_tLastRefresh;
    std::string m_strUpdateURL;
    std::string m_strInfoFile;
    std::string m_strInfoButtonLabel;
    std::string m_strInfoDialogTitle;
    int m_nAlignment = kCentred;
};

// Margin of the picture from the window's edges, and the gap below it.
constexpr int kBannerMargin = 8;
constexpr int kBannerGap = 16;
constexpr UINT IDC_BANNER_LINK = 300;

// Whether the configuration describes a banner at all.
bool HasBanner(const std::string& config);

// Fills the members from the configuration. Every key is found anywhere in
// the text (its first occurrence, case-sensitive); its value runs to the
// next "|". Numbers are read as atoi reads them; the link rectangle takes
// its numbers while commas separate them within its value. A missing key
// leaves its member as it was.
void ParseBannerConfig(const std::string& config, BannerConfig& banner);

// The picture's rectangle in the client area: kBannerMargin below the top,
// centred or kBannerMargin from the left or right edge.
RECT PlaceBanner(const RECT& client, int width, int height, int alignment);

// The link label's rectangle over a picture placed at banner.
RECT BannerLinkRect(const RECT& banner, const RECT& link);
