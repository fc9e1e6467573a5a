/*
 * Copies an object's links into a fixed table of records and builds new links from that table.
 * Loading replaces whatever the table held, and saving reads only the slots marked as in use, so
 * the records and the free marks must change together.
 */
#include "mapui/PPGInfoLink.h"

#include <memory>

#include "platform/base/codepage.h"

namespace {

// At most 99 characters of the text's stored (1252) form.
std::string Cut(const std::string& utf8)
{
    // Measured in the 1252 form, where each character is one byte, so the cut cannot split a UTF-8
    // sequence: 100 times "é" is 200 bytes in UTF-8 but 100 here, and is cut to 99.
    const std::string stored = plat::Utf8ToCp1252(utf8);
    if (stored.size() <= static_cast<size_t>(kMaxLinkText))
        return utf8;
    return plat::Cp1252ToUtf8(stored.substr(0, kMaxLinkText));
}

}  // namespace

CPPGInfoLink::CPPGInfoLink() : CPropertyPage(195, 141, "Links") { m_bFree.fill(true); }

void CPPGInfoLink::LoadLinks(const ObjectLinks& links)
{
    m_nLinkCount = static_cast<int>(std::min<size_t>(links.size(), kMaxPageLinks));
    m_Records.fill(LinkRecord());
    m_bFree.fill(true);
    m_Kinds = CInformationLink::GetLinkKinds();
    for (int i = 0; i < m_nLinkCount; ++i) {
        // A copy: asking a link for its caption makes one when it has none,
        // and the object's links must stay as they are until OK.
        CInformationLink link = *links[static_cast<size_t>(i)];
        LinkRecord& r = m_Records[static_cast<size_t>(i)];
        std::string data;
        link.GetData(data, &r.kind);
        r.order = i;
        r.description = Cut(link.GetCaption());
        for (const LinkKindEntry& k : m_Kinds)
            if (k.kind == r.kind) {
                // A kind missing from the list leaves the type name empty; the record still keeps
                // its number.
                r.typeName = k.name;
                break;
            }
        r.data = Cut(data);
        m_bFree[static_cast<size_t>(i)] = false;
    }
    m_bLoaded = TRUE;
}

void CPPGInfoLink::SaveLinks(ObjectLinks& links) const
{
    links.clear();
    for (int order = 0; order < m_nLinkCount; ++order) {
        // Slots need not be in display order: orders 2, 0, 1 in slots 0 to 2 are saved from slots
        // 1, 2, 0.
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
