#include "mapui/objectsheet/PPGSizeControl.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

#include "mapui/controls/PageControls.h"

CPPGSizeControl::CPPGSizeControl() : CPropertyPage(174, 127, "Size Control")
{
    // The three edits report the values the page fills in, as Windows
    // does: Apply is enabled as soon as the page shows.
    CountChangesWhileShowing();
}

void CPPGSizeControl::BuildControls(plat::DialogTemplate& t)
{
    using namespace mapui;
    AddCheck(t, IDC_SIZE_AUTOMATIC, 16, 40, 47, 10, "Automatic", [this] { OnAutomatic(); });
    AddCheck(t, IDC_SIZE_AUTOHIDE, 16, 76, 47, 10, "Auto &Hide", [this] { SetModified(TRUE); });
    QLabel* point = AddLabel(t, -1, 77, 40, 33, 8, "&Point size:", nullptr, true);
    QLabel* min = AddLabel(t, -1, 83, 58, 28, 8, "Mi&n size:", nullptr, true);
    QLabel* max = AddLabel(t, -1, 81, 76, 30, 8, "Ma&x size:", nullptr, true);
    const struct {
        int id, x, y;
        QLabel* label;
    } edits[] = {{IDC_SIZE_POINT, 116, 36, point}, {IDC_SIZE_MIN, 115, 56, min}, {IDC_SIZE_MAX, 116, 76, max}};
    for (const auto& e : edits) {
        QLineEdit* edit = AddEdit(t, e.id, e.x, e.y, 40, 14);
        e.label->setBuddy(edit);
        QObject::connect(edit, &QLineEdit::textChanged, this, [this] { SetModified(TRUE); });
    }
}

void CPPGSizeControl::DoDataExchange(CDataExchange* pDX)
{
    DDX_Text(pDX, IDC_SIZE_MAX, m_Values.maxSize);
    DDX_Text(pDX, IDC_SIZE_MIN, m_Values.minSize);
    DDX_Text(pDX, IDC_SIZE_POINT, m_Values.pointSize);
    DDX_Check(pDX, IDC_SIZE_AUTOHIDE, m_Values.autoHide);
    DDX_Check(pDX, IDC_SIZE_AUTOMATIC, m_Values.automatic);
}

BOOL CPPGSizeControl::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    // The state of "Automatic" is applied only when it is clicked.
    GetDlgItem(IDC_SIZE_POINT)->setEnabled(m_Values.pointSize >= 0);
    GetDlgItem(IDC_SIZE_MIN)->setEnabled(m_Values.minSize >= 0);
    GetDlgItem(IDC_SIZE_MAX)->setEnabled(m_Values.maxSize >= 0);
    return TRUE;
}

void CPPGSizeControl::OnAutomatic()
{
    // The members as the last exchange left them; a range edit whose
    // member is 0 keeps its state.
    if (GetDlgItemAs<QCheckBox>(IDC_SIZE_AUTOMATIC)->isChecked()) {
        if (m_Values.minSize > 0)
            GetDlgItem(IDC_SIZE_MIN)->setEnabled(true);
        if (m_Values.maxSize > 0)
            GetDlgItem(IDC_SIZE_MAX)->setEnabled(true);
    } else {
        GetDlgItem(IDC_SIZE_MIN)->setEnabled(false);
        GetDlgItem(IDC_SIZE_MAX)->setEnabled(false);
    }
    SetModified(TRUE);
}
