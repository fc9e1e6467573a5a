/*
 * Shows link records as rows and writes edits, sorts and moves straight back into them. Each row
 * carries a raw pointer to its record in column 0, so the records must outlive the rows and must
 * not move in memory. A record's order field holds its display position: a header click sorts and
 * then renumbers, while a move swaps two order values and sorts by them. SetUpColumns has to run
 * before rows are added, since it loads the icons that UpdateRow uses.
 */
#include "mapui/objectsheet/LinkListCtrl.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <QHeaderView>
#include <QKeyEvent>
#include <QSignalBlocker>

#include "mapengine/objects/InformationLink.h"
#include "mapui/objectsheet/PPGInfoLink.h"
#include "platform/base/codepage.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/reportlist.h"

namespace {

constexpr int kRecordRole = Qt::UserRole;
constexpr int kColumnMargin = 65;

// The column last sorted ascending in any link list, -1 for none.
int g_nLastSortColumn = -1;

// Compares unsigned code page 1252 bytes, so case counts: "Zoo" (0x5A) comes before "apple"
// (0x61). If one text begins with the other, the shorter is first: "Map" against "Maps" gives -1.
int CompareBytes(const std::string& aUtf8, const std::string& bUtf8)
{
    const std::string a = plat::Utf8ToCp1252(aUtf8);
    const std::string b = plat::Utf8ToCp1252(bUtf8);
    const int c = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
    if (c != 0)
        return c < 0 ? -1 : 1;
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

}  // namespace

CLinkListCtrl::CLinkListCtrl()
{
    plat::SetUpReportList(this);
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    connect(header(), &QHeaderView::sectionClicked, this,
            [this](int column) { plat::Guarded([this, column] { OnColumnClick(column); }); });
    connect(this, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        plat::Guarded([this, item, column] { OnEndLabelEdit(item, column); });
    });
}

void CLinkListCtrl::SetUpColumns()
{
    m_ImageList.Create(kLinkKindBitmap, kLinkKindIconSize, RGB(255, 0, 255));
    setIconSize(QSize(kLinkKindIconSize, kLinkKindIconSize));
    const QStringList titles = {QStringLiteral("Description"), QStringLiteral("Type"), QStringLiteral("Data")};
    setColumnCount(titles.size());
    setHeaderLabels(titles);
    const QFontMetrics metrics(header()->font());
    for (int c = 0; c < titles.size(); ++c) {
        header()->resizeSection(c, metrics.horizontalAdvance(titles[c]) + kColumnMargin);
        headerItem()->setTextAlignment(c, Qt::AlignLeft | Qt::AlignVCenter);
    }
}

int CLinkListCtrl::AddRecordRow(LinkRecord* record)
{
    auto* item = new QTreeWidgetItem;
    item->setData(0, kRecordRole, QVariant::fromValue(reinterpret_cast<quintptr>(record)));
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    {
        const QSignalBlocker block(this);
        addTopLevelItem(item);
    }
    const int row = topLevelItemCount() - 1;
    UpdateRow(row);
    return row;
}

void CLinkListCtrl::UpdateRow(int row)
{
    QTreeWidgetItem* item = topLevelItem(row);
    const LinkRecord* r = RecordOf(row);
    if (!item || !r)
        return;
    // Setting the description would otherwise raise itemChanged and enter OnEndLabelEdit as though
    // the user had typed it.
    const QSignalBlocker block(this);
    item->setText(0, QString::fromStdString(r->description));
    item->setText(1, QString::fromStdString(r->typeName));
    item->setText(2, QString::fromStdString(r->data));
    item->setIcon(0, m_ImageList.Icon(CInformationLink::GetKindImageIndex(r->kind)));
}

LinkRecord* CLinkListCtrl::RecordOf(int row) const
{
    // Qt gives null for a row out of range, so a row of -1 ends as a null record here.
    const QTreeWidgetItem* item = topLevelItem(row);
    return item ? reinterpret_cast<LinkRecord*>(item->data(0, kRecordRole).value<quintptr>()) : nullptr;
}

int CLinkListCtrl::SelectedRow() const
{
    for (int row = 0; row < topLevelItemCount(); ++row)
        if (topLevelItem(row)->isSelected())
            return row;
    return -1;
}

int CLinkListCtrl::CompareRecords(const LinkRecord& a, const LinkRecord& b, int column)
{
    int c = 0;
    switch (column) {
    case 1: c = CompareBytes(a.typeName, b.typeName); break;
    case 2: c = CompareBytes(a.data, b.data); break;
    case kLinkOrderColumn: c = a.order < b.order ? -1 : (a.order > b.order ? 1 : 0); break;
    default: break;
    }
    return c != 0 ? c : CompareBytes(a.description, b.description);
}

void CLinkListCtrl::Sort(int column, bool ascending)
{
    auto recordOf = [](const QTreeWidgetItem* item) {
        return reinterpret_cast<const LinkRecord*>(item->data(0, kRecordRole).value<quintptr>());
    };
    plat::SortReportRows(this, [&](const QTreeWidgetItem* x, const QTreeWidgetItem* y) {
        const int c = CompareRecords(*recordOf(x), *recordOf(y), column);
        // Equal records give false in both directions, as a strict ordering needs; descending also
        // reverses the tie-break by description.
        return ascending ? c < 0 : c > 0;
    });
}

void CLinkListCtrl::OnColumnClick(int column)
{
    Sort(column, plat::NextSortAscending(g_nLastSortColumn, column));
    // Storing the sorted positions in the records lets a later move start from what is on screen.
    Renumber();
}

void CLinkListCtrl::Renumber()
{
    for (int row = 0; row < topLevelItemCount(); ++row)
        if (LinkRecord* r = RecordOf(row))
            r->order = row;
}

// Swaps order values, not rows, so these must already match the rows. With A, B, C numbered 0, 1,
// 2, moving C up makes it 1 and B 2, and the sort shows A, C, B.
void CLinkListCtrl::SwapWithRow(int offset)
{
    const int row = SelectedRow();
    const int other = row + offset;
    // The test of row is needed by itself: with no selection row is -1, and moving down would give
    // other = 0, which can be a valid row.
    if (row < 0 || other < 0 || other >= topLevelItemCount())
        return;
    LinkRecord* a = RecordOf(row);
    LinkRecord* b = RecordOf(other);
    std::swap(a->order, b->order);
    Sort(kLinkOrderColumn, true);
}

void CLinkListCtrl::MoveUp() { SwapWithRow(-1); }

void CLinkListCtrl::MoveDown() { SwapWithRow(1); }

void CLinkListCtrl::EditSelectedLabel()
{
    const int row = SelectedRow();
    if (row >= 0)
        editItem(topLevelItem(row), 0);
}

void CLinkListCtrl::keyPressEvent(QKeyEvent* event)
{
    // Taken before Qt's own edit key, which would open the current cell, perhaps in another
    // column; this opens the selected row's description.
    if (event->key() == Qt::Key_F2) {
        plat::Guarded([this] { EditSelectedLabel(); });
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

void CLinkListCtrl::OnEndLabelEdit(QTreeWidgetItem* item, int column)
{
    const int row = indexOfTopLevelItem(item);
    LinkRecord* r = RecordOf(row);
    if (column != 0 || !r)
        return;
    r->description = CutLinkText(item->text(0).toStdString());
    // Puts the cut text back into the cell, so that the list shows what the record holds.
    UpdateRow(row);
}
