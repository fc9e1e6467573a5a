// Aliased polygon filling: a pixel is inside when its centre is.
#pragma once

#include <QImage>
#include <QPoint>

#include "platform/base/wintypes.h"

namespace plat {

// Sets to 255 the pixels of the 8-bit mask (whose top-left pixel is at
// origin) that the polygons cover under the fill rule: winding or
// alternate (even-odd). Edges may lie anywhere; only the mask's rows are
// walked.
void FillPolygonMask(QImage& mask, const QPoint& origin, const POINT* points, const INT* counts, int polygons,
                     bool winding);

}  // namespace plat
