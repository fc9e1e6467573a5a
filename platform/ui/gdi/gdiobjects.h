// Pens, brushes, fonts, bitmaps and regions: small values a device context
// selects by copy (bitmaps are shared, as a memory DC draws into them).
#pragma once

#include <memory>
#include <vector>

#include <QFont>
#include <QImage>
#include <QRegion>

#include "platform/base/wintypes.h"
#include "platform/ui/gdi/gdiconst.h"

class CDC;

class CPen {
public:
    CPen() = default;
    CPen(int style, int width, COLORREF color) { CreatePen(style, width, color); }
    BOOL CreatePen(int style, int width, COLORREF color)
    {
        m_style = style;
        m_width = width < 1 ? 1 : width;
        m_color = color;
        return TRUE;
    }
    int Style() const { return m_style; }
    int Width() const { return m_width; }
    COLORREF Color() const { return m_color; }
    bool IsNull() const { return m_style == PS_NULL; }

private:
    int m_style = PS_SOLID;
    int m_width = 1;
    COLORREF m_color = RGB(0, 0, 0);
};

class CBrush {
public:
    CBrush() = default;
    explicit CBrush(COLORREF color) { CreateSolidBrush(color); }
    BOOL CreateSolidBrush(COLORREF color)
    {
        m_null = false;
        m_color = color;
        m_pattern = QImage();
        return TRUE;
    }
    // A brush tiled from the image, aligned to the device origin.
    BOOL CreatePatternBrush(const QImage& pattern);
    // Lines of the colour on an 8 x 8 cell; the rest is the background
    // colour in OPAQUE mode and left alone in TRANSPARENT mode.
    BOOL CreateHatchBrush(int style, COLORREF color);
    static CBrush Null()
    {
        CBrush b;
        b.m_null = true;
        return b;
    }
    bool IsNull() const { return m_null; }
    COLORREF Color() const { return m_color; }
    bool HasPattern() const { return !m_pattern.isNull(); }
    // Pixels of alpha 0 are background (hatch brushes only).
    const QImage& Pattern() const { return m_pattern; }

private:
    bool m_null = false;
    COLORREF m_color = RGB(255, 255, 255);
    QImage m_pattern;
};

class CFont {
public:
    CFont();
    explicit CFont(const LOGFONTA& lf) { CreateFontIndirect(lf); }
    BOOL CreateFontIndirect(const LOGFONTA& lf);
    // Size in tenths of a point, face in UTF-8.
    BOOL CreatePointFont(int pointTenths, const char* faceUtf8);
    const LOGFONTA& GetLogFont() const { return m_lf; }
    const QFont& QtFont() const { return m_font; }
    // Tenths of a degree, counter-clockwise.
    int Escapement() const { return m_lf.lfEscapement; }

private:
    LOGFONTA m_lf;
    QFont m_font;
};

class CBitmap {
public:
    CBitmap() = default;
    BOOL CreateCompatibleBitmap(CDC* dc, int width, int height);
    // Our masks are black-and-white RGB32, so every bitmap is one.
    BOOL CreateBitmap(int width, int height);
    // A BITMAP resource; FALSE when it is missing or unreadable.
    BOOL LoadBitmap(int resourceId);
    // Takes a copy of the image in our RGB32 form.
    BOOL Attach(const QImage& image);
    void DeleteObject() { m_image.reset(); }
    bool IsNull() const { return !m_image || m_image->isNull(); }
    SIZE GetSize() const;
    QImage* Image() { return m_image.get(); }
    const QImage* Image() const { return m_image.get(); }
    std::shared_ptr<QImage> Shared() const { return m_image; }

private:
    std::shared_ptr<QImage> m_image;
};

class CRgn {
public:
    CRgn() = default;
    explicit CRgn(const QRegion& r) : m_region(r) {}
    BOOL CreateRectRgn(int l, int t, int r, int b);
    BOOL CreateRectRgnIndirect(const RECT& rc) { return CreateRectRgn(rc.left, rc.top, rc.right, rc.bottom); }
    // The pixels whose centres lie inside the polygon.
    BOOL CreatePolygonRgn(const POINT* points, int count, int fillMode);
    int CombineRgn(const CRgn& a, const CRgn& b, int mode);
    BOOL PtInRegion(int x, int y) const { return m_region.contains(QPoint(x, y)) ? TRUE : FALSE; }
    void OffsetRgn(int dx, int dy) { m_region.translate(dx, dy); }
    void DeleteObject() { m_region = QRegion(); }
    const QRegion& Region() const { return m_region; }
    void SetRegion(const QRegion& r) { m_region = r; }

private:
    QRegion m_region;
};
