// The two multi-column lists of the bitmap symbol picker: the cells of a
// bitmap strip, and the icons of an icon file. Rows run top to bottom and
// then into the next column.
//
//   auto* strip = t.Add(1130, 93, 29, 141, 67, new CBitmapStripListBox);
//   strip->LoadStrip(119, 11, 11, RGB(255, 0, 255));   // one row per cell
//   auto* icons = t.Add(1118, 93, 140, 295, 37, new CIconListBox);
//   icons->LoadFile(path);                              // one row per icon
#pragma once

#include <string>
#include <vector>

#include <QImage>
#include <QListWidget>

#include "platform/base/wintypes.h"
#include "platform/ui/gdi/gdiobjects.h"

class CDC;

// A list box laid out in columns, its rows painted by the subclass.
class CMultiColumnListBox : public QListWidget {
    Q_OBJECT
public:
    explicit CMultiColumnListBox(QWidget* parent = nullptr);

    // Paints one row (a DC over the row's pixels, origin at its top-left).
    virtual void DrawItem(CDC* dc, const RECT& rc, int row, bool selected) const = 0;
    // Every row takes this size.
    void SetItemSize(int cx, int cy);
    QSize ItemSize() const { return m_itemSize; }

private:
    QSize m_itemSize{16, 16};
};

class CBitmapStripListBox : public CMultiColumnListBox {
    Q_OBJECT
public:
    explicit CBitmapStripListBox(QWidget* parent = nullptr);

    // One row per whole cell of the strip, row by row; the row's data is
    // the cell's strip row in the low word and column in the high word.
    // FALSE (and an empty list) when the bitmap is missing.
    BOOL LoadStrip(int bitmapId, int cellWidth, int cellHeight, COLORREF key);
    // The same from a strip already in memory.
    BOOL LoadStrip(const CBitmap& strip, int cellWidth, int cellHeight, COLORREF key);
    const CBitmap& Strip() const { return m_strip; }

    void DrawItem(CDC* dc, const RECT& rc, int row, bool selected) const override;

private:
    COLORREF m_crKey = static_cast<COLORREF>(-1);
    int m_nCellWidth = 0;
    int m_nCellHeight = 0;
    CBitmap m_strip;
};

// "File doesn't exist.  Try again."
extern const char* const kIconFileMissingText;

class CIconListBox : public CMultiColumnListBox {
    Q_OBJECT
public:
    explicit CIconListBox(QWidget* parent = nullptr);

    // Reads the icons of the file (.ico and .png files hold one). An empty
    // name quietly leaves the list as it is; a missing file says so and
    // leaves it too. FALSE in both cases.
    BOOL LoadFile(const std::string& path);
    void SetLarge(BOOL large);
    // The icon of the index in the size asked for; null when there is none.
    QImage Icon(int index, bool large) const;

    void DrawItem(CDC* dc, const RECT& rc, int row, bool selected) const override;

private:
    std::vector<QImage> m_largeIcons;
    std::vector<QImage> m_smallIcons;
    BOOL m_bLarge = TRUE;
};

// The icons of an icon file at the two system sizes; none for a file that
// is not an .ico or .png file, or that cannot be read.
// Icons are kept keyed: their transparent pixels are magenta.
void ReadIconFile(const std::string& path, std::vector<QImage>& large, std::vector<QImage>& small);
// An icon as ReadIconFile keeps it, its key colour left out.
void DrawIconImage(CDC* dc, const QImage& icon, int x, int y);
