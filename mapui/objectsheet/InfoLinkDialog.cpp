/*
 * Edits one link record in place: OnInitDialog copies the record into the fields, and OnOK copies
 * them back once a CInformationLink has accepted the text for the chosen kind. The record is
 * written only at the end of OnOK, so Cancel or a refused text leaves it as it was. The kinds
 * table fills the list on opening and is searched again on OK, so it must stay alive while the
 * dialog runs.
 */
#include "mapui/objectsheet/InfoLinkDialog.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "mapui/controls/PageControls.h"
#include "mapui/objectsheet/PPGInfoLink.h"
#include "platform/ui/dialogs/sortedlists.h"

const char* const kBadLinkDataText = "Dude, that data is hosed!  Try again, loser.";

// The labels 1071 to 1073 map to the same topics as their fields, and the zero pair ends the
// table.
const HelpPair CInfoLinkDialog::kHelp[] = {
    {1064, 1064}, {1062, 1062}, {1063, 1063}, {1071, 1064}, {1072, 1062}, {1073, 1063}, {0, 0},
};

CInfoLinkDialog::CInfoLinkDialog(LinkRecord* record, const std::vector<LinkKindEntry>* kinds, QWidget* parent)
    : CDialog(224, 61, "Information Link", parent), m_pRecord(record), m_pKinds(kinds)
{
    ShowCaptionHelpButton(this);
}

void CInfoLinkDialog::BuildControls(plat::DialogTemplate& t)
{
    using namespace mapui;
    // The labels end where their templates end: this system's font is
    // wider, and they grow to the left, away from their fields.
    QLineEdit* description = AddEdit(t, IDC_LINK_DESCRIPTION, 48, 8, 116, 14);
    AddLabel(t, 1071, 8, 12, 38, 8, "&Description:", description, true);
    auto* kinds = t.Add(IDC_LINK_KIND, 48, 24, 116, 14, new QComboBox);
    // The template's 32 units are the open list's height.
    kinds->setMaxVisibleItems(5);
    AddLabel(t, 1072, 8, 28, 36, 8, "Link &Type:", kinds, true);
    QLineEdit* dataEdit = AddEdit(t, IDC_LINK_DATA, 48, 40, 116, 14);
    AddLabel(t, 1073, 8, 44, 40, 8, "Link D&ata:", dataEdit, true);
    t.Add(IDOK, 168, 8, 50, 14, new QPushButton(QStringLiteral("OK")));
    t.Add(IDCANCEL, 168, 25, 50, 14, new QPushButton(QStringLiteral("Cancel")));
}

BOOL CInfoLinkDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    GetDlgItemAs<QLineEdit>(IDC_LINK_DESCRIPTION)->setText(QString::fromStdString(m_pRecord->description));
    GetDlgItemAs<QLineEdit>(IDC_LINK_DATA)->setText(QString::fromStdString(m_pRecord->data));
    auto* kinds = GetDlgItemAs<QComboBox>(IDC_LINK_KIND);
    kinds->clear();
    int last = -1;
    // An insertion may shift earlier entries, but nothing follows the last one, so its index still
    // holds when it is selected. An empty table leaves -1, no selection.
    for (const LinkKindEntry& k : *m_pKinds)
        last = plat::InsertSorted(kinds, k.name, k.kind);
    kinds->setCurrentIndex(last);
    mapui::FocusWithAllSelected(GetDlgItem(IDC_LINK_DESCRIPTION));
    // FALSE because the focus was placed by hand; TRUE would let the dialog choose its default
    // control.
    return FALSE;
}

void CInfoLinkDialog::OnOK()
{
    const std::string linkData = GetDlgItemAs<QLineEdit>(IDC_LINK_DATA)->text().toStdString();
    const auto* kinds = GetDlgItemAs<QComboBox>(IDC_LINK_KIND);
    const int kind = kinds->currentIndex() >= 0 ? kinds->currentData().toInt() : LINK_NONE;
    CInformationLink link;
    // A web address without a scheme gets one here.
    link.SetData(linkData, kind);
    if (!link.IsValid()) {
        AfxMessageBox(kBadLinkDataText, MB_OK);
        return;
    }
    link.SetCaption(CutLinkText(GetDlgItemAs<QLineEdit>(IDC_LINK_DESCRIPTION)->text().toStdString()));
    std::string stored;
    int storedKind = kind;
    // Read back because SetData may have completed the text; the record gets this form, not what
    // was typed.
    link.GetData(stored, &storedKind);
    m_pRecord->data = CutLinkText(stored);
    m_pRecord->description = CutLinkText(link.GetCaption());
    m_pRecord->kind = kind;
    // A kind that the table lacks leaves the name empty; with duplicate kinds the last entry's
    // name wins.
    m_pRecord->typeName.clear();
    for (const LinkKindEntry& k : *m_pKinds)
        if (k.kind == kind)
            m_pRecord->typeName = k.name;
    EndDialog(IDOK);
}
