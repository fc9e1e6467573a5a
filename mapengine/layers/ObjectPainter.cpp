#include "mapengine/layers/ObjectPainter.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "mapengine/draw/GOUtility.h"
#include "mapengine/MapView.h"
#include "mapengine/objects/MapDocument.h"
#include "mapengine/objects/GraphicObject.h"
#include "platform/base/background.h"
#include "platform/base/processor.h"
#include "platform/base/winmath.h"
#include "platform/ui/gdi/chunkrows.h"
#include "platform/ui/gdi/dc.h"

namespace {

bool MeetsAny(const DirtyRectList& rects, const RECT& bounds)
{
    for (const RECT& r : rects) {
        RECT common;
        if (IntersectRect(common, r, bounds))
            return true;
    }
    return false;
}

// Readying the objects of a new scene (flattening and finding the pixels
// of a thousand regions) takes most of its drawing and is each object's own
// business: helpers ready them ahead while they are drawn in turn. A
// helper costs about what readying a few regions does.
constexpr size_t kMostHelpers = 7;
constexpr size_t kObjectsPerHelper = 8;

// The pass of DrawObjectsOnce; drawn, when given, hears of each object
// right after it drew.
void DrawEach(CDC* dc, const CMapView& engine, const DirtyRectList* dirtyRects,
              const std::function<bool(const CGraphicObject&)>& belongs, const std::function<void(int done)>& afterEach,
              bool escapeStops, const std::function<void(const CGraphicObject&)>& drawn);

}  // namespace

void DrawObjectsOnce(CDC* dc, const CMapView& engine, const DirtyRectList* dirtyRects,
                     const std::function<bool(const CGraphicObject&)>& belongs,
                     const std::function<void(int done)>& afterEach, bool escapeStops)
{
    DrawEach(dc, engine, dirtyRects, belongs, afterEach, escapeStops, nullptr);
}

namespace {

void DrawEach(CDC* dc, const CMapView& engine, const DirtyRectList* dirtyRects,
              const std::function<bool(const CGraphicObject&)>& belongs, const std::function<void(int done)>& afterEach,
              bool escapeStops, const std::function<void(const CGraphicObject&)>& drawnHook)
{
    if (!dc)
        return;
    const bool partial = dirtyRects != nullptr;
    if (partial && dirtyRects->empty())
        return;
    RECT unionBox{0, 0, 0, 0};
    if (partial) {
        CRgn area;
        for (const RECT& r : *dirtyRects) {
            CRgn one;
            one.CreateRectRgnIndirect(r);
            area.CombineRgn(area, one, RGN_OR);
            RECT grown;
            UnionRect(grown, unionBox, r);
            unionBox = grown;
        }
        dc->SaveDC();
        dc->ExtSelectClipRgn(&area, RGN_AND);
    }
    const auto& all = engine.Document().m_GraphicObjectArray;
    auto drawn = [&](const CGraphicObject& o) {
        return ((o.m_dwFlags & GOF_SHOWN) || o.DrawnWhenHidden()) && belongs(o);
    };
    // A projection is one engine's own and walks one point at a time: the
    // objects of a projected view ready themselves as they draw, as do
    // those of a partial drawing, each asked whether it meets the dirty
    // rectangles only as its turn comes. So do all when no processor is
    // idle, as no helper starts then: a pass asking each object first
    // would only read them all an extra time.
    std::vector<CGraphicObject*> ready;
    const bool mayHelp = !partial && !(engine.m_dwFlags & MEF_PROJECTED) && all.size() >= kObjectsPerHelper;
    const int idle = mayHelp ? plat::ProcessorsIdle() : 0;
    if (idle > 0) {
        for (const auto& ptr : all) {
            if (drawn(*ptr) && ptr->DrawWantsPreparing())
                ready.push_back(ptr.get());
        }
    }
    const RECT visible = CGOUtility::DrawableBox(*dc);
    plat::WorkAhead ahead(
        ready.size(), std::min(kMostHelpers, ready.size() / kObjectsPerHelper),
        [&](size_t i) { ready[i]->PrepareDraw(visible, nullptr); }, idle);
    size_t next = 0;
    int done = 0;
    // A whole drawing reads every object in turn: each asks memory for what
    // it reads a few objects ahead, step by step (an object's own first).
    // Not beside helpers, which read and write those parts themselves.
    constexpr size_t kAhead = 3;
    constexpr size_t kSteps = CGraphicObject::kPrefetchSteps;
    auto prefetch = [&](size_t i) {
        const size_t object = i + kAhead * (kSteps + 1);
        if (object < all.size()) {
            const char* const at = reinterpret_cast<const char*>(all[object].get());
            for (size_t line = 0; line < 4; ++line)
                __builtin_prefetch(at + 64 * line);
        }
        for (size_t step = 0; step < kSteps; ++step) {
            const size_t later = i + kAhead * (kSteps - step);
            if (later < all.size())
                all[later]->PrefetchDraw(static_cast<int>(step));
        }
    };
    size_t index = 0;
    for (const auto& ptr : all) {
        if (escapeStops && CGOUtility::IsEscapePressed())
            break;
        if (!partial && ahead.Helpers() == 0)
            prefetch(index);
        ++index;
        CGraphicObject* o = ptr.get();
        if (next < ready.size() && ready[next] == o)
            ahead.Ensure(next++);
        if (drawn(*o)) {
            if (!partial)
                o->Draw(dc, nullptr);
            else if (MeetsAny(*dirtyRects, o->m_rcBounds))
                o->Draw(dc, &unionBox);
            if (drawnHook)
                drawnHook(*o);
        }
        if (afterEach)
            afterEach(++done);
    }
    if (partial)
        dc->RestoreDC(-1);
}

}  // namespace

bool CKeptScene::Key::operator==(const Key& o) const
{
    // The numbers bit for bit: equal bits place every point alike.
    return flags == o.flags && options == o.options && periods == o.periods && design == o.design &&
           EqualRect(client, o.client) && EqualRect(draw, o.draw) && border == o.border &&
           printerScale == o.printerScale && std::memcmp(numbers, o.numbers, sizeof numbers) == 0 &&
           projection == o.projection && width == o.width && height == o.height && clipKind == o.clipKind &&
           EqualRect(clipBox, o.clipBox) && dpiX == o.dpiX && dpiY == o.dpiY && mask == o.mask &&
           maskWidth == o.maskWidth && maskHeight == o.maskHeight && owner == o.owner &&
           generation == o.generation;
}

CKeptScene::Key CKeptScene::KeyOf(const CDC& dc, CMapView& view, DWORD ownerFlags)
{
    Key key;
    key.flags = view.m_dwFlags;
    key.options = view.m_dwOptions;
    key.periods = view.m_dwPeriodMask;
    key.design = view.m_bDesignMode;
    key.client = view.m_rcClient;
    key.draw = view.m_rcDraw;
    key.border = view.BorderOffset();
    key.printerScale = view.m_nPrinterScale;
    const double numbers[14] = {view.m_Extent.x1,     view.m_Extent.y1,     view.m_Extent.x2,    view.m_Extent.y2,
                                view.m_dScaleX,       view.m_dScaleY,       view.m_dProjScaleX,  view.m_dProjScaleY,
                                view.m_dProjSizeX,    view.m_dProjSizeY,    view.m_dProjOriginX, view.m_dProjOriginY,
                                static_cast<double>(view.m_nBorderWidth), static_cast<double>(view.m_nViewOption)};
    std::memcpy(key.numbers, numbers, sizeof numbers);
    key.projection = view.m_strProjection;
    key.width = dc.Image().width();
    key.height = dc.Image().height();
    key.clipKind = dc.GetClipBox(&key.clipBox);
    key.dpiX = dc.GetDeviceCaps(LOGPIXELSX);
    key.dpiY = dc.GetDeviceCaps(LOGPIXELSY);
    if (const CDC* mask = view.Canvas().GetMaskDC()) {
        key.mask = true;
        key.maskWidth = mask->Image().width();
        key.maskHeight = mask->Image().height();
    }
    key.owner = ownerFlags;
    key.generation = view.Document().Generation(ownerFlags);
    return key;
}

bool CKeptScene::LayAgain(CDC& dc, CMapView& view, const Key& key)
{
    if (!m_bKnown || !(key == m_Key))
        return false;
    CDC* mask = view.Canvas().GetMaskDC();
    const uint16_t* words = m_Words.data();
    const uint8_t* masks = m_Masks.data();
    for (const Laying& laying : m_Layings) {
        if (laying.chunked) {
            // The clip and the picture are the key's, which the chunks
            // were found to lie inside.
            dc.SetChunkRows(laying.area, masks + laying.words, laying.letters ? RGB(255, 255, 255) : laying.tint,
                            laying.ink);
            continue;
        }
        CDC& target = laying.mask ? *mask : dc;
        const plat::RowSpansView rows(laying.left, laying.top, laying.rows, words + laying.words);
        if (laying.letters)
            target.SetLitRows(laying.area, rows, laying.ink);
        else
            target.MultiplyAndSetRows(laying.area, rows, laying.tint, laying.outline ? &laying.ink : nullptr);
    }
    return true;
}

int CKeptScene::BandRows(int width)
{
    // A band of the picture a quarter of a processor's own cache or so:
    // the band, the rows' words and the mask's band stay in it while every
    // laying that crosses the band is laid.
    constexpr int kBandBytes = 192 * 1024;
    const int rowBytes = std::max(1, width) * 4;
    return std::clamp(kBandBytes / rowBytes, 8, 1024);
}

void CKeptScene::Take(const std::vector<KeptLaying>& told, int bandRows, const QRect& clip)
{
    m_Layings.clear();
    m_Words.clear();
    m_Masks.clear();
    // Each laying cut into the bands of rows its area crosses, the pieces
    // in the order of their bands and, in a band, of their layings: every
    // pixel gets what it got in the order the objects laid it, and a
    // repaint lays one band of the picture after another, walking the
    // words from first to last.
    struct Piece {
        int band = 0;
        Laying laying;
        const uint16_t* words = nullptr;
        size_t count = 0;
    };
    std::vector<Piece> pieces;
    pieces.reserve(2 * told.size());
    auto bandOf = [bandRows](int y) { return y >= 0 ? y / bandRows : -((-y + bandRows - 1) / bandRows); };
    for (const KeptLaying& t : told) {
        const plat::RowSpans& rows = t.letters ? t.letters->lit : *t.spans;
        Laying laying;
        laying.area = t.letters ? t.letters->touched : t.area;
        laying.left = rows.Left();
        laying.top = rows.Top();
        laying.rows = rows.Rows();
        laying.tint = t.tint;
        laying.ink = t.ink;
        laying.letters = t.letters != nullptr;
        laying.outline = t.outline;
        laying.mask = t.mask;
        const uint16_t* words = rows.Words().data();
        const QRect area = laying.area;
        // Far past any picture (rows are counted in 16 bits): uncut.
        const int64_t height = static_cast<int64_t>(area.bottom()) - area.top() + 1;
        if (area.isEmpty() || height > 4 * 65536) {
            // Laid as it was told, which lays no pixel.
            pieces.push_back(Piece{bandOf(area.top()), laying, words, rows.Words().size()});
            continue;
        }
        // The kept rows are walked once, a band's first row found as the
        // walk passes it.
        const uint16_t* p = words;
        int row = 0;  // of the kept rows, the one p starts
        for (int band = bandOf(area.top()), last = bandOf(area.bottom()); band <= last; ++band) {
            const int bandTop = band * bandRows;
            const int bandBottom = bandTop + (bandRows - 1);
            Piece piece{band, laying, p, 0};
            piece.laying.area = area & QRect(area.left(), bandTop, area.width(), bandRows);
            // Kept rows above the band (and above the area) are passed.
            while (row < laying.rows && laying.top + row < bandTop) {
                p += 2 + 2 * (p[0] + p[1]);
                ++row;
            }
            const uint16_t* first = p;
            const int firstRow = row;
            while (row < laying.rows && laying.top + row <= bandBottom) {
                p += 2 + 2 * (p[0] + p[1]);
                ++row;
            }
            piece.laying.top = laying.top + firstRow;
            piece.laying.rows = row - firstRow;
            if (piece.laying.rows == 0)
                piece.laying.top = bandTop;
            piece.words = first;
            piece.count = static_cast<size_t>(p - first);
            pieces.push_back(piece);
        }
    }
    std::stable_sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) { return a.band < b.band; });
    size_t words = 0;
    for (const Piece& piece : pieces)
        words += piece.count;
    m_Layings.reserve(pieces.size());
    m_Words.reserve(words);
    for (Piece& piece : pieces) {
        Laying& laying = piece.laying;
        // Whole chunks inside the clip where the picture is laid, as
        // chunks, unless they take more than twice the memory of the runs
        // (a wide shape of few pixels a row); the rest (the mask's, a clip
        // cutting the area) as runs.
        const QRect& area = laying.area;
        const QRect reach(area.left(), area.top(), 4 * ((area.width() + 3) / 4), area.height());
        const auto chunks = static_cast<size_t>(reach.width() / 4) * static_cast<size_t>(area.height());
        if (!laying.mask && !area.isEmpty() && clip.contains(reach) && chunks <= 4 * piece.count) {
            const size_t at = m_Masks.size();
            const plat::RowSpansView rows(laying.left, laying.top, laying.rows, piece.words);
            if (plat::AppendChunkMasks(area, rows, laying.outline || laying.letters, m_Masks)) {
                laying.chunked = true;
                laying.words = static_cast<uint32_t>(at);
                m_Layings.push_back(laying);
                continue;
            }
        }
        laying.words = static_cast<uint32_t>(m_Words.size());
        m_Layings.push_back(laying);
        m_Words.insert(m_Words.end(), piece.words, piece.words + piece.count);
    }
}

void CKeptScene::Draw(CDC* dc, CMapView& view, DWORD ownerFlags, const std::function<void(int done)>& afterEach)
{
    if (!dc)
        return;
    Key key = KeyOf(*dc, view, ownerFlags);
    if (LayAgain(*dc, view, key)) {
        if (afterEach) {
            const int n = view.Document().GetObjectCount();
            for (int done = 1; done <= n; ++done)
                afterEach(done);
        }
        return;
    }
    // Only a clip of one rectangle (or none) is told by its box alone.
    bool keep = key.clipKind == SIMPLEREGION || key.clipKind == NULLREGION;
    m_bKnown = false;
    m_Told.clear();
    CMapDocument& document = view.Document();
    {
        // Reset however the drawing ends.
        struct Drawing {
            CMapDocument& document;
            explicit Drawing(CMapDocument& d) : document(d) { document.m_bDrawingKeptScene = true; }
            ~Drawing() { document.m_bDrawingKeptScene = false; }
            Drawing(const Drawing&) = delete;
            Drawing& operator=(const Drawing&) = delete;
        } drawing(document);
        auto own = [ownerFlags](const CGraphicObject& o) { return (o.m_dwFlags & ownerFlags) != 0; };
        DrawEach(dc, view, nullptr, own, afterEach, false,
                 [&](const CGraphicObject& o) { keep = keep && o.LastDrawingKept(m_Told); });
    }
    // A change while the objects drew (one of them, or what they told) is
    // not in what they laid.
    if (keep && document.Generation(ownerFlags) == key.generation) {
        const QRect clip = key.clipKind == SIMPLEREGION ? plat::ToQRect(key.clipBox) : QRect();
        Take(m_Told, BandRows(key.width), clip);
        m_Key = std::move(key);
        m_bKnown = true;
    }
    m_Told.clear();
}
