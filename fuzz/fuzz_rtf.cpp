// Feeds arbitrary bytes to the RTF reader as the help and information pages
// use it, then lays the document out at the dialog's width, as the page
// shows it. Nothing may crash, hang or grow without bound.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <QTextDocument>

#include "fuzz/support/FuzzQt.h"
#include "platform/ui/rtf.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsupport::InitQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QTextDocument doc;
    plat::RtfToDocument(std::string_view(reinterpret_cast<const char*>(data), size), &doc);
    doc.setTextWidth(400);
    (void)doc.size();
    (void)doc.toPlainText();
    return 0;
}
