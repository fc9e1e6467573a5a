// The menu of clock cities that a click on a clock of the Time Difference or
// More Information tray opens.
#pragma once

#include "platform/base/wintypes.h"
#include "platform/ui/menu.h"

class CInfoTrayHost;
class CWnd;

// Commands of the city menus: clock i of the Clocks tray.
constexpr UINT ID_CITY_MENU_FIRST = 32783;

namespace infotray {

// The clock cities in byte order of their 1252 names, equal names in clock
// order, each with the command of its clock ('&' in a name is shown as it
// is). Without clocks the one item "Blank" stays grey.
CMenu BuildCityMenu(const CInfoTrayHost* host);

// Shows the menu at a screen point; gives the chosen command or 0.
UINT TrackMenu(CWnd* owner, const CMenu& menu, POINT screen);
// The city menu of the host shown at a client point of the tray; gives the
// chosen command or 0.
UINT PickCity(CWnd* tray, const CInfoTrayHost* host, POINT client);

}  // namespace infotray
