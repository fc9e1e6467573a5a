#include "mapengine/objects/ObjectMenu.h"

#include <QAction>
#include <QMenu>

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

CObjectMenu CObjectMenu::ObjectDesignPopup()
{
    CObjectMenu menu;
    menu.AppendMenu(MF_STRING, ID_OBJECT_DELETE, "&Delete");
    menu.AppendMenu(MF_STRING, ID_OBJECT_PROPERTIES, "P&roperties");
    menu.AppendMenu(MF_STRING, ID_OBJECT_ADDFEATURE, "&Add Feature");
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
