/*
 * Holds what map objects share: their stored fields, information links, menus, default mouse
 * behaviour and the highlight effects. A highlight saves the pixels it will cover, draws its
 * effect through the virtual Draw, DrawMask or FillMask, and later copies the saved pixels back,
 * so BeginHighlight and EndHighlight belong in pairs. Geographic box and point size are converted
 * into each other to let a label grow with the map. Changes are reported to the document through
 * Changed, along with the flags they concern.
 */
#include "mapengine/objects/GraphicObject.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <QCursor>

#include "mapengine/draw/GOUtility.h"
#include "mapengine/MapView.h"
#include "mapengine/objects/InformationLink.h"
#include "mapengine/objects/MapDocument.h"
#include "mapengine/objects/ObjectMenu.h"
#include "platform/base/winmath.h"
#include "platform/ui/gdi/convert.h"
#include "platform/ui/gdi/dib.h"
#include "platform/ui/gdi/icons.h"
#include "platform/ui/messages.h"
#include "platform/ui/wnd/wnd.h"

IMPLEMENT_SERIAL(CGraphicObject, CObject, 1)

const char* const CGraphicObject::kDefaultText = "Object";

namespace {

constexpr int kLinkCursor = 129;
constexpr int kDarkenPattern = 205;
constexpr COLORREF kMagenta = RGB(255, 0, 255);

// The pointing hand, loaded at its first use and kept: objects are also
// made where no cursor can exist (reading a document without a display).
const QCursor* LinkCursor()
{
    static const QCursor* cursor = [] {
        auto* c = new QCursor(Qt::PointingHandCursor);
        plat::LoadCursor(kLinkCursor, c);
        return c;
    }();
    return cursor;
}

}  // namespace

CGraphicObject::CGraphicObject() : m_strText(kDefaultText) {}

CGraphicObject::~CGraphicObject() = default;

CInformationLink* CGraphicObject::GetLink(int i) const
{
    if (i < 0 || i >= GetLinkCount())
        return nullptr;
    return m_Links[static_cast<size_t>(i)].get();
}

// Null links are dropped here and on loading, so the menu and mouse code can use the entries of
// m_Links without checking them.
void CGraphicObject::AddLink(std::unique_ptr<CInformationLink> link)
{
    if (link)
        m_Links.push_back(std::move(link));
}


bool CGraphicObject::InDesignMode() const { return m_pMapEngine && m_pMapEngine->m_bDesignMode; }

CWnd* CGraphicObject::EngineWindow() const
{
    if (!m_pMapEngine)
        return nullptr;
    return m_pMapEngine->ViewWindow();
}

// Both branches must keep the same order and widths. Integers travel as 32 bits and are read
// through locals of that width before they reach the fields.
void CGraphicObject::Serialize(CArchive& ar)
{
    CObject::Serialize(ar);
    if (ar.IsStoring()) {
        ar << m_strText << static_cast<int32_t>(m_nCategory) << static_cast<int32_t>(m_nCode) << m_lObjectID
           << static_cast<int32_t>(m_nFeatureWord) << static_cast<int32_t>(m_nKind);
        ar << m_rcBounds.left << m_rcBounds.top << m_rcBounds.right << m_rcBounds.bottom;
        ar << m_dwFlags << m_dwPeriods;
        ar << static_cast<int32_t>(m_nPointSize) << static_cast<int32_t>(m_nMinSize)
           << static_cast<int32_t>(m_nMaxSize);
        for (double v : m_GeoBox)
            ar << v;
        ar.WriteCount(static_cast<uint32_t>(m_Links.size()));
        for (const auto& link : m_Links)
            ar.WriteObject(link.get());
        return;
    }
    int32_t category = 0, code = 0, word = 0, kind = 0, size = 0, minSize = 0, maxSize = 0;
    ar >> m_strText >> category >> code >> m_lObjectID >> word >> kind;
    ar >> m_rcBounds.left >> m_rcBounds.top >> m_rcBounds.right >> m_rcBounds.bottom;
    ar >> m_dwFlags >> m_dwPeriods >> size >> minSize >> maxSize;
    for (double& v : m_GeoBox)
        ar >> v;
    m_nCategory = category;
    m_nCode = code;
    m_nFeatureWord = word;
    m_nKind = kind;
    m_nPointSize = size;
    m_nMinSize = minSize;
    m_nMaxSize = maxSize;

    const uint32_t count = ar.ReadCount();
    // The link page keeps at most this many; more is not a file of ours.
    if (count > static_cast<uint32_t>(kMaxObjectLinks))
        throw CArchiveException(CArchiveException::genericException, ar.GetFileName());
    ar.CheckFits(count, 2);
    m_Links.clear();
    for (uint32_t i = 0; i < count; ++i) {
        std::unique_ptr<CInformationLink> link = ReadOwnedObject<CInformationLink>(ar, RUNTIME_CLASS(CInformationLink));
        // An entry that comes back null is skipped, so fewer links may remain than the count said.
        if (link)
            m_Links.push_back(std::move(link));
    }
}

// Link i answers to kLinkCommandBase + i, the number BuildContextMenu gives it. With three links
// the offsets 0 to 2 are followed and 3 returns FALSE. Just the low 16 bits of the id are
// compared.
BOOL CGraphicObject::OnCommand(UINT id, const POINT*)
{
    if (InDesignMode())
        return FALSE;
    const UINT low = id & 0xFFFF;
    if (low < kLinkCommandBase || low >= kLinkCommandBase + static_cast<UINT>(m_Links.size()))
        return FALSE;
    CInformationLink* link = m_Links[low - kLinkCommandBase].get();
    // The link gets the engine immediately before it is followed; OnLButtonUp does the same.
    link->m_pEngine = m_pMapEngine;
    link->Follow();
    return TRUE;
}

int CGraphicObject::GetContextMenuIndex() const { return InDesignMode() ? kObjectDesignPopup : -1; }

BOOL CGraphicObject::BeginCreate(BOOL) { return FALSE; }
void CGraphicObject::Draw(CDC*, const RECT*) {}
void CGraphicObject::PrepareDraw(const RECT&, const RECT*) {}
void CGraphicObject::DrawMask(CDC*) {}
void CGraphicObject::FillMask(CDC*, COLORREF) {}

// Outside design mode the menu lists the links, or one grey line if there are none. In design mode
// it enables adding a feature as long as category or code is still -1.
BOOL CGraphicObject::BuildContextMenu(CObjectMenu* menu, int, int)
{
    if (!menu)
        return FALSE;
    if (!InDesignMode()) {
        // Menu entries are given pointers to the captions and items in m_LinkItems, so that vector
        // must not be resized while the menu is in use.
        m_pLinkMenu = menu;
        m_LinkItems.clear();
        if (!m_Links.empty()) {
            // Reserved in full first: the items point into the buffer.
            m_LinkItems.resize(m_Links.size());
            for (size_t i = 0; i < m_Links.size(); ++i) {
                LinkMenuItem& item = m_LinkItems[i];
                std::memset(item.caption, 0, sizeof item.caption);
                const std::string& caption = m_Links[i]->GetCaption();
                // Copies at most one byte less than the field holds; together with the clearing
                // above this leaves a closing zero after a caption that had to be cut.
                std::memcpy(item.caption, caption.data(), std::min(caption.size(), sizeof item.caption - 1));
                item.kind = m_Links[i]->GetKind();
                menu->AppendMenu(MF_OWNERDRAW, kLinkCommandBase + static_cast<UINT>(i), item.caption, &item);
            }
            if (m_bFirstIsDefault)
                menu->SetDefaultItem(0);
        } else {
            menu->AppendMenu(MF_GRAYED, kNoLinksCommand, "No Links specified");
        }
    } else if (m_nCategory == -1 || m_nCode == -1) {
        menu->EnableMenuItem(ID_OBJECT_ADDFEATURE, TRUE);
    }
    return TRUE;
}

// The client rectangle moved to the origin, in the coordinates that drawing and masks use. It is
// empty without an engine, which makes MakeObjectMask fail.
RECT CGraphicObject::ClientArea() const
{
    if (!m_pMapEngine)
        return RECT{0, 0, 0, 0};
    const RECT& c = m_pMapEngine->m_rcClient;
    return RECT{0, 0, RectWidth(c), RectHeight(c)};
}

// The part of the screen the effect may change, which BeginHighlight saves. A jump needs three
// more pixels at the left and top, matching the shift in DrawJump. Darkening covers the whole
// client area and its border. With no effect set the area is empty and nothing is saved.
RECT CGraphicObject::HighlightArea() const
{
    RECT area = m_rcBounds;
    if (m_dwFlags & GOF_JUMP) {
        area.left -= 3;
        area.top -= 3;
    } else if (m_dwFlags & GOF_DARKEN) {
        area = ClientArea();
        if (m_pMapEngine && (m_pMapEngine->m_dwFlags & MEF_BORDER))
            InflateRect(area, m_pMapEngine->m_nBorderWidth, m_pMapEngine->m_nBorderWidth);
    } else if (!(m_dwFlags & (GOF_GLOW | GOF_SHOW))) {
        area = RECT{0, 0, 0, 0};
    }
    return area;
}

// Makes a bitmap of the client's size, black except where DrawMask paints. Its pixels therefore
// match client coordinates, and callers offset into it by the object's bounds.
bool CGraphicObject::MakeObjectMask(CBitmap* mask)
{
    const RECT client = ClientArea();
    if (RectWidth(client) <= 0 || RectHeight(client) <= 0 || !mask->CreateBitmap(RectWidth(client), RectHeight(client)))
        return false;
    mask->Image()->fill(0xFF000000u);
    CDC dc;
    dc.SelectObject(mask);
    DrawMask(&dc);
    // The bitmap is released from the device context, which dies here, before the caller goes on
    // to use it.
    dc.SelectObject(static_cast<CBitmap*>(nullptr));
    return true;
}

// The pixels are saved before anything is drawn. A second call while GOF_HIGHLIGHTED is set
// returns at once; otherwise it would save the highlighted picture as the background.
void CGraphicObject::BeginHighlight(CDC* dc)
{
    if (!dc || (m_dwFlags & GOF_HIGHLIGHTED))
        return;
    const RECT area = HighlightArea();
    m_rcHighlight = area;
    if (RectWidth(area) > 0 && RectHeight(area) > 0 &&
        m_HighlightBitmap.CreateBitmap(RectWidth(area), RectHeight(area))) {
        m_HighlightDC = std::make_unique<CDC>();
        m_HighlightDC->SelectObject(&m_HighlightBitmap);
        m_HighlightDC->BitBlt(0, 0, RectWidth(area), RectHeight(area), dc, area.left, area.top, SRCCOPY);
    }
    // With the bit off, an object's Draw leaves the canvas mask alone: the highlight is temporary
    // and must not mark the mask.
    const DWORD maskBit = m_dwFlags & GOF_MASK;
    m_dwFlags &= ~static_cast<DWORD>(GOF_MASK);
    if (m_dwFlags & GOF_JUMP) {
        DrawJump(dc);
    } else if (m_dwFlags & GOF_GLOW) {
        DrawGlow(dc);
    } else if (m_dwFlags & GOF_DARKEN) {
        DrawDarken(dc);
    } else if (m_dwFlags & GOF_SHOW) {
        // Shown, the object is part of what a repaint lays.
        if (!(m_dwFlags & GOF_SHOWN))
            Changed();
        m_dwFlags |= GOF_SHOWN;
        Draw(dc, nullptr);
    }
    m_dwFlags |= maskBit;
    m_dwFlags |= GOF_HIGHLIGHTED;
}

// Copies the saved pixels back, hides again an object that was shown for the highlight, and frees
// the copy. With a null device context the screen stays as it is, but the state is still cleared,
// so a new highlight can begin.
void CGraphicObject::EndHighlight(CDC* dc)
{
    if (!(m_dwFlags & GOF_HIGHLIGHTED))
        return;
    if (dc && m_HighlightDC && (m_dwFlags & (GOF_JUMP | GOF_GLOW | GOF_DARKEN | GOF_SHOW)))
        dc->BitBlt(m_rcHighlight.left, m_rcHighlight.top, RectWidth(m_rcHighlight), RectHeight(m_rcHighlight),
                   m_HighlightDC.get(), 0, 0, SRCCOPY);
    if ((m_dwFlags & GOF_SHOW) && (m_dwFlags & GOF_SHOWN)) {
        m_dwFlags &= ~static_cast<DWORD>(GOF_SHOWN);
        Changed();
    }
    // Taken out of its device context first, since a bitmap should not be deleted while it is
    // selected.
    if (m_HighlightDC)
        m_HighlightDC->SelectObject(static_cast<CBitmap*>(nullptr));
    m_HighlightDC.reset();
    m_HighlightBitmap.DeleteObject();
    m_dwFlags &= ~static_cast<DWORD>(GOF_HIGHLIGHTED);
}

// Lays yellow through the mask four times, shifted by one pixel to each side, then puts the saved
// pixels back through the unshifted mask. What remains is a yellow rim one pixel wide around the
// shape. Everything is composed in a work bitmap, so the screen changes in a single copy.
void CGraphicObject::DrawGlow(CDC* dc)
{
    CBitmap mask;
    if (!m_HighlightDC || !MakeObjectMask(&mask))
        return;
    const RECT b = m_rcBounds;
    const int w = RectWidth(b);
    const int h = RectHeight(b);
    CBitmap work;
    CBitmap yellow;
    if (w <= 0 || h <= 0 || !work.CreateBitmap(w, h) || !yellow.CreateBitmap(w, h))
        return;
    yellow.Image()->fill(0xFFFFFF00u);
    CDC workDC;
    workDC.SelectObject(&work);
    workDC.BitBlt(0, 0, w, h, m_HighlightDC.get(), 0, 0, SRCCOPY);
    CDC yellowDC;
    yellowDC.SelectObject(&yellow);
    const int shifts[4][2] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}};
    for (const auto& s : shifts)
        CGOUtility::DrawMasked(&workDC, 0, 0, w, h, &yellowDC, 0, 0, &mask, b.left - s[0], b.top - s[1]);
    CGOUtility::DrawMasked(&workDC, 0, 0, w, h, m_HighlightDC.get(), 0, 0, &mask, b.left, b.top);
    dc->SaveDC();
    // The rim is cut at the object's bounds, which is also the area that was saved.
    dc->IntersectClipRect(b);
    dc->BitBlt(b.left, b.top, w, h, &workDC, 0, 0, SRCCOPY);
    dc->RestoreDC(-1);
    workDC.SelectObject(static_cast<CBitmap*>(nullptr));
    yellowDC.SelectObject(static_cast<CBitmap*>(nullptr));
}

// Paints the object's shape in grey where it stands, as a shadow, then the object itself three
// pixels up and to the left. The shape pixel at (50, 40) turns grey there and shows its own colour
// at (47, 37).
void CGraphicObject::DrawJump(CDC* dc)
{
    CBitmap mask;
    if (!MakeObjectMask(&mask))
        return;
    const RECT client = ClientArea();
    const int w = RectWidth(client);
    const int h = RectHeight(client);
    CBitmap grey;
    CBitmap lifted;
    if (!grey.CreateBitmap(w, h) || !lifted.CreateBitmap(w, h))
        return;
    grey.Image()->fill(0xFF808080u);
    lifted.Image()->fill(0xFFFFFFFFu);
    dc->SaveDC();
    dc->IntersectClipRect(HighlightArea());
    CDC greyDC;
    greyDC.SelectObject(&grey);
    CGOUtility::DrawMasked(dc, 0, 0, w, h, &greyDC, 0, 0, &mask, 0, 0);
    CDC liftedDC;
    liftedDC.SelectObject(&lifted);
    // Drawn onto a separate white bitmap first, so that the same mask can cut it out and shift it.
    Draw(&liftedDC, nullptr);
    CGOUtility::DrawMasked(dc, -3, -3, w, h, &liftedDC, 0, 0, &mask, 0, 0);
    dc->RestoreDC(-1);
    greyDC.SelectObject(static_cast<CBitmap*>(nullptr));
    liftedDC.SelectObject(static_cast<CBitmap*>(nullptr));
}

// Covers the saved picture with a dithered veil but leaves the object clear. The object is painted
// into the veil in magenta, the key colour that DrawTransparent lets the picture show through.
void CGraphicObject::DrawDarken(CDC* dc)
{
    if (!m_HighlightDC)
        return;
    const RECT area = m_rcHighlight;
    const int w = RectWidth(area);
    const int h = RectHeight(area);
    CBitmap screen;
    CBitmap veil;
    if (!screen.CreateBitmap(w, h) || !veil.CreateBitmap(w, h))
        return;
    CDC screenDC;
    screenDC.SelectObject(&screen);
    screenDC.BitBlt(0, 0, w, h, m_HighlightDC.get(), 0, 0, SRCCOPY);
    CDC veilDC;
    veilDC.SelectObject(&veil);
    QImage checker = plat::LoadBitmap(kDarkenPattern);
    if (checker.isNull()) {
        // The same dither when the art is missing: grey and key by turns.
        checker = QImage(8, 8, QImage::Format_RGB32);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                checker.setPixel(x, y, (x + y) % 2 ? 0xFFFF00FFu : 0xFF808080u);
    }
    CBrush pattern;
    pattern.CreatePatternBrush(checker.convertToFormat(QImage::Format_RGB32));
    veilDC.FillRect(RECT{0, 0, w, h}, pattern);
    // A region is left clear in its own outline, other kinds in their bounding rectangle.
    if (m_nKind == GOK_REGION) {
        veilDC.SaveDC();
        FillMask(&veilDC, kMagenta);
        veilDC.RestoreDC(-1);
    } else {
        RECT b = m_rcBounds;
        // From client to bitmap coordinates. With a border of 4 the area starts at -4, so an
        // object at x = 10 lies at 14 in the veil.
        OffsetRect(b, -area.left, -area.top);
        veilDC.FillSolidRect(b, kMagenta);
    }
    CGOUtility::DrawTransparent(&screenDC, 0, 0, w, h, &veilDC, 0, 0, kMagenta);
    // Leaves the border out of the final copy. A client 200 wide with a border of 4 gives w = 208;
    // 200 pixels are copied, starting at x = 0.
    const int margin = (m_pMapEngine && (m_pMapEngine->m_dwFlags & MEF_BORDER)) ? m_pMapEngine->m_nBorderWidth : 0;
    dc->BitBlt(area.left + margin, area.top + margin, w - 2 * margin, h - 2 * margin, &screenDC, margin, margin,
               SRCCOPY);
    screenDC.SelectObject(static_cast<CBitmap*>(nullptr));
    veilDC.SelectObject(static_cast<CBitmap*>(nullptr));
}

// Stores the places half a letter height above and below the given point, so that UpdateAutoSize
// can read the height back at another scale. The point size times 10 is half of it in twips: 12
// points give 120 twips, or 8 pixels at 96 dots per inch. If either end falls on no place, the old
// box stays.
void CGraphicObject::SetGeoBox(const double* lonlat)
{
    if (!m_pMapEngine || !lonlat)
        return;
    POINT p;
    m_pMapEngine->GeoToClient(lonlat[0], lonlat[1], &p);
    const int h = CGOUtility::TwipsToPixelsY(plat::ClampCoord(static_cast<int64_t>(m_nPointSize) * 10));
    const auto upper = m_pMapEngine->ClientToGeoPoint(POINT{p.x, plat::ClampCoord(static_cast<int64_t>(p.y) - h)});
    const auto lower = m_pMapEngine->ClientToGeoPoint(POINT{p.x, plat::ClampCoord(static_cast<int64_t>(p.y) + h)});
    if (!CMapView::HasPlace(upper) || !CMapView::HasPlace(lower))
        return;
    m_GeoBox[0] = upper.first;
    m_GeoBox[1] = upper.second;
    m_GeoBox[2] = lower.first;
    m_GeoBox[3] = lower.second;
}

// Measures the stored box in the present view and turns its height into points: 16 pixels at 96
// dots per inch are 240 twips, or 12 points. With limits 7 and 24, a result of 30 hides an object
// that has Auto Hide and is held at 24 for one without.
void CGraphicObject::UpdateAutoSize()
{
    if (!(m_dwFlags & GOF_AUTOSIZE) || !m_pMapEngine)
        return;
    POINT upper;
    POINT lower;
    m_pMapEngine->GeoToClient(m_GeoBox[0], m_GeoBox[1], &upper);
    m_pMapEngine->GeoToClient(m_GeoBox[2], m_GeoBox[3], &lower);
    const int64_t span = std::llabs(static_cast<int64_t>(upper.y) - lower.y);
    // The cap keeps the span small enough that multiplying it by 1440 still fits an int.
    const int size = CGOUtility::PixelsToTwipsY(static_cast<int>(std::min<int64_t>(span, INT32_MAX / 1440))) / 20;
    m_nPointSize = size;
    if (size >= m_nMinSize && size <= m_nMaxSize) {
        m_dwFlags |= GOF_SHOWN;
        return;
    }
    if (m_dwFlags & GOF_AUTOHIDE)
        m_dwFlags &= ~static_cast<DWORD>(GOF_SHOWN);
    else
        m_nPointSize = size < m_nMinSize ? m_nMinSize : m_nMaxSize;
}

void CGraphicObject::OnMouseMove(CDC*, UINT, int, int) {}

// With several choices the left button acts as the right one, by posting the matching message to
// the engine window. If the first link is the default, nothing happens until OnLButtonUp follows
// it.
void CGraphicObject::OnLButtonDown(CDC*, UINT keys, int x, int y)
{
    if (InDesignMode() || m_Links.empty() || m_bFirstIsDefault)
        return;
    // The links popup opens on the release of the button.
    plat::PostMessage(EngineWindow(), WM_RBUTTONDOWN, keys, MAKELPARAM(x, y));
}

void CGraphicObject::OnLButtonUp(CDC*, UINT keys, int x, int y)
{
    if (InDesignMode() || m_Links.empty())
        return;
    if (m_bFirstIsDefault) {
        m_Links[0]->m_pEngine = m_pMapEngine;
        m_Links[0]->Follow();
    } else {
        plat::PostMessage(EngineWindow(), WM_RBUTTONUP, keys, MAKELPARAM(x, y));
    }
}

void CGraphicObject::OnLButtonDblClk(CDC*, UINT, int, int)
{
    if (InDesignMode())
        ShowProperties();
}

void CGraphicObject::OnRButtonDown(CDC*, UINT, int, int) {}

void CGraphicObject::SelectForMenu()
{
    if (!InDesignMode() || (m_dwFlags & GOF_SELECTED))
        return;
    m_dwFlags |= GOF_SELECTED;
    ChangedIn(m_rcBounds);
}

void CGraphicObject::SetEngineCursor(const QCursor& cursor) const
{
    if (CWnd* wnd = EngineWindow())
        wnd->setCursor(cursor);
}

// Takes the mouse for the window while points are being placed. ReleasePlacingMouse is its
// counterpart and brings back the arrow.
void CGraphicObject::CapturePlacingMouse(int cursorId) const
{
    CWnd* wnd = EngineWindow();
    if (!wnd)
        return;
    wnd->SetCapture();
    QCursor cursor(Qt::ArrowCursor);
    plat::LoadCursor(cursorId, &cursor);
    wnd->setCursor(cursor);
}

void CGraphicObject::ReleasePlacingMouse() const
{
    CWnd::ReleaseCapture();
    SetEngineCursor(QCursor(Qt::ArrowCursor));
}

// Needs the context message option, a window and an owner. The owner receives the address of a
// local point in screen coordinates, which is valid just for the duration of this call.
void CGraphicObject::OnRButtonUp(CDC*, UINT, int x, int y)
{
    if (!m_pMapEngine || !(m_pMapEngine->m_dwOptions & MEO_CONTEXTMESSAGE))
        return;
    CWnd* wnd = EngineWindow();
    if (!wnd || !m_pMapEngine->GetOwner())
        return;
    const QPoint global = wnd->mapToGlobal(QPoint(x, y));
    POINT screen{global.x(), global.y()};
    m_pMapEngine->SendToOwner(WM_MAPENGINE_CONTEXTMENU, static_cast<WPARAM>(m_dwOwnerData),
                              reinterpret_cast<LPARAM>(&screen));
}

void CGraphicObject::OnRButtonDblClk(CDC*, UINT, int, int) {}

BOOL CGraphicObject::OnSetCursor(CWnd* wnd, UINT, UINT, int x, int y)
{
    if (InDesignMode() || m_Links.empty() || !HitTest(x, y))
        return FALSE;
    if (wnd)
        wnd->setCursor(*LinkCursor());
    return TRUE;
}

BOOL CGraphicObject::HitTest(int, int) { return FALSE; }
BOOL CGraphicObject::IntersectsRect(const RECT*) { return FALSE; }
void CGraphicObject::Refresh() { Changed(); }

bool CGraphicObject::LastDrawingKept(std::vector<KeptLaying>&) const { return false; }

// Passes the flags of now together with those of the last report, so a bit cleared in between is
// still passed once. The present flags then become the base for the next report.
void CGraphicObject::Changed()
{
    if (!m_pMapEngine)
        return;
    m_pMapEngine->Document().Changed(m_dwFlags | m_dwCountedFlags);
    m_dwCountedFlags = m_dwFlags;
}

// Use this when the affected rectangle is known: it reports the change and also marks that part of
// the canvas for repainting.
void CGraphicObject::ChangedIn(const RECT& dirty)
{
    Changed();
    if (m_pMapEngine)
        m_pMapEngine->Canvas().AddDirtyRect(dirty);
}

// Drawing counts as a change unless the document says it is drawing its kept scene; a report from
// there would come from the repaint itself.
void CGraphicObject::NoteDrawing()
{
    if (m_pMapEngine && !m_pMapEngine->Document().m_bDrawingKeptScene)
        Changed();
}
void CGraphicObject::ShowProperties() {}
void CGraphicObject::ApplyProperties() {}
void CGraphicObject::AddToFeatureDatabase() {}

// Copies the point size and its limits, nothing else. CBezierText replaces this with a version
// that takes font and colour.
void CGraphicObject::CopyStyle(const CGraphicObject* other)
{
    if (!other)
        return;
    m_nPointSize = other->m_nPointSize;
    m_nMinSize = other->m_nMinSize;
    m_nMaxSize = other->m_nMaxSize;
}
