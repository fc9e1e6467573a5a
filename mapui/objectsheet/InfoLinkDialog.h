// The "Information Link" dialog of the "Links" page: a link's description,
// kind and target text, checked for the kind before OK takes them into the
// record being edited.
//
// It opens with the last kind of the table chosen, whatever the record's
// kind, so OK stores that kind unless the user picks another.
#pragma once

#include <vector>

#include "mapengine/objects/InformationLink.h"
#include "mapui/controls/ContextHelp.h"
#include "platform/ui/dialogs/dialog.h"

struct LinkRecord;

constexpr int IDC_LINK_DESCRIPTION = 1064;
constexpr int IDC_LINK_KIND = 1062;
constexpr int IDC_LINK_DATA = 1063;

extern const char* const kBadLinkDataText;

class CInfoLinkDialog : public CDialog {
public:
    // record and kinds stay the caller's.
    CInfoLinkDialog(LinkRecord* record, const std::vector<LinkKindEntry>* kinds, QWidget* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override;

    static const HelpPair kHelp[];

    LinkRecord* m_pRecord;
    const std::vector<LinkKindEntry>* m_pKinds;

protected:
    void BuildControls(plat::DialogTemplate& t) override;
};
