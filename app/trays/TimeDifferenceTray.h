// The Time Difference tray: two clocks at the ends, the day-and-night chart
// between them, and below it one sentence on how far apart the two cities
// are in time and in distance. A click on either clock opens the menu of
// clock cities for that side.
#pragma once

#include <string>

#include <QPointer>

#include "app/clocks/Clock.h"
#include "app/trays/InfoTrayHost.h"
#include "app/trays/TimeDifferenceChart.h"
#include "app/widgets/LinkLabel.h"
#include "app/widgets/Tray.h"
#include "platform/ui/gdi/gdiobjects.h"

class CCity;

constexpr UINT IDC_CREDITS_LINK = 317;

class CTimeDifferenceTray : public CTray {
public:
    CTimeDifferenceTray();
    ~CTimeDifferenceTray() override;

    void SetHost(CInfoTrayHost* host) { m_pHost = host; }
    void SetClockLook(UINT faceBitmapId, int diameter);

    // A null clock leaves its side as it is.
    void SetClocks(const CClock* left, const CClock* right);
    void Update();
    void OnClockChanged(CClock* clock) override;
    void ScrollContents(int dx) override;
    void RecalcLayout(UINT type, int cx, int cy) override;
    // The layout LayOutLater put off, for a tray not shown at start: the
    // clocks, the chart and the credits link are measured and placed,
    // exactly as they would have been as the calls came.
    void CompletePendingLayout() override;

    // The pair of city names whose chart links to a credits page; empty
    // names switch the link off.
    static void SetCreditsPair(const std::string& first, const std::string& second, const std::string& url);

    // The sentence for the two cities at the instant; miles for the U.S.
    // measurement system, kilometres otherwise.
    static std::string DifferenceSentence(const CCity& left, const CCity& right, const CTimePoint& nowUtc,
                                          bool miles);

    // Opens the city menu over a clock (client point): side 0 left, 1 right;
    // false over neither clock.
    bool OpenMenuAt(POINT client);
    // A menu from the keyboard is for the clock under the pointer, else for
    // the one whose menu was opened last, else for the left one.
    POINT ContextMenuAnchor() const override;
    void OnCommand(UINT id);
    // Which clock a client point is over: 0, 1 or -1. Sets the clicked side.
    int HitTestClocks(POINT client);

    CClock& LeftClock()
    {
        CompletePendingLayout();
        return m_left;
    }
    CClock& RightClock()
    {
        CompletePendingLayout();
        return m_right;
    }
    CTimeDifferenceChart& Chart()
    {
        CompletePendingLayout();
        return m_chart;
    }
    CLinkLabel* CreditsLink()
    {
        CompletePendingLayout();
        return m_pCreditsLink;
    }
    // The sentence's rectangle and text at the last paint.
    const RECT& SentenceRect() const { return m_rcSentence; }
    const std::string& LastSentence() const { return m_strSentence; }
    const CBitmap& TrayBitmap() const { return m_bmTray; }
    int GetFullRepaints() const { return m_nFullRepaints; }

    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

protected:
    int OnCreate() override;
    void OnPaint() override;
    void OnLButtonUp(UINT flags, POINT pt) override;
    void OnRButtonUp(UINT flags, POINT pt) override;

private:
    LRESULT OnClockTick(WPARAM wParam, LPARAM lParam);
    void DropBitmap();
    void UpdateCreditsLink();
    // Measures the clocks and places them, the chart and the credits link
    // in the client rectangle.
    void LayOut();

    CInfoTrayHost* m_pHost = nullptr;
    CClock m_left;
    CClock m_right;
    CTimeDifferenceChart m_chart;
    DWORD m_dwClockFlags = 0x81;
    UINT m_nFaceBitmap = 0;
    int m_nDiameter = 0;
    int m_nLastMinute = -1;
    int m_nClickedSide = -1;
    CBitmap m_bmTray;
    QPointer<CLinkLabel> m_pCreditsLink;
    RECT m_rcSentence{};
    std::string m_strSentence;
    int m_nFullRepaints = 0;
};
