// The list of feature records on the map feature selection pages: one row
// per record of the engine's feature file, showing whether its feature is
// on the map as an object, whether that object is the user's, its name and
// its era. A click in the first column puts the feature on the map (a site
// for a populated place, a curved text for any other feature with a point
// list) or, once it is there, shows or hides it.
//
// The owning page gives it the engine, the small images (1 shown, 2 not
// shown, 3 user object, 4 not), its four column widths and its rows; a
// row's data is its record index (SetRecordIndex).
#pragma once

#include <string>

#include <QTreeWidget>

#include "platform/base/wintypes.h"
#include "platform/ui/gdi/imagelist.h"

class CDC;
class CGraphicObject;
class CMapView;
struct FeatureRecord;

constexpr int kFeatureListColumns = 4;

extern const char* const kNewSiteMemoryText;
extern const char* const kNewCurvedTextMemoryText;
extern const char* const kAddObjectMemoryText;

class CFeatureListCtrl : public QTreeWidget {
public:
    CFeatureListCtrl();

    void SetMapEngine(CMapView* engine) { m_pMapEngine = engine; }
    CMapView* GetMapEngine() const { return m_pMapEngine; }
    // Images 1 to 4 are the state glyphs; drawn only when set.
    void SetImageList(const CImageList* images) { m_pImages = images; }
    // Widths in pixels of the shown glyph, user glyph, name and era columns.
    void SetColumnWidths(const int widths[kFeatureListColumns]);
    int GetColumnWidth(int column) const;

    // Appends a row for the record; gives its row.
    int AddRecordRow(uint32_t recordIndex);
    uint32_t RecordIndexOf(int row) const;

    // The object of the record: the first of the engine's objects whose
    // object id is the record index (last: the last one); null for none.
    CGraphicObject* ObjectOfRecord(uint32_t recordIndex, bool last = false) const;

    // One row drawn into dc with rcItem as the row's rectangle.
    void DrawItem(CDC* dc, const RECT& rcItem, int row, bool selected, bool focused) const;
    // A click on column 0 of the row: see the header comment.
    void ClickShownColumn(int row);
    // A click on the column header: ascending, or descending when the same
    // column was the last sorted ascending (in any feature list).
    void OnColumnClick(int column);
    void Sort(int column, bool ascending);
    // The context menu of the row at the client point: only for a row
    // that has an object. 32861 shows the object's properties.
    void ShowContextMenu(POINT client);

    // The era of a period mask: "OT", "NT", "Modern", "All" or empty.
    static std::string EraText(DWORD periodMask);
    // The text cut with "..." to fit w pixels less 4 in the DC's font.
    static std::string FitText(CDC* dc, const std::string& text, int w);
    // Ascending order of two records for a column: -1, 0 or 1.
    int CompareRecords(uint32_t a, uint32_t b, int column) const;

    // Row under the last click or context menu, -1 for none.
    int m_nClickedRow = -1;

protected:
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // Fills the cell, or prints the fitted text opaque and clipped in it.
    static void DrawCellText(CDC* dc, const RECT& cell, const std::string& text);
    bool RecordHasObjectWith(uint32_t recordIndex, DWORD flag) const;
    // Makes the object a first click puts on the map; null when the
    // record gives none (or memory ran out, already said).
    CGraphicObject* MakeObject(uint32_t recordIndex, const FeatureRecord& record);
    void UpdateRow(int row);

    CMapView* m_pMapEngine = nullptr;
    const CImageList* m_pImages = nullptr;
    int m_nColumnWidths[kFeatureListColumns] = {20, 20, 100, 40};
};
