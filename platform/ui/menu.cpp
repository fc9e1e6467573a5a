/*
 * Keeps a menu as a tree of items, each sub-menu being a CMenu held by its item, and turns it into
 * Qt widgets just for the time it is on screen. Searches and edits by command walk the tree depth
 * first, while work by position stays in one menu. Showing runs from TrackPopupMenu through Track
 * and the tracker hook to ExecQMenu, which has Fill build a QMenu and notes the id of the action
 * triggered. Nothing flows back into the model: choosing a check item leaves its flags as they
 * were, so the caller updates them.
 */
#include "platform/ui/menu.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QWidgetAction>

#include "platform/ui/messagebox.h"
#include "platform/ui/messages.h"
#include "platform/ui/modalloop.h"
#include "platform/ui/wnd/wnd.h"

CMenu::CMenu(const CMenu& other) : m_strName(other.m_strName), m_Items(other.m_Items)
{
    // The member copy above still shares the sub-menus, so each is replaced by a clone. Cloning
    // runs this constructor again, which reaches every depth. The data pointers stay shared: a
    // menu does not own its owner-draw records, and they must outlive the copies too.
    for (Item& item : m_Items)
        if (item.popup)
            item.popup = std::make_shared<CMenu>(*item.popup);
}

CMenu& CMenu::operator=(const CMenu& other)
{
    if (this != &other) {
        // The copy is finished before anything here is given up, so a throw leaves this menu
        // whole, and other may even be one of its own sub-menus.
        CMenu copy(other);
        m_strName = std::move(copy.m_strName);
        m_Items = std::move(copy.m_Items);
    }
    return *this;
}

CMenu CMenu::FromTable(const MenuEntry* rows, size_t count, std::string name)
{
    CMenu menu(std::move(name));
    // The stack of menus being filled, innermost last. In a table of popup row, item, MF_END,
    // item, the first item goes into the sub-menu and the second into the menu itself. The
    // pointers stay good while items are added, because each sub-menu lives in its own allocation
    // and not inside the vector.
    std::vector<CMenu*> open{&menu};
    for (size_t i = 0; i < count; ++i) {
        const MenuEntry& row = rows[i];
        const std::string text = row.text ? row.text : "";
        if (row.flags & MF_END) {
            // The bottom entry is the menu itself and must stay, since open.back() is used for
            // every later row.
            if (open.size() > 1)
                open.pop_back();
        } else if (row.flags & MF_POPUP) {
            open.push_back(&open.back()->AppendPopup(text, row.flags & ~MF_POPUP));
        } else {
            open.back()->AppendMenu(row.flags, row.id, text);
        }
    }
    return menu;
}

void CMenu::AppendMenu(UINT flags, UINT id, const std::string& text, const void* data)
{
    Item item;
    // A separator keeps neither id nor text, whatever the caller passed.
    item.id = (flags & MF_SEPARATOR) ? 0 : id;
    item.flags = flags;
    item.text = (flags & MF_SEPARATOR) ? std::string() : text;
    item.data = data;
    m_Items.push_back(std::move(item));
}

CMenu& CMenu::AppendPopup(const std::string& text, UINT flags)
{
    Item item;
    item.flags = flags | MF_POPUP;
    item.text = text;
    // The popup pointer, not the MF_POPUP flag, is what the rest of the class tests to tell a
    // sub-menu.
    item.popup = std::make_shared<CMenu>(text);
    // The stored copy shares the same CMenu as the local item, so the reference returned stays
    // valid after the local goes, until the item is deleted or the menu's items are replaced.
    m_Items.push_back(item);
    return *item.popup;
}

BOOL CMenu::DeleteMenu(UINT item, UINT flags)
{
    if (flags & MF_BYPOSITION) {
        if (item >= m_Items.size())
            return FALSE;
        m_Items.erase(m_Items.begin() + static_cast<std::ptrdiff_t>(item));
        return TRUE;
    }
    // A sub-menu is searched but never matched itself, so deleting one takes MF_BYPOSITION. The
    // loop must return right after the erase, which invalidates the iterator.
    for (auto it = m_Items.begin(); it != m_Items.end(); ++it) {
        if (it->popup) {
            if (it->popup->DeleteMenu(item, flags))
                return TRUE;
        } else if (!it->IsSeparator() && it->id == item) {
            m_Items.erase(it);
            return TRUE;
        }
    }
    return FALSE;
}

BOOL CMenu::ModifyMenu(UINT item, UINT flags, UINT newId, const std::string& text)
{
    Item* target = nullptr;
    if (flags & MF_BYPOSITION) {
        if (item >= m_Items.size())
            return FALSE;
        target = &m_Items[item];
    } else {
        target = Find(item);
    }
    if (!target)
        return FALSE;
    // The item still owns its sub-menu, so the popup bit survives. All other flags are replaced,
    // not merged: a checked item (0x0008) modified with MF_BYPOSITION | MF_GRAYED (0x0401) ends as
    // 0x0001, grey and no longer checked.
    const UINT kept = target->flags & MF_POPUP;
    target->flags = (flags & ~MF_BYPOSITION) | kept;
    target->id = (flags & MF_SEPARATOR) ? 0 : newId;
    target->text = (flags & MF_SEPARATOR) ? std::string() : text;
    return TRUE;
}

UINT CMenu::GetMenuItemID(int position) const
{
    // Checked here because GetItem throws on a position outside.
    if (position < 0 || position >= GetMenuItemCount())
        return static_cast<UINT>(-1);
    const Item& item = GetItem(position);
    if (item.popup)
        return static_cast<UINT>(-1);
    return item.IsSeparator() ? 0 : item.id;
}

const CMenu::Item* CMenu::FindItem(UINT id) const { return const_cast<CMenu*>(this)->Find(id); }

CMenu::Item* CMenu::Find(UINT id)
{
    for (Item& item : m_Items) {
        if (item.popup) {
            if (Item* inner = item.popup->Find(id))
                return inner;
        } else if (!item.IsSeparator() && item.id == id) {
            return &item;
        }
    }
    return nullptr;
}

std::vector<UINT> CMenu::CommandIds() const
{
    std::vector<UINT> ids;
    for (const Item& item : m_Items) {
        if (item.popup) {
            const std::vector<UINT> inner = item.popup->CommandIds();
            ids.insert(ids.end(), inner.begin(), inner.end());
        } else if (!item.IsSeparator()) {
            ids.push_back(item.id);
        }
    }
    return ids;
}

BOOL CMenu::EditEvery(UINT id, const std::function<void(Item&)>& edit)
{
    BOOL found = FALSE;
    for (Item& item : m_Items) {
        if (item.popup) {
            // The recursive call stands on the right of |=, so it runs even when a match was
            // already found; a short-circuit would leave later duplicates unedited.
            found |= item.popup->EditEvery(id, edit);
        } else if (!item.IsSeparator() && item.id == id) {
            edit(item);
            found = TRUE;
        }
    }
    return found;
}

BOOL CMenu::CheckMenuItem(UINT id, BOOL check)
{
    return EditEvery(id, [check](Item& item) {
        item.flags = check ? (item.flags | MF_CHECKED) : (item.flags & ~MF_CHECKED);
    });
}

BOOL CMenu::EnableMenuItem(UINT id, BOOL grey)
{
    return EditEvery(id, [grey](Item& item) {
        // Either bit makes an item grey, so enabling has to clear both, while greying needs to set
        // just one.
        item.flags = grey ? (item.flags | MF_GRAYED) : (item.flags & ~(MF_GRAYED | MF_DISABLED));
    });
}

BOOL CMenu::CheckMenuRadioItem(UINT first, UINT last, UINT check)
{
    // Looks first and edits second, so a FALSE return leaves all marks untouched. Sub-menus are
    // not searched.
    bool present = false;
    for (const Item& item : m_Items)
        if (!item.popup && !item.IsSeparator() && item.id == check)
            present = true;
    if (!present)
        return FALSE;
    for (Item& item : m_Items) {
        if (item.popup || item.IsSeparator() || item.id < first || item.id > last)
            continue;
        // With ids 10 to 12 and check 11, item 11 gains both bits and items 10 and 12 lose both,
        // so just the marked item counts as a radio item when the menu is shown.
        if (item.id == check)
            item.flags |= MF_CHECKED | MFT_RADIOCHECK;
        else
            item.flags &= ~(MF_CHECKED | MFT_RADIOCHECK);
    }
    return TRUE;
}

void CMenu::SetDefaultItem(int position)
{
    for (int i = 0; i < GetMenuItemCount(); ++i) {
        Item& item = m_Items[static_cast<size_t>(i)];
        // A position that matches no item, such as -1, clears the mark everywhere, and no more
        // than one item can hold it afterwards.
        item.flags = i == position ? (item.flags | MF_DEFAULT) : (item.flags & ~MF_DEFAULT);
    }
}

int CMenu::GetDefaultItem() const
{
    for (int i = 0; i < GetMenuItemCount(); ++i)
        if (GetItem(i).IsDefault())
            return i;
    return -1;
}

QWidget* CMenu::CreateOwnerDrawWidget(const Item&, bool, QAction*) const { return nullptr; }

void CMenu::FillQMenu(QMenu* menu, const std::function<void(UINT id)>& chosen) const { Fill(menu, menu, chosen); }

// Builds one level and calls itself for sub-menus. The root goes along unchanged so that a widget
// row deep inside can close the whole menu. Actions and groups are children of the QMenu they are
// made for and die with it.
void CMenu::Fill(QMenu* menu, QMenu* root, const std::function<void(UINT id)>& chosen) const
{
    QActionGroup* radios = nullptr;
    for (const Item& item : m_Items) {
        if (item.IsSeparator()) {
            menu->addSeparator();
            continue;
        }
        if (item.popup) {
            QMenu* sub = menu->addMenu(QString::fromStdString(item.text));
            sub->setEnabled(!item.IsGrayed());
            item.popup->Fill(sub, root, chosen);
            continue;
        }
        const UINT id = item.id;
        QAction* action = nullptr;
        if (item.flags & MF_OWNERDRAW) {
            auto* widgetAction = new QWidgetAction(menu);
            // The action is made first because the drawing widget is given it; without a widget it
            // is deleted and the row falls back to a text action.
            if (QWidget* drawn = CreateOwnerDrawWidget(item, item.IsDefault(), widgetAction)) {
                widgetAction->setDefaultWidget(drawn);
                // A widget row does not close its menu by itself.
                QObject::connect(widgetAction, &QAction::triggered, root, [root] { root->close(); });
                action = widgetAction;
            } else {
                delete widgetAction;
            }
        }
        if (!action)
            action = new QAction(QString::fromStdString(item.text), menu);
        menu->addAction(action);
        action->setData(id);
        action->setEnabled(!item.IsGrayed());
        if (item.IsChecked() || item.IsRadio()) {
            action->setCheckable(true);
            action->setChecked(item.IsChecked());
            if (item.IsRadio()) {
                // One group for each menu level, made at the first radio item.
                if (!radios)
                    radios = new QActionGroup(menu);
                radios->addAction(action);
            }
        }
        if (item.IsDefault()) {
            QFont bold = action->font();
            bold.setBold(true);
            action->setFont(bold);
        }
        // The lambda holds its own copies of the callback and id, since it runs long after this
        // loop has ended.
        QObject::connect(action, &QAction::triggered, menu, [chosen, id] {
            if (chosen)
                chosen(id);
        });
    }
}

UINT CMenu::ExecQMenu(POINT screen, QWidget* owner) const
{
    if (plat::ProgramEnding())
        return 0;
    QMenu popup(owner);
    UINT chosen = 0;
    FillQMenu(&popup, [&chosen](UINT id) { chosen = id; });
    bool ended = false;
    // Declared after popup and ended so that it is destroyed before them, as its callback refers
    // to both.
    const plat::ModalLoopScope loop([&popup, &ended] {
        ended = true;
        popup.close();
    });
    popup.exec(QPoint(screen.x, screen.y));
    // A menu closed by the program's end counts as no choice, even if an id was noted.
    return ended ? 0 : chosen;
}

CMenu::Tracker& CMenu::TrackerHook()
{
    // Returned by reference, so assigning to the result replaces the tracker for all menus.
    // Storing an empty function makes Track answer 0.
    static Tracker tracker = [](const CMenu& menu, POINT screen, CWnd* owner) { return menu.ExecQMenu(screen, owner); };
    return tracker;
}

UINT CMenu::Track(POINT screen, CWnd* owner) const
{
    if (plat::ProgramEnding() || !TrackerHook())
        return 0;
    return TrackerHook()(*this, screen, owner);
}

UINT CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* owner) const
{
    // Goes through the virtual Track, so an override serves both ways of answering. An item with
    // id 0 cannot be told from no choice.
    const UINT chosen = Track(POINT{x, y}, owner);
    if (flags & TPM_RETURNCMD)
        return chosen;
    if (chosen == 0)
        return FALSE;
    plat::PostMessage(owner, WM_COMMAND, chosen, 0);
    return TRUE;
}
