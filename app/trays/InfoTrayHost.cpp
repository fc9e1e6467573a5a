/*
 * Helpers for the trays: a font by point size, the menu of clock cities, an off-screen bitmap that
 * follows the content's size, and push buttons that report to their tray as WM_COMMAND. FitBitmap
 * makes the bitmap when a picture is about to be drawn, while DropBitmapUnlessFits only releases
 * one of the wrong size, so a run of layouts creates no bitmaps. MakeButton gives a button its
 * font and command, PlaceButton its position.
 */
#include "app/trays/InfoTrayHost.h"

#include <algorithm>
#include <cstring>

#include <QPushButton>

#include "app/clocks/Clock.h"
#include "platform/base/codepage.h"
#include "platform/ui/gdi/dc.h"
#include "platform/ui/gdi/fontmap.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/wnd/wnd.h"
#include "timecore/City.h"

namespace infotray {

CFont ArialFont(CDC* dc, int points)
{
    LOGFONTA lf;
    const int dpi = dc ? dc->GetDeviceCaps(LOGPIXELSY) : 96;
    // A negative height asks for the height of the characters without the internal leading: 9
    // points at 96 dpi give -864 / 72 = -12.
    lf.lfHeight = -(points * dpi) / 72;
    lf.lfWeight = FW_NORMAL;
    plat::SetFaceName(lf, "Arial");
    return CFont(lf);
}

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
        // The id is fixed before sorting, so it still names the clock's index wherever the entry
        // lands.
        Entry e{plat::Utf8ToCp1252(name(i)), name(i), ID_CITY_MENU_FIRST + static_cast<UINT>(i)};
        size_t at = 0;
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

namespace {

SIZE ContentSize(const RECT& content)
{
    // At least 1 by 1, so that an empty rectangle still asks for a bitmap that can be created.
    return SIZE{std::max<LONG>(1, content.right - content.left), std::max<LONG>(1, content.bottom - content.top)};
}

bool Fits(const CBitmap& bitmap, SIZE want)
{
    const SIZE now = bitmap.GetSize();
    return !bitmap.IsNull() && now.cx == want.cx && now.cy == want.cy;
}

}  // namespace

bool FitBitmap(CBitmap& bitmap, const RECT& content)
{
    const SIZE want = ContentSize(content);
    if (Fits(bitmap, want))
        return false;
    // The caller learns from true that the bitmap is new and holds nothing of the old picture.
    bitmap.CreateBitmap(want.cx, want.cy);
    return true;
}

void DropBitmapUnlessFits(CBitmap& bitmap, const RECT& content)
{
    if (!bitmap.IsNull() && !Fits(bitmap, ContentSize(content)))
        bitmap.DeleteObject();
}

QPushButton* MakeButton(CWnd* tray, UINT id, const std::string& text, const CFont& font, bool visible)
{
    // The tray is the parent and owns the button.
    auto* button = new QPushButton(QString::fromStdString(text), tray);
    button->setFont(font.QtFont());
    button->setFocusPolicy(Qt::TabFocus);
    // With the tray as context object the connection ends when the tray goes, so the captured
    // pointer is not used after that.
    QObject::connect(button, &QPushButton::clicked, tray,
                     [tray, id] { plat::Guarded([&] { plat::SendMessage(tray, WM_COMMAND, id, 0); }); });
    button->setVisible(visible);
    return button;
}

void PlaceButton(QPushButton* button, const RECT& rc, bool show)
{
    if (!button)
        return;
    // The place comes before showing, so the button does not appear at its old one.
    button->setGeometry(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
    button->setVisible(show);
}

}  // namespace infotray
