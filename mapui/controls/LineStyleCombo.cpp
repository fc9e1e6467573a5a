/*
 * Shows line styles as sample lines instead of text, both in the list and in the closed field. The
 * delegate and paintEvent each turn Qt's widget state into ODS_ flags and call PaintRow, which
 * lets DrawItem paint an image in the row's own coordinates and then copies it into place. A
 * change to DrawItem therefore affects both.
 */
#include "mapui/controls/LineStyleCombo.h"

#include <QImage>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QStylePainter>

#include "mapengine/draw/GOUtility.h"
#include "platform/ui/gdi/convert.h"
#include "platform/ui/gdi/dc.h"
#include "platform/ui/gdi/gdiconst.h"
#include "platform/ui/gdi/syscolors.h"

namespace {

// Paints a row through DrawItem on an image of the row's size.
void PaintRow(QPainter* painter, const QRect& area, int style, UINT state)
{
    if (area.isEmpty())
        return;
    QImage image = plat::MakeImage(area.width(), area.height(), GetSysColor(COLOR_WINDOW));
    {
        CDC dc(&image);
        CLineStyleCombo::DrawItem(&dc, RECT{0, 0, area.width(), area.height()}, style, state);
    }
    painter->drawImage(area.topLeft(), image);
}

class LineStyleDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        UINT state = 0;
        if (option.state & QStyle::State_Selected)
            state |= ODS_SELECTED;
        if (!(option.state & QStyle::State_Enabled))
            state |= ODS_DISABLED;
        if (option.state & QStyle::State_HasFocus)
            state |= ODS_FOCUS;
        PaintRow(painter, option.rect, index.data(Qt::UserRole).toInt(), state);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        return QSize(option.rect.width(), CLineStyleCombo::kItemHeight);
    }
};

}  // namespace

CLineStyleCombo::CLineStyleCombo(QWidget* parent) : QComboBox(parent)
{
    setItemDelegate(new LineStyleDelegate(this));
}

void CLineStyleCombo::FillStyles()
{
    // The text stays empty; addItem files the style under Qt::UserRole, where the delegate and
    // currentData() look for it.
    for (int style = 0; style < kOfferedLineStyles; ++style)
        addItem(QString(), style);
    setCurrentIndex(0);
}

void CLineStyleCombo::DrawItem(CDC* dc, const RECT& rc, int style, UINT state)
{
    if (!dc || style < 0 || style >= kOfferedLineStyles)
        return;
    COLORREF line = GetSysColor(COLOR_WINDOWTEXT);
    // Selection is tested first, so a row both selected and disabled takes the highlight colours,
    // not grey.
    if (state & ODS_SELECTED) {
        dc->FillRect(rc, GetSysColorBrush(COLOR_HIGHLIGHT));
        line = GetSysColor(COLOR_HIGHLIGHTTEXT);
    } else {
        dc->FillRect(rc, GetSysColorBrush(COLOR_WINDOW));
        if (state & ODS_DISABLED)
            line = GetSysColor(COLOR_GRAYTEXT);
    }
    const int y = rc.top + (rc.bottom - rc.top) / 2;
    // Starting at phase 0 makes the dash pattern begin the same way at the left end of each row.
    int phase = 0;
    CGOUtility::DrawStyledLine(dc, rc.left + 2, y, rc.right - 2, y, 2, &phase, DashPatternForStyle(style), line);
    if (state & ODS_FOCUS)
        dc->DrawFocusRect(rc);
}

int CLineStyleCombo::CompareItems(uintptr_t data1, uintptr_t data2)
{
    // Higher bits are ignored, so 0x10001 and 1 compare as equal.
    const unsigned a = static_cast<unsigned>(data1 & 0xFFFF);
    const unsigned b = static_cast<unsigned>(data2 & 0xFFFF);
    return a < b ? -1 : (a > b ? 1 : 0);
}

void CLineStyleCombo::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.currentText.clear();
    option.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    UINT state = isEnabled() ? 0 : ODS_DISABLED;
    // The closed field shows focus as a selected row would, with highlight colours and a focus
    // frame.
    if (hasFocus())
        state |= ODS_SELECTED | ODS_FOCUS;
    // With no current row, -1 makes DrawItem return at once and the field stays in the plain
    // window colour.
    PaintRow(&painter, field, currentIndex() >= 0 ? currentData().toInt() : -1, state);
}
