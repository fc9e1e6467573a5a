// The 24-hour chart between the two clocks of the Time Difference tray: the
// left city's day from midnight to midnight above the right city's hours at
// the same instants, each white while its sun is up, with the present
// marked, sunrise and sunset markers and labels, and lines to the clocks.
//
// It is no window: the tray has it draw into the tray's off-screen image.
#pragma once

#include <string>

#include "platform/base/wintypes.h"
#include "platform/ui/gdi/dc.h"
#include "timecore/SiteTime.h"

class CWnd;

constexpr UINT IDS_SUN_DOES_NOT_SET = 513;
constexpr UINT IDS_SUN_DOES_NOT_RISE = 514;
constexpr int IDB_CHART_STRIP = 129;

class CTimeDifferenceChart {
public:
    // Where the last Draw put things, in band coordinates (0 .. band width)
    // for the positions and in the DC's coordinates for the rest.
    struct Geometry {
        RECT band{};
        int nowX = 0;
        int hours = 0;    // H: the right city's hour at the left city's midnight
        int minutes = 0;  // M: the signed minutes part of the difference
        DWORD flags = 0;
        DWORD flags2 = 0;
        int riseX = 0, setX = 0, riseX2 = 0, setX2 = 0, midX = 0;
        bool laterRise = false;
        std::string riseText, setText, riseText2, setText2;
        int riseLeft = 0, setLeft = 0, riseLeft2 = 0, setLeft2 = 0;
    };

    CTimeDifferenceChart() = default;
    virtual ~CTimeDifferenceChart() = default;

    BOOL Create(const RECT& rc, CWnd* owner);
    void SetRect(const RECT& rc) { m_rcChart = rc; }
    const RECT& GetRect() const { return m_rcChart; }
    void SetClocks(const CSiteTime& left, const CSiteTime& right);

    void Draw(CDC* dc);
    // The two rows in day or night colours into r ({0, 0, W, 40}); gives the
    // x of the present, 0 without a font.
    int DrawStrips(CDC* dc, RECT* r, BOOL day);
    void DrawHourCell(CDC* dc, const RECT* strip, int x, int offset, int hour, BOOL top);
    static std::string FormatEventTime(const CTimePoint& time);
    // The left of a label centred with its icon on x; size gets the text's.
    int PlaceLabel(CDC* dc, int x, const std::string& text, const RECT* strip, SIZE* size);
    static void SeparateLabels(int* a, int* b, SIZE sa, SIZE sb, const RECT* strip);

    const Geometry& LastGeometry() const { return m_last; }
    // H and M for the chart's two cities at the instant.
    void Difference(const CTimePoint& nowUtc, int* hours, int* minutes) const;

    BOOL m_b24Hours = TRUE;

private:
    RECT m_rcChart{};
    CWnd* m_pOwner = nullptr;
    CSiteTime m_Left;
    CSiteTime m_Right;
    Geometry m_last;
    // Right edge of the last hour number drawn in each row, so that a
    // number spilling past its cell never meets its neighbour.
    int m_numberRight[2] = {0, 0};
};
