/*
 * Creates the controls of pages and wires up their clicks. The Add functions hand a new widget to
 * the template, which places it; checks, radios and labels then pass through FitText, which must
 * follow the placing because it compares the width needed with the width given. Push buttons and
 * edits keep their template width.
 */
#include "mapui/controls/PageControls.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include "mapui/controls/ColorWnd.h"
#include "platform/ui/dialogs/propertysheet.h"
#include "platform/ui/messagebox.h"

namespace mapui {

namespace {

// The template's widths are those of the dialog font of the original
// system; ours is wider, so a text that would be cut grows its control
// (leftwards when right-aligned).
void FitText(QWidget* control, bool rightAligned = false)
{
    const int needed = control->sizeHint().width();
    if (needed <= control->width())
        return;
    QRect g = control->geometry();
    // QRect::right() is the last pixel inside, hence the + 1. A label at x 10, 40 wide, ends at
    // 49; if it needs 50, its left moves to 0 and its right stays at 49.
    if (rightAligned)
        g.setLeft(g.right() + 1 - needed);
    else
        g.setWidth(needed);
    control->setGeometry(g);
}

void OnClick(QAbstractButton* button, std::function<void()> onClick)
{
    // Calling an empty std::function throws, so without a handler nothing is connected.
    if (!onClick)
        return;
    // The button is also the context object, so the connection and its handler go when the button
    // does.
    QObject::connect(button, &QAbstractButton::clicked, button,
                     [handler = std::move(onClick)] { plat::Guarded([&] { handler(); }); });
}

}  // namespace

QPushButton* AddButton(plat::DialogTemplate& t, int id, int x, int y, int cx, int cy, const char* text,
                       std::function<void()> onClick)
{
    auto* button = t.Add(id, x, y, cx, cy, new QPushButton(QString::fromUtf8(text)));
    // In a dialog Qt makes push buttons auto-default; turning that off keeps Enter from pressing
    // this one.
    button->setAutoDefault(false);
    OnClick(button, std::move(onClick));
    return button;
}

QCheckBox* AddCheck(plat::DialogTemplate& t, int id, int x, int y, int cx, int cy, const char* text,
                    std::function<void()> onClick)
{
    auto* check = t.Add(id, x, y, cx, cy, new QCheckBox(QString::fromUtf8(text)));
    FitText(check);
    OnClick(check, std::move(onClick));
    return check;
}

QRadioButton* AddRadio(plat::DialogTemplate& t, int id, int x, int y, int cx, int cy, const char* text)
{
    auto* radio = t.Add(id, x, y, cx, cy, new QRadioButton(QString::fromUtf8(text)));
    FitText(radio);
    return radio;
}

QLineEdit* AddEdit(plat::DialogTemplate& t, int id, int x, int y, int cx, int cy)
{
    return t.Add(id, x, y, cx, cy, new QLineEdit);
}

void AddLabelledEdits(plat::DialogTemplate& t, std::initializer_list<LabelledEdit> edits, int cx, int cy)
{
    // The edit is built as an argument, so it exists before the label that takes it as buddy. The
    // label sits 3 units lower: an edit at y 20 has its label at 23.
    for (const LabelledEdit& e : edits)
        AddLabel(t, -1, e.labelX, e.y + 3, e.labelWidth, 8, e.label, AddEdit(t, e.id, e.x, e.y, cx, cy), true);
}

QPlainTextEdit* AddTextBox(plat::DialogTemplate& t, int id, int x, int y, int cx, int cy)
{
    auto* box = t.Add(id, x, y, cx, cy, new QPlainTextEdit);
    box->setTabChangesFocus(true);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    return box;
}

QLabel* AddLabel(plat::DialogTemplate& t, int id, int x, int y, int cx, int cy, const char* text, QWidget* buddy,
                 bool rightAligned)
{
    auto* label = t.Add(id, x, y, cx, cy, new QLabel(QString::fromUtf8(text)));
    if (buddy)
        label->setBuddy(buddy);
    if (rightAligned)
        label->setAlignment(Qt::AlignRight | Qt::AlignTop);
    FitText(label, rightAligned);
    return label;
}

QLabel* AddPlaceholder(plat::DialogTemplate& t, int id, int x, int y, int cx, int cy)
{
    return t.Add(id, x, y, cx, cy, new QLabel);
}

std::function<void()> ColourButton(CPropertyPage* page, COLORREF* colour, CColorWnd* swatch)
{
    // Captures bare pointers, so the page, the colour and any swatch must outlive the handler. The
    // colour is read at each click, so the chooser starts from its current value.
    return [page, colour, swatch] {
        if (ChooseSwatchColor(*colour, swatch))
            page->SetModified(TRUE);
    };
}

void FocusWithAllSelected(QWidget* edit)
{
    if (!edit)
        return;
    edit->setFocus(Qt::OtherFocusReason);
    if (auto* line = qobject_cast<QLineEdit*>(edit)) {
        line->selectAll();
    } else if (auto* box = qobject_cast<QPlainTextEdit*>(edit)) {
        box->selectAll();
        box->ensureCursorVisible();
    }
}

}  // namespace mapui
