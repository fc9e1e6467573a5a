/*
 * Turns a text and a kind number into a typed link target and back, and acts on that target.
 * SetData fills the fields its kind uses, GetData writes them out as text, and IsValid judges a
 * link by passing that text to IsValidData, so parsing and formatting must stay in step. The
 * viewport parser serves both SetData and the validity check. Follow works from the stored fields
 * without asking IsValid, so it makes its own checks before it calls the engine.
 */
#include "mapengine/objects/InformationLink.h"

#include <cmath>
#include <cstring>

#include "mapengine/MapView.h"
#include "platform/base/cnum.h"
#include "platform/ui/links.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/messages.h"

IMPLEMENT_SERIAL(CInformationLink, CObject, 1)

namespace {

// Text after the digits is ignored, so "12abc" gives 12. Text with no number at its start gives 0,
// which IsValidData refuses for an article.
intptr_t LeadingNumber(const std::string& text)
{
    long long v = 0;
    if (plat::ScanC(text.c_str(), "%lld", &v) != 1)
        return 0;
    return static_cast<intptr_t>(v);
}

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// A viewport data text: the projection, one blank, then "{x1, y1, x2, y2}".
// Valid only with '+' parameters and a view that is not empty.
bool ParseViewport(const std::string& text, std::string* projection, CGeoRect* view)
{
    const size_t b = text.find('{');
    if (b == std::string::npos)
        return false;
    // The character just before the brace is dropped as the blank: with the brace at index 11,
    // indexes 0 to 9 are kept. A brace at index 0 leaves an empty projection, which passes the
    // next test.
    const std::string proj = text.substr(0, b > 0 ? b - 1 : 0);
    if (!CInformationLink::IsPlusParameters(proj))
        return false;
    double v[4] = {0, 0, 0, 0};
    if (plat::ScanC(text.c_str() + b, "{ %lf, %lf, %lf, %lf }", &v[0], &v[1], &v[2], &v[3]) != 4)
        return false;
    // A nan differs from every number, itself included, so the equal-edge test below would let it
    // through.
    for (double d : v) {
        if (!std::isfinite(d))
            return false;
    }
    if (v[0] == v[2] || v[1] == v[3])
        return false;
    *projection = proj;
    view->Set(v[0], v[1], v[2], v[3]);
    return true;
}

}  // namespace

// Each pass skips blanks, tests the first character of a word and runs on to the next blank: "+a=1
// +b" passes, "+a=1 b" fails at the b. An empty or all-blank string passes, and what follows the
// plus is not looked at.
bool CInformationLink::IsPlusParameters(const std::string& projection)
{
    size_t i = 0;
    while (i < projection.size()) {
        while (i < projection.size() && projection[i] == ' ')
            ++i;
        if (i < projection.size() && projection[i] != '+')
            return false;
        while (i < projection.size() && projection[i] != ' ')
            ++i;
    }
    return true;
}

bool CInformationLink::IsWebAddress(const std::string& url) { return plat::IsWebAddress(url); }

void CInformationLink::OpenAddress(const std::string& url) { plat::OpenLink(url); }

// Returns a reference to one function object shared by every link, so assigning to the result
// changes what Follow calls from then on. An empty one makes Follow skip the web page.
CInformationLink::UrlOpener& CInformationLink::Opener()
{
    static UrlOpener opener = OpenAddress;
    return opener;
}

std::vector<LinkKindEntry> CInformationLink::GetLinkKinds()
{
    static const struct {
        const char* name;
        int32_t kind;
    } kinds[] = {
        {"Orvan Article", LINK_ARTICLE}, {"Web Page", LINK_WEBPAGE}, {"Orvan Map", LINK_MAP},
        {"Viewport", LINK_VIEWPORT},     {"Message", LINK_MESSAGE},
    };
    std::vector<LinkKindEntry> table;
    for (const auto& k : kinds) {
        LinkKindEntry e{};
        // The entry starts zeroed and the copy stops one byte short of the array, so even a name
        // too long for it stays terminated.
        std::strncpy(e.name, k.name, sizeof e.name - 1);
        e.kind = k.kind;
        table.push_back(e);
    }
    return table;
}

// Relies on the kinds being numbered without gaps: kind 1 gives image 0, kind 5 gives image 4.
int CInformationLink::GetKindImageIndex(int kind) { return kind >= LINK_ARTICLE && kind <= LINK_MESSAGE ? kind - 1 : -1; }

// Both branches must keep the same field order and the 32-bit width of the two integers, or
// everything after a changed field is read out of place.
void CInformationLink::Serialize(CArchive& ar)
{
    CObject::Serialize(ar);
    if (ar.IsStoring()) {
        ar << m_strCaption << static_cast<int32_t>(m_nKind) << static_cast<int32_t>(m_nNumber) << m_strURL
           << m_strProjection << m_Viewport.x1 << m_Viewport.y1 << m_Viewport.x2 << m_Viewport.y2;
    } else {
        int32_t kind = 0;
        int32_t number = 0;
        ar >> m_strCaption >> kind >> number >> m_strURL >> m_strProjection;
        ar >> m_Viewport.x1 >> m_Viewport.y1 >> m_Viewport.x2 >> m_Viewport.y2;
        m_nKind = kind;
        m_nNumber = number;
        // The record holds no map name, so one left from earlier use must not survive a read.
        m_strMapName.clear();
    }
}

void CInformationLink::SetData(const std::string& text, int kind)
{
    m_nNumber = -1;
    m_strURL.clear();
    m_strProjection.clear();
    m_Viewport = CGeoRect();
    m_nKind = kind;
    switch (kind) {
    case LINK_ARTICLE:
    case LINK_MESSAGE:
        m_nNumber = LeadingNumber(text);
        break;
    case LINK_WEBPAGE:
        if (text.find("://") != std::string::npos)
            m_strURL = text;
        else if (text.compare(0, 3, "ftp") == 0)
            m_strURL = "ftp://" + text;
        else if (text.size() >= 3 && text[1] == ':' && text[2] == '\\')
            m_strURL = "file://" + text;
        else
            m_strURL = "http://" + text;
        break;
    case LINK_MAP:
        m_strMapName = text;
        break;
    case LINK_VIEWPORT:
        // A failed parse writes neither output, so the values cleared above stay.
        ParseViewport(text, &m_strProjection, &m_Viewport);
        break;
    default:
        break;
    }
}

void CInformationLink::GetData(std::string& text, int* kind) const
{
    switch (m_nKind) {
    case LINK_ARTICLE:
    case LINK_MESSAGE:
        text = plat::FormatC("%lld", static_cast<long long>(m_nNumber));
        break;
    case LINK_WEBPAGE:
        text = m_strURL;
        break;
    case LINK_MAP:
        text = m_strMapName;
        break;
    case LINK_VIEWPORT:
        // The blank before the brace is the one ParseViewport drops. One decimal is kept, so edges
        // 10.02 and 10.04 both come out as 10.0 and the text no longer parses as a view.
        text = plat::FormatC("%s {%1.1f, %1.1f, %1.1f, %1.1f}", m_strProjection.c_str(), m_Viewport.x1,
                             m_Viewport.y1, m_Viewport.x2, m_Viewport.y2);
        break;
    default:
        text.clear();
        break;
    }
    if (kind)
        *kind = m_nKind;
}

BOOL CInformationLink::IsValidData(const std::string& text, int kind)
{
    switch (kind) {
    case LINK_ARTICLE:
        return LeadingNumber(text) > 0;
    case LINK_WEBPAGE:
        // The text must already carry its scheme in lower case: SetData would complete a bare host
        // name, but this test refuses it.
        return StartsWith(text, "http://") || StartsWith(text, "https://") || StartsWith(text, "ftp://") ||
               StartsWith(text, "file://");
    case LINK_MAP:
        return !text.empty();
    case LINK_VIEWPORT: {
        std::string projection;
        CGeoRect view;
        return ParseViewport(text, &projection, &view);
    }
    case LINK_MESSAGE:
        return TRUE;
    default:
        return FALSE;
    }
}

BOOL CInformationLink::IsValid() const
{
    std::string text;
    GetData(text, nullptr);
    return IsValidData(text, m_nKind);
}

// A made caption is stored, so it stays through a later SetData until SetCaption empties it. A
// message link gets no made caption and may return an empty string.
const std::string& CInformationLink::GetCaption()
{
    if (m_strCaption.empty()) {
        switch (m_nKind) {
        case LINK_ARTICLE:
            m_strCaption = plat::FormatC("Article #%lld", static_cast<long long>(m_nNumber));
            break;
        case LINK_WEBPAGE: {
            const size_t p = m_strURL.find("://");
            m_strCaption = p == std::string::npos ? m_strURL : m_strURL.substr(p + 3);
            break;
        }
        case LINK_MAP:
            m_strCaption = m_strMapName;
            break;
        case LINK_VIEWPORT:
            m_strCaption = "Orvan View";
            break;
        default:
            break;
        }
    }
    return m_strCaption;
}

void CInformationLink::Follow()
{
    CMapView* engine = m_pEngine;
    switch (m_nKind) {
    case LINK_ARTICLE:
    case LINK_MESSAGE:
        if (engine && engine->GetOwner()) {
            const UINT msg = m_nKind == LINK_ARTICLE ? WM_MAPENGINE_ARTICLE_LINK : WM_MAPENGINE_MESSAGE_LINK;
            // The receiver gets the address of the link's own string, which holds only as long as
            // the link does. It may be empty, since GetCaption is not called here.
            plat::SendMessage(engine->GetOwner(), msg, static_cast<WPARAM>(m_nNumber),
                              reinterpret_cast<LPARAM>(&m_strCaption));
        }
        break;
    case LINK_WEBPAGE:
        if (!m_strURL.empty() && Opener())
            Opener()(m_strURL);
        break;
    case LINK_VIEWPORT: {
        // A record may carry anything: only '+' parameters and a real view.
        const CGeoRect& v = m_Viewport;
        // Both tests come before either call, so a bad extent leaves the engine's projection
        // unchanged as well.
        if (engine && IsPlusParameters(m_strProjection) && CMapView::IsViewExtent(v)) {
            engine->SetProjection(m_strProjection);
            engine->SetExtent(v.x1, v.y1, v.x2, v.y2);
        }
        break;
    }
    default:
        break;
    }
}
