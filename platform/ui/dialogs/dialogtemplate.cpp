#include "platform/ui/dialogs/dialogtemplate.h"

#include <algorithm>

#include <QButtonGroup>
#include <QDialog>
#include <QEvent>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>

#include "platform/ui/dialogs/dialogunits.h"

namespace plat {

namespace {

// A template's group box only frames the controls placed after it, which are
// not its children, so its key letter would find nothing to focus. It goes,
// as a dialog's static text does, to the first control after it that takes
// the Tab key: in a group of radio buttons, the checked one.
class GroupBoxLetter : public QObject {
public:
    explicit GroupBoxLetter(QGroupBox* box) : QObject(box), m_box(box) { box->installEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_box || event->type() != QEvent::Shortcut || m_box->isCheckable())
            return false;
        if (QWidget* target = Target())
            target->setFocus(Qt::ShortcutFocusReason);
        return true;
    }

private:
    QWidget* Target() const
    {
        for (QWidget* w = m_box->nextInFocusChain(); w && w != m_box; w = w->nextInFocusChain()) {
            if (w->window() != m_box->window())
                continue;
            if (!(w->focusPolicy() & Qt::TabFocus) || !w->isEnabled() || !w->isVisibleTo(m_box->window()))
                continue;
            if (auto* radio = qobject_cast<QRadioButton*>(w); radio && radio->group())
                if (QAbstractButton* checked = radio->group()->checkedButton();
                    checked && checked->isEnabled() && checked->isVisibleTo(m_box->window()))
                    return checked;
            return w;
        }
        return nullptr;
    }

    QGroupBox* m_box;
};

}  // namespace

DialogTemplate::DialogTemplate(QWidget* dialog, int cxDlu, int cyDlu, const std::string& titleUtf8)
    : m_dialog(dialog)
{
    if (!dialog)
        return;
    QFont font(QStringLiteral("Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(kDialogFontPixels);
    dialog->setFont(font);
    if (qobject_cast<QDialog*>(dialog))
        m_nExtraWidth = std::max(0, CaptionWidthDlu(titleUtf8) - cxDlu);
    dialog->setFixedSize(DialogUnitsToPixelsX(cxDlu + m_nExtraWidth), DialogUnitsToPixelsY(cyDlu));
    if (!titleUtf8.empty())
        dialog->setWindowTitle(QString::fromStdString(titleUtf8));
}

void DialogTemplate::Place(int id, int x, int y, int cx, int cy, QWidget* control)
{
    if (!control)
        return;
    if (m_dialog && control->parentWidget() != m_dialog)
        control->setParent(m_dialog);
    control->setGeometry(DialogUnitsToPixelsX(x), DialogUnitsToPixelsY(y), DialogUnitsToPixelsX(cx),
                         DialogUnitsToPixelsY(cy));
    control->setProperty("dialogId", id);
    // A dialog's static text shows its characters as they are, as the
    // system's own statics do: a name from a document or a user's file that
    // reads as markup must not make the label load the file a tag names.
    if (auto* label = qobject_cast<QLabel*>(control))
        label->setTextFormat(Qt::PlainText);
    if (auto* box = qobject_cast<QGroupBox*>(control))
        new GroupBoxLetter(box);
    QWidget* previous = m_items.empty() ? nullptr : m_items.back().control.data();
    if (previous)
        QWidget::setTabOrder(previous, control);
    if (auto* radio = qobject_cast<QRadioButton*>(control)) {
        auto* before = qobject_cast<QRadioButton*>(previous);
        QButtonGroup* group = before && !m_bNewGroup ? before->group() : nullptr;
        if (!group) {
            group = new QButtonGroup(m_dialog ? static_cast<QObject*>(m_dialog.data()) : radio);
            radio->setProperty("dialogGroup", true);
        }
        group->addButton(radio);
        m_bNewGroup = false;
    }
    m_items.push_back(Entry{id, control});
}

QWidget* DialogTemplate::Item(int id) const
{
    for (const Entry& e : m_items)
        if (e.id == id && e.control)
            return e.control;
    return nullptr;
}

int DialogTemplate::IdOf(const QWidget* control) const
{
    for (const Entry& e : m_items)
        if (e.control == control)
            return e.id;
    return -1;
}

std::vector<QWidget*> DialogTemplate::Controls() const
{
    std::vector<QWidget*> out;
    for (const Entry& e : m_items)
        if (e.control)
            out.push_back(e.control);
    return out;
}

}  // namespace plat
