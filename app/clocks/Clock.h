// One city clock of the trays: a face with the city's name, weekday and
// date below it. It is not a window: it draws into the device context its
// owner hands it, in that context's coordinates.
#pragma once

#include "app/clocks/ClockFace.h"
#include "platform/base/wintypes.h"
#include "platform/ui/gdi/dc.h"
#include "timecore/DisplayClock.h"
#include "timecore/TimePoint.h"

class CCity;
class CWnd;

class CClock {
public:
    CClock() = default;
    CClock(const CClock&) = delete;
    CClock& operator=(const CClock&) = delete;

    // TRUE even when the face misses its strip bitmap.
    BOOL Create(CWnd* owner, UINT id, UINT faceBitmapId, int diameter, DWORD faceFlags);
    BOOL CreateInRect(const RECT& rc, CWnd* owner, UINT id, UINT faceBitmapId, int diameter, DWORD faceFlags);

    // The size the clock needs, at 0,0.
    void CalcSize(CDC* dc, RECT* out);
    // Centres face and caption, the face on top, inside the rectangle.
    void SetRect(const RECT& rc);
    void Draw(CDC* dc);
    // The caption, or with measure only its size.
    RECT DrawCaption(CDC* dc, BOOL measure);
    // Redraws the face, and the caption when the city's date changed.
    int OnTick(CDC* dc, WPARAM wParam, LPARAM lParam);
    // Sets the face to the clock's time as a tick would, without drawing:
    // for a clock that missed ticks while its tray was put away.
    void SyncFaceTime();
    // Whether the last tick drew the caption (and so the whole clock
    // rectangle) or only the face.
    bool LastTickDrewCaption() const { return m_bCaptionTicked; }
    // Moves only the face's own rectangle.

    void SetHomeMarker() { m_Face.SetFlags(CLOCKFACE_HOME); }
    void SetLocalMarker() { m_Face.SetFlags(CLOCKFACE_LOCAL); }
    void ClearFaceFlags(DWORD mask) { m_Face.ClearFlags(mask); }

    // The look, city, display clock and places; not the last drawn date, so a copy draws
    // its caption at its first tick.
    CClock& CopyFrom(const CClock& other);

    // The city's local time on the display clock: the present, or its
    // fixed instant while the face's fixed-time flag is set. The city's own
    // site time is not moved.
    CTimePoint GetClockTime() const;
    // The UTC instant the clock shows (without a city, too).
    CTimePoint GetClockUtc() const { return DisplayClock().UtcFor(m_Face.GetFixedTime() != 0); }
    // The control's display clock; without one, the present.
    void SetDisplayClock(const CDisplayClock* clock) { m_pDisplayClock = clock; }
    const CDisplayClock& DisplayClock() const { return m_pDisplayClock ? *m_pDisplayClock : CDisplayClock::Running(); }

    void SetCity(CCity* city) { m_pCity = city; }
    CCity* GetCity() const { return m_pCity; }
    CClockFace& GetFace() { return m_Face; }
    const CClockFace& GetFace() const { return m_Face; }
    const RECT& GetRect() const { return m_rcClock; }
    const RECT& GetCaptionRect() const { return m_rcCaption; }
    const RECT& GetFaceRect() const { return m_rcFace; }

private:
    RECT CaptionAt(CDC* dc, BOOL measure, const CTimePoint& time);

    RECT m_rcClock;
    RECT m_rcCaption;
    RECT m_rcFace;
    CWnd* m_pOwner = nullptr;
    UINT m_nId = 0;
    CClockFace m_Face;
    int m_nDiameter = 0;
    CCity* m_pCity = nullptr;
    const CDisplayClock* m_pDisplayClock = nullptr;
    int m_nLastYear = 0;
    int m_nLastMonth = 0;
    int m_nLastDay = 0;
    bool m_bCaptionTicked = false;
};
