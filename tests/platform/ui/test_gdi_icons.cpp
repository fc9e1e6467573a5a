// Icon containers and cursor resources.
#include <algorithm>
#include <vector>

#include <QBuffer>
#include <QImage>
#include <QPixmap>
#include <gtest/gtest.h>

#include "platform/ui/gdi/icons.h"

namespace {

// Builds ICO containers in memory, hands them to plat::IconFromIcoBytes and checks the pictures
// that come back pixel by pixel. The builders share one layout: a 6-byte header, one 16-byte
// directory entry, then the picture at byte 22, and several tests skip to or overwrite bytes by
// those offsets, so a change of layout must be carried into them. Shown turns container bytes into
// an image and Differing counts the pixels in which two images disagree. The later tests load
// icons and cursors by id, and check that decoding icons ahead gives the same pictures as decoding
// on demand.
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
    // Width and height each get one byte and both come from the width, so the picture should be
    // square. The data size is written low byte first; the offset, 22, fits its lowest byte and
    // leaves the other three zero.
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

// A container of one 32-bit bitmap entry of the picture: its B, G, R, A rows
// bottom first, then the mask (set where fully transparent).
std::vector<uint8_t> IcoWithBitmap(const QImage& picture)
{
    // Fixes four bytes a pixel with colours not multiplied by opacity, which the raw row copy
    // below depends on.
    const QImage img = picture.convertToFormat(QImage::Format_ARGB32);
    const int w = img.width(), h = img.height();
    // Mask rows hold one bit a pixel, rounded up to whole 4-byte groups: a width of 20 needs 3
    // bytes and takes (20 + 31) / 32 * 4 = 4.
    const size_t maskStride = size_t((w + 31) / 32 * 4);
    std::vector<uint8_t> entry(40, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            entry[at + size_t(i)] = static_cast<uint8_t>(v >> (8 * i));
    };
    put32(0, 40);
    put32(4, static_cast<uint32_t>(w));
    // The header's height counts the colour rows and the mask rows together, so a picture 12 high
    // is entered as 24.
    put32(8, static_cast<uint32_t>(2 * h));
    entry[12] = 1;
    entry[14] = 32;
    for (int y = h - 1; y >= 0; --y) {
        const auto* row = reinterpret_cast<const uint8_t*>(img.constScanLine(y));
        entry.insert(entry.end(), row, row + 4 * w);
    }
    for (int y = h - 1; y >= 0; --y) {
        // The leftmost pixel is the highest bit of its byte: x = 10 sets 0x80 >> 2 = 0x20 in byte
        // 1.
        std::vector<uint8_t> bits(maskStride, 0);
        for (int x = 0; x < w; ++x)
            if (qAlpha(img.pixel(x, y)) == 0)
                bits[size_t(x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
        entry.insert(entry.end(), bits.begin(), bits.end());
    }
    std::vector<uint8_t> out = {0, 0, 1, 0, 1, 0};
    const auto size = static_cast<uint32_t>(entry.size());
    const uint8_t dir[16] = {static_cast<uint8_t>(w), static_cast<uint8_t>(h), 0, 0, 1, 0, 32, 0,
                             static_cast<uint8_t>(size), static_cast<uint8_t>(size >> 8),
                             static_cast<uint8_t>(size >> 16), static_cast<uint8_t>(size >> 24),
                             22, 0, 0, 0};
    out.insert(out.end(), dir, dir + 16);
    out.insert(out.end(), entry.begin(), entry.end());
    return out;
}

// A refused container comes back as a null image, which callers must rule out before comparing.
QImage Shown(const std::vector<uint8_t>& ico, int side)
{
    const QIcon icon = plat::IconFromIcoBytes(ico.data(), ico.size());
    return icon.isNull() ? QImage() : icon.pixmap(QSize(side, side)).toImage();
}

int Differing(const QImage& a, const QImage& b)
{
    // A mismatch gives -1, so it can't pass for zero differences. Two null images do match and
    // give 0.
    if (a.size() != b.size() || a.format() != b.format())
        return -1;
    int differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            differing += a.pixel(x, y) != b.pixel(x, y);
    return differing;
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
    // The trip through QPixmap gives the expected picture the same conversion as the icon's own,
    // so rounding of translucent colours can't count as a difference.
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

// A 32-bit bitmap entry shows its picture as the same picture in a PNG
// entry does: every colour and opacity, the rows the right way up, a width
// whose mask rows are padded; one with every opacity byte clear is shown
// opaque, as before.
TEST(Icons, TranslucentBitmapEntriesShowAsPngEntriesDo)
{
    const struct {
        const char* why;
        int w, h;
        bool keyed;
    } cases[] = {
        {"every opacity", 24, 24, false},
        {"clear or opaque, as the shipped icons", 16, 16, true},
        {"not square, mask rows padded", 20, 12, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        QImage img(c.w, c.h, QImage::Format_ARGB32);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                // Unkeyed opacities climb across the picture and wrap: at (23, 23) the sum is 161
                // + 115 = 276, giving 20.
                const int alpha = c.keyed ? ((x + y) % 3 == 0 ? 0 : 255) : (x * 7 + y * 5) % 256;
                // Clear pixels are stored as plain 0, so no colour is left under them.
                img.setPixel(x, y, alpha == 0 ? 0u : qRgba(x * 11, y * 10, (x * y) % 256, alpha));
            }
        const QImage fromPng = Shown(IcoWithPng(img), c.w);
        const QImage fromBitmap = Shown(IcoWithBitmap(img), c.w);
        // Without this, two refused containers would compare as equal.
        ASSERT_FALSE(fromPng.isNull());
        EXPECT_EQ(Differing(fromBitmap, fromPng), 0);
    }

    QImage clear(16, 16, QImage::Format_ARGB32);
    clear.fill(qRgba(10, 20, 30, 255));
    auto ico = IcoWithBitmap(clear);
    // Opacity is the fourth byte of each pixel, so the first is at 22 + 40 + 3 = 65. The mask was
    // built while the picture was opaque and stays all zero, marking no pixel transparent.
    for (size_t i = 22 + 40 + 3; i < 22 + 40 + 16 * 16 * 4; i += 4)
        ico[i] = 0;
    const QImage opaque = Shown(ico, 16);
    ASSERT_FALSE(opaque.isNull());
    EXPECT_EQ(qAlpha(opaque.pixel(5, 5)), 255);
    EXPECT_EQ(qRed(opaque.pixel(5, 5)), 10);
}

TEST(Icons, DamagedBitmapEntriesFail)
{
    QImage img(16, 16, QImage::Format_ARGB32);
    img.fill(qRgba(200, 100, 50, 128));
    const auto ico = IcoWithBitmap(img);
    // The colour rows end at byte 1086 and the last cut is at 1073, so each cut loses part of them
    // as well as the whole mask.
    for (size_t cut = 0; cut < 22 + 40 + 16 * 16 * 4; cut += 37)
        EXPECT_TRUE(plat::IconFromIcoBytes(ico.data(), cut).isNull()) << cut;
    // Offsets are into the 40-byte bitmap header at byte 22. The width 16 has one nonzero byte, so
    // clearing it gives 0, while 0x7F in the next byte gives 0x7F10 = 32528. The row count goes
    // from 32 to 33, which can't be split evenly between colours and mask.
    struct {
        const char* why;
        size_t at;
        uint8_t value;
    } const damage[] = {
        {"no width", 22 + 4, 0}, {"an odd count of rows", 22 + 8, 33}, {"a huge width", 22 + 5, 0x7F},
    };
    for (const auto& d : damage) {
        auto bad = ico;
        bad[d.at] = d.value;
        // Refused, or read as some other picture: never a crash.
        const QIcon icon = plat::IconFromIcoBytes(bad.data(), bad.size());
        if (!icon.isNull()) {
            EXPECT_FALSE(icon.availableSizes().isEmpty()) << d.why;
        }
    }
}

// The shipped icons: their sizes, transparent corners and opaque middles.
TEST(Icons, ShippedIconsAreTranslucentAtEverySize)
{
    const struct {
        int id;
        std::vector<int> sides;
    } icons[] = {{128, {16, 32, 48}}, {135, {16, 32}}, {218, {32, 48}}};
    for (const auto& i : icons) {
        const QIcon icon = plat::LoadIconImage(i.id);
        ASSERT_FALSE(icon.isNull()) << i.id;
        for (const int side : i.sides) {
            SCOPED_TRACE(testing::Message() << i.id << " at " << side);
            EXPECT_TRUE(icon.availableSizes().contains(QSize(side, side)));
            const QImage img = icon.pixmap(QSize(side, side)).toImage();
            // Stops here on a wrong size, since the corner reads below would fall outside a
            // smaller picture.
            ASSERT_EQ(img.size(), QSize(side, side));
            EXPECT_EQ(qAlpha(img.pixel(0, 0)), 0);
            EXPECT_EQ(qAlpha(img.pixel(side - 1, side - 1)), 0);
            EXPECT_EQ(qAlpha(img.pixel(side / 2, side / 2)), 255);
        }
    }
}

TEST(Icons, DamagedContainersAndMissingArtFail)
{
    auto ico = IcoWithPng(16);
    for (size_t cut = 0; cut < ico.size(); cut += 97)
        EXPECT_TRUE(plat::IconFromIcoBytes(ico.data(), cut).isNull()) << cut;
    // Bytes 18 and 19 are the low half of the entry's offset, turning 22 into 65535.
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
    // A null icon has no sizes and gives an empty list, so missing icons can be compared like the
    // others.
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
    // Taken before anything is decoded ahead, so the later comparisons have an independent
    // reference.
    std::vector<std::vector<QImage>> asked;
    for (const int id : ids)
        asked.push_back(IconPictures(plat::LoadIconImage(id)));
    // Guards against comparing empty lists throughout; index 3 is the missing id -1, where empty
    // is right.
    ASSERT_FALSE(asked[0].empty());
    EXPECT_TRUE(asked[3].empty());

    plat::DecodeIconsAhead({128, 135, -1});
    // Id 218 isn't in the list, so it covers an icon not decoded ahead; the second round covers
    // repeated asking.
    for (int round = 0; round < 2; ++round)
        for (size_t i = 0; i < std::size(ids); ++i)
            EXPECT_EQ(IconPictures(plat::LoadIconImage(ids[i])), asked[i]) << ids[i] << ", round " << round;
    EXPECT_TRUE(plat::LoadIconImage(-1).isNull());
    // Asked again, an icon decoded ahead is the one made at the first ask,
    // its pictures held once.
    EXPECT_EQ(plat::LoadIconImage(128).cacheKey(), plat::LoadIconImage(128).cacheKey());

    // No icon is asked for between the two lists. Of the ids checked next, 218 is in both lists,
    // 135 only in the second and 128 in neither.
    plat::DecodeIconsAhead({218});
    plat::DecodeIconsAhead({135, 218});
    for (size_t i = 0; i < std::size(ids); ++i)
        EXPECT_EQ(IconPictures(plat::LoadIconImage(ids[i])), asked[i]) << ids[i];
}

}  // namespace
