// What the program's report lists (a QTreeWidget standing in for a list
// view in report mode) share: their set-up, a stable sort that keeps the
// selection, and the header rule that a second click on the column last
// sorted ascending sorts it descending.
#pragma once

#include <functional>

class QTreeWidget;
class QTreeWidgetItem;

namespace plat {

// Flat rows, whole rows selected one at a time, clickable fixed headers,
// no sorting of Qt's own.
void SetUpReportList(QTreeWidget* list);

// Sorts the rows stably by less; the selected and current rows stay so, and
// no selection change is told.
void SortReportRows(QTreeWidget* list, const std::function<bool(const QTreeWidgetItem*, const QTreeWidgetItem*)>& less);

// A click on the column: TRUE (ascending) unless it is lastAscending,
// which then becomes -1; otherwise lastAscending becomes the column.
bool NextSortAscending(int& lastAscending, int column);

}  // namespace plat
