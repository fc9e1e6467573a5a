// What the Time Difference, More Information and About trays ask of the main
// control, and the pieces they share: their text font, their push buttons
// and the menu of clock cities that a click on one of their clocks opens.
#pragma once

#include <string>
#include <vector>

#include "platform/base/wintypes.h"
#include "platform/ui/gdi/gdiobjects.h"
#include "platform/ui/menu.h"

class CClock;
class CDC;
class CWnd;
class QPushButton;

class CInfoTrayHost {
public:
    virtual ~CInfoTrayHost() = default;
    // The clocks of the Clocks tray, in their order.
    virtual int GetClockCount() const = 0;
    virtual CClock* GetClock(int index) const = 0;
    virtual BOOL IsDatePickerAvailable() const { return TRUE; }
    // The dialogs behind the More Information buttons: the annual sun chart
    // (ID_INFO_SOLAR_DATA), the lunar data (ID_INFO_LUNAR_DATA) and the
    // specific date (ID_INFO_SPECIFIC_DATE), each for the tray's clock.
    virtual void RunClockDialog(UINT command, CClock* clock)
    {
        (void)command;
        (void)clock;
    }
    // Specific Date fixed the display clock or let it go: the tray's clock,
    // the other trays and the map's day and night follow it.
    virtual void DisplayClockChanged() {}
};

// Commands of the city menus: clock i of the Clocks tray.
constexpr UINT ID_CITY_MENU_FIRST = 32783;

namespace infotray {

// "Arial" of the points, normal weight, in the DC's resolution (96 dots per
// inch without a DC).
CFont ArialFont(CDC* dc, int points);
// "Arial" 9 points: the trays' text and that of their dialogs.
inline CFont TrayFont(CDC* dc) { return ArialFont(dc, 9); }

// The clock cities in byte order of their 1252 names, equal names in clock
// order, each with the command of its clock ('&' in a name is shown as it
// is). Without clocks the one item "Blank" stays grey.
CMenu BuildCityMenu(const CInfoTrayHost* host);

// Shows the menu at a screen point; gives the chosen command or 0.
UINT TrackMenu(CWnd* owner, const CMenu& menu, POINT screen);
// The city menu of the host shown at a client point of the tray; gives the
// chosen command or 0.
UINT PickCity(CWnd* tray, const CInfoTrayHost* host, POINT client);

// Gives the tray's bitmap the size of its content, at least 1 x 1; a bitmap
// of that size already is kept with what it holds. True when it is new.
bool FitBitmap(CBitmap& bitmap, const RECT& content);
// A layout drops a bitmap of another size; the next paint makes one of the
// size then, so a run of layouts makes one bitmap, not one each.
void DropBitmapUnlessFits(CBitmap& bitmap, const RECT& content);

// A push button child of the tray that sends WM_COMMAND id to it.
QPushButton* MakeButton(CWnd* tray, UINT id, const std::string& text, const CFont& font, bool visible);
// Moves a button (client coordinates) and shows or hides it.
void PlaceButton(QPushButton* button, const RECT& rc, bool show);

}  // namespace infotray
