/*
 * Loads the strip and copies single cells from it through a temporary memory context, so the
 * caller keeps the bitmap between paints.
 */
#include "app/moreinfo/StripIcons.h"

#include "app/clocks/ClockFaceSettings.h"
#include "mapengine/draw/GOUtility.h"
#include "platform/ui/gdi/dc.h"

CBitmap LoadClockStrip()
{
    CBitmap strip;
    strip.LoadBitmap(IDB_CLOCK_STRIP);
    return strip;
}

void DrawStripIcon(CDC* dc, CBitmap& strip, int cellX, int x, int y)
{
    if (!dc || strip.IsNull())
        return;
    CDC mem;
    mem.CreateCompatibleDC(dc);
    CBitmap* old = mem.SelectObject(&strip);
    CGOUtility::DrawTransparent(dc, x, y, kStripCell, kStripCell, &mem, cellX, 0, RGB(255, 0, 255));
    // The strip is deselected before the context goes, as the caller still owns it.
    mem.SelectObject(old);
}
