// Image lists: a strip cut into equal images, drawn with the key colour
// left out.
#include <QImage>
#include <gtest/gtest.h>

#include "platform/ui/gdi/dc.h"
#include "platform/ui/gdi/imagelist.h"

namespace {

constexpr COLORREF kKey = RGB(255, 0, 255);

// Three 4 x 4 images: red, key with a green centre pixel, blue; and two
// columns left over that make no image.
QImage Strip()
{
    QImage strip(14, 4, QImage::Format_RGB32);
    strip.fill(qRgb(255, 0, 255));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            strip.setPixel(x, y, qRgb(255, 0, 0));
            strip.setPixel(8 + x, y, qRgb(0, 0, 255));
        }
    strip.setPixel(5, 1, qRgb(0, 255, 0));
    return strip;
}

}  // namespace

TEST(ImageList, CutsWholeImagesAndDrawsWithoutTheKey)
{
    CImageList list;
    ASSERT_TRUE(list.Create(Strip(), 4, kKey));
    EXPECT_EQ(list.GetImageCount(), 3);
    EXPECT_EQ(list.GetImageSize().cx, 4);
    EXPECT_EQ(list.GetImageSize().cy, 4);

    QImage target(8, 4, QImage::Format_RGB32);
    target.fill(qRgb(1, 2, 3));
    CDC dc(&target);
    list.Draw(&dc, 1, 0, 0);
    EXPECT_EQ(target.pixel(1, 1), qRgb(0, 255, 0));
    EXPECT_EQ(target.pixel(0, 0), qRgb(1, 2, 3));  // the key stays out
    list.Draw(&dc, 2, 4, 0);
    EXPECT_EQ(target.pixel(6, 2), qRgb(0, 0, 255));
    // Out of range: nothing.
    list.Draw(&dc, 3, 0, 0);
    list.Draw(&dc, -1, 0, 0);
    EXPECT_EQ(target.pixel(0, 0), qRgb(1, 2, 3));

    const QImage icon = list.Icon(1).pixmap(4, 4).toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0);
    EXPECT_EQ(icon.pixel(1, 1), qRgba(0, 255, 0, 255));
    EXPECT_TRUE(list.Icon(5).isNull());
}

TEST(ImageList, NoImagesFromAMissingBitmapOrANarrowStrip)
{
    CImageList list;
    EXPECT_FALSE(list.Create(31999, 16, kKey));
    EXPECT_EQ(list.GetImageCount(), 0);
    EXPECT_FALSE(list.Create(Strip(), 20, kKey));
    EXPECT_FALSE(list.Create(Strip(), 0, kKey));
    // The program's own strips.
    EXPECT_TRUE(list.Create(140, 16, kKey));
    EXPECT_EQ(list.GetImageCount(), 5);
    EXPECT_TRUE(list.Create(131, 16, kKey));
    EXPECT_EQ(list.GetImageCount(), 5);
}
