#include "platform/ui/dialogs/dialogunits.h"

#include "platform/base/winmath.h"

namespace plat {

int DialogUnitsToPixelsX(int x) { return MulDiv(x, kDialogBaseX, 4); }
int DialogUnitsToPixelsY(int y) { return MulDiv(y, kDialogBaseY, 8); }

RECT DialogUnitsToPixels(const RECT& rc)
{
    return RECT{DialogUnitsToPixelsX(rc.left), DialogUnitsToPixelsY(rc.top), DialogUnitsToPixelsX(rc.right),
                DialogUnitsToPixelsY(rc.bottom)};
}

SIZE DialogUnitsToPixels(SIZE size) { return SIZE{DialogUnitsToPixelsX(size.cx), DialogUnitsToPixelsY(size.cy)}; }

}  // namespace plat
