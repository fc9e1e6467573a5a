// Feeds arbitrary bytes to the readers of a site's text forms: the whole
// input as a site definition line (the site is made and drawn on a world
// map, and its links followed), and, after the first byte that picks the
// kind, as the data of an information link (set, validated, read back and
// followed). Following never leaves the process: pages go to a recorder.
#include <cstddef>
#include <cstdint>
#include <string>

#include <QImage>
#include <QUrl>

#include "fuzz/support/FuzzQt.h"
#include "mapengine/engine/MapEngine.h"
#include "mapengine/objects/InformationLink.h"
#include "mapengine/objects/SiteDefinition.h"
#include "mapengine/objects/SiteObject.h"
#include "platform/ui/gdi/dc.h"
#include "platform/ui/links.h"
#include "platform/ui/wnd/wnd.h"
#include "tests/support/WholeWorldView.h"

namespace {

struct WorldMap {
    CWnd owner;
    CMapEngine engine;
    WorldMap()
    {
        testsupport::ShowWholeWorld(engine, 360, 180);
        engine.SetOwner(&owner);
        engine.m_SymbolStrip.LoadBitmap(119);
    }
};

void FollowAll(CGraphicObject& object)
{
    for (int i = 0; i < object.GetLinkCount(); ++i)
        if (CInformationLink* link = object.GetLink(i)) {
            (void)link->GetCaption();
            (void)link->IsValid();
            link->Follow();
        }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsupport::InitQt();
    CInformationLink::Opener() = [](const std::string&) {};
    plat::SetLinkOpener([](const QUrl&) { return true; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    QImage surface(360, 180, QImage::Format_RGB32);
    CDC dc(&surface);

    {
        WorldMap map;
        SiteDefinition fields;
        if (ParseSiteDefinition(text, &fields)) {
            if (CSiteObject* site = map.engine.AddSite(fields)) {
                site->Draw(&dc);
                FollowAll(*site);
                site->Draw(&dc);  // a viewport link may have moved the map
            }
        }
    }
    if (size > 0) {
        WorldMap map;
        CInformationLink link;
        link.m_pEngine = &map.engine;
        const int kind = data[0] % 7;  // one past each end of the kinds too
        const std::string linkText = text.substr(1);
        const bool valid = CInformationLink::IsValidData(linkText, kind);
        link.SetData(linkText, kind);
        std::string back;
        int backKind = 0;
        link.GetData(back, &backKind);
        if (valid && !link.IsValid())
            __builtin_trap();  // valid data must make a valid link
        link.Follow();
        CArchive out;
        link.Serialize(out);
        CArchive in(out.GetBuffer().data(), out.GetBuffer().size());
        CInformationLink copy;
        copy.Serialize(in);
    }
    return 0;
}
