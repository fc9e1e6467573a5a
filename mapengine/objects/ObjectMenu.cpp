#include "mapengine/objects/ObjectMenu.h"

#include <QAction>
#include <QMenu>

#include "mapengine/engine/MapEngineMenu.h"
#include "platform/ui/wnd/wnd.h"

void CObjectMenu::AppendMenu(UINT flags, UINT id, const std::string& text, const void* data)
{
    Item item;
    item.id = id;
    item.flags = flags;
    item.text = text;
    item.data = data;
    m_Items.push_back(std::move(item));
}

BOOL CObjectMenu::EnableMenuItem(UINT id, BOOL grey)
{
    for (Item& item : m_Items) {
        if (item.id == id) {
            item.flags = grey ? (item.flags | MF_GRAYED) : (item.flags & ~MF_GRAYED);
            return TRUE;
        }
    }
    return FALSE;
}

const CObjectMenu::Item* CObjectMenu::FindItem(UINT id) const
{
    for (const Item& item : m_Items) {
        if (item.id == id)
            return &item;
    }
    return nullptr;
}

BOOL CObjectMenu::DeleteMenu(UINT item, UINT flags)
{
    if (flags & MF_BYPOSITION) {
        if (item >= m_Items.size())
            return FALSE;
        m_Items.erase(m_Items.begin() + static_cast<std::ptrdiff_t>(item));
        return TRUE;
    }
    for (auto it = m_Items.begin(); it != m_Items.end(); ++it) {
        if (!(it->flags & MF_SEPARATOR) && it->id == item) {
            m_Items.erase(it);
            return TRUE;
        }
    }
    return FALSE;
}

BOOL CObjectMenu::CheckMenuRadioItem(UINT first, UINT last, UINT check)
{
    if (!FindItem(check))
        return FALSE;
    for (Item& item : m_Items) {
        if (item.flags & MF_SEPARATOR || item.id < first || item.id > last)
            continue;
        if (item.id == check)
            item.flags |= MF_CHECKED | MFT_RADIOCHECK;
        else
            item.flags &= ~(MF_CHECKED | MFT_RADIOCHECK);
    }
    return TRUE;
}

CObjectMenu CObjectMenu::ObjectDesignPopup() { return Popup(MENU_GOBJECTDESIGN); }

CObjectMenu CObjectMenu::Popup(int index)
{
    const CMapMenu source = LoadEngineMenu(index);
    CObjectMenu menu;
    for (int i = 0; i < source.GetMenuItemCount(); ++i) {
        const CMapMenu::Item& item = source.GetItem(i);
        // The object popups have no sub-menus.
        if (!item.popup)
            menu.AppendMenu(item.flags, item.id, item.text);
    }
    return menu;
}

namespace {

UINT RunQMenu(const CObjectMenu& menu, POINT screen, CWnd* owner)
{
    QMenu popup(owner);
    for (int i = 0; i < menu.GetMenuItemCount(); ++i) {
        const CObjectMenu::Item& item = menu.GetItem(i);
        if (item.flags & MF_SEPARATOR) {
            popup.addSeparator();
            continue;
        }
        QAction* action = popup.addAction(QString::fromStdString(item.text));
        action->setData(item.id);
        action->setEnabled(!(item.flags & MF_GRAYED));
        if (item.flags & MF_CHECKED) {
            action->setCheckable(true);
            action->setChecked(true);
        }
        if (i == menu.GetDefaultItem()) {
            QFont bold = action->font();
            bold.setBold(true);
            action->setFont(bold);
        }
    }
    QAction* chosen = popup.exec(QPoint(screen.x, screen.y));
    return chosen ? chosen->data().toUInt() : 0;
}

}  // namespace

CObjectMenu::Tracker& CObjectMenu::TrackerHook()
{
    static Tracker tracker = RunQMenu;
    return tracker;
}

UINT CObjectMenu::Track(POINT screen, CWnd* owner) const
{
    return TrackerHook() ? TrackerHook()(*this, screen, owner) : 0;
}
