/*
 * Builds a font from a point size scaled to the device's resolution.
 */
#include "app/widgets/TrayFont.h"

#include "platform/ui/gdi/dc.h"
#include "platform/ui/gdi/fontmap.h"

namespace trays {

CFont ArialFont(CDC* dc, int points)
{
    LOGFONTA lf;
    const int dpi = dc ? dc->GetDeviceCaps(LOGPIXELSY) : 96;
    // A negative height means character height: 9 points at 96 dpi give -12.
    lf.lfHeight = -(points * dpi) / 72;
    lf.lfWeight = FW_NORMAL;
    plat::SetFaceName(lf, "Arial");
    return CFont(lf);
}

}  // namespace trays
