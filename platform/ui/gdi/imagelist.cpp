/*
 * Cuts a strip into equal images once, then serves them by index with a key colour left out. Draw
 * puts one into a temporary bitmap and memory context and leaves the key to TransparentBlit, while
 * Icon clears the key pixels itself. A failed Create leaves the list empty.
 */
#include "platform/ui/gdi/imagelist.h"

#include <QPixmap>

#include "platform/ui/gdi/dc.h"
#include "platform/ui/gdi/gdiobjects.h"

BOOL CImageList::Create(int bitmapId, int cx, COLORREF key)
{
    CBitmap bitmap;
    if (!bitmap.LoadBitmap(bitmapId) || !bitmap.Image()) {
        m_images.clear();
        return FALSE;
    }
    return Create(*bitmap.Image(), cx, key);
}

BOOL CImageList::Create(const QImage& strip, int cx, COLORREF key)
{
    m_images.clear();
    m_crKey = key;
    if (cx <= 0 || strip.isNull())
        return FALSE;
    const QImage rgb = strip.convertToFormat(QImage::Format_RGB32);
    // Columns left over are dropped: a strip 50 wide with cx 16 gives images at 0, 16 and 32.
    for (int x = 0; x + cx <= rgb.width(); x += cx)
        m_images.push_back(rgb.copy(x, 0, cx, rgb.height()));
    return m_images.empty() ? FALSE : TRUE;
}

SIZE CImageList::GetImageSize() const
{
    if (m_images.empty())
        return SIZE{0, 0};
    return SIZE{m_images.front().width(), m_images.front().height()};
}

void CImageList::Draw(CDC* dc, int i, int x, int y) const
{
    if (!dc || i < 0 || i >= GetImageCount())
        return;
    CBitmap bitmap;
    bitmap.Attach(m_images[static_cast<size_t>(i)]);
    CDC mem;
    mem.CreateCompatibleDC(dc);
    CBitmap* old = mem.SelectObject(&bitmap);
    const SIZE size = GetImageSize();
    dc->TransparentBlit(x, y, size.cx, size.cy, &mem, 0, 0, m_crKey);
    // Takes the local bitmap out of the context before both are destroyed.
    mem.SelectObject(old);
}

QIcon CImageList::Icon(int i) const
{
    if (i < 0 || i >= GetImageCount())
        return QIcon();
    QImage image = m_images[static_cast<size_t>(i)].convertToFormat(QImage::Format_ARGB32);
    // COLORREF keeps red in its lowest byte and QRgb keeps blue there, so the key is rebuilt
    // before comparing.
    const QRgb key = qRgb(GetRValue(m_crKey), GetGValue(m_crKey), GetBValue(m_crKey));
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((row[x] & 0xFFFFFFu) == (key & 0xFFFFFFu))
                row[x] = 0;
    }
    return QIcon(QPixmap::fromImage(image));
}
