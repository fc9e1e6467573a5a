// Aliased polygon filling: a pixel is inside when its centre is.
#pragma once

#include <functional>

#include <QImage>
#include <QPoint>
#include <QRect>

#include "platform/base/wintypes.h"

namespace plat {

// Sets to 255 the pixels of the 8-bit mask (whose top-left pixel is at
// origin) that the polygons cover under the fill rule: winding or
// alternate (even-odd). Edges may lie anywhere; only the mask's rows are
// walked.
void FillPolygonMask(QImage& mask, const QPoint& origin, const POINT* points, const INT* counts, int polygons,
                     bool winding);

// The same coverage as runs of pixels: span(y, x0, x1) for the columns
// [x0, x1) of row y, within area only, rows top to bottom and runs left to
// right, touching runs joined. Work grows with the rows of area walked, not
// with how far the edges reach.
using PolygonSpan = std::function<void(int y, int x0, int x1)>;
void ForEachPolygonSpan(const POINT* points, const INT* counts, int polygons, bool winding, const QRect& area,
                        const PolygonSpan& span);

}  // namespace plat
