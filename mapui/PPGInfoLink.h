// The "Links" page of the object sheets: an object's information links as
// a table of at most 30 records, "First is Default Link", the object id and
// the highlight effect (0 Glow, 1 Jump, 2 Darken, 3 Show).
//
// Its controls (the link list, the "Information Link" dialog) are not built
// yet, so the sheet gives it no tab (see GOProperties.h); what it holds
// already is what the sheet moves: SetLinks loads the records and the three
// values, and GetLinks rebuilds the links from the records only when the
// page was shown.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "mapengine/objects/InformationLink.h"
#include "mapengine/objects/ObjectPropertySheet.h"
#include "platform/ui/dialogs/propertysheet.h"

constexpr int kMaxPageLinks = 30;
// Descriptions and data texts are cut to this many characters.
constexpr int kMaxLinkText = 99;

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
};
