// The More Information tray: a copy of one Clocks-tray clock on the left,
// three columns of place, sun and moon data beside it, and buttons to the
// sun chart, lunar data and specific-date dialogs at the bottom.
//
// The sun and moon times are computed again only when the shown local date
// or hour changes or another city is set; the ticks reuse them.
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

#include <QPointer>

#include "app/clocks/Clock.h"
#include "app/trays/InfoTrayHost.h"
#include "app/widgets/Tray.h"
#include "platform/ui/gdi/gdiobjects.h"
#include "timecore/SiteTime.h"

class QPushButton;

constexpr UINT ID_INFO_LUNAR_DATA = 1006;
constexpr UINT ID_INFO_SOLAR_DATA = 1007;
constexpr UINT ID_INFO_SPECIFIC_DATE = 1008;
constexpr UINT IDS_INFO_FIRST_LABEL = 520;
constexpr UINT IDS_INFO_NONE = 535;

class CMoreInformationTray : public CTray {
public:
    // One text of a column, as the last paint drew it.
    struct Row {
        int column;
        int line;
        std::string label;
        std::string value;
    };

    CMoreInformationTray();
    ~CMoreInformationTray() override;

    void SetHost(CInfoTrayHost* host) { m_pHost = host; }
    // The look of the tray's own clock when its window is created.
    void SetClockLook(UINT faceBitmapId, int diameter, int clockWidth);

    // Copies the clock; with a window, measures and lays out again.
    void SetClock(const CClock* clock);
    void MeasureRows(CDC* dc);
    // Gives the label width; with out only measures the whole row into it.
    int DrawRow(CDC* dc, RECT* out, const std::string& label, const std::string& value, int x, int y);

    void RecalcLayout(UINT type, int cx, int cy) override;
    // The measuring and placing LayOutLater put off, for a tray not shown
    // at start, done exactly as they would have been as the calls came.
    void CompletePendingLayout() override;
    void OnClockChanged(CClock* clock) override;
    void ScrollContents(int dx) override;
    void OnBeginSlide() override;

    // The city menu over the tray's clock (client point); false elsewhere.
    bool OpenMenuAt(POINT client);
    // A menu from the keyboard is for the tray's clock.
    POINT ContextMenuAnchor() const override;
    void OnCommand(UINT id);

    CClock& GetClock()
    {
        CompletePendingLayout();
        return m_clock;
    }
    int GetColumnWidth()
    {
        CompletePendingLayout();
        return m_nColumnWidth;
    }
    int GetLabelWidth()
    {
        CompletePendingLayout();
        return m_nLabelWidth;
    }
    QPushButton* Button(UINT id);
    const std::vector<Row>& LastRows() const { return m_lastRows; }
    const CBitmap& TrayBitmap() const { return m_bmTray; }
    // How often the sun and moon texts were computed.
    int GetRecomputeCount() const { return m_nRecomputes; }
    static std::string OffsetText(int minutes);
    static std::string DaylightText(const CTimePoint& rise, const CTimePoint& set, DWORD riseFlags, DWORD setFlags);
    // The 1252 sample of the widest degree text, in UTF-8.
    static std::string WidestDegreesSample();

    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

    BYTE m_bRecompute = 0;

protected:
    int OnCreate() override;
    void OnPaint() override;
    void OnLButtonUp(UINT flags, POINT pt) override;
    void OnRButtonUp(UINT flags, POINT pt) override;

private:
    enum Cached { kSunrise, kSunTransit, kSunset, kDaylight, kMoonrise, kMoonTransit, kMoonset, kCachedCount };

    LRESULT OnClockTick(WPARAM wParam, LPARAM lParam);
    void PlaceButtons(bool show);
    void Measure(CDC* dc);
    // Places the clock and the buttons and sizes the contents.
    void Place();
    void Recompute(const CSiteTime& site);
    void DropBitmap();
    // The city's site time at the shown instant.
    CSiteTime ShownSiteTime() const;
    RECT Shown(const RECT& content) const;

    CInfoTrayHost* m_pHost = nullptr;
    CClock m_clock;
    UINT m_nFaceBitmap = 0;
    int m_nDiameter = 0;
    int m_nClockWidth = 80;
    RECT m_rcData{};
    CBitmap m_bmTray;
    DWORD m_dwClockFlags = 0x81;
    QPointer<QPushButton> m_pSolar;
    QPointer<QPushButton> m_pLunar;
    QPointer<QPushButton> m_pSpecific;
    CFont m_font;
    int m_nColumnWidth = 170;
    int m_nLabelWidth = 0;
    int m_nShownYear = 0;
    int m_nShownMonth = 0;
    int m_nShownDay = 0;
    int m_nShownHour = 0;
    std::array<std::string, kCachedCount> m_cached;
    std::vector<Row> m_lastRows;
    int m_nRecomputes = 0;
    // While the layout is put off: whether it was asked to measure before
    // the last placing, to place, and to measure after the last placing.
    // Each depends only on what the tray holds when it runs, so those are
    // all that matter of the calls that came.
    bool m_bMeasurePending = false;
    bool m_bPlacePending = false;
    bool m_bMeasureAfterPlace = false;
};
