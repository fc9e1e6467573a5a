// Construction, reset, creation and the layer stack of the map engine.
#include "mapengine/engine/MapEngine.h"

#include "mapengine/MapMessages.h"
#include "mapengine/layers/MapScaleLayer.h"
#include "platform/base/exceptions.h"

#include <algorithm>

#include "platform/base/settings.h"
#include "platform/base/winmath.h"
#include "platform/ui/gdi/sysmetrics.h"
#include "platform/ui/wnd/wnd.h"

namespace {

constexpr int kSymbolStripBitmap = 119;

}  // namespace

CMapEngine::DefaultLayerFactory& CMapEngine::DefaultLayerMaker()
{
    // Created on first use, so it can be set from another file's static initialiser. While it is
    // empty, OnCreateWindow makes a CMapScaleLayer instead.
    static DefaultLayerFactory factory;
    return factory;
}

bool ReadDragFullWindows()
{
    HKEY key = nullptr;
    if (plat::RegOpenKeyEx(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    bool on = false;
    DWORD type = 0;
    DWORD size = 0;
    // The first query only asks for the size, the second fetches the data. The size is tested
    // again after it, as the value may have changed in between; any failure leaves the answer
    // false.
    if (plat::RegQueryValueEx(key, "DragFullWindows", nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
        size > 0) {
        std::vector<BYTE> data(size);
        if (plat::RegQueryValueEx(key, "DragFullWindows", nullptr, &type, data.data(), &size) == ERROR_SUCCESS &&
            size > 0)
            on = data[0] == '1';
    }
    plat::RegCloseKey(key);
    return on;
}

CMapEngine::CMapEngine()
{
    m_Navigator.m_pEngine = this;
    ResetView();
}

CMapEngine::~CMapEngine()
{
    // The window may already have gone with its parent.
    if (m_pWnd) {
        IMapEngineWindow* wnd = m_pWnd;
        // Cleared before the call, so that anything the closing window calls back here finds no
        // window to use.
        m_pWnd = nullptr;
        wnd->DestroyForEngine();
    }
}

// Null without a window, and also when the window's class does not derive from CWnd.
CWnd* CMapEngine::ViewWindow() const { return dynamic_cast<CWnd*>(m_pWnd); }

LRESULT CMapEngine::SendToOwner(UINT message, WPARAM wParam, LPARAM lParam)
{
    return (m_pWnd && m_pOwner) ? m_pWnd->SendToOwner(m_pOwner, message, wParam, lParam) : 0;
}

void CMapEngine::ResetView()
{
    m_rcClient = RECT{0, 0, 0, 0};
    KillEngineTimer();
    m_pOwner = nullptr;
    m_nCaptureLayer = -1;
    m_nActiveLayerKind = -1;

    EndQuadTreeMode();

    const bool fullDrag = ReadDragFullWindows();
    m_dScaleX = 1.0;
    m_dScaleY = 1.0;
    // The flags are replaced as a whole, so a pending re-layout is forgotten and MEF_SIZERELAYOUT
    // stays off until OnCreateWindow sets it.
    m_dwFlags = (fullDrag ? (MEF_FULLDRAG | MEF_RENDERALLOWED) : MEF_RENDERALLOWED) | MEF_AUTOPROJSCALE |
                MEF_PROJECTED | MEF_BORDER | MEF_KEEPASPECT;

    m_strProjection = kDefaultProjection;
    m_nBorderWidth = GetSystemMetrics(SM_CYCAPTION) + 6;
    m_bViewPreset = FALSE;

    m_Layers.clear();
    m_SymbolStrip.DeleteObject();
    // The objects that layers made.
    RemoveObjects(0x800);
    RemoveObjects(0x1000);
    RemoveObjects(0x2000);

    m_OutlineBoundary = kWholeWorld;
    m_bDesignMode = FALSE;

    CloseFeatureDatabase();
    m_FeatureCodes.RemoveAll();
    m_Navigator.RemoveAll();
    m_Background = QImage();
}

BOOL CMapEngine::LoadDocument() { return ReadDocumentFile(m_strDocPath); }

int CMapEngine::OnCreateWindow()
{
    m_Layers.clear();
    try {
        if (!LoadDocument()) {
            std::unique_ptr<CMapLayer> layer =
                DefaultLayerMaker() ? DefaultLayerMaker()() : std::make_unique<CMapScaleLayer>();
            if (layer)
                m_Layers.insert(m_Layers.begin(), std::move(layer));
        }
    } catch (const CException& e) {
        mapmsg::Show(e.GetErrorMessage(), mapmsg::kIconError);
        return -1;
    }
    // A view that was preset before the window existed is kept; otherwise the map starts with the
    // whole world.
    if (!m_bViewPreset) {
        m_HomeExtent = kWholeWorld;
        m_Extent = m_HomeExtent;
        m_nViewOption = 1;
        m_strProjection = kDefaultProjection;
    }
    m_SymbolStrip.LoadBitmap(kSymbolStripBitmap);
    m_Navigator.m_pEngine = this;
    UpdateView(FALSE);

    // Layers are attached from the last to the first, each with its engine pointer already set.
    for (auto it = m_Layers.rbegin(); it != m_Layers.rend(); ++it) {
        (*it)->m_pMapEngine = this;
        // A copy, so the argument stays unchanged even if Attach alters the layer's own name.
        const std::string name = (*it)->m_strName;
        (*it)->Attach(name);
    }

    // Set only now, so size changes during creation do not start the timer; the first layout is
    // run directly instead.
    m_dwFlags |= MEF_SIZERELAYOUT;
    OnRelayoutTimer(0);
    return 0;
}

void CMapEngine::OnSizeWindow()
{
    if (!(m_dwFlags & MEF_SIZERELAYOUT)) {
        // A size change while the scroll ranges are set starts no re-layout
        // (that could loop), yet the window is drawn for its new size.
        InvalidateAll();
        return;
    }
    // Each size change restarts the delay, so a burst of them while a frame is dragged ends in one
    // re-layout. Until then rendering is not allowed, and the pending flag lets RelayoutNow run it
    // early.
    KillEngineTimer();
    StartEngineTimer((m_dwFlags & MEF_NODEFER) ? kRelayoutDelayNoDeferMs : kRelayoutDelayMs);
    m_dwFlags &= ~static_cast<DWORD>(MEF_RENDERALLOWED);
    m_dwFlags |= MEF_RELAYOUTPENDING;
}

void CMapEngine::OnTimerWindow(UINT timerId) { OnRelayoutTimer(timerId); }

void CMapEngine::OnDestroyWindow()
{
    // Must precede clearing m_pWnd, which it needs to stop the timer. The second call from
    // ResetView then finds no timer and does nothing.
    KillEngineTimer();
    m_pWnd = nullptr;
    ResetView();
}

void CMapEngine::SuspendPainting(BOOL suspend)
{
    // Taken before the member is overwritten: only a change from suspended to resumed repaints,
    // not a repeated resume.
    const bool resumed = m_bSuspendPaint && !suspend;
    m_bSuspendPaint = suspend;
    if (!m_pWnd)
        return;
    m_pWnd->HoldPainting(suspend != FALSE);
    // Whatever changed meanwhile (a dragged frame, most often) is drawn in
    // one full repaint.
    if (resumed)
        InvalidateAll();
}

void CMapEngine::RelayoutNow()
{
    if (m_dwFlags & MEF_RELAYOUTPENDING)
        OnRelayoutTimer(kMapEngineTimerId);
}

void CMapEngine::RelayoutAnew()
{
    // Marks a re-layout as pending so that RelayoutNow runs it even when no size change asked for
    // one.
    m_dwFlags |= MEF_RELAYOUTPENDING;
    RelayoutNow();
}

void CMapEngine::OnScroll(int bar, UINT code, int pos, bool ctrlDown) { ScrollView(bar, code, pos, ctrlDown); }

void CMapEngine::SetProjection(const std::string& projection)
{
    if (projection.empty()) {
        // An empty name only switches projecting off; the last projection name stays stored.
        m_dwFlags &= ~static_cast<DWORD>(MEF_PROJECTED);
        return;
    }
    m_dwFlags |= MEF_PROJECTED;
    m_strProjection = projection;
}

void CMapEngine::SetExtent(double x1, double y1, double x2, double y2)
{
    const CGeoRect extent(x1, y1, x2, y2);
    if (!IsViewExtent(extent))
        return;
    m_Extent = extent;
    // The flag is on just while the scale is recalculated. It is off for UpdateView and
    // afterwards, whatever it was before the call.
    m_dwFlags |= MEF_KEEPASPECT;
    RecalcScale();
    m_dwFlags &= ~static_cast<DWORD>(MEF_KEEPASPECT);
    UpdateView(FALSE);
}

CMapLayer* CMapEngine::GetLayer(int index) const
{
    if (index < 0 || index >= GetLayerCount())
        return nullptr;
    return m_Layers[static_cast<size_t>(index)].get();
}

int CMapEngine::InsertLayer(int index, std::unique_ptr<CMapLayer> layer)
{
    if (!layer)
        return -1;
    // With three layers, index 10 becomes 3 (appended) and -1 becomes 0. The caller gets the index
    // really used; Attach is not called here.
    index = std::clamp(index, 0, GetLayerCount());
    layer->m_pMapEngine = this;
    m_Layers.insert(m_Layers.begin() + index, std::move(layer));
    return index;
}

CMapLayer* CMapEngine::FindLayer(int kind, int* start) const
{
    // The search includes *start, so a caller looking for the next match passes the last hit plus
    // one. With kinds 5, 7, 5 and kind 5 wanted, a start of 0 finds 0, a start of 1 finds 2, and 3
    // gives null.
    int i = start ? *start : 0;
    if (i >= GetLayerCount())
        return nullptr;
    for (i = std::max(i, 0); i < GetLayerCount(); ++i) {
        if (m_Layers[static_cast<size_t>(i)]->m_nKind == kind) {
            if (start)
                *start = i;
            return m_Layers[static_cast<size_t>(i)].get();
        }
    }
    if (start)
        *start = GetLayerCount();
    return nullptr;
}

int CMapEngine::FindActiveLayer()
{
    // Scans downwards, so the active layer with the highest index wins. With none active the
    // result is 0 and both members keep their former values.
    for (int i = GetLayerCount() - 1; i >= 0; --i) {
        const CMapLayer& layer = *m_Layers[static_cast<size_t>(i)];
        if (layer.m_bActive) {
            m_nActiveLayerIndex = i;
            m_nActiveLayerKind = layer.m_nKind;
            return i;
        }
    }
    return 0;
}

void CMapEngine::MeasureClient()
{
    // Without a window the last measured rectangle stays.
    if (m_pWnd)
        m_rcClient = m_pWnd->MapClientRect();
}

RECT CMapEngine::DrawingRectFromClient() const
{
    RECT rc = m_rcClient;
    if (m_dwFlags & MEF_BORDER)
        InflateRect(rc, -m_nBorderWidth, -m_nBorderWidth);
    return rc;
}

void CMapEngine::KillEngineTimer()
{
    // An id of 0 means no timer is running, which makes repeated calls harmless.
    if (m_pWnd && m_nTimerID != 0)
        m_pWnd->KillEngineTimer(m_nTimerID);
    m_nTimerID = 0;
}

void CMapEngine::StartEngineTimer(UINT ms)
{
    // Id and interval are recorded even when there is no window to run the timer.
    m_nTimerID = kMapEngineTimerId;
    m_nTimerMs = ms;
    if (m_pWnd)
        m_pWnd->StartEngineTimer(m_nTimerID, ms);
}

void CMapEngine::InvalidateAll()
{
    if (m_pWnd)
        m_pWnd->InvalidateAll();
}
