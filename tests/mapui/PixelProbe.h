// Whether a colour shows anywhere in a rectangle of a picture: the probe of
// a symbol drawn into its cell, whatever the glyph's exact shape.
#pragma once

#include <algorithm>

#include <QImage>

#include "platform/base/wintypes.h"

inline bool RectHolds(const QImage& image, const RECT& rc, QRgb colour)
{
    for (int y = std::max(0, int(rc.top)); y < std::min(image.height(), int(rc.bottom)); ++y)
        for (int x = std::max(0, int(rc.left)); x < std::min(image.width(), int(rc.right)); ++x)
            if ((image.pixel(x, y) & 0xFFFFFFu) == (colour & 0xFFFFFFu))
                return true;
    return false;
}
