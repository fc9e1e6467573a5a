/*
 * Draws, sorts and answers clicks on a list whose items carry nothing but a record index. Names
 * and eras are read from the engine's feature records when needed, and the state glyphs come from
 * searching the document's objects for one whose id equals that index. A click in the first column
 * changes or creates such an object, then repaints the row, so there is no cached state to keep in
 * step. The engine must be set before rows can draw or react. Column widths are kept in a member
 * array that the header updates and the painting reads.
 */
#include "mapui/features/FeatureListCtrl.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>

#include "mapengine/FeatureCodes.h"
#include "mapengine/FeatureRecordFile.h"
#include "mapengine/MapView.h"
#include "mapengine/objects/BezierText.h"
#include "mapengine/objects/GraphicObject.h"
#include "mapengine/objects/MapDocument.h"
#include "mapengine/objects/ObjectMenu.h"
#include "mapengine/objects/SiteObject.h"
#include "platform/base/codepage.h"
#include "platform/ui/gdi/convert.h"
#include "platform/ui/gdi/dc.h"
#include "platform/ui/gdi/syscolors.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/reportlist.h"

// The header's extern declarations give these constants external linkage. MakeObject shows them,
// one for each allocation that can fail.
const char* const kNewSiteMemoryText = "Ran out of memory allocating a new CSiteObject.";
const char* const kNewCurvedTextMemoryText = "Ran out of memory allocating a new CBezierText object.";
const char* const kAddObjectMemoryText = "Ran out of memory adding a new site to the m_pMapEngine->m_GraphicObjectArray.";

namespace {

// The record index sits under this role in column 0; every reader must use the same role and
// column.
constexpr int kRecordRole = Qt::UserRole;
constexpr int kImageShown = 1;
constexpr int kImageNotShown = 2;
constexpr int kImageUser = 3;
constexpr int kImageNotUser = 4;
constexpr int kGlyphSize = 16;
// Fitted texts stay within this many bytes, the ellipsis included.
constexpr size_t kMaxFittedBytes = 255;
// The three masks share no bits, so the order of the tests in EraText matters only for a record
// that has bits from more than one.
constexpr DWORD kOldTestament = 0x15550;
constexpr DWORD kNewTestament = 0x140000;
constexpr DWORD kModern = 0x400000;

// The column last sorted ascending in any feature list, -1 for none.
int g_nLastSortColumn = -1;

int Sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

// The dialogs' font, in which the rows are drawn.
const CFont& ListFont()
{
    // Built on the first call and then shared, so measuring and drawing use the same font object.
    static const CFont font = [] {
        CFont f;
        f.CreatePointFont(80, "MS Sans Serif");
        return f;
    }();
    return font;
}

}  // namespace

// Hooks the header up to the list: clicks sort, and drags write the new width into
// m_nColumnWidths, which DrawItem and the hit test in mousePressEvent both read.
CFeatureListCtrl::CFeatureListCtrl()
{
    plat::SetUpReportList(this);
    // The rows draw their own focus round the name cell only.
    setAllColumnsShowFocus(false);
    setColumnCount(kFeatureListColumns);
    connect(header(), &QHeaderView::sectionClicked, this,
            [this](int column) { plat::Guarded([this, column] { OnColumnClick(column); }); });
    // The widths the user drags are the ones the rows are drawn with.
    connect(header(), &QHeaderView::sectionResized, this, [this](int column, int, int width) {
        if (column >= 0 && column < kFeatureListColumns) {
            m_nColumnWidths[column] = width;
            viewport()->update();
        }
    });
}

void CFeatureListCtrl::SetColumnWidths(const int widths[kFeatureListColumns])
{
    for (int c = 0; c < kFeatureListColumns; ++c) {
        m_nColumnWidths[c] = widths[c];
        // Without the block, the sectionResized handler would run for each column and write back
        // whatever width the header settled on.
        const QSignalBlocker block(header());
        header()->resizeSection(c, widths[c]);
    }
}

int CFeatureListCtrl::GetColumnWidth(int column) const
{
    return (column >= 0 && column < kFeatureListColumns) ? m_nColumnWidths[column] : 0;
}

// The returned row number holds only until the next sort; the record index travels with the item.
int CFeatureListCtrl::AddRecordRow(uint32_t recordIndex)
{
    auto* item = new QTreeWidgetItem;
    item->setData(0, kRecordRole, QVariant::fromValue(static_cast<quint32>(recordIndex)));
    addTopLevelItem(item);
    return topLevelItemCount() - 1;
}

// A missing row gives 0, which can't be told from a stored index of 0, so the click and menu
// handlers check the row first.
uint32_t CFeatureListCtrl::RecordIndexOf(int row) const
{
    const QTreeWidgetItem* item = topLevelItem(row);
    return item ? item->data(0, kRecordRole).value<quint32>() : 0;
}

// Walks the whole object array, stopping at the first match unless the last is wanted. The pointer
// is borrowed from the document, which owns the object. The id is cast to unsigned to undo the
// signed cast made when MakeObject stores it.
CGraphicObject* CFeatureListCtrl::ObjectOfRecord(uint32_t recordIndex, bool last) const
{
    if (!m_pMapEngine)
        return nullptr;
    CGraphicObject* found = nullptr;
    for (const auto& o : m_pMapEngine->Document().m_GraphicObjectArray) {
        if (static_cast<uint32_t>(o->m_lObjectID) == recordIndex) {
            found = o.get();
            if (!last)
                break;
        }
    }
    return found;
}

// Looks at every object of the record, so one flagged object is enough even when the first match
// lacks the flag.
bool CFeatureListCtrl::RecordHasObjectWith(uint32_t recordIndex, DWORD flag) const
{
    if (!m_pMapEngine)
        return false;
    for (const auto& o : m_pMapEngine->Document().m_GraphicObjectArray)
        if (static_cast<uint32_t>(o->m_lObjectID) == recordIndex && (o->m_dwFlags & flag))
            return true;
    return false;
}

// The first match wins: 0x40010 has bits of both of the first two masks and gives "OT". "Modern"
// needs the mask to be exactly 0x400000; with a further bit outside the first two masks it goes on
// to the kAllPeriodsMask test.
std::string CFeatureListCtrl::EraText(DWORD periodMask)
{
    if (periodMask & kOldTestament)
        return "OT";
    if (periodMask & kNewTestament)
        return "NT";
    if (periodMask == kModern)
        return "Modern";
    if (periodMask & kAllPeriodsMask)
        return "All";
    return std::string();
}

// Text that fits comes back unchanged. Otherwise one character at a time is dropped from the end
// until the rest plus the ellipsis fits: with w = 60 there are 56 pixels, and a 9 pixel ellipsis
// leaves 47 for the text. If nothing fits, the bare ellipsis is returned even when it is wider
// than the room.
std::string CFeatureListCtrl::FitText(CDC* dc, const std::string& text, int w)
{
    const int room = w - 4;
    if (dc->GetTextExtent(text).cx <= room)
        return text;
    static const char kEllipsis[] = "...";
    const int ellipsis = dc->GetTextExtent(kEllipsis).cx;
    // Cut on the stored (single-byte) form, so that no character is split.
    std::string rest = plat::Utf8ToCp1252(text);
    // Cutting to 252 bytes first leaves space for the three dots and bounds the number of
    // measuring passes.
    if (rest.size() > kMaxFittedBytes - 3)
        rest.resize(kMaxFittedBytes - 3);
    while (!rest.empty()) {
        rest.pop_back();
        if (dc->GetTextExtent(plat::Cp1252ToUtf8(rest)).cx + ellipsis <= room)
            return plat::Cp1252ToUtf8(rest) + kEllipsis;
    }
    return kEllipsis;
}

// The 2 pixel indent here is half of the 4 pixels that FitText holds back. Empty text still fills
// the cell, so the background colour shows.
void CFeatureListCtrl::DrawCellText(CDC* dc, const RECT& cell, const std::string& text)
{
    if (text.empty()) {
        dc->FillSolidRect(cell, dc->GetBkColor());
        return;
    }
    const std::string fitted = FitText(dc, text, cell.right - cell.left);
    dc->ExtTextOut(cell.left + 2, cell.top + 1, ETO_OPAQUE | ETO_CLIPPED, &cell, fitted);
}

// Paints in a fixed order: erase, glyphs, name in the selection colours, era in the plain colours,
// focus frame. A record that can't be read leaves the DC untouched.
void CFeatureListCtrl::DrawItem(CDC* dc, const RECT& rcItem, int row, bool selected, bool focused) const
{
    if (!dc || !m_pMapEngine)
        return;
    const uint32_t index = RecordIndexOf(row);
    FeatureRecord record;
    if (!m_pMapEngine->Document().m_FeatureRecords.GetRecord(index, record))
        return;
    // Null when the record has no object yet; the row then gets the "not shown" and "not user"
    // glyphs.
    const CGraphicObject* object = ObjectOfRecord(index);
    // Must be selected before the name is measured below, or the cell width would belong to
    // another font. The old font is put back at the end.
    const CFont oldFont = dc->SelectObject(ListFont());
    // The list erases a row before its owner draws it.
    dc->FillSolidRect(rcItem, GetSysColor(COLOR_WINDOW));
    dc->SetTextColor(GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    dc->SetBkColor(GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));

    const int w0 = m_nColumnWidths[0];
    const int w1 = m_nColumnWidths[1];
    const int w2 = m_nColumnWidths[2];
    const int w3 = m_nColumnWidths[3];
    if (m_pImages) {
        const bool shown = object && (object->m_dwFlags & GOF_SHOWN);
        const bool user = object && (object->m_dwFlags & GOF_USER);
        // Centres the glyph in its column: a width of 20 puts the 16 pixel image 2 pixels in.
        m_pImages->Draw(dc, shown ? kImageShown : kImageNotShown, rcItem.left + (w0 - kGlyphSize) / 2, rcItem.top);
        m_pImages->Draw(dc, user ? kImageUser : kImageNotUser, rcItem.left + w0 + (w1 - kGlyphSize) / 2,
                        rcItem.top);
    }

    // The name field holds at most 20 bytes, with or without a terminator.
    const std::string& name = record.strName;
    const int nameLeft = rcItem.left + w0 + w1;
    // The cell follows the text and not the column width. A 60 pixel name gets a 65 pixel cell and
    // 61 pixels of room, so FitText never shortens it. A name wider than its column runs on until
    // the era cell, painted later, covers it.
    const RECT nameCell{nameLeft, rcItem.top, nameLeft + dc->GetTextExtent(name).cx + 5, rcItem.bottom};
    DrawCellText(dc, nameCell, name);

    // Back to the window colours, so the highlight marks the name alone.
    dc->SetTextColor(GetSysColor(COLOR_WINDOWTEXT));
    dc->SetBkColor(GetSysColor(COLOR_WINDOW));
    const int eraLeft = rcItem.left + w0 + w1 + w2;
    DrawCellText(dc, RECT{eraLeft, rcItem.top, eraLeft + w3, rcItem.bottom}, EraText(record.dwPeriodMask));

    if (focused)
        dc->DrawFocusRect(nameCell);
    dc->SelectObject(oldFont);
}

// Takes over the painting of the whole row, using an offscreen image like the symbol lists do. The
// focus frame also needs the widget itself to have the keyboard focus. The DC is gone before the
// image is drawn.
void CFeatureListCtrl::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QRect r = option.rect;
    if (r.width() <= 0 || r.height() <= 0)
        return;
    QImage image = plat::MakeImage(r.width(), r.height());
    {
        CDC dc(&image);
        const bool selected = option.state & QStyle::State_Selected;
        const bool focused = (option.state & QStyle::State_HasFocus) && hasFocus();
        DrawItem(&dc, RECT{0, 0, r.width(), r.height()}, index.row(), selected, focused);
    }
    painter->drawImage(r.topLeft(), image);
}

// Expects the engine to be set, which ClickShownColumn checks. Until the insertion the smart
// pointer owns the object, so an early return frees it; afterwards the document owns it and the
// caller gets a borrowed pointer.
CGraphicObject* CFeatureListCtrl::MakeObject(uint32_t recordIndex, const FeatureRecord& record)
{
    GraphicObjectPtr object;
    if (record.nCategory == FCAT_POPULATED_PLACE) {
        try {
            object = GraphicObjectPtr(new CSiteObject);
        } catch (const std::bad_alloc&) {
            AfxMessageBox(kNewSiteMemoryText);
            return nullptr;
        }
        auto* site = static_cast<CSiteObject*>(object.get());
        TakeFeatureRecord(*site, record);
        site->m_pMapEngine = m_pMapEngine;
        site->m_nSymbolCell = CFeatureCodeInfo::GetSymbolIndex(record.nCode);
        // A nameless place becomes a hidden "Test" site waiting to be placed.
        site->BeginCreate(FALSE);
    } else {
        // Only a point list gives a curved text its shape.
        if (static_cast<int32_t>(record.dwBlockPosition) < 0)
            return nullptr;
        try {
            if (m_pMapEngine->Document().m_FeatureRecords.GetBlockType(record.dwBlockPosition) !=
                CFeatureBlockStore::blockPoints)
                return nullptr;
        } catch (const CFileException&) {
            // A block that can't be read is treated like one without points: no object and no
            // message.
            return nullptr;
        }
        try {
            object = GraphicObjectPtr(new CBezierText);
        } catch (const std::bad_alloc&) {
            AfxMessageBox(kNewCurvedTextMemoryText);
            return nullptr;
        }
        auto* text = static_cast<CBezierText*>(object.get());
        text->m_pMapEngine = m_pMapEngine;
        // A block that holds no usable curve gives no object.
        if (!text->CreateFromFeature(record))
            return nullptr;
    }
    CGraphicObject* raw = nullptr;
    try {
        CMapDocument& document = m_pMapEngine->Document();
        // Inserting at the current count appends the object, so it becomes the last one in the
        // array.
        raw = document.InsertObject(document.GetObjectCount(), std::move(object));
    } catch (const std::bad_alloc&) {
        // The object is still ours here, and goes with the pointer.
        AfxMessageBox(kAddObjectMemoryText);
        return nullptr;
    }
    // This id is the only link between object and record. Without it the next click would find
    // nothing and make a second object.
    raw->m_lObjectID = static_cast<int32_t>(recordIndex);
    return raw;
}

void CFeatureListCtrl::ClickShownColumn(int row)
{
    if (!m_pMapEngine || row < 0 || row >= topLevelItemCount())
        return;
    const uint32_t index = RecordIndexOf(row);
    FeatureRecord record;
    if (!m_pMapEngine->Document().m_FeatureRecords.GetRecord(index, record))
        return;
    // Takes the last match, while DrawItem shows the state of the first; the two agree as long as
    // a record has one object.
    CGraphicObject* object = ObjectOfRecord(index, true);
    if (!object)
        object = MakeObject(index, record);
    if (!object)
        return;
    object->m_dwFlags &= ~static_cast<DWORD>(GOF_TRANSIENT);
    object->m_dwFlags |= GOF_USER;
    // Flips the shown state of old and new objects alike, so a new object ends up shown if it was
    // created without GOF_SHOWN.
    object->m_dwFlags ^= GOF_SHOWN;
    object->Changed();
    UpdateRow(row);
}

// Repaints one row only; a row that doesn't exist is ignored.
void CFeatureListCtrl::UpdateRow(int row)
{
    if (QTreeWidgetItem* item = topLevelItem(row))
        viewport()->update(visualItemRect(item));
}

// The click is handled before the base class does its own selection work. With a first column 20
// pixels wide, x from 0 to 20 counts, so the first pixel of the next column does too.
void CFeatureListCtrl::mousePressEvent(QMouseEvent* event)
{
    plat::Guarded([&] {
        const QPoint p = event->position().toPoint();
        QTreeWidgetItem* item = itemAt(p);
        m_nClickedRow = item ? indexOfTopLevelItem(item) : -1;
        // Both ends of the first column count.
        if (p.x() >= 0 && p.x() <= m_nColumnWidths[0] && m_nClickedRow >= 0)
            ClickShownColumn(m_nClickedRow);
    });
    QTreeWidget::mousePressEvent(event);
}

void CFeatureListCtrl::contextMenuEvent(QContextMenuEvent* event)
{
    plat::Guarded([&] { ShowContextMenu(POINT{event->pos().x(), event->pos().y()}); });
}

void CFeatureListCtrl::ShowContextMenu(POINT client)
{
    QTreeWidgetItem* item = itemAt(QPoint(client.x, client.y));
    m_nClickedRow = item ? indexOfTopLevelItem(item) : -1;
    if (m_nClickedRow < 0)
        return;
    if (!ObjectOfRecord(RecordIndexOf(m_nClickedRow)))
        return;
    CObjectMenu popup = CObjectMenu::Popup(kObjectDesignPopup);
    popup.GreyUnbuiltCommands();
    const QPoint screen = viewport()->mapToGlobal(QPoint(client.x, client.y));
    const UINT command = popup.Track(POINT{screen.x(), screen.y()}, nullptr);
    // Of the popup's commands the list answers Properties only.
    if (command != ID_OBJECT_PROPERTIES || m_nClickedRow < 0)
        return;
    // The object is looked up again instead of being held while the menu is open, so one removed
    // meanwhile gives null and not a dangling pointer.
    if (CGraphicObject* object = ObjectOfRecord(RecordIndexOf(m_nClickedRow))) {
        object->ShowProperties();
        UpdateRow(m_nClickedRow);
    }
}

// Records that can't be read compare as equal, as does any column without a rule here.
int CFeatureListCtrl::CompareRecords(uint32_t a, uint32_t b, int column) const
{
    switch (column) {
    case 0:
    case 1: {
        const DWORD flag = column == 0 ? GOF_SHOWN : GOF_USER;
        // A record without the flag sorts before one with it in ascending order.
        const bool x = RecordHasObjectWith(a, flag);
        const bool y = RecordHasObjectWith(b, flag);
        return x == y ? 0 : (x ? 1 : -1);
    }
    case 2:
    case 3: {
        FeatureRecord ra;
        FeatureRecord rb;
        if (!m_pMapEngine || !m_pMapEngine->Document().m_FeatureRecords.GetRecord(a, ra) ||
            !m_pMapEngine->Document().m_FeatureRecords.GetRecord(b, rb))
            return 0;
        if (column == 3) {
            // Eras are ordered by the mask as a signed number, not by the text shown: 0x140000
            // comes before 0x400000, and a mask with bit 31 set comes first.
            const int32_t pa = static_cast<int32_t>(ra.dwPeriodMask);
            const int32_t pb = static_cast<int32_t>(rb.dwPeriodMask);
            return pa < pb ? -1 : (pa > pb ? 1 : 0);
        }
        // By character code on the stored form, case-sensitive.
        const std::string x = plat::Utf8ToCp1252(ra.strName);
        const std::string y = plat::Utf8ToCp1252(rb.strName);
        // Compares the common length first and lets the shorter name win a tie: "Dan" and "Dana"
        // match over 3 bytes, so "Dan" comes first.
        const int c = std::memcmp(x.data(), y.data(), std::min(x.size(), y.size()));
        if (c != 0)
            return Sign(c);
        return x.size() < y.size() ? -1 : (x.size() > y.size() ? 1 : 0);
    }
    default:
        return 0;
    }
}

void CFeatureListCtrl::Sort(int column, bool ascending)
{
    auto recordOf = [](const QTreeWidgetItem* item) { return item->data(0, kRecordRole).value<quint32>(); };
    plat::SortReportRows(this, [&](const QTreeWidgetItem* x, const QTreeWidgetItem* y) {
        const int c = CompareRecords(recordOf(x), recordOf(y), column);
        // Descending tests c > 0 instead of negating the ascending result, because equal rows must
        // give false both ways for a valid sort order.
        return ascending ? c < 0 : c > 0;
    });
}

// Only header clicks consult the last sorted column; calling Sort directly leaves it alone.
void CFeatureListCtrl::OnColumnClick(int column) { Sort(column, plat::NextSortAscending(g_nLastSortColumn, column)); }
