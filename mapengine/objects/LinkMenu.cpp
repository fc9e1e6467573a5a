/*
 * Shows an object's links as a popup whose rows paint themselves. Track hands the menu to a
 * replaceable tracker, which by default runs ExecQMenu; CreateOwnerDrawWidget supplies a
 * LinkItemWidget for an item with a link record. The row takes its size from MeasureItem once,
 * then calls DrawItem at every paint, turning mouse hover into the selected state. MeasureItem and
 * DrawItem share one layout, so a margin changed in one must change in the other.
 */
#include "mapengine/objects/LinkMenu.h"

#include <algorithm>
#include <cstring>

#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QWidgetAction>

#include "mapengine/draw/GOUtility.h"
#include "mapengine/objects/InformationLink.h"
#include "platform/ui/gdi/gdiconst.h"
#include "platform/ui/gdi/gdiobjects.h"
#include "platform/ui/gdi/syscolors.h"
#include "platform/ui/wnd/wnd.h"

namespace {

constexpr COLORREF kKeyColour = RGB(255, 0, 255);

std::string Caption(const LinkMenuItem& item)
{
    // The length stops at the array's end, so a caption that fills it without a closing zero is
    // still read within bounds.
    return std::string(item.caption, strnlen(item.caption, sizeof item.caption));
}

}  // namespace

CFont CLinkMenu::GuiFont(bool bold)
{
    LOGFONTA lf;
    // 8 * 96 / 72 is 10.7, rounded to 11; the minus sign asks for character height rather than
    // cell height.
    lf.lfHeight = -11;  // 8 points at 96 dots per inch
    lf.lfWeight = bold ? 700 : 400;
    std::strncpy(lf.lfFaceName, "MS Sans Serif", sizeof lf.lfFaceName - 1);
    return CFont(lf);
}

SIZE CLinkMenu::MeasureItem(const LinkMenuItem& item) const
{
    QImage scratch(1, 1, QImage::Format_RGB32);
    CDC dc(&scratch);
    dc.SelectObject(GuiFont(false));
    const SIZE text = dc.GetTextExtent(Caption(item));
    // DrawItem starts the text 24 pixels in, so 48 leaves another 24 after it. A text of 100 by 13
    // gives 148 by 20, the minimum height; one 18 high gives 22.
    return SIZE{text.cx + 48, std::max<LONG>(text.cy + 4, 20)};
}

void CLinkMenu::DrawItem(CDC* dc, const RECT& rc, UINT state, const LinkMenuItem& item) const
{
    if (!dc)
        return;
    const CFont oldFont = dc->SelectObject(GuiFont((state & ODS_DEFAULT) != 0));
    COLORREF text = GetSysColor(COLOR_MENUTEXT);
    if (state & ODS_SELECTED) {
        const RECT column{rc.left, rc.top, rc.left + kIconColumn, rc.bottom};
        dc->FillSolidRect(RECT{column.right, rc.top, rc.right, rc.bottom}, GetSysColor(COLOR_HIGHLIGHT));
        text = GetSysColor(COLOR_HIGHLIGHTTEXT);
        dc->FillSolidRect(column, GetSysColor(COLOR_BTNFACE));
        // A raised frame round the icon column.
        const int r = column.right - 1;
        const int b = column.bottom - 1;
        CPen oldPen = dc->SelectObject(CPen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT)));
        dc->MoveTo(column.left, b);
        dc->LineTo(column.left, column.top);
        dc->LineTo(r, column.top);
        dc->SelectObject(CPen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW)));
        dc->LineTo(r, b);
        // LineTo leaves out its end pixel, so the line runs one past the left edge to cover the
        // corner. With a column from 0 to 20 and a row 20 high, the shadow goes from (19, 0) to
        // (19, 19), then to (-1, 19).
        dc->LineTo(column.left - 1, b);
        dc->SelectObject(oldPen);
    } else {
        dc->FillSolidRect(rc, GetSysColor(COLOR_MENU));
    }
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    const COLORREF oldText = dc->SetTextColor(text);

    const int image = CInformationLink::GetKindImageIndex(item.kind);
    static CBitmap strip;
    static bool tried = false;
    // The strip is loaded once and shared by all link menus; a failed load is not tried again at
    // each paint, and rows then show text only.
    if (!tried) {
        tried = true;
        strip.LoadBitmap(kLinkKindBitmap);
    }
    if (image >= 0 && !strip.IsNull()) {
        CDC src;
        src.CreateCompatibleDC(dc);
        src.SelectObject(&strip);
        CGOUtility::DrawTransparent(dc, rc.left + 2, rc.top + 2, kLinkKindIconSize, kLinkKindIconSize, &src,
                                    image * kLinkKindIconSize, 0, kKeyColour);
    }
    dc->TextOut(rc.left + 24, rc.top + 3, Caption(item));
    dc->SetTextColor(oldText);
    dc->SetBkMode(oldMode);
    dc->SelectObject(oldFont);
}

namespace {

// One owner-drawn row of the popup while it is shown.
class LinkItemWidget : public QWidget {
public:
    LinkItemWidget(const CLinkMenu* menu, const LinkMenuItem* item, bool isDefault, QWidgetAction* action)
        : m_menu(menu), m_item(item), m_default(isDefault), m_action(action)
    {
        const SIZE s = menu->MeasureItem(*item);
        setFixedSize(s.cx, s.cy);
        setMouseTracking(true);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QImage image(size(), QImage::Format_RGB32);
        CDC dc(&image);
        // A hovered default row carries both states and comes out bold and highlighted.
        UINT state = m_default ? ODS_DEFAULT : 0;
        if (m_hover)
            state |= ODS_SELECTED;
        m_menu->DrawItem(&dc, RECT{0, 0, width(), height()}, state, *m_item);
        QPainter(this).drawImage(0, 0, image);
    }
    void enterEvent(QEnterEvent*) override
    {
        m_hover = true;
        update();
    }
    void leaveEvent(QEvent*) override
    {
        m_hover = false;
        update();
    }
    void mouseReleaseEvent(QMouseEvent*) override { m_action->trigger(); }

private:
    const CLinkMenu* m_menu;
    const LinkMenuItem* m_item;
    bool m_default;
    QWidgetAction* m_action;
    bool m_hover = false;
};

UINT RunLinkMenu(const CLinkMenu& menu, POINT screen, CWnd* owner) { return menu.ExecQMenu(screen, owner); }

}  // namespace

QWidget* CLinkMenu::CreateOwnerDrawWidget(const Item& item, bool isDefault, QAction* action) const
{
    auto* widgetAction = qobject_cast<QWidgetAction*>(action);
    // Without a link record or a QWidgetAction a row has nothing to draw or trigger, so none is
    // made. The data pointer is cast unchecked: it must point to a LinkMenuItem.
    if (!item.data || !widgetAction)
        return nullptr;
    return new LinkItemWidget(this, static_cast<const LinkMenuItem*>(item.data), isDefault, widgetAction);
}

CLinkMenu::LinkTracker& CLinkMenu::LinkTrackerHook()
{
    static LinkTracker tracker = RunLinkMenu;
    return tracker;
}

UINT CLinkMenu::Track(POINT screen, CWnd* owner) const
{
    // An emptied hook counts as nothing chosen.
    return LinkTrackerHook() ? LinkTrackerHook()(*this, screen, owner) : 0;
}
