// Builds a dialog from a template written in code: the dialog's size and
// each control's rectangle in dialog units, with the control's id.
// Radio buttons placed one after another form one group (a button group of
// their own, so that two groups on one dialog do not clear each other);
// any other control ends the group, and NewGroup() starts a fresh one.
#pragma once

#include <string>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "platform/base/wintypes.h"

namespace plat {

class DialogTemplate {
public:
    // Sizes the dialog (dialog units), gives it the dialog font and the title.
    // A dialog window (not a page) is made wider when its title would not
    // show whole otherwise; ExtraWidth tells by how much.
    DialogTemplate(QWidget* dialog, int cxDlu, int cyDlu, const std::string& titleUtf8 = {});
    // Dialog units the dialog was made wider than asked, for its caption.
    int ExtraWidth() const { return m_nExtraWidth; }

    // Makes the control a child of the dialog at (x, y), cx x cy dialog
    // units, and files it under the id. Gives the control back.
    template <class W>
    W* Add(int id, int x, int y, int cx, int cy, W* control)
    {
        Place(id, x, y, cx, cy, control);
        return control;
    }
    void Place(int id, int x, int y, int cx, int cy, QWidget* control);
    // The next radio button placed starts a group of its own.
    void NewGroup() { m_bNewGroup = true; }

    // The first control of the id, nullptr when there is none.
    QWidget* Item(int id) const;
    template <class W>
    W* ItemAs(int id) const
    {
        return qobject_cast<W*>(Item(id));
    }
    // The id of a control, -1 when it is not in the template.
    int IdOf(const QWidget* control) const;
    // Controls in creation order (the tab order too).
    std::vector<QWidget*> Controls() const;
    QWidget* Dialog() const { return m_dialog; }

private:
    struct Entry {
        int id;
        QPointer<QWidget> control;
    };
    QPointer<QWidget> m_dialog;
    std::vector<Entry> m_items;
    bool m_bNewGroup = false;
    int m_nExtraWidth = 0;
};

}  // namespace plat
