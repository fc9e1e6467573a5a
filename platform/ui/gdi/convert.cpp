/*
 * Makes and converts the images that drawing targets use, all 32-bit RGB with one fixed dot
 * density.
 */
#include "platform/ui/gdi/convert.h"

namespace plat {

QImage MakeImage(int width, int height, COLORREF fill)
{
    QImage image(qMax(0, width), qMax(0, height), QImage::Format_RGB32);
    image.setDotsPerMeterX(kDotsPerMeter);
    image.setDotsPerMeterY(kDotsPerMeter);
    // A zero or negative size gives a null image, returned unfilled.
    if (!image.isNull())
        image.fill(ToQRgb(fill));
    return image;
}

QImage ToSurfaceFormat(const QImage& image)
{
    QImage out = image.format() == QImage::Format_RGB32 ? image : image.convertToFormat(QImage::Format_RGB32);
    out.setDotsPerMeterX(kDotsPerMeter);
    out.setDotsPerMeterY(kDotsPerMeter);
    return out;
}

}  // namespace plat
