/*
 * Paints and fills two list boxes whose rows are drawn through a GDI-style CDC instead of Qt's own
 * item painting. A shared delegate renders each row into an offscreen image by calling the list's
 * DrawItem, then copies that image to the widget. The loaders clear the list, store the pictures
 * in members and add one item per picture; DrawItem later finds the picture from the row. Item
 * size must be set to suit the margins that DrawItem adds, so the two have to change together.
 */
#include "mapui/controls/SymbolListBoxes.h"

#include <sys/stat.h>

#include <QPainter>
#include <cctype>
#include <QStyledItemDelegate>

#include "mapengine/draw/GOUtility.h"
#include "mapengine/objects/SiteObject.h"
#include "platform/ui/gdi/convert.h"
#include "platform/ui/gdi/dc.h"
#include "platform/ui/gdi/icons.h"
#include "platform/ui/gdi/syscolors.h"
#include "platform/ui/gdi/sysmetrics.h"
#include "platform/ui/messagebox.h"

// The extern declaration in the header gives this constant external linkage, which a
// namespace-scope const would otherwise lack.
const char* const kIconFileMissingText = "File doesn't exist.  Try again.";

namespace {

class RowDelegate : public QStyledItemDelegate {
public:
    explicit RowDelegate(CMultiColumnListBox* list) : QStyledItemDelegate(list), m_list(list) {}

    // The row is drawn at origin 0,0 in its own image, so DrawItem never deals with scroll or
    // column offsets. The inner block destroys the DC before the image is handed to the painter.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QRect area = option.rect;
        if (area.isEmpty())
            return;
        QImage image = plat::MakeImage(area.width(), area.height(), RGB(255, 255, 255));
        {
            CDC dc(&image);
            m_list->DrawItem(&dc, RECT{0, 0, area.width(), area.height()}, index.row(),
                             option.state & QStyle::State_Selected);
        }
        painter->drawImage(area.topLeft(), image);
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return m_list->ItemSize(); }

private:
    // Borrowed, not owned: the list is also the delegate's QObject parent, so it outlives the
    // delegate.
    CMultiColumnListBox* m_list;
};

// Only the text is folded to lower case, so the tail must be passed in lower case. For "A.ICO" and
// ".ico" the comparison starts at index 5 - 4 = 1.
bool EndsWithNoCase(const std::string& text, const char* tail)
{
    const size_t n = std::char_traits<char>::length(tail);
    if (text.size() < n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(text[text.size() - n + i])) != tail[i])
            return false;
    return true;
}

QImage Sized(QImage image, int cx, int cy)
{
    if (image.isNull())
        return image;
    // Scaling comes before the key colour is put in. Smooth scaling of an already keyed image
    // would blend magenta into the icon's edges, and those mixed pixels would no longer match the
    // key.
    if (image.width() != cx || image.height() != cy)
        image = image.scaled(cx, cy, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return WithKeyForAlpha(image);
}

}  // namespace

void DrawIconImage(CDC* dc, const QImage& icon, int x, int y)
{
    CBitmap bitmap;
    if (icon.isNull() || !bitmap.Attach(icon))
        return;
    CDC mem;
    mem.SelectObject(&bitmap);
    // The key must be the same magenta that ReadIconFile leaves in transparent pixels.
    dc->TransparentBlit(x, y, icon.width(), icon.height(), &mem, 0, 0, RGB(255, 0, 255));
    mem.SelectObject(static_cast<CBitmap*>(nullptr));
}

CMultiColumnListBox::CMultiColumnListBox(QWidget* parent) : QListWidget(parent)
{
    setFlow(QListView::TopToBottom);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setItemDelegate(new RowDelegate(this));
}

// The grid and the delegate's sizeHint both use this size; the explicit layout call moves items
// already in the list.
void CMultiColumnListBox::SetItemSize(int cx, int cy)
{
    m_itemSize = QSize(cx, cy);
    setGridSize(m_itemSize);
    doItemsLayout();
}

CBitmapStripListBox::CBitmapStripListBox(QWidget* parent) : CMultiColumnListBox(parent) {}

// The load result is not tested here: a null strip is turned down by the other overload, after it
// has emptied the list.
BOOL CBitmapStripListBox::LoadStrip(int bitmapId, int cellWidth, int cellHeight, COLORREF key)
{
    CBitmap strip;
    strip.LoadBitmap(bitmapId);
    return LoadStrip(strip, cellWidth, cellHeight, key);
}

BOOL CBitmapStripListBox::LoadStrip(const CBitmap& strip, int cellWidth, int cellHeight, COLORREF key)
{
    // The extra 2 and 4 pixels give a margin of one pixel left and right and two above and below,
    // matching the offsets in DrawItem.
    SetItemSize(cellWidth + 2, cellHeight + 4);
    clear();
    m_strip = strip;
    m_crKey = key;
    m_nCellWidth = cellWidth;
    m_nCellHeight = cellHeight;
    if (m_strip.IsNull() || cellWidth <= 0 || cellHeight <= 0)
        return FALSE;
    const SIZE size = m_strip.GetSize();
    // Integer division drops partial cells: a 35 by 22 strip with 11 by 11 cells gives 3 columns
    // and 2 rows, so 6 items.
    const int columns = size.cx / cellWidth;
    const int rows = size.cy / cellHeight;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            auto* item = new QListWidgetItem(this);
            // Strip row 1, column 2 is stored as 0x00020001; DrawItem unpacks it with the same
            // mask and shift.
            item->setData(Qt::UserRole, static_cast<uint>(r & 0xFFFF) | (static_cast<uint>(c & 0xFFFF) << 16));
        }
    return count() > 0;
}

void CBitmapStripListBox::DrawItem(CDC* dc, const RECT& rc, int row, bool selected) const
{
    dc->FillRect(rc, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    const QListWidgetItem* it = item(row);
    if (!it || m_strip.IsNull())
        return;
    const uint cell = it->data(Qt::UserRole).toUInt();
    const int stripRow = static_cast<int>(cell & 0xFFFF);
    const int stripColumn = static_cast<int>(cell >> 16);
    CDC mem;
    mem.SelectObject(&m_strip);
    const int xs = stripColumn * m_nCellWidth;
    const int ys = stripRow * m_nCellHeight;
    // A key of -1 means the strip has no transparent colour, so the cell is copied whole, over the
    // highlight too.
    if (m_crKey != static_cast<COLORREF>(-1))
        CGOUtility::DrawTransparent(dc, rc.left + 1, rc.top + 2, m_nCellWidth, m_nCellHeight, &mem, xs, ys, m_crKey);
    else
        dc->BitBlt(rc.left + 1, rc.top + 2, m_nCellWidth, m_nCellHeight, &mem, xs, ys, SRCCOPY);
    mem.SelectObject(static_cast<CBitmap*>(nullptr));
}

// Both vectors end up with one image or both stay empty, so an index valid in one is valid in the
// other.
void ReadIconFile(const std::string& path, std::vector<QImage>& large, std::vector<QImage>& small)
{
    large.clear();
    small.clear();
    std::vector<uint8_t> bytes;
    if (!ReadSmallRegularFile(path, bytes))
        return;
    const int cx = GetSystemMetrics(SM_CXICON), cy = GetSystemMetrics(SM_CYICON);
    const int sx = GetSystemMetrics(SM_CXSMICON), sy = GetSystemMetrics(SM_CYSMICON);
    QImage big, little;
    if (EndsWithNoCase(path, ".ico")) {
        const QIcon icon = plat::IconFromIcoBytes(bytes.data(), bytes.size());
        if (icon.isNull())
            return;
        // QIcon may return a pixmap smaller than asked for, which is why Sized still runs on the
        // result.
        big = icon.pixmap(cx, cy).toImage();
        little = icon.pixmap(sx, sy).toImage();
    } else if (EndsWithNoCase(path, ".png")) {
        big.loadFromData(bytes.data(), static_cast<int>(bytes.size()), "PNG");
        // A PNG holds a single picture, so both sizes are scaled from it separately.
        little = big;
    }
    if (big.isNull() || little.isNull())
        return;
    large.push_back(Sized(big, cx, cy));
    small.push_back(Sized(little, sx, sy));
}

CIconListBox::CIconListBox(QWidget* parent) : CMultiColumnListBox(parent)
{
    SetItemSize(GetSystemMetrics(SM_CXICON) + 6, GetSystemMetrics(SM_CYICON));
}

// The list is cleared only after the file is known to exist. TRUE says just that: a file that
// yields no icon leaves an empty list and still returns TRUE.
BOOL CIconListBox::LoadFile(const std::string& path)
{
    // A site that never had an icon names no file: nothing to say.
    if (path.empty())
        return FALSE;
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        AfxMessageBox(kIconFileMissingText, MB_OK);
        return FALSE;
    }
    clear();
    ReadIconFile(path, m_largeIcons, m_smallIcons);
    for (size_t i = 0; i < m_largeIcons.size(); ++i) {
        auto* item = new QListWidgetItem(this);
        item->setData(Qt::UserRole, static_cast<int>(i));
    }
    viewport()->update();
    return TRUE;
}

// The item size stays the same, since small icons are centred in the large cell; a repaint is
// enough.
void CIconListBox::SetLarge(BOOL large)
{
    m_bLarge = large;
    viewport()->update();
}

// An index out of range gives a null image, which DrawIconImage ignores.
QImage CIconListBox::Icon(int index, bool large) const
{
    const std::vector<QImage>& icons = large ? m_largeIcons : m_smallIcons;
    if (index < 0 || index >= static_cast<int>(icons.size()))
        return QImage();
    return icons[static_cast<size_t>(index)];
}

void CIconListBox::DrawItem(CDC* dc, const RECT& rc, int row, bool selected) const
{
    dc->FillRect(rc, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    const int cx = GetSystemMetrics(SM_CXICON), cy = GetSystemMetrics(SM_CYICON);
    if (m_bLarge) {
        DrawIconImage(dc, Icon(row, true), rc.left + 3, rc.top);
    } else {
        const int sx = GetSystemMetrics(SM_CXSMICON), sy = GetSystemMetrics(SM_CYSMICON);
        // With 32 and 16 pixel icons the small one lands at left + 3 + 8 and top + 8.
        DrawIconImage(dc, Icon(row, false), rc.left + 3 + (cx - sx) / 2, rc.top + (cy - sy) / 2);
    }
}
