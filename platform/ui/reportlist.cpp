/*
 * Gives report lists a common set-up and sorts their rows outside Qt's own sorting. The header
 * rule picks a direction, from which the caller builds the comparison for the row sort.
 */
#include "platform/ui/reportlist.h"

#include <algorithm>
#include <vector>

#include <QHeaderView>
#include <QSignalBlocker>
#include <QTreeWidget>

namespace plat {

void SetUpReportList(QTreeWidget* list)
{
    list->setRootIsDecorated(false);
    list->setItemsExpandable(false);
    list->setUniformRowHeights(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setAllColumnsShowFocus(true);
    list->setSortingEnabled(false);
    list->header()->setSectionsClickable(true);
    list->header()->setSectionsMovable(false);
    list->header()->setStretchLastSection(false);
}

void SortReportRows(QTreeWidget* list, const std::function<bool(const QTreeWidgetItem*, const QTreeWidgetItem*)>& less)
{
    // A sort moves rows without changing them: no selection change is told.
    const QSignalBlocker block(list);
    // Noted before the rows are taken out, because an item that leaves the tree loses its selected
    // and current state.
    QTreeWidgetItem* current = list->currentItem();
    const QList<QTreeWidgetItem*> selected = list->selectedItems();
    std::vector<QTreeWidgetItem*> rows;
    while (list->topLevelItemCount() > 0)
        rows.push_back(list->takeTopLevelItem(0));
    std::stable_sort(rows.begin(), rows.end(), less);
    for (QTreeWidgetItem* item : rows)
        list->addTopLevelItem(item);
    for (QTreeWidgetItem* item : selected)
        item->setSelected(true);
    // NoUpdate moves only the focus row; the default would change the selection just restored.
    if (current)
        list->setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
}

bool NextSortAscending(int& lastAscending, int column)
{
    // From -1, three clicks on column 2 give true (value 2), false (value -1), then true again.
    if (column == lastAscending) {
        lastAscending = -1;
        return false;
    }
    lastAscending = column;
    return true;
}

}  // namespace plat
