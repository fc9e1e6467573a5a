#include "platform/ui/gdi/icons.h"

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include <QImage>
#include <QPixmap>

#include "platform/base/background.h"
#include "platform/base/bitfields.h"
#include "platform/base/exceptions.h"
#include "platform/base/image/image.h"
#include "platform/base/resources.h"
#include "platform/ui/gdi/dib.h"

namespace plat {

namespace {

const uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

// Our own decoder rather than Qt's reader, which would look through every
// image plugin first. Null when the PNG cannot be read.
QImage PngImage(const uint8_t* p, size_t n)
{
    try {
        const DecodedImage decoded = DecodePngWithAlpha(p, n);
        // B, G, R, A bytes are the ARGB32 word.
        return QImage(decoded.pixels.data(), decoded.width, decoded.height, static_cast<qsizetype>(decoded.Stride()),
                      QImage::Format_ARGB32)
            .copy();
    } catch (const CImageException&) {
        return QImage();
    }
}

// A 32-bit bitmap entry with its opacity in each pixel's fourth byte, as
// an icon of that depth carries it; null for any other entry, and for one
// whose fourth bytes are all clear, which leaves its shape to the mask.
QImage TranslucentEntryImage(const uint8_t* p, size_t n)
{
    if (n < 40 || Le32(p) != 40 || Le16(p + 14) != 32 || Le32(p + 16) != 0 || Le32(p + 32) != 0)
        return QImage();
    const auto width = static_cast<int32_t>(Le32(p + 4));
    const auto rows = static_cast<int32_t>(Le32(p + 8));  // the colour and the mask rows
    if (width <= 0 || width > 256 || rows <= 0 || rows % 2 != 0 || rows / 2 > 256)
        return QImage();
    const int height = rows / 2;
    const size_t stride = size_t(width) * 4;
    if ((n - 40) / stride < size_t(height))
        return QImage();
    const uint8_t* bits = p + 40;
    bool opacity = false;
    for (size_t i = 3; i < stride * size_t(height) && !opacity; i += 4)
        opacity = bits[i] != 0;
    if (!opacity)
        return QImage();
    // B, G, R, A bytes are the ARGB32 word; the rows come bottom first.
    QImage image(width, height, QImage::Format_ARGB32);
    if (image.isNull())
        return image;
    for (int y = 0; y < height; ++y)
        std::memcpy(image.scanLine(y), bits + size_t(height - 1 - y) * stride, stride);
    return image;
}

QImage EntryImage(const uint8_t* p, size_t n)
{
    if (n >= 8 && std::memcmp(p, kPngSignature, 8) == 0)
        return PngImage(p, n);
    QImage translucent = TranslucentEntryImage(p, n);
    if (!translucent.isNull())
        return translucent;
    // A bitmap entry's header counts the colour and the mask rows together.
    if (n < 40 || Le32(p) != 40)
        return QImage();
    std::vector<uint8_t> copy(p, p + n);
    const int32_t h = static_cast<int32_t>(Le32(p + 8));
    const int32_t half = h / 2;
    std::memcpy(copy.data() + 8, &half, 4);
    return PackedDibToImage(copy.data(), copy.size());
}

// The pictures of a container's entries that can be read, in its order.
// Plain pictures, so that a helper thread may make them.
std::vector<QImage> IcoImages(const uint8_t* data, size_t size)
{
    std::vector<QImage> images;
    if (!data || size < 6 || Le16(data) != 0 || Le16(data + 2) != 1)
        return images;
    const size_t count = Le16(data + 4);
    if (count == 0 || size < 6 + 16 * count)
        return images;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* e = data + 6 + 16 * i;
        const size_t bytes = Le32(e + 8);
        const size_t offset = Le32(e + 12);
        if (offset > size || bytes > size - offset)
            continue;
        QImage img = EntryImage(data + offset, bytes);
        if (!img.isNull())
            images.push_back(std::move(img));
    }
    return images;
}

QIcon IconOf(std::vector<QImage> images)
{
    QIcon icon;
    for (QImage& img : images)
        icon.addPixmap(QPixmap::fromImage(std::move(img)));
    return icon.availableSizes().isEmpty() ? QIcon() : icon;
}

std::vector<QImage> ResourceImages(int resourceId)
{
    const ResourceSpan span = FindResource("ICON", resourceId);
    std::vector<QImage> images = IcoImages(span.data, span.size);
    ReleaseResource(span);
    return images;
}

// The resources decoded ahead. Their pictures are written by whoever does
// the decoding and read only once Take has returned; the first ask for one
// makes its icon of them, which later asks share, and lets them go.
struct IconsAhead {
    std::vector<int> ids;
    std::vector<std::vector<QImage>> images;
    std::vector<QIcon> icons;  // null until first asked for
    std::unique_ptr<StartedAhead> decoding;
};

IconsAhead& Ahead()
{
    static IconsAhead ahead;
    return ahead;
}

}  // namespace

QIcon IconFromIcoBytes(const uint8_t* data, size_t size) { return IconOf(IcoImages(data, size)); }

void DecodeIconsAhead(std::vector<int> resourceIds)
{
    IconsAhead& ahead = Ahead();
    if (ahead.decoding)
        ahead.decoding->Take();
    ahead.decoding.reset();
    ahead.ids = std::move(resourceIds);
    ahead.images.assign(ahead.ids.size(), {});
    ahead.icons.assign(ahead.ids.size(), QIcon());
    ahead.decoding = std::make_unique<StartedAhead>([&ahead] {
        for (size_t i = 0; i < ahead.ids.size(); ++i)
            ahead.images[i] = ResourceImages(ahead.ids[i]);
    });
}

QIcon LoadIconImage(int resourceId)
{
    IconsAhead& ahead = Ahead();
    if (ahead.decoding) {
        ahead.decoding->Take();
        for (size_t i = 0; i < ahead.ids.size(); ++i)
            if (ahead.ids[i] == resourceId) {
                // Pictures that make no icon make none again.
                if (ahead.icons[i].isNull()) {
                    ahead.icons[i] = IconOf(std::move(ahead.images[i]));
                    ahead.images[i] = {};
                }
                return ahead.icons[i];
            }
    }
    return IconOf(ResourceImages(resourceId));
}

QPoint CursorHotSpot(int resourceId) { return resourceId == 129 ? QPoint(6, 0) : QPoint(0, 0); }

bool LoadCursor(int resourceId, QCursor* cursor)
{
    const ResourceSpan span = FindResource("CURSOR", resourceId);
    if (span.empty())
        return false;
    const QImage img = PngImage(span.data, span.size);
    ReleaseResource(span);
    if (img.isNull())
        return false;
    if (cursor) {
        const QPoint hot = CursorHotSpot(resourceId);
        *cursor = QCursor(QPixmap::fromImage(img), hot.x(), hot.y());
    }
    return true;
}

}  // namespace plat
