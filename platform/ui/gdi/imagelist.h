// A row of equal images cut from one bitmap, with a key colour left out
// when they are drawn: the small images of list controls.
#pragma once

#include <vector>

#include <QIcon>
#include <QImage>

#include "platform/base/wintypes.h"

class CDC;

class CImageList {
public:
    // Cuts the BITMAP resource into images cx pixels wide (as tall as the
    // bitmap). FALSE, with no images, when it is missing or narrower than
    // one image.
    BOOL Create(int bitmapId, int cx, COLORREF key);
    // The same from an image already in memory.
    BOOL Create(const QImage& strip, int cx, COLORREF key);

    int GetImageCount() const { return static_cast<int>(m_images.size()); }
    SIZE GetImageSize() const;
    // Draws image i with its top-left at (x, y), the key colour left out;
    // nothing for an index out of range.
    void Draw(CDC* dc, int i, int x, int y) const;
    // Image i with the key colour transparent, for Qt's item views; a null
    // icon for an index out of range.
    QIcon Icon(int i) const;

private:
    std::vector<QImage> m_images;
    COLORREF m_crKey = 0;
};
