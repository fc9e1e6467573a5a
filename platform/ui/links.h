// Opening addresses through the desktop. Web and mail addresses open at
// once; anything else (local files, other schemes) is opened only after the
// user agreed, a text without a scheme as a file named from the working
// folder. No program is ever started by us.
#pragma once

#include <functional>
#include <string>

class QUrl;

namespace plat {

// Results, in the numbering the link reports use: above 32 is success.
constexpr int kLinkOpened = 33;
constexpr int kLinkNotFound = 2;     // empty address
constexpr int kLinkNoHandler = 31;   // the desktop could not open it
constexpr int kLinkDeclined = -1;    // the user said No; nothing to report

// Opens the address (UTF-8) and gives one of the results above.
int OpenLink(const std::string& url);

// True for the schemes that open without asking: http, https, mailto.
bool IsWebAddress(const std::string& url);

// The desktop's opener (QDesktopServices::openUrl); tests put a fake here.
// An empty function restores the desktop's. Gives the previous one.
using LinkOpener = std::function<bool(const QUrl& url)>;
LinkOpener SetLinkOpener(LinkOpener opener);

}  // namespace plat
