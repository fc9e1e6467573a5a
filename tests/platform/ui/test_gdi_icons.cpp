// Icon containers and cursor resources.
#include <algorithm>
#include <vector>

#include <QBuffer>
#include <QImage>
#include <QPixmap>
#include <gtest/gtest.h>

#include "platform/ui/gdi/icons.h"

namespace {

std::vector<uint8_t> IcoWithPng(const QImage& img)
{
    const int side = img.width();
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    std::vector<uint8_t> out(6 + 16 + static_cast<size_t>(png.size()));
    const uint8_t header[6] = {0, 0, 1, 0, 1, 0};
    const uint32_t size = static_cast<uint32_t>(png.size());
    const uint32_t offset = 6 + 16;
    const uint8_t entry[16] = {static_cast<uint8_t>(side), static_cast<uint8_t>(side), 0, 0, 1, 0, 32, 0,
                               static_cast<uint8_t>(size), static_cast<uint8_t>(size >> 8),
                               static_cast<uint8_t>(size >> 16), static_cast<uint8_t>(size >> 24),
                               static_cast<uint8_t>(offset), 0, 0, 0};
    std::copy(header, header + 6, out.begin());
    std::copy(entry, entry + 16, out.begin() + 6);
    std::copy(png.begin(), png.end(), out.begin() + 22);
    return out;
}

std::vector<uint8_t> IcoWithPng(int side)
{
    QImage img(side, side, QImage::Format_ARGB32);
    img.fill(Qt::red);
    return IcoWithPng(img);
}

TEST(Icons, PngEntriesOfAnIcoContainer)
{
    const auto ico = IcoWithPng(16);
    const QIcon icon = plat::IconFromIcoBytes(ico.data(), ico.size());
    ASSERT_FALSE(icon.isNull());
    EXPECT_TRUE(icon.availableSizes().contains(QSize(16, 16)));
}

TEST(Icons, TranslucentPngEntriesKeepEveryColourAndOpacity)
{
    QImage img(24, 24, QImage::Format_ARGB32);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x)
            img.setPixel(x, y, qRgba(x * 11, y * 10, (x * y) % 256, (x + y) * 5));
    const auto ico = IcoWithPng(img);
    const QIcon icon = plat::IconFromIcoBytes(ico.data(), ico.size());
    ASSERT_FALSE(icon.isNull());
    // Shown as Qt's own reader would have shown the picture.
    QImage read;
    ASSERT_TRUE(read.loadFromData(ico.data() + 22, static_cast<int>(ico.size() - 22), "PNG"));
    const QImage expected = QPixmap::fromImage(read).toImage();
    const QImage shown = icon.pixmap(QSize(24, 24)).toImage();
    ASSERT_EQ(shown.size(), expected.size());
    ASSERT_EQ(shown.format(), expected.format());
    int differing = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x)
            differing += shown.pixel(x, y) != expected.pixel(x, y);
    EXPECT_EQ(differing, 0);
}

TEST(Icons, DamagedContainersAndMissingArtFail)
{
    auto ico = IcoWithPng(16);
    for (size_t cut = 0; cut < ico.size(); cut += 97)
        EXPECT_TRUE(plat::IconFromIcoBytes(ico.data(), cut).isNull()) << cut;
    ico[18] = 0xFF;  // an entry offset far past the end
    ico[19] = 0xFF;
    EXPECT_TRUE(plat::IconFromIcoBytes(ico.data(), ico.size()).isNull());
    EXPECT_TRUE(plat::LoadIconImage(-1).isNull());
    QCursor cursor;
    EXPECT_FALSE(plat::LoadCursor(-1, &cursor));
    EXPECT_EQ(plat::CursorHotSpot(129), QPoint(6, 0));
    EXPECT_EQ(plat::CursorHotSpot(103), QPoint(0, 0));
}

// Every picture of an icon, by size, as the icon gives them.
std::vector<QImage> IconPictures(const QIcon& icon)
{
    std::vector<QImage> pictures;
    for (const QSize& size : icon.availableSizes())
        pictures.push_back(icon.pixmap(size).toImage());
    return pictures;
}

// Icons decoded ahead are those decoded when asked for: for the ids named
// (one missing among them), asked for more than once, for an id not named,
// and after a second list replaces the first.
TEST(Icons, DecodedAheadAsWhenAskedFor)
{
    const int ids[] = {128, 135, 218, -1};
    std::vector<std::vector<QImage>> asked;
    for (const int id : ids)
        asked.push_back(IconPictures(plat::LoadIconImage(id)));
    ASSERT_FALSE(asked[0].empty());
    EXPECT_TRUE(asked[3].empty());

    plat::DecodeIconsAhead({128, 135, -1});
    for (int round = 0; round < 2; ++round)
        for (size_t i = 0; i < std::size(ids); ++i)
            EXPECT_EQ(IconPictures(plat::LoadIconImage(ids[i])), asked[i]) << ids[i] << ", round " << round;
    EXPECT_TRUE(plat::LoadIconImage(-1).isNull());

    plat::DecodeIconsAhead({218});
    plat::DecodeIconsAhead({135, 218});
    for (size_t i = 0; i < std::size(ids); ++i)
        EXPECT_EQ(IconPictures(plat::LoadIconImage(ids[i])), asked[i]) << ids[i];
}

}  // namespace
