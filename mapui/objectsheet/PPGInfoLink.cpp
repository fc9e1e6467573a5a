/*
 * Edits an object's links as records in a fixed array. A slot is in use when its m_bFree is false,
 * and its place in the table is the record's order, which is independent of the slot number. The
 * orders in use have to run from 0 to m_nLinkCount - 1 without gaps, because OnInitDialog and
 * SaveLinks look the records up by order. Table rows are tied to records by address, so a record
 * must not move to another slot while it is listed.
 */
#include "mapui/objectsheet/PPGInfoLink.h"

#include <memory>

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>

#include "mapui/controls/PageControls.h"
#include "mapui/objectsheet/InfoLinkDialog.h"
#include "mapui/objectsheet/LinkListCtrl.h"
#include "platform/base/codepage.h"
#include "platform/ui/messagebox.h"

const HelpPair CPPGInfoLink::kHelp[] = {
    {1053, 1053}, {1055, 1055}, {1054, 1054}, {1060, 1060}, {1061, 1061}, {1052, 1052}, {1068, 1068}, {0, 0},
};

std::string CutLinkText(const std::string& utf8)
{
    // 1252 has one byte per character, so the length is a count of characters and the cut cannot
    // split one. 120 letters é take 240 bytes in UTF-8 but 120 here, and 99 of them are kept.
    const std::string stored = plat::Utf8ToCp1252(utf8);
    if (stored.size() <= static_cast<size_t>(kMaxLinkText))
        return utf8;
    return plat::Cp1252ToUtf8(stored.substr(0, kMaxLinkText));
}

// m_bFree has no initializer of its own, and OnAdd reads it even if LoadLinks never ran.
CPPGInfoLink::CPPGInfoLink() : CPropertyPage(195, 141, "Links") { m_bFree.fill(true); }

void CPPGInfoLink::LoadLinks(const ObjectLinks& links)
{
    m_nLinkCount = static_cast<int>(std::min<size_t>(links.size(), kMaxPageLinks));
    m_Records.fill(LinkRecord());
    m_bFree.fill(true);
    // Needed before the loop, where KindName looks the names up in this table.
    m_Kinds = CInformationLink::GetLinkKinds();
    for (int i = 0; i < m_nLinkCount; ++i) {
        // A copy: asking a link for its caption makes one when it has none,
        // and the object's links must stay as they are until OK.
        CInformationLink link = *links[static_cast<size_t>(i)];
        LinkRecord& r = m_Records[static_cast<size_t>(i)];
        std::string linkData;
        link.GetData(linkData, &r.kind);
        r.order = i;
        r.description = CutLinkText(link.GetCaption());
        r.typeName = KindName(r.kind);
        r.data = CutLinkText(linkData);
        m_bFree[static_cast<size_t>(i)] = false;
    }
    m_bLoaded = TRUE;
}

void CPPGInfoLink::SaveLinks(ObjectLinks& links) const
{
    links.clear();
    // Slots 0, 1, 2 holding orders 2, 0, 1 give links from slots 1, 2, 0. An order that no slot
    // holds is passed over.
    for (int order = 0; order < m_nLinkCount; ++order) {
        for (size_t i = 0; i < m_Records.size(); ++i) {
            const LinkRecord& r = m_Records[i];
            if (m_bFree[i] || r.order != order)
                continue;
            auto link = std::make_unique<CInformationLink>();
            link->SetData(r.data, r.kind);
            link->SetCaption(r.description);
            links.push_back(std::move(link));
            break;
        }
    }
}

std::string CPPGInfoLink::KindName(int kind) const
{
    for (const LinkKindEntry& k : m_Kinds)
        if (k.kind == kind)
            return k.name;
    return std::string();
}

void CPPGInfoLink::BuildControls(plat::DialogTemplate& t)
{
    using namespace mapui;
    m_LinkList = t.Add(IDC_LINK_LIST, 4, 4, 188, 71, new CLinkListCtrl);
    AddButton(t, IDC_LINK_ADD, 4, 78, 50, 14, "A&dd...", [this] { OnAdd(); });
    AddButton(t, IDC_LINK_EDIT, 56, 78, 50, 14, "&Edit...", [this] { OnEdit(); });
    AddButton(t, IDC_LINK_REMOVE, 108, 78, 50, 14, "&Remove...", [this] { OnRemove(); });
    AddButton(t, IDC_LINK_UP, 4, 94, 50, 14, "Move &Up", [this] { OnMoveUp(); });
    AddButton(t, IDC_LINK_DOWN, 55, 94, 50, 14, "Move Do&wn", [this] { OnMoveDown(); });
    AddCheck(t, IDC_LINK_FIRST_DEFAULT, 4, 111, 75, 10, "&First is Default Link");
    QLineEdit* id = AddEdit(t, IDC_LINK_OBJECT_ID, 152, 107, 40, 14);
    AddLabel(t, -1, 117, 111, 33, 8, "&Object ID:", id, true);
    // Starts the group that DDX_Radio numbers from Glow. The index follows the order of adding,
    // not the ids: Jump is 1, though its id 1150 lies below Glow's 1151.
    t.NewGroup();
    t.Add(IDC_LINK_GLOW, 4, 124, 32, 10, new QRadioButton(QStringLiteral("&Glow")));
    t.Add(1150, 37, 124, 33, 10, new QRadioButton(QStringLiteral("&Jump")));
    t.Add(1152, 73, 124, 39, 10, new QRadioButton(QStringLiteral("Dar&ken")));
    t.Add(1153, 115, 124, 34, 10, new QRadioButton(QStringLiteral("&Show")));
    QObject::connect(m_LinkList, &QTreeWidget::itemDoubleClicked, this,
                     [this] { plat::Guarded([this] { OnEdit(); }); });
}

void CPPGInfoLink::DoDataExchange(CDataExchange* pDX)
{
    DDX_Check(pDX, IDC_LINK_FIRST_DEFAULT, m_bFirstIsDefault);
    int id = m_lObjectID;
    DDX_Text(pDX, IDC_LINK_OBJECT_ID, id);
    m_lObjectID = id;
    DDX_Radio(pDX, IDC_LINK_GLOW, m_nHighlight);
}

BOOL CPPGInfoLink::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    m_LinkList->SetUpColumns();
    if (m_bLoaded) {
        // In display order, which is the slot order after a load.
        for (int order = 0; order < m_nLinkCount; ++order)
            for (size_t i = 0; i < m_Records.size(); ++i)
                if (!m_bFree[i] && m_Records[i].order == order) {
                    m_LinkList->AddRecordRow(&m_Records[i]);
                    break;
                }
    }
    return TRUE;
}

void CPPGInfoLink::OnAdd()
{
    size_t slot = 0;
    while (slot < m_Records.size() && !m_bFree[slot])
        ++slot;
    if (slot == m_Records.size())
        return;
    if (m_Kinds.empty())
        m_Kinds = CInformationLink::GetLinkKinds();
    LinkRecord& r = m_Records[slot];
    // The dialog works on the slot itself. On Cancel the slot is still marked free, so whatever it
    // holds is ignored and the next Add resets it.
    r = LinkRecord();
    CInfoLinkDialog dlg(&r, &m_Kinds, this);
    if (dlg.DoModal() != IDOK)
        return;
    m_bFree[slot] = false;
    // The new record goes last: with three in use it gets order 3 and the count becomes 4,
    // whichever slot it took.
    r.order = m_nLinkCount++;
    m_LinkList->AddRecordRow(&r);
}

void CPPGInfoLink::OnEdit()
{
    const int row = m_LinkList->SelectedRow();
    LinkRecord* r = m_LinkList->RecordOf(row);
    if (!r)
        return;
    if (m_Kinds.empty())
        m_Kinds = CInformationLink::GetLinkKinds();
    CInfoLinkDialog dlg(r, &m_Kinds, this);
    if (dlg.DoModal() == IDOK)
        m_LinkList->UpdateRow(row);
}

void CPPGInfoLink::OnRemove()
{
    const int row = m_LinkList->SelectedRow();
    LinkRecord* r = m_LinkList->RecordOf(row);
    if (!r)
        return;
    // takeTopLevelItem hands the item over to the caller, hence the delete. The record outlives
    // its row, so r can still give the slot number below.
    delete m_LinkList->takeTopLevelItem(row);
    m_bFree[static_cast<size_t>(r - m_Records.data())] = true;
    m_LinkList->Renumber();
    --m_nLinkCount;
}

void CPPGInfoLink::OnMoveUp()
{
    m_LinkList->setFocus(Qt::OtherFocusReason);
    m_LinkList->MoveUp();
}

void CPPGInfoLink::OnMoveDown()
{
    m_LinkList->setFocus(Qt::OtherFocusReason);
    m_LinkList->MoveDown();
}
