/*
 * Builds a popup menu with one item for each clock, sorted by city name, and runs it at a point of
 * a tray. PickCity turns the client point into a screen point, has BuildCityMenu make the menu
 * anew and passes on what TrackMenu returns. A command is ID_CITY_MENU_FIRST plus the clock's
 * index, so the caller gets the clock back by subtracting, whatever the sort did to the order.
 */
#include "app/trays/CityMenu.h"

#include <cstring>
#include <string>
#include <vector>

#include "app/clocks/Clock.h"
#include "app/trays/InfoTrayHost.h"
#include "platform/base/codepage.h"
#include "platform/ui/wnd/wnd.h"
#include "timecore/City.h"

namespace infotray {

CMenu BuildCityMenu(const CInfoTrayHost* host)
{
    CMenu menu;
    const int count = host ? host->GetClockCount() : 0;
    if (count <= 0) {
        menu.AppendMenu(MF_STRING | MF_GRAYED, ID_CITY_MENU_FIRST, "Blank");
        return menu;
    }
    auto name = [&](int i) {
        const CClock* c = host->GetClock(i);
        return c && c->GetCity() ? c->GetCity()->GetName() : std::string();
    };
    struct Entry {
        std::string key;  // 1252 bytes: the sort order
        std::string name;
        UINT id;
    };
    std::vector<Entry> entries;
    for (int i = 0; i < count; ++i) {
        Entry e{plat::Utf8ToCp1252(name(i)), name(i), ID_CITY_MENU_FIRST + static_cast<UINT>(i)};
        size_t at = 0;
        // The new entry goes behind those that compare less or equal, so clocks with the same name
        // keep their order.
        while (at < entries.size() && std::strcmp(entries[at].key.c_str(), e.key.c_str()) <= 0)
            ++at;
        entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(at), e);
    }
    for (const Entry& e : entries) {
        // A city name may hold '&'; it is no mnemonic here.
        std::string text;
        for (char c : e.name) {
            text += c;
            if (c == '&')
                text += '&';
        }
        menu.AppendMenu(MF_STRING, e.id, text);
    }
    return menu;
}

UINT TrackMenu(CWnd* owner, const CMenu& menu, POINT screen)
{
    return menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RETURNCMD, screen.x, screen.y, owner);
}

UINT PickCity(CWnd* tray, const CInfoTrayHost* host, POINT client)
{
    const QPoint screen = tray->mapToGlobal(QPoint(client.x, client.y));
    return TrackMenu(tray, BuildCityMenu(host), POINT{screen.x(), screen.y()});
}

}  // namespace infotray
