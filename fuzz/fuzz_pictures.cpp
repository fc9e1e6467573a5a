// Feeds arbitrary bytes to the readers of a site's pictures and of the map
// bitmap, as files named in a document would reach them. The first byte
// picks the reader: a site's picture file (BMP and the other image kinds),
// a site's icon file (.ico), the map bitmap (a BMP file read into the
// engine's 8-bit DIB) or a packed DIB as a resource holds it; the rest is
// the file. Each picture read is drawn. A refused picture draws nothing.
#include <cstddef>
#include <cstdint>
#include <string>

#include <QImage>

#include "fuzz/support/FuzzQt.h"
#include "mapengine/draw/TmxDIB.h"
#include "mapengine/engine/MapEngine.h"
#include "mapengine/objects/SiteDefinition.h"
#include "mapengine/objects/SiteObject.h"
#include "platform/base/files.h"
#include "platform/ui/gdi/dc.h"
#include "tests/support/WholeWorldView.h"

namespace {

void DrawSite(int pictureKind, const std::string& path, CDC* dc)
{
    CMapEngine engine;
    testsupport::ShowWholeWorld(engine, 360, 180);
    SiteDefinition fields;
    fields.name = "Pictured";
    CSiteObject* site = engine.AddSite(fields);
    if (!site)
        return;
    site->m_nSymbolKind = SITE_SYMBOL_PICTURE;
    site->m_nPictureKind = pictureKind;
    if (pictureKind == SITE_PICTURE_FILE) {
        site->m_strPictureFile = path;
        site->ReloadPicture();
    } else {
        site->m_strIconFile = path;
    }
    site->Draw(dc);
    site->m_bSmallIcon = TRUE;
    site->Draw(dc);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsupport::InitQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const int which = data[0] % 4;
    ++data;
    --size;
    QImage surface(360, 180, QImage::Format_RGB32);
    CDC dc(&surface);
    const std::string folder = fuzzsupport::ScratchDir();
    switch (which) {
    case 0:
    case 1: {
        const std::string path = folder + (which == 0 ? "/picture.bmp" : "/icon.ico");
        plat::AtomicWriteFile(path, data, size);
        DrawSite(which == 0 ? SITE_PICTURE_FILE : SITE_PICTURE_ICON, path, &dc);
        break;
    }
    case 2: {
        const std::string path = folder + "/map.bmp";
        plat::AtomicWriteFile(path, data, size);
        CFile file;
        CTmxDIB dib;
        if (file.Open(path, CFile::modeRead) && dib.Read(&file)) {
            dib.Draw(&dc, 0, 0);
            dib.Draw(&dc, 10, 10, 100, 50, 3, 3, SRCCOPY);
        }
        break;
    }
    default: {
        CTmxDIB dib;
        if (dib.LoadPackedDib(data, size))
            dib.Draw(&dc, 0, 0);
        break;
    }
    }
    return 0;
}
