/*
 * Keeps one parameter string in step in three places: the edit, m_strInitString and the owning
 * sheet. Choosing a list entry copies its string from kProjectionTable into all three, and typing
 * in the edit updates the other two. The sheet therefore has the current text without waiting for
 * a data exchange.
 */
#include "mapui/projection/ProjectionListPage.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

#include "mapui/controls/PageControls.h"
#include "mapui/projection/ProjectionPropertySheet.h"
#include "mapui/projection/ProjectionTable.h"
#include "platform/ui/dialogs/sortedlists.h"

CProjectionListPage::CProjectionListPage() : CPropertyPage(210, 154, "Projection")
{
    // Filling the edit reports a change, as Windows does.
    CountChangesWhileShowing();
}

CProjectionInitProperties* CProjectionListPage::Sheet() const
{
    // Null when the page sits in another kind of sheet or in none; the handlers then update just
    // the page.
    return dynamic_cast<CProjectionInitProperties*>(GetSheet());
}

void CProjectionListPage::BuildControls(plat::DialogTemplate& t)
{
    auto* list = t.Add(IDC_PROJECTION_LIST, 7, 7, 196, 121, new QListWidget);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QObject::connect(list, &QListWidget::itemSelectionChanged, this,
                     [this] { plat::Guarded([this] { OnSelChangeList(); }); });
    QLineEdit* edit = mapui::AddEdit(t, IDC_PROJECTION_INIT_STRING, 75, 133, 128, 14);
    QLabel* label = mapui::AddLabel(t, -1, 7, 136, 68, 8, "Projection &Init String:", edit);
    // Our dialog font is wider than the one the template was made for: a
    // label that grew over the edit pushes the edit's left edge along.
    const int overlap = label->geometry().right() + 4 - edit->x();
    if (overlap > 0)
        edit->setGeometry(edit->geometry().adjusted(overlap, 0, 0, 0));
    QObject::connect(edit, &QLineEdit::textChanged, this, [this] { plat::Guarded([this] { OnChangeInitString(); }); });
}

void CProjectionListPage::DoDataExchange(CDataExchange* pDX)
{
    DDX_Text(pDX, IDC_PROJECTION_INIT_STRING, m_strInitString);
}

BOOL CProjectionListPage::OnInitDialog()
{
    auto* list = GetDlgItemAs<QListWidget>(IDC_PROJECTION_LIST);
    // Each item carries its table index, since sorting separates the row number from the table
    // position. An entry with an empty name ends the table early.
    for (int i = 0; i < kProjectionTableSize && kProjectionTable[i].name[0]; ++i)
        plat::InsertSorted(list, kProjectionTable[i].name, i);
    // No entry is preselected, so the string given to the page stays as it is until the user picks
    // one.
    list->clearSelection();
    list->setCurrentRow(-1);
    return CPropertyPage::OnInitDialog();
}

void CProjectionListPage::OnSelChangeList()
{
    auto* list = GetDlgItemAs<QListWidget>(IDC_PROJECTION_LIST);
    const QList<QListWidgetItem*> chosen = list->selectedItems();
    if (chosen.isEmpty())
        return;
    const int index = chosen.front()->data(Qt::UserRole).toInt();
    if (index < 0 || index >= kProjectionTableSize)
        return;
    m_strInitString = kProjectionTable[index].initString;
    if (CProjectionInitProperties* sheet = Sheet())
        sheet->SetInitString(m_strInitString);
    auto* edit = GetDlgItemAs<QLineEdit>(IDC_PROJECTION_INIT_STRING);
    // If the text differs, this also runs OnChangeInitString, which stores the same string again.
    // If it is equal, Qt sends no textChanged, so this handler does the storing itself.
    edit->setText(QString::fromStdString(m_strInitString));
    edit->repaint();
    SetModified(TRUE);
}

void CProjectionListPage::OnChangeInitString()
{
    m_strInitString = GetDlgItemAs<QLineEdit>(IDC_PROJECTION_INIT_STRING)->text().toStdString();
    if (CProjectionInitProperties* sheet = Sheet())
        sheet->SetInitString(m_strInitString);
    SetModified(TRUE);
}

void CProjectionListPage::FocusInitString()
{
    if (QWidget* edit = GetDlgItem(IDC_PROJECTION_INIT_STRING))
        mapui::FocusWithAllSelected(edit);
}
