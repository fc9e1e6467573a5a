// Small fixtures for the clock tests: instants, a city in a fixed zone and
// an image to draw on.
#pragma once

#include <QImage>

#include "app/widgets/Tray.h"
#include "platform/base/systime.h"
#include "platform/ui/gdi/convert.h"
#include "platform/ui/gdi/dc.h"
#include "tests/support/TimeFixtures.h"
#include "timecore/City.h"
#include "timecore/TimePoint.h"
#include "timecore/TimeZone.h"

namespace clocktest {

using testsupport::At;

// A city nine hours east of UTC, without daylight saving time.
struct ZonedCity {
    CTimeZone zone;
    CCity city;
    explicit ZonedCity(const char* name = "Tokyo", int biasMinutes = 540)
    {
        zone.m_nBias = biasMinutes;
        city.m_strName = name;
        city.m_SiteTime.Set(At(2026, 6, 15, 12), &zone, 35.7, 139.7);
    }
};

// An image of the size with a DC on it.
struct Canvas {
    QImage image;
    CDC dc;
    Canvas(int w, int h, COLORREF fill = RGB(255, 0, 0)) : image(plat::MakeImage(w, h, fill)), dc(&image) {}
    COLORREF At(int x, int y) const { return plat::FromQRgb(image.pixel(x, y)); }
    void Fill(COLORREF c) { image.fill(plat::ToQRgb(c)); }
};

// What a click on the strip's right arrow does to the shown tray: slides it
// left and lets it move its own items by as much. Gives how far it moved.
inline int ClickRightArrow(CTray& tray)
{
    const int before = tray.GetScrollOffset();
    tray.SlideLeft(-1, nullptr);
    tray.ScrollContents(tray.GetScrollOffset() - before);
    return before - tray.GetScrollOffset();
}

}  // namespace clocktest
