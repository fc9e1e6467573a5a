/*
 * Lays out and draws map sites and their labels, and passes mouse input to them. Draw drops the
 * transient objects when the view moved or SLF_REBUILD is set, filters the feature records afresh
 * and lays out curved names, then feature sites, then definition sites, drawing them as it goes;
 * otherwise it repaints what the document holds. The engine's mask image ties the steps together,
 * white pixels marking space that is taken. The document owns the objects, so pointers kept
 * between mouse events are checked before they are followed.
 */
#include "mapengine/layers/SiteLayer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <new>
#include <tuple>

#include "mapengine/FeatureRecordFile.h"
#include "mapengine/draw/GOUtility.h"
#include "mapengine/MapView.h"
#include "mapengine/objects/MapDocument.h"
#include "mapengine/layers/LayerObjects.h"
#include "mapengine/layers/ObjectPainter.h"
#include "mapengine/layers/ObjectPopup.h"
#include "mapengine/objects/BezierText.h"
#include "mapengine/objects/ObjectMenu.h"
#include "mapengine/objects/SiteObject.h"
#include "platform/base/winmath.h"
#include "platform/ui/gdi/fontmap.h"
#include "platform/ui/gdi/syscolors.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/messages.h"
#include "platform/ui/wnd/wnd.h"

IMPLEMENT_SERIAL(CSiteMapLayer, CMapLayer, 1)

const char* const kCurvedNameMemoryText = "Ran out of memory allocating a new CBezierText object.";

namespace {

// Either flag makes an object this layer's own: transient ones are made from feature records and
// thrown away at each rebuild, definition ones stay in the document and have their labels placed
// anew.
constexpr DWORD kOwnFlags = GOF_TRANSIENT | GOF_DEFINITION;
// Font 2 (9 pt) labels every definition site.
constexpr int kDefinitionFont = 1;
constexpr int kDefinitionPointSize = 9;
// Indexed by LabelFontOfCode. The sizes repeat the points in CreateLabelFonts and must change with
// them, or an object would state another size than that of its font.
constexpr int kLabelPointSizes[4] = {9, 9, 8, 7};
// Half the side of the box a feature site's symbol needs free.
constexpr int kSymbolHalfBox = 7;
// Besides its categories, Attach shows mountains, camps and ruins.
constexpr int kAttachCategories[] = {FCAT_POPULATED_PLACE, FCAT_ADMINISTRATIVE, FCAT_HYDROGRAPHIC};
constexpr int kAttachCodes[] = {519, 254, 393};
// The codes each of the first three place passes takes; the fourth takes
// every code.
constexpr int kPassCodes[3][2] = {{204, 201}, {205, 202}, {206, 203}};
// Each pass selects the label font of the same index, so there can be no more passes than the four
// fonts.
constexpr int kPlacePasses = 4;

// The label font of a feature site's code: 0 to 3.
int LabelFontOfCode(int code)
{
    // The pairs match kPassCodes: 201 and 204 give font 0 and are taken by pass 0, so in that pass
    // a label is measured in the font its object keeps.
    switch (code) {
    case 201:
    case 204: return 0;
    case 202:
    case 205: return 1;
    case 203:
    case 206: return 2;
    default: return 3;
    }
}

bool PassTakes(int pass, int code)
{
    // Nothing is refused here, so a 201 that found no room in pass 0 is tried once more in pass 3,
    // along with the codes no earlier pass takes.
    if (pass >= 3)
        return true;
    return code == kPassCodes[pass][0] || code == kPassCodes[pass][1];
}

}  // namespace

CSiteMapLayer::CSiteMapLayer()
{
    m_nKind = MAPLAYER_SITE;
    m_strKindName = "Site";
    m_strName = "Unloaded";
    m_bVisible = TRUE;
    m_dScaleX = 1.0;
    m_dScaleY = 1.0;
    // Set from the start, so that the first Draw lays out labels instead of only repainting what
    // the document holds.
    m_dwFlags = SLF_REBUILD;
    m_crBackground = GetSysColor(COLOR_3DLIGHT);
}

CSiteMapLayer::~CSiteMapLayer()
{
    // The transient objects belong to the document and would outlive the layer that lays them out;
    // definition sites without that flag are left there.
    if (m_pMapEngine)
        m_pMapEngine->Document().RemoveObjects(GOF_TRANSIENT);
}

void CSiteMapLayer::Serialize(CArchive& ar)
{
    // Reading has to follow the writing order field by field: base class, reserved number,
    // background, the label fonts, source, period mask. ArchiveLogFont serves both directions.
    CMapLayer::Serialize(ar);
    if (ar.IsStoring()) {
        ar << static_cast<int32_t>(m_nReserved) << m_crBackground;
        for (LOGFONTA& lf : m_LabelLogFonts)
            ArchiveLogFont(ar, lf);
        ar << m_strSource << m_dwPeriodMask;
        return;
    }
    int32_t reserved = 0;
    ar >> reserved >> m_crBackground;
    for (LOGFONTA& lf : m_LabelLogFonts)
        ArchiveLogFont(ar, lf);
    ar >> m_strSource >> m_dwPeriodMask;
    m_nReserved = reserved;
}

bool CSiteMapLayer::IsOwnObject(const CGraphicObject* o) const { return o && (o->m_dwFlags & kOwnFlags); }

CGraphicObject* CSiteMapLayer::Live(CGraphicObject* o) const { return LiveObject(m_pMapEngine, o); }

CGraphicObject* CSiteMapLayer::FirstOwnWith(DWORD flags) const
{
    // Objects of other layers may carry the same state flags, so ownership is tested as well.
    return FirstObjectWith(m_pMapEngine, flags, [this](const CGraphicObject* o) { return IsOwnObject(o); });
}

const QImage* CSiteMapLayer::MaskImage() const
{
    // The image stays the mask DC's own. Null means no engine or no mask, and IsSpaceTaken then
    // checks the client area alone.
    CDC* mask = m_pMapEngine ? m_pMapEngine->Canvas().GetMaskDC() : nullptr;
    return mask ? &mask->Image() : nullptr;
}

RECT CSiteMapLayer::ClientArea() const
{
    if (!m_pMapEngine)
        return RECT{0, 0, 0, 0};
    const RECT& c = m_pMapEngine->m_rcClient;
    // Moved to the origin, since labels and mask pixels count from the client's top left:
    // 10,20,810,620 becomes 0,0,800,600.
    return RECT{0, 0, RectWidth(c), RectHeight(c)};
}

BOOL CSiteMapLayer::Attach(const std::string& name)
{
    // Only the first Attach sets the source; a later one keeps it but still resets the scales and
    // extents.
    if (!m_bAttached)
        m_strSource = name;
    m_dScaleX = 1.0;
    m_dScaleY = 1.0;
    if (m_pMapEngine) {
        m_Extent = m_pMapEngine->m_HomeExtent;
        m_HomeExtent = m_pMapEngine->m_HomeExtent;
        m_pMapEngine->GeoRectToClient(m_Extent, &m_rcView);
        m_rcView2 = m_rcView;
    }
    if (m_pMapEngine && m_pMapEngine->Document().m_FeatureRecords.IsOpen()) {
        // The code set is the document's, not the layer's, and RebuildFilter filters by it, so the
        // codes go in first.
        CFeatureCodeSet& codes = m_pMapEngine->Document().m_FeatureCodes;
        for (int category : kAttachCategories)
            codes.AddCategory(category);
        for (int code : kAttachCodes)
            codes.Add(code);
        RebuildFilter();
    }
    m_bAttached = TRUE;
    return TRUE;
}

void CSiteMapLayer::RebuildFilter()
{
    // Emptied before the engine is tested, so that a layer without one has no records left to lay
    // out.
    m_Filter.RemoveAll();
    if (!m_pMapEngine)
        return;
    // The record file is taken at every rebuild, not only at Attach: a
    // document's layer is never attached, and the database may open later.
    m_Filter.m_pRecordFile = &m_pMapEngine->Document().m_FeatureRecords;
    // The engine's period mask replaces the layer's own, including one read by Serialize. File,
    // mask and code set are all in place before Rebuild runs.
    m_dwPeriodMask = m_pMapEngine->m_dwPeriodMask;
    m_Filter.m_dwPeriodMask = m_dwPeriodMask;
    m_Filter.m_pCodeSet = &m_pMapEngine->Document().m_FeatureCodes;
    m_Filter.Rebuild();
}

void CSiteMapLayer::Draw(CDC* pDC, const DirtyRectList* dirtyRects, uint32_t*)
{
    if (!pDC || !m_pMapEngine)
        return;
    RECT view;
    // The layer's extent is projected again at each paint. A pan or zoom lands it on another
    // client rectangle, and that difference asks for a new layout: if it went from 0,0,800,600 to
    // 20,0,820,600, the stored anchors would be 20 pixels off.
    m_pMapEngine->GeoRectToClient(m_Extent, &view);
    if (!EqualRect(view, m_rcView))
        m_dwFlags |= SLF_REBUILD;
    m_rcView = view;

    if (m_dwFlags & SLF_REBUILD) {
        // Every label of the last layout goes, also when the database has
        // closed since: none would ever be laid out again.
        m_pMapEngine->Document().RemoveObjects(GOF_TRANSIENT);
        if (m_pMapEngine->Document().m_FeatureRecords.IsOpen())
            RebuildFilter();
        else
            m_Filter.RemoveAll();
        // The layout draws each object as it places it, whatever the dirty rectangles are, so no
        // DrawObjectsOnce follows it.
        LayOutLabels(pDC);
    } else
        DrawObjectsOnce(
            pDC, *m_pMapEngine, dirtyRects, [this](const CGraphicObject& o) { return IsOwnObject(&o); }, nullptr,
            true);
    m_dwFlags &= ~SLF_REBUILD;
}

void CSiteMapLayer::CreateLabelFonts(CDC* dc)
{
    const int dpi = dc ? dc->GetDeviceCaps(LOGPIXELSY) : 96;
    const int points[4] = {9, 9, 8, 7};
    for (int i = 0; i < 4; ++i) {
        LOGFONTA lf;
        // Points become pixels by integer division: at 96 dpi 9, 9, 8 and 7 points give 12, 12, 10
        // and 9. The minus sign asks for character height rather than cell height. The LOGFONT is
        // kept beside the font because the objects take it over.
        lf.lfHeight = -(points[i] * dpi / 72);
        lf.lfWeight = i == 0 ? FW_BOLD : FW_NORMAL;
        plat::SetFaceName(lf, "Arial");
        m_LabelLogFonts[i] = lf;
        m_LabelFonts[i].CreateFontIndirect(lf);
    }
}

void CSiteMapLayer::LayOutLabels(CDC* dc)
{
    dc->SetBkMode(TRANSPARENT);
    CreateLabelFonts(dc);
    // The caller's font is kept and put back at the end, because the place passes leave their own
    // font selected.
    const CFont old = dc->SelectObject(m_LabelFonts[kDefinitionFont]);
    if (m_Filter.GetCount() > 0)
        LayOutFeatures(dc);
    // The definition sites are drawn in font 2, so they are measured in it.
    dc->SelectObject(m_LabelFonts[kDefinitionFont]);
    LayOutDefinitionSites(dc);
    dc->SelectObject(old);
}

// The order decides who is tried first: curved names of the categories other than populated
// places, then the places by pass, so a 204 comes before a 205. A record that cannot be read ends
// the loop it is in, not the whole layout.
void CSiteMapLayer::LayOutFeatures(CDC* dc)
{
    CFeatureRecordFile* file = m_Filter.m_pRecordFile;
    if (!file || !m_pMapEngine)
        return;
    for (int i = 0; i < m_Filter.GetCount(); ++i) {
        const uint32_t index = m_Filter.GetAt(i);
        FeatureRecord record;
        if (!file->GetRecord(index, record))
            break;
        if (record.nCategory == FCAT_POPULATED_PLACE || IsRepresented(index) || !IsInsideExtent(record))
            continue;
        PlaceCurvedName(dc, record, index);
    }
    for (int pass = 0; pass < kPlacePasses; ++pass) {
        dc->SelectObject(m_LabelFonts[pass]);
        for (int i = 0; i < m_Filter.GetCount(); ++i) {
            // Escape ends only the running pass; the next one asks again before its first record.
            // Running out of memory below likewise ends just the pass, and what was placed stays.
            if (CGOUtility::IsEscapePressed())
                break;
            const uint32_t index = m_Filter.GetAt(i);
            FeatureRecord record;
            if (!file->GetRecord(index, record))
                break;
            if (record.nCategory != FCAT_POPULATED_PLACE || !PassTakes(pass, record.nCode & 0xFFFF) ||
                IsRepresented(index) || !IsInsideExtent(record))
                continue;
            if (PlaceFeatureSite(dc, record, index, false) == kSiteOutOfMemory)
                break;
        }
    }
}

bool CSiteMapLayer::IsInsideExtent(const FeatureRecord& record) const
{
    if (!m_pMapEngine)
        return false;
    CGeoRect e = m_pMapEngine->m_Extent;
    e.Normalize();
    // Records hold millionths of a degree, so 12500000 is 12.5. West and north edges are inside,
    // east and south outside: with longitudes 10 to 20, 10 is in and 20 is out, and two extents
    // side by side do not both claim a record on their common edge.
    const double lon = record.nLongitude * 1e-6;
    const double lat = record.nLatitude * 1e-6;
    return e.x1 <= lon && lon < e.x2 && e.y1 < lat && lat <= e.y2;
}

bool CSiteMapLayer::IsRepresented(uint32_t recordIndex) const
{
    if (!m_pMapEngine)
        return false;
    // The index alone is not enough, as the sites and curved names laid out here carry one too;
    // the object must also have GOF_USER. Without a match the whole array is walked, which is why
    // LayOutFeatures tests category and pass first.
    for (const auto& o : m_pMapEngine->Document().m_GraphicObjectArray)
        if ((o->m_dwFlags & GOF_USER) && static_cast<uint32_t>(o->m_lObjectID) == recordIndex)
            return true;
    return false;
}

// Creates a site only when both its symbol box and one of the near label places are free. The
// results let the caller tell a crowded spot, which it passes over, from failed memory, which ends
// its pass.
int CSiteMapLayer::PlaceFeatureSite(CDC* dc, const FeatureRecord& record, uint32_t recordIndex, bool withBox)
{
    const POINT a = AnchorOf(*m_pMapEngine, record.nLongitude * 1e-6, record.nLatitude * 1e-6);
    // The box is 14 pixels a side: an anchor at 100,80 needs 93,73 to 107,87.
    const RECT box{a.x - kSymbolHalfBox, a.y - kSymbolHalfBox, a.x + kSymbolHalfBox, a.y + kSymbolHalfBox};
    if (IsSpaceTaken(MaskImage(), ClientArea(), box))
        return kSiteNotPlaced;
    RECT label;
    if (ChooseLabelPosition(dc, &label, a, record.strName, true) != kLabelPlaced)
        return kSiteNotPlaced;
    GraphicObjectPtr object;
    try {
        object = GraphicObjectPtr(new CSiteObject);
    } catch (const std::bad_alloc&) {
        return kSiteOutOfMemory;
    }
    // A plain pointer, because the document takes the object over below and the smart pointer is
    // empty from then on.
    auto* site = static_cast<CSiteObject*>(object.get());
    site->m_pMapEngine = m_pMapEngine;
    TakeFeatureRecord(*site, record);
    site->BeginCreate(TRUE);
    m_pMapEngine->Document().InsertObject(0, std::move(object));
    site->m_ptAnchor = a;
    site->m_dwFlags |= GOF_TRANSIENT | GOF_SHOWN;
    site->m_rcLabel = label;
    site->m_rcSymbol = box;
    // The offset from the anchor is kept in twips, 1/1440 inch, instead of pixels: at 96 dpi 2
    // pixels are 30 twips.
    site->m_nLabelOffsetX = CGOUtility::PixelsToTwipsX(label.left - a.x);
    site->m_nLabelOffsetY = CGOUtility::PixelsToTwipsY(label.top - a.y);
    // Only the low 16 bits of the code choose font and symbol. A code whose symbol index is
    // negative gets cell 0.
    const int font = LabelFontOfCode(record.nCode & 0xFFFF);
    site->m_nLabelPointSize = kLabelPointSizes[font];
    site->m_LabelFont = m_LabelLogFonts[font];
    const int cell = CFeatureCodeInfo::GetSymbolIndex(record.nCode & 0xFFFF);
    site->m_nSymbolCell = cell >= 0 ? cell : 0;
    if (withBox)
        site->m_dwFlags |= GOF_LABELBOX;
    site->m_lObjectID = static_cast<int32_t>(recordIndex);
    // Drawing comes last, once position, font, symbol and index are filled in.
    site->Draw(dc, nullptr);
    return kSitePlaced;
}

void CSiteMapLayer::PlaceCurvedName(CDC* dc, const FeatureRecord& record, uint32_t recordIndex)
{
    try {
        // Only a block of points gives the name something to follow; records with other block
        // types are passed over without a message.
        if (m_pMapEngine->Document().m_FeatureRecords.GetBlockType(record.dwBlockPosition) != CFeatureBlockStore::blockPoints)
            return;
    } catch (const CFileException&) {
        // No store, or no block there: nothing to draw the name along.
        return;
    }
    GraphicObjectPtr object;
    try {
        object = GraphicObjectPtr(new CBezierText);
    } catch (const std::bad_alloc&) {
        AfxMessageBox(kCurvedNameMemoryText);
        return;
    }
    auto* text = static_cast<CBezierText*>(object.get());
    text->m_pMapEngine = m_pMapEngine;
    // On failure the smart pointer still owns the object and deletes it on return.
    if (!text->CreateFromFeature(record))
        return;
    text->m_dwFlags |= GOF_TRANSIENT | GOF_SHOWN;
    text->m_lObjectID = static_cast<int32_t>(recordIndex);
    text->Draw(dc, nullptr);
    // The name is drawn before it is inserted. GOF_SHOWN was set just above, so if it is missing
    // now Draw has cleared it, and the name is dropped instead of staying in the document unseen.
    if (text->m_dwFlags & GOF_SHOWN)
        m_pMapEngine->Document().InsertObject(0, std::move(object));
}

// Works in rounds: mark all symbols in the mask, find places for all labels together, then draw.
// Drawing has to wait for PlaceLabels to finish, because it may still move a label it placed
// earlier.
void CSiteMapLayer::LayOutDefinitionSites(CDC* dc)
{
    if (!m_pMapEngine)
        return;
    std::vector<CSiteObject*> sites;
    for (const auto& ptr : m_pMapEngine->Document().m_GraphicObjectArray) {
        CGraphicObject* o = ptr.get();
        // The kind test is what makes the cast below valid.
        if (o->m_nKind == GOK_SITE && (o->m_dwFlags & GOF_DEFINITION))
            sites.push_back(static_cast<CSiteObject*>(o));
    }
    // Every symbol is in the mask before any label is placed.
    CDC* maskDC = m_pMapEngine->Canvas().GetMaskDC();
    for (CSiteObject* s : sites) {
        s->m_ptAnchor = AnchorOf(*m_pMapEngine, s->m_dLongitude, s->m_dLatitude);
        const POINT& a = s->m_ptAnchor;
        const RECT box{a.x - 3, a.y - 3, a.x + 3, a.y + 3};
        if (maskDC) {
            const CPen oldPen = maskDC->SelectObject(CPen(PS_SOLID, 1, RGB(0, 0, 0)));
            const CBrush oldBrush = maskDC->SelectObject(CBrush(RGB(255, 255, 255)));
            // Only white counts as taken. By GDI's rule the right and bottom edges are left out
            // and the black pen takes the border, so an anchor at x 100 is white from 98 to 101,
            // and a label starting at 102 just clears it.
            maskDC->Rectangle(box);
            maskDC->SelectObject(oldPen);
            maskDC->SelectObject(oldBrush);
        }
        s->m_rcSymbol = box;
    }
    // Labels are placed west to east, then north to south, so that a place
    // goes to the same label whatever order the sites were made in (a
    // restart makes them in another order than the user added them).
    std::sort(sites.begin(), sites.end(), [](const CSiteObject* l, const CSiteObject* r) {
        // Latitude is taken from the opposite side to sort it downwards: at equal longitude 50
        // comes before 40. Text and then object ID settle sites at the same point.
        return std::tie(l->m_dLongitude, r->m_dLatitude, l->m_strText, l->m_lObjectID) <
               std::tie(r->m_dLongitude, l->m_dLatitude, r->m_strText, r->m_lObjectID);
    });
    std::vector<LabelRequest> requests(sites.size());
    for (size_t i = 0; i < sites.size(); ++i) {
        requests[i].anchor = sites[i]->m_ptAnchor;
        requests[i].extent = dc ? dc->GetTextExtent(sites[i]->m_strText) : SIZE{0, 0};
    }
    // The mask holds the symbols by now but none of these labels; PlaceLabels keeps the labels
    // apart by itself.
    PlaceLabels(MaskImage(), ClientArea(), requests);
    m_nUnplaced = 0;
    for (size_t i = 0; i < sites.size(); ++i) {
        CSiteObject* s = sites[i];
        const POINT a = s->m_ptAnchor;
        const RECT rc = requests[i].label;
        // A label with no free place is left out rather than laid over
        // another; its dot stays.
        s->m_bLabelUnplaced = !requests[i].placed;
        if (s->m_bLabelUnplaced)
            ++m_nUnplaced;
        // An unplaced label still has a rectangle, the last of LabelPlaces, so the offsets are
        // filled in either way and only m_bLabelUnplaced tells the two apart.
        s->m_rcLabel = rc;
        s->m_nLabelOffsetX = CGOUtility::PixelsToTwipsX(rc.left - a.x);
        s->m_nLabelOffsetY = CGOUtility::PixelsToTwipsY(rc.top - a.y);
        s->m_nLabelPointSize = kDefinitionPointSize;
        s->m_LabelFont = m_LabelLogFonts[kDefinitionFont];
        s->Draw(dc, nullptr);
    }
}

namespace {

// The labels placed so far, filed by the cells of the client area they
// cover, so that a place is tried against its neighbours only rather than
// against every label: a document may hold thousands of sites, laid out
// again at each paint.
class PlacedLabels {
public:
    explicit PlacedLabels(const RECT& client, size_t count) : m_client(client), m_seen(count, 0)
    {
        // A client of 800 by 600 gives 32-pixel cells in 25 columns and 19 rows; one 65536 wide
        // gives 64-pixel cells, so neither side has more than 1024. An empty client counts as one
        // pixel and has one cell.
        const int64_t w = std::max<int64_t>(1, int64_t{client.right} - client.left);
        const int64_t h = std::max<int64_t>(1, int64_t{client.bottom} - client.top);
        // About a label's size; coarser on a client so large that the
        // cells would be too many.
        m_cell = static_cast<int>(std::max<int64_t>({32, (w + 1023) / 1024, (h + 1023) / 1024}));
        m_columns = static_cast<int>((w + m_cell - 1) / m_cell);
        m_rows = static_cast<int>((h + m_cell - 1) / m_cell);
        m_cells.resize(static_cast<size_t>(m_columns) * static_cast<size_t>(m_rows));
    }
    void Add(size_t index, const RECT& rc)
    {
        ForCells(rc, [&](std::vector<size_t>& cell) {
            cell.push_back(index);
            return true;
        });
    }
    // The rectangle has to be the one the label was filed under: with another, its index would
    // stay behind in cells it no longer covers.
    void Remove(size_t index, const RECT& rc)
    {
        ForCells(rc, [&](std::vector<size_t>& cell) {
            cell.erase(std::remove(cell.begin(), cell.end(), index), cell.end());
            return true;
        });
    }
    // Calls found(j) once for each filed label j that meets rc, until it
    // returns false; labels is where each one's rectangle is read.
    template <typename Found>
    void Meeting(const RECT& rc, const std::vector<CSiteMapLayer::LabelRequest>& labels, Found found)
    {
        // A new stamp for each query spares clearing m_seen; it starts at 1, so the initial 0
        // means not seen yet. A label across four cells is thus reported once, which the count of
        // blockers in PlaceLabels relies on.
        ++m_stamp;
        ForCells(rc, [&](std::vector<size_t>& cell) {
            for (size_t j : cell) {
                if (m_seen[j] == m_stamp)
                    continue;
                m_seen[j] = m_stamp;
                RECT common;
                // Sharing a cell is not yet a meeting, so the rectangles themselves are compared.
                if (IntersectRect(common, rc, labels[j].label) && !found(j))
                    return false;
            }
            return true;
        });
    }

private:
    // Visits the cells under rc row by row until visit returns false. Points outside the client go
    // to the edge cells. Right and bottom are exclusive, hence the minus one: with 32-pixel cells
    // 30 to 64 covers columns 0 and 1, not 2.
    template <typename Visit>
    void ForCells(const RECT& rc, Visit visit)
    {
        if (rc.right <= rc.left || rc.bottom <= rc.top)
            return;  // meets nothing
        const auto column = [&](LONG x) {
            return static_cast<int>(std::clamp<int64_t>((int64_t{x} - m_client.left) / m_cell, 0, m_columns - 1));
        };
        const auto row = [&](LONG y) {
            return static_cast<int>(std::clamp<int64_t>((int64_t{y} - m_client.top) / m_cell, 0, m_rows - 1));
        };
        const int right = column(rc.right - 1);
        const int bottom = row(rc.bottom - 1);
        for (int y = row(rc.top); y <= bottom; ++y)
            for (int x = column(rc.left); x <= right; ++x)
                if (!visit(m_cells[static_cast<size_t>(y) * static_cast<size_t>(m_columns) + static_cast<size_t>(x)]))
                    return;
    }

    RECT m_client;
    int m_cell = 32;
    int m_columns = 1;
    int m_rows = 1;
    std::vector<std::vector<size_t>> m_cells;
    // The stamp of the last query that reached each label, indexed like the request list.
    std::vector<uint32_t> m_seen;
    uint32_t m_stamp = 0;
};

}  // namespace

// Gives each label its first free place and, when there is none, tries to shift one earlier label
// out of the way. Placed labels never overlap each other, and each stays on a place that mask and
// client allowed. Earlier requests are served first, so the order of the list affects the result.
void CSiteMapLayer::PlaceLabels(const QImage* mask, const RECT& client, std::vector<LabelRequest>& requests)
{
    const size_t n = requests.size();
    // The places the mask leaves free for each label, in the order tried.
    std::vector<std::vector<RECT>> free(n);
    for (size_t i = 0; i < n; ++i) {
        LabelRequest& r = requests[i];
        const std::array<RECT, kLabelPlaces> places = LabelPlaces(r.extent, r.anchor);
        for (const RECT& rc : places)
            if (!IsSpaceTaken(mask, client, rc))
                free[i].push_back(rc);
        r.label = places[kLabelPlaces - 1];
        r.placed = false;
    }
    // Only placed labels are filed, each inside the client area (a free
    // place lies there).
    PlacedLabels placed(client, n);
    // Whether rc meets the label of a placed request other than those named.
    const auto clashes = [&](const RECT& rc, size_t skip1, size_t skip2) {
        // A named index is passed over and the search goes on; the first other one ends it. A
        // blocker about to move must be named, since its old rectangle is still filed.
        bool clash = false;
        placed.Meeting(rc, requests, [&](size_t j) {
            clash = j != skip1 && j != skip2;
            return !clash;
        });
        return clash;
    };
    for (size_t i = 0; i < n; ++i) {
        LabelRequest& r = requests[i];
        for (const RECT& rc : free[i]) {
            if (!clashes(rc, i, i)) {
                r.label = rc;
                r.placed = true;
                break;
            }
        }
        if (!r.placed) {
            // No place is free: one that only a single earlier label is on
            // is taken when that label can move to another of its free places.
            for (const RECT& rc : free[i]) {
                size_t blocker = n;
                int count = 0;
                placed.Meeting(rc, requests, [&](size_t j) {
                    blocker = j;
                    return ++count < 2;
                });
                // Counting stops at two, as one move cannot clear two labels. Zero does not come
                // up: the loop above would have taken such a place.
                if (count != 1)
                    continue;
                for (const RECT& other : free[blocker]) {
                    RECT common;
                    // The new place must avoid rc, which is not filed yet, as well as the other
                    // labels. Say A, 60 by 12 at anchor 100,50, lies on 102,50,162,62 and B wants
                    // 110,52,170,64: A's second place 102,44,162,56 still meets it, its third,
                    // 38,38,98,50, does not.
                    if (!IntersectRect(common, other, rc) && !clashes(other, blocker, i)) {
                        placed.Remove(blocker, requests[blocker].label);
                        requests[blocker].label = other;
                        placed.Add(blocker, other);
                        r.label = rc;
                        r.placed = true;
                        break;
                    }
                }
                if (r.placed)
                    break;
            }
        }
        if (r.placed)
            placed.Add(i, r.label);
    }
}

bool CSiteMapLayer::IsSpaceTaken(const QImage* mask, const RECT& client, const RECT& rc)
{
    // PtInRect leaves out the right and bottom edges, so in a client 800 wide a box ending at 799
    // fits and one ending at 800 is refused. Two opposite corners are enough for the whole box.
    if (!PtInRect(client, POINT{rc.left, rc.top}) || !PtInRect(client, POINT{rc.right, rc.bottom}))
        return true;
    if (!mask || mask->isNull())
        return false;
    // The mask may be smaller than the client; what lies beyond it counts as free.
    const int left = std::max<int>(rc.left, 0);
    const int right = std::min<int>(rc.right, mask->width());
    const int bottom = std::min<int>(rc.bottom, mask->height());
    const bool words = mask->format() == QImage::Format_RGB32 || mask->format() == QImage::Format_ARGB32;
    for (int y = std::max<int>(rc.top, 0); y < bottom; ++y) {
        if (words) {
            // Every label placement reads its sixteen boxes, mostly free: the
            // usual mask is read as words, a whole row at a time, so that the
            // test runs on several pixels at once.
            const QRgb* row = reinterpret_cast<const QRgb*>(mask->constScanLine(y));
            // White is the only taken colour, whatever its alpha: inverting 0xFFFFFFFF and keeping
            // the low 24 bits gives 0.
            uint32_t white = 0;
            for (int x = left; x < right; ++x)
                white |= static_cast<uint32_t>((~row[x] & 0xFFFFFFu) == 0);
            if (white)
                return true;
            continue;
        }
        for (int x = left; x < right; ++x) {
            if ((mask->pixel(x, y) & 0xFFFFFFu) == 0xFFFFFFu)
                return true;
        }
    }
    return false;
}

// The places in order of preference: eight at 1 or 2 pixels from the anchor, then the same eight
// sides farther out. For a text of 60 by 12 at 100,50 the first is 102,50,162,62, below right, and
// the fourth 70,37,130,49, centred above. ChooseLabelPosition takes the first half as the near
// ones, so a change has to keep that split.
std::array<RECT, kLabelPlaces> CSiteMapLayer::LabelPlaces(SIZE extent, POINT anchor)
{
    const int x = anchor.x;
    const int y = anchor.y;
    const int cx = extent.cx;
    const int cy = extent.cy;
    const int h2 = cy / 2;
    const int w2 = cx / 2;
    return {{
        {x + 2, y, x + cx + 2, y + cy},
        {x + 2, y - h2, x + cx + 2, y + h2},
        {x - cx - 2, y - cy, x - 2, y},
        {x - w2, y - cy - 1, x + cx - w2, y - 1},
        {x + 2, y - cy, x + cx + 2, y},
        {x - w2, y + 1, x + cx - w2, y + cy + 1},
        {x - cx - 2, y - h2, x - 2, y + h2},
        {x - cx - 2, y, x - 2, y + cy},
        {x + 4, y + 2, x + cx + 4, y + cy + 2},
        {x + 4, y - h2, x + cx + 4, y + h2},
        {x - cx - 4, y - cy - 2, x - 4, y - 2},
        {x - w2, y - cy - 4, x + cx - w2, y - 4},
        {x + 4, y - cy - 2, x + cx + 4, y - 2},
        {x - w2, y + 4, x + cx - w2, y + cy + 4},
        {x - cx - 4, y - h2, x - 4, y + h2},
        {x - cx - 4, y + 2, x - 4, y + cy + 2},
    }};
}

// When no place is free, out still receives the last one tried, so a caller has to go by the
// result and not by the rectangle. out may be null when only the answer matters.
int CSiteMapLayer::ChooseLabelPosition(const QImage* mask, const RECT& client, SIZE extent, POINT anchor,
                                       bool nearOnly, RECT* out)
{
    const std::array<RECT, kLabelPlaces> candidates = LabelPlaces(extent, anchor);
    const int count = nearOnly ? kLabelPlaces / 2 : kLabelPlaces;
    RECT last = candidates[0];
    for (int i = 0; i < count; ++i) {
        last = candidates[i];
        if (!IsSpaceTaken(mask, client, last)) {
            if (out)
                *out = last;
            return kLabelPlaced;
        }
    }
    if (out)
        *out = last;
    return kLabelNoPlace;
}

int CSiteMapLayer::ChooseLabelPosition(CDC* dc, RECT* out, POINT anchor, const std::string& text,
                                       bool nearOnly) const
{
    // The text is measured in the font dc has selected, so the caller selects the label's font
    // first, as LayOutFeatures does for each pass.
    const SIZE extent = dc ? dc->GetTextExtent(text) : SIZE{0, 0};
    return ChooseLabelPosition(MaskImage(), ClientArea(), extent, anchor, nearOnly, out);
}

BOOL CSiteMapLayer::HitTest(int x, int y)
{
    // A miss sets m_pHit to null. The mouse handlers read it straight after, while OnCommand and
    // ShowSelectedProperties act on it later.
    m_pHit = m_pMapEngine ? m_pMapEngine->Document().ObjectAt(x, y, kOwnFlags) : nullptr;
    return m_pHit ? TRUE : FALSE;
}

// Stops at the first selected object, counting on no more than one being selected. A null except,
// as after a click on empty ground, clears the selection.
void CSiteMapLayer::Deselect(CGraphicObject* except)
{
    if (!m_pMapEngine)
        return;
    for (const auto& ptr : m_pMapEngine->Document().m_GraphicObjectArray) {
        CGraphicObject* o = ptr.get();
        if (o->m_dwFlags & GOF_SELECTED) {
            if (o != except) {
                o->m_dwFlags &= ~static_cast<DWORD>(GOF_SELECTED);
                o->ChangedIn(o->m_rcBounds);
            }
            return;
        }
    }
}

CGraphicObject* CSiteMapLayer::Dragged() const
{
    // Checked at each use, as the object may have been removed since the press or have lost
    // GOF_DRAGGING.
    CGraphicObject* o = Live(m_pDragged);
    return o && (o->m_dwFlags & GOF_DRAGGING) ? o : nullptr;
}

void CSiteMapLayer::OnMouseMove(CDC* pDC, UINT keyFlags, int x, int y)
{
    if (!m_pMapEngine)
        return;
    // A highlighted object hears the move even when the pointer has left it; the object under the
    // pointer is sought only when none is dragged or highlighted, so m_pHit otherwise stays as it
    // was.
    CGraphicObject* target = Dragged();
    if (!target)
        target = FirstOwnWith(GOF_DRAGGING | GOF_HIGHLIGHTED);
    if (!target && HitTest(x, y))
        target = m_pHit;
    if (target)
        target->OnMouseMove(pDC, keyFlags, x, y);
    // Happens once after a press: the first move redraws the dirty rectangles and forgets the
    // press.
    if (m_pPressed) {
        m_pPressed = nullptr;
        m_pMapEngine->Canvas().RedrawDirtyRects(nullptr);
    }
}

void CSiteMapLayer::OnLButtonDown(CDC* pDC, UINT keyFlags, int x, int y)
{
    // A left click ends the wait for a menu command, so OnCommand refuses one that arrives later.
    m_dwFlags &= ~SLF_MENUOPEN;
    HitTest(x, y);
    Deselect(m_pHit);
    if (m_pHit) {
        m_pHit->OnLButtonDown(pDC, keyFlags, x, y);
        // The press may have removed the object, so it is looked up again before it is remembered
        // for the drag.
        m_pPressed = Live(m_pHit);
        m_pDragged = m_pPressed;
    }
}

void CSiteMapLayer::OnLButtonUp(CDC* pDC, UINT keyFlags, int x, int y)
{
    m_pPressed = nullptr;
    if (!m_pMapEngine)
        return;
    // Read before m_pDragged is cleared, as Dragged depends on it.
    CGraphicObject* target = Dragged();
    m_pDragged = nullptr;
    if (!target)
        target = FirstOwnWith(GOF_DRAGGING);
    if (!target && HitTest(x, y))
        target = m_pHit;
    if (target)
        target->OnLButtonUp(pDC, keyFlags, x, y);
    m_pMapEngine->Canvas().RedrawDirtyRects(nullptr);
}

void CSiteMapLayer::OnRButtonDown(CDC* pDC, UINT keyFlags, int x, int y)
{
    HitTest(x, y);
    Deselect(m_pHit);
    // Remembered for the release, which goes to this object even when the pointer has moved off
    // it.
    m_pMenu = m_pHit;
    if (m_pMenu)
        m_pMenu->OnRButtonDown(pDC, keyFlags, x, y);
    if (m_pMapEngine)
        m_pMapEngine->Canvas().RedrawDirtyRects(nullptr);
}

void CSiteMapLayer::OnRButtonUp(CDC* pDC, UINT keyFlags, int x, int y)
{
    if (!m_pMapEngine)
        return;
    // The object may have gone since the press, and null is returned then. Otherwise this call
    // sets SLF_MENUOPEN, without which OnCommand would refuse the popup's command.
    CGraphicObject* o = ReleaseBeforePopup(*m_pMapEngine, m_pMenu, pDC, keyFlags, x, y, &m_dwFlags, SLF_MENUOPEN);
    if (!o)
        return;
    const int index = o->GetContextMenuIndex();
    if (index == -1)
        return;
    CObjectMenu popup = CObjectMenu::Popup(index);
    popup.GreyUnbuiltCommands();
    // Delete is the thematic layer's command: from here it would reach
    // whatever object that layer hit last.
    popup.EnableMenuItem(ID_OBJECT_DELETE, TRUE);
    RunObjectPopup(*m_pMapEngine, *o, popup, x, y);
}

BOOL CSiteMapLayer::OnCommand(WPARAM wParam, UINT, LPARAM, POINT* lastRButtonUp)
{
    if (!(m_dwFlags & SLF_MENUOPEN))
        return FALSE;
    // One popup allows one command: the flag is cleared before the object acts, so a second
    // command without a new popup gives FALSE.
    m_dwFlags &= ~SLF_MENUOPEN;
    CGraphicObject* o = Live(m_pHit);
    return o ? o->OnCommand(static_cast<UINT>(wParam), lastRButtonUp) : FALSE;
}

void CSiteMapLayer::ShowSelectedProperties()
{
    if (CGraphicObject* o = Live(m_pHit))
        o->ShowProperties();
}
