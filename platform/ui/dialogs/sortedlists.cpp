/*
 * Puts a new entry into a combo box or list box at the row a binary search finds, so a list filled
 * only through these functions stays in order without the widget's own sorting.
 */
#include "platform/ui/dialogs/sortedlists.h"

#include <QComboBox>
#include <QListWidget>

#include "platform/base/codepage.h"

namespace plat {

namespace {

// The first row whose text sorts after the new one; rows are in order.
template <class TextAt>
int UpperBound(int count, const std::string& text1252, TextAt textAt)
{
    // Equal texts move lo past them: with rows A, B, B, C a new B meets B at row 2 (lo becomes 3),
    // then C at row 3 (hi becomes 3), and goes in at 3.
    int lo = 0, hi = count;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (Cp1252CompareNoCase(text1252, Utf8ToCp1252(textAt(mid))) < 0)
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}

}  // namespace

int InsertSorted(QComboBox* combo, const std::string& textUtf8, const QVariant& data)
{
    const int at = UpperBound(combo->count(), Utf8ToCp1252(textUtf8),
                              [combo](int i) { return combo->itemText(i).toStdString(); });
    combo->insertItem(at, QString::fromStdString(textUtf8), data);
    return at;
}

int InsertSorted(QListWidget* list, const std::string& textUtf8, const QVariant& data)
{
    const int at = UpperBound(list->count(), Utf8ToCp1252(textUtf8),
                              [list](int i) { return list->item(i)->text().toStdString(); });
    auto* item = new QListWidgetItem(QString::fromStdString(textUtf8));
    item->setData(Qt::UserRole, data);
    list->insertItem(at, item);
    return at;
}

}  // namespace plat
