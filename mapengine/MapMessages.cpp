/*
 * Passes map-engine message boxes on to AfxMessageBox and stops the build if the style bits drift
 * apart.
 */
#include "mapengine/MapMessages.h"

#include "platform/ui/messagebox.h"

namespace mapmsg {

static_assert(kIconError == MB_ICONERROR && kIconExclamation == MB_ICONEXCLAMATION && kPlain == MB_OK,
              "the style bits are the reporter's");

int Show(const std::string& text, UINT style) { return AfxMessageBox(text, style); }

}  // namespace mapmsg
