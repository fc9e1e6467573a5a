// The engine's window and the engine's creation of it.
#include "mapengine/engine/MapEngineWnd.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include <QApplication>
#include <QGuiApplication>

#include "mapengine/engine/MapEngine.h"
#include "platform/base/winmath.h"
#include "platform/ui/gdi/convert.h"
#include "platform/ui/gdi/sysmetrics.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/messages.h"

namespace {

// These values go to the engine as the bar argument of OnScroll. In m_scrollBar, -1 stands for
// neither bar.
constexpr int kHorz = 0;
constexpr int kVert = 1;

}  // namespace

// Creates the window and ties it to the engine in both directions. On failure the engine is left
// without a window, though the id, the projection key and the client rectangle keep their new
// values.
BOOL CMapEngine::Create(const RECT& rect, CWnd* owner, UINT id, DWORD options, DWORD style)
{
    if (m_strClassName.empty())
        m_strClassName = "ChronovistaMapEngine";
    m_nID = id;
    m_Projection.SetKey(static_cast<int>(id));
    m_rcClient = rect;
    auto* wnd = new CMapEngineWnd(this, owner);
    // Stored before the window is created, because creation calls back into the engine through
    // OnCreate and the engine may need its window there.
    m_pWnd = wnd;
    // WM_CREATE runs in here, before the owner and the options are stored.
    const BOOL ok = wnd->Create(rect);
    // DestroyForEngine cuts the tie to the engine before deleting, so the destructor does not
    // report the loss of a window that never came up. The pointer wnd is dead after it.
    if (!ok) {
        m_pWnd = nullptr;
        wnd->DestroyForEngine();
        return FALSE;
    }
    if (style & WS_VISIBLE)
        wnd->show();
    m_pOwner = owner;
    m_dwOptions = options;
    return TRUE;
}

// Both scroll bars are children of this widget, so Qt deletes them with it. They start hidden, and
// SetScrollBars decides when they show.
CMapEngineWnd::CMapEngineWnd(CMapEngine* engine, QWidget* parent)
    : CWnd(parent, CS_DBLCLKS), m_pEngine(engine), m_horz(new QScrollBar(Qt::Horizontal, this)),
      m_vert(new QScrollBar(Qt::Vertical, this))
{
    setCursor(Qt::ArrowCursor);
    // Reached by Tab: a click keeps the focus where it was, as it decides
    // how soon the map renders.
    EnableContextMenuKeys(Qt::TabFocus);
    m_horz->hide();
    m_vert->hide();
    // Qt emits actionTriggered for actions on the slider but not for setValue, so positions set by
    // the engine do not come back as scrolling.
    connect(m_horz, &QScrollBar::actionTriggered, this, [this](int action) { ScrollAction(kHorz, action); });
    connect(m_vert, &QScrollBar::actionTriggered, this, [this](int action) { ScrollAction(kVert, action); });
    connect(m_horz, &QScrollBar::sliderReleased, this, [this] { EndScroll(kHorz); });
    connect(m_vert, &QScrollBar::sliderReleased, this, [this] { EndScroll(kVert); });
}

// Tells the engine once that its window is gone. The pointer is cleared before the call, so
// anything the engine triggers here during it finds no engine, and a window that already went
// through OnDestroy or DestroyForEngine reports nothing.
CMapEngineWnd::~CMapEngineWnd()
{
    if (m_pEngine) {
        CMapEngine* engine = m_pEngine;
        m_pEngine = nullptr;
        engine->OnDestroyWindow();
    }
}

// The window must be on the heap, and the caller must not touch it afterwards.
void CMapEngineWnd::DestroyForEngine()
{
    m_pEngine = nullptr;
    delete this;
}

int CMapEngineWnd::OnCreate()
{
    return m_pEngine ? m_pEngine->OnCreateWindow() : 0;
}

void CMapEngineWnd::OnSize(UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    PlaceScrollBars();
    if (m_pEngine)
        m_pEngine->OnSizeWindow();
}

void CMapEngineWnd::OnPaint()
{
    CPaintDC dc(this);
    if (m_pEngine)
        m_pEngine->OnPaint(&dc, dc.m_ps.rcPaint);
}

// Returning TRUE reports the background as dealt with, which leaves the drawing to OnPaint.
BOOL CMapEngineWnd::OnEraseBkgnd(CDC*) { return TRUE; }

// The engine's timers share this window's ids, so an engine timer must not use
// kScrollQuietTimerId: its ticks would end a scroll and never reach the engine.
void CMapEngineWnd::OnTimer(UINT_PTR id)
{
    if (id == kScrollQuietTimerId) {
        EndScroll(m_scrollBar);
        return;
    }
    if (m_pEngine)
        m_pEngine->OnTimerWindow(static_cast<UINT>(id));
}

// Qt reports the leaving pointer as an event; passing it through WindowProc lets it take the same
// path as other window messages.
void CMapEngineWnd::leaveEvent(QEvent* e)
{
    CWnd::leaveEvent(e);
    plat::Guarded([&] { WindowProc(WM_MOUSELEAVE, 0, 0); });
}

// The quiet timer is stopped first, so no late tick ends a scroll on a window that is going away.
void CMapEngineWnd::OnDestroy()
{
    KillTimer(kScrollQuietTimerId);
    if (m_pEngine) {
        CMapEngine* engine = m_pEngine;
        m_pEngine = nullptr;
        engine->OnDestroyWindow();
    }
}

// isVisibleTo asks whether a bar would show if this window did, so the result is right even before
// the window appears. With both bars 17 wide, an 800 by 600 client gives 783 by 583. In a window
// smaller than a bar the rectangle becomes empty instead of inverted.
RECT CMapEngineWnd::MapClientRect() const
{
    RECT rc;
    GetClientRect(&rc);
    if (m_vert->isVisibleTo(this))
        rc.right = std::max(rc.left, rc.right - GetSystemMetrics(SM_CXVSCROLL));
    if (m_horz->isVisibleTo(this))
        rc.bottom = std::max(rc.top, rc.bottom - GetSystemMetrics(SM_CYHSCROLL));
    return rc;
}

void CMapEngineWnd::StartEngineTimer(UINT id, UINT ms) { SetTimer(id, ms); }

void CMapEngineWnd::KillEngineTimer(UINT id) { KillTimer(id); }

void CMapEngineWnd::InvalidateAll() { InvalidateRect(nullptr, TRUE); }

// The engine's maximum includes the last page, while Qt's is the last position the slider can
// take. A range of 0 to 99 with a page of 10 therefore ends at 90. A page of 200 would give -100,
// which is raised to the minimum, so the slider cannot move.
void CMapEngineWnd::SetScrollBars(const MapScrollInfo& horz, const MapScrollInfo& vert)
{
    auto apply = [](QScrollBar* bar, const MapScrollInfo& info) {
        // Keeps the changes below silent, so that updating a bar raises none of its signals.
        const QSignalBlocker block(bar);
        const int page = std::max(1, info.nPage);
        // In 64 bits: the range may span the whole int.
        const int64_t last = std::clamp<int64_t>(int64_t(info.nMax) - page + 1, info.nMin, INT_MAX);
        bar->setRange(info.nMin, static_cast<int>(last));
        bar->setPageStep(page);
        bar->setValue(info.nPos);
        bar->setVisible(info.Shown());
    };
    apply(m_horz, horz);
    apply(m_vert, vert);
    // Placed only once both bars are settled, as the length of each depends on whether the other
    // shows.
    PlaceScrollBars();
}

// Each bar stops short of the corner when the other shows. At 800 by 600 with bars 17 wide, the
// horizontal one lies at y 583 and is 783 long; alone it would be 800 long.
void CMapEngineWnd::PlaceScrollBars()
{
    const int w = width();
    const int h = height();
    const int bw = GetSystemMetrics(SM_CXVSCROLL);
    const int bh = GetSystemMetrics(SM_CYHSCROLL);
    const bool hShown = m_horz->isVisibleTo(this);
    const bool vShown = m_vert->isVisibleTo(this);
    m_horz->setGeometry(0, h - bh, std::max(0, w - (vShown ? bw : 0)), bh);
    m_vert->setGeometry(w - bw, 0, bw, std::max(0, h - (hShown ? bh : 0)));
}

// Turns a Qt slider action into the engine's scroll code. Actions without a case of their own,
// such as dragging, stay MSB_THUMBTRACK.
void CMapEngineWnd::ScrollAction(int bar, int action)
{
    UINT code = MSB_THUMBTRACK;
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub: code = MSB_LINEUP; break;
    case QAbstractSlider::SliderSingleStepAdd: code = MSB_LINEDOWN; break;
    case QAbstractSlider::SliderPageStepSub: code = MSB_PAGEUP; break;
    case QAbstractSlider::SliderPageStepAdd: code = MSB_PAGEDOWN; break;
    case QAbstractSlider::SliderToMinimum: code = MSB_TOP; break;
    case QAbstractSlider::SliderToMaximum: code = MSB_BOTTOM; break;
    default: break;
    }
    QScrollBar* sb = bar == kHorz ? m_horz : m_vert;
    // Remembered for the quiet timer, whose tick does not say which bar was moved.
    m_scrollBar = bar;
    const bool ctrl = (QGuiApplication::keyboardModifiers() & Qt::ControlModifier) != 0;
    // Qt emits the action after moving the slider position but before updating the value, so
    // value() would still give the old place here.
    if (m_pEngine)
        m_pEngine->OnScroll(bar, code, sb->sliderPosition(), ctrl);
    // A dragged slider ends at its release; everything else when quiet.
    if (!sb->isSliderDown())
        SetTimer(kScrollQuietTimerId, kScrollQuietMs);
}

// Reached from a slider release or from the quiet timer. Stopping the timer first keeps one scroll
// from ending twice, and by now value() has caught up with the slider.
void CMapEngineWnd::EndScroll(int bar)
{
    KillTimer(kScrollQuietTimerId);
    if (bar < 0)
        return;
    m_scrollBar = -1;
    QScrollBar* sb = bar == kHorz ? m_horz : m_vert;
    const bool ctrl = (QGuiApplication::keyboardModifiers() & Qt::ControlModifier) != 0;
    if (m_pEngine)
        m_pEngine->OnScroll(bar, MSB_ENDSCROLL, sb->value(), ctrl);
}

void CMapEngineWnd::SetWindowRegion(const CRgn* region)
{
    if (region)
        setMask(region->Region());
    else
        clearMask();
}

std::unique_ptr<CDC> CMapEngineWnd::ClientDC() { return std::make_unique<CClientDC>(this); }

void CMapEngineWnd::ShowAgain(const RECT& rc) { update(plat::ToQRect(rc)); }

// Asked afresh at each call, so the answer follows the engine's current state; without an engine
// it is false.
bool CMapEngineWnd::PaintsOverSurface() const { return m_pEngine && m_pEngine->ShowsBaseAlone(); }

void CMapEngineWnd::OnSurfaceShown()
{
    if (m_pEngine)
        m_pEngine->LetGoOfWholePicture();
}

// The rectangles of a QRegion do not overlap, so the engine is not handed the same pixel twice.
void CMapEngineWnd::OnPaintOver(CDC* dc, const QRegion& region)
{
    if (!m_pEngine)
        return;
    DirtyRectList rects;
    for (const QRect& r : region)
        rects.push_back(plat::FromQRect(r));
    m_pEngine->PaintAboveBase(dc, rects);
}

// The null test matters for a window without a parent: when no widget has the focus, both pointers
// would be null and compare equal.
bool CMapEngineWnd::ParentHasFocus() const
{
    QWidget* focus = QApplication::focusWidget();
    return focus && focus == parentWidget();
}

LRESULT CMapEngineWnd::SendToOwner(CWnd* owner, UINT message, WPARAM wParam, LPARAM lParam)
{
    return plat::SendMessage(owner, message, wParam, lParam);
}
