// The link list of the "Links" page: one row per link record with its
// description, type and data, sorted by a column header (a second click on
// the same column sorts the other way), reordered with Move Up and Move
// Down, and relabelled in place (F2, or a click on the selected row).
// Every change lands in the rows' records, which the page turns back into
// the object's links after OK.
#pragma once

#include <string>

#include <QTreeWidget>

#include "platform/ui/gdi/imagelist.h"

struct LinkRecord;

// The sort key of the display order.
constexpr int kLinkOrderColumn = 666;

class CLinkListCtrl : public QTreeWidget {
public:
    CLinkListCtrl();

    // The kind icons and the three columns, each as wide as its title
    // and 65 pixels.
    void SetUpColumns();
    // Appends a row for the record; gives its row.
    int AddRecordRow(LinkRecord* record);
    // The row's three texts and icon again from its record.
    void UpdateRow(int row);
    LinkRecord* RecordOf(int row) const;
    // The selected row, -1 for none.
    int SelectedRow() const;

    void OnColumnClick(int column);
    void Sort(int column, bool ascending);
    void MoveUp();
    void MoveDown();
    // Each row's record takes the row's position as its display order.
    void Renumber();
    // Starts editing the selected row's description in place.
    void EditSelectedLabel();

    // <0, 0 or >0: texts byte by byte, the display order as a number; ties
    // (and unknown columns) go by description.
    static int CompareRecords(const LinkRecord& a, const LinkRecord& b, int column);

    CImageList m_ImageList;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The edited description, cut to its 99 characters, is the record's.
    void OnEndLabelEdit(QTreeWidgetItem* item, int column);
    void SwapWithRow(int offset);
};
