// The first tray: one clock per clock city side by side in a row that the
// strip's arrows scroll, and the context menu that edits the row.
//
// The row is composed in row coordinates (clock rectangles counted from
// the row's left end) into an off-screen image; the window shows that
// image moved by the scroll offset, and ticks redraw into it.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/clocks/Clock.h"
#include "app/clocks/ClocksTrayHost.h"
#include "app/widgets/Tray.h"
#include "platform/ui/gdi/gdiobjects.h"
#include "platform/ui/menu.h"

// Commands of menu 131.
constexpr UINT ID_CLOCK_ADD = 32768;
constexpr UINT ID_CLOCK_REMOVE = 32769;
constexpr UINT ID_CLOCK_MORE_INFORMATION = 32770;
constexpr UINT ID_CLOCK_CHANGE_CITY = 32771;
constexpr UINT ID_CLOCK_MAKE_HOME = 32772;
constexpr UINT ID_CLOCK_MAKE_LOCAL = 32773;
constexpr UINT ID_CLOCK_DIFFERENCE = 32774;
constexpr UINT ID_CLOCK_OPTIONS = 32775;
constexpr UINT ID_CLOCK_SET_PC_CLOCK = 32776;
constexpr UINT ID_CLOCK_SYNC_PC_CLOCK = 32777;
constexpr UINT IDS_MORE_INFORMATION_ON = 550;
constexpr UINT IDC_CLOCK = 700;

class CClocksTray : public CTray {
public:
    CClocksTray();
    ~CClocksTray() override;

    void SetHost(CClocksTrayHost* host) { m_pHost = host; }

    // The look of clocks added without settings.
    void SetNewClockLook(DWORD flags, UINT faceBitmapId, int diameter);
    void SetSlotWidth(int width)
    {
        CompletePendingLayout();
        m_nSlotWidth = width;
    }
    // Lays a row put off out first, as every reader of the row's extent.
    int GetSlotWidth()
    {
        CompletePendingLayout();
        return m_nSlotWidth;
    }
    // Puts the row's measuring off: clocks appended from now on are measured
    // and placed, exactly as AddClock would have, once the row is first
    // needed or just after the first paint, with the slot width that widest
    // then gives (SlotWidthFor of its result). The strip's arrows follow.
    void LayOutRowLater(std::function<int()> widest);
    bool IsLayoutPending() const override { return m_pendingWidest.has_value(); }
    void CompletePendingLayout() override;
    // The widest clock rounded up to a multiple of 5, plus 10.
    static int SlotWidthFor(int widestClock);
    void SetChangeAll(BOOL on) { m_bChangeAll = on; }
    BOOL GetChangeAll() const { return m_bChangeAll; }

    // Appends (where -1) or takes the slot of clock where, pushing it and
    // the clocks after it one slot right.
    CClock* AddClock(CCity* city, const ClockFaceSettings* settings, int where);
    void RemoveClock(int index);
    // Markers: -1 leaves that marker alone.
    void UpdateMarkers(int home, int local);
    // Indexes outside the row are ignored.
    void SetHomeClock(int index);
    void SetLocalClock(int index);
    // Sets the clicked clock; y is not looked at.
    CClock* ClockFromPoint(int x, int y);
    // The slot under client x, counted from the row's left end whatever the
    // scroll; it may lie past the last clock. -1 without a slot width.
    int SlotIndexAt(int x);
    void ApplyClockSettings(const ClockFaceSettings* settings, BOOL all, CClock* clock);
    void ScrollContents(int dx) override;

    int GetClockCount() const { return static_cast<int>(m_clocks.size()); }
    CClock* GetClock(int index) const;
    int IndexOf(const CClock* clock) const;
    int GetHomeClock() const { return m_nHomeClock; }
    int GetLocalClock() const { return m_nLocalClock; }
    int GetClickedClock() const { return m_nClickedClock; }
    // The row image, content sized, in row coordinates (the row laid out
    // first).
    const QImage* RowImage()
    {
        CompletePendingLayout();
        return m_bmRow.Image();
    }

    // The context menu at a client point: the clock menu over a clock, the
    // short menu elsewhere. Sets the clicked clock.
    CMenu BuildContextMenu(POINT client);
    void OnCommand(UINT id);

    // A stand-in for tests: the launcher opens the desktop's date and time
    // settings and says whether one was found.
    static void SetDateTimeLauncher(std::function<bool()> launcher);

    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

protected:
    int OnCreate() override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnPaint() override;
    void OnLButtonUp(UINT flags, POINT pt) override;
    void OnRButtonUp(UINT flags, POINT pt) override;
    void OnMouseMove(UINT flags, POINT pt) override;
    // A menu from the keyboard, with the pointer off the tray, is the clicked
    // clock's while its face is in view (the clock a click showed in More
    // Information), else the first clock's in view.
    POINT ContextMenuAnchor() const override;

private:
    LRESULT OnClockTick(WPARAM wParam, LPARAM lParam);
    void OnMakeHomeCity();
    void OnMakeLocalCity();
    // Takes the home or local marker (its index and face flag) off its clock,
    // puts it on the clicked one and tells the host; nothing without a
    // clicked clock.
    void MoveMarkerToClicked(int& marked, DWORD flag, void (CClock::*setMarker)(),
                             void (CClocksTrayHost::*tellHost)(int));
    void OnDifferenceFromHome();
    void OnMoreInformation();
    // The host's choice of a city; null without a host that offers one, or
    // when the user cancelled. A city comes with a host to tell.
    CCity* ChooseCity();
    void OnAddClock();
    void OnChangeCity();
    void OnSetPCClock();
    // Opens the synchronisation dialog on the clicked clock's site time.
    void OnSyncPCClock();
    // Edits the clicked clock's look, or every clock's.
    void OnClockOptions();
    void ReportMarkersToControl();
    // Tells the other trays of every clock (their copies take the markers).
    void AnnounceClocks();
    void NotifyClockChanged(CClock* clock);
    bool IsOverCaptionButton(POINT screen) const;
    void InvalidateContainer();
    void DropRowImage();
    void MakeRowImage();
    // Slot i is {i x slot width, 0, (i + 1) x slot width, the clock's own
    // height}: the faces share their top whatever the captions below them.
    void LayOutRow();
    // The width of the widest clock as measured now (which lays each clock
    // out at the origin).
    int WidestClock();
    // A clock whose caption grew past its slot (a longer city name) would
    // show it cut at both ends: the row is laid out again at slots as wide
    // as its widest clock, scrolled to keep that clock in view.
    void FitSlotsTo(int index);
    // A clock's rectangle as the window shows it.
    RECT Shown(const RECT& row) const;
    void InvalidateClock(int index);
    // Measures a clock and gives it slot, or for an empty slot
    // its own size widened to the slot width; its own height either way.
    RECT Seat(CClock& clock, RECT slot) const;
    // Measures a clock appended after previous (null: the first) and gives
    // it its slot, the row's right end following it.
    void PlaceAppended(CClock& clock, const CClock* previous);

    CClocksTrayHost* m_pHost = nullptr;
    std::vector<std::unique_ptr<CClock>> m_clocks;
    DWORD m_dwNewFlags = CLOCKFACE_DEFAULT_FLAGS;
    UINT m_nNewFaceBitmap = 0;
    int m_nNewDiameter = 0;
    int m_nSlotWidth = 80;
    int m_nClickedClock = -1;
    int m_nHomeClock = 0;
    int m_nLocalClock = 0;
    CBitmap m_bmRow;
    // The clocks drawn on the row since it was last filled: those the
    // window has shown.
    std::vector<const CClock*> m_rowDrawn;
    BOOL m_bChangeAll = FALSE;
    // Set while ReportMarkersToControl runs, and when the host moved a
    // marker back meanwhile.
    bool m_bReportingMarkers = false;
    bool m_bMarkersHandedBack = false;
    // Given by LayOutRowLater, held until the row is laid out: the row is
    // pending while it is held, even empty (the slot width then stays).
    std::optional<std::function<int()>> m_pendingWidest;
};
