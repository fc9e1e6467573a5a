// The face of one clock: a dial with hands or the time as text, with the
// home and local markers. It draws through an off-screen image into any
// device context its clock is handed.
#pragma once

#include "app/clocks/ClockFaceSettings.h"
#include "platform/base/wintypes.h"
#include "platform/ui/gdi/dc.h"
#include "platform/ui/gdi/gdiobjects.h"
#include "timecore/TimePoint.h"

class CWnd;

// Hand kinds.
constexpr int CLOCKHAND_HOUR = 0;
constexpr int CLOCKHAND_MINUTE = 1;
constexpr int CLOCKHAND_SECOND = 2;

class CClockFace {
public:
    struct HandPoint {
        int32_t x;
        int32_t y;
    };
    // Where a hand lies for a dial: the tip, the tail and the half-width
    // offset to each side of the centre.
    struct HandGeometry {
        POINT tip;
        POINT tail;
        POINT side;
    };

    static constexpr int kHandScale = 8000;
    static constexpr int kMarkerStrip = 16;  // rows above a digital face

    CClockFace();
    CClockFace(const CClockFace&) = delete;
    CClockFace& operator=(const CClockFace&) = delete;

    // FALSE only when the strip bitmap is missing.
    BOOL Create(CWnd* owner, UINT id, UINT faceBitmapId, int diameter, DWORD flags);
    // A failed load leaves the face without a dial and keeps the old sizes.
    void SetFaceBitmap(UINT faceBitmapId, int diameter);
    // Without replaceMarkers the face keeps its own home and local markers.
    void ApplySettings(const ClockFaceSettings* settings, BOOL replaceMarkers);
    void GetSettings(ClockFaceSettings* settings) const;
    // The look, not the place, the time, the owner or the id.
    CClockFace& CopyFrom(const CClockFace& other);
    // 0xFFFFFFFF clears both markers, any other mask its own bits.
    void ClearFlags(DWORD mask);
    void SetFlags(DWORD flags) { m_dwFlags |= flags; }
    // The whole flags word, as an editor of the look sets it.
    void ReplaceFlags(DWORD flags) { m_dwFlags = flags; }

    // The size the face needs, at 0,0 (a digital face at 0,16). Empty for
    // a face that is neither analog nor digital.
    void CalcSize(CDC* dc, RECT* out);
    void SetRect(const RECT& rc) { m_rcFace = rc; }
    void Draw(CDC* dc);
    int OnTick(CDC* dc, WPARAM wParam, LPARAM lParam);
    void DrawHand(CDC* dc, int position, int kind);
    RECT DrawDigitalTime(CDC* dc, BOOL measure);

    // The sixty hand directions at scale 8000, y down: entry 0 is twelve
    // o'clock.
    static const HandPoint* HandTable();
    static HandGeometry Hand(int position, int kind, int handRadius, int centre);
    // Hour-hand position of a time of day: 5 per hour plus a fifth per 12
    // minutes.
    static int HourHandPosition(int hour, int minute) { return 5 * (hour % 12) + minute / 12; }

    void SetTime(const CTimePoint& t) { m_Time = t; }
    const CTimePoint& GetTime() const { return m_Time; }
    DWORD GetFlags() const { return m_dwFlags; }
    bool IsAnalog() const { return (m_dwFlags & CLOCKFACE_ANALOG) != 0; }
    bool IsDigital() const { return (m_dwFlags & CLOCKFACE_DIGITAL) != 0; }
    int GetDiameter() const { return m_nDiameter; }
    // The layout's centre and hand length, which the tests read.
    int GetCentre() const { return m_nCentre; }
    int GetHandRadius() const { return m_nHandRadius; }
    UINT GetFaceBitmapId() const { return m_nFaceBitmapId; }
    bool HasFaceBitmap() const { return !m_bmFace.IsNull(); }
    const RECT& GetRect() const { return m_rcFace; }
    const LOGFONTA& GetFont() const { return m_lfFont; }
    void SetFont(const LOGFONTA& lf) { m_lfFont = lf; }
    COLORREF GetTextColor() const { return m_crText; }
    COLORREF GetBackgroundColor() const { return m_crBackground; }
    // The colours in effect; the set words stay as they are.
    void SetTextColor(COLORREF color) { m_crText = color; }
    void SetBackgroundColor(COLORREF color) { m_crBackground = color; }
    BOOL IsTextColorSet() const { return m_bTextColorSet; }
    BOOL IsBackgroundSet() const { return m_bBackgroundSet; }
    BYTE GetFixedTime() const { return m_bFixedTime; }
    void SetFixedTime(BYTE fixed) { m_bFixedTime = fixed; }

private:
    void SetDefaultFont();
    // The cell of the strip at (x, y) of the off-screen DC.
    void DrawCell(CDC* target, CDC* source, int cell, int x, int y);

    // The dial on the background colour, made again when either changes,
    // and the image each draw composes in.
    struct Base {
        CBitmap image;
        const QImage* dial = nullptr;
        UINT dialId = 0;
        int diameter = 0;
        COLORREF background = 0;
    };
    const CBitmap& DialBase(CDC* dc);

    CBitmap m_bmFace;
    CBitmap m_bmStrip;
    Base m_base;
    CBitmap m_bmOffscreen;
    CTimePoint m_Time;
    RECT m_rcFace;
    DWORD m_dwFlags = CLOCKFACE_DEFAULT_FLAGS;
    int m_nDiameter = DIAL_LARGE_DIAMETER;
    int m_nCentre = DIAL_LARGE_DIAMETER / 2;
    int m_nHandRadius = DIAL_LARGE_DIAMETER / 2 - 2;
    int m_nScale = kHandScale;
    UINT m_nFaceBitmapId = IDB_DIAL_LARGE;
    CWnd* m_pOwner = nullptr;
    UINT m_nId = 0;
    LOGFONTA m_lfFont;
    COLORREF m_crText;
    COLORREF m_crBackground;
    BOOL m_bTextColorSet = FALSE;
    BOOL m_bBackgroundSet = FALSE;
    BYTE m_bFixedTime = 0;
};
