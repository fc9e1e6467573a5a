#include "app/trays/InfoTrayHost.h"

#include <algorithm>
#include <cstring>

#include <QMenu>
#include <QPushButton>

#include "app/clocks/Clock.h"
#include "platform/base/codepage.h"
#include "platform/ui/gdi/dc.h"
#include "platform/ui/gdi/fontmap.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/wnd/wnd.h"
#include "timecore/City.h"

namespace infotray {

CFont TrayFont(CDC* dc)
{
    LOGFONTA lf;
    const int dpi = dc ? dc->GetDeviceCaps(LOGPIXELSY) : 96;
    lf.lfHeight = -(9 * dpi) / 72;
    lf.lfWeight = FW_NORMAL;
    plat::SetFaceName(lf, "Arial");
    return CFont(lf);
}

std::vector<MenuItem> BuildCityMenu(const CInfoTrayHost* host)
{
    std::vector<MenuItem> items{{ID_CITY_MENU_FIRST, "Blank", true}};
    const int count = host ? host->GetClockCount() : 0;
    if (count <= 0)
        return items;
    auto name = [&](int i) {
        const CClock* c = host->GetClock(i);
        return c && c->GetCity() ? c->GetCity()->GetName() : std::string();
    };
    items[0] = MenuItem{ID_CITY_MENU_FIRST, name(0), false};
    std::vector<std::string> keys{plat::Utf8ToCp1252(items[0].text)};
    for (int i = 1; i < count; ++i) {
        MenuItem item{ID_CITY_MENU_FIRST + static_cast<UINT>(i), name(i), false};
        const std::string key = plat::Utf8ToCp1252(item.text);
        size_t at = 0;
        while (at < keys.size() && std::strcmp(keys[at].c_str(), key.c_str()) <= 0)
            ++at;
        items.insert(items.begin() + static_cast<std::ptrdiff_t>(at), item);
        keys.insert(keys.begin() + static_cast<std::ptrdiff_t>(at), key);
    }
    return items;
}

UINT TrackMenu(CWnd* owner, const std::vector<MenuItem>& items, POINT screen)
{
    QMenu menu(owner);
    for (const MenuItem& item : items) {
        // A city name may hold '&'; it is no mnemonic here.
        QString text = QString::fromStdString(item.text);
        text.replace(QLatin1Char('&'), QLatin1String("&&"));
        QAction* action = menu.addAction(text);
        action->setData(item.id);
        action->setEnabled(!item.grayed);
    }
    QAction* chosen = menu.exec(QPoint(screen.x, screen.y));
    return chosen ? chosen->data().toUInt() : 0;
}

UINT PickCity(CWnd* tray, const CInfoTrayHost* host, POINT client)
{
    const QPoint screen = tray->mapToGlobal(QPoint(client.x, client.y));
    return TrackMenu(tray, BuildCityMenu(host), POINT{screen.x(), screen.y()});
}

void FitBitmap(CBitmap& bitmap, const RECT& content)
{
    const int w = std::max<LONG>(1, content.right - content.left);
    const int h = std::max<LONG>(1, content.bottom - content.top);
    const SIZE now = bitmap.GetSize();
    if (bitmap.IsNull() || now.cx != w || now.cy != h)
        bitmap.CreateBitmap(w, h);
}

QPushButton* MakeButton(CWnd* tray, UINT id, const std::string& text, const CFont& font, bool visible)
{
    auto* button = new QPushButton(QString::fromStdString(text), tray);
    button->setFont(font.QtFont());
    button->setFocusPolicy(Qt::TabFocus);
    QObject::connect(button, &QPushButton::clicked, tray,
                     [tray, id] { plat::Guarded([&] { plat::SendMessage(tray, WM_COMMAND, id, 0); }); });
    button->setVisible(visible);
    return button;
}

void PlaceButton(QPushButton* button, const RECT& rc, bool show)
{
    if (!button)
        return;
    button->setGeometry(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
    button->setVisible(show);
}

}  // namespace infotray
