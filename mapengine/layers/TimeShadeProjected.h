// The shading of a projected map: each pixel on the map takes the day and
// night pictures' pixels at its place and the sun's altitude there; pixels
// off the map are left to whatever lies below.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "mapengine/layers/TimeShadeMath.h"
#include "platform/base/wintypes.h"

class CMapView;

// The places of a view's pixels, found once for the view: for each pixel of
// the drawing rectangle (w x h, rows top-down) its longitude and latitude,
// HUGE_VAL for one off the map. Through the projection's inverse where the
// library has one; else from a forward-projected grid of small cells,
// interpolated inside the cell that holds the pixel and refined through the
// forward projection until it lands on the pixel. A pixel whose place does
// not project back onto it is off the map either way. Tests may ask for the
// grid where an inverse is to be had (throughInverse false).
struct ShadePlaces {
    std::vector<double> lonLat;  // 2 per pixel
    bool inverted = false;       // through the inverse (else the grid)
};
ShadePlaces FindShadePlaces(const CMapView& view, int w, int h, bool throughInverse = true);

// What one view's projected shading needs at each draw: the runs of pixels
// on the map, each pixel's day and night picture pixel and the unit vector
// of its place.
struct ProjectedShade {
    struct Run {
        int row;  // top-down, in the drawing rectangle
        int from, to;
        size_t at;  // first pixel's index in the arrays below
    };
    std::vector<Run> runs;
    std::vector<uint32_t> day, night;
    std::vector<float> where;  // x, y, z per pixel
    size_t Bytes() const { return runs.size() * sizeof(Run) + (day.size() + night.size() + where.size()) * 4; }
};

// Picks, for each place, the pixel of day and night (rows bottom-up, the
// whole world at w x h) that holds it.
ProjectedShade GatherProjectedShade(const ShadePlaces& places, int w, int h, const BottomUpRows& day,
                                    const BottomUpRows& night);

// Writes the shading for the sun at (declination, sub-solar longitude) into
// the pixels on the map of out (h rows counted from the bottom), the same
// bands the unprojected blend draws, by the sun's altitude at each pixel.
void BlendProjectedShade(const ProjectedShade& shade, const BottomUpRows& out, int h, double declinationDegrees,
                         double subSolarLongitudeDegrees);

// The view a projected shading was made for: a change of any of it makes it
// again.
struct ProjectedShadeKey {
    std::string projection;
    double originX = 0, originY = 0, scaleX = 0, scaleY = 0;
    int border = 0;
    RECT draw{0, 0, 0, 0};
    int rescales = -1;  // the pictures' rescale count
    static ProjectedShadeKey Of(const CMapView& view, int rescales);
    bool operator==(const ProjectedShadeKey& o) const;
};
