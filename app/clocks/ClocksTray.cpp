/*
 * Keeps a row of clocks side by side in slots, paints them through an off-screen image of the row
 * and carries out the menu commands on them. Clock rectangles are in row coordinates; the scroll
 * offset and the content's top are added only on the way to the window. A change of the row
 * measures and places the clocks and drops the image, which the next paint or tick makes again,
 * while a tick draws into the image and copies out what changed. Layout can be put off, so methods
 * that need places call CompletePendingLayout first. Commands act on the clock index that the last
 * hit test stored.
 */
#include "app/clocks/ClocksTray.h"

#include "app/clocks/ClockOptionsDialog.h"
#include "app/sync/TimeSyncDialog.h"
#include "app/widgets/TrayContainer.h"

#include <algorithm>
#include <iterator>

#include <QCursor>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include "platform/base/cnum.h"
#include "platform/base/dialup.h"
#include "platform/base/resources.h"
#include "platform/base/winmath.h"
#include "platform/ui/gdi/syscolors.h"
#include "platform/ui/messagebox.h"
#include "timecore/City.h"

namespace {

// The desktops' date and time settings, first found on PATH wins.
bool LaunchDesktopDateTime()
{
    static const char* const programs[][2] = {
        {"gnome-control-center", "datetime"},
        {"systemsettings", "kcm_clock"},
        {"kcmshell5", "clock"},
        {"cinnamon-settings", "calendar"},
    };
    for (const auto& p : programs) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(p[0]));
        if (path.isEmpty())
            continue;
        // A program that is found but does not start is passed over, and the loop goes on to the
        // next one.
        if (QProcess::startDetached(path, QStringList{QString::fromLatin1(p[1])}))
            return true;
    }
    return false;
}

// One launcher for the whole process, set up at the first call. The reference lets
// SetDateTimeLauncher replace it for every tray at once.
std::function<bool()>& Launcher()
{
    static std::function<bool()> launcher = LaunchDesktopDateTime;
    return launcher;
}

LONG Width(const RECT& r) { return r.right - r.left; }

RECT Moved(const RECT& r, int dx) { return RECT{r.left + dx, r.top, r.right + dx, r.bottom}; }

bool IsEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// "%s" of the string takes the name; the rest stays as it is.
std::string FormatWithName(const std::string& pattern, const std::string& name)
{
    // The name is put in by plain substitution and not by a printf call, so a percent sign inside
    // it does no harm.
    const size_t at = pattern.find("%s");
    if (at == std::string::npos)
        return pattern;
    return pattern.substr(0, at) + name + pattern.substr(at + 2);
}

}  // namespace

CClocksTray::CClocksTray() { EnableContextMenuKeys(); }

CClocksTray::~CClocksTray() = default;

void CClocksTray::SetDateTimeLauncher(std::function<bool()> launcher)
{
    // An empty function brings the desktop launcher back, so the stored one can be called without
    // a test.
    Launcher() = launcher ? std::move(launcher) : std::function<bool()>(LaunchDesktopDateTime);
}

void CClocksTray::SetNewClockLook(DWORD flags, UINT faceBitmapId, int diameter)
{
    m_dwNewFlags = flags;
    m_nNewFaceBitmap = faceBitmapId;
    m_nNewDiameter = diameter;
}

int CClocksTray::SlotWidthFor(int widest)
{
    if (widest < 0)
        widest = 0;
    // Rounds up to a multiple of 5 and adds 10 for room: 67 gives 71 / 5 * 5 + 10 = 80, 71 gives
    // 85, and an empty row gives 10, so the result is above zero.
    return (widest + 4) / 5 * 5 + 10;
}

CClock* CClocksTray::GetClock(int index) const
{
    // An index outside the row, such as the -1 that stands for no clock, gives null, so the marker
    // and click indexes can be passed in untested.
    return index >= 0 && index < GetClockCount() ? m_clocks[static_cast<size_t>(index)].get() : nullptr;
}

// Compares addresses and does not look into the clock, so null or a clock that has left the row
// gives -1.
int CClocksTray::IndexOf(const CClock* clock) const
{
    for (int i = 0; i < GetClockCount(); ++i)
        if (m_clocks[static_cast<size_t>(i)].get() == clock)
            return i;
    return -1;
}

RECT CClocksTray::Shown(const RECT& row) const
{
    // With an offset of -80 and a content top of 5, the row rectangle 80,0,160,90 is shown at
    // 0,5,80,95.
    return Moved(RECT{row.left, row.top + m_rcContent.top, row.right, row.bottom + m_rcContent.top},
                 m_nScrollOffset);
}

void CClocksTray::InvalidateClock(int index)
{
    CompletePendingLayout();
    if (CClock* c = GetClock(index)) {
        const RECT rc = Shown(c->GetRect());
        InvalidateRect(&rc, FALSE);
    }
}

int CClocksTray::OnCreate()
{
    GetClientRect(&m_rcClient);
    // The top and bottom taken here stay; the layout methods below move only the right edge.
    m_rcContent = m_rcClient;
    m_nScrollOffset = 0;
    m_nContentRight = m_rcClient.right;
    m_nScrollStep = m_nSlotWidth;
    return 0;
}

// A resize leaves the row as it is.
void CClocksTray::OnSize(UINT type, int cx, int cy) { CWnd::OnSize(type, cx, cy); }

void CClocksTray::LayOutRowLater(std::function<int()> widest)
{
    // A layout still waiting is finished first, so a second request does not overwrite the first
    // one's measuring function.
    CompletePendingLayout();
    m_pendingWidest = std::move(widest);
    CompleteLayoutAfterFirstPaint();
}

void CClocksTray::CompletePendingLayout()
{
    if (!IsLayoutPending())
        return;
    // The function is taken out and the request cleared before anything is measured, so that a
    // call coming back here from the work below finds nothing pending. An empty function keeps the
    // present slot width.
    const std::function<int()> widest = std::move(*m_pendingWidest);
    m_pendingWidest.reset();
    if (widest)
        m_nSlotWidth = SlotWidthFor(widest());
    const CClock* previous = nullptr;
    for (auto& c : m_clocks) {
        PlaceAppended(*c, previous);
        previous = c.get();
    }
    m_nScrollStep = m_nSlotWidth;
    DropRowImage();
    UpdateContainerArrows();
}

// Measures the clock and then gives it its slot; the order matters because measuring moves the
// clock to the origin. An empty slot means the first in the row: with slots of 80, a clock
// measured at 67 by 90 gets 0,0,80,90. A given slot keeps its left, top and right and takes only
// the clock's own height.
RECT CClocksTray::Seat(CClock& clock, RECT slot) const
{
    CDC measure;
    RECT s{};
    clock.CalcSize(&measure, &s);
    if (IsEmpty(slot)) {
        slot = s;
        if (Width(slot) < m_nSlotWidth)
            slot.right = slot.left + m_nSlotWidth;
    }
    slot.bottom = s.bottom;
    clock.SetRect(slot);
    return slot;
}

void CClocksTray::PlaceAppended(CClock& clock, const CClock* previous)
{
    const RECT r = Seat(clock, previous ? Moved(previous->GetRect(), m_nSlotWidth) : RECT{});
    m_rcContent.right = r.right;
    // The content's right edge is in row coordinates, this one in window coordinates, hence the
    // offset.
    m_nContentRight = r.right + m_nScrollOffset;
}

// Puts the new clock in front of the one at where, or at the end when where is negative or past
// the last clock. The tray owns the clock and the returned pointer is a loan. An insert leaves the
// home and local indexes as they were, so the caller has to run ReportMarkersToControl afterwards,
// as OnAddClock does.
CClock* CClocksTray::AddClock(CCity* city, const ClockFaceSettings* settings, int where)
{
    const int count = GetClockCount();
    const bool append = where < 0 || where >= count;
    // An insert takes over the place of an existing clock, which must be known by then; an append
    // can wait for the layout.
    if (!append)
        CompletePendingLayout();

    auto clock = std::make_unique<CClock>();
    clock->Create(this, IDC_CLOCK, m_nNewFaceBitmap, m_nNewDiameter, m_dwNewFlags);
    clock->SetCity(city);
    if (m_pHost)
        clock->SetDisplayClock(m_pHost->GetDisplayClock());
    if (settings)
        clock->GetFace().ApplySettings(settings, TRUE);

    // Taken before the move into the vector. It stays good when the vector grows, because only the
    // owning pointers move, not the clocks.
    CClock* added = clock.get();
    if (append) {
        const CClock* previous = count > 0 ? m_clocks.back().get() : nullptr;
        m_clocks.push_back(std::move(clock));
        // A row laid out later measures and places its clocks then.
        if (!IsLayoutPending())
            PlaceAppended(*added, previous);
    } else {
        const RECT r = Seat(*added, m_clocks[static_cast<size_t>(where)]->GetRect());
        m_clocks.insert(m_clocks.begin() + where, std::move(clock));
        const LONG w = Width(r);
        // The clocks behind the new one move right by its width: inserted at 1 in a row with slots
        // of 80, it takes 80 to 160 and the clock that was there goes to 160 to 240.
        for (size_t i = static_cast<size_t>(where) + 1; i < m_clocks.size(); ++i)
            m_clocks[i]->SetRect(Moved(m_clocks[i]->GetRect(), w));
        m_rcContent.right += w;
        m_nContentRight += w;
    }
    m_nScrollStep = m_nSlotWidth;
    DropRowImage();
    return added;
}

void CClocksTray::RemoveClock(int index)
{
    CompletePendingLayout();
    CClock* clock = GetClock(index);
    if (!clock)
        return;
    if (m_pHost)
        m_pHost->RemoveCitySite(clock->GetCity());
    // The other trays' copies of a marked clock lose its markers with it.
    if (clock->GetFace().GetFlags() & (CLOCKFACE_HOME | CLOCKFACE_LOCAL)) {
        // This must come before the erase below, which destroys the clock that the other trays are
        // being told about.
        clock->ClearFaceFlags(CLOCKFACE_HOME | CLOCKFACE_LOCAL);
        NotifyClockChanged(clock);
    }
    m_clocks.erase(m_clocks.begin() + index);

    // Indexes behind the gap move down by one: with home 3 and local 1, removing clock 1 leaves
    // home 2 and local -1.
    for (int* marker : {&m_nLocalClock, &m_nHomeClock}) {
        if (*marker == index)
            *marker = -1;
        else if (*marker > index)
            --*marker;
    }
    // True when the last clock was removed: the click index then falls back to the new last clock,
    // or to -1 when the row is empty.
    if (index == GetClockCount())
        m_nClickedClock = GetClockCount() - 1;
    // The later clocks move one slot left, each keeping its own height, so
    // that captions of different heights leave the faces in line.
    LayOutRow();
    m_nContentRight = m_rcContent.right + m_nScrollOffset;
    // The control learns the indexes it keeps, -1 for a removed marker.
    if (m_pHost) {
        m_pHost->SetHomeClockIndex(m_nHomeClock);
        m_pHost->SetLocalClockIndex(m_nLocalClock);
    }
    ReportMarkersToControl();
    DropRowImage();
    UpdateContainerArrows();
    InvalidateContainer();
    Invalidate(TRUE);
}

void CClocksTray::UpdateMarkers(int home, int local)
{
    // A -1 for one marker means that it is not being moved: UpdateMarkers(2, -1) clears and sets
    // the home marker and leaves the local one where it is.
    DWORD clear = CLOCKFACE_HOME | CLOCKFACE_LOCAL;
    if (home == -1)
        clear = CLOCKFACE_LOCAL;
    else if (local == -1)
        clear = CLOCKFACE_HOME;
    for (auto& c : m_clocks)
        c->ClearFaceFlags(clear);
    if (home != -1)
        SetHomeClock(home);
    if (local != -1)
        SetLocalClock(local);
    // While the markers are being reported, the host hands each back here:
    // the other trays hear of the clocks once, after the report.
    if (m_bReportingMarkers)
        m_bMarkersHandedBack = true;
    else
        AnnounceClocks();
}

void CClocksTray::AnnounceClocks()
{
    for (auto& c : m_clocks)
        NotifyClockChanged(c.get());
}

// Adds the marker and stores the index without taking the marker off another clock; UpdateMarkers
// has cleared the old one by then. An index without a clock changes nothing.
void CClocksTray::SetHomeClock(int index)
{
    CClock* c = GetClock(index);
    if (!c)
        return;
    c->SetHomeMarker();
    m_nHomeClock = index;
}

void CClocksTray::SetLocalClock(int index)
{
    CClock* c = GetClock(index);
    if (!c)
        return;
    c->SetLocalMarker();
    m_nLocalClock = index;
}

// Only x counts, so a press above or below a face still finds its clock. The index is stored as
// the clicked clock, or -1 beside the row, and the menu commands use it later.
CClock* CClocksTray::ClockFromPoint(int x, int)
{
    m_nClickedClock = -1;
    const int index = SlotIndexAt(x);
    CClock* c = GetClock(index);
    if (c)
        m_nClickedClock = index;
    return c;
}

int CClocksTray::SlotIndexAt(int x)
{
    CompletePendingLayout();
    // Keeps the divisions below from dividing by zero.
    if (m_nSlotWidth <= 0)
        return -1;
    // A step narrower than a slot leaves the row scrolled part of a slot.
    if (m_nScrollOffset % m_nSlotWidth != 0 && x >= m_nScrollOffset)
        return (x - m_nScrollOffset) / m_nSlotWidth;
    // With slots of 80 and an offset of -160, x = 100 gives 1 + 2 = 3. An offset of -40 takes the
    // branch above instead: 140 / 80 = 1. The result may lie past the last clock, which GetClock
    // turns into null.
    return x / m_nSlotWidth - m_nScrollOffset / m_nSlotWidth;
}

void CClocksTray::ApplyClockSettings(const ClockFaceSettings* settings, BOOL all, CClock* clock)
{
    CompletePendingLayout();
    if (!settings)
        return;
    if (!all) {
        // The pointer is looked up before it is used, so null or a clock no longer in the row ends
        // the call here.
        if (IndexOf(clock) < 0)
            return;
        clock->GetFace().ApplySettings(settings, TRUE);
        NotifyClockChanged(clock);
    } else {
        for (auto& c : m_clocks) {
            // FALSE lets each clock keep its own markers; with TRUE the edited clock's home or
            // local marker would appear on the whole row.
            c->GetFace().ApplySettings(settings, FALSE);
            NotifyClockChanged(c.get());
        }
    }
    // Measured afresh, so the slots can also shrink here, for instance after a change to a smaller
    // font. FitSlotsTo only lets them grow.
    m_nSlotWidth = SlotWidthFor(WidestClock());
    LayOutRow();
    m_nContentRight = m_rcContent.right;
    m_nScrollOffset = 0;
    DropRowImage();
    UpdateContainerArrows();
    InvalidateContainer();
    Invalidate(TRUE);
}

// Gives clock i the slot from i to i + 1 times the slot width: with slots of 80, clock 2 gets 160
// to 240 and three clocks end at 240. The window's right edge, m_nContentRight, is left to the
// callers because it depends on the scroll offset they choose.
void CClocksTray::LayOutRow()
{
    CDC measure;
    for (int i = 0; i < GetClockCount(); ++i) {
        CClock& c = *m_clocks[static_cast<size_t>(i)];
        RECT s{};
        c.CalcSize(&measure, &s);
        c.SetRect(RECT{i * m_nSlotWidth, 0, (i + 1) * m_nSlotWidth, s.bottom});
    }
    m_rcContent.right = GetClockCount() * m_nSlotWidth;
    m_nScrollStep = m_nSlotWidth;
}

// Measuring leaves the clocks at the origin, so a LayOutRow has to follow, as it does in both
// callers.
int CClocksTray::WidestClock()
{
    CDC measure;
    LONG widest = 0;
    for (auto& c : m_clocks) {
        RECT s{};
        c->CalcSize(&measure, &s);
        widest = std::max(widest, Width(s));
    }
    return static_cast<int>(widest);
}

void CClocksTray::FitSlotsTo(int index)
{
    CClock* grown = GetClock(index);
    if (!grown)
        return;
    // Measuring lays the clock out at the origin: a clock that fits goes
    // back to its slot.
    const RECT slot = grown->GetRect();
    CDC measure;
    RECT s{};
    grown->CalcSize(&measure, &s);
    if (Width(s) <= Width(slot)) {
        // The width fits, but another city may have changed the clock's height, so the bottom is
        // taken from the new measure.
        grown->SetRect(RECT{slot.left, slot.top, slot.right, s.bottom});
        return;
    }
    m_nSlotWidth = std::max(m_nSlotWidth, SlotWidthFor(WidestClock()));
    LayOutRow();
    const LONG overflow = std::max<LONG>(0, m_rcContent.right - width());
    // Scrolls the clock to the left edge, but not so far that the row ends before the window does.
    // With slots of 100, six clocks and a window of 450 the overflow is 150: clock 1 gives -100,
    // clock 3 gives -150 and not -300.
    m_nScrollOffset = -static_cast<int>(std::min<LONG>(static_cast<LONG>(index) * m_nSlotWidth, overflow));
    m_nContentRight = m_rcContent.right + m_nScrollOffset;
    DropRowImage();
    UpdateContainerArrows();
}

// The row stays in row coordinates; only the window's view of it moved.
void CClocksTray::ScrollContents(int)
{
    CompletePendingLayout();
    Invalidate(FALSE);
}

// The row image is made at the next paint, at the row's size then: a run of
// changes (the clocks added at start-up) makes one image, not one each.
void CClocksTray::DropRowImage()
{
    m_bmRow.DeleteObject();
    // The list names the clocks drawn in the image just dropped. It holds bare pointers, so it
    // must not outlast a removed clock: a new one at the same address would count as drawn.
    m_rowDrawn.clear();
}

void CClocksTray::MakeRowImage()
{
    // An empty row has no width; the image is still made at least one pixel each way.
    const int w = std::max<LONG>(1, Width(m_rcContent));
    const int h = std::max<LONG>(1, m_rcContent.bottom - m_rcContent.top);
    m_bmRow.CreateBitmap(w, h);
}

void CClocksTray::OnPaint()
{
    CompletePendingLayout();
    CPaintDC dc(this);
    RECT client;
    GetClientRect(&client);
    const bool fresh = m_bmRow.IsNull();
    if (fresh)
        MakeRowImage();
    CDC mem;
    mem.CreateCompatibleDC(&dc);
    mem.SelectObject(&m_bmRow);
    const SIZE size = m_bmRow.GetSize();
    // A sliding tray shows the row as it stands, unless there is none yet;
    // only a clock it brings into view for the first time is drawn. Either
    // way, the clocks of a long row beyond the window's view are drawn once
    // they come into it.
    const bool whole = !m_bSlideRunning || fresh;
    if (whole) {
        mem.FillSolidRect(RECT{0, 0, size.cx, size.cy}, GetSysColor(COLOR_BTNSHADOW));
        m_rowDrawn.clear();
    }
    for (auto& c : m_clocks) {
        // Ticks may have been skipped while there was no image, so the faces take the present time
        // before they are drawn, also those outside the view.
        if (fresh)
            c->SyncFaceTime();
        RECT seen;
        const RECT shown = Shown(c->GetRect());
        // Skips a clock outside the window, and during a slide also one that the image already
        // holds.
        if (!IntersectRect(seen, shown, client) ||
            (!whole && std::find(m_rowDrawn.begin(), m_rowDrawn.end(), c.get()) != m_rowDrawn.end()))
            continue;
        c->Draw(&mem);
        m_rowDrawn.push_back(c.get());
    }
    // Around the row the tray shows its background.
    dc.FillSolidRect(client, m_crBackground);
    // The image starts at the row's origin, so the offset alone places it; the part left of the
    // window is cut off.
    dc.BitBlt(m_nScrollOffset, m_rcContent.top, size.cx, size.cy, &mem, 0, 0, SRCCOPY);
}

LRESULT CClocksTray::OnClockTick(WPARAM wParam, LPARAM lParam)
{
    if (m_clocks.empty())
        return 0;
    // A row not laid out has no picture yet: as for a tray put away, the
    // paint that first shows it draws all of it at the time then.
    if (IsLayoutPending() && !isVisible())
        return 0;
    CompletePendingLayout();
    if (m_bmRow.IsNull()) {
        // A tray put away does not get an image just for a tick; its next paint makes one.
        if (IsPutAway())
            return 0;
        MakeRowImage();
    }
    CDC mem;
    mem.SelectObject(&m_bmRow);
    for (auto& c : m_clocks)
        c->OnTick(&mem, wParam, lParam);
    // Without a window there is nothing to copy to, but the clocks have ticked and the image is up
    // to date.
    if (!IsCreated())
        return 0;
    // Show what the tick drew, at the offset: each face (a digital one with
    // its marker strip), or the whole clock when its caption changed.
    CClientDC dc(this);
    for (auto& c : m_clocks) {
        RECT r = c->GetRect();
        if (!c->LastTickDrewCaption()) {
            r = c->GetFace().GetRect();
            const CClockFace& face = c->GetFace();
            if (face.IsAnalog()) {
                // An analog face draws its whole dial even before a new layout.
                r.right = std::max<LONG>(r.right, r.left + face.GetDiameter());
                r.bottom = std::max<LONG>(r.bottom, r.top + face.GetDiameter());
            } else {
                // A digital face's rectangle starts below its marker strip. Moving the top from 16
                // to 0 takes the markers along in the copy.
                r.top -= CClockFace::kMarkerStrip;
            }
        }
        dc.BitBlt(r.left + m_nScrollOffset, r.top + m_rcContent.top, Width(r), r.bottom - r.top, &mem, r.left, r.top,
                  SRCCOPY);
    }
    return 0;
}

void CClocksTray::OnLButtonUp(UINT, POINT pt)
{
    if (CClock* c = ClockFromPoint(pt.x, pt.y))
        if (m_pHost)
            m_pHost->ShowMoreInformation(c);
}

void CClocksTray::OnRButtonUp(UINT, POINT pt)
{
    // The chosen command comes back as WM_COMMAND.
    const QPoint screen = mapToGlobal(QPoint(pt.x, pt.y));
    BuildContextMenu(pt).TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x(), screen.y(), this);
}

// With the pointer over the tray the base class decides. Otherwise the menu opens at the middle of
// the clicked clock's face, or of the first face that is in view, so that a hit test at that point
// finds the same clock.
POINT CClocksTray::ContextMenuAnchor() const
{
    if (rect().contains(mapFromGlobal(QCursor::pos())))
        return CTray::ContextMenuAnchor();
    auto faceInView = [&](int index, POINT* at) {
        const CClock* c = GetClock(index);
        if (!c)
            return false;
        const RECT face = Shown(c->GetFaceRect());
        // A face cut off at the left or right edge does not count as in view.
        if (face.left < 0 || face.right > width())
            return false;
        *at = POINT{(face.left + face.right) / 2, (face.top + face.bottom) / 2};
        return true;
    };
    POINT at{};
    if (faceInView(m_nClickedClock, &at))
        return at;
    for (int i = 0; i < GetClockCount(); ++i)
        if (faceInView(i, &at))
            return at;
    return CTray::ContextMenuAnchor();
}

void CClocksTray::OnMouseMove(UINT, POINT pt)
{
    if (m_pHost)
        m_pHost->HighlightClockCityAt(pt.x, pt.y);
    RECT client;
    GetClientRect(&client);
    const QPoint g = mapToGlobal(QPoint(pt.x, pt.y));
    const bool inside = pt.x >= client.left && pt.x < client.right && pt.y >= client.top && pt.y < client.bottom;
    if (inside && !IsOverCaptionButton(POINT{g.x(), g.y()})) {
        // With the capture held, the first move outside the tray still arrives here, which is what
        // ends the highlight and gives the mouse back. Over the container's caption buttons the
        // capture is let go, so that they get their own mouse input.
        SetCapture();
    } else {
        if (m_pHost)
            m_pHost->HighlightClockCityAt(-1, -1);
        if (GetCapture() == this)
            ReleaseCapture();
    }
}

namespace {

const MenuEntry kSpaceMenu[] = {
    {MF_STRING, ID_CLOCK_ADD, "&Add Another Clock..."},
    {MF_STRING, ID_CLOCK_SYNC_PC_CLOCK, "Sync &PC Clock to Internet Time Server..."},
};

const MenuEntry kClockMenu[] = {
    {MF_STRING, ID_CLOCK_MAKE_HOME, "Make &Home City"},
    {MF_STRING, ID_CLOCK_MAKE_LOCAL, "Make &Local City"},
    {MF_SEPARATOR},
    {MF_STRING, ID_CLOCK_DIFFERENCE, "&Difference from Home"},
    {MF_STRING, ID_CLOCK_MORE_INFORMATION, "&More Information on this City"},
    {MF_SEPARATOR},
    {MF_STRING, ID_CLOCK_CHANGE_CITY, "&Change this Clock's City..."},
    {MF_STRING, ID_CLOCK_ADD, "&Add Another Clock..."},
    {MF_STRING, ID_CLOCK_REMOVE, "&Remove this Clock"},
    {MF_SEPARATOR},
    {MF_STRING, ID_CLOCK_SET_PC_CLOCK, "&Set PC Clock to this Time Zone"},
    {MF_STRING, ID_CLOCK_SYNC_PC_CLOCK, "Sync &PC Clock to Internet Time Server..."},
    {MF_SEPARATOR},
    {MF_STRING, ID_CLOCK_OPTIONS, "Clock &Options..."},
};

}  // namespace

CMenu CClocksTray::BuildContextMenu(POINT client)
{
    // This also stores the clicked clock, on which the chosen command will act.
    CClock* clock = ClockFromPoint(client.x, client.y);
    // Without a host that lets the user choose a city the commands are grey.
    const bool canChoose = m_pHost && m_pHost->CanChooseCity();
    CMenu menu = CMenu::FromTable(clock ? kClockMenu : kSpaceMenu, clock ? std::size(kClockMenu) : std::size(kSpaceMenu));
    // The second argument follows the Win32 flags, where 0 is enabled and 1 is grey, so true greys
    // the entry.
    menu.EnableMenuItem(ID_CLOCK_ADD, !canChoose);
    if (!clock)
        return menu;
    if (plat::HasString(IDS_MORE_INFORMATION_ON))
        menu.ModifyMenu(ID_CLOCK_MORE_INFORMATION, MF_STRING, ID_CLOCK_MORE_INFORMATION,
                        FormatWithName(plat::LoadString(IDS_MORE_INFORMATION_ON),
                                       clock->GetCity() ? clock->GetCity()->GetName() : ""));
    const bool isHome = m_nClickedClock == m_nHomeClock;
    const bool isLocal = m_nClickedClock == m_nLocalClock;
    menu.EnableMenuItem(ID_CLOCK_MAKE_HOME, isHome);
    menu.EnableMenuItem(ID_CLOCK_MAKE_LOCAL, isLocal);
    // Without a home clock (it was removed) there is nothing to compare with.
    menu.EnableMenuItem(ID_CLOCK_DIFFERENCE, isHome || !GetClock(m_nHomeClock));
    menu.EnableMenuItem(ID_CLOCK_CHANGE_CITY, !canChoose);
    return menu;
}

LRESULT CClocksTray::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_CLOCK_TICK:
        return OnClockTick(wParam, lParam);
    case WM_COMMAND:
        OnCommand(LOWORD(wParam));
        return 0;
    default:
        return CTray::WindowProc(msg, wParam, lParam);
    }
}

void CClocksTray::OnCommand(UINT id)
{
    switch (id) {
    case ID_CLOCK_MAKE_HOME: OnMakeHomeCity(); break;
    case ID_CLOCK_MAKE_LOCAL: OnMakeLocalCity(); break;
    case ID_CLOCK_DIFFERENCE: OnDifferenceFromHome(); break;
    case ID_CLOCK_MORE_INFORMATION: OnMoreInformation(); break;
    case ID_CLOCK_ADD: OnAddClock(); break;
    case ID_CLOCK_CHANGE_CITY: OnChangeCity(); break;
    case ID_CLOCK_REMOVE:
        // RemoveClock does not report a change of the clocks to the host itself; the command does
        // it here.
        RemoveClock(m_nClickedClock);
        if (m_pHost)
            m_pHost->ClocksChanged();
        break;
    case ID_CLOCK_SET_PC_CLOCK: OnSetPCClock(); break;
    case ID_CLOCK_SYNC_PC_CLOCK: OnSyncPCClock(); break;
    case ID_CLOCK_OPTIONS: OnClockOptions(); break;
    default: break;
    }
}

// Shared by the home and local commands: marked is the tray's own index field, and the two member
// pointers choose the clock's setter and the host's method. With home at 0 and clock 2 clicked,
// clock 0 loses the flag, the field becomes 2 and the host is told 2.
void CClocksTray::MoveMarkerToClicked(int& marked, DWORD flag, void (CClock::*setMarker)(),
                                      void (CClocksTrayHost::*tellHost)(int))
{
    CClock* clicked = GetClock(m_nClickedClock);
    if (!clicked)
        return;
    // Looked up before marked is overwritten below. If it is the clicked clock itself, the flag is
    // cleared and set again and the other trays are told once.
    CClock* old = GetClock(marked);
    if (old) {
        old->ClearFaceFlags(flag);
        InvalidateClock(marked);
    }
    marked = m_nClickedClock;
    (clicked->*setMarker)();
    m_bModified = TRUE;
    // Saved at once, as every other change of the clocks is: a session
    // that ends without its exit keeps the new home or local clock.
    if (m_pHost) {
        (m_pHost->*tellHost)(marked);
        m_pHost->ClocksChanged();
    }
    InvalidateClock(marked);
    // The other trays show the markers too.
    if (old && old != clicked)
        NotifyClockChanged(old);
    NotifyClockChanged(clicked);
}

void CClocksTray::OnMakeHomeCity()
{
    MoveMarkerToClicked(m_nHomeClock, CLOCKFACE_HOME, &CClock::SetHomeMarker, &CClocksTrayHost::SetHomeClockIndex);
}

void CClocksTray::OnMakeLocalCity()
{
    MoveMarkerToClicked(m_nLocalClock, CLOCKFACE_LOCAL, &CClock::SetLocalMarker,
                        &CClocksTrayHost::SetLocalClockIndex);
}

void CClocksTray::OnDifferenceFromHome()
{
    CClock* home = GetClock(m_nHomeClock);
    CClock* clicked = GetClock(m_nClickedClock);
    // Without a home clock there is nothing to compare with.
    if (!home || !clicked || !m_pHost)
        return;
    m_pHost->ShowTimeDifference(home, clicked);
}

void CClocksTray::OnMoreInformation()
{
    CClock* clicked = GetClock(m_nClickedClock);
    if (!clicked || !m_pHost)
        return;
    m_pHost->ShowMoreInformation(clicked);
}

// A city comes back only when there is a host, so callers that got one use m_pHost without testing
// it.
CCity* CClocksTray::ChooseCity()
{
    return m_pHost && m_pHost->CanChooseCity() ? m_pHost->ChooseCity() : nullptr;
}

void CClocksTray::OnAddClock()
{
    CCity* chosen = ChooseCity();
    if (!chosen)
        return;
    // The clock is given the host's own city for the chosen id, not the object the chooser
    // returned.
    CCity* city = m_pHost->FindCity(chosen->m_nId);
    if (!city)
        return;
    CClock* added;
    if (m_bChangeAll && !m_clocks.empty()) {
        ClockFaceSettings s;
        m_clocks.front()->GetFace().GetSettings(&s);
        // A copied home or local flag would give the row two clocks with the same marker.
        s.dwFlags &= ~CLOCKFACE_MARKERS;
        // The new clock goes in front of the clicked one; after a click beside the row the index
        // is -1 and the clock is appended.
        added = AddClock(city, &s, m_nClickedClock);
    } else {
        added = AddClock(city, nullptr, m_nClickedClock);
    }
    FitSlotsTo(IndexOf(added));
    // The insert may have moved the marked clocks by one; this finds their indexes again from the
    // flags.
    ReportMarkersToControl();
    m_pHost->AddCitySite(city, TRUE);
    UpdateContainerArrows();
    InvalidateContainer();
    Invalidate(TRUE);
    m_pHost->ClockCityChosen(added, nullptr);
}

void CClocksTray::OnChangeCity()
{
    // The row is measured with the cities it had.
    CompletePendingLayout();
    CClock* clicked = GetClock(m_nClickedClock);
    if (!clicked)
        return;
    CCity* chosen = ChooseCity();
    if (!chosen)
        return;
    CCity* city = m_pHost->FindCity(chosen->m_nId);
    if (!city)
        return;
    // Kept before SetCity replaces it, because the host is told of both the old and the new city.
    CCity* previous = clicked->GetCity();
    m_pHost->RemoveCitySite(previous);
    clicked->SetCity(city);
    FitSlotsTo(m_nClickedClock);
    m_pHost->AddCitySite(city, TRUE);
    InvalidateContainer();
    Invalidate(TRUE);
    m_pHost->ClockCityChosen(clicked, previous);
}

void CClocksTray::OnSetPCClock()
{
    CClock* clicked = GetClock(m_nClickedClock);
    if (!clicked || !clicked->GetCity())
        return;
    CCity* city = clicked->GetCity();
    // Works on a copy, so the time set here does not reach the city. The offset is in minutes: 330
    // is shown as +5.50.
    CSiteTime now = city->m_SiteTime;
    now.SetUTCTime(CDisplayClock::Present());
    const std::string text = plat::FormatC(
        "Click Yes to set your PC clock to %s local time.\n\nAfterwards, the desktop's date and time settings will "
        "open. Select the time zone of that place (GMT %+0.2f) there: Chronovista does not change the time zone "
        "itself.",
        city->GetName().c_str(), now.GetUTCOffset() * (1.0 / 60.0));
    if (plat::MessageBox(this, text, "Set Local Time", MB_YESNO | MB_ICONINFORMATION) != IDYES)
        return;
    if (!Launcher()())
        plat::MessageBox(this, "No date and time settings program was found on this system.", "Chronovista",
                         MB_OK | MB_ICONINFORMATION);
    // The test spares the saving and the notices when the clicked clock is the local one already.
    if (m_nClickedClock != m_nLocalClock)
        OnMakeLocalCity();
}

void CClocksTray::OnSyncPCClock()
{
    CTimeSyncDialog dlg(&plat::CurrentDialUp(), this);
    // The command is also in the menu for empty space, so there may be no clicked clock; the
    // dialog then keeps the site time it was made with.
    if (CClock* clicked = GetClock(m_nClickedClock))
        if (CCity* city = clicked->GetCity())
            dlg.m_SiteTime = city->m_SiteTime;
    dlg.DoModal();
}

void CClocksTray::OnClockOptions()
{
    CClock* clicked = GetClock(m_nClickedClock);
    if (!clicked)
        return;
    CClockOptionsDialog dlg(this);
    dlg.m_bApplyToAll = m_bChangeAll;
    dlg.SetPreviewCity(clicked->GetCity());
    // The flags and the face must be in place before DoModal, because OnInitDialog derives the
    // type, the check boxes and the dial from them.
    dlg.m_dwFlags = clicked->GetFace().GetFlags();
    dlg.m_PreviewClock.GetFace().CopyFrom(clicked->GetFace());
    if (dlg.DoModal() != IDOK)
        return;
    // The dialog changes only the type, border and seconds bits and carries the markers through,
    // so a single clock given these settings keeps its own.
    const ClockFaceSettings settings = dlg.ChosenSettings();
    // Remembered for the next opening of the dialog, and it also makes OnAddClock copy the first
    // clock's look.
    m_bChangeAll = dlg.m_bApplyToAll;
    ApplyClockSettings(&settings, m_bChangeAll, clicked);
    if (m_pHost)
        m_pHost->ClocksChanged();
}

void CClocksTray::ReportMarkersToControl()
{
    m_bReportingMarkers = true;
    m_bMarkersHandedBack = false;
    // Ends the report even when a host call throws; otherwise UpdateMarkers would go on holding
    // back its announcements.
    struct EndReport {
        CClocksTray& tray;
        ~EndReport() { tray.m_bReportingMarkers = false; }
    } endReport{*this};
    for (int i = 0; i < GetClockCount(); ++i) {
        const DWORD flags = m_clocks[static_cast<size_t>(i)]->GetFace().GetFlags();
        // The markers are the truth: an insert may have moved them.
        if (flags & CLOCKFACE_HOME) {
            m_nHomeClock = i;
            if (m_pHost)
                m_pHost->UpdateHomeClock(i);
        }
        if (flags & CLOCKFACE_LOCAL) {
            m_nLocalClock = i;
            if (m_pHost)
                m_pHost->UpdateLocalClock(i);
        }
    }
    // Ended before announcing, so that an UpdateMarkers call arriving during the announcements is
    // no longer held back.
    m_bReportingMarkers = false;
    if (m_bMarkersHandedBack)
        AnnounceClocks();
}

void CClocksTray::NotifyClockChanged(CClock* clock)
{
    if (CTrayContainer* c = GetContainer())
        c->NotifyClockChanged(clock);
}

bool CClocksTray::IsOverCaptionButton(POINT screen) const
{
    const CTrayContainer* c = GetContainer();
    return c && c->IsOverCaptionButton(screen);
}

void CClocksTray::InvalidateContainer()
{
    if (CTrayContainer* c = GetContainer())
        c->Invalidate(TRUE);
}
