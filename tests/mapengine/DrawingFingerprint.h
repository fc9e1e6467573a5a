// What the pixel-exact drawing tests share: a patterned map to draw on, a
// view of part of the world, and a fingerprint of every pixel (FNV-1a).
#pragma once

#include <cstdint>

#include <QImage>

#include "mapengine/engine/MapEngine.h"
#include "tests/support/WholeWorldView.h"

// A map whose every pixel differs from its neighbours, so a tint or a
// stroke one pixel off shows.
inline QImage PatternedMap(int width, int height)
{
    QImage map(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            map.setPixel(x, y, qRgb((x * 7) & 255, (y * 5) & 255, (x ^ y) & 255));
    return map;
}

// The world on a client of width x height, linear or in the Robinson
// projection, zoomed in round the given point.
inline void ShowWorldPart(CMapEngine& engine, int width, int height, bool projected, double zoom,
                          double longitude = 0, double latitude = 0)
{
    testsupport::AimAtWholeWorld(engine, projected ? "+proj=robin" : "");
    engine.m_Extent.Set(longitude - 180 / zoom, latitude + 90 / zoom, longitude + 180 / zoom, latitude - 90 / zoom);
    engine.m_rcDraw = RECT{0, 0, width, height};
    engine.SetClientRect(RECT{0, 0, width, height});
    engine.RecalcScale();
}

inline uint64_t Fingerprint(const QImage& image)
{
    uint64_t h = 1469598103934665603ull;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            h = (h ^ (line[x] & 0xFFFFFFu)) * 1099511628211ull;
    }
    return h;
}
