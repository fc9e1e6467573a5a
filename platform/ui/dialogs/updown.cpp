/*
 * Two arrow buttons step an integer position that an attached edit can show and change. With
 * UDS_SETBUDDYINT, WriteBuddy puts m_nPos into the edit and ReadBuddy takes it back, so typed text
 * counts before the position is stepped or reported. Arrow clicks and the edit's Up and Down keys
 * meet in Step, which asks onDeltaPos, moves, writes the edit and then calls onScroll. SetPos
 * shares the writing but calls neither callback.
 */
#include "platform/ui/dialogs/updown.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

#include "platform/base/cnum.h"
#include "platform/ui/dialogs/dataexchange.h"
#include "platform/ui/messagebox.h"

namespace {

std::string WithThousands(int value)
{
    std::string digits = plat::FormatC("%d", value);
    const size_t start = digits[0] == '-' ? 1 : 0;
    // Works from the right, so an inserted comma never shifts a place still to come: 1234567
    // becomes 1234,567 and then 1,234,567. The sign is not counted as a digit, so -123 gets no
    // comma.
    for (size_t i = digits.size(); i > start + 3; i -= 3)
        digits.insert(i - 3, 1, ',');
    return digits;
}

}  // namespace

CUpDownCtl::CUpDownCtl(DWORD style, QWidget* parent)
    : QWidget(parent), m_dwStyle(style), m_pUp(new QToolButton(this)), m_pDown(new QToolButton(this))
{
    for (QToolButton* b : {m_pUp, m_pDown}) {
        b->setAutoRepeat(true);
        // A click on an arrow leaves the keyboard focus where it was, normally in the edit.
        b->setFocusPolicy(Qt::NoFocus);
    }
    m_pUp->setArrowType(Qt::UpArrow);
    m_pDown->setArrowType(Qt::DownArrow);
    connect(m_pUp, &QToolButton::clicked, this, [this] { plat::Guarded([this] { Step(1); }); });
    connect(m_pDown, &QToolButton::clicked, this, [this] { plat::Guarded([this] { Step(-1); }); });
}

CUpDownCtl::~CUpDownCtl()
{
    // The guarded pointer is null once the edit is gone, so the two may be destroyed in either
    // order.
    if (m_pBuddy)
        m_pBuddy->removeEventFilter(this);
}

void CUpDownCtl::resizeEvent(QResizeEvent*)
{
    // With an odd height the lower button gets the spare pixel: 15 splits into 7 and 8.
    const int half = height() / 2;
    m_pUp->setGeometry(0, 0, width(), half);
    m_pDown->setGeometry(0, half, width(), height() - half);
}

void CUpDownCtl::SetBuddy(QLineEdit* buddy)
{
    if (m_pBuddy)
        m_pBuddy->removeEventFilter(this);
    m_pBuddy = buddy;
    if (!buddy)
        return;
    buddy->installEventFilter(this);
    if (m_dwStyle & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT)) {
        // The arrows take one end of the edit's rectangle, which shrinks.
        QRect edit = buddy->geometry();
        // Done once per call from the current geometry, so both widgets need their final size
        // first. An edit at 28, 40 wide, with arrows 11 wide, puts the arrows at 57 and leaves the
        // edit 29.
        const int w = width();
        if (m_dwStyle & UDS_ALIGNRIGHT) {
            setGeometry(edit.left() + edit.width() - w, edit.top(), w, edit.height());
            edit.setWidth(edit.width() - w);
        } else {
            setGeometry(edit.left(), edit.top(), w, edit.height());
            // setLeft keeps the right edge in place, so this narrows the edit instead of moving
            // it.
            edit.setLeft(edit.left() + w);
        }
        buddy->setGeometry(edit);
    }
    if (m_dwStyle & UDS_SETBUDDYINT)
        WriteBuddy();
}

void CUpDownCtl::SetRange(int lower, int upper)
{
    m_nLower = lower;
    m_nUpper = upper;
}

int CUpDownCtl::Clamp(int pos) const
{
    // The limits may come in either order, so they are sorted first: after SetRange(20, 1), 25
    // still clamps to 20.
    const int lo = m_nLower < m_nUpper ? m_nLower : m_nUpper;
    const int hi = m_nLower < m_nUpper ? m_nUpper : m_nLower;
    return pos < lo ? lo : pos > hi ? hi : pos;
}

int CUpDownCtl::SetPos(int pos)
{
    // This is the stored position; text typed since it was stored is not read and gets overwritten
    // below.
    const int old = m_nPos;
    m_nPos = Clamp(pos);
    if (m_dwStyle & UDS_SETBUDDYINT)
        WriteBuddy();
    return old;
}

void CUpDownCtl::WriteBuddy()
{
    if (!m_pBuddy)
        return;
    const QString text = QString::fromStdString(
        (m_dwStyle & UDS_NOTHOUSANDS) ? plat::FormatC("%d", m_nPos) : WithThousands(m_nPos));
    // Like SetWindowText on the buddy: a change is reported, no change is not.
    if (m_pBuddy->text() != text)
        m_pBuddy->setText(text);
}

// True also when there is no edit to read or the style does not bind it; m_nPos then stands as it
// is. m_nPos changes only after every check has passed.
bool CUpDownCtl::ReadBuddy()
{
    if (!m_pBuddy || !(m_dwStyle & UDS_SETBUDDYINT))
        return true;
    std::string text = m_pBuddy->text().toStdString();
    if (!(m_dwStyle & UDS_NOTHOUSANDS)) {
        std::string plain;
        for (char c : text)
            if (c != ',')
                plain += c;
        text = plain;
    }
    int value = 0;
    if (!plat::ParseDialogInt(text, value) || Clamp(value) != value)
        return false;
    m_nPos = value;
    return true;
}

int CUpDownCtl::GetPos(BOOL* failed)
{
    const bool ok = ReadBuddy();
    if (failed)
        *failed = ok ? FALSE : TRUE;
    return m_nPos;
}

void CUpDownCtl::Step(int direction)
{
    // The result does not matter here: with 5 stored and "abc" in the edit, an up step goes from 5
    // to 6 and replaces the text.
    ReadBuddy();
    // Up means towards m_nUpper, so with a range of 20 to 1 the up arrow gives -1.
    const int delta = (m_nUpper >= m_nLower ? 1 : -1) * (direction >= 0 ? 1 : -1);
    if (onDeltaPos && onDeltaPos(m_nPos, delta))
        return;
    const int lo = m_nLower < m_nUpper ? m_nLower : m_nUpper;
    const int hi = m_nLower < m_nUpper ? m_nUpper : m_nLower;
    // The wider type keeps a step at the largest or smallest int from overflowing before the
    // limits are checked.
    long long next = static_cast<long long>(m_nPos) + delta;
    if (next < lo)
        next = (m_dwStyle & UDS_WRAP) ? hi : lo;
    else if (next > hi)
        next = (m_dwStyle & UDS_WRAP) ? lo : hi;
    // At a limit without UDS_WRAP nothing moves, so neither the edit nor onScroll hears of it.
    // With a range of 1 to 20, up from 20 stops here, while wrapping gives 1 and goes on.
    if (next == m_nPos)
        return;
    m_nPos = static_cast<int>(next);
    if (m_dwStyle & UDS_SETBUDDYINT)
        WriteBuddy();
    if (onScroll)
        onScroll(m_nPos);
}

bool CUpDownCtl::eventFilter(QObject* watched, QEvent* event)
{
    // The type first: while the buddy is being destroyed it is no longer a
    // line edit, and the guarded pointer must not be read as one.
    if (event->type() == QEvent::KeyPress && (m_dwStyle & UDS_ARROWKEYS) && watched == m_pBuddy) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            plat::Guarded([this, key] { Step(key == Qt::Key_Up ? 1 : -1); });
            // The edit does not get the key, even when the step was cancelled or stopped at a
            // limit.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
