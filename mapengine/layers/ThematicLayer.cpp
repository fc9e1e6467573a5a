/*
 * Draws the objects flagged GOF_USER in the engine's document, passes them mouse, key, cursor and
 * popup events, and adds new ones. A button press runs HitTest, which leaves the object it finds
 * in m_pHit; later moves, the release and the popup's commands go to that object, unless one
 * flagged as dragging or highlighted comes first. m_pHit is a plain pointer that can outlive its
 * object, so later events pass it through Live before using it. Whole drawings go through
 * m_KeptScene, which has to be forgotten before an object is handed input that may change it.
 */
#include "mapengine/layers/ThematicLayer.h"

#include <new>

#include <QWidget>

#include "mapengine/MapView.h"
#include "mapengine/objects/MapDocument.h"
#include "mapengine/objects/MapEngineMenu.h"
#include "mapengine/layers/LayerObjects.h"
#include "mapengine/layers/ObjectPainter.h"
#include "mapengine/layers/ObjectPopup.h"
#include "mapengine/objects/BezierArrow.h"
#include "mapengine/objects/BezierText.h"
#include "mapengine/objects/LinkMenu.h"
#include "mapengine/objects/RegionObject.h"
#include "mapengine/objects/SiteObject.h"
#include "mapengine/objects/TextBlock.h"
#include "platform/base/winmath.h"
#include "platform/ui/messages.h"
#include "platform/ui/wnd/keys.h"
#include "platform/ui/wnd/wnd.h"

IMPLEMENT_SERIAL(CThematicMapLayer, CMapLayer, 1)

namespace {

constexpr char kProgressText[] = "User defined objects:";

}  // namespace

CThematicMapLayer::CThematicMapLayer()
{
    m_nKind = MAPLAYER_THEMATIC;
    m_strKindName = "Theme";
    m_strName = "Unloaded";
    m_bVisible = TRUE;
    m_dScaleX = 1.0;
    m_dScaleY = 1.0;
}

CThematicMapLayer::~CThematicMapLayer()
{
    if (m_pMapEngine)
        m_pMapEngine->Document().RemoveObjects(GOF_USER);
}

std::unique_ptr<CMapLayer> CThematicMapLayer::Make() { return std::make_unique<CThematicMapLayer>(); }

bool CThematicMapLayer::IsOwnObject(const CGraphicObject* o) const { return o && (o->m_dwFlags & GOF_USER); }

CGraphicObject* CThematicMapLayer::Live(CGraphicObject* o) const { return LiveObject(m_pMapEngine, o); }

CGraphicObject* CThematicMapLayer::FirstOwnWith(DWORD flags) const
{
    return FirstObjectWith(m_pMapEngine, flags, [this](const CGraphicObject* o) { return IsOwnObject(o); });
}

// Looks only at the first selected object of the user, so it relies on at most one being selected
// at a time. A null keep deselects whichever one is found.
void CThematicMapLayer::DeselectOther(const CGraphicObject* keep)
{
    CGraphicObject* selected = FirstOwnWith(GOF_SELECTED);
    if (!selected || selected == keep)
        return;
    selected->m_dwFlags &= ~static_cast<DWORD>(GOF_SELECTED);
    selected->ChangedIn(selected->m_rcBounds);
}

BOOL CThematicMapLayer::Attach(const std::string&)
{
    m_dScaleX = 1.0;
    m_dScaleY = 1.0;
    if (m_pMapEngine) {
        m_Extent = m_pMapEngine->m_HomeExtent;
        m_HomeExtent = m_pMapEngine->m_HomeExtent;
        m_pMapEngine->GeoRectToClient(m_Extent, &m_rcView);
        m_rcView2 = m_rcView;
        // Objects already in the document get their engine here, whichever layer they belong to;
        // those made later get it in Adopt.
        for (auto& o : m_pMapEngine->Document().m_GraphicObjectArray)
            o->m_pMapEngine = m_pMapEngine;
    }
    m_bAttached = TRUE;
    return TRUE;
}

void CThematicMapLayer::Draw(CDC* pDC, const DirtyRectList* dirtyRects, uint32_t*)
{
    if (!pDC || !m_pMapEngine)
        return;
    // Worked out again at each drawing, before the test for an empty document, so m_rcView follows
    // the current view even when there is nothing to draw.
    m_pMapEngine->GeoRectToClient(m_Extent, &m_rcView);
    // Counts all objects of the document, not just the user's, and is the total of the progress
    // notice. Leaving on 0 comes before BeginProgress, so each begin is matched by the end below.
    const int n = m_pMapEngine->Document().GetObjectCount();
    if (n == 0)
        return;
    // The count goes in the low half of the notice's word, the high half 0.
    m_pMapEngine->BeginProgress(kProgressText, 0, n);
    auto own = [this](const CGraphicObject& o) { return IsOwnObject(&o); };
    auto step = [this](int done) { m_pMapEngine->StepProgress(done); };
    if (dirtyRects) {
        // Only the objects it draws may replace what they keep, and each
        // tells so as it draws (CGraphicObject::NoteDrawing): rectangles
        // that meet none of the user's objects leave the scene kept.
        DrawObjectsOnce(pDC, *m_pMapEngine, dirtyRects, own, step);
    } else {
        m_KeptScene.Draw(pDC, *m_pMapEngine, GOF_USER, step);
    }
    m_pMapEngine->EndProgress();
}

// Besides answering, this sets m_pHit for the handlers that follow. TRUE does not promise an
// object there: with one being placed or highlighted m_pHit stays null, and callers find that
// object by its flag instead.
BOOL CThematicMapLayer::HitTest(int x, int y)
{
    m_pHit = nullptr;
    if (!m_pMapEngine)
        return FALSE;
    // A new object waiting for its placing click takes every click.
    if (FirstOwnWith(GOF_PLACING))
        return TRUE;
    const auto& objects = m_pMapEngine->Document().m_GraphicObjectArray;
    // Walks from the end of the array, so the later of two overlapping objects wins: with objects
    // 0 and 2 both under the point, 2 is hit.
    for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
        CGraphicObject* o = it->get();
        if (!IsOwnObject(o))
            continue;
        if (o->m_dwFlags & GOF_HIGHLIGHTED)
            return TRUE;
        // The bounds are a cheap first test before the object's own. PtInRect leaves out the right
        // and bottom edges: bounds from x 10 to 20 take 10 but not 20.
        if (PtInRect(o->m_rcBounds, POINT{x, y}) && o->HitTest(x, y)) {
            m_pHit = o;
            return TRUE;
        }
    }
    return FALSE;
}

void CThematicMapLayer::OnMouseMove(CDC* pDC, UINT keyFlags, int x, int y)
{
    if (!m_pMapEngine)
        return;
    // The press's repaint comes before the first drag step: drawn after it,
    // it would wipe the XOR feedback the step drew, and the next step would
    // erase feedback that is no longer there.
    if (m_pPressed) {
        // Cleared first, so that a press gets this repaint once, at its first move only.
        m_pPressed = nullptr;
        m_pMapEngine->Canvas().RedrawDirtyRects(nullptr);
    }
    // A dragged or highlighted object gets the move even when the pointer has left it; the last
    // object hit comes second.
    CGraphicObject* target = FirstOwnWith(GOF_DRAGGING | GOF_HIGHLIGHTED);
    if (!target)
        target = Live(m_pHit);
    // A move over none of the user's objects (over the sites, the bare
    // map) leaves the scene kept.
    if (target) {
        m_KeptScene.Forget();
        target->OnMouseMove(pDC, keyFlags, x, y);
    }
}

void CThematicMapLayer::OnLButtonDown(CDC* pDC, UINT keyFlags, int x, int y)
{
    m_KeptScene.Forget();
    m_dwFlags &= ~TLF_MENUOPEN;
    // The placing click goes straight to the new object wherever it falls, without a hit test or
    // any change of selection.
    if (CGraphicObject* placing = FirstOwnWith(GOF_PLACING)) {
        placing->OnLButtonDown(pDC, keyFlags, x, y);
        return;
    }
    HitTest(x, y);
    // On bare map m_pHit is null here, so the click clears the selection.
    DeselectOther(m_pHit);
    if (m_pHit) {
        m_pHit->OnLButtonDown(pDC, keyFlags, x, y);
        // Looked up again because the object's own handler may have removed it.
        m_pPressed = Live(m_pHit);
    }
}

void CThematicMapLayer::OnLButtonUp(CDC* pDC, UINT keyFlags, int x, int y)
{
    m_KeptScene.Forget();
    // A release without a move ends the press too; otherwise the next plain move would still do
    // the press's repaint.
    m_pPressed = nullptr;
    if (!m_pMapEngine)
        return;
    CGraphicObject* target = FirstOwnWith(GOF_DRAGGING);
    if (!target)
        target = Live(m_pHit);
    if (target)
        target->OnLButtonUp(pDC, keyFlags, x, y);
    m_pMapEngine->Canvas().RedrawDirtyRects(nullptr);
}

void CThematicMapLayer::OnRButtonDown(CDC* pDC, UINT keyFlags, int x, int y)
{
    m_KeptScene.Forget();
    if (!m_pMapEngine)
        return;
    HitTest(x, y);
    DeselectOther(m_pHit);
    // Kept for the release, which opens the popup for the object pressed rather than the one then
    // under the pointer. A press on nothing stores null and so drops an earlier target.
    m_pMenu = m_pHit;
    if (m_pMenu)
        m_pMenu->OnRButtonDown(pDC, keyFlags, x, y);
    m_pMapEngine->Canvas().RedrawDirtyRects(nullptr);
}

void CThematicMapLayer::OnRButtonUp(CDC* pDC, UINT keyFlags, int x, int y)
{
    m_KeptScene.Forget();
    if (!m_pMapEngine)
        return;
    CGraphicObject* o = ReleaseBeforePopup(*m_pMapEngine, m_pMenu, pDC, keyFlags, x, y, &m_dwFlags, TLF_MENUOPEN);
    if (!o)
        return;
    const int index = o->GetContextMenuIndex();
    std::unique_ptr<CObjectMenu> popup;
    // An index of -1 stands for the link menu; any other picks one of CObjectMenu's popups, with
    // its unbuilt commands greyed.
    if (index == -1) {
        popup = std::make_unique<CLinkMenu>();
    } else {
        popup = std::make_unique<CObjectMenu>(CObjectMenu::Popup(index));
        popup->GreyUnbuiltCommands();
    }
    // The popup's commands are for the object it is shown for.
    m_pHit = o;
    RunObjectPopup(*m_pMapEngine, *o, *popup, x, y);
}

BOOL CThematicMapLayer::OnSetCursor(CWnd* pWnd, UINT hitTest, UINT message)
{
    // A cursor changes nothing drawn: the scene stays kept.
    if (!m_bAttached || !m_pMapEngine)
        return FALSE;
    const POINT screen = plat::GetCursorPos();
    POINT p = screen;
    // Hit tests need the view's own coordinates; without a view window the screen position is used
    // as it is.
    if (auto* widget = static_cast<QWidget*>(m_pMapEngine->ViewWindow())) {
        const QPoint c = widget->mapFromGlobal(QPoint(screen.x, screen.y));
        p = POINT{c.x(), c.y()};
    }
    // Returns before HitTest, which would overwrite m_pHit, the object the open popup's commands
    // are meant for.
    if (m_dwFlags & TLF_MENUOPEN) {
        if (pWnd)
            pWnd->setCursor(Qt::ArrowCursor);
        return TRUE;
    }
    CGraphicObject* target = FirstOwnWith(GOF_DRAGGING);
    // No hit test during a drag, so the dragged object keeps the cursor and m_pHit is left alone.
    if (!target && HitTest(p.x, p.y))
        target = Live(m_pHit);
    return target ? target->OnSetCursor(pWnd, hitTest, message, p.x, p.y) : FALSE;
}

void CThematicMapLayer::OnKeyDown(UINT key, UINT, UINT)
{
    m_KeptScene.Forget();
    if (key != static_cast<UINT>(VK_DELETE) || !m_pMapEngine)
        return;
    CGraphicObject* selected = nullptr;
    for (const auto& ptr : m_pMapEngine->Document().m_GraphicObjectArray) {
        if (ptr->m_dwFlags & GOF_SELECTED) {
            selected = ptr.get();
            break;
        }
    }
    if (!selected)
        return;
    // Copied before the removal, since the object cannot be asked for its bounds afterwards.
    // m_pHit may still name it; Live turns that into null at the next use.
    const RECT bounds = selected->m_rcBounds;
    m_pMapEngine->Document().RemoveObject(selected);
    // What is gone leaves the screen at once, not at the next full paint.
    m_pMapEngine->Canvas().RedrawDirtyRects(&bounds);
}

BOOL CThematicMapLayer::OnCommand(WPARAM wParam, UINT, LPARAM, POINT* lastRButtonUp)
{
    m_KeptScene.Forget();
    if (!(m_dwFlags & TLF_MENUOPEN))
        return FALSE;
    // Cleared before the command runs, so one opening of the popup passes on one command at most.
    m_dwFlags &= ~TLF_MENUOPEN;
    CGraphicObject* o = Live(m_pHit);
    return o ? o->OnCommand(static_cast<UINT>(wParam), lastRButtonUp) : FALSE;
}

// --- Creators --------------------------------------------------------------

CGraphicObject* CThematicMapLayer::Adopt(CGraphicObject* fresh)
{
    m_KeptScene.Forget();
    // An allocation that failed makes nothing.
    if (!fresh)
        return nullptr;
    // Owns the object from here on, so the early returns below destroy it instead of leaking it.
    GraphicObjectPtr object(fresh);
    if (!m_pMapEngine)
        return nullptr;
    // Set before BeginCreate, so the object already has its engine when its placing starts.
    fresh->m_pMapEngine = m_pMapEngine;
    if (!fresh->BeginCreate(FALSE))
        return nullptr;
    // Inserting at the count appends: with 5 objects the new one gets index 5, where HitTest's
    // backward walk meets it first.
    return m_pMapEngine->Document().InsertObject(m_pMapEngine->Document().GetObjectCount(), std::move(object));
}

CGraphicObject* CThematicMapLayer::NewCurvedArrow() { return Adopt(new (std::nothrow) CBezierArrow); }
CGraphicObject* CThematicMapLayer::NewCurvedText() { return Adopt(new (std::nothrow) CBezierText); }
CGraphicObject* CThematicMapLayer::NewSite() { return Adopt(new (std::nothrow) CSiteObject); }
CGraphicObject* CThematicMapLayer::NewRegion() { return Adopt(new (std::nothrow) CRegionObject); }
CGraphicObject* CThematicMapLayer::NewTextBlock() { return Adopt(new (std::nothrow) CTextBlock); }

CGraphicObject* CThematicMapLayer::NewSymbol()
{
    auto* site = new (std::nothrow) CSiteObject;
    // A symbol is a site with its label off and a glyph as its mark. Both are set before Adopt
    // starts the placing, hence the null test here as well as there.
    if (site) {
        site->m_bShowLabel = FALSE;
        site->m_nSymbolKind = SITE_SYMBOL_GLYPH;
    }
    return Adopt(site);
}

CGraphicObject* CThematicMapLayer::NewObjectFor(UINT commandId)
{
    switch (commandId) {
    case ID_NEW_CURVED_ARROW: return NewCurvedArrow();
    case ID_NEW_CURVED_TEXT: return NewCurvedText();
    case ID_NEW_SYMBOL: return NewSymbol();
    case ID_NEW_SITE: return NewSite();
    case ID_NEW_REGION: return NewRegion();
    case ID_NEW_TEXT_BLOCK: return NewTextBlock();
    default: return nullptr;
    }
}

// --- Commands on the object of the popup -----------------------------------

void CThematicMapLayer::DeleteSelectedObject()
{
    m_KeptScene.Forget();
    m_dwFlags &= ~TLF_MENUOPEN;
    CGraphicObject* o = Live(m_pHit);
    if (!o)
        return;
    const RECT bounds = o->m_rcBounds;
    m_pMapEngine->Document().RemoveObject(o);
    // Forgotten before the repaint, so nothing that runs during it can find the deleted object
    // through m_pHit.
    m_pHit = nullptr;
    m_pMapEngine->Canvas().RedrawDirtyRects(&bounds);
}

void CThematicMapLayer::ShowSelectedProperties()
{
    m_KeptScene.Forget();
    m_dwFlags &= ~TLF_MENUOPEN;
    if (CGraphicObject* o = Live(m_pHit))
        o->ShowProperties();
}

void CThematicMapLayer::AddSelectedToFeatureDatabase()
{
    m_KeptScene.Forget();
    m_dwFlags &= ~TLF_MENUOPEN;
    if (CGraphicObject* o = Live(m_pHit))
        o->AddToFeatureDatabase();
}
