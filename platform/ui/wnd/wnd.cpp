#include "platform/ui/wnd/wnd.h"

#include <algorithm>

#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QTimerEvent>

#include <cstring>
#include <memory>

#include <sys/mman.h>
#include <unistd.h>

#include "platform/base/background.h"
#include "platform/base/winmath.h"
#include "platform/ui/gdi/convert.h"
#include "platform/ui/gdi/syscolors.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/wnd/keys.h"

QPointer<CWnd> CWnd::s_capture;

namespace {

// Where the pointer was at the last mouse event of any of our windows.
bool g_cursorSeen = false;
QPoint g_cursorPos;

void NoteCursor(const QMouseEvent* e)
{
    g_cursorPos = e->globalPosition().toPoint();
    g_cursorSeen = true;
}

QImage WrapPicture(uchar* data, int width, int height, QImageCleanupFunction done, void* info)
{
    QImage image(data, width, height, width * 4, QImage::Format_RGB32, done, info);
    image.setDotsPerMeterX(plat::kDotsPerMeter);
    image.setDotsPerMeterY(plat::kDotsPerMeter);
    return image;
}

// A picture on pages of its own, all zero, which go straight back to the
// system as it goes (a heap block would stay in the heap).
QImage FreshPicture(int width, int height)
{
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    if (!bytes)
        return QImage();
    void* const p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return QImage();
    struct Block {
        void* p;
        size_t bytes;
    };
    return WrapPicture(static_cast<uchar*>(p), width, height, [](void* info) {
        auto* b = static_cast<Block*>(info);
        ::munmap(b->p, b->bytes);
        delete b;
    }, new Block{p, bytes});
}

// A surface that starts filled, as plat::MakeImage's, on pages of its own.
QImage PictureOnOwnPages(int width, int height, COLORREF fill)
{
    QImage image = FreshPicture(width, height);
    if (image.isNull())
        return plat::MakeImage(width, height, fill);
    image.fill(plat::ToQRgb(fill));
    return image;
}

}  // namespace

POINT plat::GetCursorPos()
{
    const QPoint p = g_cursorSeen ? g_cursorPos : QCursor::pos();
    return POINT{p.x(), p.y()};
}

CWnd::CWnd(QWidget* parent, UINT classStyle) : QWidget(parent), m_classStyle(classStyle)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);
}

CWnd::~CWnd()
{
    m_timers.clear();
    if (s_capture == this)
        s_capture = nullptr;
}

BOOL CWnd::Create(const RECT& rc)
{
    setGeometry(plat::ToQRect(rc));
    SyncSizeNow();
    // A new window is invalid all over.
    m_invalid = QRegion(rect());
    m_erase = true;
    update();
    LRESULT result = -1;
    plat::Guarded([&] { result = WindowProc(WM_CREATE, 0, 0); });
    if (result == -1)
        return FALSE;
    m_created = true;
    m_destroyed = false;
    plat::Guarded([&] { WindowProc(WM_SIZE, SIZE_RESTORED, MAKELPARAM(width(), height())); });
    return TRUE;
}

void CWnd::DestroyWindow()
{
    if (m_destroyed)
        return;
    m_destroyed = true;
    plat::Guarded([&] { WindowProc(WM_DESTROY, 0, 0); });
    m_timers.clear();
    m_sizeMoveTimer.stop();
    if (s_capture == this)
        ReleaseCapture();
    hide();
}

void CWnd::MoveWindow(const RECT& rc)
{
    setGeometry(plat::ToQRect(rc));
    SyncSizeNow();
}

// ---- surface and region ----

QImage& CWnd::Surface()
{
    // Outside its paint a window without a retained surface is asked for
    // one, or one that was to let it go once shown: from now on it keeps it.
    if (!m_inPaint)
        RetainSurface();
    SyncSize();
    return m_surface;
}

const QImage& CWnd::Surface() const { return const_cast<CWnd*>(this)->Surface(); }

void CWnd::SetSurfaceRetained(bool retained)
{
    if (retained) {
        RetainSurface();
        return;
    }
    m_retainWhenShown = false;
    m_dropOnceShown = false;
    if (!m_retained || m_held)
        return;
    DropSurface();
    update();
}

void CWnd::MakeSurfaceWhenShown()
{
    if (!m_retained || m_held || isVisible())
        return;
    DropSurface();
    m_retainWhenShown = true;
}

void CWnd::LetSurfaceGoOnceShown()
{
    if (m_retained && !m_held)
        m_dropOnceShown = true;
}

void CWnd::DropSurface()
{
    m_retained = false;
    m_unretainedSize = m_surface.size();
    m_surface = QImage();
    m_invalid = QRegion(rect());
    m_erase = true;
}

void CWnd::RetainSurface()
{
    m_retainWhenShown = false;
    m_dropOnceShown = false;
    if (m_retained)
        return;
    m_retained = true;
    if (!m_inPaint) {
        m_surface = plat::MakeImage(m_unretainedSize.width(), m_unretainedSize.height(), GetSysColor(COLOR_WINDOW));
        // The fresh surface is painted whole at once, so that it holds what
        // the window shows before anything is drawn on it or read from it.
        m_invalid = QRegion(QRect(QPoint(0, 0), m_unretainedSize));
        m_erase = true;
        RunPaint();
        update();
    }
}

void CWnd::SyncSize() const
{
    if (SurfaceSize() != size())
        const_cast<CWnd*>(this)->SyncSizeNow();
}

void CWnd::SyncSizeNow()
{
    if (m_syncing || SurfaceSize() == size())
        return;
    m_syncing = true;
    const QSize old = SurfaceSize();
    if (m_retained) {
        const COLORREF fill = GetSysColor(COLOR_WINDOW);
        QImage next = m_dropOnceShown ? PictureOnOwnPages(width(), height(), fill)
                                      : plat::MakeImage(width(), height(), fill);
        if (!m_surface.isNull() && !next.isNull()) {
            QPainter p(&next);
            p.drawImage(0, 0, m_surface);
        }
        m_surface = next;
    } else {
        m_unretainedSize = size();
    }
    const QRegion client(rect());
    if (m_classStyle & (CS_HREDRAW | CS_VREDRAW))
        m_invalid = client;
    else
        m_invalid = (m_invalid & client) | (client - QRegion(QRect(QPoint(0, 0), old)));
    if (!m_invalid.isEmpty()) {
        m_erase = true;
        update();
    }
    if (m_created && !m_destroyed) {
        if (m_sizeMoveMessages) {
            if (!m_inSizeMove) {
                m_inSizeMove = true;
                plat::Guarded([&] { WindowProc(WM_ENTERSIZEMOVE, 0, 0); });
            }
            m_sizeMoveTimer.start(200, this);
        }
        plat::Guarded([&] { WindowProc(WM_SIZE, SIZE_RESTORED, MAKELPARAM(width(), height())); });
    }
    m_syncing = false;
}

void CWnd::GetClientRect(RECT* rc) const
{
    if (rc)
        *rc = RECT{0, 0, width(), height()};
}

void CWnd::InvalidateRect(const RECT* rc, BOOL erase)
{
    SyncSize();
    const QRect client = rect();
    const QRect r = rc ? (plat::ToQRect(*rc) & client) : client;
    if (r.isEmpty())
        return;
    m_invalid |= r;
    if (erase)
        m_erase = true;
    update(r);
}

void CWnd::InvalidateRgn(const QRegion& region, BOOL erase)
{
    SyncSize();
    const QRegion r = region & QRegion(rect());
    if (r.isEmpty())
        return;
    m_invalid |= r;
    if (erase)
        m_erase = true;
    update(r);
}

void CWnd::ValidateRect(const RECT* rc)
{
    if (rc)
        m_invalid -= QRegion(plat::ToQRect(*rc));
    else
        m_invalid = QRegion();
    if (m_invalid.isEmpty())
        m_erase = false;
}

BOOL CWnd::GetUpdateRect(RECT* rc) const
{
    if (rc)
        *rc = m_invalid.isEmpty() ? RECT{} : plat::FromQRect(m_invalid.boundingRect());
    return m_invalid.isEmpty() ? FALSE : TRUE;
}

void CWnd::SetPaintingHeld(bool held)
{
    // A held window shows what it last painted, so it must keep it.
    if (held)
        RetainSurface();
    m_held = held;
    if (!held && !m_invalid.isEmpty())
        update(m_invalid.boundingRect());
}

void CWnd::SetBackgroundColor(COLORREF color)
{
    m_hasBackground = true;
    m_background = color;
}

bool CWnd::RunPaint()
{
    SyncSize();
    if (m_invalid.isEmpty() || m_held || m_inPaint)
        return false;
    m_paintRegion = m_invalid;
    m_inPaint = true;
    m_paintTaken = false;
    plat::Guarded([&] { WindowProc(WM_PAINT, 0, 0); });
    if (!m_paintTaken) {
        m_invalid -= m_paintRegion;
        m_erase = false;
    }
    m_inPaint = false;
    return true;
}

QRegion CWnd::BeginPaint(bool* erase)
{
    QRegion region;
    if (m_inPaint && !m_paintTaken) {
        region = m_paintRegion;
        m_paintTaken = true;
    } else {
        region = m_invalid;
    }
    *erase = m_erase;
    m_invalid -= region;
    m_erase = false;
    return region;
}

void CWnd::UpdateChildWindows()
{
    for (QObject* o : children()) {
        auto* child = qobject_cast<CWnd*>(o);
        if (!child || child->isWindow() || !child->isVisible())
            continue;
        if (child->m_retained)
            child->UpdateWindow();
        child->UpdateChildWindows();
    }
}

void CWnd::UpdateWindow()
{
    if (m_retainWhenShown && !m_invalid.isEmpty() && !m_held) {
        // Painted as a kept surface would have been.
        RetainSurface();
        return;
    }
    if (!m_retained) {
        // Painted where it is shown, at once.
        if (!m_invalid.isEmpty() && !m_held && isVisible())
            repaint(m_invalid);
        return;
    }
    const QRegion before = m_invalid;
    if (RunPaint())
        update(before.boundingRect());
}

namespace {

// Shows a rectangle of a surface on the window in bands of 64 rows. The
// window system's picture has another format, and Qt hands a conversion of
// more rows than that to its pool of painting threads, whose first use
// starts them one by one: at start-up that costs more than the conversion.
void ShowSurface(QPainter& p, const QRect& area, const QImage& surface)
{
    constexpr int kBandRows = 64;
    for (int top = area.top(); top <= area.bottom(); top += kBandRows) {
        const QRect band(area.left(), top, area.width(), std::min(kBandRows, area.bottom() + 1 - top));
        p.drawImage(band, surface, band);
    }
}

}  // namespace

void CWnd::paintEvent(QPaintEvent* e)
{
    plat::Guarded([&] {
        if (!m_retained) {
            PaintUnretained(e);
            return;
        }
        RunPaint();
        {
            QPainter p(this);
            if (PaintsOverSurface()) {
                ShowPaintedOver(p, e->region());
            } else {
                for (const QRect& r : e->region())
                    ShowSurface(p, r, m_surface);
            }
        }
        OnSurfaceShown();
        // Shown once: painted where it is shown from now on.
        if (m_dropOnceShown && !m_held) {
            m_dropOnceShown = false;
            DropSurface();
        }
    });
}

namespace {

// The pictures of unretained windows. The windows of one paint pass paint
// one after another, so they share one block: its pages are touched once a
// pass, not once a window. The block goes straight back to the system when
// the pass is over.
class PaintScratch {
public:
    // Has a helper map a block of that size and touch its pages, for the
    // next pass to take; nothing when a block is there or on its way. A
    // helper is started even on a busy machine, where it still runs beside
    // the window's making; a pass that comes before it has begun does the
    // work itself rather than wait for it.
    void Ready(size_t bytes)
    {
        if (!bytes || m_block || m_ready)
            return;
        m_readyBytes = bytes;
        m_readyBlock = nullptr;
        m_ready = std::make_unique<plat::StartedAhead>([this, bytes] {
            void* const p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (p == MAP_FAILED)
                return;
            // A write gives each page its (zeroed) memory now.
            const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
            for (size_t at = 0; at < bytes; at += page)
                static_cast<volatile char*>(p)[at] = 0;
            m_readyBlock = p;
        });
    }

    // A picture for a caller that writes every pixel it reads: the pass's
    // block where one is mapped and free, else one of its own that goes
    // back to the system as the picture goes, so that a window painted in
    // a pass of its own holds nothing after its paint.
    QImage TakeUncleared(int width, int height) { return Take(width, height, false, false); }

    // A picture that starts as fresh memory would: all zero, unless the
    // caller writes every pixel it reads (cleared false). Without grow, a
    // block too small or not there is not mapped for the pass.
    QImage Take(int width, int height, bool cleared = true, bool grow = true)
    {
        const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
        TakeReady();
        if (!bytes)
            return QImage();
        // A paint inside a paint gets a picture of its own.
        if (m_inUse || (!grow && (!m_block || bytes > m_bytes)))
            return FreshPicture(width, height);
        if (bytes > m_bytes) {
            Release();
            void* const p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (p == MAP_FAILED)
                return QImage();
            m_block = p;
            m_bytes = bytes;
        } else if (m_dirty && cleared) {
            std::memset(m_block, 0, bytes);
        }
        m_inUse = true;
        m_dirty = true;
        if (!m_releaseQueued) {
            m_releaseQueued = true;
            QTimer::singleShot(0, [this] {
                m_releaseQueued = false;
                if (!m_inUse)
                    Release();
            });
        }
        return WrapPicture(static_cast<uchar*>(m_block), width, height, [](void* info) {
            static_cast<PaintScratch*>(info)->m_inUse = false;
        }, this);
    }

private:
    void Release()
    {
        if (m_block)
            ::munmap(m_block, m_bytes);
        m_block = nullptr;
        m_bytes = 0;
        m_dirty = false;
    }

    // A readied block becomes the block, fresh, unless one is there.
    void TakeReady()
    {
        if (!m_ready)
            return;
        m_ready->Take();
        m_ready.reset();
        void* const p = m_readyBlock;
        m_readyBlock = nullptr;
        if (!p)
            return;
        if (m_block || m_inUse) {
            ::munmap(p, m_readyBytes);
            return;
        }
        m_block = p;
        m_bytes = m_readyBytes;
        m_dirty = false;
    }

    void* m_block = nullptr;
    size_t m_bytes = 0;
    bool m_inUse = false;
    bool m_dirty = false;
    bool m_releaseQueued = false;
    std::unique_ptr<plat::StartedAhead> m_ready;
    // Written by whoever did the readying, read once it is done.
    void* m_readyBlock = nullptr;
    size_t m_readyBytes = 0;
};

PaintScratch& Scratch()
{
    static PaintScratch scratch;
    return scratch;
}

// A picture whose every pixel the caller paints (whole) need not be
// cleared first.
QImage PaintPicture(int width, int height, COLORREF fill, bool whole)
{
    QImage image = whole ? Scratch().TakeUncleared(width, height) : Scratch().Take(width, height);
    return image.isNull() ? plat::MakeImage(width, height, fill) : image;
}

}  // namespace

void CWnd::ShowPaintedOver(QPainter& p, const QRegion& region)
{
    // Only the region is copied and drawn on, so the picture need not start
    // clear.
    QImage over = Scratch().TakeUncleared(width(), height());
    if (over.isNull() || over.size() != m_surface.size() || over.format() != m_surface.format()) {
        for (const QRect& r : region)
            ShowSurface(p, r, m_surface);
        return;
    }
    const QRegion shown = region & QRegion(over.rect());
    const size_t pixelBytes = 4;
    for (const QRect& r : shown)
        for (int y = r.top(); y <= r.bottom(); ++y)
            std::memcpy(over.scanLine(y) + r.left() * pixelBytes, m_surface.constScanLine(y) + r.left() * pixelBytes,
                        static_cast<size_t>(r.width()) * pixelBytes);
    {
        CDC dc(&over);
        dc.SetMetaClip(shown);
        OnPaintOver(&dc, shown);
    }
    for (const QRect& r : shown)
        ShowSurface(p, r, over);
}

void CWnd::ReadyPaintPictures(const QSize& size)
{
    if (size.width() > 0 && size.height() > 0)
        Scratch().Ready(static_cast<size_t>(size.width()) * static_cast<size_t>(size.height()) * 4);
}

void CWnd::PaintUnretained(QPaintEvent* e)
{
    SyncSize();
    if (m_held || m_inPaint)
        return;
    // Nothing is kept from before: what the window system asks for is
    // painted whole, on a picture that starts as a new surface would.
    m_invalid |= e->region();
    m_erase = true;
    // The fill below covers what is invalid, which is mostly all of it.
    const bool whole = (QRegion(rect()) - m_invalid).isEmpty();
    m_surface = PaintPicture(width(), height(), GetSysColor(COLOR_WINDOW), whole);
    if (m_surface.isNull())
        return;
    {
        QPainter fill(&m_surface);
        fill.setClipRegion(m_invalid);
        fill.fillRect(m_invalid.boundingRect(), plat::ToQColor(GetSysColor(COLOR_WINDOW)));
    }
    RunPaint();
    if (!m_surface.isNull()) {
        QPainter p(this);
        for (const QRect& r : e->region())
            ShowSurface(p, r, m_surface);
    }
    // Drawing outside paint may have made the window keep its surface.
    if (!m_retained)
        m_surface = QImage();
}

void CWnd::resizeEvent(QResizeEvent*)
{
    SyncSizeNow();
}

void CWnd::SetWindowRgn(const CRgn* rgn, BOOL redraw)
{
    if (rgn)
        setMask(rgn->Region());
    else
        clearMask();
    if (redraw)
        Invalidate();
}

// ---- messages ----

LRESULT CWnd::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    const UINT flags = static_cast<UINT>(wParam);
    switch (msg) {
    case WM_CREATE: return OnCreate();
    case WM_DESTROY: OnDestroy(); return 0;
    case WM_SIZE: OnSize(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam)); return 0;
    case WM_PAINT: OnPaint(); return 0;
    case WM_ERASEBKGND: return OnEraseBkgnd(reinterpret_cast<CDC*>(wParam));
    case WM_TIMER: OnTimer(wParam); return 0;
    case WM_LBUTTONDOWN: OnLButtonDown(flags, pt); return 0;
    case WM_LBUTTONUP: OnLButtonUp(flags, pt); return 0;
    case WM_LBUTTONDBLCLK: OnLButtonDblClk(flags, pt); return 0;
    case WM_RBUTTONDOWN: OnRButtonDown(flags, pt); return 0;
    case WM_RBUTTONUP: OnRButtonUp(flags, pt); return 0;
    case WM_RBUTTONDBLCLK: OnRButtonDblClk(flags, pt); return 0;
    case WM_MOUSEMOVE: OnMouseMove(flags, pt); return 0;
    case WM_KEYDOWN: OnKeyDown(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam)); return 0;
    case WM_KEYUP: OnKeyUp(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam)); return 0;
    case WM_SETCURSOR: return OnSetCursor(reinterpret_cast<CWnd*>(wParam), LOWORD(lParam), HIWORD(lParam));
    case WM_CONTEXTMENU: OnContextMenu(reinterpret_cast<CWnd*>(wParam), pt); return 0;
    default: return 0;
    }
}

void CWnd::OnSize(UINT, int, int) {}

void CWnd::OnPaint()
{
    CPaintDC dc(this);
}

BOOL CWnd::OnEraseBkgnd(CDC* dc)
{
    if (!m_hasBackground || !dc)
        return FALSE;
    RECT rc;
    GetClientRect(&rc);
    dc->FillSolidRect(rc, m_background);
    return TRUE;
}

void CWnd::OnTimer(UINT_PTR) {}
void CWnd::OnLButtonDown(UINT, POINT) {}
void CWnd::OnLButtonUp(UINT, POINT) {}
void CWnd::OnLButtonDblClk(UINT, POINT) {}
void CWnd::OnRButtonDown(UINT, POINT) {}
void CWnd::OnRButtonUp(UINT, POINT) {}
void CWnd::OnRButtonDblClk(UINT, POINT) {}
void CWnd::OnMouseMove(UINT, POINT) {}
void CWnd::OnKeyDown(UINT, UINT, UINT) {}
void CWnd::OnKeyUp(UINT, UINT, UINT) {}
BOOL CWnd::OnSetCursor(CWnd*, UINT, UINT) { return FALSE; }

bool CWnd::event(QEvent* e)
{
    if (e->type() == plat::PostedMessageEvent::EventType()) {
        auto* m = static_cast<plat::PostedMessageEvent*>(e);
        if (m_destroyed)
            return true;  // a destroyed window gets no more messages
        plat::Guarded([&] { WindowProc(m->Message(), m->WParam(), m->LParam()); });
        return true;
    }
    if (e->type() == QEvent::Show && m_retainWhenShown)
        plat::Guarded([&] { RetainSurface(); });
    return QWidget::event(e);
}

static UINT MouseFlags(const QMouseEvent* e)
{
    UINT flags = 0;
    if (e->buttons() & Qt::LeftButton)
        flags |= MK_LBUTTON;
    if (e->buttons() & Qt::RightButton)
        flags |= MK_RBUTTON;
    if (e->modifiers() & Qt::ShiftModifier)
        flags |= MK_SHIFT;
    if (e->modifiers() & Qt::ControlModifier)
        flags |= MK_CONTROL;
    return flags;
}

void CWnd::MouseMessage(UINT msg, QMouseEvent* e)
{
    NoteCursor(e);
    const QPoint p = e->position().toPoint();
    const WPARAM flags = MouseFlags(e);
    plat::Guarded([&] { WindowProc(msg, flags, MAKELPARAM(p.x(), p.y())); });
}

void CWnd::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        MouseMessage(WM_LBUTTONDOWN, e);
    else if (e->button() == Qt::RightButton)
        MouseMessage(WM_RBUTTONDOWN, e);
}

void CWnd::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        MouseMessage(WM_LBUTTONUP, e);
    else if (e->button() == Qt::RightButton)
        MouseMessage(WM_RBUTTONUP, e);
}

// Qt delivers the second press of a double click only as this event: a
// class without CS_DBLCLKS sees it as a plain press, as on Windows.
void CWnd::mouseDoubleClickEvent(QMouseEvent* e)
{
    const bool dbl = (m_classStyle & CS_DBLCLKS) != 0;
    if (e->button() == Qt::LeftButton)
        MouseMessage(dbl ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN, e);
    else if (e->button() == Qt::RightButton)
        MouseMessage(dbl ? WM_RBUTTONDBLCLK : WM_RBUTTONDOWN, e);
}

void CWnd::mouseMoveEvent(QMouseEvent* e)
{
    NoteCursor(e);
    // A window that holds the mouse capture keeps the cursor it set, as
    // Windows asks no WM_SETCURSOR then.
    if (s_capture != this) {
        plat::Guarded([&] {
            WindowProc(WM_SETCURSOR, reinterpret_cast<WPARAM>(this), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        });
    }
    MouseMessage(WM_MOUSEMOVE, e);
}

void CWnd::EnableContextMenuKeys(Qt::FocusPolicy policy)
{
    m_contextMenuKeys = true;
    setFocusPolicy(policy);
}

POINT CWnd::ContextMenuAnchor() const
{
    const QPoint cursor = mapFromGlobal(QCursor::pos());
    if (rect().contains(cursor))
        return POINT{cursor.x(), cursor.y()};
    return POINT{width() / 2, height() / 2};
}

void CWnd::OnContextMenu(CWnd*, POINT screen)
{
    POINT client;
    if (screen.x == -1 && screen.y == -1) {
        client = ContextMenuAnchor();
    } else {
        const QPoint p = mapFromGlobal(QPoint(screen.x, screen.y));
        client = POINT{p.x(), p.y()};
    }
    WindowProc(WM_RBUTTONUP, 0, MAKELPARAM(client.x, client.y));
}

void CWnd::keyPressEvent(QKeyEvent* e)
{
    const bool shiftF10 = e->key() == Qt::Key_F10 && (e->modifiers() & Qt::ShiftModifier);
    if (m_contextMenuKeys && (e->key() == Qt::Key_Menu || shiftF10)) {
        plat::Guarded([&] { WindowProc(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(this), MAKELPARAM(-1, -1)); });
        return;
    }
    const int vk = plat::VirtualKeyFromQt(e->key());
    if (vk == 0) {
        QWidget::keyPressEvent(e);
        return;
    }
    const LPARAM lp = MAKELPARAM(1, e->isAutoRepeat() ? 0x4000 : 0);
    plat::Guarded([&] { WindowProc(WM_KEYDOWN, static_cast<WPARAM>(vk), lp); });
}

void CWnd::keyReleaseEvent(QKeyEvent* e)
{
    const int vk = plat::VirtualKeyFromQt(e->key());
    if (vk == 0 || e->isAutoRepeat()) {
        QWidget::keyReleaseEvent(e);
        return;
    }
    plat::Guarded([&] { WindowProc(WM_KEYUP, static_cast<WPARAM>(vk), MAKELPARAM(1, 0xC000)); });
}

// ---- timers and capture ----

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapseMs)
{
    auto& timer = m_timers[id];
    if (!timer)
        timer = std::make_unique<QBasicTimer>();
    timer->start(static_cast<int>(std::min<UINT>(elapseMs, 0x7FFFFFFF)), this);
    return id == 0 ? 1 : id;
}

BOOL CWnd::KillTimer(UINT_PTR id)
{
    auto it = m_timers.find(id);
    if (it == m_timers.end())
        return FALSE;
    m_timers.erase(it);
    return TRUE;
}

void CWnd::timerEvent(QTimerEvent* e)
{
    if (e->timerId() == m_sizeMoveTimer.timerId()) {
        m_sizeMoveTimer.stop();
        m_inSizeMove = false;
        plat::Guarded([&] { WindowProc(WM_EXITSIZEMOVE, 0, 0); });
        return;
    }
    for (const auto& [id, timer] : m_timers) {
        if (timer->timerId() == e->timerId()) {
            const UINT_PTR fired = id;  // the handler may kill or reset timers
            plat::Guarded([&] { WindowProc(WM_TIMER, fired, 0); });
            return;
        }
    }
    QWidget::timerEvent(e);
}

CWnd* CWnd::SetCapture()
{
    CWnd* old = s_capture.data();
    if (old && old != this && old->mouseGrabber() == old)
        old->releaseMouse();
    s_capture = this;
    if (isVisible())
        grabMouse();
    return old;
}

CWnd* CWnd::GetCapture() { return s_capture.data(); }

BOOL CWnd::ReleaseCapture()
{
    CWnd* owner = s_capture.data();
    if (!owner)
        return FALSE;
    if (QWidget::mouseGrabber() == owner)
        owner->releaseMouse();
    s_capture = nullptr;
    return TRUE;
}

// ---- device contexts ----

CPaintDC::CPaintDC(CWnd* wnd) : CDC(&wnd->Surface())
{
    bool erase = false;
    m_region = wnd->BeginPaint(&erase);
    SetMetaClip(m_region);
    m_ps.rcPaint = m_region.isEmpty() ? RECT{} : plat::FromQRect(m_region.boundingRect());
    m_ps.fErase = erase ? TRUE : FALSE;
    if (erase)
        m_ps.fErase = wnd->WindowProc(WM_ERASEBKGND, reinterpret_cast<WPARAM>(static_cast<CDC*>(this)), 0) ? FALSE
                                                                                                             : TRUE;
}

CClientDC::CClientDC(CWnd* wnd) : CDC(&wnd->Surface()), m_wnd(wnd) {}

CClientDC::~CClientDC()
{
    const QRect touched = TakeTouchedBounds();
    if (m_wnd && !touched.isEmpty())
        m_wnd->update(touched);
}
