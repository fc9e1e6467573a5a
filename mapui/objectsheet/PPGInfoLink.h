// The "Links" page of the object sheets: an object's information links as
// a table of at most 30 records, "First is Default Link", the object id and
// the highlight effect (0 Glow, 1 Jump, 2 Darken, 3 Show).
//
// The sheet loads the records before the page exists (SetLinks), the page
// lists them and adds, edits, removes, sorts, reorders and relabels them
// (CLinkListCtrl, CInfoLinkDialog), and after OK the sheet rebuilds the
// object's links from the records, only when the page was shown (GetLinks).
// No handler marks the page modified.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "mapengine/objects/InformationLink.h"
#include "mapengine/objects/ObjectPropertySheet.h"
#include "mapui/controls/ContextHelp.h"
#include "platform/ui/dialogs/propertysheet.h"

class CLinkListCtrl;

constexpr int kMaxPageLinks = 30;
// Descriptions and data texts are cut to this many characters.
constexpr int kMaxLinkText = 99;

constexpr int IDC_LINK_LIST = 1052;
constexpr int IDC_LINK_ADD = 1053;
constexpr int IDC_LINK_EDIT = 1054;
constexpr int IDC_LINK_REMOVE = 1055;
constexpr int IDC_LINK_UP = 1060;
constexpr int IDC_LINK_DOWN = 1061;
constexpr int IDC_LINK_FIRST_DEFAULT = 1068;
constexpr int IDC_LINK_OBJECT_ID = 1064;
constexpr int IDC_LINK_GLOW = 1151;

// At most 99 characters of the text's stored (1252) form.
std::string CutLinkText(const std::string& utf8);

struct LinkRecord {
    std::string description;
    std::string typeName;
    std::string data;
    int kind = LINK_NONE;
    int order = 0;
};

class CPPGInfoLink : public CPropertyPage {
public:
    CPPGInfoLink();

    BOOL m_bFirstIsDefault = FALSE;
    int32_t m_lObjectID = 0;
    int m_nHighlight = 0;
    std::vector<LinkKindEntry> m_Kinds;
    std::array<LinkRecord, kMaxPageLinks> m_Records;
    int m_nLinkCount = 0;
    BOOL m_bLoaded = FALSE;
    // true: the record slot is free.
    std::array<bool, kMaxPageLinks> m_bFree;

    // The first 30 links into the records, in array order.
    void LoadLinks(const ObjectLinks& links);
    // Replaces the links with new ones made from the records in use, by
    // display order.
    void SaveLinks(ObjectLinks& links) const;
    // The name of the kind in the kind table, empty for none.
    std::string KindName(int kind) const;

    BOOL OnInitDialog() override;
    // A new record from the "Information Link" dialog, in the first free
    // slot; nothing when all 30 are in use.
    void OnAdd();
    // The selected row's record in the dialog.
    void OnEdit();
    void OnRemove();
    void OnMoveUp();
    void OnMoveDown();

    CLinkListCtrl* m_LinkList = nullptr;

    static const HelpPair kHelp[];

protected:
    void BuildControls(plat::DialogTemplate& t) override;
    void DoDataExchange(CDataExchange* pDX) override;
};
